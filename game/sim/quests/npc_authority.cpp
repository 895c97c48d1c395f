/*
 * Puts the catalogue's NPCs into a world, walks them about, and decides who may talk to them and
 * use their services. Registration seeds the world's `npcs` from the catalogue and has to come
 * first, since an ordinary NPC without a snapshot rejects every interaction. An accepted
 * interaction writes a timed grant on the actor, and the service checks later ask for both that
 * grant and talk range at the moment of use. The tick moves the NPCs before it renews or runs down
 * the grants, so range is measured to the tiles they have just reached.
 */
#include "sim/quests/npc_authority.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "core/game_ids.h"

#include "sim/npcs/npc_snapshot.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/quests/arena_authority.h"
#include "sim/quests/sylvara_truce.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// An NPC's next roaming step, chosen evenly among `n` open tiles from its
// id, its step count and the world's tick. It draws from no generator of
// the world's, so NPCs walking about never shift a fight's rolls.
int64_t roamPick(const std::string& id, int64_t steps, int64_t tick, int n) {
  // This is the 32-bit FNV-1a hash with its usual offset basis and prime; the unsigned
  // multiplication is meant to wrap. The same id, step count and tick give the same pick on every
  // run.
  uint32_t h = 2166136261u;
  auto mix = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
  for (char c : id) mix(static_cast<uint8_t>(c));
  // Both numbers go in byte by byte from the low end, by shifts, so the result does not depend on
  // the machine's byte order.
  for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(uint64_t(steps) >> (8 * i)));
  for (int i = 0; i < 8; ++i) mix(static_cast<uint8_t>(uint64_t(tick) >> (8 * i)));
  // `n` must be above 0; the tick calls this only when it has a candidate. With 3 open tiles, a
  // hash of 10 gives 10 % 3 = 1, the second candidate.
  return int64_t(h % uint32_t(n));
}

// `claimsCell` works as a latch: once it is set, later calls return at once. The tick calls this
// for each catalogue NPC, so one that becomes present while the world runs takes its cell then,
// without a new registration.
void claimNpcCellIfDue(HeadlessDungeonState& w, HeadlessNpcSnapshot& npc, const NpcCatalogEntry& entry) {
  // An NPC of a floor the world lacks would hold a cell nobody can see.
  if (npc.claimsCell || !entry.isPresent() || !w.authority().hasFloor(npc.floorId)) return;
  w.occupancy.claimForSpawn(npc.floorId, NpcAuthority::occupantId(npc.npcId), npc.tileX, npc.tileY, true);
  npc.claimsCell = true;
}

// An NPC whose id the catalogue does not know counts as visible; only a known entry that is not
// present is held back.
bool npcVisible(const HeadlessNpcSnapshot& npc) {
  const NpcCatalogEntry* e = NpcCatalog::byId(npc.npcId);
  return !e || e->isPresent();
}

std::shared_ptr<NpcInteractRejectedEvent> npcRejection(const InteractNpcIntent& intent, const char* reason) {
  auto e = std::make_shared<NpcInteractRejectedEvent>();
  e->actorId = intent.actorId;
  e->npcId = intent.npcId;
  e->requestId = intent.requestId;
  e->reason = reason;
  return e;
}

}  // namespace

void NpcAuthority::ensureCatalogRegistered(HeadlessDungeonState& w) {
  for (const NpcCatalogEntry& entry : NpcCatalog::entries()) {
    // An NPC the world already holds keeps its tile, home and step count; only its cell claim is
    // tried again. Calling this repeatedly therefore does not send anyone home.
    HeadlessNpcSnapshot* npc = w.npcs.find(entry.id);
    if (!npc) {
      HeadlessNpcSnapshot s;
      s.npcId = entry.id;
      s.floorId = entry.floorId;
      const TileXY spawn = entry.spawnTile();
      s.tileX = s.homeTileX = spawn.x;
      s.tileY = s.homeTileY = spawn.y;
      s.spriteId = entry.spriteId;
      s.name = entry.name;
      s.capability = entry.capability;
      // Radius 1 allows the 3 by 3 block around the home tile. Radius 0 pins a hidden NPC, because
      // even a neighbouring tile is at distance 1.
      s.roamRadius = entry.hidden ? 0 : 1;
      npc = &w.npcs.set(entry.id, std::move(s));
    }
    claimNpcCellIfDue(w, *npc, entry);
  }
}

