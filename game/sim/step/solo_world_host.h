#pragma once
// The authoritative world that solo play runs inside the program: the world
// model, its world step with every rule family built so far, the event
// applier and the fixed-step accumulator. The client's bridge reaches the
// world model only through this host, so the client layer never includes the
// world model's headers and the same host can later sit behind a co-op link.
//
// The host knows nothing of the client: what the world step must ask about
// the live client objects (the local character's pose and vitals, the shown
// map's walkability) comes through `SoloClientView`.
#include <array>
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "sim/monsters/monster_world_records.h"
#include "core/codec/wire_time.h"
#include "imports/dungeon_floors.h"
#include "sim/progression/combat_sheet.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_quest.h"
#include "sim/items/equipped_wear.h"
#include "sim/items/ground_loot.h"
#include "sim/items/offer_altars.h"
#include "sim/friend_teleport.h"
#include "sim/map_signs.h"
#include "sim/shops/stash_authority.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/protocol/marketplace_records.h"
#include "sim/protocol/story_flags.h"
#include "sim/step/fixed_step_accumulator.h"
#include "sim/protocol/actor_records.h"
#include "sim/world_rates.h"

namespace vorthune {

class BuiltWorldStepRules;
namespace items {
class MapChestLedger;
}
class HeadlessDungeonState;
class HeadlessActor;
class MutableWorldSim;
class CachedFloorMap;
struct LevelGate;
class TileCollision;
struct SavedMonsterWorld;
using SimEvents = std::vector<SimEventPtr>;

// What the world step asks of the client in solo play.
class SoloClientView {
 public:
  virtual ~SoloClientView() = default;
  virtual int64_t currentFloorId() const = 0;
  // The local character's position in world pixels and vitals.
  virtual double characterX() const = 0;
  virtual double characterY() const = 0;
  virtual bool characterDead() const = 0;
  virtual int64_t characterHp() const = 0;
  virtual int64_t characterMaxHp() const = 0;
  virtual void setCharacterHp(int64_t hp) = 0;
  // The shown map's obstacle layer says the tile is walkable and nothing
  // the client shows (the living character, a living monster) stands there.
  virtual bool canWalkShownTile(int64_t tileX, int64_t tileY, const std::string& exceptActorId) const = 0;
  // Copy the character into the world's "local" actor; project the actor's
  // vitals back after a hit.
  virtual void syncLocalActor() = 0;
  virtual void projectLocalVitals() = 0;

