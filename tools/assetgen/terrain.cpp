// Ground fills, blob autotile sheets and wall pieces.
#include <algorithm>
#include <cmath>

#include "painters.h"

namespace assetgen {

using vorthune::Rng;

std::string lowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string stemOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  // CamelCase stems become snake_case so that keywords match either way.
  std::string out;
  for (size_t i = 0; i < file.size(); ++i) {
    char c = file[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > 0 && file[i - 1] != '_' && file[i - 1] != ' ' && !(file[i - 1] >= 'A' && file[i - 1] <= 'Z'))
        out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c == ' ' ? '_' : c;
    }
  }
  return out;
}

bool hasWord(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

// clang-format off
bool looksLikeGround(std::string_view stem) {
  return hasWord(stem, {"floor", "ground", "sand", "snow", "dirt", "grass", "fill", "plaza", "path", "trail",
                        "road", "soil", "paving", "flagstone", "cobble", "plank", "board", "carpet", "rug",
                        "runner", "turf", "scree", "slate", "mosaic", "dust", "litter", "heather", "inlay",
                        "hall", "mud", "earth", "moss", "tundra", "ice", "water", "lava", "ash", "tile", "field",
                        "ripple", "pebble", "tufts", "stones", "sastrugi", "puddle", "wrack", "sigil_floor",
                        "circle", "petals", "leaves", "footprints", "woodchips", "straw", "rime", "drift",
                        "cracks", "scorch", "wax", "parchment", "reed_mat", "beach", "sea_grass", "frost",
                        "roof", "bog", "pool", "patch", "kerb", "lilies", "fairy_ring", "lightning_scorch", "basalt",
                        "ossuary", "hieroglyph", "slab"}) &&
         !hasWord(stem, {"wall", "brazier", "lamp", "lantern", "altar", "pillar", "statue", "tree", "pine", "stash",
                         "chest", "boulder", "crystal_", "urn", "barrel", "sign", "table", "banner", "totem"});
}
// clang-format on

namespace {

// Small stones, cracks or blades scattered over a base.
void speckle(Pixmap& p, Rng& rng, int count, Argb c, Argb lit) {
  for (int i = 0; i < count; ++i) {
    int x = static_cast<int>(rng.nextInt(p.width())), y = static_cast<int>(rng.nextInt(p.height()));
    p.put(x, y, c);
    if (lit && rng.nextBool()) p.put((x + p.width() - 1) % p.width(), (y + p.height() - 1) % p.height(), lit);
  }
}

void boards(Pixmap& p, const Ramp& r, Rng& rng, bool vertical) {
  const int n = 16;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Shifted so that no joint falls on the cell's edge: fields of boards tile without a seam.
      const int a = ((vertical ? x : y) + 2) % n, b = vertical ? y : x;
      const int row = a / 4;
      const int joint = (row * 7 + 3) % 16;
      Argb c = r.base();
      if (a % 4 == 3) c = r.dark();
      else if (a % 4 == 0) c = r.lit();
      if (b == joint && a % 4 != 3) c = r.dark();
      p.put(x, y, c);
    }
  dither(p, rng, r.base(), r.lit(), 0.08);
}

void stones(Pixmap& p, const Ramp& r, Rng& rng, int bw, int bh) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Shifted so that the mortar runs inside the cell, not along its edges.
      const int sy = (y + bh / 2 - 1) % 16, sx = (x + bw / 2 - 1) % 16;
      const int row = sy / bh;
      // Odd rows shift by a little less than half a stone, so that neither
      // row's joint lands on the cell's left or right edge.
      const int off = (row % 2) * (bw / 2 - 1);
      const int lx = (sx + off) % bw, ly = sy % bh;
      Argb c = r.base();
      if (lx == bw - 1 || ly == bh - 1) c = r.dark();
      else if (lx == 0 || ly == 0) c = r.lit();
      p.put(x, y, c);
    }
  dither(p, rng, r.base(), r.dark(), 0.1);
  speckle(p, rng, 3, r.high(), 0);
}

}  // namespace

