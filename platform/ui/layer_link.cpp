/*
 * Anchors one box's child to another box laid out elsewhere. The target writes itself and a
 * liveness token into the shared link, and the follower reads the target's global rectangle back
 * through it. Layout only measures the follower's child; its place is worked out during paint, so
 * the target must be laid out by then.
 */
#include "platform/ui/layer_link.h"

#include "platform/gfx/canvas.h"

namespace engine::ui {

std::optional<Rect> LayerLink::targetRect() const {
  if (!hasTarget()) return std::nullopt;
  return _target->globalRect();
}

RenderLayerLinkTarget::~RenderLayerLinkTarget() { setLink(nullptr); }

void RenderLayerLinkTarget::setLink(LayerLink* link) {
  // Another target may have taken the link over since, so it is cleared only while it still names
  // this box.
  if (_link && _link->_target == this) {
    _link->_target = nullptr;
    _link->_life.reset();
  }
  _link = link;
  if (_link) {
    _link->_target = this;
    _link->_life = liveness();
  }
}

Size RenderLayerLinkTarget::performLayout(const Constraints& c) {
  // The last target laid out holds the link.
  if (_link) {
    _link->_target = this;
    _link->_life = liveness();
  }
  return RenderBox::performLayout(c);
}

Size RenderLayerLinkFollower::performLayout(const Constraints& c) {
  if (auto* ch = child()) ch->layout(Constraints{0, kInfinity, 0, kInfinity});
  // The follower itself takes no room where it sits.
  return c.constrain(Size{0, 0});
}

std::optional<Offset> RenderLayerLinkFollower::childOffset() const {
  auto* ch = child();
  if (!link || !ch) return std::nullopt;
  auto target = link->targetRect();
  if (!target) return std::nullopt;
  // Alignments run from -1 to 1: with left 20, width 100 and x = 0 the anchor is 20 + 0.5 * 100 =
  // 70.
  auto anchorOf = [](const Rect& r, Alignment a) {
    return Offset{r.left + (a.x + 1) / 2 * r.width(), r.top + (a.y + 1) / 2 * r.height()};
  };
  const Offset targetPoint = globalToLocal(anchorOf(*target, targetAnchor));
  const Size cs = ch->size();
  const Offset followerPoint = anchorOf(Rect::fromLTWH(0, 0, cs.width, cs.height), followerAnchor);
  return Offset{targetPoint.x - followerPoint.x + shift.x, targetPoint.y - followerPoint.y + shift.y};
}

void RenderLayerLinkFollower::paint(PaintContext& ctx, Offset origin) {
  auto at = childOffset();
  if (!at) return;
  auto* ch = child();
  ch->offset = *at;
  ch->paint(ctx, Offset{origin.x + at->x, origin.y + at->y});
}

void RenderLayerLinkFollower::collectDamage(std::vector<Rect>& out) const {
  const double big = 1e6;
  out.push_back(Rect{-big, -big, big, big});
}

}  // namespace engine::ui
