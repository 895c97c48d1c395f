#pragma once
// The base of every client actor: a 16 x 16 cell on the tile grid that walks
// a queue of grid steps (each checked against the map when it starts) or
// replays the motion samples the simulation sends, and draws its body.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "components/game/authoritative_motion_buffer.h"
#include "components/game/map/grid_position.h"
#include "components/catalogs/creature_import.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace vorthune {

class WorldManager;

class Movable;

// What files an actor by where it stands (the creature manager's index):
// it hears each move of the actors it holds.
class MovableIndex {
 public:
  virtual void moved(Movable& actor) = 0;

 protected:
  ~MovableIndex() = default;
};

// Tiles still to walk, first in first out; a tile is queued at most once.
class MoveQueue {
 public:
  void addPoint(GridPosition p);
  void addPoints(const std::vector<GridPosition>& ps) {
    for (const auto& p : ps) addPoint(p);
  }
  void setTo(const std::vector<GridPosition>& ps);
  bool setFromPoints(const std::vector<GridPosition>& ps);
  void clear();
  // Drops the first tile (the step just finished or refused).
  void popFirst();
  // Keeps only the first tile.
  void keepFirstOnly();
  GridPosition first() const { return _points.front(); }
  GridPosition last() const { return _points.back(); }
  bool isEmpty() const { return _points.empty(); }
  bool isNotEmpty() const { return !_points.empty(); }
  size_t length() const { return _points.size(); }
  bool contains(GridPosition p) const { return _queued.count(p) != 0; }

 private:
  std::deque<GridPosition> _points;
  std::unordered_set<GridPosition> _queued;
};

struct GridStepResult {
  bool arrived = false;
  double leftover = 0;  // seconds left of dt after arrival
  double x = 0, y = 0;
};

struct GridStepMotion {
  // Diagonal steps walk at three quarters of the speed.
  static GridStepResult advance(double targetX, double targetY, double dt, double speed, double x, double y);
  static double clampVisualWalkSpeed(double speed);
};

// The sprite of an actor: an image cut into equal frames along one row, the
// walk cycle over them, and a mirrored look for walking left. A definition
// whose sheet is missing gets no sprite and draws a placeholder.
struct ActorSprite {
  std::shared_ptr<const engine::gfx::Image> sheet;
  double frameWidth = 16, frameHeight = 16;
  int64_t frameCount = 1;
  bool mirrorAtDraw = true;
};

// The loaded look of a catalogue creature, as the image loader builds it.
class ActorSpriteAnimation : public CreatureAnimation {
 public:
  explicit ActorSpriteAnimation(ActorSprite s) : sprite(std::move(s)) {}
  ActorSprite sprite;
};

class Movable : public engine::e2d::PositionComponent {
 public:
  static constexpr int64_t kDefaultMoveQueueMaxLen = 40;

  Movable(int64_t moveQueueMaxLen, int64_t creatureId, WorldManager* worldManager, int64_t tileX, int64_t tileY,
          double walkSpeed);
  ~Movable() override;

  void update(double dt) override;

  // ---- queueing
  void moveTo(int64_t x, int64_t y);
  void moveBy(int64_t dx, int64_t dy);
  virtual bool setPath(const std::vector<GridPosition>& path);
  virtual void cancelMovement();
  void clearMovementState();
  void setGridPositionAndWorldPosition(GridPosition tile, engine::e2d::Vector2 pixelPosition);

  // ---- simulation motion
  MotionSampleResult applyAuthoritativeMotionSample(const AuthoritativeMotionSample& sample);
  AuthoritativeMotionPose advanceAuthoritativeMotion(double dt);
  bool authoritativeMotionActive() const;
  bool hasMotionBuffer() const { return _motionBuffer != nullptr; }

  // ---- tile queries
  std::optional<GridPosition> reservedDestination() const;
  GridPosition claimedVisualOccupancyTile() const;
  GridPosition pathOrigin() const;

  // ---- facing
  void setDirection(GridPosition d);
  virtual bool faceLeft() const;
  GridPosition currentDirection() const { return _direction; }

  // ---- notifications
  using TileCallback = std::function<void(GridPosition)>;
  void notifyGridPositionChanged();
  void notifySpatialPositionChanged() {
    if (indexedBy) indexedBy->moved(*this);
  }
  void notifySpatialPositionChangedIfMoved(double prevX, double prevY) {
    if (position.x != prevX || position.y != prevY) notifySpatialPositionChanged();
  }

