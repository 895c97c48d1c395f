#pragma once
// The quest family of the world step: NPC interactions and the roaming
// tick, accepting, cancelling and turning in quests, kill and craft credit,
// the training-doll tutorial, the arena and the Zorer Iziru. The story
// activities keep their neutral answers.
#include "sim/step/world_step_families.h"

namespace vorthune {

class StepQuestRulesFromQuests final : public StepQuestRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& state) override;
  SimEvents noteKill(HeadlessDungeonState& state, const std::string& actorId, int64_t spriteId,
                     const std::optional<std::string>& pocketId) override;
  SimEvents noteCraft(HeadlessDungeonState& state, const std::string& actorId, int64_t recipeItemId) override;
  SimEvents noteMonsterDeath(HeadlessDungeonState& state, int64_t spriteId, int64_t floorId, int64_t tileX,
                             int64_t tileY, const std::vector<std::string>& participants) override;
  SimEvents tickNpcs(HeadlessDungeonState& state, double dt) override;
  bool arenaHolds(const HeadlessDungeonState& state, const std::string& actorId) const override;
  bool anyArenaMatchRunning(const HeadlessDungeonState& state) const override;
  SimEvents tickArenaMatches(HeadlessDungeonState& state, double dt) override;
  // A test behaviour of the world server: the match clocks stand, so a
  // match ends only when a side falls.
  void holdArenaClocks() { _arenaClocksHeld = true; }
  SimEvents tickNightReign(HeadlessDungeonState& state, double dt) override;
  SimEvents observeEvents(HeadlessDungeonState& state, const SimEvents& events) override;
  SimEvents syncStart(HeadlessDungeonState& state, const std::string& actorId) override;

 private:
  bool _arenaClocksHeld = false;
};

}  // namespace vorthune
