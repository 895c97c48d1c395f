// The weather veils and their rain and snow particles.
#include "components/game/lighting/enhanced_lighting_layer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "components/game/sfx/light_math.h"
#include "components/game/sfx/steady_layer.h"
#include "platform/gfx/solid_fills.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// ---- weather

namespace {
engine::gfx::SolidFill washOf(uint32_t argb, double opacity, BlendMode mode) {
  return {Color(argb).withOpacity(clamp01(opacity)), mode};
}
}  // namespace

void WeatherPasses::update(bool raining, double dt) {
  const double target = raining ? 1 : 0;
  const double step = _snap ? 1 : clampFinite(dt, 0, 1) / kFadeSeconds;
  _snap = false;
  if (_weather < target) _weather = std::min(target, _weather + step);
  if (_weather > target) _weather = std::max(target, _weather - step);
}

void WeatherPasses::render(Canvas& canvas, const Rect& view, bool snow, double nightFactor, double time, bool softMood,
                           const EnhancedParticleField& particles, RectBatch& rects, bool skipFlakes,
                           std::span<const engine::gfx::SolidFill> lead, WeatherLayers layers) {
  const bool washes = layers != WeatherLayers::falling, falling = layers != WeatherLayers::washes;
  if (falling) _streakCount = 0;
  const double a = _weather;
  if (!(a > 0)) {
    if (washes) engine::gfx::drawSolidFills(canvas, view, lead);
    return;
  }
  const double n = clamp01(nightFactor);
  // The lead washes, then the weather's darkening.
  std::array<engine::gfx::SolidFill, 3> before;
  const size_t k = std::min(lead.size(), before.size() - 2);
  std::copy_n(lead.begin(), k, before.begin());
  if (snow) {
    before[k] = washOf(0xFF8C9AB4, 0.45 * a, BlendMode::multiply);
    renderClimate(canvas, view, {0xFFB8D4F4, 0xFFFFFFFF, 0.3 * a, 0.6, 0.22, 90}, n, time, softMood,
                  std::span(before.data(), k + 1), layers);
    if (!skipFlakes && falling) renderFlakes(canvas, particles, rects);
    return;
  }
  const double b = (1 - 0.5 * n) * a;
  before[k] = washOf(0xFF5C6E9A, 0.6 * b, BlendMode::multiply);
  before[k + 1] = washOf(0xFF0E1A40, 0.22 * b, BlendMode::srcOver);
  renderClimate(canvas, view, {0xFF3C5288, 0xFF8EA4D0, 0.5 * a, 0.6, 0.2, 60}, n, time, softMood,
                std::span(before.data(), k + 2), layers);
  if (falling) renderRainParticles(canvas, view, particles, a * (1 - 0.45 * n));
}

