/*
 * Sorts each press into a tap or a hold. onPressDown starts the clock; a timer, a key repeat or
 * advanceFrame calls _open when the time is up, and an earlier onPressUp runs the tap.
 */
#include "components/ui/loot_filter/loot_filter_hold_handler.h"

#include <algorithm>
#include <chrono>

namespace vorthune {

engine::Duration LootFilterHoldHandler::_now() {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? ex->now() : engine::Duration{0};
}

void LootFilterHoldHandler::onPressDown() {
  if (_suppressing) {
    // Each swallowed repeat restarts the window: repeats 500 ms apart stay swallowed, while a gap
    // of 601 ms makes a new press.
    if (_suppressStart && _now() - *_suppressStart <= kSuppressWindow) {
      _suppressStart = _now();
      return;
    }
    _suppressing = false;
    _suppressStart.reset();
  }
  if (_pressing) {
    _repeatSeen = true;
    return;
  }
  _pressing = true;
  _pressStart = _now();
  _heldSeconds = 0;
  _holdTimer.cancel();
  if (_byFrames) return;
  if (auto* ex = engine::Executor::currentOrNull()) _holdTimer = ex->addTimer(kHold, [this] { _open(); });
}

void LootFilterHoldHandler::onPressHeld() {
  if (_byFrames) return;  // the frames decide
  if (_pressing && _pressStart && _now() - *_pressStart >= kHold) _open();
}

void LootFilterHoldHandler::advanceFrame(double dtSeconds) {
  // Written as a negation so that a NaN frame time is dropped too.
  if (!_byFrames || !_pressing || !(dtSeconds > 0)) return;
  // A frame of 0.5 s counts as 1/15 s, so a hold takes at least 15 frames.
  _heldSeconds += std::min(dtSeconds, kMostPerFrame);
  // A hair under the second for the sum of sixtieths.
  if (_heldSeconds + 1e-9 >= std::chrono::duration<double>(kHold).count()) _open();
}

void LootFilterHoldHandler::onPressUp() {
  if (_suppressing) {
    _suppressing = false;
    _suppressStart.reset();
    return;
  }
  if (_pressing) {
    cancel();
    if (_onTap) _onTap();
  }
}

void LootFilterHoldHandler::_open() {
  if (!_pressing) return;
  // Read first, because cancel clears it.
  const bool repeated = _repeatSeen;
  cancel();
  if (repeated) {
    _suppressing = true;
    _suppressStart = _now();
  }
  if (_onHold) _onHold();
}

void LootFilterHoldHandler::cancel() {
  _holdTimer.cancel();
  _pressStart.reset();
  _pressing = false;
  _repeatSeen = false;
  _heldSeconds = 0;
}

void LootFilterHoldHandler::dispose() {
  cancel();
  _suppressing = false;
  _suppressStart.reset();
}

}  // namespace vorthune
