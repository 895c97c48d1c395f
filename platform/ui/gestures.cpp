/*
 * Turns pointer events into taps, double taps, long presses and drags, and into enter, exit and
 * hover for mouse regions. A detector box passes events to its recognizer, which joins an arena
 * for that pointer on the press. The arena names one winner and rejects the other members. A tap
 * is reported once the recognizer has both won and seen the release, in either order. For a given
 * pointer the arena expects its add() calls first, then close(), and sweep() last.
 */
#include "platform/ui/gestures.h"

#include <algorithm>

#include "platform/ui/ui_root.h"

namespace engine::ui {
namespace {
Duration nowTime() { return Executor::current().now(); }
}  // namespace

GestureRecognizer::~GestureRecognizer() {
  _longTimer.cancel();
  _singleTapTimer.cancel();
}

// The arena may still share ownership after the box is gone, so the recognizer is switched off
// instead of just released: with _disposed set, later events, verdicts and timers do nothing.
void GestureRecognizer::dispose() {
  _disposed = true;
  _longTimer.cancel();
  _singleTapTimer.cancel();
  callbacks = {};
}

// Ends one press only. _firstTapPending, _secondDown and _singleTapTimer are left alone because a
// double tap spans two presses, and winTap reads them after calling this.
void GestureRecognizer::reset() {
  _state = State::ready;
  _pointer = -1;
  _won = false;
  _upSeen = false;
  _tapDownSent = false;
  _longTimer.cancel();
}

// A handler for onTapDown alone does not claim the tap; such a recognizer withdraws on release and
// leaves the win to others.
bool GestureRecognizer::wantsThisTap() const {
  if (_buttons & 2) return bool(callbacks.onSecondaryTapUp);
  return callbacks.onTap || callbacks.onTapUp || callbacks.onDoubleTap;
}

void GestureRecognizer::handlePointer(GestureArena& arena, const PointerEvent& e, Offset local) {
  if (_disposed) return;
  Offset pos{e.x, e.y};
  switch (e.phase) {
    case PointerPhase::Down: {
      if (_state != State::ready) return;  // one pointer at a time
      _arena = &arena;
      _pointer = e.pointer;
      _buttons = e.buttons;
      _state = State::possible;
      _won = _upSeen = _tapDownSent = false;
      _downGlobal = _lastGlobal = pos;
      _downLocal = local;
      _lastMoveTime = nowTime();
      _velocity = {};
      // A primary press soon enough and close enough to the first tap may complete a double tap,
      // so the single-tap timer stops and this press decides. Otherwise the first tap is reported
      // now as a plain one.
      if (_firstTapPending) {
        bool inTime = nowTime() - _firstTapUpTime <= kDoubleTapTimeout;
        bool near = (pos - _firstTapPos).distance() <= kDoubleTapSlop;
        if (inTime && near && !(_buttons & 2)) {
          _secondDown = true;
          _singleTapTimer.cancel();
        } else {
          flushFirstTap();
        }
      }
      arena.add(e.pointer, shared_from_this());
      if (callbacks.wantsLongPress() && !(_buttons & 2)) {
        // A weak pointer, so a waiting timer does not keep the recognizer alive.
        std::weak_ptr<GestureRecognizer> w = weak_from_this();
        _longTimer = Executor::current().addTimer(kLongPressTimeout, [w] {
          if (auto s = w.lock()) s->onLongPressTimer();
        });
      }
      if (callbacks.onTapDown && !(_buttons & 2)) {
        _tapDownSent = true;
        callbacks.onTapDown({pos, local});
      }
      return;
    }
    case PointerPhase::Move: {
      if (e.pointer != _pointer) return;
      Duration t = nowTime();
      if (_state == State::dragging) {
        Offset delta = pos - _lastGlobal;
        double dt = double((t - _lastMoveTime).count()) / 1e6;
        // Velocity is taken before the delta is cut to the drag axis, so it keeps both components.
        // A move with no time elapsed leaves the last value. A step of 10 over a count of 20000
        // gives dt 0.02 and a velocity of 500.
        if (dt > 0) _velocity = delta * (1.0 / dt);
        _lastGlobal = pos;
        _lastMoveTime = t;
        if (callbacks.dragAxis == DragAxis::horizontal) delta.y = 0;
        if (callbacks.dragAxis == DragAxis::vertical) delta.x = 0;
        if (callbacks.onDragUpdate) callbacks.onDragUpdate({delta, pos, local});
        return;
      }
      if (_state != State::possible) return;
      Offset d = pos - _downGlobal;
      // Only movement along the drag axis counts towards starting a drag; with no fixed axis it is
      // the straight distance.
      double along = callbacks.dragAxis == DragAxis::horizontal ? std::abs(d.x)
                     : callbacks.dragAxis == DragAxis::vertical ? std::abs(d.y)
                                                                : d.distance();
      if (callbacks.wantsDrag() && along > kDragSlop) {
        // Set before accept(), whose acceptGesture call would otherwise still find a possible tap.
        _state = State::dragging;
        _longTimer.cancel();
        if (_secondDown) flushFirstTap();
        if (_tapDownSent && callbacks.onTapCancel) callbacks.onTapCancel();
        _tapDownSent = false;
        arena.accept(_pointer, this);
        // Accepting rejects the other members, and their callbacks may have disposed this
        // recognizer.
        if (_disposed) return;
        if (callbacks.onDragStart) callbacks.onDragStart({_downGlobal, _downLocal});
        // The same move is handled again as a drag. _lastGlobal is still the press position, so
        // the first update covers the whole way: pressed at x 100 and now at 130, it reports 30
        // and nothing is lost to the slop.
        return handlePointer(arena, e, local);
      }
      // Too far for a tap and not a drag. The rejection resets the recognizer, so later moves of
      // this pointer are ignored.
      if (d.distance() > kTapSlop) arena.reject(_pointer, this);
      return;
    }
    case PointerPhase::Up: {
      if (e.pointer != _pointer) return;
      _longTimer.cancel();
      if (_state == State::dragging) {
        Offset v = _velocity;
        // Reset before the callback, so the recognizer is ready for a new press by the time it
        // runs.
        reset();
        if (callbacks.onDragEnd) callbacks.onDragEnd({v});
        return;
      }
      if (_state == State::longPressed) {
        reset();
        if (callbacks.onLongPressEnd) callbacks.onLongPressEnd();
        return;
      }
      if (_state != State::possible) return;
      _upSeen = true;
      _upGlobal = pos;
      _upLocal = local;
      if (!wantsThisTap()) {
        arena.reject(_pointer, this);
      } else if (_won) {
        winTap();
      }
      return;
    }
    case PointerPhase::Cancel:
      if (e.pointer == _pointer) arena.reject(_pointer, this);
      return;
    default:
      return;
  }
}

void GestureRecognizer::acceptGesture(int) {
  if (_disposed) return;
  _won = true;
  if (_state == State::possible && _upSeen) winTap();
}

void GestureRecognizer::rejectGesture(int) {
  if (_disposed) return;
  // The state and the flag are saved because reset() clears them, and they decide which cancel
  // callback is due.
  State was = _state;
  bool sent = _tapDownSent;
  if (_secondDown) flushFirstTap();
  reset();
  if (was == State::possible && sent && callbacks.onTapCancel) callbacks.onTapCancel();
  if (was == State::dragging && callbacks.onDragCancel) callbacks.onDragCancel();
}

void GestureRecognizer::onLongPressTimer() {
  if (_disposed || _state != State::possible) return;
  // Changed before accept(), so winning the arena can't be taken for a tap, and the release will
  // end the long press.
  _state = State::longPressed;
  if (_secondDown) flushFirstTap();
  if (_tapDownSent && callbacks.onTapCancel) callbacks.onTapCancel();
  _tapDownSent = false;
  if (_arena) _arena->accept(_pointer, this);
  if (_disposed) return;
  if (callbacks.onLongPressStart) callbacks.onLongPressStart({_downGlobal, _downLocal});
  if (callbacks.onLongPress) callbacks.onLongPress();
}

void GestureRecognizer::flushFirstTap() {
  // A first tap whose second never came is a plain tap after all.
  bool pending = _firstTapPending;
  // Cleared before the callback, so the same first tap can't be reported twice.
  _firstTapPending = false;
  _secondDown = false;
  _singleTapTimer.cancel();
  if (pending && callbacks.onTap) callbacks.onTap();
}

// Needs both the win and the release. onTapUp fires for each primary tap at once, while onTap
// waits for the double-tap timeout if onDoubleTap is set.
void GestureRecognizer::winTap() {
  TapDetails d{_upGlobal, _upLocal};
  int buttons = _buttons;
  reset();
  if (buttons & 2) {
    if (callbacks.onSecondaryTapUp) callbacks.onSecondaryTapUp(d);
    return;
  }
  if (callbacks.onTapUp) callbacks.onTapUp(d);
  // onTapUp may have removed the box and so disposed this recognizer.
  if (_disposed) return;
  if (!callbacks.onDoubleTap) {
    if (callbacks.onTap) callbacks.onTap();
    return;
  }
  if (_secondDown) {
    _secondDown = false;
    _firstTapPending = false;
    callbacks.onDoubleTap();
    return;
  }
  // First of a possible pair: onTap is held back until the timer fires or a later press settles
  // it.
  _firstTapPending = true;
  _firstTapUpTime = nowTime();
  _firstTapPos = d.globalPosition;
  std::weak_ptr<GestureRecognizer> w = weak_from_this();
  _singleTapTimer = Executor::current().addTimer(kDoubleTapTimeout, [w] {
    auto s = w.lock();
    if (!s || s->_disposed || !s->_firstTapPending) return;
    if (s->_secondDown) return;  // a second press is down: it decides
    s->_firstTapPending = false;
    if (s->callbacks.onTap) s->callbacks.onTap();
  });
}

// ---------------------------------------------------------------- arena

void GestureArena::add(int pointer, std::shared_ptr<GestureRecognizer> r) {
  auto& e = _arenas[pointer];
  // Once close() has run, latecomers are turned away.
  if (!e.open) return;
  if (std::find(e.members.begin(), e.members.end(), r) == e.members.end()) e.members.push_back(std::move(r));
}

// Ends the joining phase. A lone member has no rival and wins immediately; with several, the
// contest stays open until one accepts, all but one withdraw, or sweep() decides.
void GestureArena::close(int pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  it->second.open = false;
  if (it->second.members.empty()) {
    _arenas.erase(it);
    return;
  }
  if (!it->second.winner && it->second.members.size() == 1) resolve(pointer, it->second, it->second.members.front());
}

void GestureArena::sweep(int pointer) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end()) return;
  // Taken out of the map before resolving, so callbacks find no entry for this pointer and can't
  // disturb the one being settled. Without a winner, the first member to have joined gets it.
  Entry e = std::move(it->second);
  _arenas.erase(it);
  if (!e.winner && !e.members.empty()) resolve(pointer, e, e.members.front());
}

