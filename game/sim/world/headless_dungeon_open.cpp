// Instance opening: joins, refusals, the price, and the seeded generation of
// the floors with their stair graph.
#include <algorithm>
#include <cstdlib>

#include "core/rng.h"
#include "core/world_sim_log.h"
#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_depth.h"
#include "dungeon/dungeon_generator.h"
#include "dungeon/dungeon_random.h"
#include "imports/dungeon_class_import.h"
#include "imports/floor_catalog_load.h"
#include "imports/item_balance.h"
#include "sim/npcs/npc_stand.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/story_activities.h"
#include "sim/world/actor_bag_event.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The places the opener may open an instance of the class from.
InstanceOriginFacts originFactsFor(const HeadlessDungeonState& w, const HeadlessActor& a, const std::string& classId) {
  // Only gathers candidate tiles; which of them becomes the portal is settled later by
  // authoritativeOrigin. The lists are filled without removing duplicates, so one tile may appear
  // more than once.
  InstanceOriginFacts f;
  f.actor = {a.floorId, a.tileX(), a.tileY()};
  // Beside means at most one tile away on both axes, diagonals and the stair's own tile included:
  // from (11,9) a stair at (10,10) counts, since the larger offset is 1, while one at (13,9) is 2
  // away and does not.
  for (const DungeonStair& l : w.entranceStairsOnFloor(a.floorId))
    if (l.opensInstance && *l.opensInstance == classId &&
        std::max(std::abs(l.x - a.tileX()), std::abs(l.y - a.tileY())) <= 1)
      f.classStairsBeside.push_back({a.floorId, l.x, l.y});
  f.cityFloorId = FloorCatalogLoad::cityFloorId();
  // Instance floors are numbered downward from -1000, so this is the same bound as the -999 test
  // on stair targets below.
  f.actorInInstance = a.floorId <= -1000;
  // City entrances come from three sources: portals of instances already open from the city, fixed
  // teleport stairs leading to an instance floor, and the city's own start tile.
  for (const auto& [id, shard] : w.instanceShards)
    if (shard.state().cityFloorId == f.cityFloorId)
      f.cityEntrances.push_back({f.cityFloorId, shard.state().cityX, shard.state().cityY});
  for (const DungeonStair& l : w.stairsOnFloor(f.cityFloorId))
    if (l.isTeleport() && l.toFloor < -999) f.cityEntrances.push_back({f.cityFloorId, l.x, l.y});
  if (const DungeonFloor* city = w.staticFloorEntry(f.cityFloorId))
    f.cityEntrances.push_back({f.cityFloorId, city->startX, city->startY});
  // A story activity opens beside its giver, wherever its board was read;
  // the opener walks in only from within the story's reach of that tile.
  if (const ZezavuStoryActivity* story = ZezavuStoryActivities::byDungeonClassId(classId)) {
    // The giver's floor is taken from its stand and not assumed to be the city, so a giver may
    // stand on another floor.
    const NpcStand giver = npcStandOrCityBoard(story->giverNpcId, f.cityFloorId);
    f.storyGiverSpawn = FloorTile{giver.floorId, giver.tile.x, giver.tile.y};
  }
  return f;
}

// Builds a plain link between floors. It leaves opensInstance alone, so a link made here is not
// matched by the entrance tests that look for a class.
DungeonStair stairLink(int64_t x, int64_t y, const char* dir, int64_t toFloor, int64_t toX, int64_t toY,
                            const std::string& kind) {
  DungeonStair l;
  l.x = x;
  l.y = y;
  l.dir = dir;
  l.toFloor = toFloor;
  l.toX = toX;
  l.toY = toY;
  l.kind = kind;
  return l;
}

// Throws instead of returning null, so callers can use the definition at once.
// activateGeneratedInstance calls it first, which means an unknown class fails before any older
// instance is evicted.
const DungeonClassDef& knownClass(const std::string& classId) {
  const DungeonClassDef* def = DungeonClasses::byId(classId);
  if (!def) throw InstanceArgumentError("classId", "Unknown dungeon class: " + classId);
  return *def;
}

