/*
 * Runs the world of a single player inside the client: it builds state, rules and simulation,
 * moves them on by `step` or `submit`, and returns the events. The character exists twice, in the
 * client and as the world's actor "local". `writeLocalActor` copies the client's values in and
 * returns what the character must take over, and `localActor` reads the world's values out. In
 * between, `Ports` and `Overrides` let the rules ask the live client where its answer counts.
 * Until a pose has been set there may be no local actor, and the calls about it then do nothing or
 * return an empty answer.
 */
#include "sim/step/solo_world_host.h"

#include <algorithm>
#include <set>

#include "imports/floor_catalog_load.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/character_build/unique_passive_cooldowns.h"
#include "sim/progression/character_progress.h"
#include "sim/step/world_rule_sets.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/map_chest_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/weather.h"
#include "sim/world/floor_altar_tables.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/progression/experience_rules.h"
#include "sim/world/headless_event_applier.h"
#include "sim/items/loot_authority.h"
#include "sim/monsters/saved_monster.h"
#include "sim/world/world_ports.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/items/bag_rules.h"

namespace vorthune {

namespace {
bool isLocalId(const std::string& id) { return id == SoloWorldHost::kLocalActorId; }

// Entry by entry in order: the log is copied whole only when it moved.
bool sameQuestLog(const InsertionOrderedMap<std::string, QuestProgressEntry>& a,
                  const InsertionOrderedMap<std::string, QuestProgressEntry>& b) {
  // Equal sizes let `j` walk beside `a` without an end check of its own. Order counts: the same
  // two quests stored the other way round compare as different.
  if (a.size() != b.size()) return false;
  auto j = b.begin();
  for (const auto& [id, entry] : a) {
    if (id != j.key() || !(entry == j.value())) return false;
    ++j;
  }
  return true;
}
}  // namespace

// The world model's answers, except where solo play must ask the live
// client: the local player's pose and vitals, and the shown map's tiles.
class SoloWorldHost::Ports final : public CombatAuthorityPortsBase {
 public:
  Ports(HeadlessDungeonState& w, SoloClientView& client) : _w(w), _world(w), _client(client) {}

  HeadlessDungeonState* worldState() override { return &_w; }
  CombatWorldState* combatState() override { return _world.combatState(); }

  // The local snapshot is mixed: floor and position come from the client, vitals and defences from
  // the world's actor. Without that actor the client's vitals stand in, with resistance and armor
  // at 0.
  std::optional<ActorSnapshot> actor(const std::string& actorId) override {
    if (!isLocalId(actorId)) return _world.actor(actorId);
    const HeadlessActor* a = _w.actorState(kLocalActorId);
    ActorSnapshot s;
    s.actorId = actorId;
    s.floorId = _client.currentFloorId();
    s.worldX = _client.characterX();
    s.worldY = _client.characterY();
    // Without a world actor, a dead character reports 0 even if its own hit points still read,
    // say, 5.
    s.hp = a ? a->hp : (_client.characterDead() ? 0 : _client.characterHp());
    s.maxHp = a ? a->maxHp : _client.characterMaxHp();
    s.physicalResistancePercent = a ? a->physicalResistancePercent : 0;
    s.armor = a ? a->armor : 0;
    return s;
  }
  void forEachActorOnFloor(int64_t floorId, const ActorVisit& visit) override {
    // The world's own snapshot of the local player may lag behind the client, so it is replaced by
    // a live one. That one is visited only if the client still shows this floor; other actors pass
    // through unchanged.
    _world.forEachActorOnFloor(floorId, [&](const ActorSnapshot& s) {
      if (!isLocalId(s.actorId)) return visit(s);
      if (auto local = actor(s.actorId); local && local->floorId == floorId) visit(*local);
    });
  }
  HeadlessMonsterSnapshot* monster(int64_t entityId) override { return _world.monster(entityId); }
  void forEachMonsterOnFloor(int64_t floorId, const MonsterVisit& visit) override {
    _world.forEachMonsterOnFloor(floorId, visit);
  }
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y) override {
    // Tiles can be asked only of the floor on show, so each other floor counts as not walkable
    // here.
    return floorId == _client.currentFloorId() && _client.canWalkShownTile(x, y, "");
  }
  // For the local player the vitals are copied in before the hit and out after it. If the world
  // still held 80 while the character had healed to 100, a hit taking 30 would leave 50 instead of
  // 70.
  std::optional<ActorHitApply> applyActorHit(const std::string& actorId, int64_t damage,
                                             const ActorHitOptions& options) override {
    if (!isLocalId(actorId)) return _world.applyActorHit(actorId, damage, options);
    // Ends before the sync, so a hit without damage neither copies vitals nor yields a result.
    if (damage <= 0) return std::nullopt;
    // The hit lands on the character's current vitals and shows on it at once.
    _client.syncLocalActor();
    auto result = _world.applyActorHit(actorId, damage, options);
    // No result means no hit was applied, and the character's shown vitals are left alone.
    if (result) _client.projectLocalVitals();
    return result;
  }
  int64_t applyMonsterDamage(int64_t entityId, int64_t damage, bool sharedFate) override {
    const int64_t dealt = _world.applyMonsterDamage(entityId, damage, sharedFate);
    // Records the amount the world reports as dealt, which need not be the amount asked for.
    recordMonsterDamagedThisTick(entityId, dealt);
    return dealt;
  }
  void recordMonsterHit(int64_t entityId, const std::string& actorId, int64_t damage) override {
    _world.recordMonsterHit(entityId, actorId, damage);
  }
  void grantCombatSkillXp(const std::string& actorId, CombatSkill skill) override {
    _world.grantCombatSkillXp(actorId, skill);
  }
  bool setActorHp(const std::string& actorId, int64_t hp) override {
    if (!isLocalId(actorId)) return false;
    // Sets the client's character, not the world's actor. With a maximum of 120, a value of 150
    // becomes 120 and -5 becomes 0. The maximum must not be negative, since `std::clamp` needs
    // ordered bounds.
    _client.setCharacterHp(std::clamp<int64_t>(hp, 0, _client.characterMaxHp()));
    return true;
  }
  std::optional<CombatSheetSnapshot> combatSheet(const std::string& actorId) override {
    return _world.combatSheet(actorId);
  }
  std::optional<CombatSheetSnapshot> defaultCombatSheet(const std::string& actorId) override {
    return _world.defaultCombatSheet(actorId);
  }
  bool magicWallAt(int64_t floorId, int64_t x, int64_t y) override { return _world.magicWallAt(floorId, x, y); }
  bool projectileLineClear(int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1) override {
    return _world.projectileLineClear(floorId, x0, y0, x1, y1);
  }
  std::pair<int64_t, int64_t> projectileImpactTile(int64_t floorId, int64_t x0, int64_t y0, int64_t x1,
                                                   int64_t y1) override {
    return _world.projectileImpactTile(floorId, x0, y0, x1, y1);
  }