void GestureArena::accept(int pointer, GestureRecognizer* r) {
  auto it = _arenas.find(pointer);
  if (it == _arenas.end() || it->second.winner) return;
  for (auto& m : it->second.members)
    if (m.get() == r) {
      // An owning copy, since resolve() replaces the member list that m refers into.
      auto keep = m;
      resolve(pointer, it->second, keep);
      return;
    }
}

void GestureArena::reject(int pointer, GestureRecognizer* r) {
  auto it = _arenas.find(pointer);
  std::shared_ptr<GestureRecognizer> keep;
  if (it != _arenas.end()) {
    auto& m = it->second.members;
    auto f = std::find_if(m.begin(), m.end(), [&](auto& x) { return x.get() == r; });
    if (f != m.end()) {
      keep = *f;
      m.erase(f);
    }
    // A winner can also withdraw, as when its drag is cancelled; the entry then has no winner.
    if (it->second.winner.get() == r) it->second.winner.reset();
  }
  // Called even when the entry is already gone, so the recognizer still resets. Its callbacks may
  // change the map, hence the new lookup after it.
  r->rejectGesture(pointer);
  it = _arenas.find(pointer);
  // With A and B in a closed arena, A leaving makes B the winner at once. While the arena is open,
  // this is left to close().
  if (it != _arenas.end() && !it->second.open && !it->second.winner && it->second.members.size() == 1)
    resolve(pointer, it->second, it->second.members.front());
}

