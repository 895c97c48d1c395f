#pragma once
// One press-and-hold recogniser behind every pull-loot control (the Q key and
// the pull buttons): a press released before 1 s pulls the loot next to the
// player, one held for 1 s opens the loot filter instead; exactly one of the
// two per press. Key-downs that a platform repeats while Q is held are
// swallowed after the filter opened, 600 ms at a time, and so is the final
// key-up.
#include <functional>
#include <optional>

#include "platform/runtime/executor.h"

namespace vorthune {

class LootFilterHoldHandler {
 public:
  static constexpr engine::Duration kHold = engine::milliseconds(1000);
  static constexpr engine::Duration kSuppressWindow = engine::milliseconds(600);
  static constexpr const char* holdLabel = "1s";

  LootFilterHoldHandler(std::function<void()> onTap, std::function<void()> onHold)
      : _onTap(std::move(onTap)), _onHold(std::move(onHold)) {}
  ~LootFilterHoldHandler() { dispose(); }
  LootFilterHoldHandler(const LootFilterHoldHandler&) = delete;
  LootFilterHoldHandler& operator=(const LootFilterHoldHandler&) = delete;

  void onPressDown();
  void onPressHeld();  // a key repeat
  void onPressUp();
  void cancel();
  void dispose();

  bool pressing() const { return _pressing; }
  bool suppressing() const { return _suppressing; }

 private:
  void _open();
  static engine::Duration _now();
  std::function<void()> _onTap, _onHold;
  engine::Timer _holdTimer;
  std::optional<engine::Duration> _pressStart;
  std::optional<engine::Duration> _suppressStart;
  bool _pressing = false;
  bool _repeatSeen = false;
  bool _suppressing = false;
};

}  // namespace vorthune
