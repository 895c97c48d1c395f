/*
 * Formats numbers and dates, picks plural categories and maps letter case through ICU, with UTF-8
 * going in and out. Each public function builds what it needs from ICU for that one call, using
 * the locale localeOf reads from the tag, so no state is kept between calls. Results pass through
 * utf8 on the way out, and a checked ICU failure becomes fallback text instead of an exception.
 */
#include "platform/intl/format.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace engine::intl {
namespace {

// A malformed tag gives the root locale just as an empty one does, so callers have no locale error
// to handle.
icu::Locale localeOf(std::string_view tag) {
  if (tag.empty()) return icu::Locale::getRoot();
  UErrorCode st = U_ZERO_ERROR;
  icu::Locale loc = icu::Locale::forLanguageTag(std::string(tag), st);
  if (U_FAILURE(st) || loc.isBogus()) return icu::Locale::getRoot();
  return loc;
}

std::string utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::DateFormat::EStyle styleOf(DateStyle s) {
  switch (s) {
    case DateStyle::shortStyle: return icu::DateFormat::kShort;
    case DateStyle::mediumStyle: return icu::DateFormat::kMedium;
    case DateStyle::longStyle: return icu::DateFormat::kLong;
    case DateStyle::fullStyle: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kMedium;
}

// Shared tail of formatDate and formatDateTime. It owns the formatter; a null one, from a failed
// ICU factory call, gives an empty string.
std::string formatWith(std::unique_ptr<icu::DateFormat> fmt, int64_t utcMs, std::string_view zone) {
  if (!fmt) return "";
  if (!zone.empty()) {
    // The formatter takes ownership of the zone. ICU answers an unknown id with a GMT zone, not
    // null, so a mistyped zone formats as GMT.
    fmt->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(zone))));
  }
  icu::UnicodeString out;
  fmt->format(static_cast<UDate>(utcMs), out);
  return utf8(out);
}

}  // namespace

std::string formatInteger(int64_t value, std::string_view locale, bool grouping) {
  UErrorCode st = U_ZERO_ERROR;
  auto f = icu::number::NumberFormatter::withLocale(localeOf(locale))
               .grouping(grouping ? UNUM_GROUPING_AUTO : UNUM_GROUPING_OFF)
               .formatInt(value, st);
  if (U_FAILURE(st)) return std::to_string(value);
  return utf8(f.toString(st));
}

std::string formatDecimal(double value, std::string_view locale, int minFraction, int maxFraction) {
  // The order of the clamps leaves 0 <= min <= max <= 20: (3, 1) becomes (3, 3), and (25, 30)
  // becomes (20, 20) because the last step lowers the minimum after the cap.
  if (minFraction < 0) minFraction = 0;
  if (maxFraction < minFraction) maxFraction = minFraction;
  if (maxFraction > 20) maxFraction = 20;
  if (minFraction > maxFraction) minFraction = maxFraction;
  UErrorCode st = U_ZERO_ERROR;
  auto f = icu::number::NumberFormatter::withLocale(localeOf(locale))
               .precision(icu::number::Precision::minMaxFraction(minFraction, maxFraction))
               .formatDouble(value, st);
  if (U_FAILURE(st)) return "";
  return utf8(f.toString(st));
}

std::string formatDate(int64_t utcMs, std::string_view locale, DateStyle style, std::string_view timeZone) {
  return formatWith(std::unique_ptr<icu::DateFormat>(
                        icu::DateFormat::createDateInstance(styleOf(style), localeOf(locale))),
                    utcMs, timeZone);
}

std::string formatDateTime(int64_t utcMs, std::string_view locale, DateStyle dateStyle, DateStyle timeStyle,
                           std::string_view timeZone) {
  return formatWith(std::unique_ptr<icu::DateFormat>(icu::DateFormat::createDateTimeInstance(
                        styleOf(dateStyle), styleOf(timeStyle), localeOf(locale))),
                    utcMs, timeZone);
}

std::string pluralCategory(std::string_view locale, double count) {
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(localeOf(locale), st));
  // "other" is the one category that every locale has.
  if (U_FAILURE(st) || !rules) return "other";
  return utf8(rules->select(count));
}

std::string toUpper(std::string_view text, std::string_view locale) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  s.toUpper(localeOf(locale));
  return utf8(s);
}

std::string toLower(std::string_view text, std::string_view locale) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  s.toLower(localeOf(locale));
  return utf8(s);
}

}  // namespace engine::intl
