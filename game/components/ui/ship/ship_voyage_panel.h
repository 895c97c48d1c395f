#pragma once
// The captain's sea chart: the seven lands with what each costs or why it is
// closed, a tap on an open one sending the voyage (the simulation moves the
// hero and answers), and the same chart showing what a Heartborn chart
// reveals, where nothing is tapped.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/element.h"
#include "sim/ship_travel.h"

namespace vorthune {

struct ShipVoyagePorts {
  std::function<int64_t()> gold;
  std::function<bool(std::string_view flag)> hasFlag;
  // Whether the player's guild holds the guild isle this week.
  std::function<bool()> mayVisitGuildIsle;
  // Sends the voyage; false when nothing went out.
  std::function<bool(const std::string& landId)> sail;
};
ShipVoyagePorts& shipVoyagePorts();

// The centre of a land's island, as fractions of the chart.
engine::ui::Offset shipChartAnchor(std::string_view landId);
// The panel's width for the height it may take (the chart is 4:3 in it).
double shipVoyagePanelWidth(double availableHeight);
std::string shipIslandStatusLine(ShipDestinationStatus status, bool sailing);
std::string shipChartOrdinal(int64_t n);

struct ShipChartLand {
  const ShipPort* port = nullptr;
  ShipDestinationStatus status = ShipDestinationStatus::unknown;
};
// Every port in table order with its status for a player in `land`.
std::vector<ShipChartLand> shipChartLands(const Land* land, int64_t gold,
                                          const std::function<bool(std::string_view)>& hasFlag, bool mayVisitGuildIsle);

// What the chart's picture shows; the panel fills it from the state.
struct ShipChartScene {
  std::vector<ShipChartLand> lands;
  std::optional<std::string> sailingTo, originLandId;
  std::vector<std::string> revealedLandIds, ashIslands;
  bool reading = false, ashen = false;
  // 0 to 1 in quarter steps: the glow of the lands to sail to, the routes'
  // ink, the wavelets' drift and the serpent's breath.
  double pulse = 0;
};
// The whole chart as a picture of 3 x 3 unit pixels (nothing at size zero).
void paintShipChart(engine::gfx::Canvas& canvas, engine::ui::Size size, const ShipChartScene& scene);
// One island into a square at (0, 0): its seeded outline, tint, landmark and,
// outside a reading, the marks of its status. An island of ash is grey.
void paintShipIsland(engine::gfx::Canvas& canvas, engine::ui::Size square, std::string_view landId,
                     ShipDestinationStatus status, double highlight, bool reading, bool ashIsland);
// The paper scroll behind an island's label, its rollers at both ends.
void paintShipScroll(engine::gfx::Canvas& canvas, engine::ui::Size size, bool highlighted);
// The pulse at a point of its 1600 ms sweep there and back, in quarter steps.
double shipChartPulseAt(double animationValue);

engine::ui::V shipVoyagePanel(std::function<void()> onClose);

}  // namespace vorthune
