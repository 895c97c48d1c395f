/*
 * Traces 24 rays outward from a cast point over the tile grid, then plays a wave along them.
 * DeathWavePropagation::buildRays settles up front how far each ray runs and which creatures it
 * meets, so later movement does not change the recorded hits. DeathWaveEffect takes those rays,
 * advances their fronts in update and reports each recorded hit through a callback as the front
 * crosses it. Its render paints fronts, bands and spokes on the canvas unless a glow is shown
 * instead. DeathWaveImpactEffect is a separate, seeded burst that runs for a fixed time at one
 * point.
 */
#include "components/game/animation/death_wave.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "assets/radial_wave_tiles.h"
#include "components/game/creatures/creature.h"
#include "components/game/animation/fx_kit.h"
#include "components/game/map/map_layer.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;

// ---- configuration ----------------------------------------------------------------------

const RadialWaveConfig& RadialWaveConfig::death() {
  // The last three values are front speed, stopAtFirstHit and band width. DeathWaveEffect reads
  // only the speed and the palette from a config, so the flag and the band width take effect only
  // as arguments to buildRays. At speed 120 a front crosses a 16-unit tile in about 0.13 s. Of the
  // four configs this one alone stops at the first creature.
  static const RadialWaveConfig c{RadialWaveKind::death, 9026, "death_wave",
                                  {0xFFFF90C8, 255, 120, 190, 0xFF690040, 0xFFFFB0D0, 0xFFB0006A, 0xFFFFE0F0, 0x82B02369},
                                  120, true, 36};
  return c;
}
const RadialWaveConfig& RadialWaveConfig::ice() {
  static const RadialWaveConfig c{RadialWaveKind::ice, 9028, "ice_wave",
                                  {0xFFB8E8FF, 140, 210, 255, 0xFF1A4A6A, 0xFF9AD8FF, 0xFF4080B0, 0xFFE8F8FF, 0x8264B4FF},
                                  160, false, 16};
  return c;
}
const RadialWaveConfig& RadialWaveConfig::flash() {
  static const RadialWaveConfig c{RadialWaveKind::flash, 9029, "flash_wave",
                                  {0xFFFFF0A0, 255, 220, 80, 0xFF6A5A10, 0xFFFFE860, 0xFFB89020, 0xFFFFF8D0, 0x82FFD23C},
                                  400, false, 32};
  return c;
}
const RadialWaveConfig& RadialWaveConfig::inferno() {
  static const RadialWaveConfig c{RadialWaveKind::inferno, 9030, "inferno_wave",
                                  {0xFFFF9040, 255, 120, 40, 0xFF6A2010, 0xFFFFA060, 0xFFB04010, 0xFFFFE8D0, 0x82FF641E},
                                  200, false, 24};
  return c;
}

// ---- propagation ------------------------------------------------------------------------

