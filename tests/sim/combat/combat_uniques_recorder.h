/*
 * Two test doubles answer what combat code asks about worn uniques and about its neighbours, each
 * through a struct of callbacks named give. A uniques question, with one exception, tries the
 * callback, then the base rules, then a neutral value, so a test sets only what it needs. The
 * scope class puts such a recorder into a pointer slot, with the replaced rules as its base, and
 * restores the old pointer at the end. The neighbours double has no base and falls straight to the
 * neutral value. Callbacks are read at call time, so they may be set after the recorder is
 * installed.
 */
#pragma once
// The attack rules' worn uniques and neighbours as a test gives them. Each
// answer a test leaves empty is the one of `base` (the uniques a test builds
// on, none by default) or, without one, the neutral one: nothing worn, no
// caps, no reputation, every pair may fight.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/combat/combat_state.h"

namespace vorthune {

class CombatUniquesRecorder final : public CombatUniqueRules {
 public:
  using Percent = std::function<double(const HeadlessActor&)>;
  // An empty function counts as not given. One that is set ends the search whatever it returns: if
  // the base says 25 and the callback returns 0, the answer is 0, which switches that unique off.
  struct Answers {
    // One signature serves them all, so the alias also covers target counts, hit counts and
    // seconds; the field's name tells the unit.
    Percent attackSpeedPercent, executeDamagePercent, voidMarkDetonationPercent, voidMarkMarks, cleaveDamagePercent,
        wandChainTargets, kindleEveryHits, kindleBurnPercent, momentumDamagePercentPerStack, deadeyeDamagePercent,
        wandShotDamagePercent, staticChainTargets, staticDamagePercent, staticRechargeSeconds,
        groundSlamBonusDamagePercent, echoChancePercent, echoDamagePercent, killHealPercent, summonKillHealPercent,
        thornsPercent, lifeStealPercent, manaLeechPercent, spellDamagePercent, damageBleedPercent;
    std::function<std::optional<std::pair<double, int64_t>>(const HeadlessActor&)> ricochet;
    std::function<std::optional<Thunderclap>(const HeadlessActor&)> thunderclap;
    std::function<std::optional<EveryNthControl>(const HeadlessActor&)> frostbite, shockwave;
    std::function<std::string(const HeadlessActor&)> groundSlamBonusElement;
    std::function<void(HeadlessDungeonState&, const HeadlessActor&, std::string_view, double)> notePassiveCooldown;
    std::function<int64_t(const HeadlessActor&, int64_t)> scaleDamageDealt;
    std::function<int64_t(const HeadlessActor&, std::string_view, bool, int64_t)> scaleOutgoingForShards;
    std::function<ShardProc(HeadlessDungeonState&, std::string_view, const std::string&, Rng&,
                            const std::optional<std::string>&, std::optional<int64_t>)>
        shardProcOnAutoAttack;
    // Never taken from `base`: answers replaced alone are not inert.
    std::function<bool(const HeadlessActor&)> spellHitHooksInert;
  };
  // The rule methods are const, but so is calling a std::function, so a callback can still count
  // or store calls in variables it captured by reference. Those variables must live as long as the
  // recorder may be asked.
  Answers give;

  // The base is borrowed, not owned, so it must outlive the recorder or be replaced through over()
  // first. Null is allowed and leads to the neutral values.
  explicit CombatUniquesRecorder(const CombatUniqueRules* base = nullptr) : _base(base) {}
  // Swaps only the fallback; callbacks already in give keep their precedence. Passing the recorder
  // itself would make a question without a callback call itself without end.
  void over(const CombatUniqueRules* base) { _base = base; }