 private:
  HeadlessDungeonState& _w;
  // Wraps the same state that `_w` refers to, so both give one view of the world.
  HeadlessWorldCombatPorts _world;
  SoloClientView& _client;
};

// The rules' ports for the local player and the shown floor: the client's
// character and items stand beside the world's actor "local" and its store.
class SoloWorldHost::Overrides final : public WorldPortOverrides {
 public:
  Overrides(HeadlessDungeonState& w, SoloClientView& client) : _w(w), _client(client), _economy(w, client) {}
  // Borrowed from the host, which sets it in its constructor. While it is null, no chest piles are
  // offered.
  const items::MapChestLedger* chests = nullptr;

  const items::GroundLootStore& lootStore(const items::GroundLootStore& world) override {
    // The client's own piles of the shown floor join the world's store; the
    // rules then test floor, tile, owners and room for the asking actor.
    std::vector<items::GroundLootSnapshot> legacy = _client.shownLegacyLoot();
    // The chests of the local player's floor offer their items as piles.
    if (chests) {
      std::vector<items::GroundLootSnapshot> inChests = chests->pilesOn(_client.currentFloorId());
      legacy.insert(legacy.end(), inChests.begin(), inChests.end());
    }
    // With nothing to join, the world's store itself is returned and no copy is made.
    if (legacy.empty()) return world;
    // Rebuilt only when the world's store or the shown piles changed: one
    // rule call asks several times and keeps pointers into the answer.
    if (!_viewBuilt || legacy != _viewLegacy || world.length() != _viewWorldLength) {
      _view = world;
      // The world's piles are in first and only missing keys are added, so on an equal key the
      // world's pile stands.
      for (const auto& pile : legacy)
        if (!_view.containsKey(pile.lootKey)) _view.set(pile.lootKey, pile);
      // Moved only after the loop has read the piles; the next call compares its own list with
      // this one.
      _viewLegacy = std::move(legacy);
      _viewWorldLength = world.length();
      _viewBuilt = true;
    }
    return _view;
  }
  void adjust(QuestAuthorityPorts& p) override {
    // The ports are copied before they are replaced, and each function below keeps that copy. If
    // they called `p` instead, `storyFlag` would end up calling itself.
    auto world = p;
    p.storyFlag = [this, world](const std::string& id, const std::string& flag) {
      if (!isLocalId(id)) return false;
      // A flag counts when either side has it, so one the character gained since the last sync is
      // already seen.
      return world.storyFlag(id, flag) || _client.characterStoryFlag(flag);
    };
    p.setStoryFlag = [this, world](const std::string& id, const std::string& flag) {
      // Quest writes for other actors are dropped; the reads likewise answer them with false or no
      // value.
      if (!isLocalId(id)) return;
      world.setStoryFlag(id, flag);
      _client.setCharacterStoryFlag(flag);  // the next sync copies the character's flags back
    };
    p.questProgress = [this, world](const std::string& id,
                                    const std::string& quest) -> std::optional<QuestProgressEntry> {
      if (!isLocalId(id)) return std::nullopt;
      // The world's entry wins, and the character's is asked only when the world has none.
      if (auto e = world.questProgress(id, quest)) return e;
      return _client.characterQuestEntry(quest);
    };
    p.setQuestProgress = [this, world](const std::string& id, const std::string& quest, const QuestProgressEntry& e) {
      if (!isLocalId(id)) return;
      world.setQuestProgress(id, quest, e);
      _client.setCharacterQuestEntry(quest, e);
    };
    // Both sides must be cleared: an entry left on the character would come back through the
    // fallback in `questProgress`.
    p.clearQuestProgress = [this, world](const std::string& id, const std::string& quest) {
      if (!isLocalId(id)) return;
      world.clearQuestProgress(id, quest);
      _client.clearCharacterQuestEntry(quest);
    };
    p.progression = [world](const std::string& id) -> std::optional<ElementProgression> {
      return isLocalId(id) ? world.progression(id) : std::nullopt;
    };
    p.rebirths = [this, world](const std::string& id) {
      // Here other actors do get the world's answer; only the local player's count is taken live.
      return isLocalId(id) ? _client.characterRebirths() : world.rebirths(id);
    };
    p.canFitRewardQuantities = [world](const std::string& id, const InsertionOrderedMap<int64_t, int64_t>& q) {
      // For any other actor the answer is that the reward doesn't fit, without asking the world.
      return isLocalId(id) && world.canFitRewardQuantities(id, q);
    };
  }
  void adjust(ShopAuthorityPorts& p) override {
    // Before the first sync the world has no "local" actor: the character answers.
    auto world = p;
    p.gold = [this, world](const std::string& id) {
      // An actor known to the world is answered by the world, the local one included. Otherwise
      // the character's purse speaks for "local", and an unknown id has 0. With 250 gold on the
      // character before the first sync, "local" gets 250.
      return _w.actorState(id) ? world.gold(id) : isLocalId(id) ? _client.characterGold() : 0;
    };
    p.vyreCoins = [this, world](const std::string& id) {
      return _w.actorState(id) ? world.vyreCoins(id) : isLocalId(id) ? _client.characterVyreCoins() : 0;
    };
  }
  const EconomyWorld* economy() const override { return &_economy; }

