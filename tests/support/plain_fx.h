#pragma once
// The plainest effect a floor can hold: a box that removes itself once its
// lifetime has run, for tests of where effects go rather than how they look.
#include "components/game/sfx/creature_effects.h"

namespace vorthune {

class PlainFx : public FxComponent {
 public:
  explicit PlainFx(double lifetime = 1) : FxComponent({0, 0}, {16, 16}), _lifetime(lifetime) {}
  void update(double dt) override {
    _age += dt;
    if (_age >= _lifetime && !isRemoving() && parent()) removeFromParent();
  }

 private:
  double _lifetime;
  double _age = 0;
};

}  // namespace vorthune