namespace {

// The two coordinates get different multipliers so that mirrored tiles such as (3, 5) and (5, 3)
// do not hash alike by construction.
struct WaveTileHash {
  size_t operator()(const std::pair<int64_t, int64_t>& k) const {
    return std::hash<int64_t>()(k.first * 73856093) ^ std::hash<int64_t>()(k.second * 19349663);
  }
};
using WaveCreatureIndex = std::unordered_map<std::pair<int64_t, int64_t>, Creature*, WaveTileHash>;

// Maps tiles to living creatures other than the caster. A creature on the move is entered under
// both its present tile and its reserved destination, hence room for two entries each. A tile
// holds one creature: when two claim it, the later candidate replaces the earlier, so the order of
// candidates matters. The pointers are borrowed.
WaveCreatureIndex waveIndexCreatures(const std::vector<Creature*>& candidates, const Creature* caster) {
  WaveCreatureIndex index;
  index.reserve(candidates.size() * 2);
  for (Creature* c : candidates) {
    if (!c || c == caster || c->dead() || c->hitPoints < 1) continue;
    const GridPosition g = c->gridPosition;
    index[{g.x(), g.y()}] = c;
    if (const auto dest = c->reservedDestination()) index[{dest->x(), dest->y()}] = c;
  }
  return index;
}

// Measures to the middle of the creature as it stands now, not to the tile it is indexed under, so
// a walking creature gives the same distance from either of its tiles.
double waveDistanceToCreature(Vector2 centre, const Creature& c) { return centre.distanceTo(c.position + c.size / 2); }
double waveDistanceToTileCenter(Vector2 centre, int64_t tx, int64_t ty) {
  return centre.distanceTo({(double(tx) + 0.5) * 16, (double(ty) + 0.5) * 16});
}

// A tile without a value blocks just as a wall does; only 0 and -2 let the ray go on.
bool waveTilePasses(std::optional<int64_t> v) { return v && (*v == 0 || *v == -2); }

// When the rays go once round the centre in order, each less than half a
// turn from the last (then alike wedges tile one ring): how near the
// centre a chord between neighbouring rays comes, at the least, as a share
// of the rays' length. None otherwise.
std::optional<double> waveFanChordFactor(const std::vector<DeathWaveRay>& rays) {
  if (rays.size() < 3) return std::nullopt;
  double turned = 0, chord = 1;
  for (size_t i = 0; i < rays.size(); ++i) {
    // The remainder brings each difference into the half turn either side of zero, so the wrap
    // from the last ray at 345 degrees back to 0 counts as +15, not -345.
    const double step = std::remainder(rays[(i + 1) % rays.size()].angle - rays[i].angle, 2 * M_PI);
    if (!(step > 0 && step < M_PI)) return std::nullopt;
    turned += step;
    // The middle of a chord lies at cos(step / 2) of the ray length. For 24 even rays that is
    // cos(7.5 degrees), about 0.991.
    chord = std::min(chord, std::cos(step / 2));
  }
  // Positive steps alone do not prove a single turn: five rays 144 degrees apart pass the test
  // above but add up to 720 degrees, and their wedges would overlap.
  if (!(std::abs(turned - 2 * M_PI) < 1e-9)) return std::nullopt;
  return chord;
}

}  // namespace

// Walks each ray tile by tile, looking for a creature before looking for an obstacle, so one
// standing on a blocking tile is still recorded. Hits are kept in the order the tiles are met,
// which need not be order of distance. A ray that nothing ends keeps kOpenReach, 1600 units or 100
// tiles. Without an obstacle layer every tile passes.
std::vector<DeathWaveRay> DeathWavePropagation::buildRays(const Creature* caster, Vector2 centre,
                                                          const std::vector<Creature*>& candidates,
                                                          const MapLayer* obstacles, bool stopAtFirstHit,
                                                          double bandWidth) {
  const WaveCreatureIndex index = waveIndexCreatures(candidates, caster);
  // Floor, not a plain cast, keeps negative coordinates on the right tile: x = -8 gives -0.5 and
  // so tile -1, where truncation would give 0. The bounds also keep the conversion to an integer
  // in range.
  const int64_t sx = int64_t(std::floor(fxSane(centre.x, -1e9, 1e9, 0) / 16));
  const int64_t sy = int64_t(std::floor(fxSane(centre.y, -1e9, 1e9, 0) / 16));
  std::vector<DeathWaveRay> rays(kRays);
  std::vector<const Creature*> seen;
  for (int i = 0; i < kRays; ++i) {
    DeathWaveRay& ray = rays[size_t(i)];
    ray.angle = double(i) / kRays * 2 * M_PI;
    ray.bandWidth = bandWidth;
    ray.reach = kOpenReach;
    // Kept per ray: it stops a creature indexed under two tiles from being recorded twice on one
    // ray, while other rays may still record it.
    seen.clear();
    for (const auto& [tx, ty] : RadialWaveTiles::tilesAlongAngle(sx, sy, ray.angle)) {
      bool hitHere = false;
      if (!index.empty()) {
        auto it = index.find({tx, ty});
        if (it != index.end() && std::find(seen.begin(), seen.end(), it->second) == seen.end()) {
          Creature* c = it->second;
          seen.push_back(c);
          DeathWaveHit hit;
          hit.creature = std::static_pointer_cast<Creature>(c->weak_from_this().lock());
          hit.who = c;
          hit.distance = waveDistanceToCreature(centre, *c);
          ray.hits.push_back(std::move(hit));
          hitHere = true;
          if (stopAtFirstHit) {
            // The front stops exactly at the creature, and update counts a hit at the reach itself
            // as passed, so this hit still fires.
            ray.reach = ray.hits.back().distance;
            break;
          }
        }
      }
      const auto v = obstacles ? obstacles->tryValueAt(tx, ty) : std::optional<int64_t>(0);
      if (waveTilePasses(v)) continue;
      ray.reach = waveDistanceToTileCenter(centre, tx, ty);
      // A creature standing on the tile that ends the ray is struck when the
      // front arrives there, even when its centre lies a little beyond.
      if (hitHere) ray.hits.back().distance = std::min(ray.hits.back().distance, ray.reach);
      break;
    }
  }
  return rays;
}

