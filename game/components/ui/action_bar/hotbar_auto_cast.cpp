/*
 * Runs one repeating timer per held slot and turns its ticks into cast attempts. A tick asks
 * whether the key is still down, then _repeat either tries a cast or counts the wait after the
 * last one in _pending. _holds owns the timers; an ended hold stops at once but is handed to a
 * later executor task to be freed, since the end can come from inside its own tick.
 */
#include "components/ui/action_bar/hotbar_auto_cast.h"

namespace vorthune {

namespace {
// An ended hold may be the one whose tick is running: it is freed after.
void holdDeferDestroy(std::vector<std::shared_ptr<HoldToRepeat>> doomed) {
  if (doomed.empty()) return;
  if (auto* ex = engine::Executor::currentOrNull()) ex->post([doomed = std::move(doomed)] {});
}
}  // namespace

HoldToRepeat::HoldToRepeat(std::function<void()> tick, std::function<bool()> isStillHeld)
    : _onTick(std::move(tick)), _isStillHeld(std::move(isStillHeld)), _self(std::make_shared<HoldToRepeat*>(this)) {}

HoldToRepeat::~HoldToRepeat() {
  *_self = nullptr;
  _timer.cancel();
}

void HoldToRepeat::press() {
  if (_timer.isActive()) return;
  // The callback reaches the object only through this weak cell, which the destructor nulls, so a
  // late tick finds nothing to call.
  std::weak_ptr<HoldToRepeat*> self = _self;
  _timer = engine::Executor::current().addPeriodicTimer(kInterval, [self] {
    auto p = self.lock();
    if (p && *p) (*p)->_tick();
  });
}

void HoldToRepeat::release() { _timer.cancel(); }

void HoldToRepeat::_tick() {
  if (_isStillHeld && !_isStillHeld()) {
    release();
    return;
  }
  // The tick may end this very hold; HotbarAutoCast then frees it later.
  if (_onTick) _onTick();
}

void HotbarAutoCast::pressKey(int64_t slot, std::function<bool()> isStillHeld) {
  // Read before activate runs, because using the slot can change the answer.
  const bool engaged = _test(_cb.slotEngaged, slot);
  const bool activated = _test(_cb.activate, slot);
  if (engaged) return;
  begin(slot, std::move(isStillHeld));
  // The press has just cast, so the first tick counts from 0 instead of casting again.
  if (activated && isHolding(slot)) _pending[slot] = 0;
}

void HotbarAutoCast::begin(int64_t slot, std::function<bool()> isStillHeld) {
  if (!_test(_cb.slotIsSpell, slot) || isHolding(slot)) return;
  auto hold = std::make_unique<HoldToRepeat>(
      [this, slot] {
        if (_test(_cb.slotIsSpell, slot))
          _repeat(slot);
        else
          end(slot);
      },
      std::move(isStillHeld));
  HoldToRepeat& h = *hold;
  _holds[slot] = std::move(hold);  // a released entry is replaced
  h.press();
}

void HotbarAutoCast::end(int64_t slot) {
  _pending.erase(slot);
  auto it = _holds.find(slot);
  if (it == _holds.end()) return;
  it->second->release();
  // Destroyed after the tick that may be running returns.
  std::shared_ptr<HoldToRepeat> doomed(std::move(it->second));
  _holds.erase(it);
  holdDeferDestroy({std::move(doomed)});
}

void HotbarAutoCast::endAll() {
  _pending.clear();
  std::vector<std::shared_ptr<HoldToRepeat>> doomed;
  for (auto& [slot, hold] : _holds) {
    hold->release();
    doomed.emplace_back(std::move(hold));
  }
  _holds.clear();
  holdDeferDestroy(std::move(doomed));
}

bool HotbarAutoCast::isHolding(int64_t slot) const {
  auto it = _holds.find(slot);
  // An entry stays in the map after its key check stopped the timer, so presence alone does not
  // mean held.
  return it != _holds.end() && it->second->running();
}

std::optional<int64_t> HotbarAutoCast::pendingTicks(int64_t slot) const {
  auto it = _pending.find(slot);
  if (it == _pending.end()) return std::nullopt;
  return it->second;
}

void HotbarAutoCast::_repeat(int64_t slot) {
  auto it = _pending.find(slot);
  if (it == _pending.end()) {
    if (_test(_cb.autoCast, slot)) _pending[slot] = 0;
    return;
  }
  // A cast sets 0, ticks 1 to 19 store the count, and the 20th erases it without casting; the next
  // tick may cast.
  const int64_t next = it->second + 1;
  if (!_test(_cb.coolingDown, slot) && next < kPendingLimit)
    it->second = next;
  else
    _pending.erase(it);
}

}  // namespace vorthune
