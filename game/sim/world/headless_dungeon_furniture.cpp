// Doors toggled by players, signs read by tapping or walking up to them,
// offerings at altars and the timed visits of hidden pockets.
#include <cmath>
#include <deque>
#include <unordered_map>

#include "dungeon/tile_ids.h"
#include "sim/lands.h"
#include "sim/items/equip_authority.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_world.h"
#include "sim/quests/story_authority.h"
#include "sim/world/floor_altar_tables.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Counts whoever is on the tile, blocking or passing through, with no exception for the asking
// player and no check that an occupant is alive. applyToggleDoor uses it for the toggled tile
// itself, while isDoorHeldByPlayer is the narrower test used when a death closes doors.
bool HeadlessDungeonState::isDoorTileOccupied(int64_t floorId, int64_t x, int64_t y) const {
  return occupancy.occupantAt(floorId, x, y) || occupancy.hasPassThroughAt(floorId, x, y);
}

// Answers whether somebody other than exceptActorId keeps the door open. A pass-through entry
// counts as it stands, but a blocking occupant must resolve to a living actor. An occupant id that
// is not in the actor table, such as a monster's, does not hold the door.
bool HeadlessDungeonState::isDoorHeldByPlayer(int64_t floorId, int64_t x, int64_t y,
                                              const std::string& exceptActorId) const {
  if (occupancy.hasPassThroughAt(floorId, x, y, exceptActorId)) return true;
  auto holder = occupancy.occupantAt(floorId, x, y);
  if (!holder || *holder == exceptActorId) return false;
  const HeadlessActor* other = actors.find(*holder);
  // The floor is compared again because the occupancy entry and the actor record are separate. An
  // entry left for an actor whose record names another floor does not keep the door open.
  return other && other->alive() && other->floorId == floorId;
}

SimEvents HeadlessDungeonState::applyToggleDoor(const ToggleDoorIntent& intent) {
  const HeadlessActor* a = actors.find(intent.actorId);
  if (a) {
    // A known actor who may not pass this door gets a single rejection event and the door rules
    // are not consulted. An unknown actor skips this check and reaches DoorAuthority as a null
    // view.
    if (auto reason = doorPassRejection(*a, intent.floorId, intent.tileX, intent.tileY)) {
      return {moveRejected(*a, *reason)};
    }
  }
  // The optional keeps the view alive in this frame, since DoorAuthority receives a pointer to it
  // rather than a copy.
  std::optional<TravelActor> view;
  if (a) view = travelView(*a);
  // A toggler on an approach tile does not hold the door itself, or no door
  // could ever be closed; a toggler standing in the doorway does.
  const std::string selfId = intent.actorId;
  return DoorAuthority::applyToggleDoor(view ? &*view : nullptr, *_authority, intent,
                                        [this, &selfId, &intent](int64_t floorId, int64_t x, int64_t y) {
                                          // On the toggled tile everyone counts, the toggler
                                          // included. On another tile the toggler is left out: if
                                          // the door is at (5,5) and the toggler stands at (5,6),
                                          // the answer for (5,6) is false unless someone else is
                                          // there too.
                                          if (x == intent.tileX && y == intent.tileY)
                                            return isDoorTileOccupied(floorId, x, y);
                                          auto holder = occupancy.occupantAt(floorId, x, y);
                                          if (holder && *holder != selfId) return true;
                                          return occupancy.hasPassThroughAt(floorId, x, y, selfId);
                                        });
}

// A tap works on the floor in the actor's record, and an intent naming another floor gives no
// notice. The method is const and leaves lastSignByActor alone, so reading by tap does not change
// what the next step onto a sign shows.
std::optional<SignReadNotice> HeadlessDungeonState::applyReadSign(const ReadSignIntent& intent) const {
  const HeadlessActor* a = actors.find(intent.actorId);
  if (!a || a->floorId != intent.floorId) return std::nullopt;
  const std::vector<MapSign>* signs = signsByFloor.find(a->floorId);
  if (!signs) return std::nullopt;
  return SignAuthority::readOnTap(a->id, intent.tileX, intent.tileY, *signs, a->tileX(), a->tileY());
}

