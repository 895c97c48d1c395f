/*
 * Draws pulsing runes on a floor's ward cells and sends sparks along the ward rings, with lights,
 * glows and openings in the darkness mask. setFloor loads the rings and clears all that belonged
 * to the last floor. update then advances the clock, refreshes the cells near the view, and moves
 * sparks and lights. The mask, rune and glow passes read those same cells and that clock, so the
 * pulse of a cell agrees across them. Ring positions are in tiles and are multiplied by 16 for
 * drawing.
 */
#include "components/game/ambient/ward_glyph_layer.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "components/game/ambient/haunt_analysis.h"
#include "components/game/sfx/light_math.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {

// Sixteen rows of sixteen columns each, "#" set.
constexpr std::string_view kRunes[4][16] = {
    {"................", "................", ".......##.......", "......#..#......", ".....#....#.....",
     ".......##.......", ".......##.......", "....########....", ".......##.......", ".......##.......",
     ".....#.##.#.....", "......####......", ".......##.......", "................", "................",
     "................"},
    {"................", "................", "....#......#....", ".....#....#.....", "......#..#......",
     ".......##.......", ".......##.......", "......#..#......", ".....#....#.....", ".....#....#.....",
     "......#..#......", ".......##.......", "................", "................", "................",
     "................"},
    {"................", "................", "......####......", ".....#....#.....", "....#..##..#....",
     "....#.#..#.#....", "....#.#..#.#....", "....#..##..#....", ".....#....#.....", "......####......",
     ".......##.......", ".....######.....", ".......##.......", "................", "................",
     "................"},
    {"................", "................", "...#........#...", "....#......#....", "....########....",
     "....#......#....", ".......##.......", "......#..#......", ".....#....#.....", "......#..#......",
     ".......##.......", "....#......#....", "...#........#...", "................", "................",
     "................"},
};

// Bounds the scan in nearestS, in the same unit that WardRing::pointAt takes.
constexpr double kPathLength = 160.27433388230813;
constexpr uint32_t kShadowArgb = 0xFF06302C;
constexpr uint32_t kCellGlowArgb = 0xFF1EB4A6;
constexpr uint32_t kSparkPixelArgb = 0xFFC2FFF6;

// A missing layer counts as clear, so wards can show before the map has loaded; drawnCells does
// not cache such a result.
bool clearAt(const LayerMatrix* layer, int64_t x, int64_t y) { return !layer || layer->at(x, y) == 0; }

