/*
 * Turns the window's shown state into lifecycle events and those into one hidden flag. The UI root
 * reports to the lifecycle, which drops repeats and calls its listeners; the flag's object is one
 * such listener and notifies its own followers on a change.
 */
#include "utils/app_visibility.h"

namespace vorthune {

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle lifecycle;
  return lifecycle;
}

uint64_t AppLifecycle::addListener(Listener fn) {
  _listeners.emplace_back(++_next, std::move(fn));
  return _next;
}

void AppLifecycle::removeListener(uint64_t id) {
  std::erase_if(_listeners, [id](const auto& l) { return l.first == id; });
}

void AppLifecycle::report(AppLifecycleEvent e) {
  if (_last == e) return;
  // Stored before the calls, so a listener that reports the same event again stops at the check
  // above.
  _last = e;
  auto snapshot = _listeners;  // a listener may remove itself
  for (auto& [id, fn] : snapshot)
    if (fn) fn(e);
}

void LifecycleUiRoot::visibilityChanged(bool shown) {
  _lifecycle.report(shown ? AppLifecycleEvent::show : AppLifecycleEvent::hide);
}

void AppVisibility::attach(AppLifecycle& lifecycle) {
  if (_listener) return;
  _listener = lifecycle.addListener([this](AppLifecycleEvent e) { setHidden(e == AppLifecycleEvent::hide); });
}

void AppVisibility::setHidden(bool hidden) {
  if (_hidden == hidden) return;
  _hidden = hidden;
  notifyListeners();
}

AppVisibility& appVisibility() {
  // Lives for the run: the lifecycle listener refers to it.
  static AppVisibility* v = new AppVisibility();
  return *v;
}

}  // namespace vorthune
