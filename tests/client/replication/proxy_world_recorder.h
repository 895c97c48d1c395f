/*
 * Each virtual call of the world interfaces is passed on to a std::function of the same name, if
 * the test has set one. The lambdas are looked up at the moment of the call, so a test can set or
 * replace them after the recorder has been handed over, as long as it keeps a pointer to the
 * struct that holds them. The proxy calls are written once, as a template over the interface, and
 * the presence recorder adds its own calls on top of them.
 */
#pragma once
// The proxies' and the presence layer's world as a test gives it: one lambda
// a call, filled only where the test listens or answers; an unset one answers
// as an empty world would (no counterpart, PvP off, nothing armed, no glow
// layer, glows shown; offline, floor 1, nobody followed or in a match).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "components/game/creatures/net_presence_layer.h"

namespace vorthune::repltest {

// Calling an empty std::function throws, so a field added here also needs a check in the method
// that forwards to it. Lambdas that capture by reference must not outlive what they capture.
struct ProxyCalls {
  std::function<RemotePlayerSim*(const std::string&, bool)> counterpart;
  std::function<bool()> pvpEnabled;
  std::function<void(RemotePlayerSim&)> target;
  std::function<void(NetPlayerProxy&)> follow;
  std::function<GlowSpawners*()> glowSpawners;
  std::function<bool()> enhanceGlowShown;
  std::function<std::optional<int64_t>()> armedLaunchSpell;
  std::function<bool(NetPlayerProxy&)> reviveOnProxy;
  std::function<void()> clearLaunchMode;
  std::function<bool(engine::e2d::Vector2)> groundCast;
  std::function<void(const std::shared_ptr<FxComponent>&, int64_t)> addFx;
};

// The base is a parameter so that the same answers serve ProxyWorld and PresenceWorld alike. Every
// method is marked override, so a base that lacks one of these virtuals does not compile.
template <class Base>
class ProxyAnswers : public Base {
 public:
  ProxyCalls calls;

  // The ensure flag is only handed on; creating a counterpart that does not exist yet is up to the
  // lambda.
  RemotePlayerSim* counterpart(const std::string& id, bool ensure) override {
    return calls.counterpart ? calls.counterpart(id, ensure) : nullptr;
  }
  // This method is const, yet the lambda may still change what it captured, because the call
  // operator of std::function is const itself.
  bool pvpEnabled() const override { return calls.pvpEnabled && calls.pvpEnabled(); }
  void target(RemotePlayerSim& sim) override {
    if (calls.target) calls.target(sim);
  }
  void follow(NetPlayerProxy& p) override {
    if (calls.follow) calls.follow(p);
  }
  GlowSpawners* glowSpawners() const override { return calls.glowSpawners ? calls.glowSpawners() : nullptr; }
  // The test is turned round here because the default is true: unset gives true, and a set lambda
  // gives its own answer.
  bool enhanceGlowShown() const override { return !calls.enhanceGlowShown || calls.enhanceGlowShown(); }
  std::optional<int64_t> armedLaunchSpell() const override {
    return calls.armedLaunchSpell ? calls.armedLaunchSpell() : std::nullopt;
  }
  bool reviveOnProxy(NetPlayerProxy& p) override { return calls.reviveOnProxy && calls.reviveOnProxy(p); }
  void clearLaunchMode() override {
    if (calls.clearLaunchMode) calls.clearLaunchMode();
  }
  bool groundCast(engine::e2d::Vector2 point) override { return calls.groundCast && calls.groundCast(point); }
  // The effect arrives as a reference to a shared pointer, so a lambda that wants to keep it alive
  // has to copy the pointer.
  void addFx(const std::shared_ptr<FxComponent>& fx, int64_t floorId) override {
    if (calls.addFx) calls.addFx(fx, floorId);
  }
};

using ProxyWorldRecorder = ProxyAnswers<ProxyWorld>;

struct PresenceCalls {
  std::function<bool()> connected;
  std::function<std::optional<std::string>()> actorId;
  std::function<int64_t()> welcomeCount;
  std::function<bool()> blocked;
  std::function<NetPose()> localPose;
  std::function<void(const boost::json::object&)> publishPose;
  std::function<void()> requestCombatState;
  std::function<void(bool)> setPvpEnabled;
  std::function<int64_t()> currentFloorId;
  std::function<void(const std::string&)> peerRemoved;
  std::function<bool(const std::string&)> isInActiveMatch;
  std::function<bool(const NetPlayerProxy&)> isFollowed;
  std::function<void()> clearFollow;
};

// Holds two groups of lambdas, the inherited `calls` for the proxies and `presence` for the layer,
// so a test may have to fill both.
class PresenceWorldRecorder final : public ProxyAnswers<PresenceWorld> {
 public:
  PresenceCalls presence;

  bool connected() const override { return presence.connected && presence.connected(); }
  // This is answered independently of connected(), so a test that wants a consistent session has
  // to set both.
  std::optional<std::string> actorId() const override { return presence.actorId ? presence.actorId() : std::nullopt; }
  int64_t welcomeCount() const override { return presence.welcomeCount ? presence.welcomeCount() : 0; }
  bool blocked() const override { return presence.blocked && presence.blocked(); }
  NetPose localPose() const override { return presence.localPose ? presence.localPose() : NetPose{}; }
  // The pose is passed by reference; a lambda that records it for later checks should copy the
  // object.
  void publishPose(const boost::json::object& pose) override {
    if (presence.publishPose) presence.publishPose(pose);
  }
  void requestCombatState() override {
    if (presence.requestCombatState) presence.requestCombatState();
  }
  void setPvpEnabled(bool on) override {
    if (presence.setPvpEnabled) presence.setPvpEnabled(on);
  }
  // The fallback of 1 agrees with the default floor of the fixture's poses, so these land on the
  // current floor without further setup.
  int64_t currentFloorId() const override { return presence.currentFloorId ? presence.currentFloorId() : 1; }
  void peerRemoved(const std::string& actorId) override {
    if (presence.peerRemoved) presence.peerRemoved(actorId);
  }
  bool isInActiveMatch(const std::string& actorId) const override {
    return presence.isInActiveMatch && presence.isInActiveMatch(actorId);
  }
  bool isFollowed(const NetPlayerProxy& proxy) const override {
    return presence.isFollowed && presence.isFollowed(proxy);
  }
  void clearFollow() override {
    if (presence.clearFollow) presence.clearFollow();
  }
};

}  // namespace vorthune::repltest
