#pragma once
// One look of a forge skin line as a small framed tile: the look's icon in
// a frame of its rarity's colour, a dark silhouette under a padlock while
// it is locked, gold while it is the chosen one. The Skins tab shows them
// 40 wide, the forge's skin picker 32.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_skins.h"

namespace vorthune {

engine::gfx::Color forgeSkinRarityColor(ForgeSkinRarity r);

struct ForgeSkinTileLook {
  int64_t art = 0;        // the look's item class
  int64_t gearGroup = 1;  // the line's group: the icon's material tier
  ForgeSkinRarity rarity = ForgeSkinRarity::common;
  std::string name;  // the look's item name, in the tooltip
  bool unlocked = true, selected = false;
  std::function<void()> onTap;  // none: the tile ignores taps
  double size = 40;             // the icon's edge; the frame adds 8
};
engine::ui::V forgeSkinTile(const ForgeSkinTileLook& tile);

}  // namespace vorthune
