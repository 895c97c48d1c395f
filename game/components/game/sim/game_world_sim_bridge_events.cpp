// The one door through which simulation events reach the client world, and
// its handlers.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "components/game/authoritative_motion_buffer.h"
#include "components/game/creatures/actor_damaged_crowd_control.h"
#include "components/game/creatures/monster_visual_sync.h"
#include "components/game/items/gold_pile.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/map/map_layer.h"
#include "components/game/lighting/drain_presentation.h"
#include "components/game/sfx/screen/impact_feedback.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "core/game_ids.h"
#include "sim/quests/passage_catalog.h"
#include "sim/actor_healed_apply.h"
#include "sim/combat/combat_timers.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_payloads.h"

namespace vorthune {

namespace {

// An event without an element name yields nullopt, and fromName is consulted only when a name was
// sent.
std::optional<DamageElement> eventsElementNamed(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return damage_element::fromName(*name);
}

// The lenient integer parse of a door key part.
std::optional<int64_t> eventsParseInt(const std::string& s) {
  // Empty text and anything longer than 19 characters, sign included, is refused before a digit is
  // read.
  if (s.empty() || s.size() > 19) return std::nullopt;
  // A leading minus is skipped here and applied at the end. For "-12" the loop starts at index 1,
  // builds 1 and then 12, and the return negates it. A lone "-" has no digit left and is refused
  // by the next check.
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    // One foreign character refuses the whole text, so "12a", "+5" and " 7" give nullopt rather
    // than a partial number.
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

}  // namespace

// Tests a snapshot's numbers before use: the id must not be empty, both target tiles must lie
// inside the limit, and the optional start tiles are checked one by one when present. A missing
// start tile is no reason to refuse.
bool GameWorldSimBridge::npcSnapshotUsable(const NpcSnapshotEvent& e) {
  // Far beyond any floor; keeps tile x 16 well inside exact doubles.
  constexpr int64_t kTileLimit = int64_t(1) << 24;
  // The bounds are exclusive at 2^24 = 16777216. A tile of 16777215 passes and comes to 268435440
  // after the multiplication by 16, which a double holds exactly.
  auto tileOk = [](int64_t v) { return v > -kTileLimit && v < kTileLimit; };
  if (e.npcId.empty() || !tileOk(e.tileX) || !tileOk(e.tileY)) return false;
  if ((e.fromTileX && !tileOk(*e.fromTileX)) || (e.fromTileY && !tileOk(*e.fromTileY))) return false;
  // NaN and infinity are refused by isfinite, negative speeds by the comparison. A speed of 0
  // passes.
  return std::isfinite(e.speed) && e.speed >= 0;
}

// Builds the key under which a door's state is remembered, such as "7/12/30" for floor 7, tile 12,
// 30. parseDoorOverlayKey reads this form back, so the separator and the order of the parts must
// change in both together.
std::string GameWorldSimBridge::doorOverlayKey(int64_t floorId, int64_t x, int64_t y) {
  return std::to_string(floorId) + "/" + std::to_string(x) + "/" + std::to_string(y);
}

std::optional<std::array<int64_t, 3>> GameWorldSimBridge::parseDoorOverlayKey(const std::string& key) {
  std::array<int64_t, 3> out{};
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    const size_t slash = key.find('/', start);
    // The first two parts must be followed by a slash and the third must not. "7/12" fails at the
    // second part and "7/12/30/1" at the third, so exactly three parts are accepted.
    if ((part < 2) != (slash != std::string::npos)) return std::nullopt;
    auto v = eventsParseInt(key.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
    if (!v) return std::nullopt;
    out[static_cast<size_t>(part)] = *v;
    // After the third part slash is npos and this sum wraps to 0, but the loop has ended by then
    // and the value is not used.
    start = slash + 1;
  }
  return out;
}

// ---- the dispatch ----------------------------------------------------------------------

void GameWorldSimBridge::applyEvents(const std::vector<SimEventPtr>& events) {
  // An empty batch leaves at once, without the collision sync at the end.
  if (events.empty()) return;
  const bool offline = !connected();
  // A world server's batch sounds whole from the replication, before the
  // kinds it presents itself are taken out of what reaches here.
  if (offline && _ports.hud) _ports.hud->playSounds(events);
  // The world model mirrors the ground loot the client shows.
  _world.applyGroundLootEvents(events);
  // The handlers run in the order this helper returns, while the sounds, the ground loot and
  // localEvents receive the batch as it came in. Null entries are skipped here.
  for (const auto& e : entityDamageBeforeEntityKilled(events))
    if (e) dispatch(*e);
  // The world port hears of the batch after every handler has run, so it finds the character and
  // the creatures already changed. The collision sync follows last for the same reason: it has to
  // see the positions the whole batch produced.
  if (offline && _ports.world) _ports.world->localEvents(events);
  syncDynamicCollisionToPresentation();
}

// Places an actor in the collision index. An empty id is ignored, and so is the player's own
// collision actor, whose position must not be overwritten from here.
void GameWorldSimBridge::claimActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y) {
  if (actorId.empty() || isOwnCollisionActor(actorId)) return;
  _collisionIndex.reconcileActor(actorId, floorId, x, y);
}

const GameWorldSimBridge::RowTable& GameWorldSimBridge::rowTable() {
  // The table is built on the first call and shared by all bridges afterwards. It starts with null
  // handlers, each family of rows fills its own slots, and a kind without a row stays null, which
  // dispatch takes as nothing to do.
  static const RowTable table = [] {
    RowTable t{};
    for (auto family : {presenceRows(), instanceRows(), combatRows(), itemsRows(), economyRows(), buildRows(),
                        questRows(), socialRows(), worldRows()})
      for (const Row& row : family) {
        auto& slot = t[static_cast<size_t>(row.kind)];
        // Two rows for one kind would let the order of the families decide which handler runs. The
        // throw turns such a mistake into a failure on the first use of the table.
        if (slot) throw std::logic_error("event kind with two rows: " + std::string(simEventWireType(row.kind)));
        slot = row.apply;
      }
    return t;
  }();
  return table;
}

void GameWorldSimBridge::dispatch(const SimEvent& ev) {
  const auto i = static_cast<size_t>(ev.kind());
  // The kind is the index into the table. A kind past its end or without a handler is ignored
  // without a message.
  if (i < _rows.size() && _rows[i]) (this->*_rows[i])(ev);
}

std::optional<std::string> GameWorldSimBridge::uiState(const SimEvent& e) {
  return _ports.ui ? _ports.ui->applyToState(e) : std::nullopt;
}

// Lets a caller pass on an optional refusal text directly, as applyLocalMoveRejected does with the
// activity cooldown; nullopt shows nothing.
void GameWorldSimBridge::bannerIf(const std::optional<std::string>& text, double seconds) {
  if (text) banner(*text, seconds);
}

// ---- combat ----------------------------------------------------------------------------

void GameWorldSimBridge::applyActorDamaged(const ActorDamagedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c || !isLocalActor(e.actorId)) return;  // remote players: their replication presents them
  // The protection outlasts the status by 4 seconds and is capped at 30: a status of 2 gives 6,
  // one of 40 gives 30, a negative one counts as 0 and gives 4. It is raised before the dying
  // check, so a dying character receives it too.
  if (shouldApplyStunProtectionFromActorDamage(e, actorIdForLocal()))
    c->raiseStunProtection(std::min(30.0, std::max(0.0, e.statusSeconds) + 4.0));
  if (c->dying()) return;
  // A lethal hit from the batch of the last revive or before it is stale.
  if (connected() && e.hp <= 0 && c->hitPoints() > 0 && _ports.session && _localReviveTick &&
      _ports.session->batchTick() <= *_localReviveTick)
    return;
  // The upper bound is itself held at 0 or more because std::clamp is undefined when its upper
  // bound lies below the lower one.
  c->setHitPoints(std::clamp<int64_t>(e.hp, 0, std::max<int64_t>(0, c->maxHitPoints())));
  if (e.mana) c->setMana(std::clamp<int64_t>(*e.mana, 0, std::max<int64_t>(0, c->maxMana())));
  // Just a flag that is present and false takes the shield away. An absent flag says nothing about
  // the shield and leaves it as it is.
  if (e.magicShieldActive && !*e.magicShieldActive) c->clearMagicShield();
  if (e.damageDealt > 0) {
    // The number shown is the full damage; the screen feedback below is held to the character's
    // maximum. A hit of 500 on a maximum of 120 shows 500 and is felt as 120 of 120.
    c->showDamage(e.damageDealt, e.element, e.manaPaid >= 1);
    const int64_t maxHp = c->maxHitPoints();
    ImpactFeedback::playerHit(std::clamp<int64_t>(e.damageDealt, 0, std::max<int64_t>(0, maxHp)), maxHp);
  }
  // Death is tested on both the event and the clamped result, so a character whose maximum is 0
  // also dies here. Otherwise a hit counts as an attack if an entity or another actor caused it;
  // damage the hero did to himself does not.
  if (e.hp < 1 || c->hitPoints() < 1) c->beginDeath(&e);
  else if (e.sourceEntityId != 0 || (e.sourceActorId && !isLocalActor(*e.sourceActorId)))
    c->onAttacked(e.sourceEntityId);
  applyCrowdControlFromActorDamagedEvent(*c, e);
  if (_ports.hud) {
    _ports.hud->notifyVitals();
    _ports.hud->notifyStatus();
  }
}

