// A monster acting on its target for one step: melee strikes with their
// damage road, the melee contact rule, fights between summons and wild
// monsters, and the hand-over to the ranged rules.
#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "sim/combat/actor_incoming_mitigation.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/monsters/monster_hit_event.h"

namespace vorthune::monster_step {

namespace monster_melee_detail {
// Picks the position that counts for melee contact. While the step cooldown runs and both start
// coordinates are known, that is the tile being left, otherwise the current position. A body at x
// 11 that left x 10 counts at 10 while its cooldown is above 0, and at 11 once it reaches 0.
std::pair<double, double> contactPos(double x, double y, double cooldown, std::optional<double> fx,
                                     std::optional<double> fy) {
  if (cooldown > 0 && fx && fy) return {*fx, *fy};
  return {x, y};
}
}  // namespace monster_melee_detail

bool inMeleeContactReach(const HeadlessMonsterSnapshot& m, const HeadlessActor& a) {
  using monster_melee_detail::contactPos;
  const auto [mx, my] = contactPos(m.worldX, m.worldY, m.stepCooldown, m.stepFromWorldX, m.stepFromWorldY);
  const auto [ax, ay] = contactPos(a.worldX, a.worldY, a.stepContactRemaining, a.stepFromX, a.stepFromY);
  // The arguments go in pairs by axis, both x values first and then both y values.
  return monster_ai::inMeleeReach(mx, ax, my, ay);
}

// Returns true only when the hit was applied. Each refusal returns before the cooldown is set, so
// the monster may try again on its next step.
bool meleeAttack(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a) {
  HeadlessDungeonState& s = c.state;
  if (!s.monsterVsActorHostileAllowed(a)) return false;
  const std::optional<std::string> owner = m.ownerActorId();
  if (m.isOwnedSummon()) {
    // A summon strikes only while its owner is in the actor table, because the owner's PvP setting
    // decides whether this victim is allowed.
    const HeadlessActor* o = s.actors.find(*owner);
    if (!o || !s.actorVsActorHostileAllowed(*owner, o->pvpEnabled, a.id)) return false;
  }
  // The floor of 1 is applied here and again after mitigation and the PvP cut, so a roll of 0
  // enters mitigation as 1, and a result cut to 0 still lands as 1.
  int64_t damage = std::max<int64_t>(1, combat_math::rollDamage(m.damage, c.rng));
  damage = mitigateIncomingOnHeadlessActor(damage, DamageElement::physical, a, m.worldX, m.worldY, 0, &s.rules);
  if (owner) damage = combat_math::applyPvpDamageReduction(damage);
  damage = std::max<int64_t>(1, damage);
  HeadlessDungeonState::HitOptions options;
  options.sourceActorId = owner;
  options.sourceEntityId = m.entityId;
  // The id is copied before the hit and the victim looked up again after it, so nothing past
  // applyActorHit relies on the reference `a`. If the victim is no longer found, the damage event
  // is still sent, but stealth and thorns are skipped.
  const std::string actorId = a.id;
  const std::optional<ActorHitApply> hit = s.applyActorHit(actorId, damage, options);
  if (!hit) return false;
  m.attackCooldown = kMeleeCooldownSeconds;
  HeadlessActor* victim = s.actors.find(actorId);
  if (victim) {
    SimEvents stealth = CombatAuthority::breakStealth(*victim);
    c.events.insert(c.events.end(), stealth.begin(), stealth.end());
  }
  ActorDamagedEvent e = monsterHitEvent(actorId, *hit, m.entityId, "physical");
  e.sourceActorId = owner;
  c.events.push_back(makeEvent(std::move(e)));
  if (victim) {
    // Thorns work from the hit points actually lost, as the applied hit reports them, not from the
    // damage passed in. Their events follow the damage event that caused them.
    SimEvents thorns = ThornsReflect::fromActorVictim(hit->hpDamage, *victim, s, c.ports, owner, m.entityId);
    c.events.insert(c.events.end(), thorns.begin(), thorns.end());
  }
  return true;
}

// A shot and a melee strike can both happen in one step, and either makes the result true. Each
// success also clears the count of failed chase steps.
bool tryOffensiveAttacks(Context& c, HeadlessMonsterSnapshot& m, HeadlessActor& a, bool* inContact) {
  bool attacked = false;
  if (!m.rangedAttacks.empty() && tryRangedAttack(c, m, a)) {
    m.stuckMoveFails = 0;
    attacked = true;
  }
  const bool contact = inMeleeContactReach(m, a);
  if (inContact) *inContact = contact;
  // Returns `attacked` rather than false, so a shot already fired is still reported when the
  // strike has to wait.
  if (!contact || m.attackCooldown > 0) return attacked;
  if (meleeAttack(c, m, a)) {
    m.stuckMoveFails = 0;
    return true;
  }
  return attacked;
}

namespace monster_melee_detail {

}  // namespace monster_melee_detail

void dropStuckActor(Context& c, HeadlessMonsterSnapshot& m, const std::string& actorId) {
  // The id is stored before the target is cleared, so it stays right even if `actorId` refers to
  // the monster's own target field.
  m.lastDroppedTargetId = actorId;
  setTargetActor(c, m, std::nullopt);
  m.stuckMoveFails = 0;
  m.clearChaseStepQueue();
}

namespace monster_melee_detail {

// The monster target fight: shots, then keeping range or closing in.
void fightMonsterTarget(Context& c, HeadlessMonsterSnapshot& m, int64_t share, bool rooted, bool& attacked,
                        bool& moved, double& fromX, double& fromY) {
  HeadlessDungeonState& s = c.state;
  HeadlessMonsterSnapshot* t = s.monsters.find(*m.targetEntityId);
  // A dead, missing or departed target is forgotten here. Both flags stay false, so the caller
  // sends no snapshot for this step.
  if (!t || !t->alive || t->floorId != m.floorId) {
    m.targetEntityId.reset();
    return;
  }
  const TileXY mt = tileOf(m), tt = tileOf(*t);
  const int64_t d = monster_ai::cheb(mt, tt);
  const bool inReach = d < 2 && monster_ai::inMeleeReach(m.worldX, t->worldX, m.worldY, t->worldY);
  // Shots come before any movement and for either kind of AI, so a rooted monster or one between
  // steps can still shoot.
  attacked = tryEntityRangedAttacks(c, m, *t);
  auto stepToward = [&] {
    // The start is saved before the step because the step changes the monster's position. After a
    // failed step these values go unused, since `moved` stays false.
    fromX = m.worldX;
    fromY = m.worldY;
    if (tryStepToward(c, m, tt, share).moved) {
      setStepCooldownAfterMove(m, mt, tileOf(m), m.effectiveSpeed());
      moved = true;
    }
  };
  if (m.ai == MonsterAiType::ranged) {
    if (rooted || m.stepCooldown > 0) return;
    const bool line = projectileLineClear(s, m, mt, tt);
    switch (monster_ai::intent(m.attackRangeTiles, d, m.kiteDistanceTiles, line)) {
      case MonsterMoveIntent::chase:
        stepToward();
        break;
      case MonsterMoveIntent::flee: {
        const int64_t floorId = m.floorId, selfId = m.entityId;
        const bool wards = m.isOwnedSummon();
        auto walk = [&](int64_t x, int64_t y) { return s.canMonsterWalkTile(floorId, x, y, selfId, wards); };
        // The line is tested from each candidate tile to the target, not from where the monster
        // stands now.
        auto shotFn = [&](int64_t x, int64_t y) { return projectileLineClear(s, floorId, {x, y}, tt); };
        const TileQuery shot(shotFn);
        // The search draws on the step's whole budget, not on this monster's share.
        if (std::optional<TileXY> to = monster_ai::pickFleeStep(walk, mt, tt, &shot, &c.budget)) {
          const double ox = m.worldX, oy = m.worldY;
          if (s.tryMoveMonsterToTile(m, to->x, to->y)) {
            setStepCooldownAfterMove(m, mt, *to, m.effectiveSpeed());
            moved = true;
            fromX = ox;
            fromY = oy;
          }
        }
        break;
      }
      case MonsterMoveIntent::hold:
        break;
    }
    return;
  }
  // In reach but still cooling down, the monster stands and waits; it steps closer only when out
  // of reach.
  if (!inReach || m.attackCooldown > 0) {
    if (!rooted && !inReach && !(m.stepCooldown > 0)) stepToward();
    return;
  }
  std::string credit;
  // The attacker's owner takes the credit first, and the target's owner only when the attacker has
  // none.
  if (m.ownerActorId()) {
    credit = *m.ownerActorId();
  } else if (t->ownerActorId()) {
    credit = *t->ownerActorId();
  }
  const bool struck = EntityCombatAuthority::appendMeleeAttack(credit, c.ports, c.rng, m, *t, &s, c.events);
  attacked = attacked || struck;
}

}  // namespace monster_melee_detail

// A waiting melee chaser's answer here is asked first by the wild step's
// waitsUnchanged: a rule added for it belongs there too.
void applyCurrentTargetCombat(Context& c, int64_t monsterId, int64_t share, bool rooted, HeadlessMonsterSnapshot* known,
                              HeadlessActor* knownTarget) {
  using namespace monster_melee_detail;
  HeadlessDungeonState& s = c.state;
  HeadlessMonsterSnapshot* mp = known ? known : s.monsters.find(monsterId);
  if (!mp) return;
  HeadlessMonsterSnapshot& m = *mp;
  bool attacked = false, moved = false;
  double fromX = 0, fromY = 0;
  // A monster target takes precedence: while one is set, the actor target is not looked at.
  if (m.targetEntityId) {
    fightMonsterTarget(c, m, share, rooted, attacked, moved, fromX, fromY);
  } else if (m.targetActorId) {
    HeadlessActor* a = knownTarget ? knownTarget : s.targetActorOf(m);
    // An actor that is missing or on another floor ends the step here, but the target is left set.
    if (!a || a->floorId != m.floorId) return;
    const TileXY mt = tileOf(m), at = tileOf(*a);
    const int64_t d = monster_ai::cheb(mt, at);
    if (m.ai == MonsterAiType::ranged) {
      const RangedMove r = tickRangedMovement(c, m, *a, d, rooted, share);
      attacked = r.attacked;
      moved = r.moved;
      fromX = r.fromX;
      fromY = r.fromY;
    } else {
      bool contact = false;
      attacked = tryOffensiveAttacks(c, m, *a, &contact);
      if (attacked) contact = inMeleeContactReach(m, *a);  // a strike may have moved either
      if (!rooted && !contact && !(m.stepCooldown > 0)) {
        const double ox = m.worldX, oy = m.worldY;
        const StepOutcome o = tryStepToward(c, m, at, share);
        // Only a real move clears the failure count. A plan cut short by the budget or a blocked
        // step leaves it unchanged, so neither brings the monster closer to giving up its target.
        if (o.moved) {
          setStepCooldownAfterMove(m, mt, tileOf(m), m.effectiveSpeed());
          m.stuckMoveFails = 0;
          moved = true;
          fromX = ox;
          fromY = oy;
        } else if (!o.budgetAborted && !o.blocked && d > 1) {
          // Already next to the actor's tile (it is stepping in, out of
          // reach from the tile it leaves): no failed chase.
          if (++m.stuckMoveFails >= 2) dropStuckActor(c, m, a->id);
        }
      }
    }
  } else {
    return;
  }
  if (!attacked && !moved) return;
  int64_t faceX = 0, faceY = 0;
  // Facing is worked out only for an attack made standing still. A monster on tile (7, 9)
  // attacking a target on (5, 9) gets (-1, 0).
  if (attacked && !moved) {
    // The target is looked up afresh because the fight may have changed it; with none found, the
    // facing stays (0, 0).
    const HeadlessMonsterSnapshot* tm = m.targetEntityId ? s.monsters.find(*m.targetEntityId) : nullptr;
    const HeadlessActor* ta = s.targetActorOf(m);
    std::optional<TileXY> t = tm   ? std::optional<TileXY>(tileOf(*tm))
                              : ta ? std::optional<TileXY>(tileOf(*ta))
                                   : std::nullopt;
    if (t) {
      faceX = signOf(t->x - m.tileX());
      faceY = signOf(t->y - m.tileY());
    }
  }
  c.events.push_back(snapshotFor(m, s.worldTick, m.effectiveSpeed(), faceX, faceY,
                                 moved ? std::optional<double>(fromX) : std::nullopt,
                                 moved ? std::optional<double>(fromY) : std::nullopt, moved));
}

}  // namespace vorthune::monster_step
