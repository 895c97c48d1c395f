/*
 * Registers hitboxes with the collision detection of the nearest world above them and finds
 * overlapping pairs by a sweep along x. Mounting adds a box; removal or destruction takes it out.
 * Both sides hold plain pointers to each other, so both destructors cut the link. A run gathers
 * the mounted boxes afresh, sorts them and rebuilds the list of pairs.
 */
#include "platform/engine2d/hitbox.h"

#include <algorithm>

#include "platform/engine2d/camera.h"
#include "platform/gfx/canvas.h"

namespace engine::e2d {

RectangleHitbox::RectangleHitbox(Vector2 position_, Vector2 size_, Anchor anchor_, CollisionType type)
    : PositionComponent(position_, size_, anchor_), _type(type) {}

RectangleHitbox::~RectangleHitbox() {
  if (_detection) _detection->remove(*this);
}

void RectangleHitbox::setCollisionType(CollisionType type) {
  if (type == _type) return;
  _type = type;
  // Calls go through a copy, so a listener may add another without upsetting the loop; the
  // newcomer hears the next change.
  auto listeners = _typeListeners;
  for (auto& l : listeners) l(type);
}

void RectangleHitbox::onMount() {
  for (Component* c = parent(); c; c = c->parent()) {
    if (auto* w = dynamic_cast<World*>(c)) {
      w->collisionDetection().add(*this);
      return;
    }
  }
}

void RectangleHitbox::onRemove() {
  if (_detection) _detection->remove(*this);
}

void RectangleHitbox::render(gfx::Canvas& canvas) {
  if (!debugMode) return;
  gfx::Paint p = gfx::Paint::stroke(debugColor, 0);
  canvas.drawRect(Rect::fromLTWH(0, 0, size.x, size.y), p);
}

CollisionDetection::~CollisionDetection() {
  for (auto* b : _boxes) b->_detection = nullptr;
}

void CollisionDetection::add(RectangleHitbox& box) {
  if (box._detection == this) return;
  if (box._detection) box._detection->remove(box);
  box._detection = this;
  box._index = _boxes.size();
  _boxes.push_back(&box);
}

void CollisionDetection::remove(RectangleHitbox& box) {
  if (box._detection != this) return;
  size_t i = box._index;
  // The last box fills the gap and takes over its index: removing A from A, B, C leaves C, B.
  _boxes[i] = _boxes.back();
  _boxes[i]->_index = i;
  _boxes.pop_back();
  box._detection = nullptr;
  // A pair list from an earlier run must not keep a pointer to a box that
  // may be freed before the next run.
  std::erase_if(_pairs, [&](const Pair& p) { return p.first == &box || p.second == &box; });
}

const std::vector<CollisionDetection::Pair>& CollisionDetection::run() {
  _entries.clear();
  _pairs.clear();
  for (auto* b : _boxes) {
    if (b->_type == CollisionType::inactive || !b->isMounted()) continue;
    Rect r = b->aabb();
    // The negated tests also drop NaN edges, which would break the sort's ordering.
    if (!(r.right > r.left) || !(r.bottom > r.top)) continue;
    _entries.push_back({r, b, b->_type == CollisionType::active});
  }
  std::sort(_entries.begin(), _entries.end(), [](const Entry& a, const Entry& b) {
    return a.box.left != b.box.left ? a.box.left < b.box.left : a.hitbox->_index < b.hitbox->_index;
  });
  // Sweep along x, keeping the boxes whose span still reaches the current left edge.
  _open.clear();
  // With x spans 0 to 10, 4 to 6 and 6 to 12, the third box drops the second (6 > 6 fails) and is
  // tested against the first.
  for (size_t i = 0; i < _entries.size(); ++i) {
    const Entry& e = _entries[i];
    size_t keep = 0;
    for (size_t k = 0; k < _open.size(); ++k) {
      const Entry& o = _entries[_open[k]];
      if (!(o.box.right > e.box.left)) continue;  // closed: it ends before this one starts
      _open[keep++] = _open[k];
      // The sort and the check above already prove overlap in x, so only y is left to compare.
      if ((o.active || e.active) && o.box.top < e.box.bottom && e.box.top < o.box.bottom) {
        _pairs.emplace_back(o.hitbox, e.hitbox);
      }
    }
    _open.resize(keep);
    _open.push_back(i);
  }
  return _pairs;
}

}  // namespace engine::e2d