WorldOutcomes HeadlessDungeonState::signOutcomesAfterPlayerStep(const std::string& actorId, int64_t floorId,
                                                                int64_t x, int64_t y) {
  // A floor without signs still goes through SignAuthority with this empty list, so the remembered
  // key is brought up to date there as well. It is static so that the reference below can bind to
  // it without building a list per step.
  static const std::vector<MapSign> kNone;
  const std::vector<MapSign>* found = signsByFloor.find(floorId);
  const std::vector<MapSign>& signs = found ? *found : kNone;
  std::optional<std::string> last;
  if (const std::string* k = lastSignByActor.find(actorId)) last = *k;
  WorldOutcomes out;
  auto next = SignAuthority::lastSignKeyAfterStep(actorId, floorId, last, out, signs, x, y);
  // The returned key replaces the remembered one, and no key means the entry is erased. The next
  // step is judged against this value, so skipping the update would make that step compare with an
  // outdated sign.
  if (next) {
    lastSignByActor.set(actorId, *next);
  } else {
    lastSignByActor.erase(actorId);
  }
  return out;
}

// Runs the step rules for the actor's present tile and turns the outcomes into events, so it must
// be called after the position has been written. Calling it also updates the actor's remembered
// sign key.
SimEvents HeadlessDungeonState::signEventsAfterStep(const HeadlessActor& a) {
  SimEvents out;
  for (WorldOutcome& o : signOutcomesAfterPlayerStep(a.id, a.floorId, a.tileX(), a.tileY())) {
    const SignReadNotice* read = std::get_if<SignReadNotice>(&o);
    // A sign with a lore id goes to the story rules in place of the ordinary sign event. An empty
    // lore id counts as none, and that sign is delivered like any other outcome.
    if (read && read->loreId && !read->loreId->empty()) {
      append(out, StoryAuthority::onLoreApproached(*this, a.id, *read->loreId));
      continue;
    }
    append(out, toEvents({std::move(o)}));
  }
  return out;
}

}  // namespace vorthune

// --- Offer altars and hidden pockets ----------------------------------------

namespace vorthune {

namespace {

// The pocket rules' view of this world. Actor views are copies refreshed on
// every lookup, so a relocation in the middle of a tick is seen at once.
class PocketWorld final : public HiddenPocketWorld {
 public:
  // The adapter keeps a reference to the world and is built on the stack for one call, so it must
  // not outlive that world. Pointers it returns to actor views live no longer than the adapter
  // itself.
  explicit PocketWorld(HeadlessDungeonState& w) : _w(w) {}
  InsertionOrderedMap<std::string, HiddenPocketVisit>& visits() override { return _w.hiddenPocketVisits; }
  double now() const override { return _w.worldSeconds; }
  // References into an unordered_map survive later insertions, so a view pointer stays valid while
  // other actors are looked up. Asking for the same id again rewrites the view in place, so a
  // caller that needs the earlier position must copy it first.
  const TravelActor* actor(const std::string& actorId) const override {
    const HeadlessActor* a = _w.actors.find(actorId);
    if (!a) return nullptr;
    TravelActor& view = _views[actorId];
    view = viewOf(*a);
    return &view;
  }
  // Rebuilds the whole list on each call. Clearing _all ends the life of the views from the
  // previous call, so a caller has to finish with one list before asking for the next.
  std::vector<const TravelActor*> actors() const override {
    _all.clear();
    for (const auto& [id, a] : _w.actors) _all.push_back(viewOf(a));
    std::vector<const TravelActor*> out;
    out.reserve(_all.size());
    for (const TravelActor& t : _all) out.push_back(&t);
    return out;
  }
  const HiddenPocket* pocketById(int64_t floorId, const std::string& pocketId) const override {
    return _w.hiddenPocketById(floorId, pocketId);
  }
  const HiddenPocket* pocketAt(int64_t floorId, int64_t x, int64_t y) const override {
    return _w.hiddenPocketAt(floorId, x, y);
  }
  std::vector<SimEventPtr> relocateActorTo(const std::string& actorId, int64_t floorId, int64_t x,
                                           int64_t y) override {
    return _w.relocateActorTo(actorId, floorId, x, y);
  }