// Cell centres and sparks are culled half-open, as the lights are.
bool insideHalfOpen(const Rect& r, double x, double y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

// ---- art

std::vector<std::pair<int, int>> WardGlyphArt::runePixels(int rune) {
  // Wraps negative numbers too: -1 % 4 is -1, and adding 4 before the second remainder gives 3.
  const int r = ((rune % 4) + 4) % 4;
  std::vector<std::pair<int, int>> out;
  for (int row = 0; row < 16; ++row)
    for (int col = 0; col < 16; ++col)
      if (kRunes[r][row][size_t(col)] == '#') out.emplace_back(col, row);
  return out;
}

// The rune depends on the cell's coordinates alone, so it needs no storage and does not change
// between frames. cellPulse hashes with a different number, so a cell's rune does not set its
// phase.
int WardGlyphArt::runeAt(int64_t x, int64_t y) { return int(HallowmereHaunt::_hash(x, y, 29) % 4); }

double WardGlyphArt::cellPulse(int64_t x, int64_t y, double t) {
  const double h = double(HallowmereHaunt::_hash(x, y, 31) % 1000) / 1000;
  // The two waves reach 0.225 either side of 0.775, which is exactly 0.55 to 1.0, so the clamp
  // merely catches rounding. The offset h keeps neighbouring cells from beating in step.
  return std::clamp(0.775 + 0.18 * std::sin(1.3 * t + 2 * M_PI * h) + 0.045 * std::sin(4.1 * t + 17 * h), 0.55, 1.0);
}

// ---- sparks

void WardSparks::removeAt(size_t i) {
  // Fills the gap with the last live spark, so order is not kept and nothing has to shift. A new
  // per-spark array must be copied here and set in spawn, or sparks would take on another's
  // values. Needs at least one live spark.
  const size_t last = _live - 1;
  ring[i] = ring[last];
  s[i] = s[last];
  speed[i] = speed[last];
  rise[i] = rise[last];
  seed[i] = seed[last];
  age[i] = age[last];
  life[i] = life[last];
  --_live;
}

double WardSparks::nearestS(const WardRing& path, int64_t x, int64_t y) {
  const double cx = double(x) + 0.5, cy = double(y) + 0.5;
  double best = 0, bestD = INFINITY;
  // Tries the path every half unit, 321 points from 0 to 160, and keeps the first nearest one.
  // Squared distances are enough for comparing.
  for (double t = 0; t < kPathLength; t += 0.5) {
    const auto [px, py] = path.pointAt(t);
    const double d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
    if (d < bestD) {
      bestD = d;
      best = t;
    }
  }
  return best;
}

void WardSparks::spawn(int ringIndex, const WardRing& path, int64_t x, int64_t y) {
  // At capacity the request is dropped and the live sparks are left alone.
  if (_live >= kCapacity) return;
  const size_t i = _live++;
  ring[i] = uint16_t(ringIndex);
  s[i] = nearestS(path, x, y);
  // Either direction along the ring, at 0.35 to 1.25 path units a second.
  speed[i] = (_random.nextBool() ? 1 : -1) * (0.35 + 0.9 * _random.nextDouble());
  rise[i] = 0.25 + 0.45 * _random.nextDouble();
  seed[i] = _random.nextDouble();
  age[i] = 0;
  life[i] = 2.2 + 2.4 * _random.nextDouble();
}

void WardSparks::update(const std::vector<const WardRing*>& rings, const std::vector<WardCell>& viewCells, double dt,
                        double k) {
  // A bad time step counts as zero, since a NaN added to age would keep a spark from ever reaching
  // its life.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  for (size_t i = 0; i < _live;) {
    age[i] += dt;
    if (age[i] >= life[i]) {
      removeAt(i);  // the moved spark is examined next
      continue;
    }
    s[i] += speed[i] * dt;
    ++i;
  }
  if (viewCells.empty() || rings.empty()) return;
  // One spark per cell in view, scaled by k and capped: 40 cells at 0.6 aim for 24.
  const double target = std::min(double(kCapacity), double(viewCells.size()) * k);
  if (double(_live) >= target) {
    // Clearing the debt here prevents a burst of stored-up spawns when sparks next expire.
    _debt = 0;
    return;
  }
  // Spawns a third of the target per second, so a target of 24 adds about 8 a second and fills
  // gradually.
  _debt += dt * target / 3;
  while (_debt >= 1 && double(_live) < target) {
    // Paid before the ring check, so a cell with an invalid ring uses up its turn and the loop
    // still ends.
    _debt -= 1;
    const WardCell& c = viewCells[size_t(_random.nextInt(int64_t(viewCells.size())))];
    if (c.ring < 0 || size_t(c.ring) >= rings.size()) continue;
    spawn(c.ring, *rings[size_t(c.ring)], c.x, c.y);
  }
}

double WardSparks::brightness(size_t i) const {
  // The negated test also turns away a NaN life, and it keeps the division below from a zero.
  if (i >= _live || !(life[i] > 0)) return 0;
  const double a = age[i] / life[i];
  // Fades in over the first 15% of life and out over the last 30%, times a flicker between 0.6 and
  // 1. A spark living 4 seconds is fading in until 0.6 and out from 2.8.
  const double b = std::min(1.0, a / 0.15) * std::min(1.0, (1 - a) / 0.3) * (0.8 + 0.2 * std::sin(11 * age[i] + 40 * seed[i]));
  return std::clamp(b, 0.0, 1.0);
}

