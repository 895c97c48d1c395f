#pragma once
// The world model's record of one player (or virtual player): identity,
// place, vitals, bag and equipment, flags, and the crowd-control and status
// timers with their own small rules.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "core/ordered_map.h"
#include "sim/items/equip_authority.h"
#include "imports/monster_services.h"
#include "sim/combat/combat_timers.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/level_curve.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_records.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/protocol/loot_filter_config.h"
#include "sim/protocol/story_flags.h"
#include "core/tile_geometry.h"
#include "sim/world/actor_coord.h"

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

// A quest log entry, stored and handed back unchanged (the quest rules own it).
using UtcTime = codec::WireTime;

struct HeadlessActorOptions {
  std::optional<std::string> accountId;
  InsertionOrderedMap<std::string, UtcTime> activityStartedAtByGiver;
  std::optional<CharacterPieceAppearance> appearance;
  std::optional<UtcTime> arenaLastMatchAt;
  std::optional<int64_t> capturedSummonCreatureId;
  std::optional<ElementProgression> combatSkills;
  std::vector<std::string> discoveredTeleportStoneIds;
  int64_t experience = 0;
  std::optional<std::set<int64_t>> forgeCodex;
  std::optional<std::set<int64_t>> forgeSkins;
  int64_t gold = 0;
  std::optional<std::string> hunterClassId;
  std::optional<std::string> hunterRankId;
  std::optional<UtcTime> lastPlayerAttackAt;
  std::optional<UtcTime> lastPlayerKillAt;
  std::vector<UtcTime> zezavuTaskStartTimes;
  std::string name = "Adventurer";
  std::optional<OutfitProgress> outfitProgress;
  InsertionOrderedMap<std::string, UtcTime> passiveCooldownReadyAt;
  bool pvpEnabled = false;
  PvpWeeklyKills pvpWeeklyKills;
  InsertionOrderedMap<std::string, QuestProgressEntry> questLog;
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
  // The actor's place in the world's dense actor table (set by the world).
  uint32_t denseIndex = 0;
  std::string name;
  std::optional<std::string> accountId;
  std::optional<std::string> guildId;
  int64_t floorId = 0;
  // Every write is counted (actor_coord.h).
  ActorCoord worldX = 0;
  ActorCoord worldY = 0;
  int64_t gold = 0;
  int64_t vyreCoins = 0;
  bool admin = false;
  bool invisible = false;  // set through HeadlessDungeonState::adminSetInvisible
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
  double freezeRemainingSeconds = 0;
  double stunnedSeconds = 0;
  double stunProtectionRemaining = 0;
  double slowRemaining = 0;
  double slowFactor = 1.0;
  double snareRemaining = 0;
  double monsterStunImmunityRemaining = 0;
  double iceShardSlowRemaining = 0;
  double iceShardSlowFactor = 1.0;

  // Where the monster step's index of this actor's floor last listed it: a
  // hint, checked before use (any value is safe).
  uint32_t monsterStepPlace = 0;
  // The current step: its contact time and origin (world units).
  double stepContactRemaining = 0;
  std::optional<double> stepFromX;
  std::optional<double> stepFromY;
  // The pace of accepted steps on the world clock: when the steps accepted so
  // far end, and how long the last one lasts (a client may run one step ahead).
  double stepPaceUntilSeconds = 0;
  double lastStepSeconds = 0;

  std::optional<int64_t> targetEntityId;
  std::optional<std::string> targetActorId;
  double targetMemorySeconds = 0;
  double fightStatusRemaining = 0;
  double combatStatusRemaining = 0;
  bool monstersTargeting = false;
  bool ready = true;
  // Set by the server while the client's connection is lost.
  bool connectionLost = false;
  bool pvpEnabled = false;
  LootFilterConfig lootFilter;
  StoryFlags storyFlags;

  // Resistances the combat sheet writes; the hit rules read them.
  CreatureResistanceSheet resistances;

