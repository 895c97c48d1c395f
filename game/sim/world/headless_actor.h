#pragma once
// The world model's record of one player (or virtual player): identity,
// place, vitals, bag and equipment, flags, and the crowd-control and status
// timers with their own small rules.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/level_curve.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/protocol/loot_filter_config.h"
#include "sim/protocol/story_flags.h"
#include "sim/tile_geometry.h"

namespace vorthune {

class Rng;
class SkillLoadout;

// What the progression and unique-item rules tell the timers of one actor.
struct CrowdControlModifiers {
  double crowdControlReductionPercent = 0;   // unique items, capped at 75 when used
  double stunProtectionBonusSeconds = 0;     // unique items
  double skillStunReductionPercent = 0;      // skill tree
};

// Timer reports; the world model turns them into the status events.
struct FightStatusReport {
  std::string actorId;
  double remainingSeconds = 0;
  friend bool operator==(const FightStatusReport&, const FightStatusReport&) = default;
};
struct CombatStatusReport {
  std::string actorId;
  double remainingSeconds = 0;
  bool monstersTargeting = false;
  std::vector<int64_t> targeterEntityIds;
  friend bool operator==(const CombatStatusReport&, const CombatStatusReport&) = default;
};
struct StunProtectionReport {
  std::string actorId;
  double remainingSeconds = 0;
  friend bool operator==(const StunProtectionReport&, const StunProtectionReport&) = default;
};

// The pure timer rules shared by the actor and its world.
namespace combat_timers {
inline constexpr double kFightStatusMax = 900;
inline constexpr double kFightStatusAttack = 120;
inline constexpr double kCombatStatusMax = 10;
inline constexpr double kStunProtectionMax = 30;

double tickFightStatus(double remaining, double dt);
double tickCombatStatus(double remaining, double dt);
double tickStunProtection(double remaining, double dt);
double armStunProtection(double stunSeconds, double bonusSeconds = 0);
struct CombatStatusStep {
  bool changed = false;
  bool monstersTargeting = false;
  double remainingSeconds = 0;
};
CombatStatusStep stepCombatStatus(bool alive, bool wasTargeting, bool targetedNow, double dt, double remaining);
// Unique crowd-control cut: percent capped at 75.
double reduceCrowdControlSeconds(double seconds, double percent);
}  // namespace combat_timers

struct HeadlessActorOptions {
  std::optional<std::string> accountId;
  std::vector<std::string> discoveredTeleportStoneIds;
  int64_t experience = 0;
  int64_t gold = 0;
  std::optional<std::string> hunterClassId;
  std::optional<std::string> hunterRankId;
  std::string name = "Adventurer";
  bool pvpEnabled = false;
  StoryFlags storyFlags;
  const LevelCurve* levelCurve = nullptr;  // none: the character progression's curve
};

class HeadlessActor {
 public:
  static constexpr const char* kStartStoneId = "stone_101_101_107";
  static constexpr int64_t kBaseInventorySize = 25;

  HeadlessActor(std::string id, int64_t floorId, double worldX, double worldY, HeadlessActorOptions options = {});

  // Weakening (shared with monsters).
  double weakenRemaining = 0;
  double weakenPercent = 0;

  InsertionOrderedSet<std::string> discoveredTeleportStoneIds;
  std::string id;
  std::string name;
  std::optional<std::string> accountId;
  std::optional<std::string> guildId;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  int64_t gold = 0;
  int64_t vyreCoins = 0;
  bool admin = false;
  bool invisible = false;
  bool passThrough = false;
  int64_t experience = 0;
  int64_t expMultiplier = 1;
  int64_t hp = 100;
  int64_t maxHp = 100;
  double physicalResistancePercent = 0;
  int64_t armor = 0;
  int64_t elementalResistanceArmor = 0;
  std::vector<HeadlessInventoryEntry> inventory;
  EquipmentMap equipment;
  int64_t mana = 50;
  int64_t maxMana = 50;
  std::optional<std::string> hunterClassId;
  std::optional<std::string> hunterRankId;
  // The build, saved with the character sheet.
  int64_t rebirths = 0;
  ElementProgression combatSkills;
  SkillPointMap skillPoints;  // changed in place by the skill tree rules
  std::optional<std::string> skillResetApplied;
  double deathRevivalRemaining = 0;
  InsertionOrderedMap<int64_t, double> spellCooldowns;  // spell id -> seconds left

  // Channels stopped by stuns.
  std::optional<std::string> lifeDrainTargetActorId;
  std::optional<int64_t> lifeDrainTargetEntityId;
  double lifeDrainElapsed = 0;
  double lifeDrainTickAccumulator = 0;
  std::optional<int64_t> consumeSoulTargetEntityId;
  double consumeSoulElapsed = 0;
  double consumeSoulTickAccumulator = 0;

  // Crowd control.
  double freezeRemaining = 0;
  double stunnedSeconds = 0;
  double stunProtectionRemaining = 0;
  double slowRemaining = 0;
  double slowFactor = 1.0;
  double snareRemaining = 0;
  double monsterStunImmunityRemaining = 0;
  double iceShardSlowRemaining = 0;
  double iceShardSlowFactor = 1.0;

  // The current step: its contact time and origin (world units).
  double stepContactRemaining = 0;
  std::optional<double> stepFromX;
  std::optional<double> stepFromY;

  std::optional<int64_t> targetEntityId;
  std::optional<std::string> targetActorId;
  double targetMemorySeconds = 0;
  double fightStatusRemaining = 0;
  double combatStatusRemaining = 0;
  bool monstersTargeting = false;
  bool ready = true;
  bool pvpEnabled = false;
  LootFilterConfig lootFilter;
  StoryFlags storyFlags;

  // Derived values.
  // What the class's tree and the point map add up to (cached on the map).
  std::shared_ptr<const SkillLoadout> skills() const;
  int64_t tileX() const { return tileOfPixel(worldX); }
  int64_t tileY() const { return tileOfPixel(worldY); }
  bool alive() const { return hp > 0; }
  int64_t inventorySize() const;
  bool hasFightStatus() const { return fightStatusRemaining > 0; }
  bool hasCombatStatus() const { return combatStatusRemaining > 0; }
  bool hasStunProtection() const { return stunProtectionRemaining > 0; }
  bool isSnared() const { return snareRemaining > 0; }

  // Timers; `mods` carries the actor's unique and skill reductions.
  FightStatusReport armFightStatus(bool lethal = false);
  FightStatusReport clearFightStatus();
  std::optional<FightStatusReport> tickFightStatus(double stepSeconds);
  std::optional<CombatStatusReport> applyCombatStatusStep(bool targetedNow, const std::vector<int64_t>& targeterIds,
                                                          double stepSeconds);
  double applySnare(double seconds, const CrowdControlModifiers& mods = {});
  void applySlow(double seconds, double factor, const CrowdControlModifiers& mods = {});
  bool applyShardIceSlow(double factor, const CrowdControlModifiers& mods = {});
  bool applyIncomingStun(bool pvp, double seconds, const CrowdControlModifiers& mods = {});
  double applyIncomingFreeze(double seconds, const CrowdControlModifiers& mods = {});
  std::optional<StunProtectionReport> tickStunProtection(double stepSeconds);
  void clearCrowdControl();
  void stopLifeDrain();
  void stopConsumeSoul();
  void clearStepContact();
};

}  // namespace vorthune