Pixmap paintGroundFill(std::string_view path, const Ramp& r, int phase) {
  const std::string stem = stemOf(path);
  Rng rng(seedFor(path, 11));
  Pixmap p(16, 16, r.base());
  if (hasWord(stem, {"plank", "board", "pier", "bridge", "belfry", "counter", "deck"})) {
    boards(p, r, rng, hasWord(stem, {"vertical", "pier"}));
  } else if (hasWord(stem, {"flagstone", "paving", "slab", "hall", "plaza", "cobble", "mosaic", "tile_floor",
                            "tomb_floor", "crypt", "abbey", "chapel", "floor_c", "inlay", "necropolis",
                            "basalt", "sigil"})) {
    const bool small = hasWord(stem, {"cobble", "mosaic"});
    stones(p, r, rng, small ? 4 : 8, small ? 4 : 8);
    if (hasWord(stem, {"cracked"})) p.line(3, 2, 9, 12, r.dark());
    if (hasWord(stem, {"moss", "mossy"})) {
      for (int i = 0; i < 10; ++i) p.put(static_cast<int>(rng.nextInt(16)), static_cast<int>(rng.nextInt(16)),
                                         ramp::moss.lit());
    }
    if (hasWord(stem, {"sigil", "inlay", "circle"})) {
      Mask ring = ellipseMask(16, 16, 8, 8, 5, 5);
      ring.subtract(ellipseMask(16, 16, 8, 8, 4, 4));
      fillMask(p, ring, ramp::arcane.lit());
    }
  } else if (hasWord(stem, {"carpet", "rug", "runner", "mat"})) {
    const Ramp& cloth = hasWord(stem, {"gob", "reed"}) ? ramp::sand : ramp::rose;
    p.clear(cloth.base());
    for (int i = 0; i < 16; ++i) {
      p.put(i, 1, cloth.high());
      p.put(i, 14, cloth.dark());
      if (i % 4 == 0) p.put(i, 7, cloth.lit()), p.put(i + 2, 8, cloth.lit());
    }
    dither(p, rng, cloth.base(), cloth.dark(), 0.06);
  } else if (hasWord(stem, {"water", "sea", "bog", "pool", "lake"}) && !hasWord(stem, {"sea_grass"})) {
    // Open water: a calm body with soft troughs and short curved crests, all
    // wrapping at 16 px, so a field of it shows waves and never blocks.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const double a = 2 * M_PI * (x + 2 * y + 2 * phase) / 16.0, b = 2 * M_PI * (2 * x - y) / 16.0;
        const double t = 0.6 * std::sin(a) + 0.4 * std::sin(b + 1.0);
        p.put(x, y, t < -0.62 ? r.dark() : r.base());
      }
    static constexpr int kCrests[3][2] = {{1, 2}, {9, 7}, {4, 12}};
    for (const auto& k : kCrests) {
      const int x0 = (k[0] + phase * 2) % 16, y0 = k[1];
      constexpr int len = 6;
      for (int i = 0; i < len; ++i) {
        const bool end = i == 0 || i == len - 1;
        p.put((x0 + i) % 16, (y0 + (end ? 1 : 0)) % 16, end ? r.lit() : i == 2 || i == 3 ? r.high() : r.lit());
      }
    }
  } else if (hasWord(stem, {"lava"})) {
    dither(p, rng, r.base(), r.dark(), 0.3);
    for (int k = 0; k < 3; ++k) {
      int x = static_cast<int>(rng.nextInt(16)), y = static_cast<int>(rng.nextInt(16));
      for (int i = 0; i < 5; ++i) p.put((x + i) % 16, (y + (i % 2)) % 16, i == 2 ? r.high() : r.lit());
    }
  } else if (hasWord(stem, {"grass", "turf", "moss", "heather", "tundra", "fairy", "field", "leaf", "litter",
                            "forest", "jungle", "oasis", "petals", "leaves"})) {
    // Irregular shade: soft clumps of the dark step and single blades, placed
    // by chance rather than by an ordered pattern, so a field of the cell shows
    // no diagonal streaks or rows that repeat every 16 px.
    for (int k = 0; k < 5; ++k) {
      const int cx = static_cast<int>(rng.nextInt(16)), cy = static_cast<int>(rng.nextInt(16));
      const int n = 3 + static_cast<int>(rng.nextInt(4));
      for (int i = 0; i < n; ++i)
        p.put((cx + static_cast<int>(rng.nextInt(3))) % 16, (cy + static_cast<int>(rng.nextInt(2))) % 16, r.dark());
    }
    for (int i = 0; i < 9; ++i) {
      int x = static_cast<int>(rng.nextInt(16)), y = static_cast<int>(rng.nextInt(16));
      p.put(x, y, r.lit());
      if (rng.nextInt(3) == 0) p.put(x, (y + 15) % 16, r.high());
    }
    if (hasWord(stem, {"heather", "petals", "fairy"}))
      speckle(p, rng, 5, ramp::arcane.lit(), 0);
    if (hasWord(stem, {"leaf", "litter", "leaves"})) speckle(p, rng, 8, ramp::ember.lit(), ramp::gold.base());
  } else if (hasWord(stem, {"snow", "ice", "frost", "rime", "sand", "dune", "beach", "ash", "drift"})) {
    dither(p, rng, r.base(), r.lit(), 0.22);
    for (int k = 0; k < 3; ++k) {
      int y = k * 5 + 2, x = static_cast<int>(rng.nextInt(16));
      for (int i = 0; i < 5; ++i) p.put((x + i) % 16, y + (i == 2 ? 0 : 1), r.dark());
    }
    speckle(p, rng, 3, r.high(), 0);
    if (hasWord(stem, {"pebbles", "stones", "wrack"})) speckle(p, rng, 6, ramp::stone.base(), ramp::stone.lit());
  } else {
    // Earth, soil, paths and any other ground: mottled with small stones.
    dither(p, rng, r.base(), r.dark(), 0.2);
    dither(p, rng, r.base(), r.lit(), 0.1);
    speckle(p, rng, 4, r.dark(), r.high());
  }
  if (hasWord(stem, {"tufts"})) speckle(p, rng, 6, ramp::leaf.lit(), ramp::leaf.high());
  if (hasWord(stem, {"puddle"})) fillBevel(p, ellipseMask(16, 16, 9, 9, 4, 2.5), ramp::sea, 1);
  return p;
}

