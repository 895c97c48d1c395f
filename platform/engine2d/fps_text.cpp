#include "platform/engine2d/fps_text.h"

#include <cmath>
#include <string>

#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"

namespace engine::e2d {

FpsTextComponent::FpsTextComponent(Vector2 position, bool visible_)
    : PositionComponent(position, {80, 24}), visible(visible_) {}

FpsTextComponent::~FpsTextComponent() = default;

double FpsTextComponent::fps() const { return _count > 0 && _sum > 0 ? _count / _sum : 0; }

void FpsTextComponent::update(double dt) {
  if (!(dt >= 0) || !std::isfinite(dt)) return;
  if (_count == kWindow) _sum -= _times[_next];
  else ++_count;
  _times[_next] = dt;
  _sum += dt;
  _next = (_next + 1) % kWindow;
}

void FpsTextComponent::render(gfx::Canvas& canvas) {
  if (!visible) return;
  // A still view rests between the game's draw steps: a number that
  // changed between them would wake it, so a new one shows on a step.
  const Game* game = findGame();
  const int shown = int(std::lround(fps()));
  if (!_layout || (shown != _shown && (!game || game->atDrawStep()))) {
    _shown = shown;
    gfx::TextStyle style;
    style.color = gfx::Color(0xFFFFFFFF);
    style.fontSize = 14;
    style.shadows = std::vector<gfx::TextShadow>{{gfx::Color(0xFF000000), {1, 1}, 0}};
    _layout = std::make_unique<gfx::TextLayout>(std::to_string(shown) + " FPS", style);
    _layout->layout();
  }
  _layout->paint(canvas, {4, 4});
}

}  // namespace engine::e2d
