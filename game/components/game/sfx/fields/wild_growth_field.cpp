/*
 * Covers a square of tiles with thorny growth for a set time and, where allowed, marks open tiles
 * as obstacles. The first mount chooses the tiles and claims markers, then registers lights and
 * may add a glow; onRemove undoes all of this and releases exactly the markers that were claimed.
 * Drawing goes through one atlas shared by the fields: render turns a tile's variant, phase and
 * height into a cell, which is baked when first asked for, and blits the tiles in one call,
 * whether or not a glow runs.
 */
#include "components/game/sfx/fields/wild_growth_field.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/map/map_layer.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;
using engine::gfx::StrokeCap;

namespace {

constexpr double kTwoPi = 6.283185307179586;

Paint strokePaint(Color c, double width, StrokeCap cap) {
  Paint p = Paint::stroke(c, width);
  p.strokeCap = cap;
  p.antiAlias = true;
  return p;
}

// The thorn is a triangle whose base, w wide, is centred on b and square to the direction of t.
// Its path is left open, so the outline follows the two sides and not the base.
void sharpThorn(Canvas& canvas, Offset b, Offset t, double w, Color outline, Color fill) {
  const double dx = t.x - b.x, dy = t.y - b.y, len = std::hypot(dx, dy);
  // Without this test a thorn of no length would divide by zero below.
  if (len < 0.001) return;
  const double nx = dx / len, ny = dy / len;
  engine::gfx::Path path;
  path.moveTo(b.x + ny * w / 2, b.y - nx * w / 2);
  path.lineTo(t.x, t.y);
  path.lineTo(b.x - ny * w / 2, b.y + nx * w / 2);
  canvas.drawPath(path, Paint::fill(fill));
  canvas.drawPath(path, strokePaint(outline.withOpacity(0.85), 0.6, StrokeCap::butt));
}

// One vine of a tile picture, measured in tile pixels. Curl counts the turns over the full height;
// seed varies the ripple, the thorn length and the side the thorns point to.
struct Vine {
  uint32_t outline, stem, highlight;
  double seed, baseX, height, phase, width, curl;
};

void harshVine(Canvas& canvas, const Vine& v) {
  Offset p[14];
  for (int i = 0; i < 14; ++i) {
    const double g = double(i) / 13;
    // Spiral and ripple both widen with g, the share of the way up, so the root strays at most
    // 0.28 px sideways while the tip swings widest.
    p[i] = {v.baseX + 4.8 * g * std::cos(kTwoPi * v.curl * g + v.phase) +
                1.12 * (g + 0.25) * std::sin(11 * g + 1.7 * v.phase + v.seed),
            12.48 - g * v.height};
  }
  engine::gfx::Path path;
  path.moveTo(p[0].x, p[0].y);
  for (int i = 1; i < 14; ++i)
    path.quadraticBezierTo((p[i - 1].x + p[i].x) / 2 + 0.8 * std::sin(v.seed + i), (p[i - 1].y + p[i].y) / 2, p[i].x,
                           p[i].y);
  // The strokes go from widest to narrowest, since a wider one drawn later would cover those
  // before it.
  canvas.drawPath(path, strokePaint(Color(v.outline).withOpacity(0.75), v.width + 1.1, StrokeCap::round));
  canvas.drawPath(path, strokePaint(Color(v.stem), v.width, StrokeCap::round));
  canvas.drawPath(path, strokePaint(Color(v.highlight).withOpacity(0.42), 0.38 * v.width, StrokeCap::round));
  for (int i : {4, 8, 12}) {
    const double t = double(i) / 13;
    const double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, len = std::hypot(dx, dy);
    if (len < 0.001) continue;
    const double nx = dx / len, ny = dy / len;
    // The joints are all even, so the seed's parity picks one side for the whole vine: seed 17
    // gives -1 at 4, 8 and 12. The two seeds in paintTile always differ in parity, so its vines
    // bear thorns on opposite sides.
    const double d = (int64_t(v.seed) + i) % 2 != 0 ? -1 : 1;
    const double L = 2.6 + 3.8 * t + 0.4 * std::fmod(v.seed, 3);
    const Offset tip{p[i].x - ny * d * L, p[i].y + 0.85 * nx * d * L - 0.6};
    sharpThorn(canvas, p[i], tip, 1.4 + 0.8 * t, Color(0xFF0D3B12), Color::lerp(Color(0xFF1B5E20), Color(0xFF33691E), t));
  }
}

}  // namespace

// ---- timing

