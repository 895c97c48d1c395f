/*
 * Follows a projectile through a position callback and draws a glowing head, tail and motes at the
 * point it returns. update works out the velocity from two successive positions and sheds
 * particles along the stretch flown; collectAdditive turns that same velocity into the direction
 * of streak, tail and motes. The plan is pure arithmetic on age and direction, with random values
 * fixed when it is built. All trails share the _live count, which cuts the motes of each one when
 * many are in flight.
 */
#include "components/game/sfx/enhanced/glow/trail_glow.h"

#include <cmath>
#include <numbers>

#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"

namespace vorthune {

using engine::gfx::Color;

namespace {
constexpr double kTrailTau = 2 * std::numbers::pi;
Color trailHue(uint32_t argb, double a) { return Color(argb | 0xFF000000u).withOpacity(clamp01(a)); }
}  // namespace

ProjectilePlan::ProjectilePlan(std::vector<uint32_t> hues, uint64_t seed) : _hues(std::move(hues)) {
  // At least two hues must be held, since collectAdditive reads hues()[1] directly. "physical"
  // matches none of the named elements in huesFor and so gets its neutral set.
  if (_hues.size() < 2) _hues = huesFor("physical");
  // Seed 0 stands for "pick one at random"; another value gives repeatable phases and speeds.
  Rng rng(seed ? seed : Rng::unseeded().nextU64());
  for (size_t i = 0; i < 3; ++i) _phase[i] = double(i) / 3 + 0.08 * rng.nextDouble();
  for (size_t i = 0; i < 3; ++i) {
    const double sign = i % 2 == 0 ? 1 : -1;
    // The middle mote circles against the other two, and base speeds of 7.5, 9.1 and 10.7 radians
    // per second, plus a random part, keep the motes from moving as a rigid group.
    _speed[i] = sign * (double(i % 3) * 1.6 + 7.5 + rng.nextDouble());
  }
}

// The returned reference is to a static vector, so it stays valid after the call. A name not
// listed gets the last set.
const std::vector<uint32_t>& ProjectilePlan::huesFor(std::string_view element) {
  static const std::vector<uint32_t> fire{0xFFFFB040, 0xFFFF6A28, 0xFFFF4C8C}, ice{0xFF9CEBFF, 0xFF58B0FF, 0xFFA890FF},
      lightning{0xFFFFE860, 0xFF9CE0FF, 0xFFC8A0FF}, earth{0xFFB8F060, 0xFF58D890, 0xFFE8C060},
      blood{0xFFFF5878, 0xFFD02050, 0xFFFF88B8}, death{0xFFB070F0, 0xFFE060B0, 0xFF6A58E0},
      other{0xFFE0E8F0, 0xFFB8C8FF, 0xFFE8D0A0};
  if (element == "fire") return fire;
  if (element == "ice") return ice;
  if (element == "lightning") return lightning;
  if (element == "earth") return earth;
  if (element == "blood") return blood;
  if (element == "death") return death;
  return other;
}

// Treats the hues as a closed loop that u passes once per unit. With three hues, u = 0.5 gives f =
// 1.5, halfway between hues 1 and 2, and u = 0.9 gives f = 2.7, blending hue 2 back towards hue 0.
// The modulo on k also covers a tiny negative u, whose fraction can round up to 1 and make k equal
// to n.
uint32_t ProjectilePlan::hueAt(double u) const {
  if (!std::isfinite(u)) u = 0;
  const size_t n = _hues.size();
  const double f = (u - std::floor(u)) * double(n);
  const size_t k = size_t(std::floor(f));
  const uint32_t a = _hues[k % n], b = _hues[(k + 1) % n];
  return glow_palette::lerpArgb(a, b, f - double(k)) | 0xFF000000u;
}

// Moves the mote on an ellipse, full amp across the flight and 0.4 of it along. The direction must
// have unit length, or the ellipse is scaled with it. Flying along +x with theta at a quarter turn
// gives the offset (0, amp), depth 0.5 and size 0.725.
void ProjectilePlan::mote(int i, ProjSample& s, double age, double dirX, double dirY, double amp) const {
  const size_t k = size_t(i) % 3;
  const double theta = kTrailTau * _phase[k] + _speed[k] * age;
  const double across = amp * std::sin(theta), along = 0.4 * amp * std::cos(theta);
  s.x = -dirY * across + dirX * along;
  s.y = dirX * across + dirY * along;
  s.depth = 0.5 + 0.5 * std::cos(theta);
  s.size = 0.55 + 0.35 * s.depth;
  s.alpha = 0.55 + 0.45 * s.depth;
  s.color = hueAt(double(i) / 3 + 0.5 * age);
}

// Point i trails 5 * i behind the head and sways more the further back it is. Size has a floor
// that opacity lacks: at i = 6 g is 0.1, so the point keeps size 0.3 but is nearly clear.
void ProjectilePlan::tail(int i, ProjSample& s, double age, double dirX, double dirY) const {
  const double di = double(i);
  const double wiggle = 0.45 * di * std::sin(14 * age - 0.9 * di);
  s.x = -5 * di * dirX - dirY * wiggle;
  s.y = -5 * di * dirY + dirX * wiggle;
  const double g = 1 - 0.15 * di;
  s.size = std::max(g, 0.3);
  s.alpha = clamp01(g);
  s.depth = 0.5;
  s.color = hueAt(0.15 + 0.09 * di + 0.4 * age);
}

// A width that is not finite becomes 4; others are held between 0 and 64. The plan gets no seed,
// so each trail has its own random motes.
TrailGlowFx::TrailGlowFx(Position position, DamageElement element, double width, std::vector<uint32_t> hues)
    : _plan(hues.size() >= 2 ? std::move(hues) : ProjectilePlan::huesFor(damage_element::name(element))),
      _position(std::move(position)),
      _palette(&GlowPalette::forElement(element)),
      _element(element),
      _width(std::isfinite(width) ? std::clamp(width, 0.0, 64.0) : 4) {
  ++_live;
}

// Counted until done, dropped by the host (lighting switched off) or
// destroyed, whichever comes first, so a trail let go of stops thinning the
// motes of the others.
TrailGlowFx::~TrailGlowFx() { uncount(); }

bool TrailGlowFx::alive() const { return !_stopped && _position && _position().has_value(); }

// Being const, this can give the count back only because _counted is mutable. That flag makes
// repeated calls harmless: _live drops once per trail.
bool TrailGlowFx::finished() const {
  const bool over = !alive() || _age >= kMaxAge;
  if (over) uncount();
  return over;
}

void TrailGlowFx::update(const GlowFxContext& ctx, double dt) {
  _age += dt;
  _quality = ctx.level;
  const std::optional<engine::e2d::Vector2> head = _position ? _position() : std::nullopt;
  if (!head) return;
  // The first position only fills _last, and a zero dt keeps the old velocity instead of dividing
  // by it.
  if (_last && dt > 0) {
    _vx = (head->x - _last->x) / dt;
    _vy = (head->y - _last->y) / dt;
  }
  _last = head;
  if (_vx == 0 && _vy == 0) return;
  GlowParticleField* f = ctx.particles;
  if (!f) return;
  const double rate = _element == DamageElement::fire ? 130 : _element == DamageElement::lightning ? 90 : 70;
  // The fraction left over carries to the next frame, so the rate holds at any frame time. At rate
  // 70, scale 1 and dt 1/60 this adds about 1.17: one particle now, 0.17 kept.
  _emitAcc += rate * ctx.emitScale() * dt;
  const double g = std::hypot(_vx, _vy);
  if (!(g > 0) || !std::isfinite(g)) return;
  const double bx = -_vx / g, by = -_vy / g;
  const GlowPalette& P = *_palette;
  for (; _emitAcc >= 1; _emitAcc -= 1) {
    // g * dt is the distance flown in this step, so particles are scattered back along it rather
    // than clumped at the head's frame positions.
    const double d = ctx.nextRandom() * g * dt;
    const double qx = head->x + d * bx, qy = head->y + d * by;
    switch (_element) {
      case DamageElement::fire: f->flame(P, qx, qy, 0.35, 0.45 * _width, 20, 12, 20 * bx); break;
      case DamageElement::lightning: f->spark(0, P, 40, qx, qy, 0.22, 0.8); break;
      case DamageElement::ice: f->frost(P, qx, qy, 0.6, 1.0); break;
      default: f->wisp(P, qx, qy, 0.4, 0.3 * _width, 8, 15 * bx, 15 * by); break;
    }
  }
}

void TrailGlowFx::collectDark(GlowBatch& b, double) {
  const std::optional<engine::e2d::Vector2> h = _stopped || !_position ? std::nullopt : _position();
  if (!h) return;
  b.push(h->x, h->y, 1.8 * _width, _palette->smokeColor(0.35));
}

void TrailGlowFx::collectAdditive(GlowBatch& b, double t) {
  const std::optional<engine::e2d::Vector2> head = _stopped || !_position ? std::nullopt : _position();
  if (!head) return;
  const double hx = head->x, hy = head->y, w = 0.9 + 0.1 * std::sin(23 * t);
  const double speed = std::hypot(_vx, _vy);
  // At a speed of 1 or less the direction is too weak to use: it falls back to +x for the motes,
  // and the streak and tail are left out.
  const bool moving = speed > 1;
  const double dirX = moving ? _vx / speed : 1, dirY = moving ? _vy / speed : 0;
  const GlowPalette& P = *_palette;
  b.push(hx, hy, 2.2 * _width, trailHue(_plan.hues()[0], 0.26 * w));
  b.push(hx, hy, 1.1 * _width, P.colorAt(0.3, 0.7 * w), GlowAtlas::kCore);
  b.push(hx, hy, 0.5 * _width, P.coreColor(0.8), GlowAtlas::kCore);
  if (moving) {
    b.pushStreak(hx, hy, trailHue(_plan.hues()[1], 0.4), 9 * _width, std::atan2(dirY, dirX));
    const int n = _quality >= 3 ? 6 : _quality == 2 ? 5 : _quality == 1 ? 3 : 2;
    for (int i = 1; i <= n; ++i) {
      _plan.tail(i, _sample, _age, dirX, dirY);
      // Tail offsets are laid out for a width of 4.5, so a width of 9 doubles the spacing from 5
      // to 10.
      b.push(hx + _sample.x * _width / 4.5, hy + _sample.y * _width / 4.5, 0.7 * _width * _sample.size,
             trailHue(_sample.color, 0.6 * _sample.alpha), GlowAtlas::kCore);
    }
  }
  int m = _quality >= 2 ? 3 : _quality == 1 ? 2 : 0;
  // _live includes this trail. Five to eight trails leave one mote at most, and more leave none;
  // min keeps the lowest quality at 0.
  if (_live > 8)
    m = 0;
  else if (_live > 4)
    m = std::min(m, 1);
  for (int i = 0; i < m; ++i) {
    _plan.mote(i, _sample, _age, dirX, dirY, 1.7 * _width);
    const double px = hx + _sample.x, py = hy + _sample.y;
    b.push(px, py, 0.55 * _width * _sample.size, trailHue(_sample.color, 0.85 * _sample.alpha), GlowAtlas::kCore);
    b.push(px, py, 0.95 * _width * _sample.size, trailHue(_sample.color, 0.2 * _sample.alpha));
  }
}

}  // namespace vorthune
