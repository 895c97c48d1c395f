#pragma once
// The HUD's minimap: the floor on view one pixel per tile (the floor's
// snapshot of the minimap cache), a window of it about the hero, the
// floor's stairs and the hero's own dot. It follows the cache and looks at
// the hero a few times a second.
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

// The window of tiles a minimap of that many tiles shows about a tile, kept
// inside the floor (the whole floor when it is smaller).
struct MinimapWindow {
  int64_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const MinimapWindow&) const = default;
};
MinimapWindow minimapWindowAbout(int64_t floorWidth, int64_t floorHeight, int64_t tileX, int64_t tileY,
                                 int64_t tiles);

// A square minimap `side` pixels wide; `focus` answers none while no hero is
// on a floor, and the box then stays dark.
engine::ui::V hudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus);

// Whether the HUD's minimap is open: collapsed into its chip when the program
// starts, and kept so for the rest of the run (never saved).
engine::ui::ValueNotifier<bool>& minimapExpanded();
// The HUD minimap's side: 148 px at 100 % HUD scale and 100 % minimap size.
double hudMinimapSide(int64_t hudScalePercent, int64_t minimapSizePercent);
// The HUD's minimap where no right pane holds one: its chip while collapsed;
// open, the floor's name with "Full screen map" and "Collapse map" over the
// map (sized by the settings), whose corner holds "Larger map" and "Smaller
// map". Without a picture of the floor it shows nothing. A tap on the map
// opens the full screen map too.
engine::ui::V hudMinimapControl(std::function<std::optional<MinimapFocus>()> focus);

}  // namespace vorthune