double WildGrowthField::heightFactor(double elapsed) {
  // A time that is not finite counts as 0, the start of the 1.25 s cycle.
  const double e = std::clamp(std::isfinite(elapsed) ? elapsed : 0, 0.0, 100.0);
  const double u = std::fmod(e, 1.25) / 1.25;
  if (u < 0.32) {
    // The growth overshoots: from 0 it reaches about 1.1 near 0.23 s and settles at 1 by 0.4 s. At
    // 0.2 s, u is 0.16, x is -0.5 and the result about 1.09.
    const double x = u / 0.32 - 1;
    return 1 + 2.70158 * x * x * x + 1.70158 * x * x;
  }
  if (u < 0.68) return 1;
  // From 0.85 s the height sinks to 0.58, slowly at first because of the cube.
  const double x = (u - 0.68) / 0.32;
  return 1 - 0.42 * x * x * x;
}

// ---- the baked pictures

ThornAtlas& ThornAtlas::shared() {
  static ThornAtlas atlas;
  return atlas;
}

// Paints with the tile's corner at the origin; cell supplies the margin and scale. The root mat
// ignores h, so the ground stays covered even at h = 0, when the vines have no height.
void ThornAtlas::paintTile(Canvas& canvas, double p, int64_t variant, double h) {
  const double v = double(variant);
  // Root mat at its middle breath.
  const double m = 0.62;
  canvas.drawOval(Rect::fromLTWH(8 - 7.52, 13.48 - 3.84, 15.04, 7.68),
                  Paint::fill(Color::fromARGB(int(std::lround(230 * m)), 46, 28, 18)));
  const Paint roots = strokePaint(Color::fromARGB(int(std::lround(190 * m)), 48, 30, 18), 1.4, StrokeCap::round);
  for (int i = 0; i < 3; ++i) {
    const double a = p + i * kTwoPi / 3, L = (0.18 + 0.05 * i) * 16;
    canvas.drawLine({8, 12.48}, {8 + L * std::cos(a), 12.48 + 0.35 * L * std::sin(a)}, roots);
  }
  harshVine(canvas, {0xFF1B120A, 0xFF3E2723, 0xFF6D4C41, 17 * v, 8, 13.76 * h, p + 1.1 * v, 2, 2.4 + 0.35 * v});
  // The second vine is thinner and lower, and its root moves with the variant: x is 11.75 for
  // variant 0 and 4.25 for variant 3.
  harshVine(canvas, {0xFF211610, 0xFF4A3224, 0xFF5D4037, 31 * v + 5, 8 - 2.5 * (v - 1.5), (0.78 + 0.04 * v) * 13.76 * h,
                     p + 0.7 * M_PI + 0.4 * v, 1.55, 1.9});
  // The ring of thorns sits at 0.62 of the first vine's height and rises with it: Y is 12.48 at h
  // = 0 and about 3.95 at h = 1.
  const double Y = 12.48 - 0.62 * 13.76 * h, c = 0.85 + 0.2 * h;
  for (int i = 0; i < 3; ++i) {
    const double a = p + i * kTwoPi / 3;
    const Offset b{8 + 2.2 * std::cos(a), Y + 1.4 * std::sin(a)};
    const double len = (i % 2 == 0 ? 5.5 : 7.5) * c;
    sharpThorn(canvas, b, {b.x + len * std::cos(a), b.y + len * std::sin(a) - 1.5}, 2.2 * c, Color(0xFF1B5E20),
               Color(0xFF2E7D32));
  }
  const int frameAlpha = std::clamp(int(std::lround(165 * h)), 0, 210);
  canvas.drawRect(Rect::fromLTRB(1.2, 1.2, 14.8, 14.8),
                  strokePaint(Color::fromARGB(frameAlpha, 92, 58, 32), 1.6, StrokeCap::butt));
}

