#pragma once
// The social panels' world for tests: every answer a field a test sets, and
// a runtime that keeps every intent. `SocialRig` puts both into the panels'
// port and empties it again.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/social_intent_ports.h"
#include "sim/client_runtime.h"

namespace vorthune::socialtest {

struct SocialWorldRecorder final : SocialWorld {
  // Empty: the panels take the local player for "local".
  std::string me;
  bool online = false;
  // A member's numbers; one not listed gets `others`, else the defaults.
  std::map<std::string, PartyMemberStats> stats;
  std::optional<PartyMemberStats> others;
  std::map<std::string, PartyMemberPose> poses;
  bool healer = false, inCombat = false, moving = false;
  mutable int statsReads = 0, poseReads = 0;

  std::string localActorId() const override { return me; }
  bool connected() const override { return online; }
  PartyMemberStats memberStats(const std::string& actorId) const override {
    ++statsReads;
    if (auto it = stats.find(actorId); it != stats.end()) return it->second;
    return others.value_or(PartyMemberStats{});
  }
  std::optional<PartyMemberPose> memberPose(const std::string& actorId) const override {
    ++poseReads;
    if (auto it = poses.find(actorId); it != poses.end()) return it->second;
    return std::nullopt;
  }
  bool canPinFriendHeal() const override { return healer; }
  bool heroInCombat() const override { return inCombat; }
  bool heroMoving() const override { return moving; }
};

// The recorder and an open runtime bound as the running world's while the
// rig lives; the intents go to `keep` when given (a fixture's own list).
class SocialRig {
  std::vector<SimIntentPtr> _own;

 public:
  explicit SocialRig(std::vector<SimIntentPtr>* keep = nullptr) : sent(keep ? *keep : _own) {
    socialIntentPorts() = {&runtime, &world};
  }
  ~SocialRig() { socialIntentPorts() = {}; }
  SocialRig(const SocialRig&) = delete;
  SocialRig& operator=(const SocialRig&) = delete;

  SocialWorldRecorder world;
  std::vector<SimIntentPtr>& sent;
  ClientRuntime runtime{[] { return false; }, [this](const SimIntentPtr& i) { sent.push_back(i); },
                        [this](const SimIntentPtr& i) { sent.push_back(i); }, nullptr, [] { return true; }};
};

}  // namespace vorthune::socialtest