 private:
  // The local character's multiplier and rebirths; the world's rate.
  class Economy final : public EconomyWorld {
   public:
    Economy(const HeadlessDungeonState& w, const SoloClientView& client) : _w(w), _client(client) {}
    int64_t expMultiplier(const std::string& id) const override {
      // Other actors have a multiplier of 1 and, below, 0 rebirths, so the character's own bonuses
      // don't spread to them.
      return isLocalId(id) ? _client.characterExpMultiplier() : int64_t(1);
    }
    int64_t experienceBonusPercent() const override { return _w.experienceRatePercent(); }
    int64_t rebirths(const std::string& id) const override {
      return isLocalId(id) ? _client.characterRebirths() : int64_t(0);
    }

   private:
    const HeadlessDungeonState& _w;
    const SoloClientView& _client;
  };

  HeadlessDungeonState& _w;
  SoloClientView& _client;
  Economy _economy;
  // Kept as a member because `lootStore` returns a reference to it; a rebuild changes what earlier
  // references and pointers show.
  items::GroundLootStore _view;
  std::vector<items::GroundLootSnapshot> _viewLegacy;
  size_t _viewWorldLength = 0;
  bool _viewBuilt = false;
};

namespace {
// The floors' stairs as the co-op host and the world server know them, so the
// solo step finds the same stairs, neighbours and lower floors.
HeadlessDungeonState::Options soloWorldOptions(uint64_t seed, WorldNeighbours& neighbours,
                                               FriendTeleportRequests::Clock utcClock) {
  // The two random sources get neighbouring seeds, so they start apart yet repeat for the same
  // `seed`: 41 gives 41 and 42. The addition is unsigned, so the largest seed wraps to 0.
  HeadlessDungeonState::Options options{
      .randomSeed = seed, .combatRandomSeed = seed + 1, .neighbours = &neighbours, .utcClock = std::move(utcClock)};
  // An empty catalogue leaves the option's default registry in place instead of overwriting it
  // with nothing.
  if (!FloorCatalogLoad::floors().empty()) options.staticFloorRegistry = FloorCatalogLoad::floors();
  return options;
}
}  // namespace

struct SoloWorldHost::Rules {
  explicit Rules(HeadlessDungeonState& w) : applier(w) {}
  HeadlessEventApplier applier;
};

// Each member is built from earlier ones: the state needs `_built`, the overrides, ports and rules
// need the state, and the simulation needs the ports too. Members are initialized in the order of
// their declaration, so the class must declare them in this order. The client is held by reference
// and must outlive the host.
SoloWorldHost::SoloWorldHost(SoloClientView& client, uint64_t seed, FriendTeleportRequests::Clock utcClock)
    : _built(std::make_unique<BuiltWorldStepRules>()),
      _state(std::make_unique<HeadlessDungeonState>(
          soloWorldOptions(seed, _built->worldNeighbours(), std::move(utcClock)))),
      _overrides(std::make_unique<Overrides>(*_state, client)),
      _ports(std::make_unique<Ports>(*_state, client)),
      _rules(std::make_unique<Rules>(*_state)),
      _sim(std::make_unique<MutableWorldSim>(*_state, *_ports, _built->families())) {
  // The state gets a plain pointer, while ownership stays with the host.
  _state->portOverrides = _overrides.get();
  _chests = std::make_unique<items::MapChestLedger>();
  // The overrides borrow the ledger. If `_chests` were ever replaced by another object, this
  // pointer would have to be set again.
  _overrides->chests = _chests.get();
  // The unique-item, shard and tree answers of the hit, heal and tick rules.
  _built->installRuleHooks(*_state, *_ports);
  // The one player of a solo world may spawn bots.
  _built->bots().spawnPolicy().soloWorld = true;
}