 private:
  // Both lookups build their views here, which keeps the bot flag the same whether the rules fetch
  // one actor or all of them. The flag comes from membership in virtualPlayerIds.
  TravelActor viewOf(const HeadlessActor& a) const {
    TravelActor t = HeadlessDungeonState::travelView(a);
    t.bot = _w.virtualPlayerIds.contains(a.id);
    return t;
  }
  HeadlessDungeonState& _w;
  // Mutable because the const lookups fill these stores. They are kept apart so that clearing the
  // full list in actors() leaves pointers handed out by actor() intact.
  mutable std::unordered_map<std::string, TravelActor> _views;
  mutable std::deque<TravelActor> _all;
};

// What the altar item checks read of the actor; the indices are the
// client's and are checked against the server's bag by the rules.
items::OfferAltarInput altarOfferInput(const HeadlessActor& a, const std::string& intentActorId,
                                       const std::vector<int64_t>& indices) {
  // The bag is passed as a pointer to the live inventory, so the input has to be evaluated before
  // that inventory is replaced. Both the record's id and the intent's id are passed on, and
  // isAltarTile is left for the caller, because each altar kind tests a different tile id.
  items::OfferAltarInput in;
  in.hp = a.hp;
  in.actorId = a.id;
  in.actorTileX = a.tileX();
  in.actorTileY = a.tileY();
  in.inCombat = a.hasFightStatus();
  in.intentActorId = intentActorId;
  in.bag = &a.inventory;
  in.inventoryIndices = indices;
  return in;
}

SimEventPtr offerResult(const std::string& actorId, bool success, std::optional<std::string> reason, int64_t floorId,
                        int64_t x, int64_t y) {
  OfferAltairResultEvent e;
  e.actorId = actorId;
  e.success = success;
  e.reason = std::move(reason);
  e.floorId = floorId;
  e.toX = x;
  e.toY = y;
  return makeEvent(std::move(e));
}

}  // namespace

// Looks only in the table of the given floor, and the first entry wins if two share a tile. The
// pointer leads into that table, so it must not be kept across a reload of the floor.
const items::OfferAltair* HeadlessDungeonState::offerAltairAt(int64_t floorId, int64_t x, int64_t y) const {
  const auto* list = offerAltairsByFloor.find(floorId);
  if (!list) return nullptr;
  for (const items::OfferAltair& a : *list)
    if (a.x == x && a.y == y) return &a;
  return nullptr;
}

const items::SummonAltair* HeadlessDungeonState::summonAltairAt(int64_t floorId, int64_t x, int64_t y) const {
  const auto* list = summonAltairsByFloor.find(floorId);
  if (!list) return nullptr;
  for (const items::SummonAltair& a : *list)
    if (a.x == x && a.y == y) return &a;
  return nullptr;
}

void loadFloorAltars(HeadlessDungeonState& world, int64_t floorId, const boost::json::object& mapDocument) {
  // Both lists are parsed into locals before either is stored. If the second parse throws, the
  // floor keeps the altars it had instead of ending up with new offer altars beside old summon
  // altars.
  std::vector<items::OfferAltair> offer;
  std::vector<items::SummonAltair> summon;
  try {
    offer = items::parseOfferAltairs(mapDocument);
    summon = items::parseSummonAltairs(mapDocument);
  } catch (const items::OfferAltarParseError& e) {
    // The error is thrown again with the floor in front, for example "floor 7: " followed by the
    // parser's message, since the map document alone does not tell the reader which floor failed.
    throw items::OfferAltarParseError("floor " + std::to_string(floorId) + ": " + e.what());
  }
  world.offerAltairsByFloor.set(floorId, std::move(offer));
  world.summonAltairsByFloor.set(floorId, std::move(summon));
}

const HiddenPocket* HeadlessDungeonState::hiddenPocketAt(int64_t floorId, int64_t x, int64_t y) const {
  const auto* list = hiddenPocketsByFloor.find(floorId);
  if (!list) return nullptr;
  // An entry must name this floor itself as well as being listed under it. Where pockets overlap,
  // the first one listed is returned.
  for (const HiddenPocket& p : *list)
    if (p.floorId == floorId && p.contains(x, y)) return &p;
  return nullptr;
}

const HiddenPocket* HeadlessDungeonState::hiddenPocketById(int64_t floorId, const std::string& pocketId) const {
  const auto* list = hiddenPocketsByFloor.find(floorId);
  if (!list) return nullptr;
  for (const HiddenPocket& p : *list)
    if (p.id == pocketId) return &p;
  return nullptr;
}

// Tells whether the destination's shard can take this actor. Travel within one floor is open, and
// so is travel to a floor that belongs to no shard.
bool HeadlessDungeonState::offerDestinationOpen(const HeadlessActor& a, int64_t floorId) {
  if (a.floorId == floorId) return true;
  HeadlessInstanceShard* shard = shardForFloor(floorId);
  // An actor already inside the shard is let through without a count, as moving between its floors
  // adds nobody. For a newcomer the count must be below the limit: with a capacity of 5, four
  // players leave room and five do not.
  if (!shard || shard->shard.ownsFloor(a.floorId)) return true;
  return playerCountOn(*shard) < shard->state().maxCapacity;
}

// Gathers all the facts first, lets evaluate decide, and changes the actor only after an ok. Keep
// new checks above that decision, or a refused offer could already have cost items or moved the
// player.
SimEvents HeadlessDungeonState::applyOfferAltair(const OfferAltairIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  const items::OfferAltair* altar = offerAltairAt(a->floorId, intent.tileX, intent.tileY);
  // The pocket is looked up on the floor the altar leads to, not the one it stands on. Null
  // therefore means either that the altar names no pocket or that the named one was not found; the
  // test for open below tells the two apart.
  const HiddenPocket* pocket = altar && altar->pocketId ? hiddenPocketById(altar->toFloor, *altar->pocketId) : nullptr;
  PocketWorld pockets(*this);

  items::OfferAltarInput in = altarOfferInput(*a, intent.actorId, intent.inventoryIndices);
  in.isAltarTile = WorldTiles::isOfferAltarGid(_authority->offerAltairGidAt(a->floorId, intent.tileX, intent.tileY));
  WalkExceptions except;
  except.actorId = a->id;
  const bool walkable = altar && _authority->hasFloor(altar->toFloor) &&
                        canWalkTile(altar->toFloor, altar->toX, altar->toY, except);
  // An altar that names a pocket which cannot be found counts as closed, so nobody is sent to the
  // spot without a timed visit being started.
  const bool open = altar && !(altar->pocketId && !pocket) && offerDestinationOpen(*a, altar->toFloor);
  const bool room = !pocket || HiddenPocketAuthority::hasRoomFor(pockets, *pocket, a->id);
  items::OfferAltairDecision decision = items::OfferAltairAuthority::evaluate(in, altar, open, walkable, room);
  // A refusal yields one result event with the code's name as the reason. The zeros stand for no
  // destination.
  if (decision.code != items::OfferAltairCode::ok) {
    return {offerResult(a->id, false, std::string(items::offerAltairCodeName(decision.code)), 0, 0, 0)};
  }

  const std::string id = a->id;
  // From here on the offer is final. The new bag, the floor and the position all go into the
  // record before reconcileActorOccupancy runs, because that call receives only the id and the
  // kind of sync.
  a->inventory = std::move(decision.bag);
  a->floorId = decision.floorId;
  a->worldX = static_cast<double>(pixelOfTile(decision.toX));
  a->worldY = static_cast<double>(pixelOfTile(decision.toY));
  a->clearStepContact();
  reconcileActorOccupancy(id, ActorOccupancySync::teleport);

  SimEvents out;
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
      id, items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags})));
  TravelEvent travel;
  travel.actorId = id;
  travel.floorId = decision.floorId;
  travel.toX = decision.toX;
  travel.toY = decision.toY;
  out.push_back(makeEvent(std::move(travel)));
  out.push_back(offerResult(id, true, std::nullopt, decision.floorId, decision.toX, decision.toY));
  // The visit starts once the actor already stands at the destination, and its events follow the
  // travel and result events.
  if (pocket) append(out, toEvents(HiddenPocketAuthority::startVisit(pockets, id, *pocket)));
  append(out, interestSnapshotsFor(id));
  // The actor is looked up afresh because the pocket rules can relocate actors through the
  // adapter. The sign check then uses the place where the actor really ended up.
  if (const HeadlessActor* moved = actors.find(id)) append(out, signEventsAfterStep(*moved));
  return out;
}

