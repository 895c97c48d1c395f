#pragma once
// A pairing of a target and a follower laid out in different places: the
// follower paints its child anchored to wherever the target was laid out,
// and paints nothing while the link has no target.
#include <memory>
#include <optional>

#include "platform/ui/element.h"
#include "platform/ui/geometry.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

class RenderLayerLinkTarget;

class LayerLink {
 public:
  LayerLink() = default;
  LayerLink(const LayerLink&) = delete;
  LayerLink& operator=(const LayerLink&) = delete;
  // The target's rectangle in root coordinates, none without a live target.
  std::optional<Rect> targetRect() const;
  bool hasTarget() const { return _target && !_life.expired(); }

 private:
  friend class RenderLayerLinkTarget;
  RenderBox* _target = nullptr;
  std::weak_ptr<const int> _life;
};

class RenderLayerLinkTarget : public RenderBox {
 public:
  ~RenderLayerLinkTarget() override;
  void setLink(LayerLink* link);

 protected:
  Size performLayout(const Constraints& c) override;

 private:
  LayerLink* _link = nullptr;
};

class RenderLayerLinkFollower : public RenderBox {
 public:
  LayerLink* link = nullptr;
  // The follower's `followerAnchor` point meets the target's `targetAnchor`
  // point, then moves by `shift`.
  Alignment targetAnchor = Alignment::bottomCenter();
  Alignment followerAnchor = Alignment::topCenter();
  Offset shift;
  void paint(PaintContext& ctx, Offset origin) override;
  bool hitTest(HitTestResult&, Offset) override { return false; }
  // It may draw anywhere: its damage is the whole screen.
  void collectDamage(std::vector<Rect>& out) const override;
  // Where the child sits, in this box's coordinates; none without a target.
  std::optional<Offset> childOffset() const;

 protected:
  Size performLayout(const Constraints& c) override;
};

class LayerLinkTarget : public SingleChildBoxView {
 public:
  LayerLinkTarget(LayerLink* l, V c) : link(l) { child = std::move(c); }
  LayerLink* link;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderLayerLinkTarget>(); }
  void updateRenderBox(RenderBox& b) const override { static_cast<RenderLayerLinkTarget&>(b).setLink(link); }
};

class LayerLinkFollower : public SingleChildBoxView {
 public:
  LayerLinkFollower(LayerLink* l, V c) : link(l) { child = std::move(c); }
  LayerLink* link;
  Alignment targetAnchor = Alignment::bottomCenter();
  Alignment followerAnchor = Alignment::topCenter();
  Offset shift;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderLayerLinkFollower>(); }
  void updateRenderBox(RenderBox& b) const override {
    auto& f = static_cast<RenderLayerLinkFollower&>(b);
    f.link = link;
    f.targetAnchor = targetAnchor;
    f.followerAnchor = followerAnchor;
    f.shift = shift;
    f.markNeedsPaint();
  }
};

inline V layerLinkTarget(LayerLink* link, V child) { return make<LayerLinkTarget>(link, std::move(child)); }
inline V layerLinkFollower(LayerLink* link, V child, Offset shift = {}) {
  auto f = make<LayerLinkFollower>(link, std::move(child));
  f->shift = shift;
  return f;
}

}  // namespace engine::ui