int blobOffsetForMask(int mask) {
  static constexpr int kOffsets[16] = {36, 35, 3, 2, 33, 34, 0, 1, 25, 24, 14, 13, 22, 23, 11, 12};
  return kOffsets[mask & 15];
}

namespace {

constexpr bool blobSkipped(int i) {
  return i == 10 || i == 21 || i == 44 || i == 45 || i == 46 || i == 47 || i == 53 || i == 54;
}

struct BlobCell {
  int mask;     // N 8, E 4, S 2, W 1
  int missing;  // inner corners cut: NW 1, NE 2, SE 4, SW 8 (only where both sides connect)
};

BlobCell blobCellFor(int offset) {
  for (int m = 0; m < 16; ++m)
    if (blobOffsetForMask(m) == offset) return {m, 0};
  // The other cells carry inner corners: cycle through the corner sets of
  // the cases that can have them (full, and the T and L shapes).
  static constexpr int kHosts[] = {15, 15, 15, 15, 7, 11, 13, 14, 6, 3, 12, 9};
  const int k = offset % 12;
  int host = kHosts[k];
  int corners = 1 + (offset * 7) % 15;
  return {host, corners};
}

// Which pixels of a cell belong to the terrain, given its neighbours.
Mask blobShape(const BlobCell& cell, Rng& rng) {
  Mask m(16, 16);
  const bool n = cell.mask & 8, e = cell.mask & 4, s = cell.mask & 2, w = cell.mask & 1;
  constexpr int in = 4;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool top = y < in, bottom = y >= 16 - in, left = x < in, right = x >= 16 - in;
      bool on;
      if (top && left) on = n && w && !(cell.missing & 1);
      else if (top && right) on = n && e && !(cell.missing & 2);
      else if (bottom && right) on = s && e && !(cell.missing & 4);
      else if (bottom && left) on = s && w && !(cell.missing & 8);
      else if (top) on = n;
      else if (bottom) on = s;
      else if (left) on = w;
      else if (right) on = e;
      else on = true;
      m.set(x, y, on);
    }
  // Round the outer corners of the core and the notches of inner corners.
  auto roundCorner = [&](int cx, int cy, int sx, int sy) {
    for (int dy = 0; dy < 3; ++dy)
      for (int dx = 0; dx < 3; ++dx)
        if (dx + dy < 2) m.set(cx + sx * dx, cy + sy * dy, false);
  };
  if (!n && !w) roundCorner(in, in, 1, 1);
  if (!n && !e) roundCorner(15 - in, in, -1, 1);
  if (!s && !e) roundCorner(15 - in, 15 - in, -1, -1);
  if (!s && !w) roundCorner(in, 15 - in, 1, -1);
  auto fillNotch = [&](int cx, int cy, int sx, int sy) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        if (dx + dy < 2) m.set(cx + sx * dx, cy + sy * dy, true);
  };
  if (n && w && (cell.missing & 1)) fillNotch(in - 1, in - 1, -1, -1);
  if (n && e && (cell.missing & 2)) fillNotch(16 - in, in - 1, 1, -1);
  if (s && e && (cell.missing & 4)) fillNotch(16 - in, 16 - in, 1, 1);
  if (s && w && (cell.missing & 8)) fillNotch(in - 1, 16 - in, -1, 1);
  // A ragged rim: flip a few boundary pixels that do not touch the cell edge.
  for (int i = 0; i < 6; ++i) {
    int x = 1 + static_cast<int>(rng.nextInt(14)), y = 1 + static_cast<int>(rng.nextInt(14));
    const bool on = m.at(x, y);
    int diff = 0;
    diff += m.at(x - 1, y) != on;
    diff += m.at(x + 1, y) != on;
    diff += m.at(x, y - 1) != on;
    diff += m.at(x, y + 1) != on;
    if (diff == 1) m.set(x, y, !on);
  }
  return m;
}