// An unknown actor or a tile without a summon altar gives no events at all. Later refusals answer
// with a reason, and up to the point where the bag is replaced nothing in the world has changed.
SimEvents HeadlessDungeonState::applySummonAltair(const SummonAltairIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  if (!a) return {};
  const items::SummonAltair* found = summonAltairAt(a->floorId, intent.tileX, intent.tileY);
  if (!found) return {};
  const items::SummonAltair altar = *found;  // a copy: spawning may grow the floor tables
  auto refuse = [&intent](std::string reason) {
    SummonAltairResultEvent e;
    e.actorId = intent.actorId;
    e.success = false;
    e.reason = std::move(reason);
    return SimEvents{makeEvent(std::move(e))};
  };
  const CreatureBalanceEntry* creature = CreatureBalanceData::entryFor(altar.creatureId);
  if (!creature) return refuse("invalidCreature");
  const int64_t floorId = a->floorId;
  // The spawn tile is searched for here but judged after the item check. A player with the wrong
  // items on a crowded altar is thus told about the items, not about the blocked tile.
  const auto spawnAt = items::SummonAltairAuthority::spawnTile(
      [this, floorId](int64_t x, int64_t y) { return canWalkTile(floorId, x, y); }, altar.x, altar.y);

  items::OfferAltarInput in = altarOfferInput(*a, intent.actorId, intent.inventoryIndices);
  in.isAltarTile = WorldTiles::isSummonAltarGid(_authority->summonAltairGidAt(floorId, intent.tileX, intent.tileY));
  items::OfferAltairDecision decision =
      items::OfferAltairAuthority::consumeConfiguredItem(in, altar.x, altar.y, altar.itemIds);
  if (decision.code != items::OfferAltairCode::ok)
    return refuse(std::string(items::offerAltairCodeName(decision.code)));
  if (!spawnAt) return refuse("spawnBlocked");  // the offered items stay in the bag

  const std::string id = a->id;
  a->inventory = std::move(decision.bag);
  MonsterSpawn spawn = spawnFromBalance(creature, altar.creatureId);
  spawn.floorId = floorId;
  spawn.tileX = spawnAt->first;
  spawn.tileY = spawnAt->second;
  const int64_t entityId = spawnMonster(spawn);
  // The record stores the altar's configured item ids rather than the bag slots the player
  // offered, and is keyed by the spawned entity, so it can be found again from the monster.
  bossSummonRecords.set(entityId, items::BossSummonRecord{intent.actorId, altar.itemIds});

  SimEvents out;
  // A private summon skips both the announcement and the land notices. The bag update, the
  // monster's snapshot and the result are still sent.
  if (!intent.isPrivate) {
    BossSummonedEvent e;
    e.creatureId = altar.creatureId;
    e.floorId = floorId;
    e.text = items::BossLootRules::summonLine(creature->displayName,
                                              items::SummonAltairAuthority::placeOf(altar, Lands::labelFor(floorId)));
    out.push_back(makeEvent(std::move(e)));
    // A null land means that the altar does not announce or that its floor lies in no land, and
    // the loop then sends nothing. Otherwise each actor on a floor of the same land gets a notice,
    // the summoner included.
    const Land* land = altar.announceToLand ? Lands::landOf(floorId) : nullptr;
    for (const auto& [actorId, other] : actors) {
      if (!land || Lands::landOf(other.floorId) != land) continue;
      LandSummonNoticeEvent n;
      n.actorId = actorId;
      n.creatureId = altar.creatureId;
      n.text = items::SummonAltairAuthority::landNoticeText(creature->displayName);
      out.push_back(makeEvent(std::move(n)));
    }
  }
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
      id, items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags})));
  if (const HeadlessMonsterSnapshot* m = monsters.find(entityId)) out.push_back(entitySnapshotEvent(*m));
  SummonAltairResultEvent done;
  done.actorId = id;
  done.success = true;
  done.entityId = entityId;
  done.creatureId = altar.creatureId;
  out.push_back(makeEvent(std::move(done)));
  return out;
}

