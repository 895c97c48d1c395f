// Hits on players and monsters: the one path every point of damage to a
// player takes (weakening, defender reduction, immunity, blocks, shared
// fate, wards, the mana split, the overheal shield, deny death, rebirth and
// death), the damage to monsters and the hit credit of who dealt it.
#include <algorithm>
#include <limits>

#include "core/numbers.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/death_marker.h"
#include "sim/combat/heal_math.h"
#include "sim/door_authority.h"
#include "sim/items/item_ports.h"
#include "sim/progression/skill_loadout.h"
#include "sim/quests/arena_authority.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/progression/build_forge_port.h"

namespace vorthune {

namespace {

// The reach is exclusive, because both users reject a distance equal to it: a guardian 3 tiles
// away helps and one 4 tiles away does not.
constexpr double kSharedFateReachTiles = 4;
constexpr double kDenyDeathGraceSeconds = 2.0;
constexpr double kDeathRevivalSeconds = 60.0;

// The door rules push monsters off a closing door through the world model.
class MonsterPusher final : public DoorWorld {
 public:
  explicit MonsterPusher(HeadlessDungeonState& w) : _w(w) {}
  std::vector<SimEventPtr> pushMonstersOffDoorTile(int64_t floorId, int64_t doorX, int64_t doorY, int64_t refX,
                                                   int64_t refY) override {
    return _w.pushMonstersOffDoorTile(floorId, doorX, doorY, refX, refY);
  }