void GameWorldSimBridge::refreshLocalFightStatusFromPvpHit(const ActorDamagedEvent& e) {
  // Ids that begin with "vp-" never refresh the fight status; rfind with position 0 is a plain
  // prefix test.
  if (!_ports.character || e.actorId.rfind("vp-", 0) == 0) return;
  // Both questions must be answered yes: the status rule has to accept the source and the target,
  // and the world has to count the two as an open world pair. The local player goes by the fixed
  // id "local" in both.
  if (FightStatusAuthority::shouldRefreshFor("local", e.sourceActorId, e.sourceEntityId, e.actorId) &&
      _world.isOpenWorldPlayerPair("local", e.actorId))
    _ports.character->applyFightStatus(120);
}

void GameWorldSimBridge::applyEntityDamaged(const EntityDamagedEvent& e) {
  BridgeMonster* m = _ports.creatures ? _ports.creatures->findMonster(e.entityId) : nullptr;
  // A monster the client does not hold still gives impact feedback, since its floor cannot be
  // compared. One known to be on another floor gives none.
  if (e.damageDealt > 0 && (!m || m->floorId() == currentFloorId())) {
    ImpactFeedback::monsterHit(e.sourceActorId && isLocalActor(*e.sourceActorId), e.crit);
    // The local character's drain state decides, whoever landed the hit.
    if (_ports.character && _ports.creatures)
      _ports.character->noteDrainHit(actorIdForLocal(), e.element, e.spellId, _ports.creatures->hitPoint(e.entityId));
  }
  if (!m || m->dead()) return;
  if (m->floorId() == currentFloorId()) {
    // The shatter needs real damage, a frozen monster and stun time left. It ends the freeze
    // before the hit itself is presented.
    if (e.damageDealt > 0 && m->frozen() && m->remainingStunSeconds() > 0) m->endFreezeWithShatter();
    m->presentDamage(e.damageDealt, e.element, e.crit);
  }
  // Crowd control is applied on every floor, unlike the presentation above, so a living monster
  // out of sight keeps the right state.
  applyCrowdControlFromEntityDamagedEvent(*m, e);
}