NpcSnapshotEvent NpcAuthority::snapshotFor(const HeadlessDungeonState& w, const HeadlessNpcSnapshot& npc,
                                           bool moving) {
  NpcSnapshotEvent e;
  e.npcId = npc.npcId;
  e.floorId = npc.floorId;
  e.tileX = npc.tileX;
  e.tileY = npc.tileY;
  e.spriteId = npc.spriteId;
  e.name = npc.name;
  e.capability = npcCapabilityName(npc.capability);
  e.motionSequence = npc.motionSequence;
  e.simulationTick = w.worldTick;
  e.moving = moving;
  e.speed = moving ? 32.0 : 0.0;
  // The origin tile goes out only with a step. A standing snapshot leaves it unset even if the NPC
  // still carries one.
  if (moving && npc.fromTileX && npc.fromTileY) {
    e.fromTileX = npc.fromTileX;
    e.fromTileY = npc.fromTileY;
  }
  return e;
}

std::vector<NpcSnapshotEvent> NpcAuthority::interestSnapshotsForActor(const HeadlessDungeonState& w,
                                                                      const std::string& actorId) {
  std::vector<NpcSnapshotEvent> out;
  const HeadlessActor* a = w.actorState(actorId);
  // An unknown actor gets an empty list, the same answer as an actor on a floor without visible
  // NPCs.
  if (!a) return out;
  for (const auto& [id, npc] : w.npcs)
    if (npc.floorId == a->floorId && npcVisible(npc)) out.push_back(snapshotFor(w, npc));
  return out;
}

// Unlike the per-actor list, this one covers the NPCs of all floors.
std::vector<NpcSnapshotEvent> NpcAuthority::baselineNpcSnapshots(const HeadlessDungeonState& w) {
  std::vector<NpcSnapshotEvent> out;
  for (const auto& [id, npc] : w.npcs)
    if (npcVisible(npc)) out.push_back(snapshotFor(w, npc));
  return out;
}

bool NpcAuthority::npcWithinTalkRange(int64_t npcX, int64_t npcY, int64_t playerX, int64_t playerY) {
  // Diagonals cost no more than straight steps: from (10, 10), a player at (13, 7) has distance
  // max(3, 3) = 3 and is in range, while one at (14, 10) has 4 and is not.
  return std::max(std::llabs(npcX - playerX), std::llabs(npcY - playerY)) <= 3;
}

bool NpcAuthority::actorInTalkRangeOf(const HeadlessActor& actor, const HeadlessNpcSnapshot* npc) {
  return npc && actor.floorId == npc->floorId &&
         npcWithinTalkRange(npc->tileX, npc->tileY, actor.tileX(), actor.tileY());
}

bool NpcAuthority::actorMayUseNpc(const HeadlessActor& actor, const std::string& npcId,
                                  const HeadlessDungeonState& w) {
  // The grant alone is not enough: an actor who walks off keeps it for a while but cannot use it
  // until back in range. A missing snapshot also fails, through the null check in the range test.
  const double* grant = actor.npcAccessRemaining.find(npcId);
  return grant && *grant > 0 && actorInTalkRangeOf(actor, w.npcs.find(npcId));
}

bool NpcAuthority::actorMayUseCapability(const HeadlessActor& actor, NpcCapability c,
                                         const HeadlessDungeonState& w) {
  // Grant and range must hold for the same NPC; a grant from one shopkeeper does not serve while
  // standing beside another.
  for (const NpcCatalogEntry* e : NpcCatalog::withCapability(c))
    if (actorMayUseNpc(actor, e->id, w)) return true;
  return false;
}

bool NpcAuthority::actorMayUseVendor(const HeadlessActor& actor, const std::string& vendorId,
                                     const HeadlessDungeonState& w) {
  if (vendorId == "personal") return true;
  return vendorId == "ulf" && actorMayUseCapability(actor, NpcCapability::shopUlf, w);
}

