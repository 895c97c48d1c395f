#pragma once
// A frames-per-second readout: averages the frame times it is updated with
// and draws "<n> FPS" at its position while visible. The text is laid out
// again only when the shown number changes, and in a game with draw steps
// only on a frame that reaches one (Game::atDrawStep).
#include <memory>
#include <optional>

#include "platform/engine2d/position_component.h"

namespace engine::gfx { class TextLayout; }

namespace engine::e2d {

class FpsTextComponent : public PositionComponent {
 public:
  explicit FpsTextComponent(Vector2 position = {}, bool visible = false);
  ~FpsTextComponent() override;

  bool visible;
  // Frames per second over the recent frames; 0 before the first frame.
  double fps() const;
  void update(double dt) override;
  void render(gfx::Canvas& canvas) override;

 private:
  static constexpr int kWindow = 60;
  double _times[kWindow] = {};
  int _count = 0;
  int _next = 0;
  double _sum = 0;
  int _shown = -1;
  std::unique_ptr<gfx::TextLayout> _layout;
};

}  // namespace engine::e2d
