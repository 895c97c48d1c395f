#pragma once
// Key events of the game layer and the key-handler role.
//
// Keys are logical: the windowing system's key symbol with letters folded to
// lower case, so Shift+W and W are the same walk key. Handlers are offered an
// event front to back (as taps are) with the set of keys held after it;
// returning false stops the event there and marks it handled, returning true
// passes it on (and, when every handler passes, to the UI around the game).
#include <cstdint>
#include <set>
#include <string>

#include "platform/embed/app_root.h"

namespace engine::e2d {

struct LogicalKey {
  uint32_t id = 0;
  constexpr auto operator<=>(const LogicalKey&) const = default;

  // Folds ASCII and Latin-1 capitals to lower case.
  static constexpr LogicalKey fromKeyval(uint32_t keyval) {
    if (keyval >= 'A' && keyval <= 'Z') return {keyval + 32};
    if (keyval >= 0xC0 && keyval <= 0xDE && keyval != 0xD7) return {keyval + 32};
    return {keyval};
  }
  static constexpr LogicalKey character(char c) { return fromKeyval(static_cast<unsigned char>(c)); }

  static constexpr LogicalKey arrowLeft() { return {0xff51}; }
  static constexpr LogicalKey arrowUp() { return {0xff52}; }
  static constexpr LogicalKey arrowRight() { return {0xff53}; }
  static constexpr LogicalKey arrowDown() { return {0xff54}; }
  static constexpr LogicalKey space() { return {0x20}; }
  static constexpr LogicalKey enter() { return {0xff0d}; }
  static constexpr LogicalKey escape() { return {0xff1b}; }
  static constexpr LogicalKey tab() { return {0xff09}; }
  static constexpr LogicalKey backspace() { return {0xff08}; }
  static constexpr LogicalKey shiftLeft() { return {0xffe1}; }
  static constexpr LogicalKey shiftRight() { return {0xffe2}; }
  static constexpr LogicalKey controlLeft() { return {0xffe3}; }
  static constexpr LogicalKey controlRight() { return {0xffe4}; }
  static constexpr LogicalKey metaLeft() { return {0xffe7}; }
  static constexpr LogicalKey metaRight() { return {0xffe8}; }
  static constexpr LogicalKey altLeft() { return {0xffe9}; }
  static constexpr LogicalKey altRight() { return {0xffea}; }
  // Top-row digit, respectively keypad digit, 0..9.
  static constexpr LogicalKey digit(int d) { return {uint32_t('0' + d)}; }
  static constexpr LogicalKey numpad(int d) { return {uint32_t(0xffb0 + d)}; }
};

using KeySet = std::set<LogicalKey>;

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
    k.key = LogicalKey::fromKeyval(e.keyval);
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
