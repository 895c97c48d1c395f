/*
 * Moves an actor from tile to tile and draws its body. An update takes one of two paths: with a
 * motion buffer the position follows the authority's samples, without one the actor walks its
 * queue and checks walls, doors and level locks before a step starts. gridPosition is the logical
 * tile and position the drawn pixel place; they differ during a step, when _moving marks the
 * step's target as claimed. Animation runs after motion because it reads the state that motion
 * leaves. Tinted sheets are cached and shared between actors, so a tint is not worked out again
 * for each draw.
 */
#include "components/game/creatures/movable.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "components/game/map/world_manager.h"
#include "core/game_ids.h"
#include "components/catalogs/creature_import.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"
#include "sim/movement_authority.h"
#include "utils/config.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Rect;

// ---- MoveQueue --------------------------------------------------------------------------

void MoveQueue::addPoint(GridPosition p) {
  // The set refuses a tile that is already queued, so a repeated request adds no second visit.
  if (_queued.insert(p).second) _points.push_back(p);
}

// Takes the route as given, repeats included, so a path that crosses itself stays whole.
void MoveQueue::setTo(const std::vector<GridPosition>& ps) {
  clear();
  for (const auto& p : ps) {
    _points.push_back(p);
    _queued.insert(p);
  }
}

bool MoveQueue::setFromPoints(const std::vector<GridPosition>& ps) {
  // An empty list leaves the present queue untouched.
  if (ps.empty()) return false;
  setTo(ps);
  return true;
}

void MoveQueue::clear() {
  _points.clear();
  _queued.clear();
}

void MoveQueue::popFirst() {
  if (_points.empty()) return;
  const GridPosition p = _points.front();
  _points.pop_front();
  // A tile may sit in the ring twice after setTo; keep it marked while so.
  if (std::find(_points.begin(), _points.end(), p) == _points.end()) _queued.erase(p);
}

void MoveQueue::keepFirstOnly() {
  if (_points.empty()) return;
  // A copy, since clear() destroys the stored element.
  const GridPosition p = _points.front();
  clear();
  addPoint(p);
}

// ---- GridStepMotion ---------------------------------------------------------------------

GridStepResult GridStepMotion::advance(double targetX, double targetY, double dt, double speed, double x, double y) {
  const double dx = targetX - x, dy = targetY - y;
  // Diagonal steps run at three quarters of the speed. At speed 40 a straight tile of 16 pixels
  // takes 0.4 s, and a diagonal of about 22.6 pixels at 30 takes about 0.75 s. The tolerance keeps
  // rounding noise on one axis from counting as a diagonal.
  if (std::abs(dx) > 1e-9 && std::abs(dy) > 1e-9) speed *= 0.75;
  const double distance = std::sqrt(dx * dx + dy * dy);
  const double reach = speed * dt;
  if (distance > reach && distance != 0) {
    return {false, 0, x + dx * reach / distance, y + dy * reach / distance};
  }
  // The leftover is time in seconds, not distance: with speed 40 and dt 0.1 the reach is 4 pixels,
  // so a target 1 pixel away leaves 3 / 40 = 0.075 s. Speed 0 arrives only when already on the
  // target, and the test avoids dividing by it.
  return {true, speed > 0 ? (reach - distance) / speed : 0, targetX, targetY};
}

double GridStepMotion::clampVisualWalkSpeed(double speed) {
  // Written as a negation so that NaN also gives 0. A positive speed is held between 8 and 500, so
  // 3 becomes 8.
  if (!(speed > 0)) return 0;
  return std::clamp(speed, 8.0, 500.0);
}

// ---- Movable ----------------------------------------------------------------------------