bool NpcAuthority::actorNearNpc(const HeadlessDungeonState& w, const HeadlessActor& actor,
                                const std::string& npcId) {
  const NpcCatalogEntry* entry = NpcCatalog::byId(npcId);
  if (!entry) return false;
  // The Thornqueen is a monster until her truce calms her; only then may she be spoken to.
  if (entry->id == SylvaraTruce::kNpcId) return SylvaraTruce::actorMayTalk(w, actor);
  if (entry->hidden) return false;
  // The catalogue's floor and spawn tile are only the fallback for a world that has not registered
  // the NPC; a live snapshot replaces both, since the NPC may have roamed.
  int64_t floor = entry->floorId;
  TileXY tile = entry->spawnTile();
  if (const HeadlessNpcSnapshot* npc = w.npcs.find(npcId)) {
    floor = npc->floorId;
    tile = {npc->tileX, npc->tileY};
  }
  return actor.floorId == floor && npcWithinTalkRange(tile.x, tile.y, actor.tileX(), actor.tileY());
}

std::vector<SimEventPtr> NpcAuthority::applyInteract(const InteractNpcIntent& intent, HeadlessDungeonState& w,
                                                     const ActivityCooldown& activityCooldown) {
  HeadlessActor* actor = w.actorState(intent.actorId);
  if (!actor) return {npcRejection(intent, "unknown_actor")};
  const NpcCatalogEntry* entry = NpcCatalog::byId(intent.npcId);
  if (!entry) return {npcRejection(intent, "unknown_npc")};
  // Only builds the answer. Each path that opens a grant must set it before calling this, and a
  // resent request gets the answer without a fresh grant.
  auto accept = [&] {
    auto e = std::make_shared<NpcInteractAcceptedEvent>();
    e->actorId = intent.actorId;
    e->npcId = intent.npcId;
    e->requestId = intent.requestId;
    e->capability = npcCapabilityName(entry->capability);
    if (entry->capability == NpcCapability::questBoard && activityCooldown)
      e->activityCooldownRemainingSeconds = std::max(0.0, activityCooldown(*actor, entry->id));
    // The Arena Master's panel shows the time to the next match.
    if (entry->capability == NpcCapability::arenaMaster)
      e->arenaCooldownRemainingSeconds = ArenaAuthority::remainingSecondsFor(*actor, w.utcNowMs());
    return std::vector<SimEventPtr>{e};
  };
  // Hidden NPCs are settled here by the talk rule alone. They skip the snapshot checks below and
  // leave the actor's last request id and time untouched.
  if (entry->hidden) {
    if (!actorNearNpc(w, *actor, entry->id)) return {npcRejection(intent, "not_present")};
    actor->npcAccessRemaining.set(entry->id, kGrantSeconds);
    return accept();
  }
  if (!SeasonalEvents::allows(entry->seasonalEventId)) return {npcRejection(intent, "not_present")};
  const HeadlessNpcSnapshot* npc = w.npcs.find(entry->id);
  if (!npc || npc->floorId != entry->floorId || actor->floorId != npc->floorId)
    return {npcRejection(intent, "wrong_floor")};
  if (!npcWithinTalkRange(npc->tileX, npc->tileY, actor->tileX(), actor->tileY()))
    return {npcRejection(intent, "out_of_range")};
  // The last request id is kept per actor, not per NPC. Reusing it on a second NPC without an open
  // grant is rejected as a duplicate within the window. An empty id is never compared, so such
  // requests always count as new.
  if (!intent.requestId.empty() && intent.requestId == actor->lastNpcRequestId) {
    const double* grant = actor->npcAccessRemaining.find(entry->id);
    if (grant && *grant > 0) return accept();  // a resent request
    if (actor->lastNpcInteractAt > 0 && w.worldSeconds - actor->lastNpcInteractAt < kDuplicateWindowSeconds)
      return {npcRejection(intent, "duplicate_request")};
  }
  actor->lastNpcRequestId = intent.requestId;
  actor->lastNpcInteractAt = w.worldSeconds;
  actor->npcAccessRemaining.set(entry->id, kGrantSeconds);
  return accept();
}

void NpcAuthority::renewAccessInRange(HeadlessActor& actor, const HeadlessDungeonState& w) {
  for (const auto& [id, npc] : w.npcs)
    if (npcVisible(npc) && actorInTalkRangeOf(actor, &npc)) actor.npcAccessRemaining.set(id, kGrantSeconds);
}