  // The local player as the client holds it, for the loot, quest, shop and
  // economy rules (defaults: nothing beyond what the world holds).
  // Piles the client shows on its current floor that the world's store does
  // not hold (map items, local drops), keyed "legacy_<floor>_<x>_<y>_<class>".
  virtual std::vector<items::GroundLootSnapshot> shownLegacyLoot() const { return {}; }
  virtual bool characterStoryFlag(const std::string& /*flag*/) const { return false; }
  virtual void setCharacterStoryFlag(const std::string& /*flag*/) {}
  virtual std::optional<QuestProgressEntry> characterQuestEntry(const std::string& /*questId*/) const {
    return std::nullopt;
  }
  virtual void setCharacterQuestEntry(const std::string& /*questId*/, const QuestProgressEntry&) {}
  virtual void clearCharacterQuestEntry(const std::string& /*questId*/) {}
  virtual int64_t characterRebirths() const { return 0; }
  virtual int64_t characterExpMultiplier() const { return 1; }
  virtual int64_t characterGold() const { return 0; }
  virtual int64_t characterVyreCoins() const { return 0; }
};

// The values the client copies into the local actor before every step.
struct LocalActorValues {
  int64_t gold = 0;
  int64_t vyreCoins = 0;
  bool admin = false;
  int64_t experience = 0;
  int64_t rebirths = 0;
  int64_t hp = 0;  // 0 while the character is dead
  int64_t maxHp = 1;
  int64_t mana = 0;
  int64_t maxMana = 0;
  bool magicShieldActive = false;
  bool pvpEnabled = false;
  std::optional<std::string> hunterClassId;
  SkillPointMap skillPoints;
  StoryFlags storyFlags;
  // None: the world keeps the log it holds.
  const InsertionOrderedMap<std::string, QuestProgressEntry>* questLog = nullptr;
  std::vector<HeadlessInventoryEntry> bag;
  EquipmentMap equipment;
  // None of these: the world keeps what it holds.
  std::optional<WorldRates> rates;
  const ActorRecords* records = nullptr;
  const std::vector<std::string>* teleportStoneIds = nullptr;
};

// What a write hands back to the character: the records with the world's
// outfit, forge and passive progress merged in.
struct LocalActorWriteBack {
  std::optional<ActorRecords> records;  // none: nothing of the world's to take in
  // The maximum hit points of the world's combat sheet, when it differs from
  // the character's.
  std::optional<int64_t> maxHp;
};

// The local actor's values the client reads back.
// The local actor's stalk focus: the bonus it adds to outgoing damage and
// the seconds it lingers after stalk ended.
// Deny death armed, and the seconds a denied death keeps every hit off.
struct LocalDenyDeath {
  bool active = false;
  double immunitySeconds = 0;
};

struct LocalStalkFocus {
  double bonus = 0;
  double lingerSeconds = 0;
};

struct LocalActorReadback {
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
  int64_t hp = 0, maxHp = 1, mana = 0, maxMana = 0;
  int64_t gold = 0, vyreCoins = 0;
  bool magicShieldActive = false;
  std::vector<HeadlessInventoryEntry> bag;
  const SkillPointMap* skillPoints = nullptr;  // the actor's own map object
};

// A dungeon instance a save kept, as the world rebuilds it at load: the same
// class, seed and level count, the exit back to where it was entered, and no
// monsters (the saved monster world brings those back). The world gives it
// fresh floor ids, the first block while no other instance is open.
struct SoloRestoredInstance {
  std::string classId;
  int64_t seed = 0;
  int64_t levelCount = 3;
  int64_t originFloorId = 100, originX = 100, originY = 102;
  bool bossKilled = false;
  std::optional<double> timeoutRemainingSeconds;
};

// The world's current instance as the save reads it.
struct SoloActiveInstance {
  std::string instanceId;
  std::vector<int64_t> floorIds;
  // None: the instance runs without a time limit.
  std::optional<double> remainingSeconds;
};

class SoloWorldHost {
 public:
  static constexpr const char* kLocalActorId = "local";

  // `utcClock`: UTC milliseconds as the program around this world reads
  // them, so its activity starts and cooldowns agree with what the client
  // counts (none: the system clock).
  explicit SoloWorldHost(SoloClientView& client, uint64_t seed = 1, FriendTeleportRequests::Clock utcClock = {});
  ~SoloWorldHost();
  SoloWorldHost(const SoloWorldHost&) = delete;
  SoloWorldHost& operator=(const SoloWorldHost&) = delete;

  // --- the fixed step
  FixedStepAccumulator& accumulator() { return _accumulator; }
  // One world step of the accumulator's length; its events, drained.
  SimEvents step();
  // One intent; its events, drained.
  SimEvents submit(const SimIntentPtr& intent);

