#pragma once
// A change notifier whose notify is coalesced to one notification after the
// current frame, however often it is called within that frame.
#include <memory>

#include "platform/embed/app_root.h"
#include "platform/runtime/executor.h"
#include "utils/change_notifier.h"

namespace vorthune {

class InventoryNotifier : public ChangeNotifier {
 public:
  InventoryNotifier() : _alive(std::make_shared<InventoryNotifier*>(this)) {}
  ~InventoryNotifier() override { *_alive = nullptr; }
  InventoryNotifier(const InventoryNotifier&) = delete;
  InventoryNotifier& operator=(const InventoryNotifier&) = delete;

  void notify() {
    if (_pending) return;
    _pending = true;
    // The callback may outlive a short-lived notifier (tests): it checks first.
    std::weak_ptr<InventoryNotifier*> self = _alive;
    engine::Executor::current().addPostFrameCallback([self](engine::Duration) {
      auto p = self.lock();
      if (!p || !*p) return;
      InventoryNotifier* n = *p;
      n->_pending = false;
      if (n->hasListeners()) n->notifyListeners();
    });
    engine::scheduleFrame();
  }
  bool pending() const { return _pending; }
  // A notification posted to an executor that went away without running
  // it never comes, and while it is pending every notify is swallowed.
  // Only tests change executors; they drop it between runs.
  void discardPending() { _pending = false; }

 private:
  bool _pending = false;
  std::shared_ptr<InventoryNotifier*> _alive;
};

}  // namespace vorthune
