#pragma once
// Rectangle hitboxes and the broad phase of a world.
//
// A hitbox registers with the nearest world above it while mounted. Each run
// of the world's collision detection sorts the boxes along x once and sweeps,
// so the cost grows with the number of boxes and of overlapping pairs, never
// with their square. Active boxes meet active and passive ones; passive boxes
// do not meet each other; inactive boxes meet nothing.
#include <functional>
#include <utility>
#include <vector>

#include "platform/engine2d/position_component.h"
#include "platform/gfx/color.h"

namespace engine::e2d {

enum class CollisionType { active, passive, inactive };

class CollisionDetection;

class RectangleHitbox : public PositionComponent {
 public:
  explicit RectangleHitbox(Vector2 position = {}, Vector2 size = {}, Anchor anchor = Anchor::topLeft(),
                           CollisionType type = CollisionType::active);
  ~RectangleHitbox() override;

  CollisionType collisionType() const { return _type; }
  // Listeners hear only real changes.
  void setCollisionType(CollisionType type);
  void addCollisionTypeListener(std::function<void(CollisionType)> listener) {
    _typeListeners.push_back(std::move(listener));
  }

  // The box in the world's coordinates.
  Rect aabb() const { return absoluteRect(); }

  // Drawn as an outline while `debugMode` is set.
  bool debugMode = false;
  gfx::Color debugColor = gfx::Color(0xFFFF00FF);

  void onMount() override;
  void onRemove() override;
  void render(gfx::Canvas& canvas) override;

 private:
  friend class CollisionDetection;
  CollisionType _type;
  CollisionDetection* _detection = nullptr;
  size_t _index = 0;
  std::vector<std::function<void(CollisionType)>> _typeListeners;
};

class CollisionDetection {
 public:
  using Pair = std::pair<RectangleHitbox*, RectangleHitbox*>;
  CollisionDetection() = default;
  ~CollisionDetection();
  CollisionDetection(const CollisionDetection&) = delete;
  CollisionDetection& operator=(const CollisionDetection&) = delete;

  void add(RectangleHitbox& box);
  void remove(RectangleHitbox& box);
  size_t size() const { return _boxes.size(); }

  // The broad phase: every pair whose boxes overlap (touching edges do not),
  // ordered by the left edge of their first box.
  const std::vector<Pair>& run();
  const std::vector<Pair>& pairs() const { return _pairs; }

 private:
  struct Entry {
    Rect box;
    RectangleHitbox* hitbox;
    bool active;
  };
  std::vector<RectangleHitbox*> _boxes;
  std::vector<Entry> _entries;
  std::vector<size_t> _open;
  std::vector<Pair> _pairs;
};

}  // namespace engine::e2d