 private:
  HeadlessDungeonState& _w;
};

// Reports a hit that was handled but took nothing. Callers can tell it from an empty result, which
// applyActorHit returns for an unknown victim or for damage that was below 1 before the blocks
// were reached.
ActorHitApply unchanged(const HeadlessActor& a) {
  return ActorHitApply{a.hp, a.maxHp, a.mana, a.maxMana, 0, 0, 0, a.magicShieldActive, false};
}

// A rule that is not installed yields the fallback, so most effects are simply off. The taken
// share of shared fate passes 50 instead.
double portPercent(const HeadlessRulePorts::ActorPercent& f, const HeadlessActor& a, double fallback = 0) {
  return f ? f(a) : fallback;
}

}  // namespace

double HeadlessDungeonState::passiveDamageToManaPercent(const HeadlessActor& a) const {
  return a.skills()->passiveDamageToManaPercent() + portPercent(rules.damageToManaBonusPercent, a);
}

// Checks and starts the cooldown and grants the immunity, but does not heal; applyActorHit
// restores the hit points when this returns true. Call it only when the rebirth is really going to
// happen, as a true result has already spent it.
bool HeadlessDungeonState::tryUniqueRebirth(HeadlessActor& a) {
  const double cd = portPercent(rules.rebirthCooldownSeconds, a);
  if (!(cd > 0)) return false;
  const std::string key = items::accountKey(a.accountId, a.name);
  // The cooldown is judged by the world's clock and stored under the account key, not the actor
  // id. A ready time equal to the present moment counts as ready.
  if (const double* readyAt = rebirthReadyAt.find(key); readyAt && *readyAt > worldSeconds) return false;
  rebirthReadyAt.set(key, worldSeconds + cd);
  notePassiveCooldown(a, "rebirth", true, cd);
  // Takes the longer of the two times, so a rebirth cannot shorten a grace period that is already
  // running.
  a.denyDeathGraceRemaining = std::max(a.denyDeathGraceRemaining, portPercent(rules.rebirthImmunitySeconds, a));
  return true;
}

// The order of the stages is part of the rules, as each works on what the one before left over.
// Events are queued on the world's pending lists, and the return value describes only this victim.
std::optional<ActorHitApply> HeadlessDungeonState::applyActorHit(const std::string& actorId, int64_t damage,
                                                                 const HitOptions& o) {
  if (damage <= 0) return std::nullopt;
  HeadlessActor* victim = actors.find(actorId);
  if (!victim) return std::nullopt;
  HeadlessActor& v = *victim;

  // The attacker's weakening.
  if (o.sourceEntityId != 0) {
    // A monster source takes precedence, and the player source is weakened only when no entity id
    // is given. A source that no longer exists leaves the damage as it was.
    if (const HeadlessMonsterSnapshot* m = monsters.find(o.sourceEntityId)) damage = m->weakenedDamage(damage);
  } else if (o.sourceActorId) {
    if (const HeadlessActor* s = actors.find(*o.sourceActorId)) {
      damage = combat_math::weakenedDamage(damage, s->weakenRemaining, s->weakenPercent);
    }
  }
  if (!v.ready) return unchanged(v);
  damage = combat_math::applyDefenderDamageReduction(damage, {.stoneSkinActive = v.stoneSkinActive});
  if (damage < 1) return std::nullopt;
  damage = applyLastStandReduction(v, damage);
  // The same timer covers the grace after a denied death and the immunity after a rebirth. It is
  // tested before wards, guardians and mana, so a hit inside it costs none of them anything.
  if (v.denyDeathGraceRemaining > 0) return unchanged(v);
  ForgeRites* rites = BuildForgePort::current().rites;
  if (rites && rites->blocksHit(v)) return unchanged(v);
  // The guarding summon takes its share first, the guardian from what is left.
  if (o.sharedFateRedirect)
    damage = redirectToSharedFateGuardian(v, redirectToGuardSummon(v, damage), o.sourceEntityId);
  // The clamp lets a ward lower the damage to 0 but keeps it from raising the damage or turning it
  // negative.
  if (rites) damage = std::clamp<int64_t>(rites->absorbWithWard(v, damage), 0, std::max<int64_t>(damage, 0));
  if (damage <= 0) return unchanged(v);

  // Mana pays its share first (all of it under the magic shield).
  const int64_t percent =
      combat_math::incomingDamageManaSplitPercent(v.magicShieldActive, passiveDamageToManaPercent(v));
  const combat_math::ManaSplit split = combat_math::splitIncomingDamageToMana(damage, v.mana, double(percent));
  v.mana = split.manaLeft;
  int64_t hpPart = split.hpDamage;
  bool shieldBroke = false;
  // The magic shield falls when this hit leaves less than 1 mana. The fact is remembered because
  // the rebound must wait until it is known that the victim survived.
  if (v.magicShieldActive && v.mana < 1) {
    v.magicShieldActive = false;
    shieldBroke = true;
    SkillSpellMods::trackBarkSkin(v, 0);  // the bark holds on after the shield
  }

  int64_t absorbed = 0;
  // Takes what is left after mana has paid. With 30 points left and a shield of 20, the shield
  // absorbs 20 and 10 go on to the hit points.
  if (v.overhealShield >= 1 && hpPart >= 1) {
    absorbed = std::min(v.overhealShield, hpPart);
    hpPart -= absorbed;
    setOverhealShield(v, v.overhealShield - absorbed);
  } else {
    hpPart = std::max<int64_t>(hpPart, 0);
  }

  const int64_t hpBefore = v.hp;
  // The cap comes after mana and shield, so it limits only the loss of hit points. A non-lethal
  // hit of 9 on a player with 5 is cut to 4 and leaves 1.
  if (o.nonLethal) hpPart = std::min(hpPart, std::max<int64_t>(hpBefore - 1, 0));
  const heal_math::DenyDeathAbsorb deny = heal_math::absorbDenyDeathHit(v.denyDeathActive, hpBefore, hpPart);
  // The charge is used up only when it really prevented a death, and the grace then shields
  // against the hits that follow at once.
  if (deny.deathDenied) {
    v.denyDeathActive = false;
    v.denyDeathGraceRemaining = kDenyDeathGraceSeconds;
  }
  v.hp = deny.hpAfter;
  int64_t hpDamage = deny.damageTaken;
  bool reborn = false;
  // Rebirth is tried only if the hit still emptied the hit points after the denial above. The test
  // on hpBefore keeps a further hit on a dead player from spending it.
  if (hpBefore > 0 && v.hp <= 0 && tryUniqueRebirth(v)) {
    // For a maximum of 200 and 30 percent the player returns with 60. The floor of 1 keeps a tiny
    // percentage from leaving the reborn player at 0, which would count as a death below.
    const int64_t heal =
        std::max<int64_t>(roundHalfAway(double(v.maxHp) * portPercent(rules.rebirthHealPercent, v) / 100), 1);
    v.hp = std::clamp<int64_t>(heal, 1, std::max<int64_t>(v.maxHp, 1));
    // The damage is restated as the net loss: falling from 100 and returning at 60 reports 40, and
    // falling from 40 reports 0.
    hpDamage = std::max<int64_t>(hpBefore - v.hp, 0);
    reborn = true;
  }
  // Only the passage from above 0 to 0 is a death, so a hit on a player already down does not run
  // the death steps again.
  const bool died = hpBefore > 0 && v.hp <= 0;
  if (!died) {
    maybeTriggerLastStand(v);
    if (rites) rites->raiseBulwark(*this, v);
    if (shieldBroke && rites) rites->manaRebound(*this, v);
  }
  // Counts everything the hit took, wherever it was paid: 10 mana, 20 shield and 5 hit points give
  // 35. A hit paid wholly in mana still starts combat status for that reason.
  const int64_t total = split.manaPaid + hpDamage + absorbed;
  if (!died && rites) rites->storeVengeance(*this, v, total);
  if (total > 0 && rites) rites->temperOnHitTaken(*this, v);

  // A player's hit puts the victim in combat status.
  const bool fromOtherPlayer = o.sourceActorId && !o.sourceActorId->empty() && *o.sourceActorId != v.id &&
                               actors.contains(*o.sourceActorId);
  if (total > 0 && v.hp > 0 && fromOtherPlayer) {
    v.monstersTargeting = v.monstersTargeting || monsterTargetsActor(v.id);
    v.combatStatusRemaining = CombatStatusAuthority::kMaxSeconds;
    CombatStatusEvent e;
    e.actorId = v.id;
    e.remainingSeconds = CombatStatusAuthority::kMaxSeconds;
    e.monstersTargeting = v.monstersTargeting;
    pendingCombatStatusEvents.push_back(makeEvent(std::move(e)));
  }

  if (o.sourceActorId && !o.sourceActorId->empty() && (total > 0 || died)) {
    if (HeadlessActor* source = actors.find(*o.sourceActorId)) {
      if (rules.notePlayerStrike) append(pendingDeathEvents, rules.notePlayerStrike(*this, *source, died, v.id));
      // The killer's fight status is armed only for a kill between two real players by one who has
      // player combat switched on. Deaths of virtual players do not trigger it.
      if (died && source->pvpEnabled && isOpenWorldPlayerPair(source->id, v.id)) {
        const FightStatusReport r = source->armFightStatus(true);
        FightStatusEvent e;
        e.actorId = r.actorId;
        e.remainingSeconds = r.remainingSeconds;
        pendingDeathEvents.push_back(makeEvent(std::move(e)));
      }
    }
  }

  if (died) {
    // The hit points are set to exactly 0 before occupancy is reconciled, and occupancy before
    // doors are closed. Each step reads what the previous one wrote, so keep this order when
    // adding another.
    v.hp = 0;
    bossContributions.noteActorDeath(v.id);
    setOverhealShield(v, 0);
    v.deathRevivalRemaining = kDeathRevivalSeconds;
    v.breathOfForestRemaining = 0.0;
    v.breathOfForestTickAccumulator = 0.0;
    v.breathOfForestCasterId.reset();
    reconcileActorOccupancy(v.id, ActorOccupancySync::reconcile);
    append(pendingDoorEvents, closeDoorsOnPlayerDeath(v));
    // The marker is written before the consequences read the death.
    if (rules.death) {
      append(pendingDeathEvents, DeathMarkerAuthority::recordDeath(*this, v, *rules.death));
      append(pendingDeathEvents,
             DeathConsequencesAuthority::applyNormalPlayerDeath(*this, v, o.sourceActorId, *rules.death));
    }
    // A fall in a match: the player waits for the match's end, a bot leaves.
    append(pendingDeathEvents, ArenaAuthority::applyLethalHit(*this, v.id));
  }
  // The last flag covers a denied death and a rebirth alike. The hit points are read at the end,
  // so they include a last stand heal that the damage figure does not subtract.
  return ActorHitApply{v.hp, v.maxHp, v.mana, v.maxMana, hpDamage, split.manaPaid, total, v.magicShieldActive,
                       deny.deathDenied || reborn};
}

// Applies only while the buff runs. With 40 percent a hit of 50 becomes 30, and even a full 100
// percent leaves 1, so the buff alone does not cancel a hit.
int64_t HeadlessDungeonState::applyLastStandReduction(const HeadlessActor& a, int64_t d) const {
  if (!rules.vitals || !(uniqueAccessoryProcs.lastStandBuffRemaining(a.id) > 0)) return d;
  const double p = std::clamp(rules.vitals->lastStand(a).damageReductionPercent, 0.0, 100.0);
  if (!(p > 0)) return d;
  return std::max<int64_t>(roundHalfAway(double(d) * (100 - p) / 100), 1);
}

void HeadlessDungeonState::maybeTriggerLastStand(HeadlessActor& a) {
  if (!rules.vitals || a.hp <= 0 || a.maxHp <= 0) return;
  // The cooldown is a map lookup; the worn abilities are gathered only when it is over.
  const std::string key = items::accountKey(a.accountId, a.name);
  if (!uniqueAccessoryProcs.lastStandReady(key)) return;
  const LastStandValues ls = rules.vitals->lastStand(a);
  // The hit points must lie strictly below the threshold. With a maximum of 200 and a fraction of
  // 0.3, 59 triggers and 60 does not. Values without a heal do not trigger and so spend no
  // cooldown.
  if (double(a.hp) >= double(a.maxHp) * ls.hpFraction || !(ls.healPercent > 0)) return;
  uniqueAccessoryProcs.armLastStand(key, a.id, ls.buffSeconds, ls.cooldownSeconds);
  notePassiveCooldown(a, "last_stand", true, ls.cooldownSeconds);
  const int64_t heal = std::max<int64_t>(roundHalfAway(double(a.maxHp) * ls.healPercent / 100), 1);
  // The heal stops at the maximum. The vitals event is queued after it, so it shows the raised
  // value.
  a.hp = std::min(a.maxHp, a.hp + heal);
  pendingUniqueProcEvents.push_back(vitalsEvent(a, true));
}

// Both must be different, present actors and neither may be a virtual player. An empty id fails,
// so a hit without a known source does not qualify.
bool HeadlessDungeonState::isOpenWorldPlayerPair(const std::string& a, const std::string& b) const {
  if (a.empty() || b.empty() || a == b) return false;
  if (!actors.contains(a) || !actors.contains(b)) return false;
  return !virtualPlayerIds.contains(a) && !virtualPlayerIds.contains(b);
}

SimEvents HeadlessDungeonState::closeDoorsOnPlayerDeath(const HeadlessActor& a) {
  const std::string selfId = a.id;
  // The fallen player is excluded by id, so the body does not keep the door open, while another
  // living player in the doorway does. Monsters do not hold it either; the pusher lets the door
  // rules move them away.
  auto heldByOther = [this, &selfId](int64_t floorId, int64_t x, int64_t y) {
    return isDoorHeldByPlayer(floorId, x, y, selfId);
  };
  MonsterPusher pusher(*this);
  const TravelActor view = travelView(a);
  return DoorAuthority::applyAutoCloseOnPlayerDeath(&view, *_authority, a.floorId, heldByOther, pusher, a.tileX(),
                                                    a.tileY());
}

// Picks the nearest living, ready party member on the same floor whose redirect percentage is
// positive. At equal distance the smaller id wins, which makes the choice independent of the order
// in which the party is listed.
const HeadlessActor* HeadlessDungeonState::sharedFateGuardianFor(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  if (!a || !parties) return nullptr;
  const HeadlessActor* best = nullptr;
  int64_t bestDistance = std::numeric_limits<int64_t>::max();
  for (const std::string& memberId : parties->partyMembersOf(actorId)) {
    if (memberId == actorId) continue;
    const HeadlessActor* m = actors.find(memberId);
    if (!m || m->hp <= 0 || !m->ready || m->floorId != a->floorId) continue;
    if (!(portPercent(rules.sharedFateRedirectPercent, *m) > 0)) continue;
    const int64_t d = combat_math::chebTiles(m->worldX, m->worldY, a->worldX, a->worldY);
    if (d >= kSharedFateReachTiles) continue;
    if (!best || d < bestDistance || (d == bestDistance && m->id < best->id)) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

int64_t HeadlessDungeonState::shareDamageWithGuardian(const std::string& guardianId, int64_t d,
                                                      int64_t sourceEntityId) {
  const HeadlessActor* g = actors.find(guardianId);
  if (!g) return 0;
  const int64_t redirected = roundHalfAway(double(d) * portPercent(rules.sharedFateRedirectPercent, *g) / 100);
  // A share that rounds to nothing or to the whole hit is not redirected. A hit of 1 at 50 percent
  // rounds to 1, which is all of it, so the victim keeps it.
  if (redirected < 1 || redirected >= d) return 0;
  // With a hit of 100, a redirect of 30 and a taken share of 50 percent, the guardian is hit for
  // 15 while the victim is spared the full 30.
  const int64_t taken = roundHalfAway(double(redirected) * portPercent(rules.sharedFateTakenPercent, *g, 50) / 100);
  HitOptions hit;
  hit.sourceEntityId = sourceEntityId;
  // Switches off both the guardian and the guarding summon for this hit. Two guardians in reach of
  // each other would otherwise pass the damage back and forth.
  hit.sharedFateRedirect = false;
  // The guardian's part goes through the full hit path, so the guardian's own reductions, shields
  // and death rules apply to it. It is at least 1, and the event is sent only if something was
  // really taken.
  if (auto r = applyActorHit(guardianId, std::max<int64_t>(taken, 1), hit); r && r->damageDealt > 0) {
    ActorDamagedEvent e = damagedEventOf(guardianId, *r);
    e.denyDeathProc = r->denyDeathProc;
    pendingUniqueProcEvents.push_back(makeEvent(std::move(e)));
  }
  // The victim is spared the whole redirected amount.
  return redirected;
}

int64_t HeadlessDungeonState::redirectToGuardSummon(HeadlessActor& a, int64_t d) {
  const int64_t share = SkillSpellMods::summonGuardShare(*this, a, d);
  const int64_t* summonId = share >= 1 ? summons.find(a.id) : nullptr;
  if (!summonId) return d;
  const int64_t id = *summonId;
  // The false keeps the summon from handing its share on to its owner, who may be the very player
  // being protected here.
  const int64_t dealt = applyMonsterDamage(id, share, false);
  const HeadlessMonsterSnapshot* s = monsters.find(id);
  if (dealt <= 0 || !s) return d - dealt;
  EntityDamagedEvent hit;
  hit.entityId = id;
  hit.damageDealt = dealt;
  pendingUniqueProcEvents.push_back(makeEvent(std::move(hit)));
  EntitySnapshotEvent shown;
  fillMonsterSnapshotBase(shown, *s);
  pendingUniqueProcEvents.push_back(makeEvent(std::move(shown)));
  // Only what the summon really lost is taken off. If it is asked for 25 of a hit of 100 but has
  // 10 hit points left, it takes 10 and the player still faces 90.
  return d - dealt;
}

int64_t HeadlessDungeonState::redirectToSharedFateGuardian(HeadlessActor& a, int64_t d, int64_t sourceEntityId) {
  const HeadlessActor* g = sharedFateGuardianFor(a.id);
  if (!g) return d;
  // The id is copied because the guardian's hit may change the world, after which the pointer
  // should not be relied on.
  const std::string guardianId = g->id;
  return d - shareDamageWithGuardian(guardianId, d, sourceEntityId);
}

// The owner protects a summon under the same conditions as a party member: alive, ready, on the
// same floor, within reach and with a positive percentage.
const HeadlessActor* HeadlessDungeonState::sharedFateGuardianForSummon(const HeadlessMonsterSnapshot& m) const {
  // Without the redirect rule no owner takes a share (most worlds, most hits).
  if (!m.isOwnedSummon() || !rules.sharedFateRedirectPercent) return nullptr;
  const HeadlessActor* owner = actors.find(*m.disposition.ownerActorId);
  if (!owner || owner->hp <= 0 || !owner->ready || owner->floorId != m.floorId) return nullptr;
  if (!(portPercent(rules.sharedFateRedirectPercent, *owner) > 0)) return nullptr;
  if (combat_math::chebTiles(owner->worldX, owner->worldY, m.worldX, m.worldY) >= kSharedFateReachTiles) return nullptr;
  return owner;
}

// Returns the hit points really lost, and 0 for a monster that is missing, dead or invulnerable.
// The owner's share is taken off first and is not part of the returned amount.
int64_t HeadlessDungeonState::applyMonsterDamage(int64_t entityId, int64_t d, bool sharedFate) {
  HeadlessMonsterSnapshot* m = monsters.find(entityId);
  if (!m || !m->alive || m->invulnerableSeconds > 0) return 0;
  if (sharedFate && d > 1) {
    if (const HeadlessActor* g = sharedFateGuardianForSummon(*m)) {
      const std::string guardianId = g->id;
      d -= shareDamageWithGuardian(guardianId, d, 0);
      m = monsters.find(entityId);  // the guardian's hit may have changed the world
      if (!m || !m->alive) return 0;
    }
  }
  const int64_t hpBefore = m->hp;
  // The clamp discards overkill: a hit of 50 on a monster with 30 left counts as 30, in the tick's
  // total as in the return value.
  m->hp = std::clamp<int64_t>(hpBefore - d, 0, std::max<int64_t>(m->maxHp, 0));
  damagedThisTick += hpBefore - m->hp;
  if (m->hp < 1) {
    m->hp = 0;
    m->alive = false;
    // The tile is freed as soon as the monster dies. A respawn is queued only for monsters that
    // carry a spawn node key.
    clearMonsterOccupancy(entityId);
    if (m->spawnNodeKey) queueSpawnNodeRespawn(*m);
  }
  return hpBefore - m->hp;
}

// Credit uses the loss that applyMonsterDamage reports, not the requested damage, so neither
// overkill nor an owner's redirected share earns any. A hit that took nothing leaves no record.
int64_t HeadlessDungeonState::applyCreditedMonsterDamage(int64_t entityId, int64_t d, const std::string& attacker) {
  const int64_t dealt = applyMonsterDamage(entityId, d);
  if (dealt > 0) recordMonsterHit(entityId, attacker, dealt);
  return dealt;
}

// Feeds the hit credit and the boss chest rules with the same figures. Damage that is to be
// credited should come through here, or the two would drift apart.
void HeadlessDungeonState::recordMonsterHit(int64_t entityId, const std::string& attacker, int64_t damage) {
  monsterHitCredit.record(entityId, attacker, damage);
  BossChestAuthority::noteMonsterDamage(*this, entityId, attacker, damage);
}

}  // namespace vorthune
