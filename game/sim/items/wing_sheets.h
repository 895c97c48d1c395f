#pragma once
// The bundled wing sheets, the one home of their names, in wing item order
// (12360 onwards): the art generator draws each of them and the wing
// catalogue hands each wing item its own. A sheet holds three frames of
// 56 x 46 pixels side by side.
#include <string_view>

namespace vorthune::items {

inline constexpr std::string_view kWingSheets[] = {
    "wings/duskbat_wings.png",    "wings/dawnfeather_wings.png", "wings/hexmoth_wings.png",
    "wings/shadeblade_wings.png", "wings/wyrmscale_wings.png",   "wings/spiritplume_wings.png",
    "wings/gloomveil_wings.png",  "wings/rimeblade_wings.png",   "wings/thundermaw_wings.png",
    "wings/everlight_wings.png",  "wings/prismveil_wings.png",   "wings/voidshard_wings.png",
    "wings/hellbrand_wings.png",  "wings/sunhalo_wings.png",     "wings/nightbloom_wings.png",
    "wings/vyreglass_wings.png"};
inline constexpr int kWingFrameWidth = 56, kWingFrameHeight = 46, kWingFrameCount = 3;

}  // namespace vorthune::items
