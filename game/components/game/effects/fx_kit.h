#pragma once
// Small pieces the effect bodies share: an 8-bit alpha from a value, the
// follow step of a timed effect and the one-per-creature merge at mount.
#include <algorithm>
#include <cmath>
#include <memory>

#include "components/game/effects/classic_effect.h"

namespace vorthune {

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
template <class E, class Refresh>
bool fxJoinRunningAura(FxSideTable<E>& table, const engine::e2d::Component* key, E& self, Refresh&& refresh) {
  if (!key) return false;
  if (auto other = table.find(*key, 0); other && other.get() != &self && other->isMounted()) {
    refresh(*other);
    return true;
  }
  table.put(*key, 0, std::static_pointer_cast<E>(self.shared_from_this()));
  return false;
}

}  // namespace vorthune
