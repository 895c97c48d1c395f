// The dispatch rows of combat: hits, healing, casts, deaths, the character's timed states and what
// a fight costs or gives.
#include "components/game/sim/bridge_rows.h"
#include "sim/bots/virtual_player_authority.h"

namespace vorthune {

namespace {

// Offline no replication draws the world's bots: their figures take their
// vitals from the hits and heals themselves.
void presentVirtualPlayerVitals(BridgeUi* ui, bool offline, const std::string& actorId, int64_t hp, int64_t maxHp) {
  // Offline is tested first, so online this does nothing. The id test keeps real players out,
  // whose vitals reach the UI by other paths.
  if (offline && ui && VirtualPlayerAuthority::isVirtualPlayerId(actorId)) ui->virtualPlayerVitals(actorId, hp, maxHp);
}

}  // namespace

// Clears a dead monster from the threat marks and the collision index before its figure is looked
// up. Both happen even when no figure with that id is found, so a monster that was never drawn
// leaves nothing behind in them.
template <>
void GameWorldSimBridge::applyRow<EntityKilledEvent>(const SimEvent& ev) {
  const int64_t id = static_cast<const EntityKilledEvent&>(ev).entityId;
  if (_ports.ui) _ports.ui->removeOffscreenThreat(id);
  _collisionIndex.reconcileMonster(false, id, 0, 0, 0);
  if (BridgeMonster* m = _ports.creatures ? _ports.creatures->findMonster(id) : nullptr)
    applyLethalMonsterDeath(*m);
}

// Handles a hit on any actor in steps of different reach: the collision and fight status steps see
// every hit, applyActorDamaged sees all hits offline but only the hero's online, and the last step
// concerns bots offline.
template <>
void GameWorldSimBridge::applyRow<ActorDamagedEvent>(const SimEvent& ev) {
  const bool offline = !connected();
  const auto& e = static_cast<const ActorDamagedEvent&>(ev);
  // A dead actor blocks nothing, the local player included.
  if (e.hp < 1) _collisionIndex.removeActor(e.actorId);
  // Runs ahead of the local actor test because it takes the whole hit and is called for other
  // actors' hits as well.
  refreshLocalFightStatusFromPvpHit(e);
  // Online the local player's hits are the server's to tell as well;
  // another player's are its replication's.
  if (offline || isLocalActor(e.actorId)) applyActorDamaged(e);
  presentVirtualPlayerVitals(_ports.ui, offline, e.actorId, e.hp, e.maxHp);
}

template <>
void GameWorldSimBridge::applyRow<EntityDamagedEvent>(const SimEvent& ev) {
  // Online the monster is a proxy of the server's; the lookup finds it
  // alike (the shot that made the hit is the replication's).
  applyEntityDamaged(static_cast<const EntityDamagedEvent&>(ev));
}

// The hero's heal goes through applyLocalActorHealed in both modes; a bot's heal offline only
// updates the vitals of its figure.
template <>
void GameWorldSimBridge::applyRow<ActorHealedEvent>(const SimEvent& ev) {
  const bool offline = !connected();
  const auto& e = static_cast<const ActorHealedEvent&>(ev);
  // The hero's heals are the same answer in both modes; online another
  // player's heal is its replication's to present.
  if (isLocalActor(e.actorId)) applyLocalActorHealed(e);
  presentVirtualPlayerVitals(_ports.ui, offline, e.actorId, e.hp, e.maxHp);
}

template <>
void GameWorldSimBridge::applyRow<MonsterHealedEvent>(const SimEvent& ev) {
  applyMonsterHealed(static_cast<const MonsterHealedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<ActorRevivedEvent>(const SimEvent& ev) {
  const bool offline = !connected();
  const auto& e = static_cast<const ActorRevivedEvent&>(ev);
  // The claim is made for whoever revived, in both modes, with the floor and tile of the event. It
  // stands before the filter below, which online drops other players' revives.
  claimActor(e.actorId, e.floorId, e.tileX, e.tileY);
  // The tick of the batch that revived the hero is noted online only, and before
  // applyActorRevived, so that anything there which reads it finds the new value.
  if (!offline && isLocalActor(e.actorId) && _ports.session) _localReviveTick = _ports.session->batchTick();
  if (offline || isLocalActor(e.actorId)) applyActorRevived(e);
}

template <>
void GameWorldSimBridge::applyRow<GoldDroppedOnDeathEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const GoldDroppedOnDeathEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // The event holds the balance left after the loss, so nothing is subtracted here.
  c->setGold(e.goldAfter);
  notifyUI();
}

// Adds a gain to the hero's current total, unlike the progression rows below, which receive a
// finished total. Each event must therefore be applied once.
template <>
void GameWorldSimBridge::applyRow<ExperienceGrantedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ExperienceGrantedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  int64_t total = 0;
  // A negative gain counts as 0, so 100 with a gain of -5 stays 100. The builtin returns true when
  // the sum does not fit and leaves a wrapped value in total, which the next line replaces:
  // INT64_MAX - 3 with a gain of 10 ends at INT64_MAX, not at a negative number.
  if (__builtin_add_overflow(c->experience(), std::max<int64_t>(0, e.gainedExperience), &total))
    total = INT64_MAX;
  c->applyExperience(total);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<ActorShieldEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const bool offline = !connected();
  const auto& e = static_cast<const ActorShieldEvent&>(ev);
  // The hero's shield is kept on the character and the vitals display is told, even if there is no
  // character. Another player's shield goes to the creatures port, and only offline.
  if (isLocalActor(e.actorId)) {
    if (c) c->setShieldPoints(e.shield);
    if (_ports.hud) _ports.hud->notifyVitals();
  } else if (offline && _ports.creatures) {  // online another player's is its replication's
    _ports.creatures->setRemotePlayerShield(e.actorId, e.shield);
  }
}

template <>
void GameWorldSimBridge::applyRow<CombatStatusEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const CombatStatusEvent&>(ev);
  // Hands over the number of monsters and the time left together, as one status; no HUD notice is
  // sent from here.
  if (isLocalActor(e.actorId) && c) c->applyCombatStatus(e.monstersTargeting, e.remainingSeconds);
}

