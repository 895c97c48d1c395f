#pragma once
// A list of listeners that a state object calls when it changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/notifier.h"

namespace vorthune {

// A Listenable of the UI kit, so scopes and builders can follow it directly.
class ChangeNotifier : public engine::ui::Listenable {
 public:
  using ListenerId = engine::ui::ListenerId;
  ~ChangeNotifier() override = default;

  ListenerId addListener(std::function<void()> fn) override {
    _listeners.push_back(std::make_shared<Slot>(Slot{++_nextId, std::move(fn), true}));
    return _nextId;
  }
  void removeListener(ListenerId id) override {
    for (auto it = _listeners.begin(); it != _listeners.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->alive = false;  // a notification in progress skips it
        _listeners.erase(it);
        return;
      }
    }
  }
  bool hasListeners() const { return !_listeners.empty(); }

  // A listener added while notifying is called from the next notification on;
  // one removed while notifying is not called any more.
  void notifyListeners() {
    auto snapshot = _listeners;
    for (auto& l : snapshot) {
      if (l->alive) l->fn();
    }
  }

 private:
  struct Slot {
    ListenerId id;
    std::function<void()> fn;
    bool alive;
  };
  std::vector<std::shared_ptr<Slot>> _listeners;
  ListenerId _nextId = 0;
};

}  // namespace vorthune
