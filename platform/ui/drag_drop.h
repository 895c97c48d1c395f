#pragma once
// Typed drag and drop. A Draggable<T> carries one value of T. Once its
// pointer passes the drag slop the value is in flight: a feedback view follows
// the pointer in the navigator's overlay (keeping the point at which it was
// grabbed), and the source shows `childWhenDragging`. The deepest
// DragTarget<T> under the pointer that wants the value is the hovered one; its
// builder sees the value while it hovers, and it gets the value on release.
// Targets of another type never see the drag. The feedback takes no pointer
// events, so it never hides the targets below it.
#include <any>
#include <functional>
#include <memory>
#include <typeindex>
#include <utility>

#include "platform/ui/element.h"
#include "platform/ui/gestures.h"
#include "platform/ui/render_box.h"

namespace engine::ui {

// ---------------------------------------------------------------- untyped core

// The value in flight; targets compare its type before they look at it.
struct DragPayload {
  std::any value;
  std::type_index type = typeid(void);
};

// The box a target puts around its child; the drag finds it by hit testing.
class RenderDragTarget : public RenderBox {
 public:
  std::function<bool(const DragPayload&)> accepts;
  // Enter (the payload) and leave (null).
  std::function<void(const DragPayload*)> hover;
  std::function<void(const DragPayload&)> drop;
  // In the hit path wherever the point lies inside it, without taking the
  // hit from the boxes behind it.
  bool hitTest(HitTestResult& result, Offset local) override;
};

class DragTargetBox : public SingleChildBoxView {
 public:
  std::function<bool(const DragPayload&)> accepts;
  std::function<void(const DragPayload*)> hover;
  std::function<void(const DragPayload&)> drop;
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderDragTarget>(); }
  void updateRenderBox(RenderBox& box) const override;
};

class DraggableView : public StatefulView {
 public:
  DragPayload payload;
  V child;
  V feedback;           // null: the child itself follows the pointer
  V childWhenDragging;  // null: the child stays as it is
  std::function<void()> onDragStarted;
  // Once per drag: whether a target took the value.
  std::function<void(bool accepted)> onDragEnd;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class DragTargetView : public StatefulView {
 public:
  std::function<bool(const DragPayload&)> accepts;
  std::function<void(const DragPayload&)> onAccept;
  // `hovering` is the payload of a drag over this target that it would take.
  std::function<V(BuildContext&, const DragPayload* hovering)> builder;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The deepest target under `global` that takes the payload, or null.
RenderDragTarget* dragTargetAt(UiRoot& root, Offset global, const DragPayload& payload);

// ---------------------------------------------------------------- typed forms

template <class T>
struct DraggableOptions {
  V feedback;
  V childWhenDragging;
  std::function<void()> onDragStarted;
  std::function<void(bool accepted)> onDragEnd;
};

template <class T>
V draggable(T data, V child, DraggableOptions<T> o = {}) {
  auto v = make<DraggableView>();
  v->payload = DragPayload{std::any(std::move(data)), typeid(T)};
  v->child = std::move(child);
  v->feedback = std::move(o.feedback);
  v->childWhenDragging = std::move(o.childWhenDragging);
  v->onDragStarted = std::move(o.onDragStarted);
  v->onDragEnd = std::move(o.onDragEnd);
  return v;
}

template <class T>
struct DragTargetOptions {
  // Null: every value of T is taken.
  std::function<bool(const T&)> onWillAccept;
  std::function<void(const T&)> onAccept;
};

template <class T>
V dragTarget(std::function<V(BuildContext&, const T* hovering)> builder, DragTargetOptions<T> o = {}) {
  auto v = make<DragTargetView>();
  auto will = std::move(o.onWillAccept);
  v->accepts = [will](const DragPayload& p) {
    if (p.type != typeid(T)) return false;
    const T* value = std::any_cast<T>(&p.value);
    return value && (!will || will(*value));
  };
  auto accept = std::move(o.onAccept);
  v->onAccept = [accept](const DragPayload& p) {
    if (const T* value = std::any_cast<T>(&p.value); value && accept) accept(*value);
  };
  v->builder = [b = std::move(builder)](BuildContext& c, const DragPayload* p) {
    return b(c, p ? std::any_cast<T>(&p->value) : nullptr);
  };
  return v;
}

}  // namespace engine::ui