// Defined here because `Ports`, `Overrides` and `Rules` are complete types only in this file, and
// destroying them through a `unique_ptr` needs the complete type.
SoloWorldHost::~SoloWorldHost() = default;

SimEvents SoloWorldHost::step() {
  ++_stepsRun;
  _sim->_tick(_accumulator.step());
  SimEvents events = _sim->_takeEvents();
  // Chest takes are booked before the events go out. Otherwise the ledger would still list the
  // item, and `lootStore` could offer it again to the next rule that asks.
  noteChestTakes(events);
  // A solo world has no session to end: the failed work is logged, the
  // world plays on.
  for (const PlayerSimulationFault& f : _sim->takeFaults())
    WorldSimLog::error("player simulation fault actorId=" + f.actorId() + " operation=" + f.operation(), f.error(),
                       f.stackTrace());
  return events;
}

// Answers at once, without a tick. Events already waiting come out along with those of the intent,
// so the caller must handle this list like that of `step`. A null intent submits nothing but still
// collects what is waiting.
SimEvents SoloWorldHost::submit(const SimIntentPtr& intent) {
  if (intent) _sim->submitIntent(intent);
  SimEvents events = _sim->_takeEvents();
  noteChestTakes(events);
  return events;
}

// The ledger learns of a take only from the removal event. The key decides whether it concerns a
// chest; removals of ordinary piles pass by.
void SoloWorldHost::noteChestTakes(const SimEvents& events) {
  for (const auto& e : events)
    if (auto removed = eventAs<LootRemovedFromGroundEvent>(e))
      if (items::isMapChestLootKey(removed->lootKey)) _chests->take(removed->lootKey);
}

std::vector<items::GroundLootSnapshot> SoloWorldHost::mapChestPiles(int64_t floorId, int64_t tileX,
                                                                     int64_t tileY) const {
  return _chests->pilesAt(floorId, tileX, tileY);
}

bool SoloWorldHost::mapChestAt(int64_t floorId, int64_t tileX, int64_t tileY) const {
  return _chests->hasChestAt(floorId, tileX, tileY);
}

std::vector<std::string> SoloWorldHost::takenMapChestItems() const { return _chests->takenOnStaticFloors(); }

void SoloWorldHost::restoreTakenMapChestItems(const std::vector<std::string>& lootKeys) {
  _chests->restoreTaken(lootKeys);
}

// Only the three ground loot kinds reach the world, so a mixed list can be handed in whole. Null
// entries are skipped.
void SoloWorldHost::applyGroundLootEvents(const SimEvents& events) {
  for (const auto& e : events) {
    if (!e) continue;
    switch (e->kind()) {
      case SimEventKind::groundLootSpawned:
      case SimEventKind::groundLootRelocated:
      case SimEventKind::lootRemoved:
        _rules->applier.apply(*e);
        break;
      default:
        break;
    }
  }
}

// No filter here, unlike `applyGroundLootEvents`: an event of whatever kind goes to the applier,
// so the caller must choose what to pass.
void SoloWorldHost::applyToWorld(const SimEvent& event) { _rules->applier.apply(event); }

void SoloWorldHost::ensureFloorMap(int64_t floorId, const CachedFloorMap& map,
                                   const std::vector<LevelGate>& levelGates, const TileCollision* table) {
  _state->ensureFloorMap(floorId, map, levelGates, table);
  // The ledger gets the same map as the state. A floor made known to the state alone would offer
  // no chest items.
  _chests->addFloor(floorId, map);
}

void SoloWorldHost::setEntranceStairs(int64_t floorId, std::vector<DungeonStair> stairs) {
  _state->setHandedEntranceStairs(floorId, std::move(stairs));
}

void SoloWorldHost::setFloorAltars(int64_t floorId, const boost::json::object& zoneDocument) {
  loadFloorAltars(*_state, floorId, zoneDocument);
}

void SoloWorldHost::setFloorSigns(int64_t floorId, std::vector<MapSign> signs) {
  _state->setSigns(floorId, std::move(signs));
}

// Returns a copy. A floor with no entry and one with an empty list look the same to the caller;
// the two altar readers below behave likewise.
std::vector<MapSign> SoloWorldHost::floorSigns(int64_t floorId) const {
  const auto* list = _state->signsByFloor.find(floorId);
  return list ? *list : std::vector<MapSign>{};
}

std::vector<items::OfferAltair> SoloWorldHost::offerAltairsOn(int64_t floorId) const {
  const auto* list = _state->offerAltairsByFloor.find(floorId);
  return list ? *list : std::vector<items::OfferAltair>{};
}

std::vector<items::SummonAltair> SoloWorldHost::summonAltairsOn(int64_t floorId) const {
  const auto* list = _state->summonAltairsByFloor.find(floorId);
  return list ? *list : std::vector<items::SummonAltair>{};
}

// The summon record alone decides; whether the creature still lives isn't asked.
bool SoloWorldHost::altarSummoned(int64_t entityId) const { return _state->bossSummonRecords.contains(entityId); }

void SoloWorldHost::restoreMonsterWorld(const SavedMonsterWorld& world) { _state->restoreMonsterWorld(world); }