template <>
void GameWorldSimBridge::applyRow<FinalTrapStatusEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const FinalTrapStatusEvent&>(ev);
  if (isLocalActor(e.actorId) && c) c->applyFinalTrapStatus(e.active, e.charges, e.remainingSeconds);
}

// Takes a passive's cooldown into the UI state first, then into the character, and only then tells
// the HUD, so a status display that reads either one finds the new cooldown.
template <>
void GameWorldSimBridge::applyRow<UniquePassiveCooldownEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const UniquePassiveCooldownEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  uiState(ev);
  // An event without a ready time leaves the stored one as it was.
  if (e.readyAt && c) c->setPassiveReadyAt(e.passive, *e.readyAt);
  if (_ports.hud) _ports.hud->notifyStatus();
  // The burst belongs to the moment the cooldown starts, when the time left is still the full
  // length. A total of 20 with 20 remaining plays it; a later update with 12 remaining does not,
  // and a total of 0 never does.
  if (e.passive == "mana_rebound" && e.totalSeconds > 0 && e.totalSeconds <= e.remainingSeconds && ui)
    ui->playEnemyPushBurst();
}

template <>
void GameWorldSimBridge::applyRow<RiteStackStatusEvent>(const SimEvent& ev) {
  // The stacks go to the UI state alone, so no character is needed here.
  if (!isLocalActor(static_cast<const RiteStackStatusEvent&>(ev).actorId)) return;
  uiState(ev);
  if (_ports.hud) _ports.hud->notifyStatus();
}

template <>
void GameWorldSimBridge::applyRow<MomentumStatusEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const MomentumStatusEvent&>(ev);
  if (isLocalActor(e.actorId) && c) c->applyMomentumStatus(e.stacks, e.damagePercent, e.remainingSeconds);
}

template <>
void GameWorldSimBridge::applyRow<StunProtectionEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const StunProtectionEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // The finite test comes before the clamp because a NaN would pass through std::clamp unchanged.
  // NaN and infinity become 0, -2 becomes 0 and 45 becomes 30.
  c->setStunProtectionSeconds(std::clamp(std::isfinite(e.remainingSeconds) ? e.remainingSeconds : 0.0, 0.0, 30.0));
  if (_ports.hud) _ports.hud->notifyStatus();
}

template <>
void GameWorldSimBridge::applyRow<SpellCooldownsResetEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  if (isLocalActor(static_cast<const SpellCooldownsResetEvent&>(ev).actorId) && ui) {
    // The action bar is told after the reset, so it reads the cleared cooldowns.
    ui->resetSpellCooldowns();
    ui->notifyActionBar();
  }
}

template <>
void GameWorldSimBridge::applyRow<FightStatusEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const FightStatusEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // Same guard as for stun protection with a higher ceiling: 1200 becomes 900, while an infinite
  // time becomes 0 rather than 900.
  c->setFightStatusSeconds(std::clamp(std::isfinite(e.remainingSeconds) ? e.remainingSeconds : 0.0, 0.0, 900.0));
  if (_ports.hud) _ports.hud->notifyStatus();
}

template <>
void GameWorldSimBridge::applyRow<CombatStateEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const CombatStateEvent&>(ev);
  // Another actor's combat state is dropped in both modes.
  if (isLocalActor(e.actorId)) applyAuthoritativeCombatState(e);
}

template <>
void GameWorldSimBridge::applyRow<DeathMarkerEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const DeathMarkerEvent&>(ev);
  if (!isLocalActor(e.actorId)) return;
  // The marker is kept by the character and shown by the UI; either port may be absent without
  // stopping the other.
  if (c) c->setDeathMarker(e.marker);
  if (_ports.ui) _ports.ui->setDeathMarker(e.marker);
}