double DeathWavePropagation::longestReach(const std::vector<DeathWaveRay>& rays) {
  double r = 0;
  for (const auto& ray : rays) r = std::max(r, ray.reach);
  return r;
}

// Returns borrowed pointers in the order given, skipping null entries. Without a floor id every
// creature qualifies. The owners must stay alive while buildRays uses the list.
std::vector<Creature*> DeathWavePropagation::candidatesOnFloor(const std::vector<std::shared_ptr<Creature>>& creatures,
                                                               std::optional<int64_t> floorId) {
  std::vector<Creature*> out;
  out.reserve(creatures.size());
  for (const auto& c : creatures)
    if (c && (!floorId || creatureIsOnPresentationFloor(*c, *floorId))) out.push_back(c.get());
  return out;
}

// ---- wave effect ------------------------------------------------------------------------

DeathWaveEffect::DeathWaveEffect(const RadialWaveConfig& config, RayImpact onRayImpact, std::vector<DeathWaveRay> rays,
                                 Vector2 centre)
    : ClassicEffect(centre, {}, engine::e2d::Anchor::center(), fx_priority::deathWave),
      _rays(std::move(rays)),
      _speed(config.frontSpeed),
      _palette(config.palette),
      _onRayImpact(std::move(onRayImpact)) {
  // Reach is settled before front because front is bounded by it. Both are kept finite and in
  // range here, since the box size, the fades and the end of the effect are all worked out from
  // them.
  for (auto& r : _rays) {
    r.reach = fxSane(r.reach, 0, DeathWavePropagation::kOpenReach, 0);
    r.front = fxSane(r.front, 0, r.reach, 0);
  }
  // The box spans the longest ray both ways plus a margin of 16 a side, and is never under 288. A
  // reach of 100 would give 232 and so becomes 288; an open ray gives 3232.
  const double side = std::max(2 * DeathWavePropagation::longestReach(_rays) + 32, 288.0);
  size = {side, side};
  Rng& u = Rng::unseeded();
  // Spokes and frames run parallel to _rays: index i means the same ray in all three. Direction
  // cosines are taken once here, so a ray's angle must not change afterwards.
  _spokes.reserve(_rays.size());
  for (const auto& r : _rays) {
    const double w = 0.55 + 0.7 * u.nextDouble();
    const double d = 0.06 * u.nextDouble();
    _spokes.push_back({r.angle, w, d, std::cos(r.angle), std::sin(r.angle)});
  }
  _frame.resize(_rays.size());
  const std::optional<double> chord = waveFanChordFactor(_rays);
  _closedFan = chord.has_value();
  _fanChordFactor = chord.value_or(1);
}

// Recognises the wave by comparing whole palettes by value, as the effect keeps no kind. A palette
// matching none of the three tested falls back to death.
const GlowPalette& DeathWaveEffect::_glowPalette() const {
  if (_palette == RadialWaveConfig::ice().palette) return GlowPalette::forElement(DamageElement::ice);
  if (_palette == RadialWaveConfig::flash().palette) return GlowPalette::forElement(DamageElement::lightning);
  if (_palette == RadialWaveConfig::inferno().palette) return GlowPalette::forElement(DamageElement::fire);
  return GlowPalette::forElement(DamageElement::death);
}

void DeathWaveEffect::onMount() {
  mountGated([&] {
    GlowSpawners* g = enhanced();
    if (!g) return;
    // The glow's callback holds only a weak reference, so it does not keep the effect alive.
    std::weak_ptr<engine::e2d::Component> self = weak_from_this();
    // A glow that asks after the effect is gone gets no rays.
    auto views = [self]() -> const std::vector<WaveRayView>& {
      static const std::vector<WaveRayView> none;
      auto s = self.lock();
      return s ? static_cast<DeathWaveEffect&>(*s)._syncViews() : none;
    };
    _glow = g->radialWave(aliveWhileMounted(), position, _glowPalette(), views);
  });
}

