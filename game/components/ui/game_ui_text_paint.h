#pragma once
// Gradient fills baked once into a 64 by 64 image and then only stretched:
// the vital bars and socket glows redraw every frame without building a
// shader each time.
#include <memory>
#include <utility>

#include "platform/gfx/image.h"
#include "platform/ui/painting.h"

namespace vorthune {

struct BakedGradient {
  static constexpr int kSize = 64;
  // The baked image of the gradient; equal gradients share one image, kept for the run.
  static const engine::gfx::Image& imageOf(const engine::ui::Gradient& gradient);
  static size_t cachedCount();
};

class BakedGradientPainter : public engine::ui::CustomPainter {
 public:
  explicit BakedGradientPainter(engine::ui::Gradient g) : gradient(std::move(g)) {}
  engine::ui::Gradient gradient;
  void paint(engine::gfx::Canvas& canvas, engine::ui::Size size) override;
  bool shouldRepaint(const engine::ui::CustomPainter& old) const override;
};

class BakedGradientBox : public engine::ui::StatelessView {
 public:
  explicit BakedGradientBox(engine::ui::Gradient g, engine::ui::V c = nullptr)
      : gradient(std::move(g)), child(std::move(c)) {}
  engine::ui::Gradient gradient;
  engine::ui::V child;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

}  // namespace vorthune