std::pair<double, double> WardSparks::positionOf(size_t i, const std::vector<const WardRing*>& rings) const {
  if (i >= _live || ring[i] >= rings.size()) return {0, 0};
  const auto [px, py] = rings[ring[i]]->pointAt(s[i]);
  // The spark climbs to its full rise in 0.8 seconds, then merely sways; smaller y is higher on
  // screen.
  const double lift = std::min(1.0, age[i] / 0.8);
  return {px + 0.18 * std::sin(2.3 * age[i] + 9 * seed[i]),
          py - rise[i] * lift + 0.12 * std::sin(3.1 * age[i] + 5 * seed[i])};
}

// ---- the layer

WardGlyphLayer::WardGlyphLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed)
    : Component(kPriority), _scene(std::move(scene)), _sfx(sfx), _sparks(seed ^ 0x3A2D5u) {
  // The glow works from this layer's state, so it must not be rendered once the layer is gone.
  _glow = std::make_shared<WardGlyphGlow>(*this);
}

int WardGlyphLayer::_detail() const { return std::clamp(_scene->quality(), 0, 3); }

double WardGlyphLayer::nightFactor() const { return clamp01(_scene->nightFactor()); }

void WardGlyphLayer::setFloor(int64_t floorId) {
  _rings = WardGlyphs::onFloor(floorId);
  _drawn.reset();
  _key.reset();
  _viewCells.clear();
  _sparks.clear();
  releaseLights();
  if (!_sfx) return;
  // The painter captures this and is registered under it, so onRemove has to take it away before
  // the layer dies.
  if (hasWards()) _sfx->addDarknessMaskPainter(this, [this](Canvas& c, const Rect& v) { paintMask(c, v); });
  else _sfx->removeDarknessMaskPainter(this);
}

const std::vector<WardCell>& WardGlyphLayer::drawnCells() {
  if (_drawn) return *_drawn;
  const LayerMatrix* water = _scene->water();
  const LayerMatrix* obstacles = _scene->obstacles();
  std::vector<WardCell> cells;
  for (size_t i = 0; i < _rings.size(); ++i)
    for (const TileXY& c : _rings[i]->cells())
      if (clearAt(water, c.x, c.y) && clearAt(obstacles, c.x, c.y)) cells.push_back({int(i), c.x, c.y});
  if (!water || !obstacles) {
    // The map's layers may not be there yet: look again next time.
    _uncached = std::move(cells);
    // Without this, syncView would see an unchanged window and keep cells chosen before the water
    // and obstacles were known.
    _key.reset();
    return _uncached;
  }
  _drawn = std::move(cells);
  return *_drawn;
}

void WardGlyphLayer::syncView(const Rect& view) {
  const TileWindow key = TileWindow::around(view, 2);
  // The window reaches past the view, so the cells are filtered again when it shifts by a tile,
  // not on each frame.
  if (_key && *_key == key) return;
  const std::vector<WardCell>& drawn = drawnCells();
  _viewCells.clear();
  for (const WardCell& c : drawn)
    if (c.x >= key.left && c.x <= key.right && c.y >= key.top && c.y <= key.bottom) _viewCells.push_back(c);
  // drawnCells drops the key while the layers are missing.
  if (_drawn) _key = key;
}

void WardGlyphLayer::update(double dt) {
  if (!hasWards()) return;
  if (std::isfinite(dt) && dt > 0) _t += dt;
  const Rect view = _viewRect();
  syncView(view);
  if (enhanced()) {
    const int detail = _detail();
    // Detail below 2 runs fewer sparks and at most 10 lights.
    _sparks.update(_rings, _viewCells, dt, detail < 2 ? 0.6 : 1.0);
    placeLights(view, detail < 2 ? 10 : kMaxLights);
  } else if (_sparks.count() > 0 || !_lights.empty()) {
    _sparks.clear();
    releaseLights();
  }
}