// Tells a drain's return from other heals: the local hero must be the source and no item may be
// involved. A heal without a spell id counts as leech, one with an id only if it is among the four
// drain spells below.
bool GameWorldSimBridge::isOwnLeechHeal(const ActorHealedEvent& e) const {
  if (!e.sourceActorId || !isLocalActor(*e.sourceActorId) || (e.itemClassId && *e.itemClassId > 0)) return false;
  if (!e.spellId) return true;
  switch (*e.spellId) {
    case DrainPresentation::kLifeDrain:
    case DrainPresentation::kConsumeSoul:
    case DrainPresentation::kBloodAura:
    case DrainPresentation::kManaDrainField: return true;
    default: return false;
  }
}

void GameWorldSimBridge::applyLocalActorHealed(const ActorHealedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c || !isLocalActor(e.actorId)) return;
  const HealedVitals v =
      resolveActorHealedVitals(c->mana(), c->maxHitPoints(), c->maxMana(), e.hp, e.mana, e.maxHp, e.maxMana);
  // The old values are read before the setters run, because the leech gain is the difference: 80
  // hit points raised to 95 hold back a gain of 15.
  const int64_t hpBefore = c->hitPoints(), manaBefore = c->mana();
  c->setMaxHitPoints(v.maxHp);
  c->setHitPoints(v.hp);
  c->setMaxMana(v.maxMana);
  c->setMana(v.mana);
  c->refreshAttackSpeed();
  if (_ports.ui) _ports.ui->presentHeroHealed(e);
  if (isOwnLeechHeal(e)) {
    // The swarm's landing shows the gain; the views rebuild then, if the
    // bridge (and with it its hud) still lives.
    std::weak_ptr<bool> alive = _alive;
    // The callback may run after the bridge is gone. The weak pointer is therefore tested first,
    // and the short circuit keeps this from being touched when the lock fails.
    c->holdLeechGain(actorIdForLocal(), v.hp - hpBefore, v.mana - manaBefore, [this, alive] {
      if (alive.lock() && _ports.hud) _ports.hud->notifyVitals();
    });
  }
  if (e.clearCrowdControl) c->clearCrowdControl();
  if (e.itemClassId && *e.itemClassId > 0) {
    std::vector<std::pair<int64_t, int64_t>> stacks;
    // One pair is pushed for each bag entry, count first and class id second, so the index found
    // below is valid for the bag itself. Skipping an entry here would consume the wrong stack.
    for (const auto& i : c->inventory().items) stacks.emplace_back(i->count(), i->classId);
    const int64_t index = indexOfInventoryStackToConsume(stacks, *e.itemClassId);
    // A negative index means no stack was chosen and nothing is consumed. The cooldown starts in
    // either case, because the authority has already granted the heal.
    if (index >= 0) c->inventory().consumeStackAt(static_cast<size_t>(index));
    potionCooldown().start();
    notifyUI();
    return;
  }
  if (_ports.hud) {
    _ports.hud->notifyVitals();
    _ports.hud->notifyStatus();
  }
}

