/*
 * Keeps a small swarm of drifting lights around the view and draws it with additive blending. The
 * layer picks palette, density and target cells from the floor's land or the map squares near the
 * view, then steps the swarm, which spawns, steers, fades and retires wisps. The brightness worked
 * out in move drives a wisp's light, trail and drawing, so trails are shed after it. setFloor must
 * come before setNodes, because it empties the node list. A light registered in spawn has to be
 * given back through drop.
 */
#include "components/game/ambient/night_wisps.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "components/game/ambient/haunt_analysis.h"
#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/light_math.h"
#include "dungeon/tile_ids.h"
#include "platform/gfx/paint.h"
#include "sim/lands.h"

namespace vorthune {

namespace {

using engine::gfx::Canvas;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;


WispDensity nwMake(int count, double interval, double lo, double hi) {
  WispDensity d;
  d.count = count;
  d.interval = interval;
  d.lingerMin = lo;
  d.lingerMax = hi;
  return d;
}

}  // namespace

const WispDensity& WispDensity::dense() {
  static const WispDensity d = nwMake(4, 0.25, 25, 45);
  return d;
}
const WispDensity& WispDensity::sparse() {
  static const WispDensity d = nwMake(1, 50, 18, 30);
  return d;
}
const WispDensity& WispDensity::forLand(std::optional<std::string_view> landId, size_t marshCells) {
  // The || binds tighter than ?:, so either condition alone gives the dense swarm: 12 marsh cells
  // are enough, 11 are not.
  return HallowmereHaunt::hauntsLand(landId) || marshCells > 11 ? dense() : sparse();
}

WispPalette WispPalettes::forLand(std::optional<std::string_view> id) {
  if (id) {
    if (*id == "kemet") return {0xFFFFD45C, 0xFFFFF6D6};
    if (*id == "niflheim") return {0xFF8CCBFF, 0xFFE6F4FF};
    if (*id == "hallowmere" || *id == "haunted_arena") return {0xFF70FFB0, 0xFFD8FFE8};
    if (*id == "crown_isle") return {0xFFB98CFF, 0xFFF0E6FF};
    if (*id == "gauntlet_isle") return {0xFFFF4A5C, 0xFFFFE0E4};
  }
  // No land and an id not listed above both end here.
  return {0xFFFF9A48, 0xFFFFE8CC};
}

std::vector<TileXY> WispGroves::cells(const LayerMatrix* ground, const TileWindow& w,
                                      std::span<const AmbientSpawnNode> nodes) {
  static constexpr int64_t kGroveCreatures[] = {1273, 1276, 1277, 1162, 1163, 1164, 1165, 1166};
  std::vector<TileXY> out = CritterCensus::lairCells(kGroveCreatures, ground, w, nodes, 3);
  std::unordered_set<int64_t> seen;
  // Packs a square into one key, y in the high 32 bits and x in the low 32. The mask stops a
  // negative x from spilling its sign bits over y.
  for (const TileXY& t : out) seen.insert((t.y << 32) ^ (t.x & 0xFFFFFFFF));
  for (const TileXY& t : HallowmereHaunt::cellsWhere(ground, &FactionTiles::isElfGround, w.left, w.top, w.right,
                                                     w.bottom, 1024))
    if (seen.insert((t.y << 32) ^ (t.x & 0xFFFFFFFF)).second) out.push_back(t);
  return out;
}

// Members initialise in declaration order: particles draws its seed from the parameter first, then
// _random copies the generator after that draw. _random must stay declared before _entry, which is
// built from it.
WispSwarm::WispSwarm(Rng random, LightSources* sfx, WispPalette palette)
    : sfx(sfx), palette(palette), particles(kTrailCapacity, uint32_t(random.nextU64())), _random(random),
      _entry(_random) {}

int WispSwarm::wantFor(int quality, double darkness) const {
  if (darkness <= 0.02) return 0;
  // Lowest quality halves the count, rounded up so a sparse swarm keeps its one wisp: 4 gives 2, 1
  // gives 1.
  return quality == 0 ? (density.count + 1) / 2 : density.count;
}

void WispSwarm::update(int quality, Offset player, const Rect& view, double dt, double darkness, double boost) {
  time += dt;
  _entry.track(view, dt);
  const int want = wantFor(quality, darkness);
  // Trims from the back, so the newest wisps go first. At nightfall's end brightness has already
  // shrunk with darkness, so little is seen of the cut.
  while (int(wisps.size()) > want) {
    drop(wisps.back());
    wisps.pop_back();
  }
  const int n = _clock.tick(int(wisps.size()), _random, want, dt, density.interval);
  for (int i = 0; i < n; ++i) spawn(view);
  if (!wisps.empty()) {
    move(view, player, dt, darkness, boost);
    if (quality > 0) shedTrails(dt);
  }
  // Runs even with no wisps left, so trails already shed can finish.
  particles.update(dt, view);
}

void WispSwarm::spawn(const Rect& view) {
  Wisp w;
  const Offset p = _entry.spawnPoint(view);
  w.x = p.x;
  w.y = p.y;
  w.phase = rnd() * 2 * M_PI;
  w.life = density.lingerMin + rnd() * (density.lingerMax - density.lingerMin);
  // The anchor is a 16-pixel square centred on the wisp, hence the 8 taken off each coordinate
  // here and in move.
  w.lightAnchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{p.x - 8, p.y - 8},
                                                                    engine::e2d::Vector2{16, 16});
  // The colour's alpha is cleared at the start; move sets it from the wisp's brightness.
  w.light = std::make_shared<LightEffect>(w.lightAnchor, 1.5, palette.glow & 0x00FFFFFFu, true);
  retarget(w, view);
  if (sfx) sfx->registerLightSource(w.light);
  wisps.push_back(std::move(w));
}

