#pragma once
// One press-and-hold recogniser behind every pull-loot control (the Q key and
// the pull buttons): a press released before 1 s pulls the loot next to the
// player, one held for 1 s opens the loot filter instead; exactly one of the
// two per press. Key-downs that a platform repeats while Q is held are
// swallowed after the filter opened, 600 ms at a time, and so is the final
// key-up. The hero's key is counted in frames (`driveByFrames`): the hold is
// the frame time the key stayed down, each frame counting at most
// kMostPerFrame, so a key-up that a stalled machine delivers late still
// reads as the tap it was.
#include <functional>
#include <optional>

#include "platform/runtime/executor.h"

namespace vorthune {

class LootFilterHoldHandler {
 public:
  static constexpr engine::Duration kHold = engine::milliseconds(1000);
  static constexpr engine::Duration kSuppressWindow = engine::milliseconds(600);
  static constexpr const char* holdLabel = "1s";
  static constexpr double kMostPerFrame = 1.0 / 15.0;

  LootFilterHoldHandler(std::function<void()> onTap, std::function<void()> onHold)
      : _onTap(std::move(onTap)), _onHold(std::move(onHold)) {}
  ~LootFilterHoldHandler() { dispose(); }
  LootFilterHoldHandler(const LootFilterHoldHandler&) = delete;
  LootFilterHoldHandler& operator=(const LootFilterHoldHandler&) = delete;

  void onPressDown();
  void onPressHeld();  // a key repeat
  void onPressUp();
  // Presses from here on are timed by `advanceFrame`, called once a frame
  // with that frame's time in seconds, instead of by a timer.
  void driveByFrames() { _byFrames = true; }
  void advanceFrame(double dtSeconds);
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
  bool _byFrames = false;
  double _heldSeconds = 0;
};

}  // namespace vorthune
