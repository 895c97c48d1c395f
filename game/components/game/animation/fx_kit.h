#pragma once
// Small pieces the effect bodies share: an 8-bit alpha from a value, the
// follow step of a timed effect, the one-per-creature merge at mount, the
// test that skips draws landing wholly outside the canvas and a straight
// line filled as the rectangle it is.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>

#include "components/game/animation/classic_effect.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

// The phase of a looping clock of period `m` seconds: v mod m in 0..m (0
// for a clock that is not finite).
inline double fxLoop(double v, double m) {
  if (!std::isfinite(v)) return 0;
  const double r = std::fmod(v, m);
  return r < 0 ? r + m : r;
}

// Rounded to the nearest integer and clamped to 0..255.
inline int fxByte(double v) {
  if (!std::isfinite(v)) return v > 0 ? 255 : 0;
  return int(std::clamp<long>(std::lround(v), 0, 255));
}

// A timed effect on a target: follows it while it is mounted and the age
// is below the duration; false when the effect should end.
inline bool fxFollowWhileMounted(engine::e2d::PositionComponent& self,
                                 const std::weak_ptr<engine::e2d::PositionComponent>& target, double age,
                                 double duration) {
  auto t = target.lock();
  if (!(age < duration) || !t || !t->isMounted()) return false;
  self.position = t->position;
  return true;
}

// The one-per-creature rule of the status auras at mount: a mounted aura
// already registered for the key is refreshed by `refresh` and true is
// returned (the newcomer removes itself); otherwise `self` is registered.
// `style` tells apart auras of several kinds kept in one table.
template <class E, class Refresh>
bool fxJoinRunningAura(FxSideTable<E>& table, const engine::e2d::Component* key, E& self, Refresh&& refresh,
                       int style = 0) {
  if (!key) return false;
  if (auto other = table.find(*key, style); other && other.get() != &self && other->isMounted()) {
    refresh(*other);
    return true;
  }
  table.put(*key, style, std::static_pointer_cast<E>(self.shared_from_this()));
  return false;
}

// The canvas's clip in its local units (under a turn, the box around it),
// taken once per render: a shape whose box misses it would cover no pixel,
// so it is not handed to the canvas at all. Half a unit of room keeps the
// flattened curves' few hundredths outside their true edge in.
class FxVisible {
 public:
  // Everything, until a canvas is given.
  FxVisible() : _box(engine::gfx::Rect::largest()) {}
  explicit FxVisible(const engine::gfx::Canvas& canvas) : _box(canvas.getLocalClipBounds().inflate(0.5)) {}
  bool meets(const engine::gfx::Rect& r) const {
    return r.right > _box.left && r.left < _box.right && r.bottom > _box.top && r.top < _box.bottom;
  }
  bool meetsDisc(double x, double y, double radius) const {
    return meets(engine::gfx::Rect::fromLTRB(x - radius, y - radius, x + radius, y + radius));
  }
  // The box of `points`, grown by `pad` each way.
  bool meetsBoxOf(std::initializer_list<engine::gfx::Offset> points, double pad) const {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const engine::gfx::Offset p : points) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    return meets(engine::gfx::Rect::fromLTRB(x0 - pad, y0 - pad, x1 + pad, y1 + pad));
  }
  // The whole view lies inside the disc: a ring whose hole this is shows
  // nowhere in it.
  bool withinDisc(double x, double y, double radius) const {
    for (const engine::gfx::Offset q : {engine::gfx::Offset{_box.left, _box.top}, engine::gfx::Offset{_box.right, _box.top},
                                        engine::gfx::Offset{_box.left, _box.bottom},
                                        engine::gfx::Offset{_box.right, _box.bottom}})
      if (!(std::hypot(q.x - x, q.y - y) < radius)) return false;
    return true;
  }

 private:
  engine::gfx::Rect _box;
};

// A straight line `width` wide with butt ends, filled as the rectangle it
// is: the canvas covers a convex fill by area, where a butt stroke takes
// the slower sub-row filler. `path` is the caller's scratch; a line of no
// length or no width draws nothing, as its stroke would.
inline void fxFillButtLine(engine::gfx::Canvas& canvas, engine::gfx::Path& path, engine::gfx::Offset a,
                           engine::gfx::Offset b, double width, const engine::gfx::Paint& fill) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  if (!(len > 0) || !std::isfinite(len) || !(width > 0) || fill.color.alpha() == 0) return;
  const double nx = -(b.y - a.y) / len * width / 2, ny = (b.x - a.x) / len * width / 2;
  path.reset();
  path.moveTo(a.x + nx, a.y + ny);
  path.lineTo(b.x + nx, b.y + ny);
  path.lineTo(b.x - nx, b.y - ny);
  path.lineTo(a.x - nx, a.y - ny);
  path.close();
  canvas.drawPath(path, fill);
}

}  // namespace vorthune