// Shared by joining and by a fresh opening. The actor and the gold spent are not filled in here;
// only the opening path adds them.
InstanceOpenedEvent openedEvent(const HeadlessInstanceShard& shard) {
  const HeadlessInstanceState& st = shard.state();
  InstanceOpenedEvent opened;
  opened.instanceId = st.instanceId;
  opened.floorIds = shard.shard.floorIds;
  opened.classId = st.classId;
  opened.seed = st.seed;
  opened.cityFloorId = st.cityFloorId;
  opened.cityX = st.cityX;
  opened.cityY = st.cityY;
  opened.levelCount = st.levelCount;
  opened.playersInside = st.playersInside;
  opened.maxCapacity = st.maxCapacity;
  return opened;
}

// Whether the actor holds a scroll of that item class that opens the dungeon.
bool opensWithScroll(const HeadlessActor& a, int64_t scrollItemClassId, const std::string& classId) {
  // Both halves are needed: the balance row must name this very dungeon and the bag must hold the
  // item. The scroll id in the intent proves neither.
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(scrollItemClassId);
  return row && row->opensInstance && *row->opensInstance == classId &&
         ZezavuActivityEntryItem::hasItem(a.inventory, scrollItemClassId);
}

}  // namespace

// Puts the held-back exit on the deepest floor, once: the link is cleared at the end, so a second
// call returns early. The clearing has to stay last because the lines before it still read the
// link.
void HeadlessDungeonState::revealPendingInstanceExit(HeadlessInstanceShard& shard) {
  if (!shard.pendingExitLink || shard.shard.floorIds.empty()) return;
  shard.stairsByFloor[shard.shard.floorIds.back()].push_back(*shard.pendingExitLink);
  _authority->markStair(shard.shard.floorIds.back(), shard.pendingExitLink->x, shard.pendingExitLink->y);
  shard.pendingExitLink.reset();
}