bool GestureArena::isResolved(int pointer) const {
  auto it = _arenas.find(pointer);
  return it != _arenas.end() && it->second.winner != nullptr;
}

// The winner is recorded before callbacks run, so a loser that calls accept() is ignored. Losers
// hear first, which lets them cancel before the winner acts. Once the callbacks start, only local
// copies are used, because they may change the map that e lives in.
void GestureArena::resolve(int pointer, Entry& e, const std::shared_ptr<GestureRecognizer>& winner) {
  auto keep = winner;
  auto losers = e.members;
  e.winner = keep;
  e.members = {keep};
  for (auto& m : losers)
    if (m != keep) m->rejectGesture(pointer);
  keep->acceptGesture(pointer);
}

// ---------------------------------------------------------------- boxes

RenderGestureDetector::RenderGestureDetector() : recognizer(std::make_shared<GestureRecognizer>()) {}

RenderGestureDetector::~RenderGestureDetector() { recognizer->dispose(); }

bool RenderGestureDetector::hitTest(HitTestResult& result, Offset local) {
  if (!contains(size(), local)) return false;
  bool hitChild = hitTestChildren(result, local);
  // Children are tested first, so they are added before this box. With deferToChild it joins only
  // if a child was hit; opaque joins and reports a hit; other behaviors join but report only a
  // child's hit.
  if (hitChild || behavior != HitBehavior::deferToChild) result.add(this);
  return hitChild || behavior == HitBehavior::opaque;
}