// Joins two sources: floors whose spawns were set up, and floors holding a living monster. The
// first keeps a floor in the list after everything on it has died. With 2 and 5 set up and living
// monsters on 5 and 9, the result is 2, 5, 9; the set sorts and drops the double.
std::vector<int64_t> SoloWorldHost::capturedMonsterFloors() const {
  std::set<int64_t> floors;
  _state->bootstrappedSpawnFloors.forEach([&](int64_t f) { floors.insert(f); });
  for (int64_t id : _state->monsters.keys())
    if (const HeadlessMonsterSnapshot* m = _state->monsters.find(id); m && m->alive) floors.insert(m->floorId);
  return {floors.begin(), floors.end()};
}

std::optional<std::pair<int64_t, int64_t>> SoloWorldHost::monsterHitPoints(int64_t entityId) const {
  const HeadlessMonsterSnapshot* m = _state->monster(entityId);
  // Dead and unknown monsters both give no value, so a returned pair belongs to a living one.
  if (!m || !m->alive) return std::nullopt;
  return std::make_pair(m->hp, m->maxHp);
}

std::vector<int64_t> SoloWorldHost::restoreInstance(const SoloRestoredInstance& in) {
  HeadlessDungeonState::Activation act;
  act.classId = in.classId;
  act.seed = in.seed;
  act.levelCount = in.levelCount;
  // The place the instance was entered from goes into the activation's `city` fields.
  act.cityFloorId = in.originFloorId;
  act.cityX = in.originX;
  act.cityY = in.originY;
  act.bossKilled = in.bossKilled;
  act.timeoutRemainingSeconds = in.timeoutRemainingSeconds;
  _state->restoreInstanceMetadata(act);
  // The floors are read back from the restored instance, not taken from the input. If the restore
  // leaves no active instance, the list is empty.
  auto active = activeInstance();
  return active ? active->floorIds : std::vector<int64_t>{};
}

std::optional<SoloActiveInstance> SoloWorldHost::activeInstance() const {
  const HeadlessInstanceState* st = _state->activeInstance();
  if (!st) return std::nullopt;
  SoloActiveInstance out;
  out.instanceId = st->instanceId;
  // Without a shard the instance is still reported, with an empty floor list.
  if (const HeadlessInstanceShard* shard = _state->shardById(st->instanceId)) out.floorIds = shard->shard.floorIds;
  // Filled in only for a timed instance. With a limit of 600 and nothing left it is 0; with a
  // limit of 0 the field keeps its initial state.
  if (st->timeLimitSeconds > 0) out.remainingSeconds = st->remainingSeconds;
  return out;
}

bool SoloWorldHost::hasLocalActor() const { return _state->actorState(kLocalActorId) != nullptr; }

void SoloWorldHost::upsertLocalPose(int64_t floorId, double worldX, double worldY) {
  _state->upsertActorPose(kLocalActorId, floorId, worldX, worldY);
  // A save read before the character entered the world hands its fees over now.
  if (_heldGoldToRestore) restoreNightReignGoldHeld(*_heldGoldToRestore);
}

