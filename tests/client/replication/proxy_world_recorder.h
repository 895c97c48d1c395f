#pragma once
// The proxies' world as a test gives it: one lambda a call, filled only where
// the test listens or answers; an unset one answers as an empty world would
// (no counterpart, PvP off, nothing armed, no glow layer, glows shown).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "components/game/creatures/net_player_proxy.h"

namespace vorthune::repltest {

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

class ProxyWorldRecorder final : public ProxyWorld {
 public:
  ProxyCalls calls;

  RemotePlayerSim* counterpart(const std::string& id, bool ensure) override {
    return calls.counterpart ? calls.counterpart(id, ensure) : nullptr;
  }
  bool pvpEnabled() const override { return calls.pvpEnabled && calls.pvpEnabled(); }
  void target(RemotePlayerSim& sim) override {
    if (calls.target) calls.target(sim);
  }
  void follow(NetPlayerProxy& p) override {
    if (calls.follow) calls.follow(p);
  }
  GlowSpawners* glowSpawners() const override { return calls.glowSpawners ? calls.glowSpawners() : nullptr; }
  bool enhanceGlowShown() const override { return !calls.enhanceGlowShown || calls.enhanceGlowShown(); }
  std::optional<int64_t> armedLaunchSpell() const override {
    return calls.armedLaunchSpell ? calls.armedLaunchSpell() : std::nullopt;
  }
  bool reviveOnProxy(NetPlayerProxy& p) override { return calls.reviveOnProxy && calls.reviveOnProxy(p); }
  void clearLaunchMode() override {
    if (calls.clearLaunchMode) calls.clearLaunchMode();
  }
  bool groundCast(engine::e2d::Vector2 point) override { return calls.groundCast && calls.groundCast(point); }
  void addFx(const std::shared_ptr<FxComponent>& fx, int64_t floorId) override {
    if (calls.addFx) calls.addFx(fx, floorId);
  }
};

}  // namespace vorthune::repltest
