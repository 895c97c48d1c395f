/*
 * Implements the ForgeRites interface by handing each call to a std::function slot of the same
 * name, or to a fixed fallback when that slot is empty. The slots sit together in one public
 * struct, so a test fills in just the rites it cares about and passes the object wherever a
 * ForgeRites is wanted. Nothing is logged here: a test that wants to count or inspect calls does
 * so in its own lambda, through captured variables. Slots are looked up at the moment of the call,
 * so they can be set or swapped between two steps of a test.
 */
#pragma once
// A world's forged rites as a test gives them: each answer a test leaves
// empty is the neutral one (no wings, no block, the damage unchanged, nothing
// stored), as a world without rites answers.
#include <algorithm>
#include <functional>

#include "sim/progression/build_forge_port.h"

namespace vorthune {

class ForgeRitesRecorder final : public ForgeRites {
 public:
  // Calling an empty std::function throws std::bad_function_call, which is why the overrides below
  // test a slot before using it. A new rite needs both a slot here and a guarded override.
  struct Answers {
    std::function<WingBonuses(const HeadlessActor&)> wingBonuses;
    std::function<double(const std::vector<const UniqueWeaponAbility*>&, int64_t)> colossusPercent;
    std::function<void(HeadlessActor&)> onSheetRebuilt;
    std::function<bool(HeadlessActor&)> blocksHit;
    std::function<int64_t(HeadlessActor&, int64_t)> absorbWithWard;
    std::function<int64_t(HeadlessDungeonState&, const HeadlessActor&, int64_t, const std::string&)> applyDuelistsOath;
    std::function<int64_t(HeadlessDungeonState&, const HeadlessActor&)> releaseVengeance;
    // The arguments follow applyOutgoing below: basic, damage, spell, area, vsPlayer. Bools and
    // numbers convert into each other silently, so a lambda that lists them in another order still
    // compiles and reads the wrong values.
    std::function<int64_t(const HeadlessActor&, bool, int64_t, bool, double, bool)> applyOutgoing;
    std::function<int64_t(HeadlessDungeonState&, const HeadlessActor&, int64_t, HeadlessActor&)> burnMana;
    std::function<void(HeadlessDungeonState&, HeadlessActor&)> raiseBulwark;
    std::function<void(HeadlessDungeonState&, HeadlessActor&)> manaRebound;
    std::function<void(HeadlessDungeonState&, HeadlessActor&, int64_t)> storeVengeance;
    std::function<void(HeadlessDungeonState&, HeadlessActor&)> temperOnHitTaken;
    std::function<double(HeadlessActor&, double)> restoreManaReboundCooldown;
    std::function<std::pair<double, double>(const HeadlessActor&, UniquePassiveCooldown)> riteCooldown;
    std::function<std::pair<int64_t, int64_t>(HeadlessDungeonState&, int64_t, HeadlessActor&)> spellMirrorSplit;
    std::function<std::vector<SimEventPtr>(HeadlessDungeonState&, int64_t, const std::string&, std::string_view,
                                           const std::string&)>
        reflectSpell;
    std::function<void(HeadlessDungeonState&, const HeadlessActor&, const std::string&)> applyWither;
    std::function<void(HeadlessDungeonState&, const HeadlessActor&, const std::string&)> applyDrought;
    std::function<void(HeadlessDungeonState&, const HeadlessActor&, int64_t)> applyDroughtToMonster;
    std::function<void(HeadlessDungeonState&, const std::string&, double, double)> cutPlayerRegen;
    std::function<void(HeadlessDungeonState&, HeadlessActor&)> breakDrainedShield;
  };
  // Lambdas stored here that capture by reference need their variables to outlive the last call
  // made through this object.
  Answers give;