// Copies the character's values over the world's actor, and returns only what the character has to
// take back: merged records and a changed maximum. No value means there is no local actor to write
// to.
std::optional<LocalActorWriteBack> SoloWorldHost::writeLocalActor(const LocalActorValues& v) {
  // Rates belong to the world, not the actor, so they are set even before the character has
  // entered, and only when they differ.
  if (v.rates && *v.rates != _state->worldRates()) _state->setWorldRates(*v.rates);
  HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  LocalActorWriteBack back;
  // What the combat sheet reads: when none of it moved, the sheet the world
  // holds stands, and a steady step rebuilds nothing.
  bool sheetInputsMoved = _localSheetStale || a->equipment != v.equipment || a->hunterClassId != v.hunterClassId ||
                          a->rebirths != v.rebirths || a->maxHp != std::max<int64_t>(1, v.maxHp) ||
                          CharacterProgress::levelFromExperience(a->experience) !=
                              CharacterProgress::levelFromExperience(v.experience) ||
                          (v.records && a->hunterRankId != v.records->hunterRankId);
  // Overwriting starts only after the comparison above has read the old values; earlier, every
  // input would look unmoved. The comparison takes the level and not the raw experience, so a gain
  // within one level doesn't rebuild the sheet.
  a->gold = v.gold;
  a->vyreCoins = v.vyreCoins;
  a->admin = v.admin;
  a->experience = v.experience;
  a->rebirths = v.rebirths;
  a->storyFlags = v.storyFlags;
  // A null log leaves the world's log as it is.
  if (v.questLog && !sameQuestLog(a->questLog, *v.questLog)) a->questLog = *v.questLog;
  a->hunterClassId = v.hunterClassId;
  // Replaced only on a real change: rules that hold the map see it stay put.
  bool sameSkills = a->skillPoints.size() == v.skillPoints.size();
  // Equal sizes can still hide a moved point: ranks of 3 and 2 changed to 2 and 3 have the same
  // count, so each entry is compared.
  if (sameSkills)
    for (const auto& [id, n] : v.skillPoints)
      if (!a->skillPoints.contains(id) || a->skillPoints.get(id) != n) {
        sameSkills = false;
        break;
      }
  if (!sameSkills) {
    a->skillPoints = v.skillPoints;
    // Skills feed the sheet too, so this has to be settled before the rebuild at the end of the
    // method.
    sheetInputsMoved = true;
  }
  a->mana = v.mana;
  a->maxMana = v.maxMana;
  a->hp = v.hp;
  // The world never stores a maximum below 1. The comparison above applies the same floor, so a 0
  // from the character doesn't count as a change.
  a->maxHp = std::max<int64_t>(1, v.maxHp);
  a->pvpEnabled = v.pvpEnabled;
  a->magicShieldActive = v.magicShieldActive;
  if (v.records) {
    // Read before `writeLocalRecords`, which merges the two maps and so removes the difference
    // being tested.
    const bool cooldownsMoved = !ActorRecords::sameTimes(a->passiveCooldownReadyAt, v.records->passiveCooldownReadyAt);
    back.records = writeLocalRecords(*a, *v.records);
    // Saved ready times become running cooldowns; one that passed leaves
    // the character's saved map too.
    if (cooldownsMoved) {
      // The rule sets are in force as long as this object lives, so it has to stand before the
      // cooldown calls and in the same block.
      WorldRulesInForce inForce(_sim->ruleSets());
      const UniquePassiveCooldowns::Restored restored = UniquePassiveCooldowns::restoreSaved(*_state, *a);
      // The HUD hears of each cooldown a saved time set running.
      const SimEvents told =
          UniquePassiveCooldowns::activeEventsFor(*_state, *a, _ports->combatState(), restored.running);
      // Queued in the world, since the return value carries only what the character takes over.
      _state->pendingUniqueProcEvents.insert(_state->pendingUniqueProcEvents.end(), told.begin(), told.end());
      // The returned records were merged before expired times were dropped, so their map is
      // replaced by the actor's pruned one. Otherwise the character would send the expired times
      // again.
      if (restored.droppedAny && back.records) back.records->passiveCooldownReadyAt = a->passiveCooldownReadyAt;
    }
  }
  if (v.teleportStoneIds) {
    bool found = false;
    // `add` stands first on purpose. With `found` in front, the first new stone would
    // short-circuit the rest: of two new ids, only one would be added.
    for (const std::string& id : *v.teleportStoneIds) found = a->discoveredTeleportStoneIds.add(id) || found;
    // The stones counter follows the set; it only ever grows with it.
    if (found)
      OutfitAchievementAuthority::raise(*_state, kLocalActorId, OutfitStat::teleportStones,
                                        int64_t(a->discoveredTeleportStoneIds.size()));
  }
  // Bag and worn gear must be on the actor before the sheet is rebuilt from it below.
  a->inventory = v.bag;
  a->equipment = v.equipment;
  if (sheetInputsMoved) {
    // The world's sheet over what the character now wears and knows; its
    // maximum is the character's from here on.
    WorldRulesInForce inForce(_sim->ruleSets());
    CombatSheetAuthority::applyToActor(*a, *_state);
    // Cleared only once the new sheet is on the actor, so a change marked by
    // `setLocalCombatSkills` waits until it has been used.
    _localSheetStale = false;
    // Sent back only when it differs: a character that sent 100 and gets a sheet worth 130 is told
    // 130. Once it sends 130 itself, the maximum no longer triggers a rebuild.
    if (a->maxHp != v.maxHp) back.maxHp = a->maxHp;
  }
  return back;
}

// Treats the records in two ways: plain fields take the character's value, while cooldowns,
// outfits and forge progress are merged. Returns the merged records for the character to adopt, or
// no value when the merged kinds were already equal.
std::optional<ActorRecords> SoloWorldHost::writeLocalRecords(HeadlessActor& a, const ActorRecords& from) {
  a.hunterRankId = from.hunterRankId;
  a.capturedSummonCreatureId = from.capturedSummonCreatureId;
  a.arenaLastMatchAt = from.arenaLastMatchAt;
  a.deathMarker = from.deathMarker;
  // Copied only on a change: a steady step allocates nothing here.
  if (!ActorRecords::sameTimes(a.activityStartedAtByGiver, from.activityStartedAtByGiver))
    a.activityStartedAtByGiver = from.activityStartedAtByGiver;
  if (a.zezavuTaskStartTimes != from.zezavuTaskStartTimes) a.zezavuTaskStartTimes = from.zezavuTaskStartTimes;
  a.lastPlayerAttackAt = from.lastPlayerAttackAt;
  a.lastPlayerKillAt = from.lastPlayerKillAt;
  a.pvpWeeklyKills = from.pvpWeeklyKills;
  // Progress is merged both ways, never replaced: what either side earned
  // stays. Steady play finds both equal and copies nothing.
  const bool sameCooldowns = ActorRecords::sameTimes(a.passiveCooldownReadyAt, from.passiveCooldownReadyAt);
  // The comparisons are all made before the first merge, because merging changes the actor's side.
  const bool sameOutfits = a.outfitProgress == from.outfits;
  const bool sameForge = a.forgeCodex == from.forgeCodex && a.forgeSkins == from.forgeSkins;
  if (sameCooldowns && sameOutfits && sameForge) return std::nullopt;
  // Starts from the character's own records, so the fields that aren't merged go back to it
  // unchanged.
  ActorRecords merged = from;
  if (!sameCooldowns) {
    PassiveCooldownSave::mergeLater(a.passiveCooldownReadyAt, from.passiveCooldownReadyAt);
    // The merged map is copied back whole, so both sides leave with the same cooldowns.
    merged.passiveCooldownReadyAt = a.passiveCooldownReadyAt;
  }
  if (!sameOutfits) {
    // Each side takes in the other, so neither loses what it alone had recorded.
    merged.outfits.mergeFrom(a.outfitProgress);
    a.outfitProgress.mergeFrom(from.outfits);
  }
  if (!sameForge) {
    // `insert` leaves keys already present alone, so both sides end with the union: entries 1, 2
    // here and 2, 3 there become 1, 2, 3 in both.
    merged.forgeCodex.insert(a.forgeCodex.begin(), a.forgeCodex.end());
    merged.forgeSkins.insert(a.forgeSkins.begin(), a.forgeSkins.end());
    a.forgeCodex.insert(from.forgeCodex.begin(), from.forgeCodex.end());
    a.forgeSkins.insert(from.forgeSkins.begin(), from.forgeSkins.end());
  }
  return merged;
}