template <>
void GameWorldSimBridge::applyRow<SpellCastEvent>(const SimEvent& ev) {
  // No actor test is made here: casts by the hero and by others all reach applySpellCast.
  applySpellCast(static_cast<const SpellCastEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<MonsterRangedCastEvent>(const SimEvent& ev) {
  BridgeUi* ui = _ports.ui;
  const auto& e = static_cast<const MonsterRangedCastEvent&>(ev);
  // A cast on a floor that is not presented is dropped before it can leave a threat mark. Without
  // a creatures port no floor is ruled out.
  if (_ports.creatures && !_ports.creatures->shouldPresentFxOnFloor(e.floorId)) return;
  // Only a shot aimed at the hero is noted as a threat, under the monster's id; EntityKilledEvent
  // removes the note by the same id. The effect below is drawn whoever the target is.
  if (isLocalActor(e.targetActorId) && ui) ui->noteOffscreenThreat(e.entityId, e.fromWorldX, e.fromWorldY);
  if (ui) ui->applyMonsterRangedCastFx(e);
}

template <>
void GameWorldSimBridge::applyRow<DebugProgressionAppliedEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const DebugProgressionAppliedEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // Sets the total outright and passes true where the loss row and the snapshot hydration pass
  // false. The element progress follows once the new total is in place.
  c->applyProgression(e.experience, true);
  c->applyElementProgress(e.combatSkills.object());
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<ExperienceLostEvent>(const SimEvent& ev) {
  BridgeCharacter* c = _ports.character;
  const auto& e = static_cast<const ExperienceLostEvent&>(ev);
  if (!isLocalActor(e.actorId) || !c) return;
  // The event gives the total left after the loss; a negative one is held at 0.
  c->applyProgression(std::max<int64_t>(0, e.experienceAfter), false);
  notifyUI();
}

template <>
void GameWorldSimBridge::applyRow<HunterClassAssignedEvent>(const SimEvent& ev) {
  applyHunterClassAssigned(static_cast<const HunterClassAssignedEvent&>(ev));
}

std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::combatRows() {
  // One row per event kind, in static storage so that the span outlives the call. A new handler in
  // this file also needs its row here, as the table is what leads to it.
  static constexpr Row rows[] = {
      {EntityKilledEvent::kKind, &GameWorldSimBridge::applyRow<EntityKilledEvent>},
      {ActorDamagedEvent::kKind, &GameWorldSimBridge::applyRow<ActorDamagedEvent>},
      {EntityDamagedEvent::kKind, &GameWorldSimBridge::applyRow<EntityDamagedEvent>},
      {ActorHealedEvent::kKind, &GameWorldSimBridge::applyRow<ActorHealedEvent>},
      {MonsterHealedEvent::kKind, &GameWorldSimBridge::applyRow<MonsterHealedEvent>},
      {ActorRevivedEvent::kKind, &GameWorldSimBridge::applyRow<ActorRevivedEvent>},
      {GoldDroppedOnDeathEvent::kKind, &GameWorldSimBridge::applyRow<GoldDroppedOnDeathEvent>},
      {ExperienceGrantedEvent::kKind, &GameWorldSimBridge::applyRow<ExperienceGrantedEvent>},
      {ActorShieldEvent::kKind, &GameWorldSimBridge::applyRow<ActorShieldEvent>},
      {CombatStatusEvent::kKind, &GameWorldSimBridge::applyRow<CombatStatusEvent>},
      {FinalTrapStatusEvent::kKind, &GameWorldSimBridge::applyRow<FinalTrapStatusEvent>},
      {UniquePassiveCooldownEvent::kKind, &GameWorldSimBridge::applyRow<UniquePassiveCooldownEvent>},
      {RiteStackStatusEvent::kKind, &GameWorldSimBridge::applyRow<RiteStackStatusEvent>},
      {MomentumStatusEvent::kKind, &GameWorldSimBridge::applyRow<MomentumStatusEvent>},
      {StunProtectionEvent::kKind, &GameWorldSimBridge::applyRow<StunProtectionEvent>},
      {SpellCooldownsResetEvent::kKind, &GameWorldSimBridge::applyRow<SpellCooldownsResetEvent>},
      {FightStatusEvent::kKind, &GameWorldSimBridge::applyRow<FightStatusEvent>},
      {CombatStateEvent::kKind, &GameWorldSimBridge::applyRow<CombatStateEvent>},
      {DeathMarkerEvent::kKind, &GameWorldSimBridge::applyRow<DeathMarkerEvent>},
      {SpellCastEvent::kKind, &GameWorldSimBridge::applyRow<SpellCastEvent>},
      {MonsterRangedCastEvent::kKind, &GameWorldSimBridge::applyRow<MonsterRangedCastEvent>},
      {DebugProgressionAppliedEvent::kKind, &GameWorldSimBridge::applyRow<DebugProgressionAppliedEvent>},
      {ExperienceLostEvent::kKind, &GameWorldSimBridge::applyRow<ExperienceLostEvent>},
      {HunterClassAssignedEvent::kKind, &GameWorldSimBridge::applyRow<HunterClassAssignedEvent>},
  };
  return rows;
}

}  // namespace vorthune
