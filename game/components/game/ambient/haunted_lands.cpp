/*
 * Runs the ambience of haunted floors in two layers: one draws drifting fog, the other lamps,
 * flames, particles, eyes and lightning. In both, update advances the layer's own clock and calls
 * sync, which rescans the floor only when the tile window around the view has changed; render then
 * draws from the cached lists. setFloor drops the window key, so the next active update scans
 * afresh. The fog analysis at the top feeds both layers, and one LanternDraft dims the lantern
 * glows while it makes the soul flames flare.
 */
#include "components/game/ambient/haunt_analysis.h"
#include "components/game/ambient/hallowmere_fog_layer.h"
#include "components/game/ambient/hallowmere_layer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/daylight/daylight.h"
#include "components/game/sfx/light_math.h"
#include "components/game/ambient/floor_atmosphere.h"
#include "dungeon/tile_ids.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

namespace {

constexpr uint32_t haKLow30 = (1u << 30) - 1;
constexpr uint32_t haKLow28 = (1u << 28) - 1;

uint32_t haLow28(int64_t v) { return uint32_t(uint64_t(v)) & haKLow28; }
// The product may pass 32 bits; unsigned arithmetic wraps, and the mask then keeps the low 30
// bits, which the wrap doesn't alter.
uint32_t haHashStep(uint32_t h) { return (h * 65599u + 32586u) & haKLow30; }

inline bool haIn(int64_t g, int64_t lo, int64_t hi) { return g >= lo && g <= hi; }

}  // namespace

bool HallowmereHaunt::hauntsLand(std::optional<std::string_view> landId) {
  return landId && vorthune::hauntsLand(*landId);
}

bool HallowmereHaunt::isBogGid(int64_t g) { return HallowmereTiles::isBogWater(g); }

// These runs count as fog on either layer. The 14000..14054 run also passes isGraveGid, so such a
// ground cell yields both fog and spores.
bool HallowmereHaunt::isFogGid(int64_t g) {
  return haIn(g, 13185, 13239) || haIn(g, 13240, 13294) || haIn(g, 14000, 14054) || g == 13007;
}

bool HallowmereHaunt::isGraveGid(int64_t g) {
  switch (g) {
    case 13043: case 13044: case 13045: case 13046: case 13052: case 13056: case 13057: return true;
    default: return haIn(g, 14000, 14054);
  }
}

// salt separates the effects: the same cell gives unrelated values for fog (3 and 21), glints (5
// and 6) and flicker (11). Reusing a salt would tie two effects together.
int64_t HallowmereHaunt::_hash(int64_t a, int64_t b, int64_t salt) {
  uint32_t h = haHashStep(haLow28(a) ^ 0x2C1Bu);
  h = haHashStep((h ^ (h >> 13)) ^ haLow28(b));
  h = haHashStep((h ^ (h >> 13)) ^ haLow28(salt));
  return int64_t(h ^ (h >> 13));
}

std::vector<TileXY> HallowmereHaunt::cellsWhere(const LayerMatrix* layer, GidTest test, int64_t minX, int64_t minY,
                                                int64_t maxX, int64_t maxY, size_t limit) {
  std::vector<TileXY> out;
  // A floor may lack a layer, so null is an ordinary input and gives an empty list.
  if (!layer || layer->empty() || limit == 0) return out;
  const int64_t y0 = std::max<int64_t>(minY, 0), y1 = std::min(layer->height() - 1, maxY);
  const int64_t x0 = std::max<int64_t>(minX, 0), x1 = std::min(layer->width() - 1, maxX);
  for (int64_t y = y0; y <= y1; ++y)
    for (int64_t x = x0; x <= x1; ++x)
      if (test(layer->cell(x, y))) {
        out.push_back({x, y});
        // Cells come in row order, so a limit that is reached favours the top of the window.
        if (out.size() >= limit) return out;
      }
  return out;
}

std::vector<FogPatch> HallowmereHaunt::placeFog(const LayerMatrix* ground, const LayerMatrix* water, size_t limit,
                                                int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) {
  std::vector<FogPatch> patches;
  if (limit == 0) return patches;
  std::unordered_set<int64_t> visited;
  const auto scan = [&](const LayerMatrix* layer) {
    for (const TileXY& c : cellsWhere(layer, &isFogGid, minX, minY, maxX, maxY)) {
      // Clipping has already made the cells non-negative, so a plain shift finds the block.
      const int64_t bx = c.x >> 1, by = c.y >> 1;
      // The key is unique while bx stays below 65536; a wider layer would let blocks of
      // neighbouring rows collide.
      if (!visited.insert(by * 65536 + bx).second) continue;
      const int64_t h = _hash(bx, by, 3);
      // Keeps hash remainders 0..649, about two blocks in three. The choice hangs on the block
      // alone, so fog doesn't jump as the window scrolls.
      if (double(h % 1000) / 1000 >= 0.65) continue;
      FogPatch p;
      p.x = double((2 * bx + 1) * 16 + ((h >> 10) % 9) - 4);
      p.y = double((2 * by + 1) * 16 + ((h >> 14) % 9) - 4);
      // Gives a radius of 25.6 to 41.4 px, wide enough to spill over the 32 px block and blend
      // with neighbours.
      p.radius = (double((h >> 18) % 100) / 100 + 1.6) * 16;
      p.phase = double((h >> 4) % 1000) / 1000;
      p.strength = 1;
      patches.push_back(p);
      if (patches.size() >= limit) return;
    }
  };
  scan(ground);
  if (patches.size() < limit) scan(water);
  return patches;
}

double HallowmereHaunt::eyeGlint(int64_t x, int64_t y, double t) {
  // A period of 4 to just under 9 s. The second hash shifts the start by a share of that period,
  // so neighbouring cells don't glint together.
  const double period = double(_hash(x, y, 5) % 1000) / 1000 * 5 + 4;
  double p = std::fmod(t + double(_hash(x, y, 6) % 1000) / 1000 * period, period);
  if (p < 0) p += period;
  // Half a sine wave: 0 at the start, 1 at 0.125 s and 0 again at 0.25 s, then dark for the rest
  // of the period.
  return p < 0.25 ? std::sin(M_PI * p / 0.25) : 0;
}

