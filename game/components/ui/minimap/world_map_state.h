#pragma once
// The world map card: which floor it shows, if open.
#include <cstdint>
#include <optional>
#include "utils/change_notifier.h"

namespace vorthune {

class WorldMapOverlayState : public ChangeNotifier {
 public:
  std::optional<int64_t> shownFloor;
  // Shows the floor, telling again when it is shown already.
  void open(int64_t floor);
  // Another floor while the map is open; nothing while it is closed.
  void showFloor(int64_t floor);
  void close();
};
WorldMapOverlayState& worldMapOverlayState();

}  // namespace vorthune