// Whether a pixel belongs to the terrain, looking past the cell's edge: the
// terrain goes on across an edge whose neighbour it connects to, so no rim is
// drawn there and the cells tile without a seam.
bool shapeAt(const Mask& shape, const BlobCell& cell, int x, int y) {
  if (x >= 0 && y >= 0 && x < 16 && y < 16) return shape.at(x, y);
  const bool n = cell.mask & 8, e = cell.mask & 4, s = cell.mask & 2, w = cell.mask & 1;
  const bool out = (y < 0 && !n) || (y > 15 && !s) || (x < 0 && !w) || (x > 15 && !e);
  if (out) return false;
  // Past the edge the neighbour continues the nearest row or column of this cell.
  return shape.at(std::clamp(x, 0, 15), std::clamp(y, 0, 15));
}

// The ground a terrain transition fades into.
const Ramp& underRamp(std::string_view stem, const Ramp& top) {
  if (hasWord(stem, {"grass", "fairy", "oasis", "moss", "heather", "pumpkin", "field"})) return ramp::dirt;
  if (hasWord(stem, {"snow", "drift", "frost", "rime"})) return ramp::stone;
  if (hasWord(stem, {"sand", "dune"})) return ramp::dirt;
  if (hasWord(stem, {"lava"})) return ramp::ash;
  if (&top == &ramp::dirt) return ramp::sand;
  return ramp::dirt;
}