Rect ThornAtlas::cell(int64_t variant, double phase, int64_t step) {
  constexpr int cellPx = kCellUnits * kScale, columns = kSteps;
  constexpr int cells = kVariants * kPhases * kSteps;
  if (!_image.valid()) {
    _image = engine::gfx::Image::create(columns * cellPx, (cells / columns) * cellPx);
    _baked.assign(cells, false);
  }
  // The clamp keeps a phase of a full turn in the last bucket, where the floor alone would give
  // kPhases and run past the row.
  const int64_t bucket = std::clamp<int64_t>(int64_t(std::floor(phase / kTwoPi * kPhases)), 0, kPhases - 1);
  const int64_t v = std::clamp<int64_t>(variant, 0, kVariants - 1), s = std::clamp<int64_t>(step, 0, kSteps - 1);
  // With kSteps columns, a row holds one pair of variant and phase bucket, and the column is the
  // step.
  const int64_t index = (v * kPhases + bucket) * kSteps + s;
  const double left = double(index % columns) * cellPx, top = double(index / columns) * cellPx;
  if (!_baked[size_t(index)]) {
    _baked[size_t(index)] = true;
    Canvas canvas(_image);
    canvas.save();
    // The clip stops a thorn from spilling into neighbouring cells that may already be baked. The
    // shift by 8 units below leaves a margin for what reaches past the tile's edge.
    canvas.clipRect(Rect::fromLTWH(left, top, cellPx, cellPx));
    canvas.translate(left, top);
    canvas.scale(kScale);
    canvas.translate(8, 8);
    // Painting the middle of the bucket keeps the angle within half a bucket of the phase asked
    // for.
    paintTile(canvas, (double(bucket) + 0.5) * kTwoPi / kPhases, v, double(s) / 14);
    canvas.restore();
  }
  return Rect::fromLTWH(left, top, cellPx, cellPx);
}

// ---- the field

WildGrowthField::WildGrowthField(SpellFieldPorts ports, Vector2 position, int64_t floorId, int64_t size,
                                 double duration, bool writesMarkers)
    : _ports(std::move(ports)),
      _position(position),
      _floorId(floorId),
      _size(std::clamp<int64_t>(size, 0, kMaxSize)),
      _duration(spell_field::saneSeconds(duration, 0)),
      _writesMarkers(writesMarkers) {
  _cx = spell_field::tileOf(position.x);
  _cy = spell_field::tileOf(position.y);
}

WildGrowthField::~WildGrowthField() { _lights.unregisterAll(); }

void WildGrowthField::onMount() {
  // Loading once also means that markers are claimed once, however often the field is mounted.
  if (_loaded) return;
  _loaded = true;
  load();
}

void WildGrowthField::load() {
  LightSources* compositor = _ports.creatures ? _ports.creatures->lightSources() : nullptr;
  const std::shared_ptr<MapLayer> layer = _ports.obstacles.lock();
  Rng random(uint64_t((_cx * 92837111) ^ (_cy * 689287499)));
  // Only a cast of the floor on view may touch the obstacles of the map on view.
  const bool writes = _writesMarkers && layer && spell_field::onViewedFloor(_ports.creatures, _floorId);
  for (int64_t dy = -_size; dy <= _size; ++dy)
    for (int64_t dx = -_size; dx <= _size; ++dx) {
      const int64_t x = _cx + dx, y = _cy + dy;
      bool grows = false;
      if (!layer) {
        grows = true;
      } else if (layer->inBounds(x, y)) {
        const int64_t v = layer->valueAt(x, y);
        // Tiles of -1 carry growth but never a marker, and an open tile stays unmarked when this
        // field may not write. Otherwise claim decides, and a tile it refuses stays bare.
        if (v == -1 || (v == 0 && !writes)) {
          grows = true;
        } else if (writes && WildGrowthMarkers::claim(layer, x, y)) {
          _written.emplace_back(x, y);
          grows = true;
        }
      }
      if (!grows) continue;
      WildGrowthTile t;
      t.x = x;
      t.y = y;
      t.phase = random.nextDouble() * kTwoPi;
      t.delay = random.nextDouble() * 0.22;
      t.variant = random.nextInt(4);
      _tiles.push_back(t);
    }
  if (!_written.empty()) _writtenLayer = layer;
  // A tile adds at most one transform and one source per frame, so render never has to enlarge
  // these lists.
  _transforms.reserve(_tiles.size());
  _sources.reserve(_tiles.size());

  auto anchor = std::make_shared<engine::e2d::PositionComponent>(Vector2(double(_cx) * 16, double(_cy) * 16),
                                                                 Vector2(16, 16));
  auto patch = std::make_shared<FieldPatchLight>(anchor, double(_size) + 0.8, 0x2A583A20, true);
  _lights.patch = patch;
  auto shaped = std::make_shared<ShapedLight>();
  const Vector2 centre(double(_cx) * 16 + 8, double(_cy) * 16 + 8);
  shaped->center = centre;
  shaped->coreRadius = 1;
  shaped->coreArgb = 0xFF9AE060;
  shaped->coreIntensity = 0.5;
  shaped->replaces = patch;
  std::weak_ptr<FieldPatchLight> weakPatch = patch;
  // Reading the patch's strength makes the shaped light follow the fade that update computes; once
  // the patch is gone it reads 0.
  shaped->fade = [weakPatch] {
    auto p = weakPatch.lock();
    return p ? p->strength : 0.0;
  };
  shaped->rings.push_back({double(_size) + 0.4, 0xFF70D040, 12, 1.3, 0.45, 5, 0.15});
  _lights.shaped = shaped;
  // Both lights must be set by now, because registerAll passes over a null one.
  _lights.registerAll(compositor);
  spawnGlow();
}

