/*
 * Remembers for a few seconds where monsters threatened from, and turns that into edge arrows and
 * a zoom factor between 0.5 and 1. The tracker dates its records by its own clock, and the arrow
 * component scales them by the camera zoom and asks edgeArrowFor for each chevron's place. On the
 * zoom side the wanted factor is computed from offsets, eased by the animator, and kept in a
 * holder that tells its listeners.
 */
#include "components/game/world/offscreen_threats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

void OffscreenThreatTracker::note(int64_t monsterEntityId, double x, double y) {
  // One record per monster: noted at clock 10 it lapses at 14, and noted again at 12 it moves to
  // the new spot and lapses at 16.
  _threats[monsterEntityId] = OffscreenThreat{x, y, _clock + kLifetime};
}

void OffscreenThreatTracker::update(double dt) {
  // The clock outlives every game: one non-number frame must not stop it for good.
  if (!std::isfinite(dt) || dt < 0) return;
  _clock += dt;
  if (_threats.empty()) return;
  std::erase_if(_threats, [&](const auto& kv) { return !(kv.second.expiresAt > _clock); });
}

OffscreenThreatTracker& offscreenThreats() {
  static OffscreenThreatTracker tracker;
  return tracker;
}

void ThreatZoomFactor::set(double v) {
  // Setting an unchanged value wakes no listener. A new one is stored before the calls, so
  // listeners read it through value().
  if (v == _value) return;
  _value = v;
  // Copy: a listener may add another.
  const auto listeners = _listeners;
  for (const auto& fn : listeners)
    if (fn) fn();
}

void ThreatZoomFactor::addListener(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }

ThreatZoomFactor& threatZoomFactor() {
  static ThreatZoomFactor factor;
  return factor;
}

namespace {
double threatAxisFactor(double offset, double half, std::optional<double> cap) {
  double reach = std::abs(offset) + 16;
  // Written as a negation so that a NaN offset also counts as in view.
  if (!(half < reach)) return 1;
  if (!cap) return half / reach;
  // At its cap an axis asks for no zoom. Below it the cap limits the reach: half 100, offset 384
  // and cap 160 give 100/160 = 0.625, not 100/400.
  if (half >= *cap - 0.000001) return 1;
  return half / std::min(reach, *cap);
}
}  // namespace

double computeThreatZoomFactor(const std::vector<ThreatOffset>& offsets, double halfHeight, double halfWidth,
                               std::optional<double> halfHeightCap, std::optional<double> halfWidthCap) {
  if (!(halfWidth > 0) || !(halfHeight > 0)) return 1;
  double factor = 1;
  for (const ThreatOffset& o : offsets) {
    factor = std::min({factor, threatAxisFactor(o.dx, halfWidth, halfWidthCap),
                       threatAxisFactor(o.dy, halfHeight, halfHeightCap)});
  }
  if (std::isnan(factor)) return 1;
  return std::clamp(factor, 0.5, 1.0);
}

std::optional<EdgeArrow> edgeArrowFor(double dx, double dy, double halfHeight, double halfWidth, double inset) {
  if (!(halfWidth > 0) || !(halfHeight > 0)) return std::nullopt;
  if (std::abs(dx) <= halfWidth && std::abs(dy) <= halfHeight) return std::nullopt;
  double availW = std::max(halfWidth - inset, 0.0);
  double availH = std::max(halfHeight - inset, 0.0);
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Infinity leaves the choice to the other axis and avoids 0/0 when the inset uses up the half.
  // With room 200 by 100, an offset of (300, 100) scales by min(0.667, 1) and lands at (200,
  // 66.7).
  double sx = dx == 0 ? inf : availW / std::abs(dx);
  double sy = dy == 0 ? inf : availH / std::abs(dy);
  double s = std::min(sx, sy);
  return EdgeArrow{std::atan2(dy, dx), dx * s, dy * s};
}

double ThreatZoomAnimator::update(double dt, double wanted) {
  if (!std::isfinite(dt)) dt = 0;
  if (std::isnan(wanted)) wanted = 1;
  if (wanted >= 1) {
    _holdTimer += std::max(dt, 0.0);
    if (_holdTimer >= _holdTime) _target = 1;
  } else {
    _holdTimer = 0;
    // The target only falls here: 0.6 followed by 0.8 stays 0.6, until a wanted factor of 1 has
    // lasted the hold time.
    _target = std::min(_target, wanted);
  }
  if (dt > 0 && (_current != _target || _velocity != 0)) {
    // Critically damped spring, stopped rather than overshooting.
    double omega = 2 / _smoothTime;
    double x = omega * dt;
    // Approximates exp(-x), 0.368 at x = 1, and stays below 1 for any positive step, so a long
    // frame cannot make the spring blow up.
    double k = 1 / (1 + x + 0.48 * x * x + 0.235 * x * x * x);
    double change = _current - _target;
    double temp = (_velocity + omega * change) * dt;
    _velocity = (_velocity - omega * temp) * k;
    double next = _target + (change + temp) * k;
    // Crossing the target or coming within 0.0005 of it snaps to it. The cleared velocity then
    // lets isIdle() turn true.
    if ((change > 0) == (next - _target > 0) && std::abs(next - _target) >= 0.0005) {
      _current = next;
    } else {
      _current = _target;
      _velocity = 0;
    }
  }
  return _current;
}

void ThreatZoomAnimator::reset() {
  _current = 1;
  _target = 1;
  _velocity = 0;
  _holdTimer = 0;
}

void OffscreenThreatArrows::render(engine::gfx::Canvas& canvas) {
  if (_tracker.empty() || !_shown) return;
  const engine::e2d::Rect& window = _worldWindow;
  if (window.isEmpty()) return;
  const double camX = _view.position.x, camY = _view.position.y, zoom = _view.zoom;
  double halfW = window.width() / 2, halfH = window.height() / 2;
  auto centre = window.center();
  // The chevron is the same each frame: build it once.
  static const engine::gfx::Path chevron = [] {
    engine::gfx::Path p;
    // The tip is the origin and points along +x, so rotation turns the chevron about the edge
    // point.
    p.moveTo(0, 0);
    p.lineTo(-22, -11);
    p.lineTo(-15.4, 0);
    p.lineTo(-22, 11);
    p.close();
    return p;
  }();
  engine::gfx::Paint fill = engine::gfx::Paint::fill(engine::gfx::Color(0x80E5392B));
  engine::gfx::Paint outline = engine::gfx::Paint::stroke(engine::gfx::Color(0x801A0705), 1.5);
  outline.strokeJoin = engine::gfx::StrokeJoin::round;
  for (const auto& [id, threat] : _tracker.threats()) {
    double dx = (threat.x - camX) * zoom;
    double dy = (threat.y - camY) * zoom;
    auto arrow = edgeArrowFor(dx, dy, halfH, halfW, kInset);
    if (!arrow) continue;
    // Each arrow starts from the same transform; without the save and restore the moves would add
    // up.
    canvas.save();
    canvas.translate(centre.x + arrow->x, centre.y + arrow->y);
    canvas.rotate(arrow->angle);
    canvas.drawPath(chevron, fill);
    canvas.drawPath(chevron, outline);
    canvas.restore();
  }
}

}  // namespace vorthune