SimEvents HeadlessDungeonState::tickHiddenPockets(double stepSeconds) {
  bool anyPocket = false;
  // Worlds without pockets leave here on every tick, before the accumulator moves and before an
  // adapter is built.
  for (const auto& [floorId, list] : hiddenPocketsByFloor) anyPocket = anyPocket || !list.empty();
  if (!anyPocket) return {};
  // A step that is negative, zero, infinite or not a number adds nothing. One such value stored in
  // the accumulator could otherwise stop the sweeps or trigger them wrongly.
  if (std::isfinite(stepSeconds) && stepSeconds > 0) hiddenPocketTickAccumulator += stepSeconds;
  // Sweeps come about once a second, at most one per call, and the remainder is dropped. With
  // steps of 0.4 the third call reaches 1.2, sweeps and starts again from 0, not from 0.2.
  const bool sweep = hiddenPocketTickAccumulator >= 1.0;
  if (sweep) hiddenPocketTickAccumulator = 0;
  // While a visit is open the rules run on every tick, with sweep false in between. With no visits
  // only the sweep ticks do any work.
  if (!sweep && hiddenPocketVisits.empty()) return {};
  PocketWorld pockets(*this);
  return toEvents(HiddenPocketAuthority::tick(pockets, sweep));
}

}  // namespace vorthune