void WeatherPasses::renderRainParticles(Canvas& canvas, const Rect& view, const EnhancedParticleField& f, double a) {
  // A fill's rows run from its leftmost edge to its rightmost: one path of
  // drops over the whole view walked every row across all of it. By strips
  // of the view each row walks a strip's width.
  const size_t strips = size_t(std::clamp(std::ceil(view.width() / kStripWidth), 1.0, 256.0));
  if (_streaks.size() < strips) {
    _streaks.resize(strips);
    _mist.resize(strips);
  }
  for (size_t i = 0; i < strips; ++i) {
    _streaks[i].reset();
    _mist[i].reset();
  }
  const auto stripOf = [&](double x) {
    return size_t(std::clamp(std::floor((x - view.left) / kStripWidth), 0.0, double(strips - 1)));
  };
  const Color drop(0xFFA8C0EC);
  // A streak's round ends are drawn as square ends half its width longer:
  // at a pixel wide the two cover the same.
  constexpr double kStreakWidth = 1.1, kMistRadius = kStreakWidth / 2;
  for (size_t i = 0; i < f.count(); ++i) {
    if (f.kindOf(i) != MoodParticle::rain) continue;
    const double x = f.x[i], y = f.y[i], vx = f.vx[i], vy = f.vy[i];
    if (vy != 0) {
      const double sx = x - 0.025 * vx, sy = y - 0.025 * vy;
      const double speed = std::hypot(vx, vy), ux = vx / speed * kMistRadius, uy = vy / speed * kMistRadius;
      // The stroke's outline, a thin slanted box, so that the whole rain is
      // one fill on the fast cover.
      engine::gfx::Path& streaks = _streaks[stripOf(x)];
      streaks.moveTo(sx - ux - uy, sy - uy + ux);
      streaks.lineTo(x + ux - uy, y + uy + ux);
      streaks.lineTo(x + ux + uy, y + uy - ux);
      streaks.lineTo(sx - ux + uy, sy - uy - ux);
      streaks.close();
      ++_streakCount;
      for (int l = 0; l < 3; ++l) {
        const double u = 7 * f.phase[i] + std::floor(30 * f.age[i]) + 2.4 * l;
        const double h = 2 + 4 * (0.5 + 0.5 * std::sin(1.7 * u));
        const engine::gfx::Offset at{sx - vx / vy * h + 2.2 * std::sin(u), sy - h};
        _mist[stripOf(at.x)].addCircle(at, kMistRadius);
      }
    } else {
      const double b = f.brightness(i);
      if (!(b > 0.02)) continue;
      const double w = f.size[i] * (1 + 2.6 * (1 - b));
      // The ring's stroke as the band between two ovals a stroke's width
      // apart: the same pixels, covered as ovals rather than stroked.
      _ring.reset();
      _ring.addOval(Rect::fromCenter({x, y}, 2 * w + 0.8, 1.1 * w + 0.8));
      _ring.addOval(Rect::fromCenter({x, y}, std::max(0.0, 2 * w - 0.8), std::max(0.0, 1.1 * w - 0.8)));
      _ring.fillType = engine::gfx::PathFillType::evenOdd;
      Paint ring;
      ring.color = drop.withOpacity(clamp01(0.55 * b * a));
      canvas.drawPath(_ring, ring);
    }
  }
  if (_streakCount == 0) return;
  Paint streak;
  streak.color = drop.withOpacity(clamp01(0.75 * a));
  for (size_t i = 0; i < strips; ++i)
    if (!_streaks[i].isEmpty()) canvas.drawPath(_streaks[i], streak);
  Paint mist;
  mist.color = drop.withOpacity(clamp01(0.6 * a));
  for (size_t i = 0; i < strips; ++i)
    if (!_mist[i].isEmpty()) canvas.drawPath(_mist[i], mist);
}

void WeatherPasses::renderFlakes(Canvas& canvas, const EnhancedParticleField& f, RectBatch& rects) {
  rects.clear();
  for (size_t i = 0; i < f.count(); ++i) {
    if (f.kindOf(i) != MoodParticle::flake) continue;
    const double b = f.brightness(i);
    if (!(b > 0.05)) continue;
    const double s = nearest(clampFinite(1.4 * f.size[i], 1, 3));
    const double px = nearest(f.x[i]), py = nearest(f.y[i]);
    rects.add(0x506A8Cu | (byteOf(clamp01(0.45 * b) * 255) << 24), px, py + 1, s, s);
    rects.add(0xFFFFFFu | (byteOf(clamp01(0.95 * b) * 255) << 24), px, py, s, s);
  }
  rects.flush(canvas, Paint{});
}

void WeatherPasses::renderClimate(Canvas& canvas, const Rect& view, const ClimateWash& wash, double nightFactor,
                                  double time, bool softMood, std::span<const engine::gfx::SolidFill> before,
                                  WeatherLayers layers) {
  // The washes over the whole view, the ones given first, in one pass.
  std::array<engine::gfx::SolidFill, 6> fills;
  size_t n = 0;
  for (const auto& f : before)
    if (n < fills.size() && f.color.alpha() > 0) fills[n++] = f;
  const double strength = finiteOr(wash.strength, 0);
  const double day = 1 - clamp01(nightFactor) * (1 - clamp01(wash.nightFloor));
  const bool washes = layers != WeatherLayers::falling;
  if (day <= 0.01 || !(strength > 0)) {
    if (washes) engine::gfx::drawSolidFills(canvas, view, std::span(fills.data(), n));
    return;
  }
  const double t = finiteOr(time, 0);
  fills[n++] = washOf(wash.tint, 0.6 * strength * day, BlendMode::softLight);
  if (!softMood) fills[n++] = washOf(wash.tint, 0.08 * strength * day, BlendMode::plus);
  if (washes) engine::gfx::drawSolidFills(canvas, view, std::span(fills.data(), n));
  if (layers == WeatherLayers::washes || !(view.width() + 448 > 0)) return;
  // The veils are soft: drawn at half resolution, laid over doubled. They
  // hang on the view and the clock alone, which stand between the wash's
  // steps: the half image is kept and copied on the frames between.
  // They drift a few pixels a second, soft and faint: moved on tenths of a
  // second they show no step, and are drawn every other of the wash's steps.
  const double veilClock = std::floor(t * 10) / 10;
  thread_local engine::gfx::HalfResLayer veils;
  thread_local SteadyLayer kept;
  Canvas* target = veils.begin(canvas, view);
  if (!target) return;
  std::vector<double>& key = kept.nextKey();
  key.insert(key.end(), {view.left, view.top, view.right, view.bottom, veilClock, double(wash.veilArgb), wash.veilAlpha,
                         strength, day, finiteOr(wash.veilSpeed, 16)});
  kept.draw(*target, veils.halved(), [&](Canvas& c) {
    drawVeils(c, view, wash, veilClock, strength, day);
    return true;
  });
  veils.end(canvas);
}

