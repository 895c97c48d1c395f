/*
 * Sweeps a grid from top to bottom and merges murk cells into rectangles that do not overlap. Each
 * row is cut into horizontal runs, and a run with the same start and width as one in the row above
 * makes that rectangle taller. Any other change closes the old rectangle and opens a new one.
 */
#include "dungeon/underwater_murk.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "dungeon/editor_autotile_categories.h"
#include "dungeon/tile_ids.h"

namespace vorthune {
namespace {

// The category is copied once and reused. If it is missing this throws, and the next call tries
// the search again.
const EditorAutotileCategory& generatedNorthSeaCategory() {
  static const EditorAutotileCategory cat = [] {
    for (const EditorAutotileCategory& c : EditorAutotileCategories::_buildAll())
      if (c.id == "north_sea") return c;
    throw std::logic_error("no north_sea autotile category");
  }();
  return cat;
}

}  // namespace

bool isUnderwaterMurkGid(int64_t gid) {
  // These checks come first, so the autotile category is built only when a gid fails all of them.
  if (gid == NorthSeaTiles::kFloor || gid == DungeonTiles::kMurkySeaFloor || OutdoorTiles::isDeepSeaGid(gid))
    return true;
  const EditorAutotileCategory& sea = generatedNorthSeaCategory();
  return gid == sea.fillGid() || (gid >= sea.tileBase() && gid < sea.tileEndExclusive());
}

std::vector<UnderwaterMurkRect> underwaterMurkRectsFromGrid(const std::function<int64_t(int64_t x, int64_t y)>& gidAt,
                                                            int64_t height, int64_t width) {
  std::vector<UnderwaterMurkRect> closed;
  if (width < 1 || height < 1 || !gidAt) return closed;
  // Open rectangles by run (start, width), in the order they opened.
  using Key = std::pair<int64_t, int64_t>;
  // Start and width must both match. Runs covering x 2 to 5 in rows 0 and 1, then 2 to 6 in row 2,
  // give {2, 0, 4, 2} and {2, 2, 5, 1}.
  std::vector<std::pair<Key, UnderwaterMurkRect>> open;
  std::vector<UnderwaterMurkRect> runs;
  for (int64_t y = 0; y < height; ++y) {
    runs.clear();
    for (int64_t x = 0; x < width;) {
      if (!isUnderwaterMurkGid(gidAt(x, y))) {
        ++x;
        continue;
      }
      int64_t j = x + 1;
      while (j < width && isUnderwaterMurkGid(gidAt(j, y))) ++j;
      runs.push_back({x, y, j - x, 1});
      x = j;
    }
    auto inRow = [&](const Key& k) {
      return std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return Key{r.x, r.width} == k; });
    };
    // Closing comes before extending, so the rectangles still open all reach down to the previous
    // row.
    for (auto it = open.begin(); it != open.end();) {
      if (inRow(it->first)) {
        ++it;
      } else {
        closed.push_back(it->second);
        it = open.erase(it);
      }
    }
    for (const UnderwaterMurkRect& run : runs) {
      const Key k{run.x, run.width};
      auto it = std::find_if(open.begin(), open.end(), [&](const auto& e) { return e.first == k; });
      if (it == open.end())
        open.emplace_back(k, run);
      else if (it->second.y + it->second.height == y)
        ++it->second.height;
      else
        it->second = run;
    }
  }
  // Rectangles touching the bottom row had no later row to close them.
  for (auto& [k, r] : open) closed.push_back(r);
  return closed;
}

}  // namespace vorthune
