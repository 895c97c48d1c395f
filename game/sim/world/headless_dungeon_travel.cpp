// Travel between floors: the shared travel rules wrapped with the checks that
// need the world (portal levels, fight status, capacity) and the completion
// of a finished instance.
#include "core/world_sim_log.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_presence.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// Copies a stair into the shape the shared travel rules work on, field by field, so a field added
// to DungeonStair reaches those rules only once it is copied here too.
TravelStairLink travelLink(const DungeonStair& l) {
  TravelStairLink t;
  t.x = l.x;
  t.y = l.y;
  t.dir = l.dir;
  t.toFloor = l.toFloor;
  t.toX = l.toX;
  t.toY = l.toY;
  t.kind = l.kind;
  t.opensInstance = l.opensInstance;
  t.facing = l.facing;
  t.toHome = l.toHome;
  return t;
}

// The world's answers for one travelling actor.
class HeadlessTravelPorts final : public TravelPorts {
 public:
  // Holds references to the world, the actor and the story catalog, so this object must not
  // outlive them; applyTravel keeps it as a local. The actor's shard is looked up once here and
  // may be null, which the instance answers below have to allow for.
  HeadlessTravelPorts(HeadlessDungeonState& world, const HeadlessActor& actor, const StoryDungeonCatalog& story)
      : _world(world), _actor(actor), _story(story), _shard(world.shardForTravel(actor)) {}

  const std::string& actorId() const override { return _actor.id; }
  int64_t actorFloorId() const override { return _actor.floorId; }
  double actorWorldX() const override { return _actor.worldX; }
  double actorWorldY() const override { return _actor.worldY; }
  bool isNonPvpTile(int64_t floorId, int64_t x, int64_t y) const override { return _world.isNonPvpTile(floorId, x, y); }
  // Answers with the first stair found on that exact tile, or nothing. If two stairs share a tile,
  // the order of stairsOnFloor decides.
  std::optional<TravelStairLink> stairAt(int64_t floorId, int64_t x, int64_t y) const override {
    for (const DungeonStair& l : _world.stairsOnFloor(floorId)) {
      if (l.x == x && l.y == y) return travelLink(l);
    }
    return std::nullopt;
  }
  std::vector<TravelStairLink> stairsOnFloor(int64_t floorId) const override {
    std::vector<TravelStairLink> out;
    for (const DungeonStair& l : _world.stairsOnFloor(floorId)) out.push_back(travelLink(l));
    return out;
  }
  const ObstacleLayer* obstacles(int64_t floorId) const override { return _world.floorObstacles(floorId); }
  const TravelFloorEntry* registeredFloor(int64_t floorId) const override {
    const DungeonFloor* e = _world.staticFloorEntry(floorId);
    if (!e) return nullptr;
    // Reuses the entry if the floor was asked for before. The returned pointer stays valid while
    // other floors are added, because a std::map does not move its nodes.
    TravelFloorEntry& t = _floors[floorId];
    t.id = e->id;
    t.startX = e->startX;
    t.startY = e->startY;
    // A second question about the same floor meets the stairs copied the first time; without this
    // clear they would be listed twice.
    t.stairs.clear();
    for (const DungeonStair& l : e->stairs) t.stairs.push_back(travelLink(l));
    return &t;
  }
  const TravelGeneratedInstance* generatedInstance() const override {
    // Points into the shard's own data rather than a copy; null when the actor has no shard or the
    // shard has no generated floors.
    return _shard && _shard->generated ? &*_shard->generated : nullptr;
  }
  std::optional<TravelInstancePortal> activeInstancePortal() const override {
    if (!_shard) return std::nullopt;
    const HeadlessInstanceState& s = _shard->state();
    return TravelInstancePortal{s.cityFloorId, s.cityX, s.cityY, s.classId};
  }
  bool canWalkTile(int64_t floorId, int64_t x, int64_t y, const std::string& exceptActorId) const override {
    HeadlessDungeonState::WalkExceptions except;
    except.actorId = exceptActorId;
    return _world.canWalkTile(floorId, x, y, except);
  }
  RespawnDestination actorHome() const override { return _world.homeOf(_actor); }
  int64_t cityEntryOriginChebyshev(const std::string& classId) const override {
    return InstanceEntranceAuthority::cityEntryOriginChebyshev(classId, _story);
  }