void WispSwarm::retarget(Wisp& w, const Rect& view) {
  // About three picks in four head for a listed cell, the rest for a random point in view, which
  // is also the fallback when cells is empty. Cell 10 becomes pixel 168, its centre.
  if (!cells.empty() && rnd() < 0.75) {
    const TileXY& c = cells[size_t(_random.nextInt(int64_t(cells.size())))];
    w.targetX = (double(c.x) + 0.5) * 16;
    w.targetY = (double(c.y) + 0.5) * 16;
    return;
  }
  w.targetX = view.left + rnd() * view.width();
  w.targetY = view.top + rnd() * view.height();
}

void WispSwarm::move(const Rect& view, Offset player, double dt, double darkness, double boost) {
  const Rect wide = view.inflate(80);
  const Offset centre = player + Offset{8, 8};
  size_t keep = 0;
  for (size_t i = 0; i < wisps.size(); ++i) {
    Wisp& w = wisps[i];
    w.age += dt;
    // A retired wisp does not advance keep, so the next survivor is moved into its slot.
    if (w.age >= w.life || !withinRect(wide, w.x, w.y)) {
      drop(w);
      continue;
    }
    const double dx = w.targetX - w.x, dy = w.targetY - w.y;
    // On arrival the wisp just takes a new target; its position, brightness and light stay as they
    // were for this step.
    if (std::hypot(dx, dy) <= 6) {
      retarget(w, view);
    } else {
      // The sway is at most 0.9 radians, under a quarter turn, so a small step still gains on the
      // target.
      const double heading = std::atan2(dy, dx) + 0.9 * std::sin(1.7 * time + w.phase);
      const double speed = 13 * (0.7 + 0.3 * std::sin(2.3 * time + w.phase));
      w.x += std::cos(heading) * speed * dt;
      w.y += std::sin(heading) * speed * dt;
      // Fades wisps near the player: dark within 2 tiles, full from 5 tiles on. At 56 pixels, 3.5
      // tiles, k is 0.5.
      const double k = clamp01(((Offset{w.x, w.y} - centre).distance() / 16 - 2) / 3);
      // Fades in over the first second of life and out over the last two, so wisps do not pop.
      const double envelope = std::min(clamp01(w.age / 1), clamp01((w.life - w.age) / 2));
      w.brightness = k * darkness * (0.85 + 0.15 * std::sin(3.1 * time + w.phase)) * envelope * (1 + 0.6 * boost);
      // The bob goes into the anchor alone. Adding it to w.y would feed it back into the steering.
      w.lightAnchor->position = {w.x - 8, w.y + 2 * std::sin(1.3 * time + w.phase) - 8};
      w.light->baseColor = argbAtAlpha(palette.glow, w.brightness * 0.42);
      w.light->radius = (0.8 + 0.2 * w.brightness) * 1.5;
    }
    // Compacts in place and keeps the oldest-first order that the trimming in update relies on.
    if (keep != i) wisps[keep] = std::move(wisps[i]);
    ++keep;
  }
  wisps.erase(wisps.begin() + ptrdiff_t(keep), wisps.end());
}