void GameWorldSimBridge::applyMonsterHealed(const MonsterHealedEvent& e) {
  BridgeMonster* m = _ports.creatures ? _ports.creatures->findMonster(e.entityId) : nullptr;
  if (!m || m->dying() || m->dead()) return;
  // A heal event that leaves no hit points is treated as a death notice, and no heal is presented.
  if (e.hp <= 0) {
    m->beginDeath();
    return;
  }
  const auto [hp, maxHp] = authoritativeMonsterVitals(e.hp, e.maxHp);
  // The amount is worked out from the monster's present hit points, so it must be computed before
  // setVitals replaces them.
  const int64_t amount = monsterHealPresentationAmount(e.hp, e.maxHp, m->hitPoints());
  m->setVitals(hp, maxHp);
  if (m->floorId() == currentFloorId()) m->presentHeal(amount);
}

void GameWorldSimBridge::applyActorRevived(const ActorRevivedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c || !isLocalActor(e.actorId)) return;
  // applyLocalMoveRejected feeds this guard. Clearing it keeps rejections noted during the last
  // death from counting against the revived hero.
  _deadRejectGuard.reset();
  if (c->dying()) {
    c->reviveFromAuthority(e.hp, e.mana, e.maxHp, e.maxMana, e.tileX, e.tileY);
  } else {
    // A living character's maxima only grow.
    if (e.maxHp > c->maxHitPoints()) c->setMaxHitPoints(e.maxHp);
    // The maximum is raised before this clamp. With an old maximum of 100 and an event of 140 out
    // of 150, the hero gets 140; clamped first, he would stop at 100.
    c->setHitPoints(std::clamp<int64_t>(e.hp, 0, c->maxHitPoints()));
    if (e.maxMana > 0) c->setMaxMana(e.maxMana);
    c->setMana(std::clamp<int64_t>(e.mana, 0, std::max<int64_t>(0, c->maxMana())));
    notifyUI();
  }
  // The revival's floor is where the authority put the hero: a timed
  // revival takes it home from the floor it fell on, an arena defeat out to
  // the heights, and the client follows in both modes (a world server sends
  // no travel with an arena defeat; after a "Start over" or a server travel
  // the hero already stands there). Only after the hero stands up: a change
  // to a floor kept built runs through at once, writing the hero into the
  // simulation and the save, and a hero still lying dead would undo the
  // revival there.
  if (e.floorId != currentFloorId() && _ports.shownMap) _ports.shownMap->changeFloor(e.floorId, e.tileX, e.tileY);
}

// Chooses the step from two flags, whether the monster is already dying and whether its death has
// finished, so repeated lethal news can begin the death, retry its end or do nothing.
void GameWorldSimBridge::applyLethalMonsterDeath(BridgeMonster& m) {
  switch (lethalMonsterDeathAction(m.dying(), m.deathFinished())) {
    case LethalMonsterDeathAction::beginDeath: m.beginDeath(); break;
    case LethalMonsterDeathAction::retryFinishDeath: m.finishDeath(); break;
    case LethalMonsterDeathAction::ignore: break;
  }
}