  // The methods returning double differ only in the callback and the base method they pair. All
  // pairs have the same types, so a mismatched one would compile and answer with another unique's
  // number.
  double attackSpeedPercent(const HeadlessActor& a) const override {
    return number(give.attackSpeedPercent, &CombatUniqueRules::attackSpeedPercent, a);
  }
  double executeDamagePercent(const HeadlessActor& a) const override {
    return number(give.executeDamagePercent, &CombatUniqueRules::executeDamagePercent, a);
  }
  double voidMarkDetonationPercent(const HeadlessActor& a) const override {
    return number(give.voidMarkDetonationPercent, &CombatUniqueRules::voidMarkDetonationPercent, a);
  }
  double voidMarkMarks(const HeadlessActor& a) const override {
    return number(give.voidMarkMarks, &CombatUniqueRules::voidMarkMarks, a);
  }
  double cleaveDamagePercent(const HeadlessActor& a) const override {
    return number(give.cleaveDamagePercent, &CombatUniqueRules::cleaveDamagePercent, a);
  }
  double wandChainTargets(const HeadlessActor& a) const override {
    return number(give.wandChainTargets, &CombatUniqueRules::wandChainTargets, a);
  }
  // An optional cannot go through number(), so the same order is written out. An empty optional
  // from the callback is final: the base is not asked.
  std::optional<std::pair<double, int64_t>> ricochet(const HeadlessActor& a) const override {
    if (give.ricochet) return give.ricochet(a);
    return _base ? _base->ricochet(a) : std::nullopt;
  }
  std::optional<Thunderclap> thunderclap(const HeadlessActor& a) const override {
    if (give.thunderclap) return give.thunderclap(a);
    return _base ? _base->thunderclap(a) : std::nullopt;
  }
  std::optional<EveryNthControl> frostbite(const HeadlessActor& a) const override {
    if (give.frostbite) return give.frostbite(a);
    return _base ? _base->frostbite(a) : std::nullopt;
  }
  std::optional<EveryNthControl> shockwave(const HeadlessActor& a) const override {
    if (give.shockwave) return give.shockwave(a);
    return _base ? _base->shockwave(a) : std::nullopt;
  }
  double kindleEveryHits(const HeadlessActor& a) const override {
    return number(give.kindleEveryHits, &CombatUniqueRules::kindleEveryHits, a);
  }
  double kindleBurnPercent(const HeadlessActor& a) const override {
    return number(give.kindleBurnPercent, &CombatUniqueRules::kindleBurnPercent, a);
  }
  double momentumDamagePercentPerStack(const HeadlessActor& a) const override {
    return number(give.momentumDamagePercentPerStack, &CombatUniqueRules::momentumDamagePercentPerStack, a);
  }
  double deadeyeDamagePercent(const HeadlessActor& a) const override {
    return number(give.deadeyeDamagePercent, &CombatUniqueRules::deadeyeDamagePercent, a);
  }
  double wandShotDamagePercent(const HeadlessActor& a) const override {
    return number(give.wandShotDamagePercent, &CombatUniqueRules::wandShotDamagePercent, a);
  }
  double staticChainTargets(const HeadlessActor& a) const override {
    return number(give.staticChainTargets, &CombatUniqueRules::staticChainTargets, a);
  }
  double staticDamagePercent(const HeadlessActor& a) const override {
    return number(give.staticDamagePercent, &CombatUniqueRules::staticDamagePercent, a);
  }
  double staticRechargeSeconds(const HeadlessActor& a) const override {
    return number(give.staticRechargeSeconds, &CombatUniqueRules::staticRechargeSeconds, a);
  }
  double groundSlamBonusDamagePercent(const HeadlessActor& a) const override {
    return number(give.groundSlamBonusDamagePercent, &CombatUniqueRules::groundSlamBonusDamagePercent, a);
  }
  std::string groundSlamBonusElement(const HeadlessActor& a) const override {
    if (give.groundSlamBonusElement) return give.groundSlamBonusElement(a);
    return _base ? _base->groundSlamBonusElement(a) : std::string();
  }
  double echoChancePercent(const HeadlessActor& a) const override {
    return number(give.echoChancePercent, &CombatUniqueRules::echoChancePercent, a);
  }
  double echoDamagePercent(const HeadlessActor& a) const override {
    return number(give.echoDamagePercent, &CombatUniqueRules::echoDamagePercent, a);
  }
  double killHealPercent(const HeadlessActor& a) const override {
    return number(give.killHealPercent, &CombatUniqueRules::killHealPercent, a);
  }
  double summonKillHealPercent(const HeadlessActor& a) const override {
    return number(give.summonKillHealPercent, &CombatUniqueRules::summonKillHealPercent, a);
  }
  double thornsPercent(const HeadlessActor& a) const override {
    return number(give.thornsPercent, &CombatUniqueRules::thornsPercent, a);
  }
  double lifeStealPercent(const HeadlessActor& a) const override {
    return number(give.lifeStealPercent, &CombatUniqueRules::lifeStealPercent, a);
  }
  double manaLeechPercent(const HeadlessActor& a) const override {
    return number(give.manaLeechPercent, &CombatUniqueRules::manaLeechPercent, a);
  }
  void notePassiveCooldown(HeadlessDungeonState& w, const HeadlessActor& a, std::string_view family,
                           double seconds) const override {
    // The return keeps the base from hearing of the cooldown as well. A test that wants to watch
    // and still have the base act must call the base from its callback.
    if (give.notePassiveCooldown) return give.notePassiveCooldown(w, a, family, seconds);
    if (_base) _base->notePassiveCooldown(w, a, family, seconds);
  }
  int64_t scaleDamageDealt(const HeadlessActor& a, int64_t d) const override {
    if (give.scaleDamageDealt) return give.scaleDamageDealt(a, d);
    // Neutral is the damage itself, not 0: without callback and base, 40 in gives 40 out.
    return _base ? _base->scaleDamageDealt(a, d) : d;
  }
  double spellDamagePercent(const HeadlessActor& a) const override {
    return number(give.spellDamagePercent, &CombatUniqueRules::spellDamagePercent, a);
  }
  double damageBleedPercent(const HeadlessActor& a) const override {
    return number(give.damageBleedPercent, &CombatUniqueRules::damageBleedPercent, a);
  }
  int64_t scaleOutgoingForShards(const HeadlessActor& a, std::string_view kind, bool spellOrRune,
                                 int64_t d) const override {
    // A callback replaces the base's scaling and is not chained to it: if the base would double 40
    // and the callback adds 5, the result is 45, not 85.
    if (give.scaleOutgoingForShards) return give.scaleOutgoingForShards(a, kind, spellOrRune, d);
    return _base ? _base->scaleOutgoingForShards(a, kind, spellOrRune, d) : d;
  }
  ShardProc shardProcOnAutoAttack(HeadlessDungeonState& w, std::string_view kind, const std::string& attackerId,
                                  Rng& rng, const std::optional<std::string>& victimActorId,
                                  std::optional<int64_t> victimEntityId) const override {
    if (give.shardProcOnAutoAttack) {
      return give.shardProcOnAutoAttack(w, kind, attackerId, rng, victimActorId, victimEntityId);
    }
    // With neither callback nor base the rng is not touched, so no draw is spent and later rolls
    // stay the same.
    return _base ? _base->shardProcOnAutoAttack(w, kind, attackerId, rng, victimActorId, victimEntityId) : ShardProc{};
  }
  bool spellHitHooksInert(const HeadlessActor& a) const override {
    // Without a callback this is false even over a base that would say true. The emptiness test
    // must come first, since calling an empty std::function throws.
    return give.spellHitHooksInert && give.spellHitHooksInert(a);
  }