void WispSwarm::shedTrails(double dt) {
  _shed += dt;
  // Sheds in fixed steps so the trail rate does not follow the frame rate. With 0.2 stored, two
  // rounds run and 0.04 carries over.
  while (_shed >= 0.08) {
    _shed -= 0.08;
    for (const Wisp& w : wisps) {
      if (w.brightness < 0.1) continue;
      const double life = 0.4 + 0.5 * rnd();
      const uint32_t argb = hueShiftArgb(palette.glow, (rnd() - 0.5) * 40);
      const double px = w.x + (rnd() - 0.5) * 3, py = w.y + (rnd() - 0.5) * 3;
      const double vx = (rnd() - 0.5) * 8, vy = -2 - 4 * rnd();
      particles.spawn(argb, MoodParticle::firefly, life, px, py, 0.5, vx, vy);
    }
  }
}

void WispSwarm::render(Canvas& canvas, const Rect& view) {
  if (wisps.empty() && particles.count() == 0) return;
  _batch.clear();
  for (size_t i = 0; i < particles.count(); ++i) {
    if (!withinRect(view, particles.x[i], particles.y[i])) continue;
    const double b = particles.brightness(i);
    if (b <= 0.01) continue;
    _batch.add(argbAtAlpha(particles.argb[i], b * 0.8), std::floor(particles.x[i]), std::floor(particles.y[i]), 1, 1);
  }
  for (const Wisp& w : wisps) {
    if (w.brightness < 0.02) continue;
    // Adding 8 to the anchor's y gives back the wisp's centre with the bob, so the drawing stays
    // on its light.
    const double x0 = std::floor(w.x), y0 = std::floor(w.lightAnchor->y() + 8);
    _batch.add(argbAtAlpha(palette.core, w.brightness * 0.8), x0 - 1, y0 - 1, 2, 2);
    _batch.add(argbAtAlpha(palette.glow, w.brightness * 0.35), x0 - 2, y0, 4, 1);
    _batch.add(argbAtAlpha(palette.glow, w.brightness * 0.35), x0, y0 - 2, 1, 4);
  }
  if (_batch.size() == 0) return;
  Paint add = Paint::fill(engine::gfx::Color::white());
  add.blendMode = engine::gfx::BlendMode::plus;
  add.antiAlias = false;
  _batch.flush(canvas, add);
}

// Resetting the pointer makes a second drop of the same wisp harmless.
void WispSwarm::drop(Wisp& w) {
  if (w.light && sfx) sfx->removeLightSource(w.light);
  w.light.reset();
}

void WispSwarm::release() {
  for (Wisp& w : wisps) drop(w);
  wisps.clear();
  particles.clear();
  _clock.reset();
  _entry.reset();
}

// ---- the layer

