/*
 * Turns a list of hop points into jagged bolts at construction and plays them along one timeline
 * driven by the effect's age. progressAt says how much of a bolt is visible and how bright it is,
 * and both the canvas drawing and the glow read it through _progressOf, so they stay in step.
 * Update reports each landing once, in hop order, and ends the effect after its lifetime.
 */
#include "components/game/animation/chain_lightning.h"

#include <algorithm>
#include <cmath>

#include "components/game/animation/spell_burst.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

std::vector<Vector2> chain_bolt::buildJagged(Vector2 a, Vector2 b, Rng& rng) {
  const Vector2 d = b - a;
  const double l = d.length();
  // Written as a negation so that a NaN length also returns here; it keeps the divisions by l
  // below away from zero.
  if (!(l >= 1)) return {a, b};
  // A length of 180 gives 10 segments and a jitter of 14, as 0.12 * 180 = 21.6 is capped. The 1e6
  // limit bounds the point count for huge distances.
  const int64_t n = std::max<int64_t>(3, std::llround(std::min(l, 1e6) / 18));
  const double w = std::min(14.0, 0.12 * l);
  const Vector2 normal(-d.y / l, d.x / l);
  std::vector<Vector2> out;
  out.reserve(size_t(n + 1));
  out.push_back(a);
  // Only inner points are shifted; both ends stay exact, so consecutive bolts meet.
  for (int64_t i = 1; i < n; ++i) out.push_back(a + d * (double(i) / double(n)) + normal * ((2 * rng.nextDouble() - 1) * w));
  out.push_back(b);
  return out;
}

BoltProgress chain_bolt::progressAt(double age, int64_t hop, size_t points, double h, double k) {
  // With h 0.07 and k 0.1, hop 1 starts at 0.17. At age 0.205 it is half grown and shows 5 of 10
  // points.
  const double a = age - double(hop) * (h + k);
  if (a < 0) return {0, 0};
  if (a < h) {
    const double f = a / h;
    // Two points are the least that make a visible segment.
    return {std::max<int64_t>(2, int64_t(std::ceil(f * double(points)))), f};
  }
  // The fade lasts 1.6 holds, so a bolt is still dimming when the next one starts. A zero hold
  // would divide by zero, hence the test.
  const double fade = k > 0 ? 1 - (a - h) / (1.6 * k) : 0;
  return {int64_t(points), std::clamp(fade, 0.0, 1.0)};
}

ChainLightningEffect::ChainLightningEffect(Vector2 origin, std::function<void(int64_t)> onHop,
                                           const std::vector<Vector2>& hopPoints, Color color, Color coreColor,
                                           double holdDuration, double hopDuration)
    : ClassicEffect({0, 0}, {0, 0}, engine::e2d::Anchor::topLeft(), fx_priority::chainLightning),
      _onHop(std::move(onHop)),
      _hop(fxSane(hopDuration, 0.001, 10, 0.07)),
      _hold(fxSane(holdDuration, 0, 10, 0.1)),
      _color(color),
      _coreColor(coreColor) {
  Rng rng(Rng::unseeded().nextU64());
  Vector2 from = origin;
  _bolts.reserve(hopPoints.size());
  for (const Vector2& p : hopPoints) {
    _bolts.push_back(chain_bolt::buildJagged(from, p, rng));
    from = p;
  }
  _reported.assign(_bolts.size(), false);
}

// The last bolt finishes fading 0.4 holds before this. Without hop points only one hold remains.
double ChainLightningEffect::lifetime() const { return double(_bolts.size()) * (_hop + _hold) + _hold; }

BoltProgress ChainLightningEffect::_progressOf(int64_t hop) const {
  if (hop < 0 || size_t(hop) >= _bolts.size()) return {0, 0};
  return chain_bolt::progressAt(_age, hop, _bolts[size_t(hop)].size(), _hop, _hold);
}

void ChainLightningEffect::onMount() {
  mountGated([&] {
    GlowSpawners* g = enhanced();
    if (!g) return;
    // The glow's callback holds the effect weakly, so it neither keeps it alive nor reads it after
    // destruction; then it answers a default progress.
    std::weak_ptr<engine::e2d::Component> self = weak_from_this();
    auto progress = [self](int64_t hop) {
      auto s = self.lock();
      return s ? static_cast<const ChainLightningEffect&>(*s)._progressOf(hop) : BoltProgress{};
    };
    _glow = g->bolt(aliveWhileMounted(), GlowPalette::forElement(damageElementForTint(_color)), progress, _bolts);
  });
}

void ChainLightningEffect::update(double dt) {
  _age += dt;
  GlowSpawners* port = glowPort();
  for (size_t i = 0; i < _bolts.size(); ++i) {
    // Hop i lands at i * (hop + hold) + hop, so hop 2 lands at 0.41 with the default times. A long
    // frame may report several landings at once.
    if (_reported[i] || _age < double(i) * (_hop + _hold) + _hop) continue;
    // Marked before the callbacks run, so a nested update can't report the same hop twice.
    _reported[i] = true;
    if (port && port->lightingLayerExists()) port->lightningHop(_color, _bolts[i].back());
    if (_onHop) _onHop(int64_t(i));
  }
  // Checked after the loop, so even one step past the whole life still delivers every hop.
  if (_age >= lifetime()) end();
}

void ChainLightningEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  static engine::gfx::Path path;
  static Paint stroke = [] {
    Paint p = Paint::stroke(Color::white(), 1);
    p.strokeCap = engine::gfx::StrokeCap::round;
    p.strokeJoin = engine::gfx::StrokeJoin::round;
    return p;
  }();
  static Paint fill;
  for (size_t i = 0; i < _bolts.size(); ++i) {
    const BoltProgress pr = _progressOf(int64_t(i));
    const auto& bolt = _bolts[i];
    if (_age - double(i) * (_hop + _hold) < 0) continue;
    if (pr.intensity <= 0 || bolt.size() < 2) continue;
    const size_t visible = std::min(bolt.size(), size_t(std::max<int64_t>(pr.points, 0)));
    if (visible < 2) continue;
    // The path is shared and reused, so it must be emptied before each bolt.
    path.reset();
    path.moveTo(bolt[0].x, bolt[0].y);
    for (size_t j = 1; j < visible; ++j) path.lineTo(bolt[j].x, bolt[j].y);
    const double r = pr.intensity;
    // Three strokes go from wide and faint to thin and bright, so the core ends up on top.
    stroke.color = _color.withOpacity(0.35 * r);
    stroke.strokeWidth = 5.0;
    canvas.drawPath(path, stroke);
    stroke.color = _color.withOpacity(0.9 * r);
    stroke.strokeWidth = 2.2;
    canvas.drawPath(path, stroke);
    stroke.color = _coreColor.withOpacity(0.85 * r);
    stroke.strokeWidth = 1.1;
    canvas.drawPath(path, stroke);
    // The last visible point is the growing end, so the spot travels with the bolt and rests on
    // the target once it lands.
    const Vector2 tip = bolt[visible - 1];
    fill.color = _color.withOpacity(0.4 * r);
    canvas.drawCircle({tip.x, tip.y}, 4.5, fill);
    fill.color = _coreColor.withOpacity(0.9 * r);
    canvas.drawCircle({tip.x, tip.y}, 2.2, fill);
  }
}

}  // namespace vorthune
