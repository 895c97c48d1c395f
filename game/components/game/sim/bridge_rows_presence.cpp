// The dispatch rows of actors, presence and movement: tile claims, doors, the world's clock,
// weather and notices.
#include "components/game/sim/bridge_rows.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/spells/summon_capture_flag.h"

namespace vorthune {

namespace {

// Matches exact values only, not ranges: 300 gives the five-minute text, while 299 or 0 falls to
// the plain "This world is closing." A new step in the countdown needs its own case to get its own
// wording.
std::string drainNoticeText(int64_t remainingSeconds) {
  switch (remainingSeconds) {
    case 300: return "This world is closing in 5 minutes. You will be moved to another world.";
    case 60: return "This world is closing in 1 minute.";
    case 30: return "This world is closing in 30 seconds.";
    default: return "This world is closing.";
  }
}

}  // namespace

template <>
void GameWorldSimBridge::applyRow<WorldDrainNoticeEvent>(const SimEvent& ev) {
  banner(drainNoticeText(static_cast<const WorldDrainNoticeEvent&>(ev).remainingSeconds), 8);
}

template <>
void GameWorldSimBridge::applyRow<AdminCommandAppliedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const AdminCommandAppliedEvent&>(ev);
  if (isLocalActor(e.actorId) && _ports.hud) _ports.hud->chat(e.message);
}

// Updates whether an actor can be walked through in the collision index, then passes the change on
// to the presentation. The index must change first, or the sync would carry the old state.
template <>
void GameWorldSimBridge::applyRow<ActorPassThroughEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ActorPassThroughEvent&>(ev);
  // An empty id names nobody, and the player's own collision actor is left alone, so this event
  // cannot alter either entry.
  if (e.actorId.empty() || isOwnCollisionActor(e.actorId)) return;
  _collisionIndex.setActorPassThrough(e.actorId, e.passThrough);
  syncDynamicCollisionToPresentation();
}

// The collision entry goes for whoever left, online or offline. The UI hears of it only offline
// and only for ids that VirtualPlayerAuthority recognizes as virtual players. The join and move
// rows keep the same condition, so the three must change together.
template <>
void GameWorldSimBridge::applyRow<ActorLeftEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ActorLeftEvent&>(ev);
  _collisionIndex.removeActor(e.actorId);
  if (!connected() && _ports.ui && VirtualPlayerAuthority::isVirtualPlayerId(e.actorId))
    _ports.ui->virtualPlayerLeft(e.actorId);
}

// The actor claims its tile before anything is announced. The chat line depends on the name
// starting with "[Bot]": "[Bot] Ann" gives "Spawned [Bot] Ann", while a name with the tag further
// along gives no line.
template <>
void GameWorldSimBridge::applyRow<ActorJoinedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ActorJoinedEvent&>(ev);
  claimActor(e.actorId, e.floorId, e.toX, e.toY);
  if (e.name.rfind("[Bot]", 0) == 0 && _ports.hud) _ports.hud->chat("Spawned " + e.name);
  if (!connected() && _ports.ui && VirtualPlayerAuthority::isVirtualPlayerId(e.actorId))
    _ports.ui->virtualPlayerJoined(e);
}

// The claim is made on the destination tile as soon as the move starts, not when it ends, so the
// tile counts as taken while the actor is still on its way.
template <>
void GameWorldSimBridge::applyRow<MoveStartedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const MoveStartedEvent&>(ev);
  claimActor(e.actorId, e.floorId, e.toX, e.toY);
  if (!connected() && _ports.ui && VirtualPlayerAuthority::isVirtualPlayerId(e.actorId))
    _ports.ui->virtualPlayerMoved(e);
}

template <>
void GameWorldSimBridge::applyRow<ActorPulledEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const ActorPulledEvent&>(ev);
  // The local hero is pulled through the character itself, which gets both ends of the path, and
  // the row returns without claiming a tile. A dead hero, a pull on another floor or a missing
  // character port falls through to the plain claim below, as does any other actor.
  if (isLocalActor(e.actorId) && _ports.character && e.floorId == currentFloorId() && !_ports.character->dead()) {
    _ports.character->applyEnemyPull(e.fromX, e.fromY, e.toX, e.toY);
    return;
  }
  claimActor(e.actorId, e.floorId, e.toX, e.toY);
}

// For the local hero the cooldown is applied first, then the shown floor changes by one of two
// routes, depending on the connection. The claim at the end runs for any actor, so a traveller's
// destination tile is taken even when nothing changes on this screen.
template <>
void GameWorldSimBridge::applyRow<TravelEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const TravelEvent&>(ev);
  if (isLocalActor(e.actorId)) {
    if (_ports.ui) _ports.ui->applyAllSpellCooldown(e.spellCooldownSeconds);
    // Online the hero's travel is the server's answer to its own request
    // (or the server's order): the client follows it there.
    if (connected()) {
      if (_ports.shownMap) _ports.shownMap->changeFloor(e.floorId, e.toX, e.toY);
    } else {
      followNightReignTravel(e.floorId, e.toX, e.toY);
    }
  }
  claimActor(e.actorId, e.floorId, e.toX, e.toY);
}