bool NpcAuthority::canNpcWalkTile(const HeadlessDungeonState& w, const HeadlessNpcSnapshot& npc, int64_t x,
                                  int64_t y) {
  if (isDoorGid(w.authority().doorGidAt(npc.floorId, x, y))) return false;
  WalkExceptions except;
  except.allowStairs = false;
  except.npcId = npc.npcId;
  return w.canWalkTile(npc.floorId, x, y, except);
}

std::vector<SimEventPtr> NpcAuthority::tick(HeadlessDungeonState& w, double dt) {
  std::vector<SimEventPtr> out;
  // The negated comparison catches NaN, which fails every comparison, and the second test stops an
  // infinite step from draining all cooldowns and grants at once.
  if (!(dt > 0) || !std::isfinite(dt) || w.npcs.empty()) return out;
  static constexpr int kDx[4] = {0, 0, -1, 1};
  static constexpr int kDy[4] = {-1, 1, 0, 0};
  for (auto [id, npc] : w.npcs) {
    npc.roamCooldown = std::max(0.0, npc.roamCooldown - dt);
    npc.moveHold = std::max(0.0, npc.moveHold - dt);
    const NpcCatalogEntry* entry = NpcCatalog::byId(id);
    if (entry) claimNpcCellIfDue(w, npc, *entry);
    if (npc.roamCooldown > 0 || npc.moveHold > 0) continue;
    if (entry && !entry->isPresent()) continue;
    const std::optional<TileXY> approach = entry ? std::optional<TileXY>(entry->approachTile()) : std::nullopt;
    int64_t candidates[4][2];
    int n = 0;
    for (int k = 0; k < 4; ++k) {
      const int64_t x = npc.tileX + kDx[k], y = npc.tileY + kDy[k];
      // With home (10, 10), radius 1 and the NPC at (11, 10), the step to (12, 10) is dropped at
      // distance 2, while (10, 10), (11, 9) and (11, 11) may stay.
      if (std::max(std::llabs(x - npc.homeTileX), std::llabs(y - npc.homeTileY)) > npc.roamRadius) continue;
      // The approach tile is never a candidate, so a roaming step cannot put the NPC on it.
      if (approach && approach->x == x && approach->y == y) continue;
      if (!canNpcWalkTile(w, npc, x, y)) continue;
      candidates[n][0] = x;
      candidates[n][1] = y;
      ++n;
    }
    bool moved = false;
    if (n > 0) {
      const int64_t pick = roamPick(id, npc.motionSequence, w.worldTick, n);
      const int64_t x = candidates[pick][0], y = candidates[pick][1];
      // An NPC that holds a cell moves only if the occupancy accepts the new one; the snapshot
      // must change after that, or the two would disagree about where it stands. One without a
      // cell just moves.
      moved = !npc.claimsCell || w.occupancy.tryMoveOccupant(npc.floorId, occupantId(id), x, y, false, true);
      if (moved) {
        npc.fromTileX = npc.tileX;
        npc.fromTileY = npc.tileY;
        npc.tileX = x;
        npc.tileY = y;
        // The step count goes up before the snapshot is built, so the event carries the new
        // number. It also feeds the next pick.
        ++npc.motionSequence;
        npc.roamCooldown = npc.moveHold = kStepPause;
        out.push_back(std::make_shared<NpcSnapshotEvent>(snapshotFor(w, npc, true)));
        // The origin belongs to this one step, so it is cleared once the event has been built.
        npc.fromTileX.reset();
        npc.fromTileY.reset();
      }
    }
    // With no open tile, or a refused move, the NPC waits the shorter retry time instead of
    // searching again every tick.
    if (!moved) npc.roamCooldown = kBoxedInRetry;
  }
  for (auto [actorId, actor] : w.actors) {
    if (actor.npcAccessRemaining.empty()) continue;
    for (const std::string& npcId : actor.npcAccessRemaining.keys()) {
      double& left = *actor.npcAccessRemaining.find(npcId);
      if (actorInTalkRangeOf(actor, w.npcs.find(npcId))) {
        // Standing in range keeps a grant full; leaving starts the countdown. After 20 seconds
        // away 25 remain, and a return sets 45 again. Once erased, a grant comes back only through
        // a new interaction or a renewal.
        left = kGrantSeconds;
      } else {
        left -= dt;
        // `left` refers into the map, so nothing may read it after this erase.
        if (left <= 0) actor.npcAccessRemaining.erase(npcId);
      }
    }
  }
  return out;
}

}  // namespace vorthune