  // --- the world model
  // Ground-loot events only: the client bridge mirrors what it shows.
  void applyGroundLootEvents(const SimEvents& events);
  // One event alone, applied to the world model (loot grants, economy).
  void applyToWorld(const SimEvent& event);
  void ensureFloorMap(int64_t floorId, const CachedFloorMap& map, const std::vector<LevelGate>& levelGates = {},
                      const TileCollision* table = nullptr);
  // The floor's stairs that open an instance (the world has no floor
  // registry of its own here).
  void setEntranceStairs(int64_t floorId, std::vector<DungeonStair> stairs);
  // The floor's offer and summon altars from its zone document; a broken
  // list throws items::OfferAltarParseError and keeps what the floor had.
  void setFloorAltars(int64_t floorId, const boost::json::object& zoneDocument);
  // The floor's readable signs, replacing what it had: read on a tap from
  // beside one, and once on stepping next to one.
  void setFloorSigns(int64_t floorId, std::vector<MapSign> signs);
  std::vector<MapSign> floorSigns(int64_t floorId) const;
  // The altar records the world answers offerings at (the client's cards
  // read their lists; the world re-checks every offering).
  std::vector<items::OfferAltair> offerAltairsOn(int64_t floorId) const;
  std::vector<items::SummonAltair> summonAltairsOn(int64_t floorId) const;
  // A boss the world called to a summon altar: placed by the world, on any floor.
  bool altarSummoned(int64_t entityId) const;
  void restoreMonsterWorld(const SavedMonsterWorld& world);
  // The floors the world has populated, for the save: those whose spawn
  // nodes it set up and those of its living monsters, ascending.
  std::vector<int64_t> capturedMonsterFloors() const;
  // The floor ids the world gave the instance; throws for a class it does
  // not know or floors it cannot build, and nothing changes then.
  std::vector<int64_t> restoreInstance(const SoloRestoredInstance& instance);
  std::optional<SoloActiveInstance> activeInstance() const;

  bool hasLocalActor() const;
  // Creates or moves the local actor (kept still during a floor change).
  void upsertLocalPose(int64_t floorId, double worldX, double worldY);
  // Writes the values; the skill points only when they differ, so an equal
  // map keeps the actor's own object. False without a local actor.
  // None without a local actor.
  std::optional<LocalActorWriteBack> writeLocalActor(const LocalActorValues& values);
  // The records into the actor; the character's side after the merges, or
  // none when the world held nothing new.
  static std::optional<ActorRecords> writeLocalRecords(HeadlessActor& actor, const ActorRecords& records);
  std::optional<LocalActorReadback> localActor() const;
  // The local actor's trained combat skills (the offense card reads them).
  std::optional<ElementProgression> localCombatSkills() const;
  // The skills the character brings (its save's): the world trains on from them.
  void setLocalCombatSkills(const ElementProgression& skills);
  // Read every step by the client: no copy of the bag.
  std::optional<LocalStalkFocus> localStalkFocus() const;
  std::optional<LocalDenyDeath> localDenyDeath() const;
  // The clocks of the local actor's worn rings and pet after the last step.
  std::optional<items::WornClocks> localWornClocks() const;
  void setLocalVyreCoins(int64_t coins);
  void setLocalGold(int64_t gold);
  void replaceLocalBag(std::vector<HeadlessInventoryEntry> bag);
  // The local actor as the admin commands read it (none before it joins).
  const HeadlessActor* localActorState() const;
  // The world's own copy of an actor's story-task starts, replaced by what
  // the server said (a snapshot's list wins over any kept here).
  void replaceZezavuTaskStarts(const std::string& actorId, const std::vector<codec::WireTime>& starts);
  // The local actor's training-doll tutorial, started once the world holds
  // it (none before).
  std::optional<SimEvents> startLocalDollTutorial();
  // A stash request of the local actor checked and carried out on copies by
  // the stash rules, with the actor's gold then; none without a local actor.
  struct LocalStashOutcome {
    StashMutationCandidate candidate;
    int64_t gold = 0;
  };
  std::optional<LocalStashOutcome> applyLocalStashIntent(const StashIntent& intent, const AccountStashSnapshot& current,
                                                         const StashAuthority::TileGid& gidAt) const;
  // Mirrors of what the client applied to its character (nothing without a local actor).
  void clearLocalActivityStarts();
  std::optional<codec::WireTime> localActivityStart(const std::string& giver) const;
  std::optional<codec::WireTime> localArenaLastMatchAt() const;
  void setLocalArenaLastMatchAt(std::optional<codec::WireTime> at);
  void setLocalStoryFlag(const std::string& flag, bool value);
  void setLocalQuestProgress(const std::string& questId, const QuestProgressEntry& entry);
  void clearLocalQuestProgress(const std::string& questId);
  void mergeLocalOutfitProgress(const OutfitProgress& progress);
  // Any actor the world holds.
  void setReputationStamps(const std::string& actorId, std::optional<codec::WireTime> lastAttack,
                           std::optional<codec::WireTime> lastKill, const PvpWeeklyKills& weekly);
  void setCombatSheet(const std::string& actorId, CombatSheetSnapshot sheet);
  bool isOpenWorldPlayerPair(const std::string& a, const std::string& b) const;