// One shared field of zero width and height: contains fails for any cell, so depthAt gives 0 and
// seaAt false.
const FogField& FogField::empty() {
  static const FogField e;
  return e;
}

FogField FogField::build(const LayerMatrix* ground, const LayerMatrix* water, int64_t minX, int64_t minY,
                         int64_t maxX, int64_t maxY) {
  // With no layer at all there is no map to measure, and a strongly inverted rectangle would give
  // a size of zero or less. Both get a copy of the empty field.
  if ((!ground && !water) || maxX - minX + 13 <= 0 || maxY - minY + 13 <= 0) return empty();
  FogField f;
  f.originX = minX - kMargin;
  f.originY = minY - kMargin;
  f.width = maxX - minX + 13;
  f.height = maxY - minY + 13;
  const size_t n = size_t(f.width * f.height);
  f.depth.assign(n, 0);
  f.sea.assign(n, 0);
  // The taller layer sets the map's height; a missing layer counts as 0.
  const int64_t rows = std::max(ground ? ground->height() : 0, water ? water->height() : 0);
  const auto read = [](const LayerMatrix* m, int64_t x, int64_t y) -> int64_t {
    // -1 stands for both a missing layer and a cell off the map, so the sea test below needs just
    // one check for the two.
    return m && m->contains(x, y) ? m->cell(x, y) : -1;
  };
  for (int64_t j = 0; j < f.height; ++j)
    for (int64_t i = 0; i < f.width; ++i) {
      const int64_t x = f.originX + i, y = f.originY + j;
      const int64_t w = read(water, x, y), g = read(ground, x, y);
      // Cells left or right of the map read -1 on both layers and so become sea, as do rows above
      // and below it.
      const bool openSea = y < 0 || y >= rows || (w < 0 && g < 0) || haIn(w, 5800, 5854);
      const bool fog = openSea || HallowmereHaunt::isFogGid(w) || (g >= 0 && HallowmereHaunt::isFogGid(g));
      const size_t k = size_t(i + j * f.width);
      // Fog starts at the cap and the passes only lower it. A window with nothing but fog
      // therefore stays at 6 throughout.
      f.depth[k] = fog ? kMaxDepth : 0;
      f.sea[k] = openSea ? 1 : 0;
    }
  const int64_t W = f.width, H = f.height;
  auto& d = f.depth;
  // Row and column order matter: each cell reads neighbours this pass has already lowered. With a
  // clear cell at x = 3, the fog at x = 4 becomes 1 and at x = 5 becomes 2.
  for (int64_t y = 0; y < H; ++y)
    for (int64_t x = 0; x < W; ++x) {
      uint8_t& v = d[size_t(x + y * W)];
      if (v == 0) continue;
      // Neighbours outside the array are skipped, not taken as clear. The 6-cell margin is as wide
      // as the depth cap, so this doesn't distort depths inside the requested rectangle.
      if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + y * W)] + 1);
      if (y > 0) {
        v = std::min<uint8_t>(v, d[size_t(x + (y - 1) * W)] + 1);
        if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + (y - 1) * W)] + 1);
        if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + (y - 1) * W)] + 1);
      }
    }
  // The reverse order carries distances back from clear cells on the right and below, which the
  // first pass couldn't see. The sum reaches 7 at most, so uint8_t can't overflow.
  for (int64_t y = H - 1; y >= 0; --y)
    for (int64_t x = W - 1; x >= 0; --x) {
      uint8_t& v = d[size_t(x + y * W)];
      if (v == 0) continue;
      if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + y * W)] + 1);
      if (y < H - 1) {
        v = std::min<uint8_t>(v, d[size_t(x + (y + 1) * W)] + 1);
        if (x < W - 1) v = std::min<uint8_t>(v, d[size_t(x + 1 + (y + 1) * W)] + 1);
        if (x > 0) v = std::min<uint8_t>(v, d[size_t(x - 1 + (y + 1) * W)] + 1);
      }
    }
  return f;
}

