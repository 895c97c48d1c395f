#pragma once
// The creature manager's world as a test gives it: one lambda an answer,
// filled only where the test answers or listens; an unset one answers as a
// world with no floor on view, nothing below and no session would (an NPC
// voice then talks without walking anyone into range).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/npc_presentation_proxy.h"

namespace vorthune {

struct CreatureWorldAnswers {
  std::function<std::optional<int64_t>()> viewFloorId;
  std::function<std::vector<int64_t>()> lowerGhostFloorIds;
  std::function<bool(int64_t floor, double x, double y)> ghostAreaTest;
  std::function<bool()> isSimAuthority;
  std::function<std::optional<std::string>()> sessionActorId;
  std::function<bool()> appHidden;
  std::function<void(Creature&, const std::string& npcId)> talkToNpcVoice;
};

class CreatureWorldRecorder final : public CreatureWorld, public FloorView {
 public:
  CreatureWorldAnswers on;

  const FloorView& floorView() const override { return *this; }
  std::optional<int64_t> viewFloorId() const override { return on.viewFloorId ? on.viewFloorId() : std::nullopt; }
  const std::vector<int64_t>& lowerFloorIds() const override {
    _lower = on.lowerGhostFloorIds ? on.lowerGhostFloorIds() : std::vector<int64_t>{};
    return _lower;
  }
  bool floorChangeInFlight() const override { return false; }
  bool revealsGhostAt(int64_t floor, double x, double y) const override {
    return on.ghostAreaTest && on.ghostAreaTest(floor, x, y);
  }
  bool isSimAuthority() const override { return on.isSimAuthority && on.isSimAuthority(); }
  std::optional<std::string> sessionActorId() const override {
    return on.sessionActorId ? on.sessionActorId() : std::nullopt;
  }
  void monsterDied(Monster&) override {}
  bool appHidden() const override { return on.appHidden && on.appHidden(); }
  void talkToNpcVoice(Creature& voice, const std::string& npcId) override {
    if (on.talkToNpcVoice) on.talkToNpcVoice(voice, npcId);
    else vorthune::talkToNpcVoice(voice, npcId, nullptr);
  }
  std::shared_ptr<Creature> monsterFromSnapshot(const SimEvent&) override { return nullptr; }
  void addGhostFx(int64_t, const std::shared_ptr<FxComponent>&) override {}
  std::vector<std::shared_ptr<FxComponent>> ghostFx() const override { return {}; }

 private:
  mutable std::vector<int64_t> _lower;
};

}  // namespace vorthune
