#pragma once
// A box that lays its child out at 1 / scale of the room it is given and
// draws it scaled by `scale` about its top-left corner, so HUD pieces grow
// and shrink as a whole. Hits and positions map through the same scale.
#include "platform/ui/render_box.h"

namespace engine::ui {

class RenderHudScaledBox : public RenderBox {
 public:
  double scale() const { return _scale; }
  // A new value lays the box out again only when it differs.
  void setScale(double s);
  Matrix childTransform(const RenderBox& child) const override;
  void paint(PaintContext& ctx, Offset origin) override;

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  double _scale = 1;
};

class HudScaledBox : public SingleChildBoxView {
 public:
  HudScaledBox(double s, V c) : scale(s) { child = std::move(c); }
  double scale;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderHudScaledBox>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderHudScaledBox&>(b).setScale(scale); }
};
inline V hudScaledBox(double scale, V child) { return make<HudScaledBox>(scale, std::move(child)); }

}  // namespace engine::ui
