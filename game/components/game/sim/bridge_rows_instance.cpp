// The dispatch rows of instances and dungeons: openings, closings, capacity, the boss and the
// dungeon timer.
#include "components/game/sim/bridge_rows.h"

namespace vorthune {

// Dungeon and instance events are passed on to the ports here: the countdown goes to the UI for
// the local actor only, while openings, closings, capacity changes and boss kills go to the world
// port with no actor test. instanceRows ties each event kind to its handler.
template <>
void GameWorldSimBridge::applyRow<DungeonTimerEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const DungeonTimerEvent&>(ev);
  if (isLocalActor(e.actorId)) showDungeonTimer(e.remainingSeconds);
}

// Shared with hydrateLocalActor, which passes 0 to hide a countdown that the snapshot no longer
// has.
void GameWorldSimBridge::showDungeonTimer(double remainingSeconds) {
  BridgeUi* ui = _ports.ui;
  if (!ui) return;
  // A time of 90 is shown as it is and a huge or infinite one is held at the cap. For 0, negatives
  // and NaN the comparison is false, so the timer is cleared.
  if (remainingSeconds > 0) ui->setDungeonTimer(std::min(remainingSeconds, 31536000.0));
  else ui->setDungeonTimer(std::nullopt);
}

template <>
void GameWorldSimBridge::applyRow<InstanceBossKilledEvent>(const SimEvent&) {
  if (_ports.world) _ports.world->instanceBossKilled();
}

template <>
void GameWorldSimBridge::applyRow<InstanceClosedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const InstanceClosedEvent&>(ev);
  // An empty id is passed on as none, not as an instance named by an empty string.
  if (_ports.world)
    _ports.world->instanceClosed(e.instanceId.empty() ? std::nullopt : std::optional<std::string>(e.instanceId));
}

template <>
void GameWorldSimBridge::applyRow<InstanceCapacityChangedEvent>(const SimEvent& ev) {
  if (_ports.world) _ports.world->instanceCapacityChanged(static_cast<const InstanceCapacityChangedEvent&>(ev));
}

template <>
void GameWorldSimBridge::applyRow<InstanceOpenedEvent>(const SimEvent& ev) {
  const auto& e = static_cast<const InstanceOpenedEvent&>(ev);
  // The bridge applies the opening itself before the world port hears of it.
  applyInstanceOpened(e);
  if (_ports.world) _ports.world->instanceOpened(e);
}

std::span<const GameWorldSimBridge::Row> GameWorldSimBridge::instanceRows() {
  static constexpr Row rows[] = {
      {DungeonTimerEvent::kKind, &GameWorldSimBridge::applyRow<DungeonTimerEvent>},
      {InstanceBossKilledEvent::kKind, &GameWorldSimBridge::applyRow<InstanceBossKilledEvent>},
      {InstanceClosedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceClosedEvent>},
      {InstanceCapacityChangedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceCapacityChangedEvent>},
      {InstanceOpenedEvent::kKind, &GameWorldSimBridge::applyRow<InstanceOpenedEvent>},
  };
  return rows;
}

}  // namespace vorthune