// The way out of the world: the client reads here what the rules did to the actor. It should do so
// before the next `writeLocalActor`, which overwrites these fields with the character's.
std::optional<LocalActorReadback> SoloWorldHost::localActor() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  LocalActorReadback r;
  r.floorId = a->floorId;
  r.worldX = a->worldX;
  r.worldY = a->worldY;
  r.hp = a->hp;
  r.maxHp = a->maxHp;
  r.mana = a->mana;
  r.maxMana = a->maxMana;
  r.gold = a->gold;
  r.vyreCoins = a->vyreCoins;
  r.magicShieldActive = a->magicShieldActive;
  r.bag = a->inventory;
  // A pointer into the actor, unlike the copies above. It shows later changes and must not be kept
  // beyond the actor's life.
  r.skillPoints = &a->skillPoints;
  return r;
}

// No value means no actor, which differs from an actor whose effect is inactive.
std::optional<LocalDenyDeath> SoloWorldHost::localDenyDeath() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  return LocalDenyDeath{a->denyDeathActive, a->denyDeathGraceRemaining};
}

std::optional<LocalStalkFocus> SoloWorldHost::localStalkFocus() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  return LocalStalkFocus{a->stalkFocusBonus, a->stalkFocusLinger};
}

std::optional<items::WornClocks> SoloWorldHost::localWornClocks() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  // Only worn gear is read; items in the bag don't count.
  return items::EquippedWear::clocksOf(a->equipment);
}

std::optional<ElementProgression> SoloWorldHost::localCombatSkills() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  return a->combatSkills;
}

void SoloWorldHost::setLocalCombatSkills(const ElementProgression& skills) {
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) {
    a->combatSkills = skills;
    // `writeLocalActor` doesn't compare combat skills, so without this mark the old sheet would
    // stand. The rebuild itself waits for that next write.
    _localSheetStale = true;
  }
}

// Changes only the world's copy, as do the gold and bag setters below. The next `writeLocalActor`
// puts the character's values back over it, so the character has to receive the same change.
void SoloWorldHost::setLocalVyreCoins(int64_t coins) {
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) a->vyreCoins = coins;
}
void SoloWorldHost::setLocalGold(int64_t gold) {
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) a->gold = gold;
}
void SoloWorldHost::replaceLocalBag(std::vector<HeadlessInventoryEntry> bag) {
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) a->inventory = std::move(bag);
}

const HeadlessActor* SoloWorldHost::localActorState() const { return _state->actorState(kLocalActorId); }

void SoloWorldHost::replaceZezavuTaskStarts(const std::string& actorId, const std::vector<codec::WireTime>& starts) {
  // Works for any actor id, and leaves an equal list untouched.
  if (HeadlessActor* a = _state->actorState(actorId); a && a->zezavuTaskStartTimes != starts)
    a->zezavuTaskStartTimes = starts;
}

int64_t SoloWorldHost::nightReignGoldHeld() const {
  const HeadlessActor* a = localActorState();
  // Before the actor exists, the amount still waiting to be restored is reported, so a save made
  // in between keeps it.
  return a ? a->nightReignGoldHeld : _heldGoldToRestore.value_or(0);
}

// A negative amount becomes 0. Without an actor the amount waits for `upsertLocalPose`; with one
// it is written and the waiting copy cleared, so a later pose update can't put an old amount over
// a newer one.
void SoloWorldHost::restoreNightReignGoldHeld(int64_t gold) {
  _heldGoldToRestore = std::max<int64_t>(0, gold);
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) {
    a->nightReignGoldHeld = *_heldGoldToRestore;
    _heldGoldToRestore.reset();
  }
}

const MarketplaceState& SoloWorldHost::marketplace() const { return _built->shops().marketplace(); }
// Replaces the whole market state inside the shop rules, so references from `marketplace()` show
// the new content.
void SoloWorldHost::restoreMarketplace(MarketplaceState market) { _built->shops().marketplace() = std::move(market); }
int64_t SoloWorldHost::marketplaceRequests() const { return _built->shops().marketRequests(); }

bool SoloWorldHost::startRain(std::string_view landId, double seconds) {
  // A land without rain is refused, and its weather stays as it was.
  if (!LandWeather::rainsIn(landId)) return false;
  WeatherAuthority::setRain(_state->weather, landId, true, seconds);
  return true;
}

std::optional<SimEvents> SoloWorldHost::startLocalDollTutorial() {
  // Keeps "no actor yet" apart from a start that produced no events, so the caller can try again
  // later.
  if (!_state->actorState(kLocalActorId)) return std::nullopt;
  return DollTutorial::syncStart(*_state, kLocalActorId);
}