// Full strength until the age at which the front arrives, then a linear fall to 0 over 0.35 s.
// With reach 240 at speed 120 the front arrives at 2 s, and at 2.07 s the fade is 0.8. A speed
// that is not positive gives 0 and avoids the division.
double DeathWaveEffect::_rayFade(const DeathWaveRay& ray) const {
  if (!(_speed > 0)) return 0;
  const double tEnd = ray.reach / _speed;
  if (_age < tEnd) return 1;
  return std::clamp(1 - (_age - tEnd) / 0.35, 0.0, 1.0);
}

// The slowest ray decides: the effect lasts until each has arrived and faded. An open ray at speed
// 120 takes about 13.7 s. With no rays it is complete at once.
bool DeathWaveEffect::_effectComplete() const {
  for (const auto& r : _rays)
    if (!(_speed > 0) ? _age < 0.35 : _age < r.reach / _speed + 0.35) return false;
  return true;
}

// Refreshes the list the glow reads, building it only when the number of rays differs. Angles are
// written at that point alone; front, tail and fade change on each call. The returned reference
// points into this effect.
const std::vector<WaveRayView>& DeathWaveEffect::_syncViews() {
  if (_views.size() != _rays.size()) {
    _views.clear();
    for (const auto& r : _rays) _views.push_back({r.angle, 0, 0, 1});
  }
  for (size_t i = 0; i < _rays.size(); ++i) {
    const auto& r = _rays[i];
    _views[i].front = std::min(r.front, r.reach);
    _views[i].tail = std::max(0.0, r.front - r.bandWidth);
    _views[i].fade = _rayFade(r);
  }
  return _views;
}

void DeathWaveEffect::update(double dt) {
  _age += dt;
  for (auto& ray : _rays) {
    if (ray.front >= ray.reach) continue;
    const double previous = ray.front;
    // Clamping lands the front exactly on the reach, so a hit recorded at that distance is not
    // missed through rounding.
    ray.front = std::min(ray.reach, ray.front + _speed * dt);
    for (auto& hit : ray.hits) {
      // The interval excludes its start and includes its end, so consecutive ticks neither skip
      // nor repeat a hit. If a tick moves the front from 36 to 48, a hit at 48 fires now and fails
      // the first comparison on the next tick.
      if (hit.fired || !(previous < hit.distance && hit.distance <= ray.front)) continue;
      hit.fired = true;
      if (std::find(_struck.begin(), _struck.end(), hit.who) != _struck.end()) continue;
      // Compared by address only and never dereferenced, as the creature may already be gone.
      // Entering it before the callback means another ray reaching it later, even in this same
      // tick, stays silent.
      _struck.push_back(hit.who);
      if (_onRayImpact) _onRayImpact(ray, hit);
    }
  }
  // Tested after the rays have moved, so hits reached on the last tick are still reported.
  if (_effectComplete()) end();
}

void DeathWaveEffect::_syncFrame() {
  for (size_t i = 0; i < _rays.size(); ++i) {
    const DeathWaveRay& r = _rays[i];
    _frame[i] = {std::min(r.front, r.reach), std::max(0.0, r.front - r.bandWidth), _rayFade(r)};
  }
}

// Exact comparison is enough, because rays that start alike and take the same steps hold identical
// values. Once one ray stops short the frames differ and the wedges are drawn singly. A closed fan
// has at least three rays, so the first frame exists.
bool DeathWaveEffect::_framesAlike() const {
  if (!_closedFan) return false;
  for (size_t i = 1; i < _frame.size(); ++i)
    if (_frame[i].outer != _frame[0].outer || _frame[i].inner != _frame[0].inner || _frame[i].fade != _frame[0].fade)
      return false;
  return true;
}

