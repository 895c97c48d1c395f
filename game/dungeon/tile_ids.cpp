#include "dungeon/tile_ids.h"

namespace vorthune {

std::optional<std::string_view> HallowmereTiles::footstep(int64_t g) {
  auto in = [g](int64_t lo, int64_t hi) { return OutdoorTiles::inRange(g, lo, hi); };
  if (in(13000, 13003) || in(13240, 13294)) return "grass";
  if (in(13004, 13005)) return "sand";
  if (in(13006, 13009) || in(13130, 13184)) return "forest";
  if (g == 13010 || g == 13011 || g == 13013) return "stone";
  if (g == 13012 || g == 13014) return "wood";
  if (g == 13015 || in(14000, 14054)) return "crunchy";
  if (in(13185, 13239)) return "water";
  return std::nullopt;
}

}  // namespace vorthune
