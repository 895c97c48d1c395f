/*
 * Turns one look at the world into a short ordered list of actions for one hunter. A fresh
 * Decision goes from the most urgent matter to the least: potion, healing, ground check, buffs,
 * the walk home, target, strike; several of these steps can end it early. Timers, the locked and
 * selected targets and the skipped monsters are written to the caller's AutoHuntRun, so the same
 * run has to be passed in again next time. They change when an action is chosen, with no word back
 * on whether it succeeded.
 */
#include "sim/bots/auto_hunt_brain.h"

#include <algorithm>

#include "imports/spell_balance.h"
#include "core/tile_geometry.h"

namespace vorthune {
namespace {

bool oneOf(int64_t id, std::initializer_list<int64_t> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool neverKeptActive(int64_t id) { return oneOf(id, {9032, 9034, 9037, 9059, 9062, 9072}); }

bool hasHealBase(int64_t id) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(id);
  return e && e->power.has(SpellPowerProfile::healBase);
}

// 9035 counts whatever the balance table says about it; other ids must pass the table test in
// isSelfHeal.
bool countsAsSelfHeal(int64_t id) { return id == 9035 || AutoHuntSpells::isSelfHeal(id); }

// One decision: the view, the settings and the run, with `now` read once.
struct Decision {
  const AutoHuntView& view;
  const AutoHuntSettings& settings;
  AutoHuntRun& run;
  double now = 0;
  TileXY at{};
  std::vector<AutoHuntAction> out;
  // Living monsters within the target range, filled once in decide(). nearestInReach() and
  // chooseTarget() keep pointers into it while they search, so it must not grow during a search.
  std::vector<AutoHuntMonster> candidates;

  // A diagonal step counts as one tile: an offset of 3 by 2 is distance 3.
  int64_t distanceTo(int64_t x, int64_t y) const { return chebyshevDistance(at, {x, y}); }
  int64_t distanceTo(const AutoHuntMonster& m) const { return distanceTo(m.tileX, m.tileY); }
  bool skipped(int64_t entityId) const { return run.skipUntil.contains(entityId); }

  // Health goes first, and a drink ends the search, so mana waits for a later decision. Each kind
  // has its own 2 s timer, started only when a potion is found; without a health potion the mana
  // check still runs.
  std::optional<AutoHuntAction> potion() {
    auto below = [](int64_t value, int64_t max, int64_t percent) {
      // Cross-multiplied to avoid integer division: at 50 percent of 301, 150 hp gives 15000 <
      // 15050 and is below. A percent of 0 turns the potion off.
      return percent > 0 && max > 0 && value * 100 < percent * max;
    };
    if (below(view.hp(), view.maxHp(), settings.hpPotionPercent) && now - run.lastHpPotionAt >= 2) {
      if (auto id = view.potionFor(items::PotionCarryKind::health)) {
        run.lastHpPotionAt = now;
        return AutoHuntDrinkPotion{*id};
      }
    }
    if (below(view.mana(), view.maxMana(), settings.mpPotionPercent) && now - run.lastMpPotionAt >= 2) {
      if (auto id = view.potionFor(items::PotionCarryKind::mana)) {
        run.lastMpPotionAt = now;
        return AutoHuntDrinkPotion{*id};
      }
    }
    return std::nullopt;
  }

  std::optional<AutoHuntAction> selfHeal() const {
    const std::vector<int64_t> ids = settings.selfHealPriority();
    if (ids.empty() || settings.healHpPercent <= 0 || view.maxHp() <= 0 ||
        view.hp() * 100 >= settings.healHpPercent * view.maxHp())
      return std::nullopt;
    for (int64_t id : ids)
      if (countsAsSelfHeal(id) && view.canCast(id)) return AutoHuntCastOnSelf{id};
    return std::nullopt;
  }

