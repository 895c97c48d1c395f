/*
 * Lets a test drive code that reads ActionBarFacts from plain lambdas. A test fills the
 * SlotAnswers fields it needs and hands them to slotFacts, which moves them into a recorder and
 * returns it behind the const interface. Each override then asks the field of its own name at the
 * moment of the call, so nothing is cached between two reads.
 */
#pragma once
// The bar's facts as a test gives them: each answer a field, an empty one
// answering false, 0 or none.
#include <functional>
#include <memory>
#include <string>

#include "components/ui/action_bar/action_bar_view_model.h"

namespace vorthune {

// An aggregate, so a test can name just the fields it sets. Designated initialisers must follow
// the order of declaration, so moving a field can stop such a test from compiling.
struct SlotAnswers {
  using IdText = std::function<std::string(int64_t id)>;
  using IdTest = std::function<bool(int64_t id)>;
  using IdNumber = std::function<double(int64_t id)>;
  IdText spellName, spellDescription;
  IdTest spellKnown, needsTarget, heavyMissile, launchWaiting, eotActive, blockedOnFloor;
  IdNumber cooldownRemaining, cooldownTotal, manaCost;
  std::function<double()> mana;
  std::function<bool()> hasTarget;
  IdText itemName, itemKind;
  IdTest isSpellRune;
  std::function<double()> potionCooldownRemaining, potionCooldownProgress;
  std::function<double()> runeCooldownRemaining, runeCooldownProgress;
  std::function<bool()> arenaBlocksPotions;
};

class SlotFactsRecorder final : public ActionBarFacts {
 public:
  explicit SlotFactsRecorder(SlotAnswers answers) : a(std::move(answers)) {}
  // Public and not const: a test that holds the recorder itself can swap an answer, and the next
  // read uses it.
  SlotAnswers a;
  std::string spellName(int64_t id) const override { return text(a.spellName, id); }
  std::string spellDescription(int64_t id) const override { return text(a.spellDescription, id); }
  bool spellKnown(int64_t id) const override { return test(a.spellKnown, id); }
  bool needsTarget(int64_t id) const override { return test(a.needsTarget, id); }
  bool heavyMissile(int64_t id) const override { return test(a.heavyMissile, id); }
  bool launchWaiting(int64_t id) const override { return test(a.launchWaiting, id); }
  bool eotActive(int64_t id) const override { return test(a.eotActive, id); }
  bool blockedOnFloor(int64_t id) const override { return test(a.blockedOnFloor, id); }
  double cooldownRemaining(int64_t id) const override { return number(a.cooldownRemaining, id); }
  double cooldownTotal(int64_t id) const override { return number(a.cooldownTotal, id); }
  double manaCost(int64_t id) const override { return number(a.manaCost, id); }
  double mana() const override { return a.mana ? a.mana() : 0; }
  bool hasTarget() const override { return a.hasTarget && a.hasTarget(); }
  std::string itemName(int64_t id) const override { return text(a.itemName, id); }
  std::string itemKind(int64_t id) const override { return text(a.itemKind, id); }
  bool isSpellRune(int64_t id) const override { return test(a.isSpellRune, id); }
  double potionCooldownRemaining() const override { return call(a.potionCooldownRemaining); }
  double potionCooldownProgress() const override { return call(a.potionCooldownProgress); }
  double runeCooldownRemaining() const override { return call(a.runeCooldownRemaining); }
  double runeCooldownProgress() const override { return call(a.runeCooldownProgress); }
  bool arenaBlocksPotions() const override { return a.arenaBlocksPotions && a.arenaBlocksPotions(); }

 private:
  // Calling an empty std::function throws std::bad_function_call, so the helpers look at f before
  // they call it.
  static std::string text(const SlotAnswers::IdText& f, int64_t id) { return f ? f(id) : std::string(); }
  static bool test(const SlotAnswers::IdTest& f, int64_t id) { return f && f(id); }
  static double number(const SlotAnswers::IdNumber& f, int64_t id) { return f ? f(id) : 0; }
  static double call(const std::function<double()>& f) { return f ? f() : 0; }
};

// The result points to const, so the answers can't be replaced through it. To change a fact
// midway, let the lambda read a captured variable, which must then outlive the pointer.
inline std::shared_ptr<const ActionBarFacts> slotFacts(SlotAnswers answers) {
  return std::make_shared<SlotFactsRecorder>(std::move(answers));
}

}  // namespace vorthune