 private:
  HeadlessDungeonState& _world;
  const HeadlessActor& _actor;
  const StoryDungeonCatalog& _story;
  HeadlessInstanceShard* _shard;
  // Backing store for the pointers that registeredFloor hands out. It is mutable because that
  // method is const yet has to fill it.
  mutable std::map<int64_t, TravelFloorEntry> _floors;
};

std::string place(int64_t floor, int64_t x, int64_t y) {
  return std::to_string(floor) + ":" + std::to_string(x) + "," + std::to_string(y);
}


}  // namespace

// Finds the level gate, if any, for this move. A stair under the actor that opens an instance and
// leads to the requested floor decides first. Otherwise the actor must be near the city entrance
// of its generated instance and ask for that instance's first floor. No value means no gate
// applies.
std::optional<int64_t> HeadlessDungeonState::requiredLevelForInstancePortalTravel(const HeadlessActor& a,
                                                                                 const TravelIntent& intent) {
  for (const DungeonStair& l : stairsOnFloor(a.floorId)) {
    if (l.x == a.tileX() && l.y == a.tileY() && l.toFloor == intent.floorId && l.opensInstance) {
      return InstanceEntranceAuthority::requiredLevelForClass(*l.opensInstance);
    }
  }
  const HeadlessInstanceShard* s = shardForTravel(a);
  // The empty check must come before front() is read below.
  if (!s || !s->generated || s->generated->floorIds.empty()) return std::nullopt;
  const HeadlessInstanceState& st = s->state();
  if (a.floorId != st.cityFloorId || intent.floorId != s->generated->floorIds.front()) return std::nullopt;
  const int64_t reach = InstanceEntranceAuthority::cityEntryOriginChebyshev(st.classId, *_story);
  // Distance is the larger of the two axis differences. With a reach of 2 and an entrance at
  // 10,10, an actor at 12,11 is 2 away and is gated, while one at 13,10 is 3 away and is not.
  if (chebyshevDistance(a.tileX(), a.tileY(), st.cityX, st.cityY) > reach) return std::nullopt;
  return InstanceEntranceAuthority::requiredLevelForClass(st.classId);
}

// True only for the first exit after the boss is dead, from the instance's last floor to its city
// floor, while standing on a teleport stair that leads there. It reads the actor's current floor
// and tile, so it must be called before the actor is moved.
bool HeadlessDungeonState::isCompletedInstanceExit(const HeadlessActor& a, const TravelResolution& r) {
  const HeadlessInstanceShard* s = shardForFloor(a.floorId);
  if (!s || s->shard.floorIds.empty()) return false;
  const HeadlessInstanceState& st = s->state();
  if (!st.bossKilled || st.completionExitUsed) return false;
  if (a.floorId != s->shard.floorIds.back() || r.floorId != st.cityFloorId) return false;
  for (const DungeonStair& l : stairsOnFloor(a.floorId)) {
    if (l.x == a.tileX() && l.y == a.tileY() && l.toFloor == st.cityFloorId && l.isTeleport()) return true;
  }
  return false;
}

// Counts players on any floor the instance owns, not just the last one, and leaves virtual players
// out.
std::vector<std::string> HeadlessDungeonState::instanceCompletionActorIds(const HeadlessInstanceShard& s) const {
  std::vector<std::string> ids;
  for (const auto& [id, a] : actors) {
    if (!virtualPlayerIds.contains(id) && s.shard.ownsFloor(a.floorId)) ids.push_back(id);
  }
  return ids;
}

