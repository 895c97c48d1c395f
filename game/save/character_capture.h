#pragma once
// Moving a character between the running world and its save, through two
// plain records so that neither side knows the other's classes:
//
//  - the player character fills a `CharacterSnapshot` (what it is now) and
//    `captureWorldState` turns it into the save's world state;
//  - `planRestore` turns a save into a `RestorePlan` (what it must become,
//    every saved value already corrected) that the character applies.
//
// `SavedCharacterPort` is the one door the save session uses.
#include <array>
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "save/character_save.h"
#include "sim/items/armor_looks.h"
#include "sim/progression/skill_point_map.h"
#include "sim/world_rates.h"

namespace vorthune {

inline constexpr size_t kEquipmentSlotCount = 12;
inline constexpr int64_t kAmmoSlot = 6;
inline constexpr int64_t kPotionCarryLimit = 100;

// One item as the save sees it.
struct SavedItem {
  int64_t classId = 0;
  int64_t count = 1;
  std::optional<double> wearRemainingSeconds;  // none: no wear timer
  int64_t materialTier = 0;
  int64_t enhanceLevel = 0;
  std::optional<std::string> attackElement;
  std::vector<int64_t> appliedShardClassIds;
  std::optional<boost::json::object> crafted;
  std::optional<std::string> instanceId;  // a bag row's id in the world, when it has one
  // Capture only: the element is saved for weapons that spend mana to shoot.
  bool isWeapon = false;
  int64_t manaPerShot = 0;
  bool operator==(const SavedItem&) const = default;
};

// The live character, as the player character reports it.
struct CharacterSnapshot {
  CharacterPieceAppearance appearance;
  int64_t hitPoints = 0, maxHitPoints = 1, mana = 0, maxMana = 0;
  int64_t experience = 0;
  int64_t gridX = 0, gridY = 0;
  int64_t gold = 0;
  std::vector<std::optional<SavedItem>> bag;  // positions in order, empty ones none
  std::array<std::optional<SavedItem>, kEquipmentSlotCount> equipment;
  std::vector<std::optional<int64_t>> hotbarSlots;
  std::optional<int64_t> healthPotionBind, manaPotionBind;
  boost::json::object storyFlags;
  boost::json::object questLog;      // the quest log's save form
  boost::json::object combatSkills;  // the element progression's save form
  std::optional<std::string> hunterClassId, hunterRankId;
  std::optional<int64_t> capturedSummonCreatureId;
  std::vector<int64_t> celebratedSpellUnlockIds;
  int64_t xpMultiplier = 1, dropRateMultiplier = 1;
  GameDifficulty difficulty = GameDifficulty::normal;
  std::vector<std::string> discoveredTeleportStoneIds;
  std::optional<codec::WireTime> arenaLastMatchAt, lastPlayerAttackAt, lastPlayerKillAt;
  std::optional<DeathMarker> deathMarker;
  TimesByKey activityStartedAtByGiver, passiveCooldownReadyAt;
  std::vector<codec::WireTime> zezavuTaskStartTimes;
  PvpWeeklyKills pvpWeeklyKills;
  OutfitProgress outfits;
  std::vector<int64_t> forgeCodex, forgeSkins;
  SkillPointMap skillPoints;
  int64_t rebirths = 0;
};

struct CaptureContext {
  const CharacterSave* currentSave = nullptr;
  bool soloPlay = true;
  int64_t playTimeSeconds = 0;
  std::optional<SavedMonsterWorld> monsterWorld;  // solo play with the world's hook set
  std::optional<boost::json::object> activeInstance;
  int64_t nowEpochMs = 0;
  // Solo play with the world's hook set; none keeps the current save's list.
  std::optional<std::vector<std::string>> takenChestItems;
  // Solo play with the world's hook set; none keeps the current save's amount.
  std::optional<int64_t> nightReignGoldHeld;
  // Solo play with the world's hook set; none keeps the current save's market.
  std::optional<MarketplaceState> soloMarket;
  // Solo play with the world's hook set; none keeps the current save's stash.
  std::optional<AccountStashSnapshot> soloStash;
};

CharacterWorldState captureWorldState(const CharacterSnapshot& character, const CaptureContext& context);

// An equipment entry to put on; `slot` none for a key that names no slot.
struct PlannedEquip {
  std::optional<int64_t> slot;
  SavedItem item;
};

struct RestorePlan {
  std::string displayName;
  CharacterPieceAppearance appearance;
  int64_t experience = 0, level = 1;
  int64_t maxHitPoints = 1, maxMana = 0, hitPoints = 1, mana = 0;
  boost::json::object combatSkills;
  std::optional<std::string> hunterClassId;  // none: keep the character's own
  bool tryUnlockHunterClass = false;
  int64_t rebirths = 0;
  SkillPointMap skillPoints;
  std::optional<std::string> hunterRankId;  // none: the rank stays
  std::optional<int64_t> capturedSummonCreatureId;
  std::vector<int64_t> celebratedSpellUnlockIds;
  int64_t gridX = 0, gridY = 0;
  double pixelX = 0, pixelY = 0;
  int64_t gold = 0;
  WorldRates rates;
  boost::json::object questLog;
  boost::json::object storyFlags;
  int64_t bagCapacity = 25;
  std::vector<std::string> discoveredTeleportStoneIds;
  std::optional<codec::WireTime> arenaLastMatchAt, lastPlayerAttackAt, lastPlayerKillAt;
  std::optional<DeathMarker> deathMarker;
  TimesByKey activityStartedAtByGiver, passiveCooldownReadyAt;
  std::vector<codec::WireTime> zezavuTaskStartTimes;
  PvpWeeklyKills pvpWeeklyKills;
  OutfitProgress outfits;
  std::vector<int64_t> forgeCodex, forgeSkins;
  // The bag in order (potions already held to 100 a kind), then what goes on.
  std::vector<SavedItem> bag;
  std::vector<PlannedEquip> equipment;
  std::array<std::optional<int64_t>, 10> hotbar{};
  std::optional<int64_t> healthPotionBind, manaPotionBind;
};

// The rules of the action bar and the equipment a restore asks.
class RestoreRules {
 public:
  virtual ~RestoreRules() = default;
  // Whether a stored hotbar is one of the old default layouts.
  virtual bool isLegacyDefaultHotbar(const std::vector<std::optional<int64_t>>& slots) const = 0;
  // A saved slot key under its schema to a slot; none for an invalid key.
  virtual std::optional<int64_t> resolveSavedSlot(const std::string& key, int64_t schema) const = 0;
  // Of the gear a restore puts on, in its order, what a hero of that class
  // still wears afterwards (the rest goes to the bag), by the restore's own
  // equip rule.
  virtual std::vector<PlannedEquip> wornOnRestore(const std::vector<PlannedEquip>& planned,
                                                  const std::optional<std::string>& hunterClassId) const = 0;
};

struct RestoreContext {
  bool soloPlay = true;
  WorldRates worldRates;  // world play: the world's rates
  int64_t nowEpochMs = 0;
  bool hotbarLoaded = false;
  // None: keys are today's slot numbers and no bar counts as an old layout.
  const RestoreRules* rules = nullptr;
};

// Runs `normalizeOutfits` on the save (the look may change), then plans.
RestorePlan planRestore(CharacterSave& save, const RestoreContext& context);

// What the world draws a save's hero in once restored: the look it puts on
// and the armour layers of the gear in its slots (empty when none is worn:
// the figure then stands on its look's ragdoll, not in the outfit's sheet).
struct SavedFigure {
  CharacterPieceAppearance look;
  items::ArmorLayerSet armor;
};
// Without `rules` every piece in a slot counts as worn.
SavedFigure savedFigure(const CharacterSave& save, const RestoreRules* rules);

// Items of classes 702, 703, 710 and the retired classes are not restored.
bool _isRetiredItem(int64_t classId);
// Walks the bag: at most 100 health and 100 mana potions stay.
void _trimLoadedPotionInventory(std::vector<SavedItem>& bag);
// A bow in the bag or equipped gets 200 arrows in an empty or spent slot 6.
void _ensureAmmoIfBow(std::vector<SavedItem>& bag, std::vector<PlannedEquip>& equipment);

class SavedCharacterPort {
 public:
  virtual ~SavedCharacterPort() = default;
  // Throws while the world has not bound its character.
  virtual CharacterSnapshot snapshot() const = 0;
  // Makes the character what the plan says; returns the items that neither
  // their slot nor the bag took.
  virtual std::vector<SavedItem> restore(const RestorePlan& plan) = 0;
};

// The save's solo stash with the given items added (kept when it is full).
std::vector<SavedItem> stashLeftovers(CharacterWorldState& world, const std::vector<SavedItem>& items);

}  // namespace vorthune
