#pragma once
// Gestures. Every detector under a pointer-down joins that pointer's arena;
// one wins: a drag once the pointer passes the slop, a long press after
// 500 ms held still, otherwise on release the innermost detector that wants
// a tap. With a double-tap handler a tap waits 300 ms for a second one.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/embed/app_root.h"
#include "platform/runtime/executor.h"
#include "platform/ui/geometry.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

inline constexpr double kTapSlop = 18;
inline constexpr double kDragSlop = 4;
inline constexpr Duration kDoubleTapTimeout = milliseconds(300);
inline constexpr Duration kLongPressTimeout = milliseconds(500);
inline constexpr double kDoubleTapSlop = 100;

struct TapDetails {
  Offset globalPosition, localPosition;
};
struct DragStartDetails {
  Offset globalPosition, localPosition;
};
struct DragUpdateDetails {
  Offset delta;  // since the previous update
  Offset globalPosition, localPosition;
};
struct DragEndDetails {
  Offset velocity;  // pixels per second
};

enum class DragAxis { none, free, horizontal, vertical };
enum class HitBehavior { deferToChild, opaque, translucent };

struct GestureCallbacks {
  std::function<void(const TapDetails&)> onTapDown;
  std::function<void(const TapDetails&)> onTapUp;
  std::function<void()> onTap;
  std::function<void()> onTapCancel;
  std::function<void()> onDoubleTap;
  std::function<void(const TapDetails&)> onLongPressStart;
  std::function<void()> onLongPress;
  std::function<void()> onLongPressEnd;
  std::function<void(const TapDetails&)> onSecondaryTapUp;  // right button
  DragAxis dragAxis = DragAxis::none;
  std::function<void(const DragStartDetails&)> onDragStart;
  std::function<void(const DragUpdateDetails&)> onDragUpdate;
  std::function<void(const DragEndDetails&)> onDragEnd;
  std::function<void()> onDragCancel;
  bool wantsTap() const { return onTap || onTapUp || onDoubleTap || onSecondaryTapUp; }
  bool wantsDrag() const { return dragAxis != DragAxis::none; }
  bool wantsLongPress() const { return bool(onLongPress) || bool(onLongPressStart); }
};

class GestureArena;

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  GestureRecognizer() = default;
  ~GestureRecognizer();
  GestureCallbacks callbacks;
  // Called by its box for the events of the pointers it is on the path of.
  void handlePointer(GestureArena& arena, const PointerEvent& e, Offset local);
  // The arena's verdicts.
  void acceptGesture(int pointer);
  void rejectGesture(int pointer);
  // No more callbacks once the detector is gone.
  void dispose();

 private:
  enum class State { ready, possible, dragging, longPressed };
  void reset();
  void onLongPressTimer();
  void winTap();
  void flushFirstTap();
  bool wantsThisTap() const;
  GestureArena* _arena = nullptr;
  State _state = State::ready;
  int _pointer = -1;
  int _buttons = 0;
  bool _won = false;
  bool _upSeen = false;
  bool _disposed = false;
  Offset _downGlobal, _lastGlobal, _upGlobal;
  Offset _downLocal, _upLocal;
  bool _tapDownSent = false;
  Duration _lastMoveTime{0};
  Offset _velocity;
  Timer _longTimer;
  // Double tap: the first tap waits here.
  Timer _singleTapTimer;
  bool _firstTapPending = false;
  bool _secondDown = false;
  Duration _firstTapUpTime{0};
  Offset _firstTapPos;
};

class GestureArena {
 public:
  void add(int pointer, std::shared_ptr<GestureRecognizer> r);
  // After the down event reached every box of its path.
  void close(int pointer);
  // After the up event: the first member still in wins.
  void sweep(int pointer);
  void accept(int pointer, GestureRecognizer* r);
  void reject(int pointer, GestureRecognizer* r);
  bool isResolved(int pointer) const;

 private:
  struct Entry {
    std::vector<std::shared_ptr<GestureRecognizer>> members;
    bool open = true;
    bool sweepPending = false;
    std::shared_ptr<GestureRecognizer> winner;
  };
  void resolve(int pointer, Entry& e, const std::shared_ptr<GestureRecognizer>& winner);
  std::map<int, Entry> _arenas;
};

