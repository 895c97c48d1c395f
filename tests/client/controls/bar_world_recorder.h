/*
 * Stands in for the action bar's world and routes each call to one of three places. Every override
 * goes through pass() or passVoid(), which try the port, then the world behind, then the default,
 * afresh on each call, so a port can be swapped while the bar is in use. The class itself keeps no
 * record: a test sees what its own lambdas write down. The world behind is borrowed and must
 * outlive the recorder.
 */
#pragma once
// The action bar's world as a test gives it: one lambda a call, filled only
// where the test listens or answers. An unset call goes on to the world the
// recorder stands in front of (the running game's, to spy on it), else it
// answers as an empty world does (false, 0, none; every spell affordable).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/ui/action_bar/action_bar_state.h"

namespace vorthune {

// The lambdas are also called from const overrides and may still change what they capture, which
// lets a test count or log plain questions.
struct TestBarPorts {
  using IdTest = std::function<bool(int64_t id)>;
  std::function<bool()> characterBound;
  std::function<std::vector<ActionBarItem>()> bag;
  std::function<std::vector<ActionBarItem>()> equipment;
  // This call and the next take a place in the bag, counted from 0, while the spell calls take an
  // id. Both are int64_t, so the compiler will not catch a mix-up.
  std::function<bool(int64_t bagIndex)> useInventoryItem;
  std::function<bool(int64_t bagIndex)> equipInventoryItem;
  std::function<bool()> dyingOrLeaping;
  IdTest spellKnown;
  IdTest cast;
  // An empty optional means there is no reason to refuse.
  std::function<std::optional<std::string>(int64_t id)> castRefusal;
  std::function<std::string(int64_t id)> castDiagnostics;
  IdTest isOnCooldown;
  IdTest canAfford;
  IdTest isBlockedOnFloor;
  IdTest lacksNeededTarget;
  IdTest spellEngaged;
  std::function<double()> potionCooldownRemaining;
  std::function<void(const std::string& text)> banner;
  std::function<void(const std::string& sound)> uiSound;
  std::function<void(const std::string& line)> debugLine;
  std::function<void(const HotbarLocalSnapshot&)> saveLocal;
  std::function<bool(const SimIntentPtr&)> submitIntent;
  std::function<std::string()> simActorId;
};

class BarWorldRecorder final : public ActionBarWorld {
 public:
  explicit BarWorldRecorder(TestBarPorts p = {}, ActionBarWorld* behind = nullptr)
      : ports(std::move(p)), _behind(behind) {}
  // Public so that a test can replace a single port in the middle of a run.
  TestBarPorts ports;

  bool characterBound() const override { return pass(ports.characterBound, &ActionBarWorld::characterBound, false); }
  std::vector<ActionBarItem> bag() const override {
    return pass(ports.bag, &ActionBarWorld::bag, std::vector<ActionBarItem>{});
  }
  std::vector<ActionBarItem> equipment() const override {
    return pass(ports.equipment, &ActionBarWorld::equipment, std::vector<ActionBarItem>{});
  }
  bool useInventoryItem(int64_t i) override {
    return pass(ports.useInventoryItem, &ActionBarWorld::useInventoryItem, false, i);
  }
  bool equipInventoryItem(int64_t i) override {
    return pass(ports.equipInventoryItem, &ActionBarWorld::equipInventoryItem, false, i);
  }
  bool dyingOrLeaping() const override { return pass(ports.dyingOrLeaping, &ActionBarWorld::dyingOrLeaping, false); }
  bool spellKnown(int64_t id) const override { return pass(ports.spellKnown, &ActionBarWorld::spellKnown, false, id); }
  bool cast(int64_t id) override { return pass(ports.cast, &ActionBarWorld::cast, false, id); }
  std::optional<std::string> castRefusal(int64_t id) const override {
    return pass(ports.castRefusal, &ActionBarWorld::castRefusal, std::optional<std::string>{}, id);
  }
  std::string castDiagnostics(int64_t id) const override {
    return pass(ports.castDiagnostics, &ActionBarWorld::castDiagnostics, std::string{}, id);
  }
  bool isOnCooldown(int64_t id) const override {
    return pass(ports.isOnCooldown, &ActionBarWorld::isOnCooldown, false, id);
  }
  // The only default that is true. With false, a test that says nothing about cost would have a
  // bar whose spells all count as too dear.
  bool canAfford(int64_t id) const override { return pass(ports.canAfford, &ActionBarWorld::canAfford, true, id); }
  bool isBlockedOnFloor(int64_t id) const override {
    return pass(ports.isBlockedOnFloor, &ActionBarWorld::isBlockedOnFloor, false, id);
  }
  bool lacksNeededTarget(int64_t id) const override {
    return pass(ports.lacksNeededTarget, &ActionBarWorld::lacksNeededTarget, false, id);
  }
  bool spellEngaged(int64_t id) const override {
    return pass(ports.spellEngaged, &ActionBarWorld::spellEngaged, false, id);
  }
  // The default sets the return type of pass(), so it has to be 0.0: a plain 0 would make it int
  // and cut 1.5 down to 1.
  double potionCooldownRemaining() const override {
    return pass(ports.potionCooldownRemaining, &ActionBarWorld::potionCooldownRemaining, 0.0);
  }
  void banner(const std::string& t) override { passVoid(ports.banner, &ActionBarWorld::banner, t); }
  void uiSound(const std::string& s) override { passVoid(ports.uiSound, &ActionBarWorld::uiSound, s); }
  void debugLine(const std::string& l) override { passVoid(ports.debugLine, &ActionBarWorld::debugLine, l); }
  void saveLocal(const HotbarLocalSnapshot& s) override { passVoid(ports.saveLocal, &ActionBarWorld::saveLocal, s); }
  bool submitIntent(const SimIntentPtr& i) override {
    return pass(ports.submitIntent, &ActionBarWorld::submitIntent, false, i);
  }
  std::string simActorId() const override { return pass(ports.simActorId, &ActionBarWorld::simActorId, std::string{}); }

  // The world behind this one, for a spy that goes on to it.
  ActionBarWorld* behind() const { return _behind; }

 private:
  template <class F, class M, class R, class... A>
  R pass(const F& f, M method, R unset, A&&... a) const {
    // An empty std::function tests false; calling it without this check would throw
    // std::bad_function_call.
    if (f) return f(std::forward<A>(a)...);
    // The member pointer still dispatches virtually, so the override of the world behind runs. The
    // pointer is to a non-const world, which lets this const function forward calls such as cast.
    if (_behind) return (_behind->*method)(std::forward<A>(a)...);
    return unset;
  }
  // Kept apart from pass() because a void call has no default to return.
  template <class F, class M, class... A>
  void passVoid(const F& f, M method, A&&... a) const {
    // Returning here keeps the call from the world behind. A port that only listens has to pass
    // the call on itself, through behind().
    if (f) return f(std::forward<A>(a)...);
    if (_behind) (_behind->*method)(std::forward<A>(a)...);
  }

  // Not owned and never deleted here; null means that unset ports give their defaults.
  ActionBarWorld* _behind = nullptr;
};

}  // namespace vorthune
