// The home-land pictures of the residency picker: the named region of each
// land's surface map, one 8 x 8 block a tile, coloured by what stands there
// (ground, water, walls, trees, props) with a little dither, and a cold or
// warm cast by land.
#include <algorithm>
#include <boost/json.hpp>
#include <optional>
#include <stdexcept>
#include <fstream>
#include <sstream>

#include "painters.h"
#include "plan.h"
#include "sim/residency_areas.h"

namespace assetgen {

namespace {

// Side of one tile's block in pixels. Picture size, block offsets and the border test all derive
// from it, so an area 20 tiles wide gives a picture 160 pixels wide.
constexpr int kResidencyCell = 8;

// Tile ids per layer in row-major order: tile (x, y) sits at y * width + x. A layer the map
// doesn't have stays empty.
struct ResidencyLayers {
  int64_t width = 0, height = 0;
  std::vector<int64_t> ground, water, obstacles, overlay;
};

// A file that can't be opened reads as empty text, which fails to parse and so throws the same
// error as broken JSON. Missing keys throw from at().
ResidencyLayers readResidencyMap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  boost::system::error_code ec;
  auto doc = boost::json::parse(s.str(), ec);
  ResidencyLayers m;
  if (ec || !doc.is_object()) throw std::runtime_error("unreadable map " + path);
  const auto& o = doc.as_object();
  m.width = o.at("width").to_number<int64_t>();
  m.height = o.at("height").to_number<int64_t>();
  for (const auto& layer : o.at("layers").as_array()) {
    const auto& l = layer.as_object();
    const std::string name(l.at("name").as_string());
    std::vector<int64_t>* into = name == "ground" ? &m.ground : name == "water" ? &m.water
                                : name == "obstacles"                        ? &m.obstacles
                                : name == "overlay"                          ? &m.overlay
                                                                             : nullptr;
    // Skipping before "data" is read lets layers of other names go without that key.
    if (!into) continue;
    for (const auto& v : l.at("data").as_array()) into->push_back(v.to_number<int64_t>());
  }
  return m;
}

// The first match wins, and the grass range stops at 3964. Any other id, 0 included, gets the dark
// brown at the end.
Argb groundColour(int64_t gid, bool cold) {
  if (gid >= 3910 && gid < 3965) return cold ? 0xFFB9C8C4 : 0xFF5E8C3A;  // grass (frosted in the north)
  if (gid == 7430) return 0xFFE4ECF0;                                      // snow
  if (gid >= 7431 && gid <= 7433) return 0xFFCBD8E0;                       // sastrugi, tufts, stones in the snow
  if (gid == 7120) return 0xFFC9B27C;                                      // sandstone plaza
  if (gid == 6110) return 0xFFA89A78;                                      // safe ground
  if (gid == 3900) return cold ? 0xFF8D8372 : 0xFFD6B577;                  // dirt, or sand in the south
  return 0xFF3A3026;
}

// Each channel is clamped on its own so that no overflow spills into its neighbour: 0xF0 + 18
// would be 258 and becomes 255. The result is always opaque.
Argb shade(Argb c, int delta) {
  auto ch = [&](int shift) { return std::clamp(int((c >> shift) & 0xFF) + delta, 0, 255); };
  return 0xFF000000u | (Argb(ch(16)) << 16) | (Argb(ch(8)) << 8) | Argb(ch(0));
}

Pixmap paintResidencyArea(const vorthune::ResidencyArea& area, const std::string& mapsDir) {
  // Without a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  const std::string file(area.mapAsset.substr(area.mapAsset.rfind('/') + 1));
  const ResidencyLayers m = readResidencyMap(mapsDir + "/" + file);
  const bool cold = area.landId == "niflheim";
  Pixmap px(int(area.width) * kResidencyCell, int(area.height) * kResidencyCell, kBlack);
  // Seeding from the area's position alone repeats the same dither on each run; column 2, row 5
  // adds 267.
  vorthune::Rng rng(0x5E51DE + uint64_t(area.column * 131 + area.row));
  // Returns -1 outside the map but 0 where a layer is missing or too short, so only the former
  // leaves a tile black.
  auto at = [&](const std::vector<int64_t>& layer, int64_t x, int64_t y) -> int64_t {
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
    const size_t i = size_t(y * m.width + x);
    return i < layer.size() ? layer[i] : 0;
  };
  const vorthune::ResidencyAreaCorner corner = vorthune::residencyAreaCornerWithin(area, m.width, m.height);
  for (int64_t ty = 0; ty < area.height; ++ty)
    for (int64_t tx = 0; tx < area.width; ++tx) {
      const int64_t x = corner.column + tx, y = corner.row + ty;
      const int64_t g = at(m.ground, x, y);
      if (g < 0) continue;  // past the map's edge: night
      Argb base = groundColour(g, cold);
      if (at(m.water, x, y) > 0) base = cold ? 0xFF3E6688 : 0xFF2E7FA0;
      const int64_t ob = at(m.obstacles, x, y), over = at(m.overlay, x, y);
      std::optional<Argb> top;
      if (ob >= 7810 && ob <= 7822) top = 0xFF6B4A2E;             // timber walls
      else if (ob == 4237 || ob == 4238) top = cold ? 0xFF2F4A3C : 0xFF2F5A24;  // trunks
      else if (ob == 4203 || ob == 4204) top = 0xFF7A7670;        // rocks
      else if (ob == 4202) top = cold ? 0xFF5C7566 : 0xFF47702C;  // bushes
      else if (ob == 4110 || ob == 4111) top = 0xFF8A6A44;        // fences
      else if (ob > 0) top = 0xFF5A4A3A;
      // Tested after the obstacles so that a crown hides the trunk below it.
      if (over == 4200 || over == 4201) top = cold ? 0xFF36584A : 0xFF3C6A2A;  // crowns
      for (int py = 0; py < kResidencyCell; ++py)
        for (int px_ = 0; px_ < kResidencyCell; ++px_) {
          Argb c = base;
          const bool edge = px_ == 0 || py == 0 || px_ == kResidencyCell - 1 || py == kResidencyCell - 1;
          // A crown with no obstacle under it leaves a one-pixel border of ground; above an
          // obstacle it fills the block.
          if (top && !(edge && ob == 0)) c = *top;
          const int noise = int(rng.nextInt(9)) - 4;
          // Noise runs from -4 to 4, and the two top rows and left columns of a covered tile gain
          // 14, for at most +18.
          c = shade(c, noise + (top && (px_ < 2 || py < 2) ? 14 : 0));
          px.put(int(tx) * kResidencyCell + px_, int(ty) * kResidencyCell + py, c);
        }
    }
  return px;
}

}  // namespace

void addResidencyAreas(Plan& plan, const std::string& importDir) {
  const std::string mapsDir = importDir + "/../maps";
  for (const auto& area : vorthune::kResidencyAreas) {
    const std::string path = "residency/" + std::string(area.landId) + "_area.png";
    // Captured by value because the job runs after this loop has ended. The map is opened only
    // then, so a bad one throws while painting, not while planning.
    plan.image(path, [area, mapsDir] { return paintResidencyArea(area, mapsDir); });
  }
}

}  // namespace assetgen