// Builds a whole instance in a fixed order: drop stale shards, pick floor ids, generate every
// floor, then link them, since a link needs the stair tiles of both its ends. The shard is filled
// as a local and handed to activateShard near the end; after that only the stored reference may be
// used.
HeadlessInstanceShard& HeadlessDungeonState::activateGeneratedInstance(const Activation& act) {
  const DungeonClassDef& def = knownClass(act.classId);
  if (act.openedByActorId) {
    // The opener's earlier instances that nobody ever entered go silently.
    for (const std::string& id : instanceShards.keys()) {
      const HeadlessInstanceShard* s = instanceShards.find(id);
      if (s->shard.openedByActorId != act.openedByActorId || s->entered) continue;
      bool living = false;
      // A living actor on one of its floors keeps the shard even if it was never flagged as
      // entered. Actors below 1 hp do not hold it.
      for (const auto& [actorId, a] : actors) living = living || (a.hp >= 1 && s->shard.ownsFloor(a.floorId));
      if (living) continue;
      // Copied first, because the erase below destroys the shard that owns this list.
      const std::vector<int64_t> floors = s->shard.floorIds;
      evictInstanceFloorRuntime(floors);
      instanceShards.erase(id);
    }
  }
  // The id follows from class and seed alone, so building the same pair again replaces the earlier
  // shard instead of adding a second.
  const std::string id = InstanceMiniShard::idFor(act.classId, act.seed);
  // At least one floor is always built; the code below relies on it when it takes the first
  // floor's start tile.
  const int64_t count =
      std::clamp<int64_t>(_story->floorsToBuild(act.classId, act.levelCount), 1, InstanceMiniShard::kMaxLevels);
  std::vector<int64_t> floorIds;
  if (const HeadlessInstanceShard* old = instanceShards.find(id)) {
    const std::vector<int64_t> oldFloors = old->shard.floorIds;
    evictInstanceFloorRuntime(oldFloors);
    instanceShards.erase(id);
    // A rebuilt instance keeps its first floor id and counts down from it: a front of -1000 with
    // three floors gives -1000, -1001 and -1002.
    if (!oldFloors.empty()) {
      for (int64_t i = 0; i < count; ++i) floorIds.push_back(oldFloors.front() - i);
    }
  }
  if (floorIds.empty()) floorIds = InstanceMiniShard::nextExclusiveFloorIds(count, instanceFloorIds());

  // One generator over one seeded source: the client builds the same floors.
  RngDungeonRandom random(static_cast<uint64_t>(act.seed));
  DungeonGenerator generator(random);
  std::vector<GeneratedFloorData> floors;
  // Depth order is part of the result. Each floor draws from where the one before left the source,
  // so an extra draw or another order would change the later floors.
  for (int64_t i = 0; i < count; ++i) {
    floors.push_back(generator.generateFloor(count, i, def, DungeonClassDepth::levelForDepth(def, i)));
  }
  // Kept in a member, index for index with the floors, because applyOpenInstance needs the counts
  // for spawning after this method has returned.
  _lastMonstersPerZone.clear();
  for (int64_t i = 0; i < count; ++i)
    _lastMonstersPerZone.push_back(DungeonClassDepth::monstersPerZoneAtDepth(def, i, count));
  HeadlessInstanceShard shard;
  shard.shard.instanceId = id;
  shard.shard.floorIds = floorIds;
  for (int64_t i = 0; i < count; ++i) {
    const GeneratedFloorData& f = floors[static_cast<size_t>(i)];
    const CachedFloorMap map(f.width, f.height, f.layers());
    _authority->registerFloorWith(*_collision, floorIds[static_cast<size_t>(i)], map);
    shard.shard.creatureIdsByFloor[floorIds[static_cast<size_t>(i)]] =
        DungeonClassDepth::levelForDepth(def, i).creatureIds;
  }

  const std::string kind = def.tileTheme && *def.tileTheme == "north_sea" ? "teleport" : "stair";
  // With three floors, the first gets a down link, the middle one up and down, and the last an up
  // link plus the exit. Going up lands on the upper floor's down stair; going down lands on the
  // lower floor's up stair, or on its start tile if it has none.
  for (int64_t i = 0; i < count; ++i) {
    const size_t k = static_cast<size_t>(i);
    const GeneratedFloorData& f = floors[k];
    std::vector<DungeonStair>& links = shard.stairsByFloor[floorIds[k]];
    if (i >= 1 && f.stairUpX && f.stairUpY) {
      const GeneratedFloorData& above = floors[k - 1];
      links.push_back(stairLink(*f.stairUpX, *f.stairUpY, "up", floorIds[k - 1], above.stairDownX, above.stairDownY,
                                kind));
    }
    if (i < count - 1) {
      const GeneratedFloorData& below = floors[k + 1];
      links.push_back(stairLink(f.stairDownX, f.stairDownY, "down", floorIds[k + 1],
                                below.stairUpX.value_or(below.startX), below.stairUpY.value_or(below.startY), kind));
    } else {
      // The deepest floor has nothing below it, so its down stair tile serves as the way out to
      // the portal tile in the city.
      DungeonStair exit =
          stairLink(f.stairDownX, f.stairDownY, "up", act.cityFloorId, act.cityX, act.cityY, "teleport");
      // In a class with a boss the exit waits outside stairsByFloor until
      // revealPendingInstanceExit adds it; otherwise it is there from the start.
      if (def.bossCreatureId) {
        shard.pendingExitLink = exit;
      } else {
        links.push_back(exit);
      }
    }
  }
  // Stair tiles are not walked over by monsters and placements.
  for (const auto& [floorId, links] : shard.stairsByFloor) {
    // A pending exit is not in these lists, so its tile stays unmarked here and is marked when it
    // is revealed.
    for (const DungeonStair& link : links) _authority->markStair(floorId, link.x, link.y);
  }
  TravelGeneratedInstance generated;
  generated.floorIds = floorIds;
  generated.entranceStart = {floors.front().startX, floors.front().startY};
  shard.generated = generated;

  HeadlessInstanceState st;
  st.instanceId = id;
  st.classId = act.classId;
  st.seed = act.seed;
  st.cityFloorId = act.cityFloorId;
  st.cityX = act.cityX;
  st.cityY = act.cityY;
  st.levelCount = count;
  st.bossCreatureId = def.bossCreatureId;
  st.maxCapacity = std::clamp<int64_t>(def.maxCapacity, 1, 999);
  st.playersInside = act.playersInside;
  st.bossKilled = act.bossKilled;
  st.timeLimitSeconds = def.timeoutSeconds;
  st = HeadlessInstanceState::make(st);
  // Has to follow make, because it starts from the time limit in the state that make returned.
  st.remainingSeconds = DungeonTimerAuthority::initialRemaining(act.timeoutRemainingSeconds, st.timeLimitSeconds);
  shard.shard.state = st;
  shard.shard.openedByActorId = act.openedByActorId;
  // The floors are moved out here for the later monster pass, so anything that reads them must
  // come before this line.
  _lastGeneratedFloors = std::move(floors);
  HeadlessInstanceShard& stored = activateShard(std::move(shard));
  focusedShardId = id;
  // An instance rebuilt after its boss fell gets its exit right away, on the stored shard since
  // the local one has been moved from.
  if (act.bossKilled) revealPendingInstanceExit(stored);
  return stored;
}

