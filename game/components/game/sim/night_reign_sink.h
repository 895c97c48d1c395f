#pragma once
// What the Zorer Iziru events tell the client and ask of it: whether an actor
// is the local player, the purse after an enlistment, banners, chat lines,
// the quadrant the hero stands in and the interface sounds. The bridge
// answers over its own character and HUD, the same in every way the game
// runs (`GameWorldSimBridge::NightReignSite`); a test answers with its
// recorder.
#include <cstdint>
#include <optional>
#include <string>

namespace vorthune {

class NightReignEventSink {
 public:
  virtual ~NightReignEventSink() = default;
  virtual bool isLocalActor(const std::string& actorId) const = 0;
  virtual void setGold(int64_t gold) = 0;
  virtual void banner(const std::string& text, std::optional<double> seconds) = 0;
  virtual void chat(const std::string& text) = 0;
  // None: the hero stands in no quadrant of the event's land.
  virtual std::optional<int64_t> localQuadrant() const = 0;
  virtual void uiSound(const std::string& soundKey) = 0;
};

}  // namespace vorthune