// Draws any of three layers between neighbouring rays: the filled band, the front edge and a thin
// crest. It reads _frame and _visible, so render must set both first. The path and paint are
// shared between calls, which is why the path is reset before each shape and the colour set before
// each draw.
void DeathWaveEffect::_drawBandWedges(engine::gfx::Canvas& canvas, Color fill, Color edge, double cx, double cy,
                                      double alphaScale, double strokeWidth, double radiusScale,
                                      std::optional<Color> crestColor, bool drawBand, bool drawFront, bool drawCrest) {
  const size_t n = _rays.size();
  static engine::gfx::Path wedge, line;
  static Paint paint;
  const bool crest = drawCrest && crestColor;
  // Rays alike all round: the wedges make one ring (or, with the band not
  // yet clear of the centre, one polygon), filled at once and without the
  // faint seams where separate wedges meet.
  const bool ring = drawBand && _framesAlike();
  if (ring) {
    const double a = _frame[0].fade * alphaScale;
    const double o = _frame[0].outer * radiusScale, in = _frame[0].inner * radiusScale;
    paint.color = fill.withOpacity(fill.opacity() * a);
    if (a > 0.02 && o > in + 0.5 && paint.color.alpha() > 0 && _ringInView(cx, cy, o, in)) {
      wedge.reset();
      for (size_t i = 0; i < n; ++i) {
        const Spoke& s = _spokes[i];
        if (i == 0) wedge.moveTo(cx + s.dx * o, cy + s.dy * o);
        else wedge.lineTo(cx + s.dx * o, cy + s.dy * o);
      }
      wedge.close();
      if (in > 0) {
        // The inner outline runs the opposite way round to the outer one, so their windings cancel
        // and the middle stays open. While the band still touches the centre, inner is 0 and the
        // outer polygon is filled whole.
        for (size_t k = n; k-- > 0;) {
          const Spoke& s = _spokes[k];
          if (k == n - 1) wedge.moveTo(cx + s.dx * in, cy + s.dy * in);
          else wedge.lineTo(cx + s.dx * in, cy + s.dy * in);
        }
        wedge.close();
      }
      canvas.drawPath(wedge, paint);
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    const RayFrame &fi = _frame[i], &fj = _frame[j];
    // A wedge takes the weaker fade of its two rays, so it vanishes together with whichever
    // finishes first.
    const double a = std::min(fi.fade, fj.fade) * alphaScale;
    if (a <= 0.02) continue;
    const double oi = fi.outer * radiusScale, ii = fi.inner * radiusScale;
    const double oj = fj.outer * radiusScale, ij = fj.inner * radiusScale;
    if (!(oi > ii + 0.5 || oj > ij + 0.5)) continue;
    const Spoke &si = _spokes[i], &sj = _spokes[j];
    const Offset outerI{cx + si.dx * oi, cy + si.dy * oi}, outerJ{cx + sj.dx * oj, cy + sj.dy * oj};
    if (drawBand && !ring) {
      paint.color = fill.withOpacity(fill.opacity() * a);
      const Offset innerI{cx + si.dx * ii, cy + si.dy * ii}, innerJ{cx + sj.dx * ij, cy + sj.dy * ij};
      if (paint.color.alpha() > 0 && _visible.meetsBoxOf({innerI, outerI, outerJ, innerJ}, 1)) {
        wedge.reset();
        wedge.moveTo(innerI.x, innerI.y);
        wedge.lineTo(outerI.x, outerI.y);
        wedge.lineTo(outerJ.x, outerJ.y);
        wedge.lineTo(innerJ.x, innerJ.y);
        wedge.close();
        canvas.drawPath(wedge, paint);
      }
    }
    // Front and crest are culled apart from the band, since the band may show while its outer edge
    // is out of view. The margin is half the wider of the stroke and the 1-unit crest, plus one.
    if (!_visible.meetsBoxOf({outerI, outerJ}, std::max(strokeWidth, 1.0) / 2 + 1)) continue;
    if (drawFront) {
      paint.color = edge.withOpacity(edge.opacity() * a);
      fxFillButtLine(canvas, line, outerI, outerJ, strokeWidth, paint);
    }
    if (crest) {
      paint.color = crestColor->withOpacity(crestColor->opacity() * a);
      fxFillButtLine(canvas, line, outerI, outerJ, 1.0, paint);
    }
  }
}

bool DeathWaveEffect::_ringInView(double cx, double cy, double outer, double inner) const {
  if (!_visible.meetsDisc(cx, cy, outer + 1)) return false;
  // A view wholly inside the ring's hole (a long wave passing beyond the
  // screen) sees none of it.
  const double hole = inner * _fanChordFactor - 1;
  return !(hole > 0 && _visible.withinDisc(cx, cy, hole));
}

void DeathWaveEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  // Must come before any drawing, because the spokes and the wedges take their ends and fades from
  // _frame.
  _syncFrame();
  // Only what reaches the view is built and drawn: a long wave's rays run
  // far past the screen.
  _visible = FxVisible(canvas);
  const Offset c{size.x / 2, size.y / 2};
  static Paint flash;
  // A short flash at the centre grows to radius 6 as it fades: at 0.05 s it has radius 1.5 and
  // opacity 0.375.
  if (_age < 0.2) {
    const double p = _age / 0.2;
    flash.color = _palette.core.withOpacity(0.5 * (1 - p));
    canvas.drawCircle(c, 6 * p, flash);
  }
  static Paint spoke = [] {
    Paint p = Paint::stroke(Color::white(), 1);
    p.strokeCap = engine::gfx::StrokeCap::round;
    return p;
  }();
  for (size_t i = 0; i < _rays.size(); ++i) {
    const RayFrame& f = _frame[i];
    const Spoke& s = _spokes[i];
    if (_age < s.delay || !(f.outer > f.inner + 0.5)) continue;
    const int alpha = fxByte(160 * f.fade);
    if (alpha <= 5) continue;
    const Offset from{c.x + s.dx * f.inner, c.y + s.dy * f.inner}, to{c.x + s.dx * f.outer, c.y + s.dy * f.outer};
    if (!_visible.meetsBoxOf({from, to}, s.width / 2 + 1)) continue;
    spoke.color = Color::fromARGB(alpha, _palette.spokeRed, _palette.spokeGreen, _palette.spokeBlue);
    spoke.strokeWidth = s.width;
    canvas.drawLine(from, to, spoke);
  }
  // Two bands, the second starting 0.12 s later, fainter and further in. They are drawn at 0.88
  // and 0.82 of the true radius, so a front at 100 shows edges at 88 and 82.
  for (int k = 0; k < 2; ++k) {
    if (!(_age - 0.12 * k > 0)) continue;
    _drawBandWedges(canvas, _palette.bandFill.withOpacity(0.14),
                    k == 0 ? _palette.firstEdge.withOpacity(0.7) : _palette.secondEdge.withOpacity(0.45), c.x, c.y,
                    k == 0 ? 1.0 : 0.85, k == 0 ? 2.2 : 1.4, k == 0 ? 0.88 : 0.82);
  }
  // The crest pass uses scale 1 and so marks the real front, where hits fire. The band and the
  // front edge are switched off, so the two transparent colours go unused.
  _drawBandWedges(canvas, Color::transparent(), Color::transparent(), c.x, c.y, 1, 1, 1,
                  _palette.crest.withOpacity(0.28), false, false, true);
}

