// Pointer gestures (tap, long tap, drag) and keys, dispatched into the tree.
#include <cmath>

#include "platform/engine2d/game.h"

namespace engine::e2d {

namespace {
// Duration counts microseconds here, so a count of 250000 gives 0.25.
double seconds(Duration d) { return static_cast<double>(d.count()) / 1e6; }

// Walks a copy, so a handler may change the original list. Each entry is locked for its own call,
// which keeps that component alive through its handler; destroyed ones are skipped. A false from
// `fn` ends the walk.
template <class Fn>
void forEachLive(std::vector<std::weak_ptr<Component>>& list, Fn&& fn) {
  auto copy = list;
  for (auto& w : copy) {
    if (auto c = w.lock()) {
      if (!fn(*c)) break;
    }
  }
}
}  // namespace

// Each phase function leaves its answer in `_lastPointerTaken`, which is returned at the end.
// Phases that return early leave the previous answer untouched.
bool Game::handlePointer(const PointerEvent& e) {
  if (!_mounted) return false;
  Vector2 p{e.x, e.y};
  if (!p.isFinite()) return false;
  switch (e.phase) {
    case PointerPhase::Down:
      // Secondary and middle buttons are not taps.
      if (e.buttons != 0 && (e.buttons & 1) == 0) return false;
      pointerDown(e.pointer, p, e.timestamp);
      break;
    case PointerPhase::Move:
      pointerMove(e.pointer, p, e.timestamp);
      break;
    case PointerPhase::Up:
      pointerUp(e.pointer, p);
      break;
    case PointerPhase::Cancel:
      pointerCancel(e.pointer);
      break;
    case PointerPhase::Hover:
    case PointerPhase::Scroll:
      return false;
  }
  return _lastPointerTaken;
}

void Game::pointerDown(int id, Vector2 p, Duration t) {
  // A second down for a tracked id cancels the first press, so its receivers get their cancel
  // before the new track starts.
  if (_pointers.count(id)) pointerCancel(id);
  PointerTrack& track = _pointers[id];
  track.down = track.last = p;
  track.lastTime = t;

  TapDownEvent ev;
  ev.pointerId = id;
  ev.canvasPosition = p;
  bool anyDrag = false;
  for (const Hit& hit : componentsAtPoint(p)) {
    // Checked before the propagation test, so a draggable behind a component that stopped the tap
    // still counts towards `anyDrag`.
    if (dynamic_cast<DragCallbacks*>(hit.component)) anyDrag = true;
    auto* tap = dynamic_cast<TapCallbacks*>(hit.component);
    if (!tap || !ev.continuePropagation) continue;
    ev.localPosition = hit.local;
    tap->onTapDown(ev);
    ev.handled = true;
    track.tapReceivers.push_back(hit.component->weak_from_this());
  }
  _lastPointerTaken = ev.handled || anyDrag;
  if (!track.tapReceivers.empty()) {
    if (Executor* ex = Executor::currentOrNull()) {
      std::weak_ptr<bool> alive = _alive;
      auto delay = Duration(static_cast<int64_t>(std::max(0.0, longTapDelay) * 1e6));
      // The timer may outlive the game: `_alive` goes with it, the lock then fails and `this` is
      // not touched. The id is captured rather than the track, which may be erased by then.
      track.longTap = ex->addTimer(delay, [this, alive, id] {
        if (alive.lock()) fireLongTap(id);
      });
    }
  }
}

void Game::fireLongTap(int id) {
  auto it = _pointers.find(id);
  if (it == _pointers.end() || it->second.dragging) return;
  PointerTrack& track = it->second;
  TapDownEvent ev;
  ev.pointerId = id;
  ev.canvasPosition = track.last;
  forEachLive(track.tapReceivers, [&](Component& c) {
    auto local = screenToLocal(c, track.last);
    if (!local) return true;
    ev.localPosition = *local;
    if (auto* tap = dynamic_cast<TapCallbacks*>(&c)) tap->onLongTapDown(ev);
    ev.handled = true;
    return ev.continuePropagation;
  });
}

void Game::cancelTap(int id, PointerTrack& track) {
  track.longTap.cancel();
  TapCancelEvent ev{id};
  // Taken out before the handlers run, so the track holds no tap receivers afterwards and a later
  // up cannot reach them.
  auto receivers = std::move(track.tapReceivers);
  track.tapReceivers.clear();
  forEachLive(receivers, [&](Component& c) {
    if (auto* tap = dynamic_cast<TapCallbacks*>(&c)) tap->onTapCancel(ev);
    return true;
  });
}

// Hit-tests where the press began, not where the pointer is now, so a component keeps its drag
// even if the pointer left it while crossing the slop.
void Game::startDrag(int id, PointerTrack& track) {
  track.dragging = true;
  DragStartEvent ev;
  ev.pointerId = id;
  ev.canvasPosition = track.down;
  for (const Hit& hit : componentsAtPoint(track.down)) {
    auto* drag = dynamic_cast<DragCallbacks*>(hit.component);
    if (!drag) continue;
    ev.localPosition = hit.local;
    // Counted before the handler, so `isDragged()` is already true inside it. A count rather than
    // a flag, as several pointers can drag one component.
    drag->_drags++;
    drag->onDragStart(ev);
    ev.handled = true;
    track.dragReceivers.push_back(hit.component->weak_from_this());
    if (!ev.continuePropagation) break;
  }
}

void Game::pointerMove(int id, Vector2 p, Duration t) {
  auto it = _pointers.find(id);
  if (it == _pointers.end()) {
    _lastPointerTaken = false;
    return;
  }
  PointerTrack& track = it->second;
  if (!track.dragging) {
    // With a slop of 18, a press at (100, 100) moved to (110, 110) is about 14.1 away and stays a
    // tap; at (100, 120) it is 20 away and becomes a drag. That first update then carries the
    // whole delta (0, 20).
    if ((p - track.down).length() < dragSlop) {
      _lastPointerTaken = !track.tapReceivers.empty();
      return;
    }
    cancelTap(id, track);
    startDrag(id, track);
    track.last = track.down;
  }
  double dt = seconds(t - track.lastTime);
  Vector2 delta = p - track.last;
  // Two moves with the same timestamp keep the earlier velocity instead of dividing by zero.
  if (dt > 0) track.velocity = delta / dt;
  DragUpdateEvent ev;
  ev.pointerId = id;
  ev.canvasPosition = p;
  ev.canvasDelta = delta;
  ev.canvasStartPosition = track.last;
  Vector2 from = track.last;
  track.last = p;
  track.lastTime = t;
  forEachLive(track.dragReceivers, [&](Component& c) {
    // Both ends go through the component's current transform, so the local delta is in its own
    // units and leaves out any movement of the component itself. A component that left the game is
    // skipped.
    auto a = screenToLocal(c, from), b = screenToLocal(c, p);
    if (!a || !b) return true;
    ev.localPosition = *b;
    ev.localDelta = *b - *a;
    if (auto* drag = dynamic_cast<DragCallbacks*>(&c)) drag->onDragUpdate(ev);
    ev.handled = true;
    return ev.continuePropagation;
  });
  _lastPointerTaken = !track.dragReceivers.empty();
}

void Game::finishDrag(int id, PointerTrack& track, bool cancelled) {
  DragEndEvent end{id, track.velocity};
  DragCancelEvent cancel{id};
  forEachLive(track.dragReceivers, [&](Component& c) {
    if (auto* drag = dynamic_cast<DragCallbacks*>(&c)) {
      // Lowered before the end or cancel handler, so `isDragged()` is false there unless another
      // pointer still drags the component.
      if (drag->_drags > 0) drag->_drags--;
      if (cancelled) drag->onDragCancel(cancel); else drag->onDragEnd(end);
    }
    return true;
  });
}

void Game::pointerUp(int id, Vector2 p) {
  auto it = _pointers.find(id);
  if (it == _pointers.end()) {
    _lastPointerTaken = false;
    return;
  }
  // The track leaves the map before any handler runs, so code that looks the id up meanwhile finds
  // no press.
  PointerTrack track = std::move(it->second);
  _pointers.erase(it);
  track.longTap.cancel();
  if (track.dragging) {
    finishDrag(id, track, false);
    _lastPointerTaken = !track.dragReceivers.empty();
    return;
  }
  TapUpEvent ev;
  ev.pointerId = id;
  ev.canvasPosition = p;
  forEachLive(track.tapReceivers, [&](Component& c) {
    auto local = screenToLocal(c, p);
    ev.localPosition = local ? *local : Vector2{};
    if (auto* tap = dynamic_cast<TapCallbacks*>(&c)) tap->onTapUp(ev);
    ev.handled = true;
    return ev.continuePropagation;
  });
  _lastPointerTaken = !track.tapReceivers.empty();
}

void Game::pointerCancel(int id) {
  auto it = _pointers.find(id);
  if (it == _pointers.end()) {
    _lastPointerTaken = false;
    return;
  }
  PointerTrack track = std::move(it->second);
  _pointers.erase(it);
  if (track.dragging) {
    finishDrag(id, track, true);
  } else {
    cancelTap(id, track);
  }
  _lastPointerTaken = true;
}

// ---- keys

namespace {
// Front to back: later children first, the component itself last. A world does not render with its
// parent, so it is reached through the camera that shows it.
void collectKeyHandlers(Component& c, std::vector<std::weak_ptr<Component>>& out) {
  const auto& kids = c.children();
  for (size_t i = kids.size(); i-- > 0;) {
    Component& child = *kids[i];
    if (!child.isMounted()) continue;
    if (child.rendersWithParent()) collectKeyHandlers(child, out);
  }
  if (auto* cam = dynamic_cast<Camera*>(&c)) {
    if (World* w = cam->world(); w && w->isMounted()) collectKeyHandlers(*w, out);
  }
  if (dynamic_cast<KeyboardHandler*>(&c)) out.push_back(c.weak_from_this());
}
}  // namespace

bool Game::handleKey(const KeyboardEvent& event) {
  KeyboardEvent e = event;
  // A down for a key already held is passed on as a repeat.
  if (e.isDown() && _keysPressed.count(e.key)) e.type = KeyEventType::repeat;
  if (e.isUp()) {
    // An up without its down (the press began outside the view) is not ours.
    if (!_keysPressed.erase(e.key)) return false;
  } else {
    _keysPressed.insert(e.key);
  }
  // The held set is updated before this check, so it stays right while the game is not mounted.
  if (!_mounted) return false;
  std::vector<std::weak_ptr<Component>> handlers;
  collectKeyHandlers(*this, handlers);
  for (auto& w : handlers) {
    auto c = w.lock();
    // An earlier handler may have removed or destroyed this one.
    if (!c || !c->isMounted()) continue;
    if (!dynamic_cast<KeyboardHandler*>(c.get())->onKeyEvent(e, _keysPressed)) return true;
  }
  return false;
}

// Sends no key events. The late up of a cleared key is then refused by `handleKey`, and its next
// down counts as a fresh press.
void Game::clearHeldKeys() { _keysPressed.clear(); }

}  // namespace engine::e2d
