/*
 * Tells a tap from a hold: a press arms a timer, and whichever comes first, release or the hold
 * time, clears the press state and fires its one callback.
 */
#include "components/ui/controls/loot_filter_hold_handler.h"

namespace vorthune {

engine::Duration LootFilterHoldHandler::_now() {
  auto* ex = engine::Executor::currentOrNull();
  return ex ? ex->now() : engine::Duration{0};
}

void LootFilterHoldHandler::onPressDown() {
  if (_suppressing) {
    // Each swallowed key-down restarts the window, so a steady repeat never starts a new press.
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
  _holdTimer.cancel();
  if (auto* ex = engine::Executor::currentOrNull()) _holdTimer = ex->addTimer(kHold, [this] { _open(); });
}

void LootFilterHoldHandler::onPressHeld() {
  if (_pressing && _pressStart && _now() - *_pressStart >= kHold) _open();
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
  // The timer and a key repeat can both arrive here; the second finds no press and stops.
  if (!_pressing) return;
  // Read before cancel() clears it; only a press that repeated needs suppressing afterwards.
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
}

void LootFilterHoldHandler::dispose() {
  cancel();
  _suppressing = false;
  _suppressStart.reset();
}

}  // namespace vorthune