namespace {
// Rounds toward minus infinity, as the 2x2 blocks of negative cells need.
int64_t haFloorDiv2(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
}  // namespace

std::vector<FogPatch> FogField::placeSeaFog(size_t limit, int64_t minX, int64_t minY, int64_t maxX,
                                            int64_t maxY) const {
  std::vector<FogPatch> out;
  if (limit == 0) return out;
  // Sea cells can have negative coordinates, where ordinary division would round -1 to block 0;
  // the floor version puts it in block -1.
  for (int64_t by = haFloorDiv2(minY); by <= haFloorDiv2(maxY); ++by)
    for (int64_t bx = haFloorDiv2(minX); bx <= haFloorDiv2(maxX); ++bx) {
      uint8_t d = 0;
      for (int64_t ty = 2 * by; ty <= 2 * by + 1; ++ty)
        for (int64_t tx = 2 * bx; tx <= 2 * bx + 1; ++tx)
          if (seaAt(tx, ty)) d = std::max(d, depth[index(tx, ty)]);
      // A sea cell has a depth of at least 1, so 0 means the block holds no sea. Unlike placeFog,
      // no block is dropped at random.
      if (d == 0) continue;
      const int64_t h = HallowmereHaunt::_hash(bx, by, 21);
      FogPatch p;
      p.x = double((2 * bx + 1) * 16 + ((h >> 10) % 9) - 4);
      p.y = double((2 * by + 1) * 16 + ((h >> 14) % 9) - 4);
      // Fog grows with depth: at d = 1 the radius starts at 30.1 px and the strength is 0.64, at d
      // = 6 they are 44.8 px and 1.6. The hash adds up to 7.9 px.
      p.radius = (d / 6.0 * 1.1 + 1.7 + double((h >> 18) % 100) / 200) * 16;
      p.phase = double((h >> 4) % 1000) / 1000;
      p.strength = d / 6.0 * 1.15 + 0.45;
      out.push_back(p);
      if (out.size() >= limit) return out;
    }
  return out;
}

std::vector<TileXY> FogField::deepCells(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY) const {
  std::vector<TileXY> out;
  for (int64_t y = minY; y <= maxY; ++y)
    for (int64_t x = minX; x <= maxX; ++x)
      if (contains(x, y) && depth[index(x, y)] > 2) out.push_back({x, y});
  return out;
}

// ---- the fog layer
namespace {
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;
}  // namespace

// Clearing the key matters as much as clearing the patches: the new floor may be seen through the
// same tile window, and sync would then keep the old result.
void HallowmereFogLayer::setFloor(bool haunted, bool instance) {
  _haunted = haunted;
  _instance = instance;
  _key.reset();
  _patches.clear();
}

// An instance counts as fully dark at any hour.
double HallowmereFogLayer::darkness() const {
  if (_instance) return 1;
  return std::clamp(_scene->nightFactor(), 0.0, 1.0);
}

// The clock stops while the layer is inactive, so the drift resumes where it stood.
void HallowmereFogLayer::update(double dt) {
  if (!isActive()) return;
  _t += dt;
  sync(_scene->view());
}

void HallowmereFogLayer::sync(const Rect& view) {
  const TileWindow w = TileWindow::around(view, 3);
  // Placement is the costly part and runs only when the view crosses into another tile window. A
  // change of quality also waits for that moment.
  if (_key && *_key == w) return;
  _key = w;
  ++_placements;
  const bool high = _scene->quality() > 1;
  const LayerMatrix* ground = _scene->ground();
  const LayerMatrix* water = _scene->water();
  const FogField field = FogField::build(ground, water, w.left, w.top, w.right, w.bottom);
  std::vector<FogPatch> sea = field.placeSeaFog(high ? 220 : 110, w.left, w.top, w.right, w.bottom);
  // Land patches come first and sea patches after them, so render draws the sea fog on top. High
  // quality allows 160 + 220 patches, otherwise 80 + 110.
  _patches = HallowmereHaunt::placeFog(ground, water, high ? 160 : 80, w.left, w.top, w.right, w.bottom);
  _patches.insert(_patches.end(), sea.begin(), sea.end());
}

// Works out where each visible patch stands at time t and passes the drifted centre, scaled radius
// and pulse to visit. It is also used for the sea glow, so both follow the same motion.
void HallowmereFogLayer::forEachDrifting(const std::vector<FogPatch>& patches, const Rect& view,
                                         const DriftVisitor& visit, double t) {
  const double gust = Wind::gust(t), slow = Wind::gust(0.5 * t);
  for (const FogPatch& p : patches) {
    if (p.x + p.radius < view.left || p.x - p.radius > view.right || p.y + p.radius < view.top ||
        p.y - p.radius > view.bottom)
      continue;
    // A plane wave along the unit vector (0.8, 0.6), 160 px long. Time enters as 0.5 * 2.6 / 10 =
    // 0.13 cycles a second, so a patch swings once in about 7.7 s and neighbours move almost
    // together.
    const double wave = std::sin(2 * M_PI * ((0.8 * p.x + 0.6 * p.y) / 160 - (0.7 * p.phase + 0.5 * t) * 2.6 / 10));
    // The floor of 0.35 keeps a swing of 2.8 px when slow is 0; at 1 it reaches 8 px.
    const double offset = wave * (0.65 * slow + 0.35) * 8;
    // Runs between 0.5 and 1, so a patch thins but doesn't vanish.
    const double pulse = 0.75 + 0.25 * std::sin(9 * p.phase + 0.3 * t);
    visit(p.x + 0.8 * offset, p.y + 0.6 * offset, p.radius * (0.2 * gust + 0.9), pulse, p);
  }
}

double HallowmereFogLayer::patchAlpha(double darkness, double pulse, double strength) {
  // The base is 0.13 by day and 0.29 in full dark. The deepest sea patch, with strength 1.6 and
  // pulse 1, comes to 0.464.
  return std::clamp((0.16 * darkness + 0.13) * pulse * strength, 0.0, 1.0);
}

// Builds the fog puff on first use and returns a pointer into _sprite, so the caller must not keep
// it beyond the layer's life. Null means there is nothing to draw with.
const engine::gfx::Image* HallowmereFogLayer::sprite() {
  if (_sprite) return &*_sprite;
  // A failed build is remembered, so render doesn't try and throw again on each frame.
  if (_spriteFailed) return nullptr;
  try {
    engine::gfx::Image img = engine::gfx::Image::create(64, 64);
    Canvas c(img);
    Paint p;
    // The puff is white with falling alpha, because modulate multiplies it by the patch colour;
    // any tint here would stain the fog.
    p.shader = engine::gfx::Shader::radialGradient({32, 32}, 32,
                                                   {Color(0xFFFFFFFF), Color(0xC0FFFFFF), Color(0x40FFFFFF),
                                                    Color(0x00FFFFFF)},
                                                   {0, 0.3, 0.7, 1.0});
    c.drawCircle({32, 32}, 32, p);
    _sprite = std::move(img);
  } catch (const std::exception&) {
    _spriteFailed = true;
    return nullptr;
  }
  return &*_sprite;
}

void HallowmereFogLayer::render(Canvas& canvas) {
  if (!isActive() || _patches.empty()) return;
  const engine::gfx::Image* img = sprite();
  if (!img) return;
  const Rect view = _scene->view();
  const double dark = darkness();
  // The three lists are matched by index, so they are cleared together and each visit pushes to
  // all of them.
  _transforms.clear();
  _sources.clear();
  _colors.clear();
  forEachDrifting(
      _patches, view,
      [&](double x, double y, double r, double pulse, const FogPatch& patch) {
        // The sprite's middle (32, 32) lands on the patch centre, and r / 32 scales its radius of
        // 32 px to r. A radius of 48 gives 1.5, a puff 96 px wide.
        _transforms.push_back(engine::gfx::RSTransform::fromComponents(0, r / 32, 32, 32, x, y));
        _sources.push_back(Rect::fromLTWH(0, 0, 64, 64));
        _colors.push_back(Color(kFogArgb).withOpacity(patchAlpha(dark, pulse, patch.strength)));
      },
      _t);
  if (_transforms.empty()) return;
  const Rect cull = view.inflate(64);
  if (Canvas* c = _half.begin(canvas, view)) {
    c->drawAtlas(*img, _transforms, _sources, _colors, engine::gfx::BlendMode::modulate, &cull,
                 Paint::fill(Color::white()));
    _half.end(canvas);
  }
}

// ---- the haunted layer

namespace {

// soulFlameFor returns pointers into this table, and _flames and _flameLights keep them; static
// storage is what makes that valid.
constexpr SoulFlame kSoulFlames[] = {
    {13062, 7.5, 2.0, 0xFF82BEFA, 0xFF3CFF9A, 1.8},
    {13354, 7.0, 5.0, 0xFF82BEFA, 0xFF3CFF9A, 2.2},
    {13346, 8.0, 5.0, 0xFF3CFF9A, 0xFF82BEFA, 2.0},
    {13736, 8.0, 3.0, 0xFF3CFF9A, 0xFF82BEFA, 2.0},
};
// A plain function, as GidTest is a bare function pointer. It keeps cells without a table entry
// out of _flames, whose flame pointer is used later with no null test.
bool hlHasFlame(int64_t g) { return HallowmereSpook::soulFlameFor(g) != nullptr; }
constexpr WispPalette kHauntPalette{0xFF70FFB0, 0xFFD8FFE8};

}  // namespace

const SoulFlame* HallowmereSpook::soulFlameFor(int64_t gid) {
  for (const SoulFlame& f : kSoulFlames)
    if (f.gid == gid) return &f;
  return nullptr;
}

// Alternates between waiting and one front crossing the view. front holds a value only while a
// draft is under way.
void LanternDraft::update(double dt, const Rect& view, double darkness) {
  if (!wait) wait = 25 + 30 * _random.nextDouble();
  if (front) {
    *front += kSpeed * dt;
    if (*front > end) front.reset();
    // The next wait is already drawn but doesn't count down until the front has passed its end.
    return;
  }
  // Daylight pauses the countdown without resetting it. A front already moving isn't stopped by
  // it.
  if (darkness < 0.3) return;
  *wait -= dt;
  if (*wait <= 0) {
    // Gives 40 to 80 s between drafts, longer than the 25 to 55 s before the first.
    wait = 40 + 40 * _random.nextDouble();
    start(view);
  }
}

void LanternDraft::start(const Rect& view) {
  // Projects the four corners on the draft's direction (0.8, 0.6). A view from (0, 0) to (320,
  // 240) gives 0, 256, 144 and 400, so the front runs from -38.4 to 528.
  const double p[] = {0.8 * view.left + 0.6 * view.top, 0.8 * view.right + 0.6 * view.top,
                      0.8 * view.left + 0.6 * view.bottom, 0.8 * view.right + 0.6 * view.bottom};
  front = *std::min_element(std::begin(p), std::end(p)) - 38.4;
  // The leads equal two widths of the dip in gutterAt: 2.4 tiles ahead and 8 behind. At either end
  // the nearest corner is dimmed by under 2 percent, so the draft neither starts nor stops with a
  // jump.
  end = *std::max_element(std::begin(p), std::end(p)) + 128;
}

void LanternDraft::reset() {
  front.reset();
  wait = 25 + 30 * _random.nextDouble();
}

// Returns 1 for still air, falling to 0.2 on the front itself.
double LanternDraft::gutterAt(double px, double py) const {
  if (!front) return 1;
  const double d = (0.8 * px + 0.6 * py - *front) / 16;
  // Positive d lies ahead of the front, in tiles. The narrow 1.2 makes a light drop quickly as the
  // front arrives; the wide 4 lets it recover slowly.
  const double s = d > 0 ? 1.2 : 4;
  return 1 - 0.8 * std::exp(-(d / s) * (d / s));
}

// Gives how far the lids are open, 0 to 1, over the age in seconds. The pieces meet at equal
// values, so the eyes don't jump.
double FogEyesSighting::open() const {
  const double a = age;
  if (a < 0.2) return a / 0.2;
  if (a < 0.65) return 1;
  // A blink: 1 at 0.65 s, shut at 0.71 s and open again at 0.77 s.
  if (a < 0.77) return std::abs(2 * (a - 0.65) / 0.12 - 1);
  if (a < 1.07) return 1;
  if (a < 1.32) return 1 - (a - 1.07) / 0.25;
  return 0;
}

// Shows one pair of eyes at a time. deep, px and py are in tiles, while the sighting's position is
// stored in pixels.
void FogEyes::update(const std::vector<TileXY>& deep, double dt, double darkness, double px, double py) {
  if (!wait) wait = 8 + 12 * _random.nextDouble();
  if (sighting) {
    sighting->age += dt;
    if (sighting->age >= FogEyesSighting::kLife) sighting.reset();
    return;
  }
  // The countdown stands still until it is half dark; a pair already showing lives out its time.
  if (darkness < 0.5) return;
  *wait -= dt;
  if (*wait > 0) return;
  // Drawn before the search, so if no cell qualifies the next try comes 20 to 50 s later instead
  // of on the next frame.
  wait = 20 + 30 * _random.nextDouble();
  // Counted first, then one picked by its place: no list per sighting.
  const auto far = [&](const TileXY& c) {
    const double dx = double(c.x) + 0.5 - px, dy = double(c.y) + 0.5 - py;
    // 36 is 6 squared: eyes keep at least six tiles from the player.
    return dx * dx + dy * dy >= 36;
  };
  const auto n = std::count_if(deep.begin(), deep.end(), far);
  if (n == 0) return;
  int64_t pick = _random.nextInt(n);
  for (const TileXY& c : deep) {
    // The order of the tests matters: pick drops only for far cells, matching the count above.
    // With pick = 2 the first two far cells are passed over and the third is taken.
    if (!far(c) || pick-- > 0) continue;
    FogEyesSighting s;
    // Keeps the point in the middle half of the cell, 4 to 12 px from its edge.
    s.x = (double(c.x) + 0.25 + 0.5 * _random.nextDouble()) * 16;
    s.y = (double(c.y) + 0.25 + 0.5 * _random.nextDouble()) * 16;
    s.spacing = 5 + (_random.nextDouble() < 0.5 ? 0 : 1);
    sighting = s;
    return;
  }
}

void FogEyes::reset() {
  sighting.reset();
  wait = 8 + 12 * _random.nextDouble();
}

// Eyes, draft and swarm each get a generator with a seed of their own, so extra draws in one don't
// change the course of another. sfx may be null; the glows are then drawn but this layer registers
// no flame lights.
HallowmereLayer::HallowmereLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed)
    : Component(kPriority),
      _scene(std::move(scene)),
      _sfx(sfx),
      _random(seed),
      _particles(kParticles, uint32_t(seed * 31 + 7)),
      _eyes(Rng(seed + 1)),
      _draft(Rng(seed + 2)),
      _swarm(Rng(seed + 3), sfx, kHauntPalette) {
  _lightning.nextStrike = 5.5 + 15 * rnd();
}