void WildGrowthField::spawnGlow() {
  // This is decided once, at load: a field cast on a floor out of view gets no glow later.
  if (!spell_field::onViewedFloor(_ports.creatures, _floorId)) return;
  EnhancedLightingLayer* layer = spell_field::glowLayer();
  if (!layer) return;
  auto spots = std::make_shared<std::vector<NatureSpot>>();
  spots->reserve(_tiles.size());
  for (const WildGrowthTile& t : _tiles)
    spots->push_back({double(t.x) * 16 + 8, double(t.y) * 16 + 11.52, t.phase, t.delay, 0});
  NatureFieldGlowFx::Look look;
  look.palette = &GlowPalette::wildGrowth();
  look.heightScale = 0.6;
  look.intensity = 0.65;
  _glow = std::make_shared<NatureFieldGlowFx>(_size, spots, double(_cx) * 16 + 8, double(_cy) * 16 + 8, _duration,
                                              look);
  layer->addGlowFx(_glow);
}

void WildGrowthField::update(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _age += dt;
  if (_glow) _glow->setShown(spell_field::onViewedFloor(_ports.creatures, _floorId));
  if (auto* patch = static_cast<FieldPatchLight*>(_lights.patch.get())) {
    // A duration of 0 or less counts as finished, which also avoids dividing by zero. With 10 s,
    // age 9.4 gives u = 0.94 and a strength of 0.5.
    const double u = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
    patch->strength = u <= 0.88 ? 1 : 1 - (u - 0.88) / 0.12;
  }
  // A duration that was not finite has become 0, so such a field asks to be removed on its first
  // update.
  if (_age >= _duration && !isRemoving() && parent()) removeFromParent();
}

void WildGrowthField::onRemove() {
  // Lights first: nothing after may leave them registered.
  _lights.unregisterAll();
  if (_glow) {
    _glow->stop();
    _glow = nullptr;
  }
  // Give back on the layer written, even when another map is current now.
  if (auto layer = _writtenLayer.lock())
    for (const auto& [x, y] : _written) WildGrowthMarkers::release(layer, x, y);
  // Clearing the list keeps a second removal from dropping counts that belong to another growth.
  _written.clear();
  _writtenLayer.reset();
}

void WildGrowthField::render(Canvas& canvas) {
  if (_tiles.empty()) return;
  ThornAtlas& atlas = ThornAtlas::shared();
  _transforms.clear();
  _sources.clear();
  constexpr double anchorUnit = ThornAtlas::kScale;
  for (const WildGrowthTile& t : _tiles) {
    const double e = std::clamp(_age - t.delay, 0.0, 100.0);
    if (!(e > 0)) continue;
    const double h = heightFactor(e);
    // Heights snap to 15 steps. The overshoot of 1.1 would round to step 15, so it is held at 14,
    // the full-height picture.
    const int64_t step = std::clamp<int64_t>(std::llround(14 * h), 0, 14);
    const double sway = 0.06 * std::sin(2.1 * _age + t.phase);
    const Rect src = atlas.cell(t.variant, t.phase, step);
    // The sway shifts the picture by 16 sway px; its turn (at most 0.007
    // rad, under a tenth of a pixel across the tile) is left out, so every
    // tile takes the atlas's straight blit.
    const double ax = (8 + 8 - 16 * sway) * anchorUnit, ay = (8 + 8) * anchorUnit;
    // The anchor is the tile's centre inside the cell, 16 units from its corner, and the scale
    // undoes the atlas's kScale. Moving the anchor left by 16 * sway shifts the picture right, by
    // at most 0.96 px.
    _transforms.push_back(engine::gfx::RSTransform::fromComponents(0, 1.0 / anchorUnit, ax, ay, double(t.x) * 16 + 8,
                                                                   double(t.y) * 16 + 8));
    _sources.push_back(src);
  }
  // The list is empty while all tiles are still waiting out their delays, which last up to 0.22 s.
  if (_sources.empty()) return;
  Paint p;
  p.filterQuality = engine::gfx::FilterQuality::low;
  // The loop above has already baked the cells in use, so the image is complete before it is drawn
  // from.
  canvas.drawAtlas(atlas.image(), _transforms, _sources, {}, engine::gfx::BlendMode::dst, nullptr, p);
}

}  // namespace vorthune