  // --- monsters the client spawned
  void registerLiveMonsters(const std::vector<LiveMonsterSeed>& seeds);
  bool monsterAlive(int64_t entityId) const;
  // Snapshots of the living monsters the world holds on a floor (those it
  // placed itself, such as a generated instance's, included).
  SimEvents monsterSnapshotsOn(int64_t floorId) const;
  size_t monsterCount() const;
  // Entity ids above the client's own ones, so both never collide.
  void reserveEntityIdsThrough(int64_t entityId);
  int64_t reserveEntityId();

  // --- the chests of the floors' maps
  // What the chest at the tile still holds, one pile per item; a take is a
  // PickupLootIntent of the pile's loot key, checked like any pickup.
  std::vector<items::GroundLootSnapshot> mapChestPiles(int64_t floorId, int64_t tileX, int64_t tileY) const;
  bool mapChestAt(int64_t floorId, int64_t tileX, int64_t tileY) const;
  // The chest piles taken on the world's own floors (the save's list), and
  // that list brought back from a save.
  std::vector<std::string> takenMapChestItems() const;
  void restoreTakenMapChestItems(const std::vector<std::string>& lootKeys);
  // The local character's held Zorer Iziru fees, for the save and back.
  int64_t nightReignGoldHeld() const;
  void restoreNightReignGoldHeld(int64_t gold);
  // The world's auction house, for the save and back (before any request).
  const MarketplaceState& marketplace() const;
  void restoreMarketplace(MarketplaceState market);
  // Grows with every market request the step answered.
  int64_t marketplaceRequests() const;
  // Starts the rain over a rain land for `seconds` (a picture's seam);
  // false for a land it never rains in.
  bool startRain(std::string_view landId, double seconds);

  // Doors the world model knows on a floor: (gid, x, y).
  std::vector<std::array<int64_t, 3>> doorsOnFloor(int64_t floorId) const;
  SimEvents interestSnapshotsForLocal();

  HeadlessDungeonState& state() { return *_state; }
  // The step over the state (its rule sets and combat ports), for the checks.
  MutableWorldSim& worldStep() const { return *_sim; }
  // A living monster's hit points and maximum as the world holds them.
  std::optional<std::pair<int64_t, int64_t>> monsterHitPoints(int64_t entityId) const;
  int64_t stepsRun() const { return _stepsRun; }

 private:
  class Ports;
  // The rule families come first: the world model holds their neighbours.
  std::unique_ptr<BuiltWorldStepRules> _built;
  class Overrides;
  // Held fees read from a save before the local actor existed.
  std::optional<int64_t> _heldGoldToRestore;
  // Set when something the local actor's combat sheet reads was changed
  // outside a world rule (the combat skills the character brings).
  bool _localSheetStale = true;
  std::unique_ptr<HeadlessDungeonState> _state;
  std::unique_ptr<Overrides> _overrides;
  std::unique_ptr<Ports> _ports;
  struct Rules;
  std::unique_ptr<Rules> _rules;
  std::unique_ptr<MutableWorldSim> _sim;
  std::unique_ptr<items::MapChestLedger> _chests;
  // A chest pile that left the ground was taken from its chest.
  void noteChestTakes(const SimEvents& events);
  FixedStepAccumulator _accumulator;
  int64_t _stepsRun = 0;
};

}  // namespace vorthune