bool HallowmereLayer::isActive() const { return _haunted && _scene->hauntsShown(); }

double HallowmereLayer::darkness() const {
  if (_instance) return 1;
  return clamp01(_scene->nightFactor());
}

// reset runs after both flags are set and drops what was gathered from the previous floor,
// including its registered lights.
void HallowmereLayer::setFloor(bool haunted, bool instance) {
  _haunted = haunted;
  _instance = instance;
  reset();
}

// The lights are taken out of _sfx before the list is cleared, as the list holds the handles
// needed to remove them.
void HallowmereLayer::releaseLights() {
  for (FlameLight& l : _flameLights)
    if (_sfx) _sfx->removeLightSource(l.light);
  _flameLights.clear();
}

void HallowmereLayer::reset() {
  _swarm.release();
  releaseLights();
  _eyes.reset();
  _draft.reset();
  _lanterns.clear();
  _flames.clear();
  _deep.clear();
  _seaFog.clear();
  _graves.clear();
  _watchers.clear();
  _lamps.clear();
  _swarm.cells.clear();
  _particles.clear();
  // Without this an unchanged tile window would leave the emptied lists empty.
  _key.reset();
  _lightning.flash = 0;
  // -1 means nothing is pending for reflash and thunder. Zero would still count as due and fire on
  // the next update.
  _lightning.reflash = -1;
  _lightning.afterglow = 0;
  _lightning.thunder = -1;
  _lightning.nextStrike = 5.5 + 15 * rnd();
}

