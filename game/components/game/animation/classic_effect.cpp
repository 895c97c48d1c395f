/*
 * Gives effects their common ground: anchors that follow a component, the search for a glow host
 * among the parents, and an orderly removal that releases the glow and then the table entry.
 */
#include "components/game/animation/classic_effect.h"

#include <algorithm>

#include "platform/engine2d/position_component.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::Vector2;

std::optional<Vector2> fxAnchorCentre(const PositionComponent* c) {
  if (!c || !c->isMounted()) return std::nullopt;
  // Takes position as the top-left corner, whatever the component's anchor.
  return c->position + c->size / 2;
}

GlowAnchor fxAnchorCentreOf(std::weak_ptr<PositionComponent> c) {
  return [c = std::move(c)]() -> std::optional<Vector2> {
    auto p = c.lock();
    return fxAnchorCentre(p.get());
  };
}

ClassicEffect::ClassicEffect(Vector2 position, Vector2 size, Anchor anchor, int priority)
    : FxComponent(position, size, anchor, priority), _unclipped(UnclippedFxGate::value()), _createdAt(FxWallClock::now()) {}

// The nearest host decides, even if it has no spawners. Without a parent the result is null.
GlowSpawners* ClassicEffect::glowPort() const {
  for (const engine::e2d::Component* p = parent(); p; p = p->parent())
    if (const auto* host = dynamic_cast<const FxHost*>(p)) return host->glowSpawners();
  return nullptr;
}

void ClassicEffect::end() {
  // Makes repeated calls harmless while a removal is pending.
  if (parent() && !isRemoving()) removeFromParent();
}

GlowAlive ClassicEffect::aliveWhileMounted() {
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  return [self] {
    auto s = self.lock();
    return s && s->isMounted();
  };
}

void ClassicEffect::onRemove() {
  if (_glow) {
    // Emptied before stop runs, so anything that call triggers no longer finds the handle.
    auto g = std::move(_glow);
    _glow.reset();
    if (!_glowEndsItself) g->stop();
  }
  clearTableEntry();
}

FxAnchor::FxAnchor(Vector2 point, double lifetime)
    : FxComponent(point - Vector2(8, 8), {16, 16}, Anchor::topLeft(), fx_priority::anchor),
      _lifetime(fxSane(lifetime, 0, 3600, 0)) {}

void FxAnchor::renew(Vector2 point, double lifetime) {
  position = point - Vector2(8, 8);
  // Renewing never shortens: with 3 s left, asking for 1 s keeps 3. It needs the old _age, so the
  // reset comes after.
  _lifetime = std::max(_lifetime - _age, fxSane(lifetime, 0, 3600, 0));
  _age = 0;
}

void FxAnchor::update(double dt) {
  _age += dt;
  if (_age >= _lifetime && parent() && !isRemoving()) removeFromParent();
}

}  // namespace vorthune