template <>
void GameWorldSimBridge::applyRow<MoveRejectedEvent>(const SimEvent& ev) {
  applyLocalMoveRejected(static_cast<const MoveRejectedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<DoorToggledEvent>(const SimEvent& ev) {
  applyDoorToggled(static_cast<const DoorToggledEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<EntitySnapshotEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const EntitySnapshotEvent&>(ev);
  // Online the replication keeps the server's monsters as proxies of its own.
  if (!connected()) applyEntitySnapshot(e);
}

// Clears an entity out of each place that may still refer to it: the collision index, the hero's
// active summon and the shown creatures. The first two steps stand before the connection test
// because they are needed online as well.
template <>
void GameWorldSimBridge::applyRow<EntityDespawnedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const int64_t id = static_cast<const EntityDespawnedEvent&>(ev).entityId;
  _collisionIndex.reconcileMonster(false, id, 0, 0, 0);
  // The id is compared first so that the despawn of some other monster does not clear the hero's
  // current summon.
  if (c && c->activeSummonEntityId() == id) c->clearActiveSummon();
  if (connected()) return;  // the replication removes the proxies it made
  if (_ports.creatures && _ports.creatures->findMonster(id)) _ports.creatures->removeMonster(id);
}

template <>
void GameWorldSimBridge::applyRow<LandWeatherEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const LandWeatherEvent&>(ev);
  // Rain is shown only if the event says so and LandWeather lets it rain in that land. An event
  // with raining set for a land without rain therefore switches the rain off there.
  if (ui) ui->setLandRaining(e.landId, e.raining && LandWeather::rainsIn(e.landId));
}

// The origin is set through a static call, so it is shared by whatever reads DayNightCycle and
// does not belong to this bridge. There is no actor test, since the clock is not tied to one hero.
template <>
void GameWorldSimBridge::applyRow<DayNightClockEvent>(const SimEvent& ev) {
  DayNightCycle::setOriginMs(static_cast<const DayNightClockEvent&>(ev).originMs);
}

// Keeps the captured creature and the first-capture story flag in step. An event without a
// creature id clears the flag as well as the creature.
template <>
void GameWorldSimBridge::applyRow<CapturedSummonUpdatedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const CapturedSummonUpdatedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  c->setCapturedSummonCreatureId(e.creatureId);
  // The flags are changed on a local copy and handed back whole. Without replaceStoryFlags the
  // change would be lost with the copy. The flag is in place before celebrateNewSpellUnlocks runs.
  StoryFlags flags = c->storyFlags();
  flags.set(kFirstCaptureStoryFlag, e.creatureId.has_value());
  c->replaceStoryFlags(flags);
  c->celebrateNewSpellUnlocks(true);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<PvpEnabledAckEvent>(const SimEvent& ev) {
  if (isLocalActor(static_cast<const PvpEnabledAckEvent&>(ev).actorId)) bannerIf(uiState(ev));
}

// One row for each event kind of this group, in static storage so that the span outlives the call.
// A kind left out of the table is not dispatched to its function from here, even if the
// specialization exists.
std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::presenceRows() {
  static constexpr Row rows[] = {
      {WorldDrainNoticeEvent::kKind, &GameWorldSimBridge::applyRow<WorldDrainNoticeEvent>},
      {AdminCommandAppliedEvent::kKind, &GameWorldSimBridge::applyRow<AdminCommandAppliedEvent>},
      {ActorPassThroughEvent::kKind, &GameWorldSimBridge::applyRow<ActorPassThroughEvent>},
      {ActorLeftEvent::kKind, &GameWorldSimBridge::applyRow<ActorLeftEvent>},
      {ActorJoinedEvent::kKind, &GameWorldSimBridge::applyRow<ActorJoinedEvent>},
      {MoveStartedEvent::kKind, &GameWorldSimBridge::applyRow<MoveStartedEvent>},
      {ActorPulledEvent::kKind, &GameWorldSimBridge::applyRow<ActorPulledEvent>},
      {TravelEvent::kKind, &GameWorldSimBridge::applyRow<TravelEvent>},
      {MoveRejectedEvent::kKind, &GameWorldSimBridge::applyRow<MoveRejectedEvent>},
      {DoorToggledEvent::kKind, &GameWorldSimBridge::applyRow<DoorToggledEvent>},
      {EntitySnapshotEvent::kKind, &GameWorldSimBridge::applyRow<EntitySnapshotEvent>},
      {EntityDespawnedEvent::kKind, &GameWorldSimBridge::applyRow<EntityDespawnedEvent>},
      {LandWeatherEvent::kKind, &GameWorldSimBridge::applyRow<LandWeatherEvent>},
      {DayNightClockEvent::kKind, &GameWorldSimBridge::applyRow<DayNightClockEvent>},
      {CapturedSummonUpdatedEvent::kKind, &GameWorldSimBridge::applyRow<CapturedSummonUpdatedEvent>},
      {PvpEnabledAckEvent::kKind, &GameWorldSimBridge::applyRow<PvpEnabledAckEvent>},
  };
  // A heartbeat's answer has no row: the session keeps time itself.
  return rows;
}

}  // namespace vorthune
