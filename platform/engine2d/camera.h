#pragma once
// The world and the camera that shows it.
//
// The world is a component whose subtree is drawn by a camera, not by its
// parent. The camera maps the world into its viewport (a rectangle of the
// game view): the viewfinder's position is the world point seen at the
// viewport's centre, and its zoom is logical pixels per world unit:
//   screen = (world - viewfinder.position) * zoom + viewport.position + viewport.size / 2
#include <functional>
#include <limits>
#include <memory>

#include "platform/engine2d/position_component.h"

namespace engine::e2d {

class Camera;
class CollisionDetection;

// The engine's default priority for a world: below every other child of the game.
inline constexpr int kWorldPriority = -2147483647;

class World : public Component {
 public:
  explicit World(int priority = kWorldPriority);
  ~World() override;

  // What the camera calls to draw the world; by default the whole tree.
  virtual void renderFromCamera(gfx::Canvas& canvas) { renderTree(canvas); }
  bool rendersWithParent() const override { return false; }
  bool isWorld() const override { return true; }
  // The world covers every point, so taps on empty space reach it.
  bool containsLocalPoint(Vector2) const override { return true; }

  // Rectangle hitboxes under this world take part in its broad phase.
  CollisionDetection& collisionDetection();
  bool hasCollisionDetection() const { return _collisions != nullptr; }

 private:
  std::unique_ptr<CollisionDetection> _collisions;
};

struct Viewport {
  Vector2 position;  // top-left in the game view
  Vector2 size;
};

struct Viewfinder {
  Vector2 position;  // world point at the viewport's centre
  double zoom = 1;
  Anchor anchor = Anchor::center();  // the viewport point the position maps to
};

// A whole-frame effect between the world and the screen. Each frame the
// camera calls `update` and then `postProcess` with the viewport's size and
// a canvas in viewport coordinates; `renderSubtree` draws the world through
// the camera into any canvas, as often as the effect needs.
class PostProcess {
 public:
  virtual ~PostProcess() = default;
  virtual void update(double /*dt*/) {}
  virtual void postProcess(Vector2 /*size*/, gfx::Canvas& canvas) { renderSubtree(canvas); }

 protected:
  void renderSubtree(gfx::Canvas& canvas);

 private:
  friend class Camera;
  Camera* _camera = nullptr;
};

class Camera : public Component {
 public:
  static constexpr double kUnlimitedSpeed = std::numeric_limits<double>::infinity();

  explicit Camera(std::shared_ptr<World> world = nullptr);
  ~Camera() override;

  World* world() const { return _world.get(); }
  void setWorld(std::shared_ptr<World> world) { _world = std::move(world); }

  Viewport viewport;
  Viewfinder viewfinder;

  double zoom() const { return viewfinder.zoom; }
  void setZoom(double z) { viewfinder.zoom = z; }

  // Keeps the viewfinder on the target's position, moving at most maxSpeed
  // world units per second (unlimited by default). Applied in the camera's
  // update, which runs after the world's.
  void follow(std::shared_ptr<PositionComponent> target, double maxSpeed = kUnlimitedSpeed,
              bool horizontalOnly = false, bool verticalOnly = false, bool snap = false);
  void stop();
  PositionComponent* followTarget() const { return _follow.lock().get(); }
  bool isFollowing() const { return !_follow.expired(); }
  // Moves the viewfinder to a world point (stops any follow); at once with
  // the unlimited speed, else over the next updates.
  void moveTo(Vector2 point, double speed = kUnlimitedSpeed);
  void moveBy(Vector2 delta, double speed = kUnlimitedSpeed) { moveTo(viewfinder.position + delta, speed); }

  // The part of the world seen in the viewport. Empty (at the viewfinder's
  // position) when the zoom is not above 0.
  virtual Rect visibleWorldRect() const;
  // Game-view coordinates to world coordinates and back. A zoom that is not
  // above 0 maps every screen point to the viewfinder's position.
  Vector2 screenToWorld(Vector2 screen) const;
  Vector2 worldToScreen(Vector2 world) const;
  // World to viewport-local coordinates, as the post-process canvas sees them.
  Matrix worldToViewportMatrix() const;

  void setPostProcess(std::shared_ptr<PostProcess> p);
  PostProcess* postProcess() const { return _postProcess.get(); }

  // Draws the world into `canvas` (in viewport coordinates) through the
  // viewfinder, with the world's origin on the nearest whole device pixel:
  // a move within one device pixel draws the very same frame, and tiles on
  // whole world pixels keep whole-pixel corners.
  void renderWorld(gfx::Canvas& canvas);
  // `world` (scale and translate) moved so that under `device` its origin
  // lands on a whole pixel; any other transform as it is.
  static Matrix snappedToDevice(const Matrix& device, Matrix world);

  // The camera's own children (a HUD) live in viewport coordinates.
  std::optional<Vector2> parentToLocal(Vector2 p) const override { return p - viewport.position; }
  Vector2 localToParent(Vector2 p) const override { return p + viewport.position; }

  void update(double dt) override;
  void renderTree(gfx::Canvas& canvas) override;
  void onGameResize(Vector2 size) override;

 private:
  std::shared_ptr<World> _world;
  std::weak_ptr<PositionComponent> _follow;
  double _followSpeed = kUnlimitedSpeed;
  bool _followX = true, _followY = true;
  std::optional<Vector2> _moveTarget;
  double _moveSpeed = kUnlimitedSpeed;
  std::shared_ptr<PostProcess> _postProcess;
};

}  // namespace engine::e2d