Movable::Movable(int64_t moveQueueMaxLen, int64_t creatureId, WorldManager* worldManager, int64_t tileX, int64_t tileY,
                 double walkSpeed)
    : PositionComponent(Vector2(double(tileX) * 16, double(tileY) * 16), Vector2(16, 16)),
      gridPosition(GridPosition::fromXY(tileX, tileY)),
      creatureId(creatureId),
      walkSpeed(walkSpeed),
      worldManager(worldManager),
      moveQueueMaxLen(moveQueueMaxLen),
      creatureData(CreatureImport::byId(creatureId)) {
  if (!creatureData) return;
  if (auto* a = dynamic_cast<const ActorSpriteAnimation*>(creatureData->animation.get()); a && a->sprite.sheet) {
    sprite = a->sprite;
    return;
  }
  // Drawn as a placeholder box; said once per creature id, not per actor,
  // and not at all when the catalogue's load already said its image failed.
  const bool loadReported = !creatureData->animation && creatureData->row.animationMetadata &&
                            CreatureImport::imageLoader();
  static std::unordered_set<int64_t> reported;
  if (!loadReported && reported.insert(creatureId).second)
    std::fprintf(stderr, "creature %lld (%s): sprite sheet missing, drawing a placeholder\n",
                 static_cast<long long>(creatureId), creatureData->row.className.c_str());
}

// Completes a pending stop wait, so its awaiter does not hang on an actor that is gone.
Movable::~Movable() { finishStopWait(); }

void Movable::update(double dt) {
  const double px = position.x, py = position.y;
  _move(dt);
  updateAnimation(dt);
  notifySpatialPositionChangedIfMoved(px, py);
}