  // Reputation, arena and activity stamps (UTC: they outlive a logout).
  std::optional<UtcTime> arenaLastMatchAt;
  InsertionOrderedMap<std::string, UtcTime> activityStartedAtByGiver;
  std::optional<UtcTime> lastPlayerAttackAt;
  std::optional<UtcTime> lastPlayerKillAt;
  InsertionOrderedMap<std::string, UtcTime> passiveCooldownReadyAt;
  PvpWeeklyKills pvpWeeklyKills;
  // Zorer Iziru fees and refunds the event still owes back (saved, so a
  // world stopped before the start repays them on the next login).
  int64_t nightReignGoldHeld = 0;
  std::optional<DeathMarker> deathMarker;
  items::QuickEquipRotation quickEquipRotation;  // which hand or ring slot the next quick equip uses

  // Spells: toggles, shared cooldown and windows.
  bool magicShieldActive = false;
  double passiveDamageToManaPercent = 0;
  double offensiveCooldownRemaining = 0;
  std::optional<int64_t> offensiveCooldownSpellId;
  double nightDashRemaining = 0;
  double spawnProtectionSeconds = 0;
  bool stalk = false;
  double stalkFocusBonus = 0;
  double stalkFocusLinger = 0;
  std::optional<int64_t> stalkMarkEntityId;
  std::optional<std::string> stalkMarkActorId;
  double shadowStepRemaining = 0;
  bool perseveranceActive = false;
  bool doubleHitActive = false;
  double doubleHitGraceRemaining = 0;
  double doubleHitGraceLockRemaining = 0;
  bool stoneSkinActive = false;
  bool extractionActive = false;
  bool denyDeathActive = false;
  double denyDeathGraceRemaining = 0;
  bool challengeActive = false;
  double bloodAuraRemaining = 0;
  double bloodAuraTickAccumulator = 0;
  std::optional<int64_t> capturedSummonCreatureId;

  // Upkeep: seconds gathered toward the next mana charge of each toggle.
  double denyDeathManaBill = 0;
  double perseveranceManaBill = 0;
  double perseveranceTickAccumulator = 0;
  std::optional<int64_t> hasteSpellId;  // 9005 haste, 9006 strong haste
  int64_t hasteManaCost = 0;
  double hasteManaDrainPercent = 0;
  double hasteManaBill = 0;

  // Regeneration: seconds toward the next tick and carried fractions.
  double hpRegenAccumulator = 0;
  double manaRegenAccumulator = 0;
  double hpRegenFraction = 0;
  double manaRegenFraction = 0;
  double ringHpRegenFraction = 0;
  double ringManaRegenFraction = 0;

  // Breath of the forest on the actor.
  double breathOfForestRemaining = 0;
  std::optional<std::string> breathOfForestCasterId;
  double breathOfForestTickAccumulator = 0;
  bool breathOfForestWard = false;

  // Effects over time on the actor.
  BleedingTimer bleeding;
  BurningTimer burning;

  int64_t overhealShield = 0;
  double overhealShieldRemaining = 0;

  // Look, outfits and forge.
  CharacterPieceAppearance appearance;
  OutfitProgress outfitProgress;
  std::set<int64_t> forgeCodex;
  std::set<int64_t> forgeSkins;

  // Steal caps and skill-tree trackers.
  double lifeStolenInWindow = 0;
  double manaStolenInWindow = 0;
  std::optional<std::string> missileStreakTargetKey;
  int64_t missileStreak = 0;
  bool barkSkinArmed = false;
  double barkSkinSeconds = 0;
  double groveSpeedBonus = 0;
  double groveSpeedRemaining = 0;

  // Hotbar: ten nullable item ids and the two potion bindings.
  std::vector<std::optional<int64_t>> hotbarItemIds;
  std::optional<int64_t> hotbarHealthPotionItemId;
  std::optional<int64_t> hotbarManaPotionItemId;

  // Quests and NPCs.
  InsertionOrderedMap<std::string, QuestProgressEntry> questLog;
  std::vector<UtcTime> zezavuTaskStartTimes;
  InsertionOrderedMap<std::string, double> npcAccessRemaining;
  std::string lastNpcRequestId;
  double lastNpcInteractAt = 0;

  // Derived values.
  // What the class's tree and the point map add up to (cached on the map).
  // The reference stands until the points or the class change: copy it to
  // keep the loadout across such a change.
  const std::shared_ptr<const SkillLoadout>& skills() const;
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
  // The revival as peers are told it: vitals and the tile the actor stands on.
  SimEventPtr revivedEvent() const;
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