 private:
  using UniqueNumber = double (CombatUniqueRules::*)(const HeadlessActor&) const;
  // The shared lookup for numbers. A call through a pointer to a virtual method still dispatches
  // on the object's real type, so a recorder stacked on another asks that one's callback next and
  // then its base: an inner answer of 15 reaches the outer caller when the outer has none.
  double number(const Percent& given, UniqueNumber fromBase, const HeadlessActor& a) const {
    if (given) return given(a);
    return _base ? (_base->*fromBase)(a) : 0.0;
  }
  const CombatUniqueRules* _base;
};

// A recorder over the uniques in force in `slot`, in force itself for one
// scope (the uniques it replaced answer what it is not given).
class CombatUniquesOver {
 public:
  // The slot is a reference to the pointer itself, so whoever reads that pointer gets the
  // recorder. The saved pointer and the recorder's base are both read before the body overwrites
  // the slot; read afterwards, the base would be the recorder itself and an unanswered question
  // would recurse without end.
  explicit CombatUniquesOver(const CombatUniqueRules*& slot) : _slot(slot), _was(slot), _recorder(slot) {
    slot = &_recorder;
  }
  // Writes the saved pointer back without looking at what the slot holds by now, so nested scopes
  // on one slot must end in reverse order, as local variables do. The slot must still exist at
  // this point.
  ~CombatUniquesOver() { _slot = _was; }
  // The slot points into this very object, so a copy would leave it aimed at the first one's
  // recorder while both destructors write to it.
  CombatUniquesOver(const CombatUniquesOver&) = delete;
  CombatUniquesOver& operator=(const CombatUniquesOver&) = delete;
  CombatUniquesRecorder::Answers& give() { return _recorder.give; }
  // Null if the slot was empty before the scope. A callback can use it to build on the former
  // answer.
  const CombatUniqueRules* replaced() const { return _was; }