// A box that sends its pointer events to a gesture recognizer.
class RenderGestureDetector : public RenderBox {
 public:
  RenderGestureDetector();
  ~RenderGestureDetector() override;
  HitBehavior behavior = HitBehavior::deferToChild;
  std::shared_ptr<GestureRecognizer> recognizer;
  bool hitTest(HitTestResult& result, Offset local) override;
  void handleEvent(const PointerEvent& e, Offset local) override;
};

class GestureDetector : public SingleChildBoxView {
 public:
  GestureDetector(V c, GestureCallbacks cb, HitBehavior b = HitBehavior::deferToChild)
      : callbacks(std::move(cb)), behavior(b) {
    child = std::move(c);
  }
  GestureCallbacks callbacks;
  HitBehavior behavior;
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& box) const override;
};

inline V gestureDetector(V child, GestureCallbacks cb, HitBehavior b = HitBehavior::deferToChild) {
  return make<GestureDetector>(std::move(child), std::move(cb), b);
}
inline V onTap(V child, std::function<void()> tap, HitBehavior b = HitBehavior::opaque) {
  GestureCallbacks cb;
  cb.onTap = std::move(tap);
  return gestureDetector(std::move(child), std::move(cb), b);
}

// Raw pointer events, without the arena.
struct PointerCallbacks {
  std::function<void(const PointerEvent&, Offset local)> onDown, onMove, onUp, onCancel;
  std::function<bool(const PointerEvent&, Offset local)> onScroll;
};

class RenderPointerListener : public RenderBox {
 public:
  PointerCallbacks callbacks;
  HitBehavior behavior = HitBehavior::deferToChild;
  bool hitTest(HitTestResult& result, Offset local) override;
  void handleEvent(const PointerEvent& e, Offset local) override;
  bool handleScroll(const PointerEvent& e, Offset local) override;
};

class PointerListener : public SingleChildBoxView {
 public:
  PointerListener(V c, PointerCallbacks cb, HitBehavior b = HitBehavior::deferToChild)
      : callbacks(std::move(cb)), behavior(b) {
    child = std::move(c);
  }
  PointerCallbacks callbacks;
  HitBehavior behavior;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderPointerListener>(); }
  void updateRenderBox(RenderBox& box) const override {
    auto& b = static_cast<RenderPointerListener&>(box);
    b.callbacks = callbacks;
    b.behavior = behavior;
  }
};

// Hover: enter, move and exit of the mouse over a box.
struct MouseCallbacks {
  std::function<void(Offset local)> onEnter, onHover, onExit;
};

struct MouseRegionHandle {
  MouseCallbacks callbacks;
  RenderBox* box = nullptr;
};

class RenderMouseRegion : public RenderBox {
 public:
  RenderMouseRegion() : handle(std::make_shared<MouseRegionHandle>()) { handle->box = this; }
  ~RenderMouseRegion() override { handle->box = nullptr; }
  std::shared_ptr<MouseRegionHandle> handle;
  bool opaque = false;
  bool hitTest(HitTestResult& result, Offset local) override;
};

class MouseRegion : public SingleChildBoxView {
 public:
  MouseRegion(V c, MouseCallbacks cb) : callbacks(std::move(cb)) { child = std::move(c); }
  MouseCallbacks callbacks;
  bool opaque = false;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderMouseRegion>(); }
  void updateRenderBox(RenderBox& box) const override {
    auto& b = static_cast<RenderMouseRegion&>(box);
    b.handle->callbacks = callbacks;
    b.opaque = opaque;
  }
};
inline V mouseRegion(V child, MouseCallbacks cb) { return make<MouseRegion>(std::move(child), std::move(cb)); }

// Tracks which mouse regions the pointer is over.
class MouseTracker {
 public:
  void update(const HitTestResult& hits, Offset global);
  void clear();

 private:
  std::vector<std::weak_ptr<MouseRegionHandle>> _inside;
};

}  // namespace engine::ui