namespace {
// A veil's squashed disc at full strength for one device scale, painted
// once: each veil lays it at its opacity on whole pixels, where filling the
// scaled gradient anew cost most of a rainy step's veils.
struct VeilStamp {
  engine::gfx::Image image;
  uint32_t argb = 0;
  double sx = 0, sy = 0;
  const engine::gfx::Image& at(uint32_t colour, double scaleX, double scaleY) {
    if (image && argb == colour && sx == scaleX && sy == scaleY) return image;
    const int w = 2 * int(std::ceil(112 * scaleX)) + 2, h = 2 * int(std::ceil(28 * scaleY)) + 2;
    image = engine::gfx::Image::create(w, h);
    Canvas c(image);
    c.translate(w / 2.0, h / 2.0);
    c.scale(scaleX, scaleY * 0.25);
    Paint p;
    p.shader = engine::gfx::Shader::radialGradient({0, 0}, 112, {Color(colour), Color(colour).withOpacity(0)});
    c.drawCircle({0, 0}, 112, p);
    argb = colour, sx = scaleX, sy = scaleY;
    return image;
  }
};
}  // namespace

void WeatherPasses::drawVeils(Canvas& target, const Rect& view, const ClimateWash& wash, double t, double strength,
                              double day) {
  const double width = view.width(), height = view.height();
  const double span = width + 448;
  const engine::gfx::Matrix m = target.getTransform();
  // On a pixel canvas that only scales; a digest or recording names the
  // gradients they stand for.
  const bool stamped = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && m.a < 64 && m.d < 64 && !target.isDigesting() &&
                       !target.isRecording();
  thread_local VeilStamp stamp;
  const engine::gfx::Image* disc = stamped ? &stamp.at(wash.veilArgb | 0xFF000000u, m.a, m.d) : nullptr;
  for (int i = 0; i < 5; ++i) {
    double mx = std::fmod(211.0 * i + (3.0 * i + finiteOr(wash.veilSpeed, 16)) * t, span);
    if (mx < 0) mx += span;
    const double fy = 0.37 * i + 0.11 - std::floor(0.37 * i + 0.11);
    const double cx = view.left - 224 + mx;
    const double cy = view.top + fy * height + 16 * std::sin(1.7 * i + 0.3 * t);
    const double opacity = clamp01(wash.veilAlpha * strength * day * (0.6 + 0.4 * std::sin(2.3 * i + 0.4 * t)));
    if (opacity <= 0) continue;
    if (disc && *disc) {
      Paint p;
      p.color = Color(0xFF000000u).withOpacity(opacity);
      p.filterQuality = engine::gfx::FilterQuality::none;
      const double left = std::round(m.a * cx + m.e - disc->width() / 2.0);
      const double top = std::round(m.d * cy + m.f - disc->height() / 2.0);
      target.save();
      target.setTransform(engine::gfx::Matrix{});
      target.drawImage(*disc, {left, top}, p);
      target.restore();
      continue;
    }
    // A disc of radius 112 squashed to a quarter of its height about its centre.
    Paint p;
    p.shader = engine::gfx::Shader::radialGradient(
        {0, 0}, 112, {Color(wash.veilArgb).withOpacity(opacity), Color(wash.veilArgb).withOpacity(0)});
    target.save();
    target.translate(cx, cy);
    target.scale(1, 0.25);
    target.drawCircle({0, 0}, 112, p);
    target.restore();
  }
}

}  // namespace vorthune
