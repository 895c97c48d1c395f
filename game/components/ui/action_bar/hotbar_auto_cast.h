#pragma once
// Hold to cast: a held slot key (or a long press on a spell slot) tries a
// cast every 50 ms. After a cast is issued the slot waits until the spell's
// cooldown shows, or 20 ticks at most, so one hold never fires the spell twice
// before the game has registered the first cast. Depends on nothing of the
// bar but the callbacks it is built with.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/executor.h"

namespace vorthune {

class HoldToRepeat {
 public:
  static constexpr engine::Duration kInterval = engine::milliseconds(50);
  HoldToRepeat(std::function<void()> tick, std::function<bool()> isStillHeld = nullptr);
  ~HoldToRepeat();
  HoldToRepeat(const HoldToRepeat&) = delete;
  HoldToRepeat& operator=(const HoldToRepeat&) = delete;

  // Starts the 50 ms timer unless it runs; the press itself does not tick.
  void press();
  void release();
  bool running() const { return _timer.isActive(); }

 private:
  void _tick();
  std::function<void()> _onTick;
  std::function<bool()> _isStillHeld;
  engine::Timer _timer;
  std::shared_ptr<HoldToRepeat*> _self;
};

class HotbarAutoCast {
 public:
  using SlotTest = std::function<bool(int64_t slot)>;
  static constexpr int64_t kPendingLimit = 20;  // the 1 s settle window over 50 ms ticks

  struct Callbacks {
    SlotTest slotIsSpell;
    SlotTest slotEngaged;
    SlotTest activate;
    SlotTest autoCast;
    SlotTest coolingDown;
  };
  explicit HotbarAutoCast(Callbacks callbacks) : _cb(std::move(callbacks)) {}

  // A key-down of a slot key: uses the slot once, then holds it unless the
  // press only toggled off or cancelled a busy spell.
  void pressKey(int64_t slot, std::function<bool()> isStillHeld);
  void begin(int64_t slot, std::function<bool()> isStillHeld = nullptr);
  void end(int64_t slot);
  void endAll();
  bool isHolding(int64_t slot) const;
  // Ticks waited since the slot's last cast, while its cooldown has not shown.
  std::optional<int64_t> pendingTicks(int64_t slot) const;

 private:
  void _repeat(int64_t slot);
  bool _test(const SlotTest& t, int64_t slot) const { return t && t(slot); }
  Callbacks _cb;
  std::map<int64_t, std::unique_ptr<HoldToRepeat>> _holds;
  std::map<int64_t, int64_t> _pending;
};

}  // namespace vorthune