// Lights registered with _sfx would otherwise stay there after the layer is gone.
void HallowmereLayer::onRemove() {
  _swarm.release();
  releaseLights();
}

// Samples the draft at the middle of a tile, so other code can dim a lantern in step with this
// layer; 1 leaves it unchanged.
double HallowmereLayer::lanternGutter(int64_t x, int64_t y) const {
  if (!isActive()) return 1;
  return _draft.gutterAt((double(x) + 0.5) * 16, (double(y) + 0.5) * 16);
}

void HallowmereLayer::strike() {
  _lightning.flash = 1;
  _lightning.reflash = 0.1 + 0.08 * rnd();
  _lightning.afterglow = 1;
  _lightning.thunder = 0.25 + 0.9 * rnd();
}

void HallowmereLayer::sync(const Rect& view) {
  const TileWindow w = TileWindow::around(view, 3);
  if (_key && *_key == w) return;
  _key = w;
  const LayerMatrix *ground = _scene->ground(), *items = _scene->items(), *overlay = _scene->overlay(),
                    *water = _scene->water();
  const auto cells = [&](const LayerMatrix* m, GidTest test, size_t limit) {
    return HallowmereHaunt::cellsWhere(m, test, w.left, w.top, w.right, w.bottom, limit);
  };
  _swarm.cells = cells(water, &HallowmereHaunt::isBogGid, 512);
  _graves = cells(items, &HallowmereHaunt::isGraveGid, 256);
  // Graves can stand on items or ground, so both are scanned, each with its own cap of 256.
  const auto groundGraves = cells(ground, &HallowmereHaunt::isGraveGid, 256);
  _graves.insert(_graves.end(), groundGraves.begin(), groundGraves.end());
  _watchers = cells(items, &HallowmereHaunt::isWatcherGid, 64);
  _lamps = cells(overlay, &HallowmereHaunt::isLampWestGid, 8);
  _lanterns = cells(overlay, &HallowmereHaunt::isJackOLanternGid, 96);
  _flames.clear();
  for (const LayerMatrix* m : {items, overlay})
    for (const TileXY& c : cells(m, &hlHasFlame, 32)) _flames.push_back({c, HallowmereSpook::soulFlameFor(m->at(c.x, c.y))});
  rebuildFlameLights(view);
  const FogField field = FogField::build(ground, water, w.left, w.top, w.right, w.bottom);
  const int detail = _scene->quality();
  // The same window, caps and hash as in the fog layer, so the sea glow rests on the same patches
  // as the fog.
  _seaFog = field.placeSeaFog(detail < 2 ? 110 : 220, w.left, w.top, w.right, w.bottom);
  // Takes off the 3-tile margin given to TileWindow::around, so eyes don't open in the strip kept
  // outside the view.
  _deep = field.deepCells(w.left + 3, w.top + 3, w.right - 3, w.bottom - 3);
}

void HallowmereLayer::rebuildFlameLights(const Rect& view) {
  // The old lights must leave _sfx before new ones are made, or each change of window would add
  // another set.
  releaseLights();
  if (_flames.empty()) return;
  const double cx = view.center().x / 16, cy = view.center().y / 16;
  // Sorting a copy leaves _flames in scan order and whole; flames beyond the cap still glow and
  // spark, they just cast no registered light.
  std::vector<FlameCell> nearest = _flames;
  const auto d2 = [&](const FlameCell& f) {
    const double dx = double(f.at.x) - cx, dy = double(f.at.y) - cy;
    return dx * dx + dy * dy;
  };
  // Squared distance is enough for ranking, and the stable sort keeps equally distant flames in a
  // fixed order.
  std::stable_sort(nearest.begin(), nearest.end(), [&](const FlameCell& a, const FlameCell& b) { return d2(a) < d2(b); });
  if (nearest.size() > kMaxFlameLights) nearest.resize(kMaxFlameLights);
  for (const FlameCell& f : nearest) {
    FlameLight l;
    l.flame = f.flame;
    // The anchor is a 16 px box with the flame at its centre, hence the -8. A flame at tile 10
    // with offset 7.5 starts at 159.5 and centres on 167.5.
    l.anchor = std::make_shared<engine::e2d::PositionComponent>(
        engine::e2d::Vector2{double(f.at.x) * 16 + f.flame->offsetX - 8, double(f.at.y) * 16 + f.flame->offsetY - 8},
        engine::e2d::Vector2{16, 16});
    l.light = std::make_shared<LightEffect>(l.anchor, f.flame->lightRadius, argbAtAlpha(f.flame->core, 0.34), true);
    // The same salt 11 as in drawGlows, so a flame's light and its glow flicker as one.
    l.seed = double(HallowmereHaunt::_hash(f.at.x, f.at.y, 11) % 1000) / 1000;
    if (_sfx) _sfx->registerLightSource(l.light);
    _flameLights.push_back(std::move(l));
  }
}