// ---- impact burst -----------------------------------------------------------------------

int64_t DeathWaveImpactEffect::seedFor(const Creature& creature, double distance) {
  // Identity comes from the object's address with the top bit cleared, so seeds repeat for the
  // same creature and rounded distance within a run but not from one run to the next.
  const auto identity = int64_t(std::hash<const void*>()(&creature) & 0x7FFFFFFFFFFFFFFFull);
  return identity ^ int64_t(std::llround(fxSane(distance, -1e12, 1e12, 0)));
}

DeathWaveImpactEffect::DeathWaveImpactEffect(int64_t seed, Vector2 point)
    : ClassicEffect(point, {51.2, 51.2}, engine::e2d::Anchor::center(), fx_priority::deathWaveImpact), _seed(seed) {
  // The same seed gives the same shards only while the draws keep this order; inserting or moving
  // one shifts every value after it.
  Rng rng{uint64_t(seed)};
  _shards.reserve(13);
  for (int i = 0; i < 13; ++i) {
    Shard s{};
    s.angle = 2 * M_PI * rng.nextDouble();
    s.radius = (0.55 + 0.55 * rng.nextDouble()) * 16;
    s.spin = 1.8 + 2.4 * rng.nextDouble();
    s.size = 1.4 + 1.8 * rng.nextDouble();
    s.delay = 0.12 * rng.nextDouble();
    s.phase = 2 * M_PI * rng.nextDouble();
    _shards.push_back(s);
  }
}