  // ---- sizes
  double spriteScale() const;
  double visualWidth() const;
  double visualHeight() const;
  double visualWidthOverhang() const;
  double visualOverhang() const;
  // Where `renderBody` draws the figure, in world pixels: its tile and what
  // the sprite reaches beyond it, up and to the left.
  engine::gfx::Rect bodyBox() const;
  // The body box over the whole step under way, from the tile it leaves to
  // the one it is headed to; the body box of one standing still. A figure
  // that strolls two tiles a second slips out of its own box between the
  // moment a player sees it and the moment the click lands.
  engine::gfx::Rect strideBox() const;
  bool anchorBottomRight() const;
  double damageHudLift() const { return damageHudLiftFor(visualWidth(), visualHeight()); }
  static double damageHudLiftFor(double width, double height);
  virtual double walkAnimReferenceSpeed() const;

  // ---- drawing
  virtual void renderBody(engine::gfx::Canvas& canvas) const;
  // A future that completes once the actor stands still (polled on the
  // executor), or after 30 s at the latest.
  engine::Future<void> waitForCharacterToStopMoving();

  // ---- overridable queries
  virtual std::optional<int64_t> lockedTeleportLevelAt(GridPosition) const { return std::nullopt; }
  // A queued step onto a blocked tile: true when the actor deals with it
  // (re-plans its route) and keeps its queue; false drops the step.
  virtual bool routeStepBlocked(GridPosition) { return false; }
  // A queued step onto a teleport the actor's level does not open.
  virtual void lockedLevel(int64_t) {}
  virtual bool followsAuthoritativeMotion() const { return false; }
  virtual void renderBodyUnderlay(engine::gfx::Canvas&) const {}
  virtual void renderBodyOverlay(engine::gfx::Canvas&) const {}

  // ---- state
  GridPosition gridPosition;
  int64_t creatureId;
  double walkSpeed;
  WorldManager* worldManager;
  int64_t moveQueueMaxLen;
  const CreatureData* creatureData = nullptr;
  // The drawn box without a catalogue look: one tile, and a hero's figure
  // (16 x 32 art, feet on its tile) sets its own.
  double defaultVisualWidth = 16, defaultVisualHeight = 16;
  MoveQueue moveQueue;
  // The actor's own sprite and walk cycle (a copy per actor).
  std::optional<ActorSprite> sprite;
  int64_t walkProgress = 0;  // hundredths of a cycle
  int64_t frameIndex = 0;
  bool mirroredStrip = false;  // the twin strip is shown (sheets that do not mirror at draw)
  // Its alpha is the actor's opacity, its colour filter its tint.
  engine::gfx::Paint paint = [] {
    engine::gfx::Paint p = engine::gfx::Paint::fill(engine::gfx::Color::white());
    p.antiAlias = false;
    return p;
  }();
  bool moving() const { return _moving; }
  double walkLinger() const { return _walkLinger; }

  // ---- hooks (the character, the world, the minimap)
  TileCallback stepFinished;
  TileCallback onGridPositionChanged;
  TileCallback stepStarted;
  bool doorPassing = false;
  // The index holding the actor, while one does (the creature manager's).
  MovableIndex* indexedBy = nullptr;

 protected:
  void _move(double dt, int chain = 0);
  void updateAnimation(double dt);
  void flipSprite();

 private:
  GridPosition _lastHorizontalFacing;
  GridPosition _stepOrigin;
  GridPosition _direction;
  bool _moving = false;
  double _walkLinger = 0;
  std::unique_ptr<AuthoritativeMotionBuffer> _motionBuffer;
  static constexpr int64_t kStopWaitPollMs = 50;
  void finishStopWait();
  engine::Timer _stopWaitTimer;
  std::optional<engine::Completer<void>> _stopWaitDone;
  int64_t _stopWaitPolls = 0;
};

// Tinted copies of actor sheets, one per sheet and colour filter, so that a
// stunned or tinted actor blits its frame like any other instead of running
// the filter over its sprite every frame.
struct TintedSheetCache {
  // The sheet with the filter applied to every pixel (made on first use).
  // The reference holds until the next call.
  static const engine::gfx::Image& tinted(const std::shared_ptr<const engine::gfx::Image>& sheet,
                                          const engine::gfx::ColorFilter& filter);
  // Copies made since the start of the process.
  static int64_t bakes();
  static void clear();
};

// The frames of a sprite sheet laid out in one row of equal cells.
inline engine::gfx::Rect actorFrameSource(const ActorSprite& s, int64_t frame) {
  return engine::gfx::Rect::fromLTWH(double(frame) * s.frameWidth, 0, s.frameWidth, s.frameHeight);
}

}  // namespace vorthune