 private:
  const CombatUniqueRules*& _slot;
  const CombatUniqueRules* _was;
  CombatUniquesRecorder _recorder;
};

class CombatNeighboursRecorder final : public CombatNeighbours {
 public:
  struct Answers {
    std::function<int64_t(const HeadlessActor&, int64_t)> capLifeGain, allowMana;
    std::function<std::vector<SimEventPtr>(HeadlessDungeonState&, const std::string&, const std::string&)>
        creditOpenWorldAttackAttempt;
    std::function<std::vector<SimEventPtr>(HeadlessDungeonState&, const std::string&, bool, const std::string&)>
        creditOpenWorldHit;
    std::function<void(HeadlessDungeonState&, const std::string&, std::string_view, int64_t, int64_t, double)>
        notifyRiteStacks;
    std::function<bool(const HeadlessDungeonState&, const std::string&, const std::string&)> pvpPairAllowed;
  };
  Answers give;

  int64_t capLifeGain(const HeadlessActor& a, int64_t raw) const override {
    return give.capLifeGain ? give.capLifeGain(a, raw) : raw;
  }
  int64_t allowMana(const HeadlessActor& a, int64_t amount) const override {
    return give.allowMana ? give.allowMana(a, amount) : amount;
  }
  std::vector<SimEventPtr> creditOpenWorldAttackAttempt(HeadlessDungeonState& w, const std::string& attackerId,
                                                        const std::string& victimId) const override {
    return give.creditOpenWorldAttackAttempt ? give.creditOpenWorldAttackAttempt(w, attackerId, victimId)
                                             : std::vector<SimEventPtr>{};
  }
  std::vector<SimEventPtr> creditOpenWorldHit(HeadlessDungeonState& w, const std::string& attackerId, bool killed,
                                              const std::string& victimId) const override {
    return give.creditOpenWorldHit ? give.creditOpenWorldHit(w, attackerId, killed, victimId)
                                   : std::vector<SimEventPtr>{};
  }
  void notifyRiteStacks(HeadlessDungeonState& w, const std::string& actorId, std::string_view stack, int64_t stacks,
                        int64_t maxStacks, double remainingSeconds) const override {
    if (give.notifyRiteStacks) give.notifyRiteStacks(w, actorId, stack, stacks, maxStacks, remainingSeconds);
  }
  bool pvpPairAllowed(const HeadlessDungeonState& w, const std::string& a, const std::string& b) const override {
    // Empty must mean yes here, hence the negation: a missing callback short-circuits to true, and
    // only a given one can forbid a pair.
    return !give.pvpPairAllowed || give.pvpPairAllowed(w, a, b);
  }
};

}  // namespace vorthune
