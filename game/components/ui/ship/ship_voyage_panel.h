#pragma once
// The captain's sea chart: the seven lands with what each costs or why it is
// closed, a tap on an open one sending the voyage (the simulation moves the
// hero and answers), and the same chart showing what a Heartborn chart
// reveals, where nothing is tapped.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/element.h"
#include "sim/ship_travel.h"

namespace vorthune {

// What the chart reads of the hero and its one request. The running world
// implements it; with none the purse is empty, no story flag is held and
// nothing sails.
class ShipVoyageWorld {
 public:
  virtual ~ShipVoyageWorld() = default;
  virtual int64_t gold() const = 0;
  virtual bool hasFlag(std::string_view flag) const = 0;
  // Whether the player's guild holds the guild isle this week.
  virtual bool mayVisitGuildIsle() const = 0;
  // Sends the voyage; false when nothing went out.
  virtual bool sail(const std::string& landId) = 0;
};
// The running world's, per world.
std::unique_ptr<ShipVoyageWorld>& shipVoyageWorld();
// A tap on an open land: the voyage goes out through the world, and the
// chart waits for its answer (false, and no wait, when nothing went out).
bool sailShipVoyage(const std::string& landId);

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
// Whether a chart of `now` paints other pixels than one of `before` (at the
// same size): the pulse, the pending land, the origin, a reading, the ash,
// the routes, the islands of ash and the lands' statuses decide.
bool shipChartRepaints(const ShipChartScene& before, const ShipChartScene& now);

// The panel; it follows the voyage, the purse, the session, the hero's floor
// and the guild.
engine::ui::V shipVoyagePanel(std::function<void()> onClose);

}  // namespace vorthune
