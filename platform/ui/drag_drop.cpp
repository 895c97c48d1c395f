/*
 * Carries a value from a draggable view to the target under the pointer. The source's gesture
 * callbacks drive the drag: _start() puts the feedback in the overlay, _move() follows the
 * pointer, and _finish() ends it for a drop, a cancel or disposal. On each move dragTargetAt()
 * hit-tests the tree, and the source tells the old target that the drag left and the new one that
 * it entered. Targets answer through callbacks that DragTargetState places on its render box.
 * Those callbacks and the feedback builder can be held after their state is gone, so they check a
 * mounted flag first.
 */
#include "platform/ui/drag_drop.h"

#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

bool RenderDragTarget::hitTest(HitTestResult& result, Offset local) {
  if (!contains(size(), local)) return false;
  // Children go into the result first, so the path lists inner targets before outer ones;
  // dragTargetAt() relies on that order.
  const bool hitChild = hitTestChildren(result, local);
  result.add(this);
  return hitChild;
}

void DragTargetBox::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderDragTarget&>(box);
  b.accepts = accepts;
  b.hover = hover;
  b.drop = drop;
}

RenderDragTarget* dragTargetAt(UiRoot& root, Offset global, const DragPayload& payload) {
  HitTestResult hits = root.hitTest(global);
  for (const auto& entry : hits.path()) {
    // Checked before entry.box is touched, as the box may be gone. A target that refuses the
    // payload does not end the search, so one further out can still take it.
    if (!entry.alive()) continue;
    if (auto* t = dynamic_cast<RenderDragTarget*>(entry.box))
      if (t->accepts && t->accepts(payload)) return t;
  }
  return nullptr;
}

namespace {

class DragTargetState : public ViewState<DragTargetView> {
 public:
  V build(BuildContext& c) override {
    auto box = make<DragTargetBox>();
    auto flag = mountedFlag();
    box->accepts = [this, flag](const DragPayload& p) { return *flag && view().accepts && view().accepts(p); };
    box->hover = [this, flag](const DragPayload* p) {
      if (!*flag) return;
      setState([&] {
        _hovering = p != nullptr;
        // Copied because the pointer belongs to the source; the builder is handed the address of
        // this copy.
        if (p) _payload = *p;
        else _payload = {};
      });
    };
    box->drop = [this, flag](const DragPayload& p) {
      if (!*flag) return;
      // Hovering is cleared here because a drop is not followed by a leave call. onAccept runs
      // after that, with the target already back in its idle state.
      setState([&] {
        _hovering = false;
        _payload = {};
      });
      if (view().onAccept) view().onAccept(p);
    };
    box->child = view().builder ? view().builder(c, _hovering ? &_payload : nullptr) : nullptr;
    return box;
  }

 private:
  bool _hovering = false;
  DragPayload _payload;
};

// The view the feedback entry shows: the feedback at the pointer, never hit.
class DragFeedbackPlace : public StatelessView {
 public:
  DragFeedbackPlace(V f, Offset at) : feedback(std::move(f)), topLeft(at) {}
  V feedback;
  Offset topLeft;
  V build(BuildContext&) const override {
    return ignorePointer(stack({positioned({topLeft.x, topLeft.y, NAN, NAN, NAN, NAN}, feedback)}));
  }
};

class DraggableState : public ViewState<DraggableView> {
 public:
  // A source removed in mid-drag still takes its feedback away and reports onDragEnd(false), but
  // must not ask for a rebuild.
  void dispose() override { _finish(false, false); }

  V build(BuildContext&) override {
    GestureCallbacks cb;
    cb.dragAxis = DragAxis::free;
    cb.onDragStart = [this](const DragStartDetails& d) { _start(d); };
    cb.onDragUpdate = [this](const DragUpdateDetails& d) { _move(d.globalPosition); };
    cb.onDragEnd = [this](const DragEndDetails&) { _finish(true, true); };
    cb.onDragCancel = [this] { _finish(false, true); };
    V shown = _dragging && view().childWhenDragging ? view().childWhenDragging : view().child;
    return gestureDetector(shown, std::move(cb), HitBehavior::opaque);
  }

 private:
  void _start(const DragStartDetails& d) {
    // Ends a drag that is still open; does nothing otherwise.
    _finish(false, true);
    _dragging = true;
    _grab = d.localPosition;
    _pointer = d.globalPosition;
    _target = nullptr;
    _targetLife.reset();
    // Without a navigator there is no feedback, but the drag itself works the same.
    if (auto* nav = Navigator::maybeOf(context())) {
      _entry = std::make_shared<OverlayEntry>([this, flag = mountedFlag()](BuildContext&) -> V {
        if (!*flag) return nullptr;
        const V& f = view().feedback ? view().feedback : view().child;
        // Grabbed at (10, 5) with the pointer at (200, 100), the feedback sits at (190, 95). The
        // pointer is read at build time, so a move needs just a rebuild of the entry.
        return make<DragFeedbackPlace>(f, Offset{_pointer.x - _grab.x, _pointer.y - _grab.y});
      });
      nav->insert(_entry);
    }
    setState();
    if (view().onDragStarted) view().onDragStarted();
    _updateTarget();
  }

  void _move(Offset global) {
    if (!_dragging) return;
    _pointer = global;
    if (_entry) _entry->markNeedsBuild();
    _updateTarget();
  }

  // _target may point to a destroyed box, so it is read through here. The liveness token also
  // tells a new box at the same address from the old one.
  RenderDragTarget* _liveTarget() const { return _target && !_targetLife.expired() ? _target : nullptr; }

  void _updateTarget() {
    auto* root = context().rootOrNull();
    RenderDragTarget* next = root ? dragTargetAt(*root, _pointer, view().payload) : nullptr;
    RenderDragTarget* current = _liveTarget();
    // Moves within one target stop here, so hover is called on enter and leave and not on every
    // move.
    if (next == current) return;
    if (current && current->hover) current->hover(nullptr);
    _target = next;
    _targetLife = next ? next->liveness() : std::weak_ptr<const int>();
    if (next && next->hover) next->hover(&view().payload);
  }

  // Drops on the hovered target when `drop`; always ends the drag once.
  void _finish(bool drop, bool rebuild) {
    if (!_dragging) return;
    // Cleared before any callback, so a nested call, such as dispose() during a drop, returns at
    // once and onDragEnd is not reported twice.
    _dragging = false;
    if (_entry) {
      _entry->remove();
      _entry.reset();
    }
    bool accepted = false;
    // Copied: the callbacks may rebuild this element with a new view.
    DragPayload payload = view().payload;
    auto onEnd = view().onDragEnd;
    if (RenderDragTarget* t = _liveTarget()) {
      if (drop && t->drop) {
        t->drop(payload);
        accepted = true;
      } else if (t->hover) {
        // A drag that ends without a drop must still send the leave call, or the target would go
        // on showing its hover state.
        t->hover(nullptr);
      }
    }
    _target = nullptr;
    _targetLife.reset();
    if (rebuild) setState();
    if (onEnd) onEnd(accepted);
  }

  bool _dragging = false;
  Offset _grab, _pointer;
  std::shared_ptr<OverlayEntry> _entry;
  RenderDragTarget* _target = nullptr;
  std::weak_ptr<const int> _targetLife;
};

}  // namespace

std::unique_ptr<ViewStateBase> DragTargetView::createState() const { return std::make_unique<DragTargetState>(); }
std::unique_ptr<ViewStateBase> DraggableView::createState() const { return std::make_unique<DraggableState>(); }

}  // namespace engine::ui
