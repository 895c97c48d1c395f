#pragma once
// The 16 languages of the game, in menu order; English is the fallback.
#include <array>
#include <string>
#include <string_view>

namespace vorthune {

enum class GameScript { latin, chineseSimplified, japanese, korean, thai, devanagari };

struct GameLanguage {
  std::string_view code;
  std::string_view nativeName;
  std::string_view englishName;
  GameScript script;
  bool operator==(const GameLanguage& o) const { return code == o.code; }
};

struct GameLanguages {
  static const std::array<GameLanguage, 16>& all();
  static const GameLanguage& english() { return all()[0]; }
  // Exact, case-sensitive; English when none matches.
  static const GameLanguage& byCode(std::string_view code);
  // "pt-PT", "pt_BR" -> Portuguese (Brazil); "zh-Hant" -> Chinese (Simplified); else English.
  static const GameLanguage& forDeviceLocale(std::string_view tag);
};

}  // namespace vorthune
