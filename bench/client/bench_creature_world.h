#pragma once
// The creature manager's world in a benchmark: floor 1 on view, nothing
// below it, no session; `authority` says whether this program runs the
// simulation.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/creature_manager.h"

namespace vorthune {

class BenchCreatureWorld final : public CreatureWorld, public FloorView {
 public:
  explicit BenchCreatureWorld(bool authority = false) : _authority(authority) {}
  const FloorView& floorView() const override { return *this; }
  std::optional<int64_t> viewFloorId() const override { return 1; }
  const std::vector<int64_t>& lowerFloorIds() const override { return _none; }
  bool floorChangeInFlight() const override { return false; }
  bool revealsGhostAt(int64_t, double, double) const override { return false; }
  bool isSimAuthority() const override { return _authority; }
  std::optional<std::string> sessionActorId() const override { return std::nullopt; }
  void monsterDied(Monster&) override {}
  bool appHidden() const override { return false; }
  void talkToNpcVoice(Creature&, const std::string&) override {}
  std::shared_ptr<Creature> monsterFromSnapshot(const SimEvent&) override { return nullptr; }
  void addGhostFx(int64_t, const std::shared_ptr<FxComponent>&) override {}
  std::vector<std::shared_ptr<FxComponent>> ghostFx() const override { return {}; }

 private:
  bool _authority;
  std::vector<int64_t> _none;
};

inline std::shared_ptr<CreatureWorld> benchCreatureWorld(bool authority = false) {
  return std::make_shared<BenchCreatureWorld>(authority);
}

}  // namespace vorthune
