/*
 * Runs callbacks from a list that may change under the loop. While a notification runs, removal
 * only blanks a callback, so indices stay put, and the outermost pass erases the blanks when it
 * ends. Nested passes share a depth count and chain their stack flags, so that each learns when a
 * callback destroyed the notifier.
 */
#include "platform/ui/notifier.h"

#include <algorithm>

namespace engine::ui {

ChangeNotifier::~ChangeNotifier() {
  if (_aliveFlag) *_aliveFlag = false;
}

ListenerId ChangeNotifier::addListener(std::function<void()> fn) {
  // Id 0 means not registered; real ids start at 1, so removing 0 matches nothing.
  if (_disposed || !fn) return 0;
  ListenerId id = _next++;
  _listeners.push_back({id, std::move(fn)});
  return id;
}

void ChangeNotifier::removeListener(ListenerId id) {
  for (auto& e : _listeners) {
    if (e.id != id) continue;
    if (_notifying > 0) {
      e.fn = nullptr;  // compacted once the notification is over
      _removedDuringNotify = true;
    } else {
      _listeners.erase(std::find_if(_listeners.begin(), _listeners.end(), [&](const Entry& x) { return x.id == id; }));
    }
    return;
  }
}

bool ChangeNotifier::hasListeners() const { return listenerCount() > 0; }

size_t ChangeNotifier::listenerCount() const {
  return size_t(std::count_if(_listeners.begin(), _listeners.end(), [](const Entry& e) { return bool(e.fn); }));
}

void ChangeNotifier::notifyListeners() {
  if (_disposed) return;
  bool alive = true;
  bool* outer = _aliveFlag;
  _aliveFlag = &alive;
  ++_notifying;
  // Listeners added during this notification are not called by it.
  size_t end = _listeners.size();
  for (size_t i = 0; i < end; ++i) {
    if (!_listeners[i].fn) continue;
    // The copy also outlives a reallocation of the list when the listener adds another.
    auto fn = _listeners[i].fn;  // the listener may remove itself
    fn();
    if (!alive) {
      // The destructor cleared only the innermost flag, so the enclosing pass is told here; no
      // member may be touched after this.
      if (outer) *outer = false;
      return;
    }
  }
  --_notifying;
  _aliveFlag = outer;
  // An inner pass that erased would shift the outer loop's indices and leave its `end` too large.
  if (_notifying == 0 && _removedDuringNotify) {
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(), [](const Entry& e) { return !e.fn; }),
                     _listeners.end());
    _removedDuringNotify = false;
  }
}

void ChangeNotifier::dispose() {
  _disposed = true;
  if (_notifying > 0) {
    for (auto& e : _listeners) e.fn = nullptr;
    _removedDuringNotify = true;
  } else {
    _listeners.clear();
  }
}

ListenerId MergedListenable::addListener(std::function<void()> fn) {
  Entry e{_next++, {}};
  for (auto* s : _sources) e.inner.push_back(s->addListener(fn));
  _entries.push_back(std::move(e));
  return _entries.back().id;
}

void MergedListenable::removeListener(ListenerId id) {
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.id == id; });
  if (it == _entries.end()) return;
  // `inner[i]` is the id that `_sources[i]` gave out, as addListener fills it in source order.
  for (size_t i = 0; i < _sources.size(); ++i) _sources[i]->removeListener(it->inner[i]);
  _entries.erase(it);
}

}  // namespace engine::ui
