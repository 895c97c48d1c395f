#pragma once
// Keys that tell children of one parent apart across rebuilds. A value key is
// a stable string ("welcome-discord-button"); a global key is unique in the
// whole tree and reaches the state of the element that carries it.
#include <memory>
#include <string>
#include <utility>

namespace engine::ui {

class Element;

class Key {
 public:
  Key() = default;
  Key(std::string value) : _value(std::move(value)), _set(true) {}  // NOLINT: keys read as plain strings
  Key(const char* value) : _value(value), _set(true) {}               // NOLINT
  bool isSet() const { return _set; }
  bool isGlobal() const { return _global != nullptr; }
  const std::string& value() const { return _value; }
  bool operator==(const Key& o) const {
    if (_global || o._global) return _global == o._global;
    return _set == o._set && _value == o._value;
  }

 protected:
  // What a global key shares with every copy of itself: the element that
  // currently carries it.
  struct GlobalSlot {
    Element* element = nullptr;
  };
  std::string _value;
  bool _set = false;
  std::shared_ptr<GlobalSlot> _global;
  friend class Element;
};

struct KeyHash {
  size_t operator()(const Key& k) const { return std::hash<std::string>()(k.value()); }
};

template <class S>
class GlobalKey : public Key {
 public:
  explicit GlobalKey(std::string debugLabel = "global") {
    _value = std::move(debugLabel);
    _set = true;
    _global = std::make_shared<GlobalSlot>();
  }
  Element* currentElement() const { return _global->element; }
  // The state of the stateful element carrying this key, or null.
  S* currentState() const;
};

}  // namespace engine::ui