void paintWallCell(Pixmap& cell, const Mask& shape, const BlobCell& bc, const Ramp& r, Rng& rng) {
  // Top face everywhere, front face where the rock drops away to the south.
  // The top of the rock is the dark end of its ramp and the face the darkest,
  // so that walls stand darker than the floor around them.
  auto on = [&](int x, int y) { return shapeAt(shape, bc, x, y); };
  Mask face(16, 16), top(16, 16);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) {
      if (!shape.at(x, y)) continue;
      int below = 0;
      while (below < 6 && on(x, y + below + 1)) ++below;
      const bool openBelow = !on(x, y + below + 1);
      if (openBelow && below < 5) face.set(x, y);
      else top.set(x, y);
    }
  const Argb topBase = r.dark(), topGrain = kOutline, rim = r.base();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      if (!top.at(x, y)) continue;
      // A lit rim only where the rock ends inside the cell, never on an edge it
      // shares with the next wall cell.
      const bool edge = !on(x - 1, y) || !on(x, y - 1) || !on(x + 1, y);
      Argb c = edge ? rim : topBase;
      // Rock grain that wraps at 16 px.
      if (!edge && ((x * 5 + y * 3) % 11 == 0 || (x * 3 + y * 7) % 13 == 0)) c = topGrain;
      cell.put(x, y, c);
    }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      if (!face.at(x, y)) continue;
      // Courses of stone on the front face, in the dark steps.
      Argb c = (y + (x / 4)) % 3 == 0 ? kOutline : r.dark();
      if (top.at(x, y - 1)) c = r.base();  // the lip where the top turns down
      if (!on(x, y + 1)) c = kOutline;
      cell.put(x, y, c);
    }
  dither(cell, rng, topBase, topGrain, 0.08);
}

}  // namespace

Pixmap paintBlobSheet(std::string_view path, BlobStyle style, int phase) {
  const std::string stem = stemOf(path);
  const std::string words = lowerText(path);
  const Ramp& fallback = style == BlobStyle::water ? ramp::sea : style == BlobStyle::wall ? ramp::stone : ramp::leaf;
  const Ramp& r = rampForWords(stem, rampForWords(words, fallback));
  Pixmap sheet(176, 80);
  const Pixmap fill = paintGroundFill(path, r, phase);
  const Ramp& under = underRamp(stem, r);
  const Pixmap base = paintGroundFill(std::string(path) + "#under", under, 0);
  for (int i = 0; i < 55; ++i) {
    if (blobSkipped(i)) continue;
    Rng rng(seedFor(path, 100 + static_cast<uint64_t>(i)));
    const BlobCell bc = blobCellFor(i);
    const Mask shape = blobShape(bc, rng);
    Pixmap cell(16, 16);
    if (style == BlobStyle::wall) {
      paintWallCell(cell, shape, bc, r, rng);
      outline(cell);
      // The outline must not eat into the cell edges the wall continues across.
    } else {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          if (shape.at(x, y)) {
            Argb c = fill.get(x, y);
            const bool edgeOut = !shapeAt(shape, bc, x - 1, y) || !shapeAt(shape, bc, x, y - 1);
            const bool edgeIn = !shapeAt(shape, bc, x + 1, y) || !shapeAt(shape, bc, x, y + 1);
            if (edgeIn) c = r.dark();
            else if (edgeOut) c = r.lit();
            cell.put(x, y, c);
          } else if (style == BlobStyle::ground) {
            cell.put(x, y, base.get(x, y));
          } else {
            // Water: clear outside, a foam line on the bank.
            const bool bank = shapeAt(shape, bc, x - 1, y) || shapeAt(shape, bc, x + 1, y) ||
                              shapeAt(shape, bc, x, y - 1) || shapeAt(shape, bc, x, y + 1);
            if (bank) cell.put(x, y, (x + y + phase) % 3 ? ramp::frost.high() : ramp::frost.lit());
          }
        }
    }
    sheet.copyFrom(cell, 0, 0, 16, 16, (i % 11) * 16, (i / 11) * 16);
  }
  return sheet;
}

