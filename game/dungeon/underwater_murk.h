#pragma once
// Sea-floor cells of a floor merged into a few rectangles that the game world
// covers with murky water.
#include <cstdint>
#include <functional>
#include <vector>

namespace vorthune {

struct UnderwaterMurkRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const UnderwaterMurkRect&, const UnderwaterMurkRect&) = default;
};

// 3200, 3906, deep sea and the north-sea autotile fill and ground tiles.
bool isUnderwaterMurkGid(int64_t gid);

// Note the argument order: the lookup, then height, then width.
std::vector<UnderwaterMurkRect> underwaterMurkRectsFromGrid(const std::function<int64_t(int64_t x, int64_t y)>& gidAt,
                                                            int64_t height, int64_t width);

}  // namespace vorthune