void DeathWaveImpactEffect::onMount() {
  if (_unclipped) return;
  if (GlowSpawners* g = enhanced()) _glow = g->impactBurst(ImpactBurstStyle::deathBrand, position.x, position.y, _seed);
}

void DeathWaveImpactEffect::update(double dt) {
  _age += dt;
  if (_age >= kLifetime) {
    end();
    return;
  }
  for (auto& s : _shards) s.angle += s.spin * dt;
}

// Draws a bright ring with a darker, thinner one inside it at 0.82 of the radius. A strength of
// zero or less draws nothing.
void DeathWaveImpactEffect::_drawRing(engine::gfx::Canvas& canvas, Offset centre, double r, double a, double w) {
  if (a <= 0) return;
  static Paint p = Paint::stroke(Color::white(), 1);
  p.color = Color(0xFFFFB0D0).withOpacity(0.85 * a);
  p.strokeWidth = w;
  canvas.drawCircle(centre, r, p);
  p.color = Color(0xFF8E005B).withOpacity(0.48 * a);
  p.strokeWidth = 0.65 * w;
  canvas.drawCircle(centre, 0.82 * r, p);
}

// A lopsided triangle whose long tip, 1.8 times the size, points along the rotation, with a pale
// dot at its origin. Here a is the size, b the rotation and c the opacity.
void DeathWaveImpactEffect::_drawShard(engine::gfx::Canvas& canvas, Offset p, double a, double b, double c) {
  if (c <= 0) return;
  static engine::gfx::Path tri;
  static Paint fill;
  tri.reset();
  tri.moveTo(p.x + 1.8 * a * std::cos(b), p.y + 1.8 * a * std::sin(b));
  tri.lineTo(p.x + a * std::cos(b + 1.65), p.y + a * std::sin(b + 1.65));
  tri.lineTo(p.x + 0.55 * a * std::cos(b + M_PI), p.y + 0.55 * a * std::sin(b + M_PI));
  tri.close();
  fill.color = Color(0xFFFF78B8).withOpacity(c);
  canvas.drawPath(tri, fill);
  fill.color = Color(0xFFFFE8F4).withOpacity(c);
  canvas.drawCircle(p, 0.45 * a, fill);
}

void DeathWaveImpactEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  const double t = _age;
  const double life = std::clamp(t / kLifetime, 0.0, 1.0);
  // These clamped ramps time the whole burst: g grows over the first 0.16 s, f fades the flash by
  // 0.22 s, s widens the brand from 0.12 to 0.8 s, and e closes everything down from 72% of the
  // lifetime, about 0.68 s, to its end.
  const double g = std::clamp(t / 0.16, 0.0, 1.0);
  const double f = std::clamp(1 - t / 0.22, 0.0, 1.0);
  const double s = std::clamp((t - 0.12) / 0.68, 0.0, 1.0);
  const double e = std::clamp((life - 0.72) / 0.28, 0.0, 1.0);
  const double w = std::sin(16 * t);
  const Offset c{25.6, 25.6};
  static Paint fill;
  fill.shader.reset();
  fill.color = Color(0xCC160018).withOpacity(0.68 * (1 - 0.55 * life));
  canvas.drawCircle(c, (0.18 + 0.5 * g) * 16, fill);

  // Only the core's opacity changes: its gradient is made once and its
  // colours rewritten, unless a recording canvas still holds the last one.
  if (!_coreShader || _coreShader.use_count() > 1)
    _coreShader = std::make_shared<engine::gfx::Shader>(*engine::gfx::Shader::radialGradient(
        c, 13.44 / 2, {Color::transparent(), Color::transparent(), Color(0xFF6C0048).withAlpha(0)}));
  _coreShader->colors[0] = Color(0xFFFFE8F5).withOpacity(0.95 * f);
  _coreShader->colors[1] = Color(0xFFFF5EAC).withOpacity(0.7 * f);
  static Paint core;
  core.shader = _coreShader;
  canvas.drawCircle(c, (0.12 + 0.26 * g) * 16, core);
  // Gives up the shared paint's hold on the gradient. Otherwise the use count would be 2 on the
  // next frame and the gradient would be rebuilt each time.
  core.shader.reset();

  static Paint brand = Paint::stroke(Color::white(), 1);
  brand.color = Color(0xFFFF8FC6).withOpacity((0.58 - 0.26 * s) * (1 - e));
  const double r = (0.48 + 0.5 * s) * 16;
  brand.strokeWidth = 1.2 + 0.7 * (0.5 + 0.5 * w);
  canvas.drawOval(engine::gfx::Rect::fromCenter({c.x, c.y + 1.28}, 2 * r, 0.66 * r), brand);
  const engine::gfx::Rect arcBox = engine::gfx::Rect::fromCircle(c, 0.8 * r);
  brand.strokeWidth = 1.8;
  // Both arcs turn together, starting half a turn apart. Each covers 1.18 of a half turn, so their
  // ends overlap.
  canvas.drawArc(arcBox, -3.4 * t, 1.18 * M_PI, false, brand);
  brand.strokeWidth = 1.0;
  canvas.drawArc(arcBox, M_PI - 3.4 * t, 1.18 * M_PI, false, brand);

  _drawRing(canvas, c, (0.18 + 0.95 * g) * 16, 0.9 * (1 - g), 2.8);
  if (t > 0.08) {
    const double q = std::clamp((t - 0.08) / 0.62, 0.0, 1.0);
    _drawRing(canvas, c, (0.3 + 1.18 * q) * 16, 0.55 * (1 - q), 1.4);
  }
  const double k = std::clamp((t - 0.035) / 0.3, 0.0, 1.0);
  if (k > 0) {
    static engine::gfx::Path spike;
    fill.color = Color(0xFFFFB8D8).withOpacity(0.58 * (1 - 0.7 * k) * (1 - e));
    const double h = 0.12 + 0.1 * (1 - k), base = (0.16 + 0.22 * k) * 16, tip = (0.38 + 0.72 * k) * 16;
    for (int i = 0; i < 8; ++i) {
      // The seed nudges each spike by up to 0.12 radians from its even 45-degree place. The offset
      // does not depend on time, so spikes do not jitter between frames.
      const double theta = i * M_PI / 4 + 0.12 * std::sin(double(_seed) + i);
      spike.reset();
      spike.moveTo(c.x + base * std::cos(theta - h), c.y + base * std::sin(theta - h));
      spike.lineTo(c.x + tip * std::cos(theta), c.y + tip * std::sin(theta));
      spike.lineTo(c.x + base * std::cos(theta + h), c.y + base * std::sin(theta + h));
      spike.close();
      canvas.drawPath(spike, fill);
    }
  }
  for (const auto& sh : _shards) {
    // Each shard has its own progress from its delay to the common end. Delays stay below 0.12,
    // well under the lifetime, so the divisor is positive.
    const double v = std::clamp((t - sh.delay) / (kLifetime - sh.delay), 0.0, 1.0);
    if (v <= 0) continue;
    const double beta = sh.angle + sh.phase, rr = sh.radius * (0.18 + 0.92 * v);
    // Shards drift outward on a flattened ellipse and rise by up to 5.12 units while shrinking and
    // fading.
    _drawShard(canvas, {c.x + std::cos(beta) * rr, c.y + 0.62 * std::sin(beta) * rr - 5.12 * v}, sh.size * (1 - 0.35 * v),
               beta, (1 - v) * (1 - e));
  }
  if (skullShown(t)) {
    static Paint skull = Paint::stroke(Color::white(), 1.1);
    skull.color = Color(0xFFFFF1F8).withOpacity(0.9 * f);
    canvas.drawRRect(engine::gfx::RRect::fromRectXY(engine::gfx::Rect::fromCenter({c.x, c.y - 1}, 4, 3.52), 2, 2), skull);
    canvas.drawCircle({c.x - 0.96, c.y - 1}, 1.1, skull);
    canvas.drawCircle({c.x + 0.96, c.y - 1}, 1.1, skull);
    canvas.drawLine({c.x - 0.88, c.y + 1.44}, {c.x + 0.88, c.y + 1.44}, skull);
  }
}

}  // namespace vorthune