void GameWorldSimBridge::applyEntitySnapshot(const EntitySnapshotEvent& e) {
  // The collision index is brought up to date before any port is asked, so it follows monsters
  // that the client does not show as well.
  _collisionIndex.reconcileMonster(e.alive && e.hp > 0, e.entityId, e.floorId, tileOfWorld(e.worldX),
                                   tileOfWorld(e.worldY));
  // The hero's own living summon: a recast of the summon spell then
  // dismisses it instead of waiting out the cooldown.
  if (BridgeCharacter* c = _ports.character; c && e.alive && e.disposition.summonId &&
                                             e.disposition.ownerActorId == actorIdForLocal())
    c->setActiveSummon(e.entityId);
  if (!_ports.creatures) return;
  BridgeMonster* m = _ports.creatures->findMonster(e.entityId);
  if (!m) {
    // The client creates a missing monster itself only offline, when the bridge is not told to
    // leave gaps, and only for a living one on the shown floor. Online the snapshot is dropped
    // here.
    if (!connected() && !_leaveMissingMonsters && e.alive && e.hp >= 1 && e.floorId == currentFloorId())
      _ports.creatures->spawnMonsterFromSnapshot(e);
    return;
  }
  if (m->spriteId() != e.spriteId) return;  // another monster under a reused id
  if (m->dead()) return;
  if (!m->dying() && (!e.alive || e.hp < 1)) {
    applyLethalMonsterDeath(*m);
    return;
  }
  // A monster that is already dying is finished whatever the snapshot says. One reporting 30 hit
  // points does not bring it back to its feet.
  if (m->dying()) {
    m->finishDeath();
    return;
  }
  const auto [hp, maxHp] = authoritativeMonsterVitals(e.hp, e.maxHp);
  m->setVitals(hp, maxHp);
  // Every snapshot names whom the monster belongs to: a summon stays its
  // owner's through hits, ticks and pulls, and a floor built again seeds it so.
  m->setDisposition(e.disposition);
  // The old floor must be read before setFloorId, because the choice of movement below compares it
  // with the new one.
  const int64_t previousFloor = m->floorId();
  m->setFloorId(e.floorId);
  // A monster that turned without a step (to swing, or when it stops) shows it.
  if (e.dirX != 0 || e.dirY != 0) m->faceGrid(e.dirX, e.dirY);
  // An unusable position ends the handler late on purpose of order: vitals, owner, floor and
  // facing are already applied, and just the movement is left out.
  if (!std::isfinite(e.worldX) || !std::isfinite(e.worldY)) return;
  const bool ownedSummon = e.disposition.ownerActorId && e.disposition.summonId;
  switch (snapshotPoseVisualKind(previousFloor, ownedSummon, e.fromX, e.fromY, e.moving, e.floorId, m->worldX(),
                                 m->worldY(), e.worldX, e.worldY, e.forceLongSlide)) {
    case SnapshotPoseVisualKind::vitalsOnly: break;
    case SnapshotPoseVisualKind::gridStep: applyMonsterGridStepSnapshot(*m, e); break;
    // A jump, a pull or a new floor: it stands on its tile at once.
    case SnapshotPoseVisualKind::snap:
    case SnapshotPoseVisualKind::longSlide: m->relocate(e.worldX, e.worldY); break;
  }
}

// Turns a snapshot into one step for the monster's own motion playback. A missing start coordinate
// falls back to where the monster stands now, each axis by itself, and a speed of 0 or less to its
// usual walking speed.
void GameWorldSimBridge::applyMonsterGridStepSnapshot(BridgeMonster& m, const EntitySnapshotEvent& e) {
  AuthoritativeMotionSample step;
  step.sequence = e.motionSequence;
  step.tick = double(e.simulationTick);
  step.floorId = e.floorId;
  step.fromX = e.fromX.value_or(m.worldX());
  step.fromY = e.fromY.value_or(m.worldY());
  step.toX = e.worldX;
  step.toY = e.worldY;
  step.speed = e.speed > 0 ? e.speed : m.walkSpeed();
  step.authoritative = true;
  m.playGridStep(step);
}

// ---- movement ----------------------------------------------------------------------------

