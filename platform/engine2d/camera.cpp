/*
 * Moves a view over a world and draws that world through it. Each update first moves the
 * viewfinder, towards a followed component or else a fixed point, and then advances the
 * post-process. Drawing clips to the viewport and reaches the world either directly or through the
 * post-process, which calls back into the camera. Follow and move targets exclude each other:
 * setting one clears the other.
 */
#include "platform/engine2d/camera.h"

#include <cmath>

#include "platform/engine2d/hitbox.h"
#include "platform/gfx/canvas.h"

namespace engine::e2d {

World::World(int priority) : Component(priority) {}
World::~World() = default;

CollisionDetection& World::collisionDetection() {
  if (!_collisions) _collisions = std::make_unique<CollisionDetection>();
  return *_collisions;
}

void PostProcess::renderSubtree(gfx::Canvas& canvas) {
  if (_camera) _camera->renderWorld(canvas);
}

Camera::Camera(std::shared_ptr<World> world) : Component(kWorldPriority), _world(std::move(world)) {}

// The effect is shared and may outlive the camera, so its raw back pointer is cleared;
// renderSubtree then draws nothing.
Camera::~Camera() {
  if (_postProcess) _postProcess->_camera = nullptr;
}

void Camera::follow(std::shared_ptr<PositionComponent> target, double maxSpeed, bool horizontalOnly,
                    bool verticalOnly, bool snap) {
  _moveTarget.reset();
  _follow = target;
  // Zero, negative and NaN speeds all become 0, which holds the viewfinder still while the target
  // stays followed.
  _followSpeed = maxSpeed > 0 ? maxSpeed : 0;
  _followX = !verticalOnly;
  _followY = !horizontalOnly;
  if (snap && target) {
    if (_followX) viewfinder.position.x = target->position.x;
    if (_followY) viewfinder.position.y = target->position.y;
  }
}

void Camera::stop() {
  _follow.reset();
  _moveTarget.reset();
}

void Camera::moveTo(Vector2 point, double speed) {
  _follow.reset();
  // Written as a negation so that NaN, like infinity, jumps at once instead of being stored as a
  // speed.
  if (!(speed < kUnlimitedSpeed)) {
    _moveTarget.reset();
    viewfinder.position = point;
    return;
  }
  _moveTarget = point;
  _moveSpeed = speed > 0 ? speed : 0;
}

namespace {
// One step of at most `speed * dt` towards `target`; lands on it exactly.
Vector2 stepTowards(Vector2 from, Vector2 target, double speed, double dt) {
  if (!(speed < Camera::kUnlimitedSpeed)) return target;
  Vector2 d = target - from;
  double len = d.length();
  double step = speed * (dt > 0 ? dt : 0);
  // Within one step the target itself is returned, so no rounding is left over and update can test
  // arrival with ==. It also keeps a zero length out of the division. With speed 100 and dt 0.1
  // the step is 10: a distance of 25 moves 10/25 of the way, a distance of 8 lands.
  if (!(len > step)) return target;
  return from + d * (step / len);
}
}  // namespace

void Camera::update(double dt) {
  // Only a weak pointer is held, so following never keeps the target alive. Once it is gone the
  // camera rests where it is.
  if (auto target = _follow.lock()) {
    Vector2 want = viewfinder.position;
    if (_followX) want.x = target->position.x;
    if (_followY) want.y = target->position.y;
    if (want.isFinite()) viewfinder.position = stepTowards(viewfinder.position, want, _followSpeed, dt);
  } else if (_moveTarget) {
    viewfinder.position = stepTowards(viewfinder.position, *_moveTarget, _moveSpeed, dt);
    if (viewfinder.position == *_moveTarget) _moveTarget.reset();
  }
  if (_postProcess) _postProcess->update(dt);
}

void Camera::onGameResize(Vector2 size) { viewport.size = size; }

Rect Camera::visibleWorldRect() const {
  const Vector2 p = viewfinder.position;
  const double z = viewfinder.zoom;
  if (!(z > 0)) return Rect::fromLTWH(p.x, p.y, 0, 0);
  Vector2 a = viewfinder.anchor.toVector();
  // For a viewport of 800 by 600, zoom 2 and a centred anchor at (100, 100), the span is 400 by
  // 300 and the rectangle starts at (-100, -50).
  Vector2 span = viewport.size / z;
  return Rect::fromLTWH(p.x - a.x * span.x, p.y - a.y * span.y, span.x, span.y);
}

Vector2 Camera::screenToWorld(Vector2 screen) const {
  const double z = viewfinder.zoom;
  if (!(z > 0)) return viewfinder.position;
  Vector2 origin = viewport.position + viewfinder.anchor.toVector() * viewport.size;
  return (screen - origin) / z + viewfinder.position;
}

Vector2 Camera::worldToScreen(Vector2 world) const {
  Vector2 origin = viewport.position + viewfinder.anchor.toVector() * viewport.size;
  return (world - viewfinder.position) * viewfinder.zoom + origin;
}

Matrix Camera::worldToViewportMatrix() const {
  const double z = viewfinder.zoom;
  // The viewport's position is left out because renderTree has already translated the canvas by
  // it.
  Vector2 o = viewfinder.anchor.toVector() * viewport.size;
  return {z, 0, 0, z, o.x - viewfinder.position.x * z, o.y - viewfinder.position.y * z};
}

void Camera::setPostProcess(std::shared_ptr<PostProcess> p) {
  // Detaching before attaching keeps the link right even when the same effect is set again.
  if (_postProcess) _postProcess->_camera = nullptr;
  _postProcess = std::move(p);
  if (_postProcess) _postProcess->_camera = this;
}

Matrix Camera::snappedToDevice(const Matrix& device, Matrix world) {
  if (!device.isScaleTranslate() || !world.isScaleTranslate()) return world;
  // With a device scale of 2 and no offset, origins 10.3 and 10.6 map to 20.6 and 21.2; both round
  // to 21 and come back as 10.5.
  const double x = std::round(device.a * world.e + device.e), y = std::round(device.d * world.f + device.f);
  if (!std::isfinite(x) || !std::isfinite(y)) return world;
  // Worked back from the whole pixel alone, so every position that rounds
  // to it gives the very same matrix.
  world.e = (x - device.e) / device.a;
  world.f = (y - device.f) / device.d;
  return world;
}

void Camera::renderWorld(gfx::Canvas& canvas) {
  if (!_world || !_world->isMounted()) return;
  canvas.save();
  canvas.transform(snappedToDevice(canvas.getTransform(), worldToViewportMatrix()));
  _world->renderFromCamera(canvas);
  canvas.restore();
}

void Camera::renderTree(gfx::Canvas& canvas) {
  canvas.save();
  canvas.translate(viewport.position.x, viewport.position.y);
  canvas.clipRect(Rect::fromLTWH(0, 0, viewport.size.x, viewport.size.y));
  if (_postProcess) {
    // A hook may replace itself while it runs.
    auto keep = _postProcess;
    keep->postProcess(viewport.size, canvas);
  } else {
    renderWorld(canvas);
  }
  // Drawn after the world and outside the effect, so the HUD lies on top unprocessed, though still
  // clipped to the viewport.
  render(canvas);
  renderChildren(canvas);
  canvas.restore();
}

}  // namespace engine::e2d
