#pragma once
// Pointer events of the game layer and the roles components take to get them.
//
// A tap or drag is offered to the components under the pointer from front to
// back (the reverse of drawing order, children before their parent), each
// with the point in its own local space. Every handler gets it until one calls
// `stopPropagation`. The components that took a tap down get its up, cancel
// and long tap; those that took a drag start get its updates and end.
#include "platform/engine2d/vector2.h"

namespace engine::e2d {

struct PointerEventBase {
  int pointerId = 0;
  Vector2 canvasPosition;  // in the game view
  Vector2 localPosition;   // in the receiving component's space
  bool continuePropagation = true;
  bool handled = false;
  void stopPropagation() { continuePropagation = false; }
};

struct TapDownEvent : PointerEventBase {};
struct TapUpEvent : PointerEventBase {};
struct TapCancelEvent {
  int pointerId = 0;
};

struct DragStartEvent : PointerEventBase {};
struct DragUpdateEvent : PointerEventBase {
  Vector2 canvasDelta;
  Vector2 localDelta;
  Vector2 canvasStartPosition;  // where this update's move began
};
struct DragEndEvent {
  int pointerId = 0;
  Vector2 velocity;  // logical pixels per second, from the last moves
};
struct DragCancelEvent {
  int pointerId = 0;
};

class TapCallbacks {
 public:
  virtual ~TapCallbacks() = default;
  virtual void onTapDown(TapDownEvent&) {}
  virtual void onTapUp(TapUpEvent&) {}
  virtual void onTapCancel(TapCancelEvent&) {}
  // The pointer stayed down, without a drag, for the game's long-tap delay.
  virtual void onLongTapDown(TapDownEvent&) {}
};

class Game;

class DragCallbacks {
 public:
  virtual ~DragCallbacks() = default;
  virtual void onDragStart(DragStartEvent&) {}
  virtual void onDragUpdate(DragUpdateEvent&) {}
  virtual void onDragEnd(DragEndEvent&) {}
  virtual void onDragCancel(DragCancelEvent&) {}
  // Between a drag start this component took and that drag's end or cancel.
  bool isDragged() const { return _drags > 0; }

 private:
  friend class Game;
  int _drags = 0;
};

}  // namespace engine::e2d
