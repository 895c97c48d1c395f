// The dispatch rows of instances and dungeons: openings, closings, capacity, the boss and the
// dungeon timer.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

template <>
void GameWorldSimBridge::applyRow<DungeonTimerEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const DungeonTimerEvent&>(ev);
  if (isLocalActor(e.actorId)) showDungeonTimer(e.remainingSeconds);
}

void GameWorldSimBridge::showDungeonTimer(double remainingSeconds) {
  BridgeUi* ui = _ports.ui;
  if (!ui) return;
  if (remainingSeconds > 0) ui->setDungeonTimer(std::min(remainingSeconds, 31536000.0));
  else ui->setDungeonTimer(std::nullopt);
}

template <>
void GameWorldSimBridge::applyRow<InstanceCompletedEvent>(const SimEvent& ev) {
  if (_ports.hooks.instanceCompleted) _ports.hooks.instanceCompleted(ev);
}

template <>
void GameWorldSimBridge::applyRow<InstanceBossKilledEvent>(const SimEvent&) {
  if (_ports.hooks.instanceBossKilled) _ports.hooks.instanceBossKilled();
}

template <>
void GameWorldSimBridge::applyRow<InstanceClosedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const InstanceClosedEvent&>(ev);
  if (_ports.hooks.instanceClosed)
    _ports.hooks.instanceClosed(e.instanceId.empty() ? std::nullopt : std::optional<std::string>(e.instanceId));
}

template <>
void GameWorldSimBridge::applyRow<InstanceCapacityChangedEvent>(const SimEvent& ev) {
  if (_ports.hooks.instanceCapacity) _ports.hooks.instanceCapacity(ev);
}

template <>
void GameWorldSimBridge::applyRow<InstanceOpenedEvent>(const SimEvent& ev) {
  applyInstanceOpened(static_cast<const InstanceOpenedEvent&>(ev));
  if (_ports.hooks.instanceOpened) _ports.hooks.instanceOpened(ev);
}

std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::instanceRows() {
  static constexpr Row rows[] = {
      {DungeonTimerEvent::kKind, &GameWorldSimBridge::applyRow<DungeonTimerEvent>},
      {InstanceCompletedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceCompletedEvent>},
      {InstanceBossKilledEvent::kKind, &GameWorldSimBridge::applyRow<InstanceBossKilledEvent>},
      {InstanceClosedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceClosedEvent>},
      {InstanceCapacityChangedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceCapacityChangedEvent>},
      {InstanceOpenedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceOpenedEvent>},
  };
  return rows;
}

}  // namespace vorthune
