#pragma once
// Locale handling over ICU: the device locale from the environment and the
// canonical form of language tags.
#include <functional>
#include <string>
#include <string_view>

namespace engine::intl {

// The user's locale as a canonical BCP-47 tag ("pt-PT", "id", "en-US").
// Read like gettext does: LANGUAGE (its first entry) counts only when the
// effective locale of LC_ALL, LC_MESSAGES, LANG is set and is not C/POSIX.
// Falls back to "en".
std::string deviceLocaleTag();
// The same rule over an injected environment (tests).
std::string deviceLocaleTagFrom(const std::function<const char*(const char*)>& getenv);

// "pt_PT.UTF-8@euro" -> "pt-PT"; "in" -> "id"; "iw_IL" -> "he-IL"; "C" -> "en".
// Unparseable text gives "und".
std::string canonicalTag(std::string_view posixOrBcp47);
// The language subtag of a canonical tag ("pt-PT" -> "pt").
std::string languageOf(std::string_view tag);
// The region subtag, or "" ("pt-PT" -> "PT").
std::string countryOf(std::string_view tag);

}  // namespace engine::intl
