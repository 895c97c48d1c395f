#pragma once
// A bag world whose answers a test sets: the banners it was shown, the
// hero's actor id, the arena's block, the recipes known and the next draw.
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/items/equipment_state_manager.h"

namespace vorthune::items_test {

class BagWorldRecorder final : public BagWorld {
 public:
  std::vector<std::string> banners;
  std::optional<std::string> actor;
  bool arena = false;
  std::set<int64_t> knownRecipes;
  double nextDraw = 0;

  std::optional<std::string> actorId() const override { return actor; }
  void banner(const std::string& text, std::chrono::milliseconds) override { banners.push_back(text); }
  bool arenaBlocksPotions() const override { return arena; }
  bool knowsForgeRecipe(int64_t recipeClassId) const override { return knownRecipes.count(recipeClassId) > 0; }
  double draw() override { return nextDraw; }
};

}  // namespace vorthune::items_test
