#pragma once
// The HUD's minimap: the whole floor on view (the floor's snapshot of the
// minimap cache) fitted into a square, with its stairs, pins, party and the
// hero; on the hero's own floor a tap walks there. It follows the cache and
// looks at the hero a few times a second.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/notifier.h"

namespace vorthune {

// Where the minimap looks: the floor and the hero's tile on it.
struct MinimapFocus {
  int64_t floorId = 0;
  int64_t tileX = 0, tileY = 0;
  bool operator==(const MinimapFocus&) const = default;
};

// Where a floor of that many tiles lies in a square of `side`: as large as
// it fits, keeping its shape, centred. Empty for a floor without tiles.
struct MinimapFit {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const MinimapFit&) const = default;
};
MinimapFit minimapFit(double side, int64_t widthTiles, int64_t heightTiles);

// A square minimap `side` pixels wide; `focus` answers none while no hero is
// on a floor, and the box then stays dark. `shown` browses another floor
// (none shows the hero's).
engine::ui::V hudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus,
                         std::optional<int64_t> shown = std::nullopt);

// Whether the HUD's minimap is open: collapsed into its chip when the program
// starts, and kept so for the rest of the run (never saved).
engine::ui::ValueNotifier<bool>& minimapExpanded();
// The HUD minimap's side: 148 px at 100 % HUD scale and 100 % minimap size.
double hudMinimapSide(int64_t hudScalePercent, int64_t minimapSizePercent);
// The HUD's minimap where no right pane holds one: its chip while collapsed;
// open, the floor's name with "Back to my level" (while browsing), "Full
// screen map" and "Collapse map" over the map (sized by the settings), whose
// corner holds "Level above" and "Level below" (when the land has more than
// one floor) over "Larger map" and "Smaller map". Without a picture of the
// floor it shows nothing. A change of the hero's floor ends the browsing.
engine::ui::V hudMinimapControl(std::function<std::optional<MinimapFocus>()> focus);

}  // namespace vorthune