  WingBonuses wingBonuses(const HeadlessActor& a) override {
    return give.wingBonuses ? give.wingBonuses(a) : WingBonuses{};
  }
  double colossusPercent(const std::vector<const UniqueWeaponAbility*>& worn, int64_t maxHp) override {
    return give.colossusPercent ? give.colossusPercent(worn, maxHp) : 0;
  }
  void onSheetRebuilt(HeadlessActor& a) override {
    if (give.onSheetRebuilt) give.onSheetRebuilt(a);
  }
  // The && stops at an empty slot, so the answer is then false and the hit goes on as unblocked.
  bool blocksHit(HeadlessActor& v) override { return give.blocksHit && give.blocksHit(v); }
  int64_t absorbWithWard(HeadlessActor& v, int64_t d) override {
    // The fallback hands back d, not 0: with no slot set, 120 goes in and 120 comes out.
    return give.absorbWithWard ? give.absorbWithWard(v, d) : d;
  }
  int64_t applyDuelistsOath(HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, const std::string& t) override {
    return give.applyDuelistsOath ? give.applyDuelistsOath(w, a, d, t) : d;
  }
  int64_t releaseVengeance(HeadlessDungeonState& w, const HeadlessActor& a) override {
    return give.releaseVengeance ? give.releaseVengeance(w, a) : 0;
  }
  int64_t applyOutgoing(const HeadlessActor& a, bool basic, int64_t d, bool spell, double area,
                        bool vsPlayer) override {
    return give.applyOutgoing ? give.applyOutgoing(a, basic, d, spell, area, vsPlayer) : d;
  }
  int64_t burnMana(HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, HeadlessActor& v) override {
    // Unlike applyOutgoing, the fallback is 0 and not d, so a caller must not expect the incoming
    // damage back from this one.
    return give.burnMana ? give.burnMana(w, a, d, v) : 0;
  }
  void raiseBulwark(HeadlessDungeonState& w, HeadlessActor& v) override {
    if (give.raiseBulwark) give.raiseBulwark(w, v);
  }
  void manaRebound(HeadlessDungeonState& w, HeadlessActor& v) override {
    if (give.manaRebound) give.manaRebound(w, v);
  }
  void storeVengeance(HeadlessDungeonState& w, HeadlessActor& v, int64_t d) override {
    if (give.storeVengeance) give.storeVengeance(w, v, d);
  }
  void temperOnHitTaken(HeadlessDungeonState& w, HeadlessActor& v) override {
    if (give.temperOnHitTaken) give.temperOnHitTaken(w, v);
  }
  double restoreManaReboundCooldown(HeadlessActor& a, double seconds) override {
    return give.restoreManaReboundCooldown ? give.restoreManaReboundCooldown(a, seconds) : 0;
  }
  std::pair<double, double> riteCooldown(const HeadlessActor& a, UniquePassiveCooldown p) override {
    // The pair type is spelled out because a bare brace list cannot be an operand of the
    // conditional operator.
    return give.riteCooldown ? give.riteCooldown(a, p) : std::pair<double, double>{0, 0};
  }
  std::pair<int64_t, int64_t> spellMirrorSplit(HeadlessDungeonState& w, int64_t d, HeadlessActor& v) override {
    // The fallback leaves the whole amount in the first half: 80 becomes {80, 0}. The two halves
    // therefore still add up to the damage that came in.
    return give.spellMirrorSplit ? give.spellMirrorSplit(w, d, v) : std::pair<int64_t, int64_t>{d, 0};
  }
  std::vector<SimEventPtr> reflectSpell(HeadlessDungeonState& w, int64_t amount, const std::string& casterId,
                                        std::string_view element, const std::string& ownerId) override {
    return give.reflectSpell ? give.reflectSpell(w, amount, casterId, element, ownerId) : std::vector<SimEventPtr>{};
  }
  void applyWither(HeadlessDungeonState& w, const HeadlessActor& a, const std::string& t) override {
    if (give.applyWither) give.applyWither(w, a, t);
  }
  void applyDrought(HeadlessDungeonState& w, const HeadlessActor& a, const std::string& t) override {
    if (give.applyDrought) give.applyDrought(w, a, t);
  }
  void applyDroughtToMonster(HeadlessDungeonState& w, const HeadlessActor& a, int64_t entityId) override {
    if (give.applyDroughtToMonster) give.applyDroughtToMonster(w, a, entityId);
  }
  void cutPlayerRegen(HeadlessDungeonState& w, const std::string& t, double percent, double seconds) override {
    // Percent comes before seconds, and both are doubles, so the compiler will not notice if they
    // are swapped.
    if (give.cutPlayerRegen) give.cutPlayerRegen(w, t, percent, seconds);
  }
  void breakDrainedShield(HeadlessDungeonState& w, HeadlessActor& v) override {
    if (give.breakDrainedShield) give.breakDrainedShield(w, v);
  }
};

}  // namespace vorthune
