#include "components/game/sfx/transient_light.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

using engine::e2d::Vector2;

TransientLight::TransientLight(uint32_t color, LightSources* sfx, Vector2 centre, double duration, double radius,
                               bool sparkle)
    : FxComponent(centre - Vector2(8, 8), {16, 16}, engine::e2d::Anchor::topLeft(), -1),
      _color(color),
      _sfx(sfx),
      _duration(std::isfinite(duration) ? std::clamp(duration, 0.0, 600.0) : 0),
      _radius(std::isfinite(radius) ? std::clamp(radius, 0.0, 64.0) : 0),
      _sparkle(sparkle) {}

void TransientLight::onMount() {
  // The light follows this component; it is made here and dropped on removal
  // so that the two never keep each other alive.
  auto self = std::static_pointer_cast<engine::e2d::PositionComponent>(shared_from_this());
  _light = std::make_shared<LightEffect>(self, _radius, _color, true);
  if (_sfx) _sfx->registerLightSource(_light);
  // A sparkling light bursts sparks and leaves a stain under the enhanced light.
  if (_sparkle) {
    if (const SpellLightSink& sink = spellLightSink()) {
      const auto c = _light->centre();
      sink(_color, _radius, c.x, c.y);
    }
  }
}

void TransientLight::onRemove() {
  if (_light && _sfx) _sfx->removeLightSource(_light);
  _light.reset();
}

void TransientLight::update(double dt) {
  _age += dt;
  const double p = _duration > 0 ? std::clamp(_age / _duration, 0.0, 1.0) : 1;
  if (_light) {
    _light->radius = _radius * (0.55 + 0.45 * (1 - p));
    const double alpha = double(_color >> 24) * (1 - p);
    _light->baseColor = (_color & 0x00FFFFFFu) | (uint32_t(std::clamp<long>(std::lround(alpha), 0, 255)) << 24);
  }
  if (_age >= _duration && parent() && !isRemoving()) removeFromParent();
}

}  // namespace vorthune
