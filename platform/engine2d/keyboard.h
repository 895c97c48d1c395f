#pragma once
// Key events of the game layer and the key-handler role.
//
// Keys are the UI kit's logical keys: letters folded to lower case, so
// Shift+W and W are the same walk key. Handlers are offered an
// event front to back (as taps are) with the set of keys held after it;
// returning false stops the event there and marks it handled, returning true
// passes it on (and, when every handler passes, to the UI around the game).
#include <cstdint>
#include <set>
#include <string>

#include "platform/embed/app_root.h"
#include "platform/ui/keys.h"

namespace engine::e2d {

using ui::LogicalKey;
namespace keys = ui::keys;

struct LogicalKeyLess {
  constexpr bool operator()(LogicalKey a, LogicalKey b) const { return a.keyval < b.keyval; }
};
using KeySet = std::set<LogicalKey, LogicalKeyLess>;


enum class KeyEventType { down, repeat, up };

struct KeyboardEvent {
  KeyEventType type = KeyEventType::down;
  LogicalKey key;
  std::string character;  // UTF-8 text of the key, if any
  bool control = false, shift = false, alt = false, meta = false;

  bool isDown() const { return type == KeyEventType::down; }
  bool isRepeat() const { return type == KeyEventType::repeat; }
  bool isUp() const { return type == KeyEventType::up; }

  static KeyboardEvent fromView(const KeyEvent& e) {
    KeyboardEvent k;
    k.type = e.phase == KeyPhase::Down ? KeyEventType::down
             : e.phase == KeyPhase::Repeat ? KeyEventType::repeat
                                           : KeyEventType::up;
    k.key = LogicalKey::of(e.keyval);
    k.character = e.character;
    k.control = e.control;
    k.shift = e.shift;
    k.alt = e.alt;
    k.meta = e.meta;
    return k;
  }
};

class KeyboardHandler {
 public:
  virtual ~KeyboardHandler() = default;
  // True passes the event on; false stops it here (handled).
  virtual bool onKeyEvent(const KeyboardEvent& /*event*/, const KeySet& /*keysPressed*/) { return true; }
};

}  // namespace engine::e2d