Pixmap paintWallStrip(std::string_view path) {
  const std::string stem = stemOf(path);
  const bool timber = hasWord(stem, {"timber", "elven"});
  const bool egypt = hasWord(stem, {"egypt"});
  const Ramp& cap = egypt ? ramp::sand : hasWord(stem, {"goblin"}) ? ramp::wood : timber ? ramp::wood : ramp::stone;
  const Ramp& face = egypt ? ramp::sand : timber ? ramp::bone : hasWord(stem, {"goblin"}) ? ramp::dirt : ramp::stone;
  // N 8, E 4, S 2, W 1 per piece: horizontal, vertical, four corners, four
  // T-pieces, cross, lone pillar, and a windowed horizontal piece.
  static constexpr int kLinks[13] = {5, 10, 6, 3, 12, 9, 7, 13, 14, 11, 15, 0, 5};
  Pixmap strip(208, 16);
  for (int i = 0; i < 13; ++i) {
    Rng rng(seedFor(path, 200 + static_cast<uint64_t>(i)));
    const int l = kLinks[i];
    Mask top = rectMask(16, 16, 5, 2, 6, 6);
    if (l & 8) top.unite(rectMask(16, 16, 5, 0, 6, 3));
    if (l & 2) top.unite(rectMask(16, 16, 5, 7, 6, 9));
    if (l & 4) top.unite(rectMask(16, 16, 10, 2, 6, 6));
    if (l & 1) top.unite(rectMask(16, 16, 0, 2, 6, 6));
    Pixmap cell(16, 16);
    // Front face under every cap pixel that has open space below it.
    for (int x = 0; x < 16; ++x)
      for (int y = 0; y < 16; ++y) {
        if (!top.at(x, y) || top.at(x, y + 1)) continue;
        for (int k = 1; k <= 8 && y + k < 16; ++k) {
          Argb c = face.base();
          const int fy = k;
          if (timber) {
            c = (x % 8 == 0 || fy == 1 || fy == 8) ? ramp::wood.dark() : face.lit();
            if ((x + fy) % 9 == 0) c = ramp::wood.base();
          } else {
            const bool mortar = fy % 4 == 0 || ((x + (fy / 4) * 3) % 6 == 0);
            c = mortar ? face.dark() : face.base();
          }
          if (i == 12 && x >= 6 && x <= 9 && fy >= 3 && fy <= 6) c = fy == 3 ? ramp::gold.lit() : ramp::gold.base();
          cell.put(x, y + k, c);
        }
      }
    fillBevel(cell, top, cap, 2);
    dither(cell, rng, cap.lit(), cap.base(), 0.1);
    outline(cell);
    strip.copyFrom(cell, 0, 0, 16, 16, i * 16, 0);
  }
  return strip;
}

Pixmap paintWallBlock(std::string_view path, const Ramp& r) {
  Rng rng(seedFor(path, 300));
  Pixmap p(16, 16, r.lit());
  // Top face of a wall block with a short front face at the bottom.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      Argb c = r.lit();
      if (y >= 11) c = ((y - 11) % 3 == 2 || (x + (y >= 14 ? 3 : 0)) % 6 == 0) ? r.dark() : r.base();
      else if (x == 0 || y == 0) c = r.high();
      else if (x == 15 || y == 10) c = r.base();
      p.put(x, y, c);
    }
  dither(p, rng, r.lit(), r.base(), 0.15);
  if (hasWord(stemOf(path), {"crystal", "geode"})) {
    Mask m = polygonMask(16, 16, {{5, 9}, {7, 3}, {9, 9}});
    fillBevel(p, m, ramp::arcane, 2);
  }
  return p;
}

}  // namespace assetgen