// Starts or continues the step to the first queued tile. That tile stays at the front until the
// actor arrives, so _moving together with a filled queue means a step under way; setPath,
// pathOrigin and reservedDestination depend on this. chain is 0 for the frame's own call and 1 for
// the carried one.
void Movable::_move(double dt, int chain) {
  // The buffer goes first: while it exists, neither blocked input nor the queue affects the
  // motion.
  if (_motionBuffer) {
    advanceAuthoritativeMotion(dt);
    return;
  }
  if (worldManager && worldManager->inputBlocked()) {
    cancelMovement();
    return;
  }
  if (moveQueue.isEmpty()) return;
  const GridPosition next = moveQueue.first();
  // gridPosition stays on the tile the step began from until arrival, so this check holds during
  // the whole step. A bad step drops the entire route, not just one tile.
  if (!MoveStartValidationRules::validateGridStep(gridPosition.x(), gridPosition.y(), next.x(), next.y())) {
    cancelMovement();
    return;
  }
  // Walls, doors and locks are tested only as a step begins; a tile that becomes blocked later
  // does not stop a step already under way.
  if (!_moving) {
    std::shared_ptr<MapLayer> obstacles = worldManager ? worldManager->getObstaclesLayer() : nullptr;
    // A missing obstacle layer makes the tile count as not walkable.
    const bool walkable = obstacles && obstacles->isWalkable(next.x(), next.y());
    const int64_t door = worldManager ? worldManager->doorGidAt(next.x(), next.y()) : 0;
    const bool doorTile = isClosedDoorGid(door);
    const std::optional<int64_t> locked = lockedTeleportLevelAt(next);
    const bool free = walkable &&
                      !(worldManager &&
                        worldManager->isDynamicTileBlocked(next.x(), next.y(), gridPosition.x(), gridPosition.y())) &&
                      !locked;
    // A closed door opens only to a straight step, as the path finder plans
    // it; a diagonal into a door would walk through the door frame.
    const bool doorOpens = GridStepStart::canAttemptClosedDoorStep(
        doorTile, next.x() - gridPosition.x(), next.y() - gridPosition.y(), doorPassing);
    if (!grid_step_start::canStartQueuedGridStep(doorTile, free, doorOpens)) {
      if (!locked) {
        // When this returns true the queue stays as that call left it. Otherwise the refused tile
        // is dropped, and the next queued one is tried at a later update.
        if (routeStepBlocked(next)) return;
      } else {
        lockedLevel(*locked);
      }
      moveQueue.popFirst();
      // Reports the tile the actor still stands on, although no step was started, so listeners
      // must not take the call as proof of a move.
      if (stepFinished) stepFinished(gridPosition);
      return;
    }
    _stepOrigin = gridPosition;
    _moving = true;
    if (stepStarted) stepStarted(next);
    // The stepStarted listener may have emptied the queue, which calls the step off before any
    // pixel is moved.
    if (moveQueue.isEmpty()) {
      _moving = false;
      return;
    }
  }
  const double tx = double(next.x()) * 16, ty = double(next.y()) * 16;
  auto sign = [](double v) -> int64_t { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
  setDirection(GridPosition::fromXY(sign(tx - position.x), sign(ty - position.y)));
  const GridStepResult r = GridStepMotion::advance(tx, ty, dt, walkSpeed, position.x, position.y);
  position = Vector2(r.x, r.y);
  if (!r.arrived) return;
  // Queue, flag and tile are all settled before the listeners run, so a listener sees the actor at
  // rest on the new tile and may queue further steps, which the carry below then picks up.
  moveQueue.popFirst();
  _moving = false;
  gridPosition = next;
  if (stepFinished) stepFinished(next);
  notifyGridPositionChanged();
  const double carry = WalkKinematics::visualChainLeftover(r.leftover);
  // Time left after arriving goes into the next step, so a long walk does not lose part of a frame
  // at each tile. The chain test limits this to one extra call per update.
  if (chain == 0 && carry > 0 && moveQueue.isNotEmpty()) _move(carry, 1);
}

void Movable::moveTo(int64_t x, int64_t y) {
  if (int64_t(moveQueue.length()) >= moveQueueMaxLen) return;
  const GridPosition p = GridPosition::fromXY(x, y);
  if (p == gridPosition) return;
  moveQueue.addPoint(p);
}

void Movable::moveBy(int64_t dx, int64_t dy) {
  // Counts from the end of the route: on tile (5,5) with (6,5) queued, moveBy(1, 0) asks for
  // (7,5).
  const GridPosition from = moveQueue.isEmpty() ? gridPosition : moveQueue.last();
  moveTo(from.x() + dx, from.y() + dy);
}

bool Movable::setPath(const std::vector<GridPosition>& path) {
  // A step under way is finished, not broken off: its target stays in front and the new path
  // follows it. An empty path therefore means stopping after this step, and still returns true.
  if (_moving && moveQueue.isNotEmpty()) {
    moveQueue.keepFirstOnly();
    moveQueue.addPoints(path);
    return true;
  }
  if (path.empty()) return false;
  cancelMovement();
  return moveQueue.setFromPoints(path);
}

// Leaves position alone, so an actor between two tiles stays there until the caller places it.
// Dropping the buffer hands motion back to the queue.
void Movable::clearMovementState() {
  _moving = false;
  _walkLinger = 0;
  moveQueue.clear();
  _motionBuffer.reset();
}

void Movable::cancelMovement() {
  // Halfway from (5,5) to (6,5) the claimed tile is (6,5), so the actor is put back on (5,5). This
  // has to run before the state is cleared, because the claimed tile is worked out from _moving
  // and the queue or buffer.
  if (!(claimedVisualOccupancyTile() == gridPosition)) {
    position = gridPosition.absPos();
    notifySpatialPositionChanged();
  }
  clearMovementState();
}

void Movable::setGridPositionAndWorldPosition(GridPosition tile, Vector2 pixelPosition) {
  gridPosition = tile;
  position = pixelPosition;
  notifyGridPositionChanged();
}

MotionSampleResult Movable::applyAuthoritativeMotionSample(const AuthoritativeMotionSample& sample) {
  if (!_motionBuffer) _motionBuffer = std::make_unique<AuthoritativeMotionBuffer>(MotionSmoothing::creatures());
  const MotionSampleResult r = _motionBuffer->push(sample, position.x, position.y);
  // These results anchor the actor anew at the start of the sample's step and drop queued steps.
  // After any other result the sample has only gone to the buffer, and the next advance shows its
  // effect.
  if (r == MotionSampleResult::started || r == MotionSampleResult::gap || r == MotionSampleResult::corrected) {
    gridPosition = GridPosition::fromAbs(sample.fromX, sample.fromY);
    const AuthoritativeMotionPose& pose = _motionBuffer->pose();
    position = Vector2(pose.x, pose.y);
    moveQueue.clear();
    _moving = true;
    notifySpatialPositionChanged();
  }
  return r;
}

AuthoritativeMotionPose Movable::advanceAuthoritativeMotion(double dt) {
  if (!_motionBuffer) {
    AuthoritativeMotionPose neutral;
    neutral.x = position.x;
    neutral.y = position.y;
    return neutral;
  }
  const AuthoritativeMotionPose pose = _motionBuffer->advance(dt);
  position = Vector2(pose.x, pose.y);
  _moving = pose.moving;
  if (pose.targetX && pose.targetY) {
    setDirection(GridPosition::fromXY(pose.headingX, pose.headingY));
    // The logical tile moves to the target once the pose rests or coasts; during a real step it
    // stays where it was, as in the queue walk.
    if (!(pose.moving && !pose.coasting)) gridPosition = GridPosition::fromAbs(*pose.targetX, *pose.targetY);
  }
  return pose;
}

bool Movable::authoritativeMotionActive() const {
  if (!_motionBuffer) return false;
  // An offset still being corrected counts as motion, even when the step itself has ended.
  return _motionBuffer->walking() || _motionBuffer->pose().coasting || _motionBuffer->correctionX() != 0 ||
         _motionBuffer->correctionY() != 0;
}

std::optional<GridPosition> Movable::reservedDestination() const {
  if (!_moving) return std::nullopt;
  if (_motionBuffer) {
    // The authority's target comes before the queue, which is read only when the pose has none.
    const AuthoritativeMotionPose& pose = _motionBuffer->pose();
    if (pose.targetX && pose.targetY) return GridPosition::fromAbs(*pose.targetX, *pose.targetY);
  }
  if (moveQueue.isNotEmpty()) return moveQueue.first();
  return std::nullopt;
}

GridPosition Movable::claimedVisualOccupancyTile() const { return reservedDestination().value_or(gridPosition); }

GridPosition Movable::pathOrigin() const {
  // A new route must begin at the tile being walked to, since setPath keeps that tile in front.
  // Planned from gridPosition, the first new step might not join up with it.
  return _moving && moveQueue.isNotEmpty() ? moveQueue.first() : gridPosition;
}

void Movable::setDirection(GridPosition d) {
  // The last sideways facing outlives vertical steps: an actor that walks left and then up still
  // faces left.
  if (d.x() != 0) _lastHorizontalFacing = GridPosition::fromXY(d.x() < 0 ? -1 : 1, d.y());
  _direction = d;
}

bool Movable::faceLeft() const {
  return _direction.x() < 0 || (_direction.x() == 0 && _lastHorizontalFacing.x() < 0);
}

void Movable::notifyGridPositionChanged() {
  if (onGridPositionChanged) onGridPositionChanged(gridPosition);
  notifySpatialPositionChanged();
}

// ---- sizes ------------------------------------------------------------------------------

double Movable::spriteScale() const { return creatureData ? creatureData->row.spriteScale : 1; }

double Movable::visualWidth() const {
  const double w = creatureData && creatureData->row.animationMetadata ? creatureData->row.animationMetadata->width
                                                                       : defaultVisualWidth;
  return w * spriteScale();
}

double Movable::visualHeight() const {
  const double h = creatureData && creatureData->row.animationMetadata ? creatureData->row.animationMetadata->height
                                                                       : defaultVisualHeight;
  return h * spriteScale();
}

// The overhang is how far the body reaches past its 16 pixel tile, to the left and upwards. A body
// 48 wide starts 32 pixels left of the tile and ends at the tile's right edge. Above 80 pixels the
// shift stays at 64, and the rest reaches past the right or bottom edge.
double Movable::visualWidthOverhang() const { return std::clamp(visualWidth() - 16, 0.0, 64.0); }
double Movable::visualOverhang() const { return std::clamp(visualHeight() - 16, 0.0, 64.0); }

engine::gfx::Rect Movable::bodyBox() const {
  return engine::gfx::Rect::fromLTWH(position.x - visualWidthOverhang(), position.y - visualOverhang(), visualWidth(),
                                     visualHeight());
}

// The area touched by the step under way, from the grid tile to the reserved one. The present box
// is joined in as well, so a drawn place off the line between the two is still covered.
engine::gfx::Rect Movable::strideBox() const {
  const engine::gfx::Rect now = bodyBox();
  const std::optional<GridPosition> to = reservedDestination();
  if (!to) return now;
  // The box drawn at each end of the step, and where it stands now.
  const double dx = now.left - position.x, dy = now.top - position.y;
  const Vector2 from = gridPosition.absPos(), ahead = to->absPos();
  const double left = std::min({now.left, from.x + dx, ahead.x + dx});
  const double top = std::min({now.top, from.y + dy, ahead.y + dy});
  const double right = std::max({now.right, from.x + dx + now.width(), ahead.x + dx + now.width()});
  const double bottom = std::max({now.bottom, from.y + dy + now.height(), ahead.y + dy + now.height()});
  return engine::gfx::Rect::fromLTRB(left, top, right, bottom);
}

bool Movable::anchorBottomRight() const {
  return creatureData && creatureData->row.animationMetadata && creatureData->row.animationMetadata->anchorBottomRight();
}

double Movable::damageHudLiftFor(double width, double height) {
  // Width decides first: a body of 16 by 40 gets no lift, one of 32 by 40 gets 24.
  return width <= 16 ? 0 : std::clamp(height - 16, 0.0, 64.0);
}

double Movable::walkAnimReferenceSpeed() const {
  return creatureData && creatureData->speed > 0 ? creatureData->speed : 32;
}

// ---- animation --------------------------------------------------------------------------

void Movable::updateAnimation(double dt) {
  if (!sprite) return;
  // _moving drops to false between steps, so the walk frames run on for 0.12 s; without this the
  // actor would flash its standing frame at tile borders.
  _walkLinger = _moving ? 0.12 : std::max(0.0, _walkLinger - dt);
  const int64_t count = std::max<int64_t>(1, sprite->frameCount);
  if (_moving || _walkLinger > 0) {
    const double factor = Config::walkAnimSpeedFactor(walkSpeed, walkAnimReferenceSpeed());
    // Progress counts hundredths of a walk cycle, and a cycle lasts 0.85 s at factor 1. Progress
    // 50 with 9 frames gives 4.5, so frame 4.
    walkProgress += int64_t(std::round(dt / 0.85 * factor * 100));
    walkProgress %= 100;
    if (walkProgress < 0) walkProgress += 100;
    frameIndex = int64_t(std::floor(double(walkProgress) / 100 * double(count))) % count;
  } else if (moveQueue.isEmpty()) {
    frameIndex = 0;
    walkProgress = 0;
  }
  flipSprite();
}

void Movable::flipSprite() {
  // Sprites with mirrorAtDraw are turned by renderBody instead; doing both would cancel out. A
  // vertical direction leaves the strip as it is.
  if (!sprite || sprite->mirrorAtDraw) return;
  if ((_direction.x() < 0 && !mirroredStrip) || (_direction.x() > 0 && mirroredStrip)) mirroredStrip = !mirroredStrip;
}

// ---- drawing ----------------------------------------------------------------------------

namespace {
struct TintedSheetEntry {
  // Held weakly, so the cache does not keep a sheet alive; key allows a comparison by address
  // without locking.
  std::weak_ptr<const engine::gfx::Image> sheet;
  const engine::gfx::Image* key;
  engine::gfx::ColorFilter filter;
  engine::gfx::Image image;
};
// A handful of tints (stun blue, the NPC colours) over the few sheets on
// screen; the oldest goes when the list is full.
constexpr size_t kTintedSheetCap = 64;
std::vector<TintedSheetEntry>& tintedSheetEntries() {
  static std::vector<TintedSheetEntry> entries;
  return entries;
}
int64_t& tintedSheetBakeCount() {
  static int64_t n = 0;
  return n;
}

const engine::gfx::Paint& movablePlaceholderPaint() {
  static const engine::gfx::Paint p = engine::gfx::Paint::fill(engine::gfx::Color(0xFFFF00FF));
  return p;
}
}  // namespace

// The reference points into the cache's vector, so a later call that bakes a sheet, or clear(),
// can invalidate it. Use it at once and do not store it.
const engine::gfx::Image& TintedSheetCache::tinted(const std::shared_ptr<const engine::gfx::Image>& sheet,
                                                   const engine::gfx::ColorFilter& filter) {
  auto& entries = tintedSheetEntries();
  for (auto& e : entries)
    if (e.key == sheet.get() && e.filter == filter && !e.sheet.expired()) return e.image;
  // A sheet that is gone may leave its address to a new one.
  std::erase_if(entries, [](const TintedSheetEntry& e) { return e.sheet.expired(); });
  // New entries go to the back, so the front is the one baked longest ago; being used does not
  // move an entry.
  if (entries.size() >= kTintedSheetCap) entries.erase(entries.begin());
  engine::gfx::Image img = engine::gfx::Image::create(std::max(1, sheet->width()), std::max(1, sheet->height()));
  {
    // The canvas lives in its own block so that it is gone before the image is moved into the
    // cache.
    Canvas c(img);
    engine::gfx::Paint layer;
    layer.colorFilter = filter;
    c.saveLayer(std::nullopt, layer);
    engine::gfx::Paint plain;
    plain.antiAlias = false;
    plain.filterQuality = engine::gfx::FilterQuality::none;
    const Rect all = Rect::fromLTWH(0, 0, sheet->width(), sheet->height());
    c.drawImageRect(*sheet, all, all, plain);
    c.restore();
  }
  ++tintedSheetBakeCount();
  entries.push_back({sheet, sheet.get(), filter, std::move(img)});
  return entries.back().image;
}

int64_t TintedSheetCache::bakes() { return tintedSheetBakeCount(); }
void TintedSheetCache::clear() { tintedSheetEntries().clear(); }

void Movable::renderBody(Canvas& canvas) const {
  const double w = visualWidth(), h = visualHeight();
  const double opacity = std::clamp(paint.color.opacity(), 0.0, 1.0);
  // A fully transparent body skips the underlay and overlay hooks too.
  if (opacity <= 0) return;
  canvas.save();
  canvas.translate(-visualWidthOverhang(), -visualOverhang());
  const bool mirror = (!sprite || sprite->mirrorAtDraw) && faceLeft();
  if (mirror) {
    // Shift by the width, then flip: x becomes w - x, so the body is mirrored within its own box.
    canvas.translate(w, 0);
    canvas.scale(-1, 1);
  }
  const bool layered = opacity < 1;
  if (layered) {
    engine::gfx::Paint layer = engine::gfx::Paint::fill(engine::gfx::Color::white().withAlpha(int(std::round(opacity * 255))));
    // One layer for underlay, sheet and overlay fades them as a whole; faded one by one, they
    // would show through each other.
    canvas.saveLayer(Rect::fromLTWH(0, 0, w, h), layer);
  }
  renderBodyUnderlay(canvas);
  if (sprite && sprite->sheet) {
    engine::gfx::Paint p = paint;
    // The layer already applies the opacity, so the colour is reset to keep it from counting
    // twice.
    p.color = engine::gfx::Color::white();
    p.filterQuality = engine::gfx::FilterQuality::none;
    const engine::gfx::Image* sheet = sprite->sheet.get();
    if (p.colorFilter && !p.colorFilter->isIdentity()) {
      sheet = &TintedSheetCache::tinted(sprite->sheet, *p.colorFilter);
      // The tint is already in the baked sheet; leaving the filter set would apply it again.
      p.colorFilter.reset();
    }
    canvas.drawImageRect(*sheet, actorFrameSource(*sprite, frameIndex), Rect::fromLTWH(0, 0, w, h), p);
  } else {
    // No sheet: a magenta box keeps the actor visible and tappable.
    canvas.drawRect(Rect::fromLTWH(1, 1, w - 2, h - 2), movablePlaceholderPaint());
  }
  renderBodyOverlay(canvas);
  if (layered) canvas.restore();
  canvas.restore();
}

engine::Future<void> Movable::waitForCharacterToStopMoving() {
  engine::Completer<void> done;
  auto* ex = engine::Executor::currentOrNull();
  if (!ex || (moveQueue.isEmpty() && !_moving)) {
    done.complete();
    return done.future();
  }
  // Only one wait is held at a time, so a new call completes the earlier one, even if the actor is
  // still moving.
  finishStopWait();
  _stopWaitDone = done;
  _stopWaitPolls = 0;
  // The timer does not hold the actor; the actor cancels it when it goes.
  _stopWaitTimer = ex->addPeriodicTimer(engine::milliseconds(kStopWaitPollMs), [this]() {
    ++_stopWaitPolls;
    // Gives up after more than 30 seconds of polling and completes in the same way, so a finished
    // future does not prove that the actor has stopped.
    if ((moveQueue.isEmpty() && !_moving) || _stopWaitPolls * kStopWaitPollMs > 30'000) finishStopWait();
  });
  return done.future();
}

// Can be called with no wait pending; it then only cancels the timer and leaves the rest as it is.
void Movable::finishStopWait() {
  _stopWaitTimer.cancel();
  if (_stopWaitDone && !_stopWaitDone->isCompleted()) _stopWaitDone->complete();
  _stopWaitDone.reset();
}

}  // namespace vorthune
