/*
 * Reads tile key text strictly, so that a tile has one spelling only; TileKeyedMap relies on this,
 * as erasing a second spelling would drop the index entry of the first.
 */
#include "sim/tile_keyed_map.h"

namespace vorthune {

namespace {

// A decimal integer exactly as std::to_string writes it.
std::optional<int64_t> canonicalInt(std::string_view text) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (std::to_string(v) != text) return std::nullopt;  // "07", "-0", "+7"
  return v;
}

}  // namespace

std::optional<TileKey3> parseTileKey(std::string_view key) {
  const size_t a = key.find(':');
  if (a == std::string_view::npos) return std::nullopt;
  const size_t b = key.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  auto floorId = canonicalInt(key.substr(0, a));
  auto x = canonicalInt(key.substr(a + 1, b - a - 1));
  // The last part runs to the end of the key, so "1:2:3:4" fails on "3:4".
  auto y = canonicalInt(key.substr(b + 1));
  if (!floorId || !x || !y) return std::nullopt;
  return TileKey3{*floorId, *x, *y};
}

}  // namespace vorthune