SimEvents HeadlessDungeonState::applyTravel(const TravelIntent& intent) {
  HeadlessActor* found = actors.find(intent.actorId);
  if (!found) return {};
  HeadlessActor& a = *found;
  // The tile before the move. The fight status check and the rejected-link answer both need the
  // origin.
  const int64_t ax = a.tileX(), ay = a.tileY();
  // A live match keeps its players inside the arena until it ends.
  if (neighbours().arenaBlocksMoveDestination(*this, a.id, intent.floorId, intent.toX, intent.toY))
    return {moveRejected(a, "arena_locked")};

  // Only a requirement above the actor's level refuses: a gate of 20 lets level 20 through and
  // stops level 19.
  if (auto level = requiredLevelForInstancePortalTravel(a, intent); level && *level > levelOf(a)) {
    return {moveRejected(a, LevelGateRules::rejectionReason(*level))};
  }
  const HeadlessTravelPorts ports(*this, a, *_story);
  const auto resolution = TravelAuthority::validate(intent, ports);
  if (!resolution) {
    WorldSimLog::warn("travel rejected actor=" + a.id + " from=" + place(a.floorId, ax, ay) +
                      " to=" + place(intent.floorId, intent.toX, intent.toY) + " reason=invalid_link");
    // A bad link is answered with a travel event to the tile where the actor already stands, so
    // the receiver is set back to the server's position.
    TravelEvent stay;
    stay.actorId = a.id;
    stay.floorId = a.floorId;
    stay.toX = ax;
    stay.toY = ay;
    return {makeEvent(std::move(stay))};
  }
  // From here on the resolved destination counts, not the coordinates asked for in the intent.
  const TravelResolution r = *resolution;
  const bool targetNonPvp = r.nonPvp || isNonPvpTile(r.floorId, r.x, r.y);
  // Either end is enough to refuse: an actor with fight status can neither leave from a non-PvP
  // tile nor arrive on one.
  if (a.hasFightStatus() && (isNonPvpTile(a.floorId, ax, ay) || targetNonPvp)) return {moveRejected(a, "fight_status")};

  HeadlessInstanceShard* target = shardForFloor(r.floorId);
  HeadlessInstanceShard* source = shardForFloor(a.floorId);
  // Capacity matters only when coming from outside. Changing floors within one instance adds
  // nobody, so a full instance does not block it.
  if (target && !target->shard.ownsFloor(a.floorId) && isFull(*target)) return {moveRejected(a, "instance_full")};

  std::vector<std::string> completion;
  if (source && isCompletedInstanceExit(a, r)) {
    // Collected before the move, while the leaving actor still stands on an instance floor and so
    // is on the list.
    completion = instanceCompletionActorIds(*source);
    // Marks the completion as spent, so later exits do not report it again. With only virtual
    // players inside, the list is empty and the exit stays available.
    if (!completion.empty()) source->shard.state.completionExitUsed = true;
  }

  a.floorId = r.floorId;
  a.worldX = static_cast<double>(pixelOfTile(r.x));
  a.worldY = static_cast<double>(pixelOfTile(r.y));
  double cooldown = 0;
  if (r.stairCooldown) {
    cooldown = 1.0;
    SpellCastGate::applyAllSpellCooldown(a, 1.0);
  }
  a.clearStepContact();
  // Later steps use this copy and look the actor up again instead of relying on the reference.
  const std::string actorId = a.id;
  reconcileActorOccupancy(actorId, ActorOccupancySync::teleport);

  SimEvents capacity;
  auto refresh = [&](HeadlessInstanceShard* s) {
    if (s) {
      if (SimEventPtr e = refreshInstanceCapacity(*s)) capacity.push_back(std::move(e));
    }
  };
  // City to instance A refreshes A, A to the city refreshes A, and a floor change inside A
  // refreshes it once. Going straight from A to B refreshes B here and A on the next line. Between
  // two floors outside any instance, nothing is refreshed.
  refresh(target ? target : source);
  if (target && source && target != source) refresh(source);

  TravelEvent travel;
  travel.actorId = actorId;
  travel.floorId = r.floorId;
  travel.toX = r.x;
  travel.toY = r.y;
  travel.spellCooldownSeconds = cooldown;
  SimEvents out{makeEvent(std::move(travel))};
  if (!completion.empty()) {
    InstanceCompletedEvent done;
    // Read before closeIfInstanceEmpty runs below, while the source instance is still open.
    done.classId = source->state().classId;
    done.actorIds = std::move(completion);
    out.push_back(makeEvent(std::move(done)));
  }
  append(out, capacity);
  append(out, closeIfInstanceEmpty());
  append(out, interestSnapshotsFor(actorId));
  if (const HeadlessActor* moved = actors.find(actorId)) append(out, signEventsAfterStep(*moved));
  return out;
}

}  // namespace vorthune