  std::optional<AutoHuntAction> allyHeal() const {
    if (!settings.healPartyMembers) return std::nullopt;
    const std::vector<AutoHuntAlly> allies = view.partyMembers();
    if (allies.empty()) return std::nullopt;
    std::vector<int64_t> ids = settings.healPartySpellIds;
    if (ids.empty()) ids.push_back(AutoHuntBrain::kDefaultPartyHealSpellId);
    // Spell order outranks need: the first castable spell with a hurt ally in range is used, on
    // the ally with the lowest share of health. 30 of 100 goes before 50 of 200, and on a tie the
    // earlier ally stays.
    for (int64_t id : ids) {
      if (!oneOf(id, {9034, 9035}) || !view.canCast(id)) continue;
      const int64_t range = view.spellRangeTiles(id);
      const AutoHuntAlly* chosen = nullptr;
      double chosenShare = 0;
      for (const AutoHuntAlly& a : allies) {
        if (a.hp < 1 || a.maxHp <= 0 || a.hp * 100 >= settings.healPartyHpPercent * a.maxHp) continue;
        if (distanceTo(a.tileX, a.tileY) > range) continue;
        const double share = double(a.hp) / double(a.maxHp);
        if (!chosen || share < chosenShare) chosen = &a, chosenShare = share;
      }
      if (chosen) return AutoHuntCastOnAlly{id, *chosen};
    }
    return std::nullopt;
  }

  const AutoHuntMonster* nearestInReach(int64_t spellId) const {
    const int64_t range = view.spellRangeTiles(spellId);
    const AutoHuntMonster* best = nullptr;
    int64_t bestD = 0;
    for (const AutoHuntMonster& m : candidates) {
      const int64_t d = distanceTo(m);
      // The line test comes last, so it is asked only for monsters that would beat the best so
      // far.
      if (d > range || (best && d >= bestD) || !view.lineClear(m.tileX, m.tileY)) continue;
      best = &m, bestD = d;
    }
    return best;
  }

  // Gives the first listed spell that is due. One that is not due, has no target or can't be cast
  // is passed over, so it doesn't hold up those behind it.
  std::optional<AutoHuntAction> keepActive() {
    for (int64_t id : settings.keepActiveSpellIds) {
      const bool always = id == 9035 || id == 9036;
      if (!always && (neverKeptActive(id) || AutoHuntSpells::isDamageSkill(id) || hasHealBase(id))) continue;
      if (AutoHuntSpells::isToggle(id) && view.toggleActive(id)) continue;
      if (auto next = run.keepActiveNextAt.find(id); next != run.keepActiveNextAt.end() && now < next->second) continue;
      const AutoHuntMonster* target = nullptr;
      if (id == 9036) {
        target = nearestInReach(id);
        // No timer is set here, so the spell is tried again at the next decision, as soon as a
        // monster is in reach.
        if (!target) continue;
      }
      if (!view.canCast(id)) {
        run.keepActiveNextAt[id] = now + AutoHuntBrain::kKeepActiveRetrySeconds;
        continue;
      }
      run.keepActiveNextAt[id] = now + AutoHuntSpells::keepActiveRecastSeconds(id);
      if (target) return AutoHuntCastAt{id, *target};
      return AutoHuntCastOnSelf{id};
    }
    return std::nullopt;
  }

  // True while the hunter should head home. The clock starts at the first decision away from the
  // base and is not reset by fighting. With 30 s and a start at 100, the walk begins at 130 and
  // goes on until the distance is below 2.
  bool walkBack() {
    const AutoHuntBasePoint& base = run.base;
    if (view.floorId() == base.floorId && distanceTo(base.tileX, base.tileY) < 2) {
      run.awaySince.reset();
      run.returning = false;
      return false;
    }
    if (settings.returnAfterSeconds <= 0) {
      run.awaySince.reset();
      run.returning = false;
      return false;
    }
    // On another floor the clock and the returning flag are left as they are.
    if (view.floorId() != base.floorId) return false;
    if (!run.awaySince) run.awaySince = now;
    if (now - *run.awaySince >= double(settings.returnAfterSeconds)) run.returning = true;
    return run.returning;
  }

