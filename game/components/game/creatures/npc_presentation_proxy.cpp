/*
 * Places NPCs from their snapshots and turns the player's wish to talk into an interact intent. In
 * range the intent goes out at once; otherwise a walk is put on the walker's queue, followed by a
 * wait and a new range check. That check may queue a further walk, because the NPC can move
 * meanwhile. The queued steps hold weak references to both creatures, so either may vanish before
 * they run. Proxies and other creatures with an NPC voice share this path.
 */
#include "components/game/creatures/npc_presentation_proxy.h"

#include <chrono>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "core/tile_geometry.h"
#include "components/game/map/world_manager.h"
#include "components/game/scheduler/function_queue.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_quest.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/client_runtime.h"

namespace vorthune {

// The view returned refers to a literal, not to the caller's id, so it stays valid after the
// argument is gone. An NPC that is not listed gives nullopt.
std::optional<std::string_view> NpcBubbleKeys::forNpc(std::string_view id) {
  if (id == "ulf") return "town_peddler";
  if (id == "zezavu") return "zezavu";
  if (id == "salvage_goblin") return "salvage_machine";
  if (id == "arena_master") return "arena_master";
  for (std::string_view own : {"sennefer", "hallvard", "salvage_goblin_waset", "salvage_goblin_kaldvik", "hob_tallow",
                               "salvage_goblin_hallowmere"})
    if (id == own) return own;
  return std::nullopt;
}

// For example "ulf" at 1500 gives "ulf-1500".
std::string npc_interact::requestIdFor(const std::string& npcId, int64_t nowMs) {
  return npcId + "-" + std::to_string(nowMs);
}

namespace {
void npcSendInteract(const Creature& via, const std::string& npcId) {
  // Without a world manager or client runtime the request is dropped silently.
  if (!via.worldManager || !via.worldManager->clientRuntime) return;
  auto intent = std::make_shared<InteractNpcIntent>();
  intent->actorId = "local";
  intent->npcId = npcId;
  intent->requestId = npc_interact::requestIdFor(npcId, engine::FramePacing::epochMillis());
  via.worldManager->clientRuntime->submitIntent(intent);
}

// A strolling NPC may have left talk range by the time the walk ends: the
// character walks on to where it stands now, as long as each walk brings it
// closer, and talks once in range.
constexpr int kTalkWalksOn = 4;

// Diagonal steps count as one: (2, 3) and (5, 4) are 3 apart.
int64_t tilesApart(GridPosition a, GridPosition b) { return chebyshevDistance(a.x(), a.y(), b.x(), b.y()); }

// Walk, wait until the character stands, then talk if in range. The walker
// is the character's own, so a step runs only while the character lives.
void queueTalkWalk(FunctionQueue& q, NpcTalkWalker* w, std::weak_ptr<engine::e2d::Component> speakerRef,
                   std::weak_ptr<engine::e2d::Component> characterRef, GridPosition tile, const std::string& npcId,
                   int walksOn, int64_t apartBefore) {
  q.enqueue([w, characterRef, tile]() {
    if (!characterRef.expired()) w->walkToward(tile);
  });
  q.enqueue([characterRef]() -> engine::Future<void> {
    auto c = std::static_pointer_cast<Creature>(characterRef.lock());
    if (!c) return engine::Future<void>::value();
    return c->waitForCharacterToStopMoving();
  });
  q.enqueue([&q, w, speakerRef, characterRef, npcId, walksOn, apartBefore]() {
    auto s = std::static_pointer_cast<Creature>(speakerRef.lock());
    auto c = std::static_pointer_cast<Creature>(characterRef.lock());
    if (!s || !c) return;
    // Read again after the walk, since the tile walked to may no longer be the speaker's.
    const GridPosition there = s->claimedVisualOccupancyTile();
    if (npc_interact::npcWithinTalkRange(there, c->gridPosition)) {
      npcSendInteract(*s, npcId);
      return;
    }
    // Another walk needs strict progress, so a blocked character stops. Starting 9 apart and
    // ending 4 apart walks on; ending 4 apart once more gives up. With kTalkWalksOn at 4 there are
    // at most five walks.
    const int64_t apart = tilesApart(there, c->gridPosition);
    if (walksOn > 0 && apart < apartBefore)
      queueTalkWalk(q, w, speakerRef, characterRef, there, npcId, walksOn - 1, apart);
  });
}

void npcWalkThenTalk(Creature& speaker, Creature& character, GridPosition tile, const std::string& npcId,
                     NpcTalkWalker* w) {
  if (!w) return;
  FunctionQueue& q = w->talkQueue();
  // Drops steps still waiting from an earlier request, so a talk asked for before does not follow
  // this one.
  q.clear();
  queueTalkWalk(q, w, speaker.weak_from_this(), character.weak_from_this(), tile, npcId, kTalkWalksOn,
                tilesApart(speaker.claimedVisualOccupancyTile(), character.gridPosition));
  q.execute();
}
}  // namespace

NpcPresentationProxy::NpcPresentationProxy(int64_t approachX, int64_t approachY, std::string displayName,
                                           std::string npcId, CreatureManager* manager, int64_t spriteId,
                                           std::optional<uint32_t> tint, WorldManager* worldManager, int64_t spawnX,
                                           int64_t spawnY)
    : Creature(std::move(displayName), 9999, manager, spriteId, worldManager, 16, spawnX, spawnY, Creature::Options{}),
      npcId(std::move(npcId)),
      approachX(approachX),
      approachY(approachY),
      tint(tint) {
  // Called in the body because tint is set only after the base constructor has finished.
  refreshStunTint();
}

void NpcPresentationProxy::applySnapshot(const NpcSnapshotEvent& e) {
  // A walk needs a start tile and a finite speed above 0. Otherwise the NPC is put straight on its
  // tile with any movement cancelled. Tiles become world units by 16, so tile 5 is 80.
  if (e.moving && e.fromTileX && e.fromTileY && e.speed > 0 && std::isfinite(e.speed)) {
    walkSpeed = e.speed;
    AuthoritativeMotionSample s;
    s.sequence = e.motionSequence;
    s.tick = double(e.simulationTick);
    s.floorId = e.floorId;
    s.fromX = double(*e.fromTileX) * 16;
    s.fromY = double(*e.fromTileY) * 16;
    s.toX = double(e.tileX) * 16;
    s.toY = double(e.tileY) * 16;
    s.speed = e.speed;
    applyAuthoritativeMotionSample(s);
    return;
  }
  cancelMovement();
  const GridPosition tile = GridPosition::fromXY(e.tileX, e.tileY);
  setGridPositionAndWorldPosition(tile, tile.absPos());
}

void NpcPresentationProxy::interactOrWalk() {
  Creature* character = manager ? manager->character() : nullptr;
  if (!character) return;
  // A new request by the player allows one walkOnToTalk again.
  _walkedOn = false;
  if (playerWithinTalkRange(*character)) {
    submitInteractIntent();
    return;
  }
  npcWalkThenTalk(*this, *character, GridPosition::fromXY(approachX, approachY), npcId, walker);
}

void NpcPresentationProxy::submitInteractIntent() {
  _walkedOn = false;  // a request of the player's own, not of a walk on
  npcSendInteract(*this, npcId);
}

// Works once per request: a second call returns false until the player asks anew. It heads for the
// tile the NPC holds now, not the fixed approach tile.
bool NpcPresentationProxy::walkOnToTalk() {
  Creature* character = manager ? manager->character() : nullptr;
  if (_walkedOn || !character || !walker) return false;
  _walkedOn = true;
  npcWalkThenTalk(*this, *character, claimedVisualOccupancyTile(), npcId, walker);
  return true;
}

void NpcPresentationProxy::refreshStunTint() {
  // The base runs first, and the NPC's own tint is laid on only if that left no colour filter, so
  // a stun tint wins. The tint's top byte is ignored: 0xFF8040 gives 255, 128, 64 at full alpha.
  Creature::refreshStunTint();
  if (tint && !paint.colorFilter) {
    const uint32_t t = *tint;
    paint.colorFilter = engine::gfx::ColorFilter::mode(
        engine::gfx::Color::fromARGB(255, int((t >> 16) & 0xFF), int((t >> 8) & 0xFF), int(t & 0xFF)),
        engine::gfx::BlendMode::modulate);
  }
}

void talkToNpcVoice(Creature& creature, const std::string& npcId, NpcTalkWalker* walker) {
  CreatureManager* m = creature.manager;
  Creature* character = m ? m->character() : nullptr;
  if (!character) return;
  // Talking to the current target ends the attack first, both on the character and in the
  // submitted combat target.
  if (character->target() == &creature) {
    character->setTarget(nullptr);
    m->submitCombatTarget(nullptr);
  }
  if (npc_interact::npcWithinTalkRange(creature.claimedVisualOccupancyTile(), character->gridPosition)) {
    npcSendInteract(creature, npcId);
    return;
  }
  npcWalkThenTalk(creature, *character, creature.claimedVisualOccupancyTile(), npcId, walker);
}

}  // namespace vorthune
