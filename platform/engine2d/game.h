#pragma once
// The root of a component tree: owns the world and its camera, runs the
// lifecycle passes and the frame loop, and dispatches input.
//
// The host (the game view, or a test) attaches the game with the view's size,
// then calls `tick` with each frame's time, `renderTree` with the view's
// canvas, and `handlePointer` / `handleKey` with the view's input.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/engine2d/camera.h"
#include "platform/engine2d/events.h"
#include "platform/engine2d/keyboard.h"
#include "platform/runtime/executor.h"

namespace engine::e2d {

class Game : public Component {
 public:
  // A world and a camera are made when none are given; the camera shows the world.
  explicit Game(std::shared_ptr<World> world = nullptr, std::shared_ptr<Camera> camera = nullptr);
  ~Game() override;

  World& world() const { return *_world; }
  Camera& camera() const { return *_camera; }
  const std::shared_ptr<World>& worldPtr() const { return _world; }
  const std::shared_ptr<Camera>& cameraPtr() const { return _camera; }

  // ---- host side
  // Joins the host with the view's size: the game loads (once) and mounts
  // at the next pass. Detaching unmounts the whole tree.
  void attach(Vector2 size);
  void detach();
  bool isAttached() const { return _attached; }
  void resize(Vector2 size) { onGameResize(size); }
  Vector2 size() const { return _size; }
  bool hasSize() const { return _hasSize; }

  // One frame: pending adds and removes, then (once mounted) the update of
  // the tree with dt, then the changes that update asked for.
  void tick(double dt);
  // Applies pending mounts, removals and re-sorts now.
  void processLifecycleEvents();

  // Seconds until the next step of what the game draws on a clock of its
  // own (a drift that moves a few times a second), as of the last tick;
  // none when nothing it draws steps so. A view whose frames between two
  // steps showed nothing new lets the frames before the next step pass.
  virtual std::optional<double> nextDrawStep() const { return std::nullopt; }
  // Whether the last tick reached such a step, or the game has none: what
  // moves on a clock of its own in a still view (a bobbing marker, a
  // readout) changes its picture only then, so that the frames between two
  // steps show nothing new and the view may let them pass.
  bool atDrawStep() const { return _atDrawStep; }
  // A tick of `dt` that left `after` seconds to the next step, `before` it
  // began, reached one: without a step the wait shrinks by dt, and a step
  // lengthens it again. No steps on either side reads as one.
  static bool reachedDrawStep(std::optional<double> before, std::optional<double> after, double dt);
  // How much of the time before this tick the view let pass on purpose:
  // not a late frame (a judge of frame times leaves it out). Set by the view.
  double restedBeforeTick = 0;

  // The longest frame time the tree is updated with; unset by default. A
  // longer frame is updated with this value; a non-number passes unchanged.
  std::optional<double> maxFrameTime;
  static double clampFrameTime(double dt, double max) { return dt > max ? max : dt; }

  // ---- input (coordinates in logical pixels of the game view)
  // True when a component took the event.
  bool handlePointer(const PointerEvent& event);
  // True when a handler stopped the key (it is then handled); false leaves
  // it to the UI around the game view.
  bool handleKey(const KeyboardEvent& event);
  // The view lost the focus: every held key is released.
  void clearHeldKeys();
  const KeySet& keysPressed() const { return _keysPressed; }

  double longTapDelay = 0.3;  // seconds
  double dragSlop = 18;       // logical pixels before a press becomes a drag

  // Components under a game-view point, front to back, with the point in
  // each one's local space.
  struct Hit {
    Component* component;
    Vector2 local;
  };
  std::vector<Hit> componentsAtPoint(Vector2 screen);
  // A game-view point in the local space of `c` (through the camera for a
  // world subtree); nothing when c is not in this game or a transform is singular.
  std::optional<Vector2> screenToLocal(const Component& c, Vector2 screen) const;

  // A component's load failed; by default a line on stderr.
  virtual void onLoadError(Component& component, std::exception_ptr error);
  static void reportLoadError(Component& component, std::exception_ptr error);

  // The game's own update drives the tree: an override that calls
  // `Game::update(dt)` decides what dt the children see.
  void update(double dt) override { updateChildren(dt); }
  void updateTree(double dt) override { update(dt); }
  // Stores the size and passes it to every mounted component.
  void onGameResize(Vector2 size) override;

 private:
  friend class Component;
  struct PointerTrack {
    Vector2 down, last;
    Duration lastTime{0};
    Vector2 velocity;
    std::vector<std::weak_ptr<Component>> tapReceivers;
    std::vector<std::weak_ptr<Component>> dragReceivers;
    bool dragging = false;
    Timer longTap;
  };
  void compactChildren(Component& parent);
  void collectAt(Component& c, Vector2 local, std::vector<Hit>& out);
  void pointerDown(int id, Vector2 p, Duration t);
  void pointerMove(int id, Vector2 p, Duration t);
  void pointerUp(int id, Vector2 p);
  void pointerCancel(int id);
  void startDrag(int id, PointerTrack& track);
  void finishDrag(int id, PointerTrack& track, bool cancelled);
  void fireLongTap(int id);
  void cancelTap(int id, PointerTrack& track);

  std::shared_ptr<World> _world;
  std::shared_ptr<Camera> _camera;
  bool _attached = false;
  bool _hasSize = false;
  bool _processing = false;
  Vector2 _size;
  std::vector<Ptr> _addQueue;
  std::vector<Ptr> _removeQueue;
  std::vector<Ptr> _sortQueue;
  // processLifecycleEvents' own lists, kept with their room.
  std::vector<Ptr> _removing, _adding, _waiting, _sorting;
  std::vector<Component*> _touchedParents;
  std::map<int, PointerTrack> _pointers;
  KeySet _keysPressed;
  bool _lastPointerTaken = false;
  bool _atDrawStep = true;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace engine::e2d
