#pragma once
// Number and date formats, plural rules and case mapping by locale (ICU).
// Locales are BCP-47 tags; an empty tag means the root locale.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::intl {

// "1,234,567" in en, "1.234.567" in de; without grouping just the digits.
std::string formatInteger(int64_t value, std::string_view locale, bool grouping = true);
// A real number with between minFraction and maxFraction decimals (rounded
// half-even by ICU); NaN and infinities come out as ICU writes them.
std::string formatDecimal(double value, std::string_view locale, int minFraction, int maxFraction);

enum class DateStyle { shortStyle, mediumStyle, longStyle, fullStyle };
// The date (no time) of a UTC instant in a time zone ("" is the system zone).
std::string formatDate(int64_t utcMs, std::string_view locale, DateStyle style,
                       std::string_view timeZone = "");
// Date and time of a UTC instant.
std::string formatDateTime(int64_t utcMs, std::string_view locale, DateStyle dateStyle,
                           DateStyle timeStyle, std::string_view timeZone = "");

// The plural category keyword of a count ("one", "few", "many", "other", ...).
std::string pluralCategory(std::string_view locale, double count);

// Full Unicode case mapping ("ß" -> "SS"; Turkish "i" -> "İ" under "tr").
std::string toUpper(std::string_view utf8, std::string_view locale = "");
std::string toLower(std::string_view utf8, std::string_view locale = "");

}  // namespace engine::intl