NightWispsLayer::NightWispsLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed,
                                 bool onLightSteps)
    : Component(kPriority), _scene(std::move(scene)), _onLightSteps(onLightSteps), _swarm(Rng(seed), sfx) {}

std::optional<std::string> NightWispsLayer::landFor(int64_t floorId, bool openSky) {
  if (!openSky) return std::nullopt;
  const Land* land = Lands::landOf(floorId);
  if (!land || HallowmereHaunt::hauntsLand(land->id)) return std::nullopt;
  return std::string(land->id);
}

// Resetting _lastWindow forces a new scan even if the next floor is seen through the same tile
// window.
void NightWispsLayer::setFloor(std::optional<std::string> landId, bool underground) {
  _land = std::move(landId);
  _underground = underground;
  _nodes.clear();
  _grove = false;
  _swarm.palette = WispPalettes::forLand(_land);
  _swarm.density = WispDensity::forLand(_land);
  _swarm.release();
  _swarm.cells.clear();
  _lastWindow.reset();
}

void NightWispsLayer::setNodes(std::vector<AmbientSpawnNode> nodes) {
  _nodes = std::move(nodes);
  _lastWindow.reset();
}

// _grove is set by syncCells, so update has to sync before it asks this; otherwise a grove on a
// floor without a land would not start.
bool NightWispsLayer::isActive() const { return _scene->wildlifeShown() && (_land || _grove); }

double NightWispsLayer::darkness() const {
  if (_underground) return 1;
  return clamp01(_scene->nightFactor());
}

void NightWispsLayer::syncCells(const Rect& view) {
  const TileWindow w = TileWindow::around(view, 3);
  if (_lastWindow && *_lastWindow == w) return;
  _lastWindow = w;
  const LayerMatrix* ground = _scene->ground();
  const LayerMatrix* water = _scene->water();
  std::vector<TileXY> grove = WispGroves::cells(ground, w, _nodes);
  // A grove of 12 or more squares overrides the land's own palette and density.
  if (grove.size() > 11) {
    _grove = true;
    _swarm.palette = WispPalettes::kGrove;
    _swarm.density = WispDensity::dense();
    _swarm.cells = std::move(grove);
    return;
  }
  _grove = false;
  _swarm.palette = WispPalettes::forLand(_land);
  std::vector<TileXY> marsh =
      HallowmereHaunt::cellsWhere(ground, &WispDensity::isMarshGid, w.left, w.top, w.right, w.bottom, kMarshLimit);
  const auto wet = HallowmereHaunt::cellsWhere(water, &WispDensity::isMarshGid, w.left, w.top, w.right, w.bottom,
                                               kMarshLimit);
  marsh.insert(marsh.end(), wet.begin(), wet.end());
  // Density is settled before the open-water fallback below, so plain water gives wisps places to
  // drift to without making the swarm dense.
  _swarm.density = WispDensity::forLand(_land, marsh.size());
  if (marsh.empty()) {
    marsh = HallowmereHaunt::cellsWhere(water, [](int64_t g) { return g != 0; }, w.left, w.top, w.right, w.bottom,
                                        kMarshLimit);
  }
  _swarm.cells = std::move(marsh);
}

void NightWispsLayer::update(double dt) {
  if (_scene->wildlifeShown()) syncCells(_scene->view());
  if (isActive()) {
    if (!_onLightSteps) advance(dt);
    return;
  }
  // Releases once on becoming inactive, which also takes the lights out of the scene; later frames
  // find nothing to do.
  if (!_swarm.wisps.empty() || _swarm.particles.count() > 0) _swarm.release();
}

void NightWispsLayer::advance(double dt) {
  // Checked again because the lighting's steps can call this without going through update.
  if (!isActive()) return;
  _swarm.update(_scene->quality(), _scene->player(), _scene->view(), dt, darkness());
}

void NightWispsLayer::render(Canvas& canvas) {
  if (!isActive()) return;
  _swarm.render(canvas, _scene->view());
}

}  // namespace vorthune
