#include "components/game/lighting/weather_passes.h"

#include <cmath>

#include "components/game/sfx/light_math.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
void fill(Canvas& canvas, const Rect& view, uint32_t argb, double opacity, BlendMode mode) {
  Paint p = Paint::fill(Color(argb).withOpacity(clamp01(opacity)));
  p.blendMode = mode;
  canvas.drawRect(view, p);
}
}  // namespace

void WeatherPasses::update(bool raining, double dt) {
  const double target = raining ? 1 : 0;
  const double step = _snap ? 1 : clampFinite(dt, 0, 1) / kFadeSeconds;
  _snap = false;
  if (_weather < target) _weather = std::min(target, _weather + step);
  if (_weather > target) _weather = std::max(target, _weather - step);
}

void WeatherPasses::render(Canvas& canvas, const Rect& view, bool snow, double nightFactor, double time,
                           bool softMood) const {
  const double a = _weather;
  if (!(a > 0)) return;
  const double n = clamp01(nightFactor);
  if (snow) {
    fill(canvas, view, 0xFF8C9AB4, 0.45 * a, BlendMode::multiply);
    renderClimate(canvas, view, {0xFFB8D4F4, 0xFFFFFFFF, 0.3 * a, 0.6, 0.22, 90}, n, time, softMood);
    return;
  }
  const double b = (1 - 0.5 * n) * a;
  fill(canvas, view, 0xFF5C6E9A, 0.6 * b, BlendMode::multiply);
  fill(canvas, view, 0xFF0E1A40, 0.22 * b, BlendMode::srcOver);
  renderClimate(canvas, view, {0xFF3C5288, 0xFF8EA4D0, 0.5 * a, 0.6, 0.2, 60}, n, time, softMood);
}

void WeatherPasses::renderClimate(Canvas& canvas, const Rect& view, const ClimateWash& wash, double nightFactor,
                                  double time, bool softMood) {
  const double strength = finiteOr(wash.strength, 0);
  const double day = 1 - clamp01(nightFactor) * (1 - clamp01(wash.nightFloor));
  if (day <= 0.01 || !(strength > 0)) return;
  const double t = finiteOr(time, 0);
  fill(canvas, view, wash.tint, 0.6 * strength * day, BlendMode::softLight);
  if (!softMood) fill(canvas, view, wash.tint, 0.08 * strength * day, BlendMode::plus);
  const double width = view.width(), height = view.height();
  const double span = width + 448;
  if (!(span > 0)) return;
  for (int i = 0; i < 5; ++i) {
    double mx = std::fmod(211.0 * i + (3.0 * i + finiteOr(wash.veilSpeed, 16)) * t, span);
    if (mx < 0) mx += span;
    const double fy = 0.37 * i + 0.11 - std::floor(0.37 * i + 0.11);
    const double cx = view.left - 224 + mx;
    const double cy = view.top + fy * height + 16 * std::sin(1.7 * i + 0.3 * t);
    const double opacity = clamp01(wash.veilAlpha * strength * day * (0.6 + 0.4 * std::sin(2.3 * i + 0.4 * t)));
    if (opacity <= 0) continue;
    // A disc of radius 112 squashed to a quarter of its height about its centre.
    Paint p;
    p.shader = engine::gfx::Shader::radialGradient(
        {0, 0}, 112, {Color(wash.veilArgb).withOpacity(opacity), Color(wash.veilArgb).withOpacity(0)});
    canvas.save();
    canvas.translate(cx, cy);
    canvas.scale(1, 0.25);
    canvas.drawCircle({0, 0}, 112, p);
    canvas.restore();
  }
}

}  // namespace vorthune
