#pragma once
// Where the local player last died, as the simulation marked it, until the
// marker expires: the minimap shows a skull there.
#include <cstdint>
#include <optional>

#include "sim/protocol/event_combat.h"
#include "utils/change_notifier.h"

namespace vorthune {

class DeathMarkerState : public ChangeNotifier {
 public:
  void set(const std::optional<DeathMarker>& marker);
  // The marker while it lasts at that wall-clock time (epoch ms).
  std::optional<DeathMarker> activeAt(int64_t nowEpochMs) const;
  static int64_t nowEpochMs();

 private:
  std::optional<DeathMarker> _marker;
};
DeathMarkerState& deathMarkerState();

}  // namespace vorthune