void GameWorldSimBridge::applyLocalMoveRejected(const MoveRejectedEvent& e) {
  BridgeCharacter* c = _ports.character;
  // Only the local player's own rejections touch the character: a bot's
  // refused step on the same floor must never snap the player.
  if (!c || !isLocalActor(e.actorId)) return;
  const std::string& r = e.reason;
  static const std::string kLevel = "level_required:";
  if (r.rfind(kLevel, 0) == 0) {
    // "level_required:40" shows "Level 40 required". If the rest is no number, no banner appears,
    // and the other reasons are not tried because the prefix has already matched.
    if (auto n = eventsParseInt(r.substr(kLevel.size()))) banner("Level " + std::to_string(*n) + " required");
  } else if (r == "fight_status") {
    banner("Cannot change zones while fight status is active.");
  } else if (r == "activity_item_required") {
    banner("You need the required item to start this activity.");
  } else if (r == "instance_cooldown") {
    banner("That dungeon is not ready yet.");
  } else if (r == "activity_cooldown") {
    if (_ports.ui) bannerIf(_ports.ui->activityCooldownRefusal());
  } else if (std::optional<std::string> sealed = PassageCatalog::sealedMessage(r)) {
    banner(*sealed);
  }
  // Online the hero may stand on the wrong floor: it goes where the server has it.
  if (connected() && e.floorId != currentFloorId()) {
    if (_ports.shownMap) _ports.shownMap->changeFloor(e.floorId, e.tileX, e.tileY);
    // The floor change already carries the right tile, so neither the death guard nor the position
    // correction runs for this rejection.
    return;
  }
  const int64_t now = _ports.session ? _ports.session->nowMicros() : 0;
  // When the guard decides that these rejections mean a death the client missed, the hero dies
  // here. There is no damage event to show, hence the null argument.
  if (_deadRejectGuard.note(c->hitPoints(), c->dying(), now, r)) {
    c->setHitPoints(0);
    c->beginDeath(nullptr);
    return;
  }
  if (shouldApplyLocalMoveRejected(c->hitPoints(), e.floorId, c->dying(), currentFloorId(), r))
    c->applyAuthorityMoveRejected(e.floorId, e.moveSeq, r, e.tileX, e.tileY);
}

// ---- doors -------------------------------------------------------------------------------

void GameWorldSimBridge::applyDoorToggled(const DoorToggledEvent& e) {
  // The state is remembered for every floor, though the map is written just for the shown one.
  // applyLiveDoorsToCurrentMap later replays what was kept for the others.
  _doorOverlays.set(doorOverlayKey(e.floorId, e.tileX, e.tileY), e.gid);
  if (e.floorId == currentFloorId()) writeDoorGidToMap(e.tileX, e.tileY, e.gid);
}

// Moves a door between the map layers: an open one goes to the overlay and frees the obstacle
// tile, a closed one goes into the obstacles and blocks it. Without a shown map or outside its
// bounds nothing is written.
void GameWorldSimBridge::writeDoorGidToMap(int64_t x, int64_t y, int64_t gid) {
  if (!_ports.shownMap) return;
  std::shared_ptr<MapLayer> obstacles = _ports.shownMap->obstaclesLayer();
  if (!obstacles || !obstacles->inBounds(x, y)) return;
  const int64_t old = obstacles->tryValueAt(x, y).value_or(0);
  std::shared_ptr<MapLayer> items = _ports.shownMap->itemsLayer();
  std::shared_ptr<MapLayer> overlay = _ports.shownMap->overlayLayer();
  // Old door tiles are cleared from both layers first, or the previous state would stay visible
  // beside the new one. Other tiles at that place are left alone.
  for (const auto& layer : {items, overlay})
    if (layer && layer->inBounds(x, y) && isDoorGid(layer->tryValueAt(x, y).value_or(0))) layer->writeAt(x, y, 0);
  if (isOpenDoorGid(gid)) {
    if (overlay && overlay->inBounds(x, y)) overlay->writeAt(x, y, gid);
    // Walkable markers (-1, -2) stay: they belong to the map, not the door.
    if (old != -1 && old != -2) obstacles->writeAt(x, y, 0);
  } else if (isClosedDoorGid(gid)) {
    // Never over a wall or a fixed marker (-1, -2, -5).
    if (old == 0 || isDoorGid(old) || old == -3 || old == -4) obstacles->writeAt(x, y, gid);
  }
}