// Works out a stash change without making it: the actor is read through a const pointer, so the
// caller has to apply the outcome. The bag's size follows from the actor's story flags.
std::optional<SoloWorldHost::LocalStashOutcome> SoloWorldHost::applyLocalStashIntent(
    const StashIntent& intent, const AccountStashSnapshot& current, const StashAuthority::TileGid& gidAt) const {
  const HeadlessActor* actor = _state->actorState(kLocalActorId);
  if (!actor) return std::nullopt;
  const int64_t bagSize = items::BackpackUpgrade::sizeFor(actor->storyFlags);
  return LocalStashOutcome{StashAuthority::applyIntent(*actor, intent, bagSize, current, gidAt), actor->gold};
}

void SoloWorldHost::clearLocalActivityStarts() {
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) a->activityStartedAtByGiver.clear();
}
// A missing actor and a giver without a start time give the same empty answer.
std::optional<codec::WireTime> SoloWorldHost::localActivityStart(const std::string& giver) const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  if (!a) return std::nullopt;
  const codec::WireTime* t = a->activityStartedAtByGiver.find(giver);
  return t ? std::optional<codec::WireTime>(*t) : std::nullopt;
}
std::optional<codec::WireTime> SoloWorldHost::localArenaLastMatchAt() const {
  const HeadlessActor* a = _state->actorState(kLocalActorId);
  return a ? a->arenaLastMatchAt : std::nullopt;
}
void SoloWorldHost::setLocalArenaLastMatchAt(std::optional<codec::WireTime> at) {
  // An empty value clears the stamp.
  if (HeadlessActor* a = _state->actorState(kLocalActorId)) a->arenaLastMatchAt = at;
}
void SoloWorldHost::setLocalStoryFlag(const std::string& flag, bool value) {
  if (hasLocalActor()) _state->setStoryFlag(kLocalActorId, flag, value);
}
void SoloWorldHost::setLocalQuestProgress(const std::string& questId, const QuestProgressEntry& entry) {
  if (hasLocalActor()) _state->setQuestProgress(kLocalActorId, questId, entry);
}
void SoloWorldHost::clearLocalQuestProgress(const std::string& questId) {
  if (hasLocalActor()) _state->clearQuestProgress(kLocalActorId, questId);
}
void SoloWorldHost::mergeLocalOutfitProgress(const OutfitProgress& progress) {
  if (HeadlessActor* a = _state->actorState(kLocalActorId))
    _state->neighbours().mergeOutfitProgress(a->outfitProgress, progress);
}
// Sets the three stamps together for any actor in the world. An empty time clears the one stored,
// so the caller must pass all current values, not just the one that changed.
void SoloWorldHost::setReputationStamps(const std::string& actorId, std::optional<codec::WireTime> lastAttack,
                                        std::optional<codec::WireTime> lastKill, const PvpWeeklyKills& weekly) {
  if (HeadlessActor* a = _state->actorState(actorId)) {
    a->lastPlayerAttackAt = lastAttack;
    a->lastPlayerKillAt = lastKill;
    a->pvpWeeklyKills = weekly;
  }
}
void SoloWorldHost::setCombatSheet(const std::string& actorId, CombatSheetSnapshot sheet) {
  _state->setCombatSheet(actorId, std::move(sheet));
}

bool SoloWorldHost::isOpenWorldPlayerPair(const std::string& a, const std::string& b) const {
  return _state->isOpenWorldPlayerPair(a, b);
}

void SoloWorldHost::registerLiveMonsters(const std::vector<LiveMonsterSeed>& seeds) {
  _state->registerLiveMonsters(seeds);
}

bool SoloWorldHost::monsterAlive(int64_t entityId) const {
  const HeadlessMonsterSnapshot* m = _state->monster(entityId);
  return m && m->alive;
}

// Builds the events for the caller only; they aren't queued in the world, so `step` won't deliver
// them.
SimEvents SoloWorldHost::monsterSnapshotsOn(int64_t floorId) const {
  SimEvents out;
  _state->monsters.forEachOnFloor(floorId, [&](const HeadlessMonsterSnapshot& m) {
    out.push_back(HeadlessDungeonState::entitySnapshotEvent(m));
  });
  return out;
}

// Counts the stored records without asking whether each monster is alive, as `monsterAlive` does.
size_t SoloWorldHost::monsterCount() const { return _state->monsters.size(); }

void SoloWorldHost::reserveEntityIdsThrough(int64_t entityId) { _state->reserveEntityIdsThrough(entityId); }
int64_t SoloWorldHost::reserveEntityId() { return _state->reserveEntityId(); }

std::vector<std::array<int64_t, 3>> SoloWorldHost::doorsOnFloor(int64_t floorId) const {
  std::vector<std::array<int64_t, 3>> out;
  // The position in the array carries the meaning: gid first, then x and y.
  for (const auto& d : _state->doorsOnFloor(floorId)) out.push_back({d.gid, d.x, d.y});
  return out;
}

SimEvents SoloWorldHost::interestSnapshotsForLocal() {
  // The snapshots are taken for the local actor, so without one there is nothing to show.
  if (!hasLocalActor()) return {};
  return _state->interestSnapshotsFor(kLocalActorId);
}

}  // namespace vorthune