double HallowmereLayer::flicker(double s, double t) const {
  // The weights add up to 1, so the result stays in -1..1. s shifts the three waves by different
  // amounts, which keeps neighbouring flames out of step.
  return 0.55 * std::sin(17 * s + 9.3 * t) + 0.3 * std::sin(5 * s + 23.1 * t) + 0.15 * std::sin(11 * s + 3.7 * t);
}

void HallowmereLayer::updateLightning(double dt, double darkness) {
  Lightning& l = _lightning;
  // The sign is the state: the call to thunder happens on the one step that takes the timer below
  // 0, and later frames skip the block.
  if (l.thunder >= 0) {
    l.thunder -= dt;
    if (l.thunder < 0) _scene->thunder();
  }
  if (l.flash > 0) l.flash = std::max(0.0, l.flash - dt / 0.22);
  if (l.afterglow > 0) l.afterglow = std::max(0.0, l.afterglow - dt / 2.5);
  if (l.reflash >= 0) {
    l.reflash -= dt;
    if (l.reflash < 0) {
      // By the time this comes due the first flash has faded to about 0.2..0.55, so lifting it to
      // 0.6 shows as a second flicker.
      l.flash = std::max(l.flash, 0.6);
      l.reflash = -1;
    }
  }
  const bool raining = !_instance && _scene->rainShown();
  // Placed after the fades, so a strike that has begun still dies away and thunders when day
  // breaks.
  if (darkness < 0.3 && !raining) return;
  l.nextStrike -= dt;
  if (l.nextStrike > 0) return;
  // 11 to 26 s between strikes, or 6.6 to 15.6 s in rain.
  l.nextStrike = (11 + 15 * rnd()) * (raining ? 0.6 : 1);
  strike();
}

void HallowmereLayer::updateFlames(int detail, double dt, double darkness) {
  const double k = detail < 2 ? 0.6 : 1;
  for (FlameLight& l : _flameLights) {
    const double f = flicker(l.seed, _t);
    const double g = _draft.gutterAt(l.anchor->x() + 8, l.anchor->y() + 8);
    // Flicker moves the radius between 0.8 and 1.15 of its base. The draft works against the
    // lanterns' way: at g = 0.2 a soul flame's light grows by 1.4.
    l.light->radius = l.flame->lightRadius * (0.175 * f + 0.975) * (1 + 0.5 * (1 - g));
  }
  if (!_lanterns.empty() && darkness > 0.05) {
    // The debt gathers fractions of a spark over frames. Twenty lanterns in full dark at high
    // detail earn 3 a second, or 0.05 a frame at 60 frames, so one spawns about every 20 frames.
    _lanternDebt += 0.15 * dt * k * double(_lanterns.size()) * darkness;
    // A loop, since one long frame can owe several sparks.
    while (_lanternDebt >= 1) {
      _lanternDebt -= 1;
      const TileXY& c = _lanterns[size_t(_random.nextInt(int64_t(_lanterns.size())))];
      const uint32_t argb = hueShiftArgb(0xFFFF9628, (rnd() - 0.5) * 30);
      const double life = 0.9 + 0.8 * rnd();
      const double x = double(c.x) * 16 + 5 + 6 * rnd(), y = double(c.y) * 16 + 5;
      const double vx = (rnd() - 0.5) * 6 + 2.4, vy = -7 - 6 * rnd();
      _particles.spawn(argb, MoodParticle::vyre, life, x, y, 0.5, vx, vy);
    }
  }
  if (!_flames.empty()) {
    // The rate counts no more flames than kMaxFlameLights, but the spark may rise from any flame
    // in the list. Daylight leaves 40 percent of the rate.
    _flameDebt += dt * 1.2 * k * double(std::min(_flames.size(), kMaxFlameLights)) * (0.6 * darkness + 0.4);
    while (_flameDebt >= 1) {
      _flameDebt -= 1;
      const FlameCell& c = _flames[size_t(_random.nextInt(int64_t(_flames.size())))];
      const uint32_t argb = rnd() < 0.5 ? c.flame->halo : c.flame->core;
      const double life = 0.7 + 0.7 * rnd();
      const double x = double(c.at.x) * 16 + c.flame->offsetX + (rnd() - 0.5) * 4;
      const double y = double(c.at.y) * 16 + c.flame->offsetY;
      const double vx = (rnd() - 0.5) * 4, vy = -6 - 5 * rnd();
      _particles.spawn(argb, MoodParticle::vyre, life, x, y, 0.5, vx, vy);
    }
  }
}

void HallowmereLayer::emitSpores(int detail, double dt, double darkness) {
  // Guards the random pick below, which needs at least one grave.
  if (_graves.empty()) return;
  const double k = detail < 2 ? 0.6 : 1;
  // Each grave earns one spore in 20 s at full dark and high detail, and about a third of that by
  // day.
  _sporeDebt += 0.05 * dt * k * double(_graves.size()) * (0.65 * darkness + 0.35);
  while (_sporeDebt >= 1) {
    _sporeDebt -= 1;
    const TileXY& g = _graves[size_t(_random.nextInt(int64_t(_graves.size())))];
    const uint32_t argb = hueShiftArgb(0xFF70FFB0, (rnd() - 0.5) * 30);
    const double life = 4 + 3 * rnd();
    const double x = (double(g.x) + 0.2 + 0.6 * rnd()) * 16, y = (double(g.y) + 0.5 + 0.4 * rnd()) * 16;
    const double vx = (rnd() - 0.5) * 2, vy = -2 - 2.5 * rnd();
    _particles.spawn(argb, MoodParticle::spore, life, x, y, 0.5, vx, vy);
  }
}

