#pragma once
// The Zorer Iziru events' sink as a test gives it: it keeps what it is told
// and answers with the actor and quadrant set here ("me", none).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/game/sim/night_reign_sink.h"

namespace vorthune {

struct NightReignSinkRecorder final : NightReignEventSink {
  std::string localActorId = "me";
  std::optional<int64_t> quadrant;
  std::vector<std::string> chats, banners, sounds;
  int64_t gold = -1;

  bool isLocalActor(const std::string& id) const override { return id == localActorId; }
  void setGold(int64_t g) override { gold = g; }
  void banner(const std::string& text, std::optional<double>) override { banners.push_back(text); }
  void chat(const std::string& text) override { chats.push_back(text); }
  std::optional<int64_t> localQuadrant() const override { return quadrant; }
  void uiSound(const std::string& key) override { sounds.push_back(key); }
};

}  // namespace vorthune
