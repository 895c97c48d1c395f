/*
 * Reduces POSIX locale names and BCP-47 tags to one canonical tag, and picks the user's locale
 * from environment variables. Both kinds of text go through toIcu, which drops the codeset and
 * modifier before ICU parses the rest. The device lookup settles the effective locale first and
 * only then consults LANGUAGE.
 */
#include "platform/intl/locale.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <string>

namespace engine::intl {
namespace {

// Strips the POSIX codeset and modifier: "pt_PT.UTF-8@euro" -> "pt_PT".
std::string stripPosix(std::string_view s) {
  size_t cut = s.find_first_of(".@");
  return std::string(s.substr(0, cut));
}

// Tests the stripped name, so "C.UTF-8" counts as C, and so does empty text.
bool isCLocale(std::string_view s) {
  std::string base = stripPosix(s);
  return base.empty() || base == "C" || base == "POSIX";
}

icu::Locale toIcu(std::string_view tag) {
  std::string base = stripPosix(tag);
  UErrorCode st = U_ZERO_ERROR;
  // A BCP-47 tag or a POSIX id: ICU's canonical form maps deprecated codes.
  icu::Locale loc = icu::Locale::forLanguageTag(base, st);
  // A POSIX id such as "pt_PT" is not a BCP-47 tag, so it is read again by ICU's more lenient id
  // parser.
  if (U_FAILURE(st) || loc.isBogus() || std::string(loc.getLanguage()).empty()) {
    loc = icu::Locale::createCanonical(base.c_str());
  }
  UErrorCode cst = U_ZERO_ERROR;
  // Canonicalizes a copy, so that a failure leaves the parsed locale as it was.
  icu::Locale canon(loc);
  canon.canonicalize(cst);
  if (U_SUCCESS(cst)) loc = canon;
  return loc;
}

}  // namespace

std::string canonicalTag(std::string_view text) {
  if (isCLocale(text)) return "en";
  icu::Locale loc = toIcu(text);
  if (loc.isBogus() || std::string(loc.getLanguage()).empty()) return "und";
  UErrorCode st = U_ZERO_ERROR;
  std::string out = loc.toLanguageTag<std::string>(st);
  if (U_FAILURE(st) || out.empty()) return "und";
  return out;
}

std::string languageOf(std::string_view tag) {
  icu::Locale loc = toIcu(tag);
  return loc.getLanguage();
}

std::string countryOf(std::string_view tag) {
  icu::Locale loc = toIcu(tag);
  return loc.getCountry();
}

std::string deviceLocaleTagFrom(const std::function<const char*(const char*)>& getenv) {
  // An unset variable and an empty one read the same, so either lets the next name in the list
  // decide.
  auto get = [&](const char* name) -> std::string {
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
  };
  std::string effective;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string v = get(name);
    if (!v.empty()) {
      effective = v;
      break;
    }
  }
  if (isCLocale(effective)) return "en";
  std::string languages = get("LANGUAGE");
  size_t start = 0;
  // With LANG "de_DE" and LANGUAGE "C::pt_BR:en", the C and empty entries are skipped and "pt-BR"
  // is returned. After a trailing colon start equals the size, which substr still accepts.
  while (start <= languages.size()) {
    size_t end = languages.find(':', start);
    std::string first = languages.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!first.empty() && !isCLocale(first)) {
      std::string tag = canonicalTag(first);
      if (tag != "und") return tag;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string tag = canonicalTag(effective);
  return tag == "und" ? "en" : tag;
}

std::string deviceLocaleTag() {
  return deviceLocaleTagFrom([](const char* name) { return std::getenv(name); });
}

}  // namespace engine::intl
