#pragma once
// The captain's chart panel's state.
#include <functional>
#include <optional>
#include <string>
#include "components/ui/overlay_state.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune {

// The captain's chart: a voyage to pick (the captain's name as its title),
// the one sent and not yet answered, the last refusal; or a Heartborn chart
// read, which only shows.
struct ShipChartReading {
  HeartbornEntry entry;
  bool legible = true;
};
class ShipVoyageOverlayState : public OverlayOpenState {
 public:
  static constexpr const char* kDefaultCaptainName = "Captain Brann";
  std::string captainName = kDefaultCaptainName;
  std::optional<std::string> sailingToLandId, rejectionReason;
  std::optional<ShipChartReading> chartReading;
  void openCaptain(std::optional<std::string> name = std::nullopt);
  void openChart(HeartbornEntry entry, bool legible = true);
  void beginVoyage(const std::string& landId);
  // Marks the voyage pending, then sends it, so an answer that comes back
  // within the send (the local simulation answers at once) settles it.
  // False, and nothing pending, when nothing went out.
  bool sendVoyage(const std::string& landId, const std::function<bool(const std::string&)>& send);
  void reportSailed();
  void reportRejected(const std::string& reason);
  // Keeps the refusal and the captain's name.
  void close();
};
ShipVoyageOverlayState& shipVoyageOverlayState();

}  // namespace vorthune