void RenderGestureDetector::handleEvent(const PointerEvent& e, Offset local) {
  if (!element() || !element()->rootOrNull()) return;
  recognizer->handlePointer(element()->root().gestures(), e, local);
}

std::unique_ptr<RenderBox> GestureDetector::createRenderBox() const {
  return std::make_unique<RenderGestureDetector>();
}

void GestureDetector::updateRenderBox(RenderBox& box) const {
  auto& b = static_cast<RenderGestureDetector&>(box);
  // Only the callbacks are replaced. The recognizer stays, so a gesture in progress carries on
  // with the new ones.
  b.recognizer->callbacks = callbacks;
  b.behavior = behavior;
}

bool RenderPointerListener::hitTest(HitTestResult& result, Offset local) {
  if (!contains(size(), local)) return false;
  bool hitChild = hitTestChildren(result, local);
  if (hitChild || behavior != HitBehavior::deferToChild) result.add(this);
  return hitChild || behavior == HitBehavior::opaque;
}

void RenderPointerListener::handleEvent(const PointerEvent& e, Offset local) {
  switch (e.phase) {
    case PointerPhase::Down: if (callbacks.onDown) callbacks.onDown(e, local); break;
    case PointerPhase::Move: if (callbacks.onMove) callbacks.onMove(e, local); break;
    case PointerPhase::Up: if (callbacks.onUp) callbacks.onUp(e, local); break;
    case PointerPhase::Cancel: if (callbacks.onCancel) callbacks.onCancel(e, local); break;
    default: break;
  }
}

bool RenderPointerListener::handleScroll(const PointerEvent& e, Offset local) {
  // False when no callback is set, so the scroll counts as unused here.
  return callbacks.onScroll && callbacks.onScroll(e, local);
}

bool RenderMouseRegion::hitTest(HitTestResult& result, Offset local) {
  if (!contains(size(), local)) return false;
  bool hitChild = hitTestChildren(result, local);
  // Joins whatever its children report; opaque affects only the returned value.
  result.add(this);
  return hitChild || opaque;
}

// Compares the regions under the pointer with those of the last call. Moving from A to B inside P
// exits A, enters B, then hovers B and P in path order. The shared handles keep the callbacks
// reachable even if one of them removes a box.
void MouseTracker::update(const HitTestResult& hits, Offset global) {
  std::vector<std::pair<std::shared_ptr<MouseRegionHandle>, Offset>> now;
  for (auto& entry : hits.path())
    if (auto* r = dynamic_cast<RenderMouseRegion*>(entry.box)) now.emplace_back(r->handle, entry.toLocal.apply(global));
  auto isIn = [&](const std::shared_ptr<MouseRegionHandle>& h) {
    return std::any_of(now.begin(), now.end(), [&](auto& p) { return p.first == h; });
  };
  std::vector<std::shared_ptr<MouseRegionHandle>> exited;
  std::vector<std::weak_ptr<MouseRegionHandle>> next;
  for (auto& w : _inside) {
    auto h = w.lock();
    // A handle without a box belongs to a region that is gone, so it gets no exit call.
    if (!h || !h->box) continue;
    if (!isIn(h)) exited.push_back(h);
  }
  std::vector<std::shared_ptr<MouseRegionHandle>> before;
  for (auto& w : _inside)
    if (auto h = w.lock()) before.push_back(h);
  for (auto& p : now) next.push_back(p.first);
  // Stored before the callbacks run, so a nested call works from the new set.
  _inside = std::move(next);
  for (auto& h : exited)
    if (h->callbacks.onExit) h->callbacks.onExit({});
  for (auto& [h, local] : now) {
    bool was = std::find(before.begin(), before.end(), h) != before.end();
    if (!was && h->callbacks.onEnter) h->callbacks.onEnter(local);
    if (h->callbacks.onHover) h->callbacks.onHover(local);
  }
}

void MouseTracker::clear() {
  // Moved out first, so a callback that comes back here finds the list empty and no exit is sent
  // twice.
  auto inside = std::move(_inside);
  _inside.clear();
  for (auto& w : inside)
    if (auto h = w.lock())
      if (h->box && h->callbacks.onExit) h->callbacks.onExit({});
}

}  // namespace engine::ui
