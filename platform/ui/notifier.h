#pragma once
// Change notifiers: objects that tell their listeners when they change.
// Listeners may be added or removed while a notification runs; a listener
// removed during a notification is not called afterwards.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::ui {

using ListenerId = uint64_t;

class Listenable {
 public:
  virtual ~Listenable() = default;
  virtual ListenerId addListener(std::function<void()> fn) = 0;
  virtual void removeListener(ListenerId id) = 0;
};

class ChangeNotifier : public Listenable {
 public:
  ChangeNotifier() = default;
  ChangeNotifier(const ChangeNotifier&) = delete;
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  ~ChangeNotifier() override;

  ListenerId addListener(std::function<void()> fn) override;
  void removeListener(ListenerId id) override;
  bool hasListeners() const;
  size_t listenerCount() const;
  void notifyListeners();
  // After dispose, notifications do nothing and new listeners are ignored.
  virtual void dispose();
  bool isDisposed() const { return _disposed; }

 private:
  struct Entry {
    ListenerId id;
    std::function<void()> fn;
  };
  std::vector<Entry> _listeners;
  ListenerId _next = 1;
  int _notifying = 0;
  bool _removedDuringNotify = false;
  bool _disposed = false;
  // Set while notifying; a listener that destroys this notifier clears it.
  bool* _aliveFlag = nullptr;
};

// Holds one value and notifies when a different value is set.
template <class T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T v = T()) : _value(std::move(v)) {}
  const T& value() const { return _value; }
  void setValue(T v) {
    if (_value == v) return;
    _value = std::move(v);
    notifyListeners();
  }

 private:
  T _value;
};

// Notifies when any of several listenables does; it does not own them.
class MergedListenable : public Listenable {
 public:
  explicit MergedListenable(std::vector<Listenable*> sources) : _sources(std::move(sources)) {}
  ListenerId addListener(std::function<void()> fn) override;
  void removeListener(ListenerId id) override;

 private:
  struct Entry {
    ListenerId id;
    std::vector<ListenerId> inner;
  };
  std::vector<Listenable*> _sources;
  std::vector<Entry> _entries;
  ListenerId _next = 1;
};

// A listener registration that is removed when it goes out of scope.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Listenable* l, std::function<void()> fn) : _source(l), _id(l ? l->addListener(std::move(fn)) : 0) {}
  Subscription(Subscription&& o) noexcept : _source(std::exchange(o._source, nullptr)), _id(o._id) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      _source = std::exchange(o._source, nullptr);
      _id = o._id;
    }
    return *this;
  }
  ~Subscription() { cancel(); }
  void cancel() {
    if (_source) _source->removeListener(_id);
    _source = nullptr;
  }
  Listenable* source() const { return _source; }

 private:
  Listenable* _source = nullptr;
  ListenerId _id = 0;
};

}  // namespace engine::ui
