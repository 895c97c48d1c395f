/*
 * Finds a language by scanning one static table, first reducing a device tag to its lower-case
 * primary part. Results are references into that table, so they stay valid while the program runs
 * and may be kept as pointers.
 */
#include "l10n/game_languages.h"

#include <cctype>

namespace vorthune {

// English has to stay first, because english() returns element 0.
const std::array<GameLanguage, 16>& GameLanguages::all() {
  // Russian counts as latin: only the CJK scripts load a font of their own.
  static const std::array<GameLanguage, 16> kAll = {{
      {"en", "English", "English", GameScript::latin},
      {"zh", "简体中文", "Chinese (Simplified)", GameScript::chineseSimplified},
      {"es", "Español", "Spanish", GameScript::latin},
      {"pt", "Português (Brasil)", "Portuguese (Brazil)", GameScript::latin},
      {"ru", "Русский", "Russian", GameScript::latin},
      {"ja", "日本語", "Japanese", GameScript::japanese},
      {"ko", "한국어", "Korean", GameScript::korean},
      {"de", "Deutsch", "German", GameScript::latin},
      {"fr", "Français", "French", GameScript::latin},
      {"pl", "Polski", "Polish", GameScript::latin},
      {"tr", "Türkçe", "Turkish", GameScript::latin},
      {"it", "Italiano", "Italian", GameScript::latin},
      {"id", "Bahasa Indonesia", "Indonesian", GameScript::latin},
      {"vi", "Tiếng Việt", "Vietnamese", GameScript::latin},
      {"th", "ไทย", "Thai", GameScript::thai},
      {"hi", "हिन्दी", "Hindi", GameScript::devanagari},
  }};
  return kAll;
}

const GameLanguage& GameLanguages::byCode(std::string_view code) {
  for (const auto& l : all()) {
    if (l.code == code) return l;
  }
  return english();
}

const GameLanguage& GameLanguages::forDeviceLocale(std::string_view tag) {
  std::string first;
  for (char c : tag) {
    // Stops at the first separator: "PT_br" becomes "pt". An empty tag leaves an empty code, which
    // matches nothing and gives English.
    if (c == '-' || c == '_') break;
    // std::tolower is undefined for negative char values, hence the cast.
    first += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return byCode(first);
}

}  // namespace vorthune