// Replays the doors of a floor onto the map. The writes always go to the shown map, so a floorId
// passed in must be the floor that map belongs to.
void GameWorldSimBridge::applyLiveDoorsToCurrentMap(std::optional<int64_t> floorId) {
  const int64_t floor = floorId.value_or(currentFloorId());
  for (auto it = _doorOverlays.begin(); it != _doorOverlays.end(); ++it) {
    auto parsed = parseDoorOverlayKey(it.key());
    if (parsed && (*parsed)[0] == floor) writeDoorGidToMap((*parsed)[1], (*parsed)[2], it.value());
  }
  // The world's own doors come as gid, x, y. They fill in just the tiles without a remembered
  // toggle, so the latest toggle wins over the world's list.
  for (const auto& d : _world.doorsOnFloor(floor))
    if (!_doorOverlays.contains(doorOverlayKey(floor, d[1], d[2]))) writeDoorGidToMap(d[1], d[2], d[0]);
}

// ---- items -------------------------------------------------------------------------------

std::vector<ItemPtr> GameWorldSimBridge::collectLocalItemReusePool() {
  // Gathers the item objects of the bag and the equipment, which lets a sync keep existing
  // objects. It must be called before either container is emptied, or there is nothing left to
  // reuse.
  std::vector<ItemPtr> pool;
  if (!_ports.character) return pool;
  for (const auto& i : _ports.character->inventory().items)
    if (i) pool.push_back(i);
  for (const auto& i : _ports.character->equipment().slots)
    if (i) pool.push_back(i);
  return pool;
}

ItemPtr GameWorldSimBridge::resolveItemFromSnapshot(const HeadlessInventoryEntry& s, std::vector<ItemPtr>& pool) {
  if (ItemPtr kept = takeReusableItem(pool, s)) return kept;
  return itemFromInventorySnapshot(s);
}

void GameWorldSimBridge::applyEquipmentChanged(const EquipmentChangedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c) return;
  // The bag and the equipment draw from this one pool, so an item moved from the bag to a slot can
  // keep its object.
  std::vector<ItemPtr> pool = collectLocalItemReusePool();
  Inventory& bag = c->inventory();
  bag.items.clear();
  for (const auto& s : e.inventory)
    if (ItemPtr item = resolveItemFromSnapshot(s, pool)) bag.addItem(item);
  std::map<int64_t, ItemPtr> bySlot;
  // A slot named twice keeps the later item, and an entry that yields no item leaves its slot out
  // of the new set.
  for (const auto& [slot, s] : e.equipment)
    if (ItemPtr item = resolveItemFromSnapshot(s, pool)) bySlot[slot] = item;
  c->equipment().replaceAllFromAuthority(bySlot);
  c->onEquipmentChange();
  notifyUI();
}

// Replaces the bag and leaves the equipment in place. It does not call notifyUI; applyShopPurchase
// does so once gold and coins are set as well.
void GameWorldSimBridge::applyAuthoritativeInventory(const std::vector<HeadlessInventoryEntry>& snapshots) {
  BridgeCharacter* c = _ports.character;
  if (!c) return;
  std::vector<ItemPtr> pool = collectLocalItemReusePool();
  c->inventory().items.clear();
  for (const auto& s : snapshots)
    if (ItemPtr item = resolveItemFromSnapshot(s, pool)) c->inventory().addItem(item);
  c->onEquipmentChange();
}

void GameWorldSimBridge::applyBagInventory(const std::vector<HeadlessInventoryEntry>& snapshots) {
  BridgeCharacter* c = _ports.character;
  if (!c) return;
  // The pool holds just the bag here, so worn items cannot be pulled into it.
  std::vector<ItemPtr> pool = c->inventory().items;
  c->inventory().items.clear();
  for (const auto& s : snapshots)
    if (ItemPtr item = resolveItemFromSnapshot(s, pool)) c->inventory().addItem(item);
  notifyUI();
}

