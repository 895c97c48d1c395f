#pragma once
// A bag world whose answers a test sets: the banners it was shown, the
// hero's actor id, the arena's block, the recipes known, the next draw,
// and the clock (unset: the steady clock); a bind opens nothing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/items/equipment_state_manager.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune::items_test {

class BagWorldRecorder final : public BagWorld {
 public:
  std::vector<std::string> banners;
  std::optional<std::string> actor;
  bool arena = false;
  std::set<int64_t> knownRecipes;
  double nextDraw = 0;
  const std::chrono::microseconds* clock = nullptr;

  std::optional<std::string> actorId() const override { return actor; }
  void banner(const std::string& text, std::chrono::milliseconds) override { banners.push_back(text); }
  bool arenaBlocksPotions() const override { return arena; }
  bool knowsForgeRecipe(int64_t recipeClassId) const override { return knownRecipes.count(recipeClassId) > 0; }
  double draw() override { return nextDraw; }
  std::chrono::microseconds now() const override {
    return clock ? *clock : std::chrono::microseconds(engine::FramePacing::monotonicMicros());
  }
  void openHotbarBind(int64_t, const std::string&, const std::string&, const SpriteBytes&,
                      const std::optional<std::string>&) override {}
};

}  // namespace vorthune::items_test
