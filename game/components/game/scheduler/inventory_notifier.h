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
    // A callback waiting on another loop (one a finished test or a closed
    // world left without running it) is not this loop's next frame.
    if (pending() && _postedOn == engine::Executor::currentOrNull()) return;
    // The pending notification lives as long as the callback that carries
    // it: an executor torn down before its next frame (a closed world, a
    // finished test) drops the callback, and the next notify posts anew
    // instead of waiting forever on a frame that never comes.
    auto token = std::make_shared<char>(0);
    _pending = token;
    _postedOn = &engine::Executor::current();
    std::weak_ptr<InventoryNotifier*> self = _alive;
    engine::Executor::current().addPostFrameCallback([self, token](engine::Duration) {
      auto p = self.lock();
      if (!p || !*p) return;
      InventoryNotifier* n = *p;
      n->_pending.reset();
      if (n->hasListeners()) n->notifyListeners();
    });
    engine::scheduleFrame();
  }
  bool pending() const { return !_pending.expired(); }

 private:
  std::weak_ptr<char> _pending;
  const engine::Executor* _postedOn = nullptr;
  std::shared_ptr<InventoryNotifier*> _alive;
};

}  // namespace vorthune