void WardGlyphLayer::placeLights(const Rect& view, size_t budget) {
  // The whole pool is made when the first spark appears, whatever the budget, so a later change of
  // quality needs no new lights.
  if (_lights.empty()) {
    if (_sparks.count() == 0) return;
    for (size_t i = 0; i < kMaxLights; ++i) {
      SparkLight l;
      l.anchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{0, 0},
                                                                  engine::e2d::Vector2{16, 16});
      l.light = std::make_shared<LightEffect>(l.anchor, 0, argbAtAlpha(kRuneArgb, 0.22), true);
      if (_sfx) _sfx->registerLightSource(l.light);
      _lights.push_back(std::move(l));
    }
  }
  const Rect cull = view.inflate(32);
  size_t given = 0;
  // Lights go to the first sparks near the view in array order, not to the brightest.
  for (size_t i = 0; i < _sparks.count() && given < budget && given < _lights.size(); ++i) {
    const auto [tx, ty] = _sparks.positionOf(i, _rings);
    const double x = tx * 16, y = ty * 16;
    if (!insideHalfOpen(cull, x, y)) continue;
    SparkLight& l = _lights[given++];
    l.anchor->position = {x - 8, y - 8};
    // The radius runs from 0.28 for a dark spark to 0.8 for a full one.
    l.light->radius = (0.65 * _sparks.brightness(i) + 0.35) * 0.8;
  }
  // Spare lights stay registered with radius 0, ready for reuse on the next update.
  for (size_t i = given; i < _lights.size(); ++i) _lights[i].light->radius = 0;
}

void WardGlyphLayer::releaseLights() {
  if (_sfx)
    for (const SparkLight& l : _lights) _sfx->removeLightSource(l.light);
  _lights.clear();
}

void WardGlyphLayer::onRemove() {
  releaseLights();
  if (_sfx) _sfx->removeDarknessMaskPainter(this);
}

void WardGlyphLayer::paintMask(Canvas& canvas, const Rect& view) {
  if (!hasWards() || _viewCells.empty()) return;
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  // Without the atlas the darkness is simply left whole.
  if (!atlas) return;
  const Rect cull = view.inflate(32);
  _mask.clear();
  for (const WardCell& c : _viewCells) {
    const double x = double(c.x) * 16 + 8, y = double(c.y) * 16 + 8;
    if (!insideHalfOpen(cull, x, y)) continue;
    const double p = WardGlyphArt::cellPulse(c.x, c.y, _t);
    // With dstOut just the stamp's alpha matters: it removes that share of the mask. At pulse 1,
    // where both stamps are at full strength, 0.5 and then 0.6 go, leaving 0.2 of the darkness.
    _mask.push(x, y, 14.4, Color(0xFF000000).withOpacity(clamp01(0.5 * p)));
    _mask.push(x, y, 8, Color(0xFF000000).withOpacity(clamp01(0.6 * p)), GlowAtlas::kCore);
  }
  if (_mask.isEmpty()) return;
  Paint erase = Paint::fill(Color::white());
  erase.blendMode = BlendMode::dstOut;
  _mask.flush(canvas, *atlas, erase, cull);
}

void WardGlyphLayer::collect(uint32_t argb, double alpha, double dy, bool clear, const Rect& view) {
  // Clearing has to come before the early return. At full night the shadow pass has alpha 0, and
  // last frame's entries would otherwise be drawn again.
  if (clear) {
    _transforms.clear();
    _sources.clear();
    _colours.clear();
  }
  if (!hasWards() || _viewCells.empty() || !(alpha > 0.002)) return;
  for (const WardCell& c : _viewCells) {
    const double px = double(c.x) * 16, py = double(c.y) * 16;
    if (px + 16 < view.left || px > view.right || py + 16 < view.top || py > view.bottom) continue;
    const int rune = WardGlyphArt::runeAt(c.x, c.y);
    _transforms.push_back({1, 0, px, py + dy});
    // Rune 2 is cut from columns 32 to 48 of the strip that ensureRunes builds. The three lists
    // are parallel, so they must grow together.
    _sources.push_back(Rect{double(16 * rune), 0, double(16 * rune + 16), 16});
    _colours.push_back(Color(argb).withOpacity(clamp01(WardGlyphArt::cellPulse(c.x, c.y, _t) * alpha)));
  }
}