void HallowmereLayer::update(double dt) {
  if (!isActive()) {
    // Cleans up after the layer is switched off. The test keeps reset from running on each idle
    // frame once wisps and particles are gone.
    if (!_swarm.wisps.empty() || _particles.count() > 0) reset();
    return;
  }
  _t += dt;
  const Rect view = _scene->view();
  // Comes first, because the steps below read the cell lists it fills.
  sync(view);
  const double dark = darkness();
  const int detail = _scene->quality();
  const Offset player = _scene->player();
  // Runs before updateLightning, so the swarm reacts to the flash as the previous frame left it.
  _swarm.update(detail, player, view, dt, dark, _lightning.flash);
  updateLightning(dt, dark);
  // The draft moves before updateFlames samples it, so light radii match the front's position in
  // this frame.
  _draft.update(dt, view, dark);
  // The position is turned from pixels to tiles, with half a tile added, as FogEyes measures from
  // cell middles.
  _eyes.update(_deep, dt, dark, player.x / 16 + 0.5, player.y / 16 + 0.5);
  updateFlames(detail, dt, dark);
  emitSpores(detail, dt, dark);
  _particles.update(dt, view);
}

// Prepares the mesh for two beams a lamp and never shrinks it. A beam is 3 rows of 3 vertices: 18
// coordinates, 9 colours and 4 quads of 6 indices.
void HallowmereLayer::growBeams(size_t lamps) {
  const size_t beams = 2 * lamps;
  if (_beamCapacity >= beams) return;
  _beamCapacity = beams;
  _beams.positions.assign(18 * beams, 0);
  _beams.colors.assign(9 * beams, 0);
  _beams.indices.resize(24 * beams);
  size_t i = 0;
  for (size_t j = 0; j < beams; ++j)
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        // Vertex numbers follow 9 * beam + 3 * row + column, the order in which drawBeams writes
        // them. sync keeps at most 8 lamps, so the highest index is 143 and fits uint16_t.
        const auto a = uint16_t(9 * j + 3 * size_t(r) + size_t(c));
        const uint16_t tri[] = {a, uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 3)};
        for (uint16_t v : tri) _beams.indices[i++] = v;
      }
}

void HallowmereLayer::drawBeams(Canvas& canvas, const Rect& view, double darkness) {
  if (darkness <= 0.05) return;
  size_t lampsInView = 0;
  for (const TileXY& l : _lamps)
    if (view.inflate(144).contains({double(l.x) * 16 + 8, double(l.y) * 16 + 8})) ++lampsInView;
  if (lampsInView == 0) return;
  growBeams(lampsInView);
  size_t beam = 0;
  for (const TileXY& l : _lamps) {
    if (!view.inflate(144).contains({double(l.x) * 16 + 8, double(l.y) * 16 + 8})) continue;
    const double ox = (double(l.x) + 1) * 16, oy = double(l.y) * 16 + 8;
    for (int k = 0; k < 2; ++k, ++beam) {
      size_t v = 0;
      for (double f : {0.0, 0.35, 1.0})
        for (int m = -1; m <= 1; ++m, ++v) {
          // A full turn takes about 14 s, and k * M_PI sets the second beam opposite the first.
          // The spread widens from the lamp to 0.11 rad at the tip, about 16 px to each side.
          const double a = 0.45 * _t + k * M_PI + (f + 0.3) * 0.085 * m;
          const size_t at = 9 * beam + v;
          _beams.positions[2 * at] = float(std::round(ox + std::cos(a) * f * 144));
          _beams.positions[2 * at + 1] = float(std::round(oy + std::sin(a) * f * 144));
          // Brightness climbs from 0.6 at the lamp to 1 at 35 percent of the length, then falls to
          // 0 at the tip.
          const double w = f < 0.35 ? 0.6 + 0.4 * f / 0.35 : (1 - f) / 0.65;
          // Only the middle column has alpha, up to 51 in full dark; the zero at both sides blends
          // across the triangles into soft edges.
          const double alpha = std::clamp(std::round(darkness * 0.2 * w * (m == 0 ? 1 : 0) * 255), 0.0, 255.0);
          _beams.colors[at] = (uint32_t(alpha) << 24) | 0xB8FFF0u;
        }
    }
  }
  // Only the used beams are drawn; the mesh keeps its size.
  engine::gfx::Vertices used;
  // Copies just the part written in this frame; the rest may hold beams from a frame with more
  // lamps.
  used.positions.assign(_beams.positions.begin(), _beams.positions.begin() + ptrdiff_t(18 * beam));
  used.colors.assign(_beams.colors.begin(), _beams.colors.begin() + ptrdiff_t(9 * beam));
  used.indices.assign(_beams.indices.begin(), _beams.indices.begin() + ptrdiff_t(24 * beam));
  Paint add = Paint::fill(Color::white());
  add.blendMode = engine::gfx::BlendMode::plus;
  add.antiAlias = false;
  canvas.drawVertices(used, engine::gfx::BlendMode::dst, add);
}

