#pragma once
// The character build as the world step and the world model call it: skill
// tree, rebirth and appearance intents, enhancement, kill experience, outfit
// counters, and the sheet, level cap and vitals answers of the world model.
#include "sim/character_build/forge_authority.h"
#include "sim/character_build/forge_rite_procs.h"
#include "sim/character_build/worn_abilities_cache.h"
#include "sim/step/world_step_families.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

class StepBuildRulesFromBuild final : public StepBuildRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& world) override;
  std::map<std::string, int64_t> splitKillExperience(int64_t baseExperience,
                                                     const std::vector<std::pair<std::string, int64_t>>& damage,
                                                     const std::string& killerId) override;
  SimEvents applyGrantExperience(const GrantExperienceIntent& intent, HeadlessDungeonState& world) override;
  SimEvents skillTreeSyncEvent(HeadlessDungeonState& world, const HeadlessActor& actor) override;
  // The outfit counters and their reports.
  void noteMonsterKill(HeadlessDungeonState& world, const std::string& actorId, int64_t spriteId) override;
  void observeEvents(HeadlessDungeonState& world, const SimEvents& events) override;
  SimEvents takeEarnedOutfits(HeadlessDungeonState& world) override;
};

// Enhancement is the one forge request the build answers; the world step
// rebuilds the sheet after it.
class StepForgeRulesFromBuild final : public StepForgeRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& world) override;
};

// The world model's build questions. Hand it to the world at construction.
class BuildWorldNeighbours : public WorldNeighbours {
 public:
  void rebuildCombatSheet(HeadlessDungeonState& world, HeadlessActor& actor) override;
  std::optional<SimEvents> adminResetSkills(HeadlessDungeonState& world, HeadlessActor& actor,
                                            const std::string& requestId) override;
  std::optional<SimEvents> adminSetRebirths(HeadlessDungeonState& world, HeadlessActor& actor,
                                            int64_t rebirths) override;
  std::optional<CombatSkill> heldWeaponSkill(const HeadlessActor& actor) const override;
  SimEventPtr combatStateEventFor(const HeadlessActor& actor) const override;
  double earthShardHealingReceivedPercent(const HeadlessActor& actor) const override;
  double uniqueHealingReceivedPercent(const HeadlessActor& actor) const override;
  // Asked at every step and tick a walker's pace is published: read from the
  // worn abilities kept per actor, gathered again only when its gear changes.
  double uniqueMovementSpeedPercent(const HeadlessActor& actor) const override;
  void forgetActor(const std::string& actorId) override { _worn.forget(actorId); }
  int64_t levelCapFor(int64_t rebirths) const override;
  void refillVitalsToClassCap(HeadlessActor& actor) const override;
  void raiseMaxHpToClassCap(HeadlessActor& actor) const override;

 private:
  // The world of the last rebuild: the combat state reads its walk speed.
  const HeadlessDungeonState* _world = nullptr;
  mutable WornAbilitiesCache _worn;
};

// The world step's forge: learning and the crucible here, enhancement and
// salvage by the build.
class StepForgeRulesFromForge final : public StepForgeRules {
 public:
  explicit StepForgeRulesFromForge(ForgeRandomFactory random = {}) : _authority(std::move(random)) {}
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& world) override;
  SimEvents tickForgings(HeadlessDungeonState& world, double dt) override;
  ForgeCraftingAuthority& authority() { return _authority; }
  // The memory of this world's rites in fights.
  ForgeRiteProcs& rites() { return _rites; }

 private:
  StepForgeRulesFromBuild _build;
  ForgeCraftingAuthority _authority;
  ForgeRiteProcs _rites;
};

}  // namespace vorthune
