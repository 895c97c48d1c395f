#pragma once
// Whether the app window is hidden: effect code adds no effects while it is,
// and the audio pauses. Fed by the app's lifecycle events.
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/ui_root.h"
#include "utils/change_notifier.h"

namespace vorthune {

enum class AppLifecycleEvent { hide, show };

// The app's hide and show events, one process-wide source.
class AppLifecycle {
 public:
  using Listener = std::function<void(AppLifecycleEvent)>;
  static AppLifecycle& instance();

  uint64_t addListener(Listener fn);
  void removeListener(uint64_t id);
  // Passes the event on; the same event twice in a row is passed once.
  void report(AppLifecycleEvent e);
  size_t listenerCount() const { return _listeners.size(); }

 private:
  std::vector<std::pair<uint64_t, Listener>> _listeners;
  uint64_t _next = 0;
  std::optional<AppLifecycleEvent> _last;
};

// The game's UI root: the engine view tells it when the window goes off
// screen (iconified or unmapped) and comes back; losing the keyboard focus
// hides nothing.
class LifecycleUiRoot : public engine::ui::UiRoot {
 public:
  explicit LifecycleUiRoot(AppLifecycle& lifecycle = AppLifecycle::instance()) : _lifecycle(lifecycle) {}
  void visibilityChanged(bool shown) override;

 private:
  AppLifecycle& _lifecycle;
};

class AppVisibility : public ChangeNotifier {
 public:
  bool hidden() const { return _hidden; }
  // Follows the lifecycle's hide and show events; only the first call attaches.
  void attach(AppLifecycle& lifecycle = AppLifecycle::instance());
  bool attached() const { return _listener.has_value(); }
  // Stores and notifies only when the value changes.
  void setHidden(bool hidden);

 private:
  bool _hidden = false;
  std::optional<uint64_t> _listener;
};

// The process-wide flag, created on first use.
AppVisibility& appVisibility();

}  // namespace vorthune
