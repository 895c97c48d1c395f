#pragma once
// The world difficulty that the world rates carry: it scales the actors'
// health and mana regeneration.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

enum class GameDifficulty { easy, normal, hard };

namespace game_difficulty {
struct Row {
  std::string_view id;
  std::string_view label;
  double regenMultiplier;
  std::string_view description;
};
inline constexpr std::array<Row, 3> kRows = {{
    {"easy", "Easy", 4.0, "4x faster health and mana regeneration."},
    {"normal", "Normal", 1.0, "Standard health and mana regeneration."},
    {"hard", "Hard", 0.25, "4x slower health and mana regeneration."},
}};
inline const Row& row(GameDifficulty d) { return kRows[static_cast<size_t>(d)]; }
inline std::string_view id(GameDifficulty d) { return row(d).id; }
inline std::string_view label(GameDifficulty d) { return row(d).label; }
inline double regenMultiplier(GameDifficulty d) { return row(d).regenMultiplier; }
inline std::string_view description(GameDifficulty d) { return row(d).description; }
// The difficulty whose id equals the text; normal for anything else.
inline GameDifficulty fromId(std::optional<std::string_view> text) {
  if (text) {
    for (size_t i = 0; i < kRows.size(); ++i) {
      if (kRows[i].id == *text) return static_cast<GameDifficulty>(i);
    }
  }
  return GameDifficulty::normal;
}
// "GameDifficulty." followed by the value name.
inline std::string text(GameDifficulty d) { return "GameDifficulty." + std::string(id(d)); }
}  // namespace game_difficulty

}  // namespace vorthune
