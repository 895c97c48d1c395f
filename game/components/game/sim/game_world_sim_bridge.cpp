/*
 * Keeps the client's hero and creatures in step with a simulated world that this bridge owns. The
 * usual path is a round trip: the hero's values and the live monsters are copied in, the world
 * steps or takes an intent, and the resulting events are applied back to the client. Holding
 * authority and being connected are separate questions: the first lets the bridge step its world,
 * the second turns off the solo paths for stash, skills and worn clocks. Alongside this the bridge
 * keeps an index of occupied tiles, which is pushed to the creatures after changes, and refreshes
 * the account's coins through an asynchronous request.
 */
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/protocol/intent_policy.h"

#include <boost/json/object.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "components/game/items/inventory_sync.h"
#include "components/game/items/stash_state_manager.h"
#include "components/game/items/weapon.h"
#include "components/game/map/map_layer.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/items/item_ports.h"
#include "sim/shops/stash_authority.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/quests/npc_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"

namespace vorthune {

namespace {

// The hero's actor id in this program's own world, used whenever the session gives no id of its
// own.
constexpr const char* kBridgeLocal = "local";

}  // namespace

// The world stamps activity starts and reads cooldowns on the program's
// wall clock, the one the board and the hero's records count on.
GameWorldSimBridge::GameWorldSimBridge(Ports ports, uint64_t seed)
    : _ports(std::move(ports)), _world(*this, seed, [] { return engine::FramePacing::epochMillis(); }) {
  // Without a ground port there is no loot projection. Both lambdas read through the bridge when
  // called, so a later sign-in or floor change is seen without building the projection again.
  if (_ports.ground) {
    _groundLoot = std::make_unique<GroundLootProjection>(
        [this] {
          // The world keys owners and reservations by account key; the
          // local player's is made by the same rule so the two compare.
          const std::optional<std::string> account = _ports.account ? _ports.account->accountId() : std::nullopt;
          // With neither an account id nor a character there is no name to make a key from, so the
          // list is empty and not a key made of an empty name.
          if (!items::hasAccountId(account) && !_ports.character) return std::vector<std::string>{};
          return std::vector<std::string>{
              items::accountKey(account, _ports.character ? _ports.character->displayName() : std::string())};
        },
        [this] { return currentFloorId(); }, *_ports.ground);
  }
}

// A wallet answer may arrive after the bridge is gone. Its callback holds a weak pointer to this
// flag and returns when the flag is false or released.
GameWorldSimBridge::~GameWorldSimBridge() { *_alive = false; }

// Without a session both this and connected() are false, and tick then does nothing.
bool GameWorldSimBridge::authority() const { return _ports.session && _ports.session->isSimAuthority(); }
bool GameWorldSimBridge::connected() const { return _ports.session && _ports.session->isConnected(); }

// A connected session that has no id yet, or an empty one, still yields "local".
std::string GameWorldSimBridge::actorIdForLocal() const {
  if (connected())
    if (auto id = _ports.session->actorId(); id && !id->empty()) return *id;
  return kBridgeLocal;
}

// If the session calls the hero "p7", then "p7" is own, "local" is own only while this side holds
// authority, and other ids are not. Offline "local" matches the first test, authority or not.
bool GameWorldSimBridge::isOwnActor(const std::string& actorId) const {
  if (actorId == actorIdForLocal()) return true;
  if (actorId == kBridgeLocal) return authority();
  return false;
}

std::vector<std::string> GameWorldSimBridge::localActorIdsForDynamicCollision() const {
  std::vector<std::string> ids{kBridgeLocal};
  auto add = [&](const std::string& id) {
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  add(actorIdForLocal());
  // The session's id is added even while not connected, so an offline hero whose session still
  // holds "p7" gives "local" and "p7". The add helper drops empty and repeated ids.
  if (_ports.session)
    if (auto id = _ports.session->actorId()) add(*id);
  return ids;
}

// Wider than isOwnActor: "local" counts without authority, and the session's id counts without a
// connection.
bool GameWorldSimBridge::isOwnCollisionActor(const std::string& actorId) const {
  if (actorId == kBridgeLocal || actorId == actorIdForLocal()) return true;
  if (!_ports.session) return false;
  const auto id = _ports.session->actorId();
  return id && *id == actorId;
}

void GameWorldSimBridge::broadcastSpellFx(const NetSpellFx& fx) {
  if (!connected()) return;
  // The server relays with the sender's actor id; an unnamed record is ours.
  if (fx.peerId && !fx.peerId->empty()) {
    _ports.session->publishSpellFx(fx);
    return;
  }
  const auto id = _ports.session->actorId();
  // If the session has no id to lend, the record goes out unnamed.
  _ports.session->publishSpellFx(id && !id->empty() ? fx.withPeer(*id) : fx);
}

// ---- the frame ------------------------------------------------------------------------

void GameWorldSimBridge::tick(double dt) {
  if (!authority()) return;
  // A NaN added once would stay in the sum for good, so only finite, positive time counts towards
  // the next wallet refresh.
  if (std::isfinite(dt) && dt > 0) _walletRefreshSeconds += dt;
  if (!(_walletRefreshSeconds < kWalletRefreshSeconds)) refreshAccountVyreWallet();
  FixedStepAccumulator& acc = _world.accumulator();
  const bool due = acc.consume(dt);
  // The cap comes before the early return, so it also holds on frames without a step. It bounds
  // the time carried over, so a long stall is not followed by an endless run of catch-up steps;
  // this method calls step at most once a frame.
  acc.capAccumulated(kMaxCarriedSeconds);
  if (!due) return;
  // The hero's values must go in before the step, or the rules would run on those of an earlier
  // sync.
  syncLocalActorFromCharacter();
  applyEvents(_world.step());
  // A new character's doll tutorial starts once the world holds it.
  if (!_dollTutorialSynced && !connected() && _world.localActor()) {
    // Set before the attempt, so the next tick does not try again even when no tutorial starts.
    _dollTutorialSynced = true;
    exchangeCombatSkills(true);  // a trained character is never enrolled
    if (auto started = _world.startLocalDollTutorial()) applyEvents(*started);
    openDebugResetOffer();
  }
  // Focus grows and lingers in the world; the hero only shows it.
  if (_ports.character && !connected())
    if (std::optional<LocalStalkFocus> focus = _world.localStalkFocus())
      _ports.character->syncStalkFocus(focus->bonus, focus->lingerSeconds);
  if (_ports.character && !connected())
    if (std::optional<items::WornClocks> clocks = _world.localWornClocks()) _ports.character->syncWornClocks(*clocks);
  // The step's own hits on the hero (a monster's bite) come back the same way.
  if (!connected()) projectLocalDenyDeath();
  // Brings skills trained during the step back to the hero. The opposite direction already ran
  // inside the sync before the step.
  exchangeCombatSkills(false);
  // Monsters that the world no longer counts as alive give up their tiles. The presentation is
  // refreshed only if one was dropped.
  const bool dropped = _collisionIndex.retainLiveMonsters([this](int64_t id) { return _world.monsterAlive(id); });
  if (dropped) syncDynamicCollisionToPresentation();
}

// Builds with test seams: VORTHUNE_DEBUG_RESET_OFFER=<npc id> opens that
// trainer's skill reset offer once the hero stands in the world, as a respec
// master's answer does, so the screenshot drivers reach the reset bar
// without walking to a master. The world still checks the master on confirm.
void GameWorldSimBridge::openDebugResetOffer() {
#ifdef VORTHUNE_TEST_SEAMS
  const char* id = std::getenv("VORTHUNE_DEBUG_RESET_OFFER");
  if (!id || !*id || !_ports.ui) return;
  // An id the catalogue does not know still opens the offer, with an empty name.
  const NpcCatalogEntry* npc = NpcCatalog::byId(id);
  _ports.ui->openSkillReset(id, npc ? npc->name : std::string());
#endif
}

// ---- submissions ----------------------------------------------------------------------

void GameWorldSimBridge::submitAndApply(const SimIntentPtr& intent) {
  if (!intent) return;
  // The watcher is told before a route is chosen, so it also sees intents that end in the solo
  // stash or with the account coordinators and never reach the world's submit.
  if (intentWatch) intentWatch->intentTaken(intent);
  syncLocalActorFromCharacter();
  if (!connected() && isStashIntent(intent->kind())) {
    submitSoloStash(*intent);
    return;
  }
  if (!connected() && submitToAccountCoordinators(intent)) return;
  std::vector<SimEventPtr> events = _world.submit(intent);
  // Shop and market results are written to the world before the general dispatch, so the rows run
  // against a world that already holds them.
  applyHeadlessEconomyEvents(events);
  applyEvents(events);
  exchangeCombatSkills(false);
}

void GameWorldSimBridge::applyHeadlessEconomyEvents(const std::vector<SimEventPtr>& events) {
  for (const auto& e : events) {
    if (!e) continue;
    switch (e->kind()) {
      case SimEventKind::marketplaceSnapshot:
      case SimEventKind::shopSell:
      case SimEventKind::shopPurchase:
        _world.applyToWorld(*e);
        break;
      default:
        break;
    }
  }
}

AccountStashSnapshot GameWorldSimBridge::soloStash() {
  // The save is read once, on first use; without one the stash starts empty. Later calls copy the
  // cached snapshot, which submitSoloStash replaces after a successful request.
  if (!_soloStashSnapshot) {
    std::optional<AccountStashSnapshot> saved = _ports.save ? _ports.save->savedSoloStash() : std::nullopt;
    _soloStashSnapshot = saved ? *saved : emptyAccountStash();
  }
  return *_soloStashSnapshot;
}

void GameWorldSimBridge::submitSoloStash(const SimIntent& intent) {
  // Without a local actor the request is dropped and no event answers it.
  if (!_world.localActor()) return;
  // The request acts for the local actor whatever its actor field says; a
  // request id already answered is answered again, never applied twice.
  const auto& request = static_cast<const StashIntent&>(intent);
  if (SimEventPtr kept = _stashGuard.replay(kBridgeLocal, request.requestId)) {
    applyEvents({kept});
    return;
  }
  const AccountStashSnapshot current = soloStash();
  const int64_t shownFloor = currentFloorId();
  // Only the shown floor's map is at hand, so a tile of another floor gives 0, as does a missing
  // map.
  const StashAuthority::TileGid stashGid = [this, shownFloor](int64_t floor, int64_t x, int64_t y) -> int64_t {
    return floor == shownFloor && _ports.shownMap ? _ports.shownMap->stashGidAt(x, y) : 0;
  };
  std::optional<SoloWorldHost::LocalStashOutcome> outcome = _world.applyLocalStashIntent(request, current, stashGid);
  if (!outcome) return;
  StashMutationCandidate& c = outcome->candidate;
  SimEventPtr event;
  if (c.code == StashResultCode::ok) {
    boost::json::object stash = c.snapshot.object.object();
    const boost::json::value* oldVersion = current.object.object().if_contains("version");
    // The candidate's new version wins, otherwise the old one is carried over: from version 4, a
    // nextVersion of 5 writes 5, and none keeps 4.
    if (c.nextVersion) stash["version"] = *c.nextVersion;
    else if (oldVersion) stash["version"] = *oldVersion;
    AccountStashSnapshot next;
    next.object = OpaqueJsonObject(std::move(stash));
    // The cached stash, the bag and the gold change together, and only on this branch. A refused
    // request leaves all three as they were.
    _soloStashSnapshot = next;
    _world.replaceLocalBag(c.inventory);
    if (c.gold) _world.setLocalGold(*c.gold);
    // Opening only reads the stash: the save is written by real changes.
    if (intent.kind() != SimIntentKind::openStash && _ports.save) _ports.save->persistSoloStash(next);
    StashUpdatedEvent u;
    u.actorId = kBridgeLocal;
    u.code = StashResultCode::ok;
    u.stash = next;
    for (const auto& entry : c.inventory) u.inventory.push_back(SheetInventoryRow{entry});
    // When the request did not change the gold, the event still reports the amount that came with
    // the outcome.
    u.gold = c.gold ? *c.gold : outcome->gold;
    event = makeEvent(std::move(u));
  } else {
    StashErrorEvent err;
    err.actorId = kBridgeLocal;
    err.code = c.code;
    event = makeEvent(std::move(err));
  }
  // Successes and errors are both kept, so a repeated request id gets its first answer.
  // Remembering before the dispatch lets a repeat sent while the events are being applied find it
  // too.
  _stashGuard.remember(kBridgeLocal, request.requestId, event);
  applyEvents({event});
}

// ---- the local actor and monster sync ---------------------------------------------------

void GameWorldSimBridge::syncLocalActorFromCharacter() {
  // Only the authority writes the character into its world.
  if (!authority() || !_ports.character) return;
  BridgeCharacter& c = *_ports.character;
  const bool floorChange = _ports.creatures && _ports.creatures->floorChangeInFlight();
  // While a floor change is in flight the world keeps the pose it had, and no monsters are adopted
  // for the viewed floor.
  if (!floorChange) {
    _world.upsertLocalPose(currentFloorId(), c.worldX(), c.worldY());
    adoptWorldMonstersOfViewedFloor();
  }
  syncLiveMonstersToSim();
  if (!_world.hasLocalActor()) return;
  LocalActorValues v;
  v.gold = c.gold();
  v.vyreCoins = c.vyreCoins();
  v.admin = _ports.account && _ports.account->isAdmin();
  v.experience = c.experience();
  v.rebirths = c.rebirths();
  // A dead hero is written with 0 hit points, whatever number the character still holds.
  v.hp = c.dead() ? 0 : c.hitPoints();
  v.maxHp = c.maxHitPoints();
  v.mana = c.mana();
  v.maxMana = c.maxMana();
  v.magicShieldActive = c.magicShieldActive();
  v.pvpEnabled = c.pvpEnabled();
  v.hunterClassId = c.hunterClassId();
  v.skillPoints = c.skillPoints();
  v.storyFlags = c.storyFlags();
  v.questLog = c.questLog();
  Inventory& bag = c.inventory();
  Equipment& gear = c.equipment();
  // Bag first, then slots 0 to 11: the first holder of a repeated id keeps it.
  std::vector<ItemPtr>& held = _heldItems;
  held.assign(bag.items.begin(), bag.items.end());
  held.insert(held.end(), gear.slots.begin(), gear.slots.end());
  // The ids must be filled in before the entries below are built, because refused grants are
  // matched to bag items by instance id.
  backfillItemInstanceIds(held);
  held.clear();  // the room stays; the items are the bag's and the gear's
  v.bag.reserve(bag.items.size() + _refusedGrants.size());
  for (const auto& i : bag.items)
    if (i) v.bag.push_back(headlessInventoryEntryFromItem(*i));
  // A grant the client bag refused stays in the world's bag: the world holds
  // it until the bag takes it in, so it is never lost.
  std::erase_if(_refusedGrants, [&](const HeadlessInventoryEntry& g) {
    return std::any_of(v.bag.begin(), v.bag.end(),
                       [&](const HeadlessInventoryEntry& b) { return b.itemInstanceId == g.itemInstanceId; });
  });
  // If grants A and B were refused and the bag has since taken A, then A was erased above and only
  // B is added, so A is not listed twice.
  for (const auto& g : _refusedGrants) v.bag.push_back(g);
  for (int64_t slot = 0; slot < Equipment::kSlotCount; ++slot)
    if (ItemPtr i = gear.at(slot)) v.equipment[slot] = headlessInventoryEntryFromItem(*i);
  v.rates = c.worldRates();
  v.records = c.records();
  v.teleportStoneIds = c.discoveredTeleportStoneIds();
  // The skills go in first: the world's sheet, rebuilt by the write, reads them.
  exchangeCombatSkills(true);
  if (std::optional<LocalActorWriteBack> back = _world.writeLocalActor(v)) {
    if (back->records) c.adoptRecords(*back->records);
    // The world's maximum stands: the hero's bar shows what its rules use.
    if (back->maxHp) {
      // The maximum goes in first and the hit points are only ever lowered to it: with a new
      // maximum of 120, a hero at 130 drops to 120 and one at 90 stays at 90.
      c.setMaxHitPoints(*back->maxHp);
      if (c.hitPoints() > *back->maxHp) c.setHitPoints(*back->maxHp);
    }
  }
}

// Carries skills one way per call: true writes the hero's into the world, false brings the world's
// back. _combatSkillsSeen holds the last value passed either way, and an equal value is skipped,
// so a change is not echoed back to the side it came from.
void GameWorldSimBridge::exchangeCombatSkills(bool fromCharacter) {
  if (!authority() || connected() || !_ports.character || !_world.hasLocalActor()) return;
  BridgeCharacter& c = *_ports.character;
  if (fromCharacter) {
    const ElementProgression* own = c.combatSkills();
    if (!own || (_combatSkillsSeen && *own == *_combatSkillsSeen)) return;
    _world.setLocalCombatSkills(*own);
    _combatSkillsSeen = *own;
    return;
  }
  std::optional<ElementProgression> trained = _world.localCombatSkills();
  if (!trained || (_combatSkillsSeen && *trained == *_combatSkillsSeen)) return;
  _combatSkillsSeen = trained;
  c.syncCombatSkills(*trained);
}

void GameWorldSimBridge::adoptWorldMonstersOfViewedFloor() {
  // Before the client's monsters are registered: a floor the client holds
  // monsters on drops the world's others as stale.
  if (connected() || !_ports.creatures) return;
  const int64_t floor = currentFloorId();
  // Runs once per arrival on a floor: monsters the world adds later, while the same floor stays in
  // view, are not picked up here. Leaving and coming back runs it again.
  if (_adoptedMonsterFloor == floor) return;
  _adoptedMonsterFloor = floor;
  // The world places some floors' monsters itself (a generated instance's);
  // the client shows each one it has no creature for yet.
  for (const SimEventPtr& e : _world.monsterSnapshotsOn(floor)) {
    const auto& snapshot = static_cast<const EntitySnapshotEvent&>(*e);
    if (!_ports.creatures->findMonster(snapshot.entityId)) _ports.creatures->spawnMonsterFromSnapshot(*e);
  }
}

void GameWorldSimBridge::syncLiveMonstersToSim() {
  if (!_ports.creatures) return;
  // Filled in place: a steady monster set reuses its entries instead of
  // allocating one each step. A monster gone since leaves a stale entry
  // behind, and then the list is made afresh.
  size_t seen = 0;
  auto fill = [&](BridgeMonster& m) {
    _registrationScratch[m.entityId()] = {m.floorId(), m.spawnNodeKey(), m.spriteId()};
    ++seen;
  };
  _ports.creatures->forEachMonster(fill);
  // Suppose the map holds monsters 1, 2 and 3, then 2 goes and 4 appears. The fill leaves four
  // entries but counted three monsters, so the map is rebuilt without 2.
  if (_registrationScratch.size() != seen) {
    _registrationScratch.clear();
    _ports.creatures->forEachMonster(fill);
  }
  // The comparison covers ids, floors, spawn nodes and sprites. A monster that only moves or loses
  // hit points does not cause a new registration.
  if (_monstersRegistered && _liveMonsterTracker.matches(_registrationScratch)) return;
  std::vector<LiveMonsterSeed> seeds;
  seeds.reserve(_registrationScratch.size());
  _ports.creatures->forEachMonster([&](BridgeMonster& m) {
    LiveMonsterSeed s;
    s.entityId = m.entityId();
    s.floorId = m.floorId();
    s.worldX = m.worldX();
    s.worldY = m.worldY();
    s.alive = !m.dead() && m.hitPoints() >= 1;
    s.spriteId = m.spriteId();
    s.spawnNodeKey = m.spawnNodeKey();
    s.disposition = m.disposition();
    s.stunSeconds = m.remainingStunSeconds();
    // A freeze has no clock of its own here and borrows the stun's: a frozen monster with 2.5
    // seconds of stun left gets 2.5 for both, and one with no stun left gets 0.
    s.freezeSeconds = (m.frozen() && s.stunSeconds > 0) ? s.stunSeconds : 0;
    seeds.push_back(std::move(s));
  });
  _world.registerLiveMonsters(seeds);
  _liveMonsterTracker.remember(_registrationScratch);
  _monstersRegistered = true;
  ++_monsterRegistrations;
}

// Makes the next syncLiveMonstersToSim register the monsters again even if the set has not
// changed.
void GameWorldSimBridge::restoreMonsterWorldForgetRegistrations() {
  _liveMonsterTracker.clear();
  _monstersRegistered = false;
}

void GameWorldSimBridge::projectLocalVitals() {
  std::optional<LocalActorReadback> a = _world.localActor();
  if (!a || !_ports.character) return;
  BridgeCharacter& c = *_ports.character;
  c.setMana(a->mana);
  // The world's value is held within the client's own maximum: 150 against a maximum of 120 shows
  // 120. The inner max keeps the upper bound from falling below 0, for which std::clamp is
  // undefined.
  c.setHitPoints(std::clamp<int64_t>(a->hp, 0, std::max<int64_t>(0, c.maxHitPoints())));
  // The shield is only ever cleared here; one that is active in the world does not switch the
  // hero's on.
  if (!a->magicShieldActive) c.clearMagicShield();
  projectLocalDenyDeath();
}

void GameWorldSimBridge::projectLocalDenyDeath() {
  // A death the world denied ends the stance and starts the immunity the HUD counts down.
  if (!_ports.character) return;
  if (std::optional<LocalDenyDeath> d = _world.localDenyDeath())
    _ports.character->setDenyDeathState(d->active, d->immunitySeconds);
}

void GameWorldSimBridge::shareEntityIdAllocator() {
  if (!_ports.creatures) return;
  // The world must skip the ids the creatures already use before it starts to hand out new ones,
  // or one id could name two entities. The source calls through this bridge, so it works only
  // while the bridge lives.
  _world.reserveEntityIdsThrough(_ports.creatures->highestNetIdInUse());
  _ports.creatures->setNetIdSource([this] { return _world.reserveEntityId(); });
}

// ---- what the world step asks of the client ----------------------------------------------

double GameWorldSimBridge::characterX() const { return _ports.character ? _ports.character->worldX() : 0; }
double GameWorldSimBridge::characterY() const { return _ports.character ? _ports.character->worldY() : 0; }
// A missing character counts as dead, with 0 hit points out of a maximum of 1, so a share of
// health can be worked out without dividing by zero.
bool GameWorldSimBridge::characterDead() const { return !_ports.character || _ports.character->dead(); }
int64_t GameWorldSimBridge::characterHp() const { return _ports.character ? _ports.character->hitPoints() : 0; }
int64_t GameWorldSimBridge::characterMaxHp() const { return _ports.character ? _ports.character->maxHitPoints() : 1; }
void GameWorldSimBridge::setCharacterHp(int64_t hp) {
  if (_ports.character) _ports.character->setHitPoints(hp);
}

bool GameWorldSimBridge::canWalkShownTile(int64_t x, int64_t y, const std::string& exceptActorId) const {
  std::shared_ptr<MapLayer> obstacles = _ports.shownMap ? _ports.shownMap->obstaclesLayer() : nullptr;
  // A missing map or layer, a tile out of bounds and a tile without a value all count as blocked.
  if (!obstacles || !obstacles->inBounds(x, y) || !obstacles->tryValueAt(x, y) || !obstacles->isWalkable(x, y))
    return false;
  // A living hero blocks the tile he stands on, except when the question is asked for "local", who
  // must not block himself.
  if (_ports.character && !_ports.character->dead() && exceptActorId != kBridgeLocal &&
      tileOfWorld(_ports.character->worldX()) == x && tileOfWorld(_ports.character->worldY()) == y)
    return false;
  bool occupied = false;
  if (_ports.creatures) {
    const int64_t floor = currentFloorId();
    _ports.creatures->forEachMonsterOnFloor(floor, [&](BridgeMonster& m) {
      if (!occupied && !m.dead() && m.tileX() == x && m.tileY() == y) occupied = true;
    });
  }
  return !occupied;
}

// ---- occupancy -------------------------------------------------------------------------

void GameWorldSimBridge::syncDynamicCollisionToPresentation() {
  if (!_ports.creatures) return;
  const int64_t floor = currentFloorId();
  std::optional<int64_t> lx, ly;
  // The hero's tile is passed on only if the world has him on the shown floor and he goes by
  // "local". Otherwise both coordinates stay empty.
  if (auto a = _world.localActor(); a && a->floorId == floor && actorIdForLocal() == kBridgeLocal) {
    lx = tileOfWorld(a->worldX);
    ly = tileOfWorld(a->worldY);
  }
  _ports.creatures->reconcileAuthoritativeDynamicTiles(
      floor, _collisionIndex.occupiedTilesOnFloor(floor, localActorIdsForDynamicCollision(), lx, ly));
}

void GameWorldSimBridge::clearAllActorOccupancy() {
  _collisionIndex.clearActors();
  syncDynamicCollisionToPresentation();
}

void GameWorldSimBridge::reconcileMmoActorLifecycleOccupancy(const std::vector<SimEventPtr>& events) {
  const std::vector<std::string> own = localActorIdsForDynamicCollision();
  for (const auto& e : events) {
    if (!e) continue;
    if (const auto* d = eventAs<ActorDamagedEvent>(*e)) {
      // Zero hit points free the actor's tile, for own ids too. A revival below takes a tile only
      // for other, named actors.
      if (d->hp <= 0) _collisionIndex.removeActor(d->actorId);
    } else if (const auto* r = eventAs<ActorRevivedEvent>(*e)) {
      if (!r->actorId.empty() && std::find(own.begin(), own.end(), r->actorId) == own.end())
        _collisionIndex.reconcileActor(r->actorId, r->floorId, r->tileX, r->tileY);
    }
  }
  syncDynamicCollisionToPresentation();
}

void GameWorldSimBridge::indexSnapshotPlayerOccupancy(const std::vector<boost::json::object>& players,
                                                      const std::vector<int64_t>& floorIds) {
  const std::vector<std::string> own = localActorIdsForDynamicCollision();
  // An empty floor list stands for the floor in view.
  ClientDynamicCollisionIndex::applyClientActorOccupancyFromSnapshotPlayers(
      _collisionIndex, players, floorIds.empty() ? std::vector<int64_t>{currentFloorId()} : floorIds,
      std::unordered_set<std::string>(own.begin(), own.end()));
  syncDynamicCollisionToPresentation();
}

void GameWorldSimBridge::refreshAuthoritativeInterestBaselines(MissingMonsters missing) {
  if (!authority()) return;
  if (_world.hasLocalActor()) {
    // The caller's choice lasts only while these snapshots are applied. The earlier value returns
    // on both the normal and the throwing path, so a nested call gives the outer one its setting
    // back.
    const bool before = _leaveMissingMonsters;
    _leaveMissingMonsters = missing == MissingMonsters::leave;
    try {
      applyEvents(_world.interestSnapshotsForLocal());
    } catch (...) {
      _leaveMissingMonsters = before;
      throw;
    }
    _leaveMissingMonsters = before;
  } else {
    seedNpcBaselinesFromAuthority();
  }
  syncDynamicCollisionToPresentation();
}

void GameWorldSimBridge::seedNpcBaselinesFromAuthority() {
  for (const NpcSnapshotEvent& e : NpcAuthority::baselineNpcSnapshots(_world.state())) {
    _collisionIndex.reconcileNpc(e.floorId, e.npcId, e.tileX, e.tileY);
    // An NPC's tile is taken even if no proxy presents it; the proxy gets the snapshot only when
    // there is one.
    if (const auto* proxy = _npcProxies.find(e.npcId)) (*proxy)->applySnapshot(e);
  }
  syncDynamicCollisionToPresentation();
}

// ---- the account's coins -----------------------------------------------------------------

void GameWorldSimBridge::refreshAccountVyreWallet() {
  if (!authority()) return;
  // One request runs at a time. Calls made meanwhile share a single flag, so five of them lead to
  // one further refresh.
  if (_walletRefreshing) {
    _walletRefreshQueued = true;
    return;
  }
  _walletRefreshSeconds = 0;
  if (!_ports.account || !_ports.account->signedIn()) {
    applyAccountVyreWallet(0);
    return;
  }
  // Set before the load, because an answer delivered inside that call clears it; setting it
  // afterwards would leave it stuck on true.
  _walletRefreshing = true;
  std::weak_ptr<bool> alive = _alive;
  _ports.account->loadWallet([this, alive](std::optional<int64_t> coins, std::string code) {
    if (auto a = alive.lock(); !a || !*a) return;
    // Coins are adopted if this side still has authority. The "account_required" code empties the
    // wallet and says why, and other failures keep the last known balance.
    if (coins) {
      if (authority()) applyAccountVyreWallet(*coins);
    } else if (code == "account_required" && authority()) {
      applyAccountVyreWallet(0);
      banner("Signed out of your account: it was signed in on another device or the session expired.");
    }
    // This must be cleared before the queued refresh, which would otherwise only queue itself
    // again.
    _walletRefreshing = false;
    if (_walletRefreshQueued) {
      _walletRefreshQueued = false;
      refreshAccountVyreWallet();
    }
  });
}

void GameWorldSimBridge::applyAccountVyreWallet(int64_t coins) {
  if (!_ports.character) return;
  const bool changed = _ports.character->vyreCoins() != coins;
  _ports.character->setVyreCoins(coins);
  // The hero and the world get the same balance, and the UI is refreshed only when the hero's
  // amount really changed. Without a character neither is written.
  _world.setLocalVyreCoins(coins);
  if (changed) notifyUI();
}

void GameWorldSimBridge::banner(const std::string& text, double seconds) {
  if (_ports.hud) _ports.hud->banner(text, seconds);
}
void GameWorldSimBridge::notifyUI() {
  if (_ports.hud) _ports.hud->notifyUI();
}

}  // namespace vorthune