void HeadlessDungeonState::restoreInstanceMetadata(const Activation& act) {
  Activation restored = act;
  // With no opener set, the sweep of the opener's unentered instances is skipped, so restoring one
  // instance cannot drop another of the same player.
  restored.openedByActorId.reset();
  HeadlessInstanceShard& s = activateGeneratedInstance(restored);
  // The saved count is held within the class's capacity: 25 saved against a capacity of 20 becomes
  // 20, and a negative count becomes 0.
  s.shard.state.playersInside = std::clamp<int64_t>(act.playersInside, 0, s.state().maxCapacity);
}

// Checks run before anything is taken: level, entry item, then either a join or the cooldowns and
// the price. Gold, items and the activity cooldown change only once the instance is there. An
// empty result is a silent refusal; the others tell the player a reason.
SimEvents HeadlessDungeonState::applyOpenInstance(const OpenInstanceIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  const StoryDungeonCatalog& story = *_story;
  const int64_t required = InstanceEntranceAuthority::requiredLevelForClass(intent.classId);
  if (a && levelOf(*a) < required) return {moveRejected(*a, LevelGateRules::rejectionReason(required))};

  // The one activity with an entry item wants it for joining too; the item
  // goes once the player is in.
  const std::optional<int64_t> entryItem = ZezavuActivityEntryItem::requiredItemIdFor(intent.classId);
  if (a && entryItem && !ZezavuActivityEntryItem::hasItem(a->inventory, *entryItem))
    return {moveRejected(*a, "activity_item_required")};
  const auto takeEntryItem = [&](SimEvents& out) {
    if (a && entryItem && ZezavuActivityEntryItem::consumeOne(a->inventory, *entryItem))
      out.push_back(bagChangedEvent(*a));
  };
  // A dungeon scroll read from the bag is spent here, by the world whose
  // bag the player keeps: spent only in the reader's bag it came back with
  // the next bag the world sent. It pays for the portal; one the actor does
  // not hold, or of another dungeon, pays nothing.
  const bool byScroll = a && intent.scrollItemClassId && opensWithScroll(*a, *intent.scrollItemClassId, intent.classId);
  const auto takeScroll = [&](SimEvents& out) {
    if (byScroll && ZezavuActivityEntryItem::consumeOne(a->inventory, *intent.scrollItemClassId))
      out.push_back(bagChangedEvent(*a));
  };
  // The same class and seed name an instance that is already open. Joining it skips the cooldowns
  // and the gold price, but still uses up the entry item and a valid scroll.
  if (HeadlessInstanceShard* join = instanceShards.find(InstanceMiniShard::idFor(intent.classId, intent.seed))) {
    focusedShardId = join->id();
    SimEvents out{makeEvent(openedEvent(*join))};
    if (SimEventPtr e = refreshInstanceCapacity(*join)) out.push_back(std::move(e));
    takeEntryItem(out);
    takeScroll(out);
    return out;
  }
  if (!InstanceEntranceAuthority::isKnownClass(intent.classId)) return {};
  // A giver sends a player on one of its activities once per cooldown;
  // joining an open one above does not count.
  const bool storyActivity = a && ZezavuStoryActivities::isStoryDungeon(intent.classId);
  // One clock reading serves both the cooldown check and the start mark at the end, so the two
  // cannot disagree.
  const codec::WireTime now = codec::WireTime::fromEpochMs(utcNowMs());
  if (storyActivity &&
      ZezavuActivityCooldown::remainingSecondsForClass(intent.classId, now, a->activityStartedAtByGiver) > 0)
    return {moveRejected(*a, "activity_cooldown")};
  // This cooldown is asked for by class alone, unlike the activity cooldown above, which is kept
  // on the actor.
  if (isCompletionCooldownActive(intent.classId)) {
    if (!a) return {};
    return {moveRejected(*a, "instance_cooldown")};
  }
  // An entrance stair of the class at the opener's feet is free to use;
  // only a portal opened elsewhere is paid for.
  bool onEntranceStair = false;
  if (a) {
    for (const DungeonStair& l : entranceStairsOnFloor(a->floorId))
      onEntranceStair = onEntranceStair || (l.opensInstance && *l.opensInstance == intent.classId &&
                                            std::max(std::abs(l.x - a->tileX()), std::abs(l.y - a->tileY())) <= 1);
  }
  const int64_t cost =
      onEntranceStair || byScroll ? 0 : InstanceEntranceAuthority::authoritativeGoldCost(intent, story);
  // Exact gold is enough: a price of 500 passes with 500 and fails with 499. Without an actor only
  // a free opening goes on, so further down a cost above zero also means that the actor exists.
  if (cost > 0 && (!a || a->gold < cost)) return {};

  // The portal is where the opener may open one, never simply where the
  // client says.
  Activation act;
  if (a) {
    const FloorTile portal =
        InstanceEntranceAuthority::authoritativeOrigin(intent, originFactsFor(*this, *a, intent.classId), story);
    act.cityFloorId = portal.floorId;
    act.cityX = portal.x;
    act.cityY = portal.y;
  } else {
    act.cityFloorId = intent.cityFloorId;
    act.cityX = intent.cityX;
    act.cityY = intent.cityY;
  }
  act.classId = intent.classId;
  act.levelCount = InstanceEntranceAuthority::authoritativeLevelCount(intent, story);
  act.seed = intent.seed;
  act.openedByActorId = intent.actorId;
  HeadlessInstanceShard* shard = nullptr;
  try {
    shard = &activateGeneratedInstance(act);
  } catch (const std::exception& e) {
    // A class the generator cannot build opens nothing and costs nothing.
    WorldSimLog::warn("instance open failed class=" + intent.classId + " error=" + e.what());
    return {};
  }
  if (cost > 0) a->gold -= cost;

  const HeadlessInstanceState& st = shard->state();
  InstanceOpenedEvent opened = openedEvent(*shard);
  if (cost > 0) opened.actorId = intent.actorId;
  opened.goldSpent = cost;
  opened.playersInside = 0;
  SimEvents out{makeEvent(std::move(opened))};
  // The opening is announced with nobody inside; the real count is taken only now and goes out in
  // the capacity event after it.
  shard->shard.state.playersInside = playerCountOn(*shard);
  InstanceCapacityChangedEvent capacity;
  capacity.classId = st.classId;
  capacity.playersInside = shard->state().playersInside;
  capacity.maxCapacity = st.maxCapacity;
  out.push_back(makeEvent(std::move(capacity)));
  // The new floors get their monsters once, in one pass.
  std::vector<PlannedInstanceFloor> plan;
  // The plan points into _lastGeneratedFloors, so that vector must stay untouched until the
  // monsters are spawned; it is cleared at the end. A floor without a roster gets an empty list,
  // and one without a count gets 0.
  for (size_t i = 0; i < _lastGeneratedFloors.size() && i < shard->shard.floorIds.size(); ++i) {
    const int64_t floorId = shard->shard.floorIds[i];
    auto roster = shard->shard.creatureIdsByFloor.find(floorId);
    plan.push_back({floorId, &_lastGeneratedFloors[i],
                    roster == shard->shard.creatureIdsByFloor.end() ? std::vector<int64_t>{} : roster->second,
                    _lastMonstersPerZone.size() > i ? _lastMonstersPerZone[i] : 0});
  }
  SimEvents monsters = spawnInstanceMonsters(*shard, plan, act.seed);
  out.insert(out.end(), monsters.begin(), monsters.end());
  // Items go last, so each refusal or failed build above leaves the bag as it was.
  takeEntryItem(out);
  takeScroll(out);
  if (storyActivity) ZezavuActivityCooldown::markStarted(a->activityStartedAtByGiver, intent.classId, now);
  _lastGeneratedFloors.clear();
  _lastMonstersPerZone.clear();
  return out;
}

}  // namespace vorthune