void HallowmereLayer::drawGlows(Canvas& canvas, const Rect& view, double darkness) {
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  if (!atlas) return;
  const Rect cull = view.inflate(48);
  const auto in = [&](double x, double y) { return x >= cull.left && x < cull.right && y >= cull.top && y < cull.bottom; };
  _glows.clear();
  for (const TileXY& c : _lanterns) {
    const double x = double(c.x) * 16 + 7.5, y = double(c.y) * 16 + 9;
    if (!in(x, y)) continue;
    const double s = double(HallowmereHaunt::_hash(c.x, c.y, 11) % 1000) / 1000;
    const double g = _draft.gutterAt(x, y);
    // Squaring the gutter makes lanterns almost go out: 0.2 on the front leaves 0.04 of the glow.
    const double l = (0.175 * flicker(s, _t) + 0.975) * (0.7 * darkness + 0.3) * g * g;
    _glows.push(x, y, 12, Color(0xFFFF9628).withOpacity(clamp01(0.2 * l)));
    _glows.push(x, y, 5, Color(0xFFFFD27A).withOpacity(clamp01(0.28 * l)), GlowAtlas::kCore);
  }
  for (const FlameCell& f : _flames) {
    const double x = double(f.at.x) * 16 + f.flame->offsetX, y = double(f.at.y) * 16 + f.flame->offsetY;
    if (!in(x, y)) continue;
    const double s = double(HallowmereHaunt::_hash(f.at.x, f.at.y, 11) % 1000) / 1000;
    const double g = _draft.gutterAt(x, y);
    // Soul flames answer the same draft by flaring, up to 1.4 times as bright.
    const double v = (0.175 * flicker(s, _t) + 0.975) * (0.55 * darkness + 0.45) * (1 + 0.5 * (1 - g));
    const double R = f.flame->lightRadius * 16;
    _glows.push(x, y, 1.4 * R, Color(f.flame->halo).withOpacity(clamp01(0.26 * v)));
    _glows.push(x, y, 0.7 * R / 0.78, Color(f.flame->halo).withOpacity(clamp01(0.22 * v)), GlowAtlas::kRing);
    _glows.push(x, y, 0.5 * R, Color(f.flame->core).withOpacity(clamp01(0.42 * v)));
    _glows.push(x, y - 1, 5, Color(0xFFE6F6FF).withOpacity(clamp01(0.5 * v)), GlowAtlas::kCore);
  }
  const double seaA = 0.05 * darkness;
  // Skips the whole sea pass at a darkness of 0.04 or less, where the glow would hardly show.
  if (seaA > 0.002)
    HallowmereFogLayer::forEachDrifting(
        _seaFog, view,
        [&](double x, double y, double r, double pulse, const FogPatch& p) {
          _glows.push(x, y, 1.2 * r, Color(0xFF8FB4AC).withOpacity(clamp01(seaA * pulse * p.strength)));
        },
        _t);
  if (_eyes.sighting && _eyes.sighting->open() > 0.01)
    _glows.push(_eyes.sighting->x, _eyes.sighting->y, 7,
                Color(0xFFD6FF7A).withOpacity(clamp01(0.22 * _eyes.sighting->open() * darkness)));
  if (_glows.isEmpty()) return;
  Paint add = Paint::fill(Color::white());
  add.blendMode = engine::gfx::BlendMode::plus;
  if (Canvas* c = _halfGlows.begin(canvas, view, engine::gfx::BlendMode::plus)) {
    _glows.flush(*c, *atlas, add, cull);
    _halfGlows.end(canvas);
  }
}

// Layers from back to front: beams, glows, particles, wisps, watchers' eyes, fog eyes and last the
// lightning, which brightens the whole view.
void HallowmereLayer::render(Canvas& canvas) {
  if (!isActive()) return;
  const Rect view = _scene->view();
  const double dark = darkness();
  drawBeams(canvas, view, dark);
  drawGlows(canvas, view, dark);
  Paint add = Paint::fill(Color::white());
  add.blendMode = engine::gfx::BlendMode::plus;
  add.antiAlias = false;
  // _pixels is shared by three batches, so each one clears it first; otherwise earlier pixels
  // would be added twice.
  _pixels.clear();
  for (size_t i = 0; i < _particles.count(); ++i) {
    const double x = _particles.x[i], y = _particles.y[i];
    if (x < view.left || x > view.right || y < view.top || y > view.bottom) continue;
    const double b = _particles.brightness(i);
    if (b <= 0.01) continue;
    const double k = _particles.kindOf(i) == MoodParticle::spore ? 0.5 : 0.8;
    // Flooring puts a slowly moving particle on whole pixels, so it stays a crisp dot.
    _pixels.add(argbAtAlpha(_particles.argb[i], k * b), std::floor(x), std::floor(y), 1, 1);
  }
  if (_pixels.size() > 0) _pixels.flush(canvas, add);
  _swarm.render(canvas, view);
  if (dark > 0.05 && !_watchers.empty()) {
    _pixels.clear();
    for (const TileXY& w : _watchers) {
      const double e = HallowmereHaunt::eyeGlint(w.x, w.y, _t);
      if (e <= 0.02) continue;
      const uint32_t argb = argbAtAlpha(0xFFB8FFF0, 0.9 * e * dark);
      _pixels.add(argb, double(w.x) * 16 + 6, double(w.y) * 16 + 3, 1, 1);
      _pixels.add(argb, double(w.x) * 16 + 9, double(w.y) * 16 + 3, 1, 1);
    }
    if (_pixels.size() > 0) _pixels.flush(canvas, add);
  }
  if (_eyes.sighting && _eyes.sighting->open() > 0.02) {
    const FogEyesSighting& s = *_eyes.sighting;
    const double o = s.open();
    // With x = 100 and a spacing of 5 the irises cover 96..97 and 102..103, and the glints fall on
    // 97 and 102, the inner pixel of each eye.
    const double lx = std::floor(s.x - s.spacing / 2.0), rx = std::floor(s.x + s.spacing / 2.0), row = std::floor(s.y);
    _pixels.clear();
    const uint32_t iris = argbAtAlpha(0xFFD6FF7A, 0.95 * o * dark), glint = argbAtAlpha(0xFFFFFFE0, 0.7 * o * dark);
    _pixels.add(iris, lx - 1, row, 2, 1);
    _pixels.add(iris, rx, row, 2, 1);
    _pixels.add(glint, lx, row, 1, 1);
    _pixels.add(glint, rx, row, 1, 1);
    if (_pixels.size() > 0) _pixels.flush(canvas, add);
  }
  // A fresh strike starts at 0.42; once the flash is spent, the afterglow alone adds 0.06 at most
  // and fades out.
  const double a = 0.36 * _lightning.flash + 0.06 * _lightning.afterglow;
  if (a > 0.003) {
    Paint flash = add;
    flash.color = Color(0xFFB8FFF0).withOpacity(clamp01(a));
    canvas.drawRect(view, flash);
  }
}

}  // namespace vorthune