void WardGlyphLayer::render(Canvas& canvas) {
  if (!hasWards()) return;
  const Rect view = _viewRect();
  // Shadows are collected first so they lie under the runes, one pixel lower. They are strongest
  // by day and gone at full night.
  collect(kShadowArgb, (1 - nightFactor()) * 0.55, 1, true, view);
  collect(kRuneArgb, 0.9, 0, false, view);
  if (_transforms.empty()) return;
  const engine::gfx::Image* runes = ensureRunes();
  if (!runes) return;
  // Modulating the white strip by each colour tints it, so one image serves both passes.
  canvas.drawAtlas(*runes, _transforms, _sources, _colours, BlendMode::modulate, nullptr, Paint::fill(Color::white()));
}

const engine::gfx::Image* WardGlyphLayer::ensureRunes() {
  if (_runes) return &*_runes;
  // A failed build is remembered, so it is not tried again on every frame.
  if (_runesFailed) return nullptr;
  try {
    engine::gfx::Image img = engine::gfx::Image::create(64, 16);
    Canvas c(img);
    Paint white = Paint::fill(Color::white());
    // Keeps the rune pixels hard-edged, with no bleed into the next rune in the strip.
    white.antiAlias = false;
    for (int r = 0; r < 4; ++r)
      for (const auto& [col, row] : WardGlyphArt::runePixels(r))
        c.drawRect(Rect::fromLTWH(double(16 * r + col), double(row), 1, 1), white);
    _runes = std::move(img);
  } catch (const std::exception&) {
    _runesFailed = true;
    return nullptr;
  }
  return &*_runes;
}

void WardGlyphGlow::render(Canvas& canvas) {
  _glows.clear();
  _pixels.clear();
  if (!_layer.fxActive()) return;
  const engine::gfx::Image* atlas = GlowAtlas::ensure();
  if (!atlas) return;
  const Rect view = _layer._viewRect();
  const Rect cull = view.inflate(32);
  const double n = _layer.nightFactor();
  const double t = _layer.time();
  for (const WardCell& c : _layer.viewCells()) {
    const double x = double(c.x) * 16 + 8, y = double(c.y) * 16 + 8;
    if (!insideHalfOpen(cull, x, y)) continue;
    // At full pulse the opacity goes from 0.05 by day to 0.21 at full night.
    _glows.push(x, y, 13.6, Color(kCellGlowArgb).withOpacity(clamp01(WardGlyphArt::cellPulse(c.x, c.y, t) * (0.16 * n + 0.05))));
  }
  const WardSparks& sparks = _layer.sparks();
  const auto& rings = _layer.rings();
  for (size_t i = 0; i < sparks.count(); ++i) {
    const auto [tx, ty] = sparks.positionOf(i, rings);
    const double x = tx * 16, y = ty * 16;
    if (!insideHalfOpen(cull, x, y)) continue;
    // The half pixel centres the halo on the one-pixel spark drawn below.
    _glows.push(x + 0.5, y + 0.5, 3, Color(WardGlyphLayer::kRuneArgb).withOpacity(clamp01(sparks.brightness(i) * (0.22 * n + 0.18))));
  }
  Paint add = Paint::fill(Color::white());
  add.blendMode = BlendMode::plus;
  if (!_glows.isEmpty()) _glows.flush(canvas, *atlas, add, cull);
  // A second pass puts the spark pixels over the flushed glows. Flooring holds them to whole
  // pixels.
  for (size_t i = 0; i < sparks.count(); ++i) {
    const auto [tx, ty] = sparks.positionOf(i, rings);
    const double x = std::floor(tx * 16), y = std::floor(ty * 16);
    if (!withinRect(view, x, y)) continue;
    // Rounds the alpha to steps of 1/255: brightness 0.5 gives 0.475, stored as 121/255.
    _pixels.add(argbAtAlpha(kSparkPixelArgb, std::round(clamp01(0.95 * sparks.brightness(i)) * 255) / 255), x, y, 1, 1);
  }
  if (_pixels.size() == 0) return;
  Paint addPixels = Paint::fill(Color::white());
  addPixels.blendMode = BlendMode::plus;
  addPixels.antiAlias = false;
  _pixels.flush(canvas, addPixels);
}

}  // namespace vorthune