  // Judges range and line only, not cooldown or mana, so a hunter waiting for a spell still counts
  // as able to hit. A reach of 1 needs no clear line.
  bool canHitFromHere(const AutoHuntMonster& m) const {
    const int64_t d = distanceTo(m);
    const bool clear = view.lineClear(m.tileX, m.tileY);
    const int64_t reach = view.reachTiles();
    if (reach >= d && (reach == 1 || clear)) return true;
    if (!clear) return false;
    for (const auto& list : {settings.singleTargetPriority(), settings.areaPriority()})
      for (int64_t id : list)
        if (view.spellRangeTiles(id) >= d) return true;
    return false;
  }

  // A locked target is kept even when another monster is nearer, which stops the hunter from
  // switching back and forth. Otherwise the nearest wins, and at equal distance the one with less
  // hp: 25 before 40.
  std::optional<AutoHuntMonster> chooseTarget() {
    if (run.lockedTargetId && !skipped(*run.lockedTargetId)) {
      for (const AutoHuntMonster& m : candidates)
        if (m.entityId == *run.lockedTargetId && (settings.followTargets || canHitFromHere(m))) return m;
    }
    const AutoHuntMonster* best = nullptr;
    int64_t bestD = 0;
    for (const AutoHuntMonster& m : candidates) {
      if (skipped(m.entityId) || !(settings.followTargets || canHitFromHere(m))) continue;
      const int64_t d = distanceTo(m);
      if (!best || d < bestD || (d == bestD && m.hp < best->hp)) best = &m, bestD = d;
    }
    if (!best) {
      run.lockedTargetId.reset();
      return std::nullopt;
    }
    run.lockedTargetId = best->entityId;
    return *best;
  }

  bool stalled(const AutoHuntMonster& target) {
    const int64_t d = distanceTo(target);
    if (run.stallTargetId != target.entityId) {
      run.stallTargetId = target.entityId;
      run.stallDistance = d;
      run.stallProgressAt = now;
      return false;
    }
    // Progress means getting closer than the last noted distance or being able to hit. Stuck at 6
    // tiles from second 10, the target is given up at second 15.
    if (d >= run.stallDistance && !canHitFromHere(target))
      return now - run.stallProgressAt >= AutoHuntBrain::kStallSeconds;
    run.stallDistance = d;
    run.stallProgressAt = now;
    return false;
  }

  std::optional<AutoHuntAction> attackSpell(const AutoHuntMonster& target, int64_t distance) const {
    int64_t near = 0;
    for (const AutoHuntMonster& m : candidates)
      if (distanceTo(m) <= settings.countRangeTiles) ++near;
    // With a threshold of 3, two monsters in the count range get the single-target list and three
    // get the area list. The target counts too if it is in that range.
    const std::vector<int64_t> ids =
        near < settings.areaEnemyThreshold ? settings.singleTargetPriority() : settings.areaPriority();
    for (int64_t id : ids) {
      if (AutoHuntSpells::isToggle(id) || !SpellBalanceData::offensiveKindFor(id)) continue;
      if (view.spellRangeTiles(id) < distance || !view.canCast(id)) continue;
      return AutoHuntCastAt{id, target};
    }
    return std::nullopt;
  }