void GameWorldSimBridge::applyLootGranted(const LootGrantedEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c || !isLocalActor(e.actorId)) return;
  // The world model takes the grant first: what the client bag refuses is
  // still held by the world, never lost.
  if (authority() && !connected()) _world.applyToWorld(e);
  if (e.isCurrency()) {
    const int64_t coin = e.currencyItemClassId.value_or(e.itemClassId);
    // A currency amount is credited in the metal of its coin class. If there is none, the plain
    // gold field is credited instead; with both below 1 nothing is added.
    if (e.currencyAmount >= 1) c->pickupCurrency(e.currencyAmount, GoldPile::metalForClassId(coin));
    else if (e.gold >= 1) c->pickupCurrency(e.gold, CurrencyMetal::gold);
    notifyUI();
    return;
  }
  if (e.itemClassId <= 0) return;
  ItemFactory::Options o;
  o.count = e.count;
  o.enhanceLevel = e.enhanceLevel;
  o.materialTier = e.materialTier;
  o.attackElement = eventsElementNamed(e.attackElement);
  ItemPtr item = ItemFactory::create(e.itemClassId, false, o);
  std::optional<std::string> instanceId = e.itemInstanceId;
  // An item without an id gets a fresh one before the fields are applied. The same id also goes
  // into the refused entry below, so both describe one item.
  if (!instanceId || instanceId->empty())
    instanceId = HeadlessInventoryEntry::instantiate(e.itemClassId, {}).itemInstanceId;
  applyItemFieldsFromAuthoritySnapshot(*item, e.count, e.enhanceLevel, instanceId, e.materialTier,
                                       e.wearRemainingSeconds, e.appliedShardClassIds, e.craft);
  item->setCraft(e.craft);
  Equipment& gear = c->equipment();
  const ItemPtr ammoSlot = gear.at(Equipment::kAmmoSlot);
  if (dynamic_cast<Ammunition*>(item.get()) &&
      items::ammoGrantGoesToAmmoSlot(ammoSlot ? std::optional<int64_t>(ammoSlot->classId) : std::nullopt,
                                     e.itemClassId)) {
    gear.addItem(Equipment::kAmmoSlot, item);
  } else if (!c->inventory().addItem(item) && authority() && !connected()) {
    HeadlessInventoryEntry kept = HeadlessInventoryEntry::instantiate(
        e.itemClassId, {.itemInstanceId = instanceId, .count = e.count, .enhanceLevel = e.enhanceLevel,
                        .materialTier = e.materialTier, .attackElement = e.attackElement,
                        .boundPlayerName = e.boundPlayerName, .craft = e.craft,
                        .wearRemainingSeconds = e.wearRemainingSeconds});
    kept.appliedShardClassIds = e.appliedShardClassIds;
    _refusedGrants.push_back(std::move(kept));
  }
  c->showJewelPickup(e.count, e.itemClassId);
  notifyUI();
}

void GameWorldSimBridge::applyShopPurchase(const ShopPurchaseEvent& e) {
  BridgeCharacter* c = _ports.character;
  if (!c || !isLocalActor(e.actorId)) return;
  if (e.inventory) {
    // With an inventory in the event, bag, gold and coins are set to the authority's totals. The
    // local reckoning further down must not run as well, or the price would be paid twice.
    applyAuthoritativeInventory(*e.inventory);
    if (e.goldAfter) c->setGold(*e.goldAfter);
    if (e.currencyId == "vyreCoins" && e.currencyAfter) c->setVyreCoins(*e.currencyAfter);
    notifyUI();
    return;
  }
  if (c->gold() < e.goldSpent) return;
  // All or nothing: every line must find room before any is added, or the
  // next sync would hand out the earlier lines for free.
  std::vector<ItemPtr> bought;
  for (const auto& line : e.items) {
    ItemFactory::Options o;
    o.count = line.count;
    if (line.attackElement) o.attackElement = damage_element::fromName(*line.attackElement);
    bought.push_back(ItemFactory::create(line.itemClassId, false, o));
  }
  Inventory& bag = c->inventory();
  // The loop below rehearses the purchase against this count without touching the bag. With one
  // free slot, two lines of the same new stackable item fit, since the second joins the first; a
  // further, different item takes the count to -1 and cancels the whole purchase.
  int64_t freeSlots = bag.capacity - static_cast<int64_t>(bag.items.size());
  std::vector<const Item*> appended;
  for (const auto& item : bought) {
    if (bag.canMerge(*item)) continue;
    const bool mergesIntoBought = item->stacks() && std::any_of(appended.begin(), appended.end(), [&](const Item* a) {
                                    return typeid(*a) == typeid(*item) && a->classId == item->classId;
                                  });
    if (mergesIntoBought) continue;
    if (--freeSlots < 0) return;
    appended.push_back(item.get());
  }
  for (const auto& item : bought) bag.addItem(item);
  // Payment comes after the last item is in the bag, so the early returns above leave gold and
  // coins as they were.
  c->setGold(c->gold() - e.goldSpent);
  if (e.currencyId == "vyreCoins") c->setVyreCoins(c->vyreCoins() - e.currencySpent);
  notifyUI();
}

}  // namespace vorthune