  std::vector<AutoHuntAction> decide() {
    if (!view.alive()) {
      run.lockedTargetId.reset();
      run.selectedTargetId.reset();
      return {};
    }
    now = view.now();
    at = {view.tileX(), view.tileY()};
    // Comes before the incapacitated check, so a held hunter can still drink.
    if (auto p = potion()) out.push_back(*p);
    if (view.incapacitated()) {
      run.stallProgressAt = now;  // time spent held is no stall
      // out is a member, so a plain return would copy it; the Decision is not used again after
      // this.
      return std::move(out);
    }
    if (auto h = selfHeal()) {
      out.push_back(*h);
      return std::move(out);
    }
    if (auto h = allyHeal()) {
      out.push_back(*h);
      return std::move(out);
    }
    if (view.onNonPvpGround()) {
      const std::optional<int64_t> selected = run.selectedTargetId;
      run.lockedTargetId.reset();
      run.stallTargetId.reset();
      // Forgetting the selection makes the clear action go out once rather than at every decision
      // on this ground.
      run.selectedTargetId.reset();
      if (selected) out.push_back(AutoHuntClearTarget{*selected});
      return std::move(out);
    }
    // skipped() looks only at whether an entry exists, so expired ones must go before a target is
    // chosen.
    std::erase_if(run.skipUntil, [this](const auto& e) { return e.second <= now; });
    for (AutoHuntMonster& m : view.monsters())
      if (m.hp >= 1 && distanceTo(m) <= settings.targetRangeTiles) candidates.push_back(std::move(m));

    // Runs before walkBack(), so buffs are kept up on the way home as well.
    const std::optional<AutoHuntAction> kept = keepActive();
    if (kept) out.push_back(*kept);
    if (walkBack()) {
      run.lockedTargetId.reset();
      run.stallTargetId.reset();
      out.push_back(AutoHuntWalkTo{run.base.floorId, run.base.tileX, run.base.tileY, 0});
      return std::move(out);
    }

    std::optional<AutoHuntMonster> target = chooseTarget();
    if (target && stalled(*target)) {
      const int64_t stalledId = target->entityId;
      // The entry has to be in place before the second chooseTarget(), which would otherwise pick
      // the same monster again.
      run.skipUntil[stalledId] = now + AutoHuntBrain::kSkipSeconds;
      run.lockedTargetId.reset();
      target = chooseTarget();
      if (target) {
        (void)stalled(*target);  // starts watching the new one
      } else if (run.selectedTargetId == stalledId) {
        run.selectedTargetId.reset();
        out.push_back(AutoHuntClearTarget{stalledId});
      }
    }
    if (!target) {
      run.lockedTargetId.reset();
      // If the same monster turns up later, its stall watch starts afresh.
      run.stallTargetId.reset();
      return std::move(out);
    }
    if (run.selectedTargetId != target->entityId) {
      run.selectedTargetId = target->entityId;
      out.push_back(AutoHuntSelectTarget{*target});
    }
    if (kept) return std::move(out);  // the strike waits for the next decision

    const int64_t distance = distanceTo(*target);
    const bool clear = view.lineClear(target->tileX, target->tileY);
    if (clear)
      if (auto cast = attackSpell(*target, distance)) {
        out.push_back(*cast);
        return std::move(out);
      }
    const int64_t reach = view.reachTiles();
    if (reach >= distance && (reach == 1 || clear)) {
      // In reach but not ready, the hunter stands and waits instead of walking.
      if (view.attackReady()) out.push_back(AutoHuntBasicAttack{*target});
      return std::move(out);
    }
    if (settings.followTargets)
      out.push_back(AutoHuntWalkTo{view.floorId(), target->tileX, target->tileY, reach > 1 ? reach - 1 : 1});
    return std::move(out);
  }
};

}  // namespace

bool AutoHuntSpells::isToggle(int64_t id) { return oneOf(id, {9005, 9006, 9031, 9033, 9038, 9040, 9041, 9042, 9054}); }

bool AutoHuntSpells::isDamageSkill(int64_t id) {
  return !isToggle(id) && SpellBalanceData::offensiveKindFor(id).has_value();
}

// 9034 and 9037 are ruled out before the table is asked, whatever heal base they have there.
bool AutoHuntSpells::isSelfHeal(int64_t id) {
  if (id == 9034 || id == 9037) return false;
  return hasHealBase(id) && !SpellBalanceData::offensiveKindFor(id);
}

double AutoHuntSpells::keepActiveRecastSeconds(int64_t id) {
  if (isToggle(id)) return 3;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(id);
  if (!e) return 5;
  // The longest of the three wins: a 12 s cooldown with a 30 s buff gives 30, a 2 s cooldown
  // without a buff gives 5.
  return std::max({5.0, e->cooldownSeconds, e->buffDurationSeconds});
}

std::vector<AutoHuntAction> AutoHuntBrain::decide(const AutoHuntView& view, const AutoHuntSettings& settings,
                                                  AutoHuntRun& run) {
  // Filled in declaration order, so view, settings and run must stay the first three members of
  // Decision.
  Decision d{view, settings, run};
  return d.decide();
}

}  // namespace vorthune
