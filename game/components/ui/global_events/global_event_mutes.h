#pragma once
// The player's choices about timed world events on the HUD: a switch that
// keeps every coming event off the screen, and per-occurrence overrides that
// hide or show one occurrence until a minute after it starts. Kept in the
// preferences store; a load or save failure only costs the stored copy.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/runtime/future.h"
#include "platform/store/preferences.h"
#include "utils/change_notifier.h"

namespace vorthune {

struct GlobalEventOverride {
  bool hidden = false;
  int64_t untilMs = 0;  // UTC; the override holds while now is before it
  bool operator==(const GlobalEventOverride&) const = default;
};

class GlobalEventMutes : public ChangeNotifier {
 public:
  static constexpr const char* kMuteKey = "global_events_mute_future_v1";
  static constexpr const char* kOverridesKey = "global_events_occurrence_overrides_v1";
  static constexpr const char* kNightReign = "night_reign";
  static constexpr const char* kBossSummon = "boss_summon";
  static constexpr int64_t kOverrideGraceMs = 60000;

  using PreferencesSource = std::function<engine::Future<engine::Preferences*>()>;
  // `nowMs`: UTC milliseconds since the epoch. The load starts here.
  GlobalEventMutes(PreferencesSource prefs, std::function<int64_t()> nowMs);

  bool isHidden(std::string_view eventId) const;
  int64_t nowMs() const { return _nowMs(); }
  bool muteFutureEvents() const { return _muteFuture; }
  const std::map<std::string, GlobalEventOverride, std::less<>>& overrides() const { return _overrides; }
  // `startMs`: the start of the Zorer Iziru occurrence concerned (UTC ms).
  void muteOccurrence(int64_t startMs) { setOverride(true, startMs); }
  void showOccurrence(int64_t startMs) { setOverride(false, startMs); }
  void setMuteFutureEvents(bool value);
  // The initial load; a save waits for it.
  engine::Future<void> ready() const;
  // Tests: another clock, and every choice forgotten in memory (nothing is
  // written).
  void setClock(std::function<int64_t()> nowMs) { _nowMs = std::move(nowMs); }
  void forgetInMemory();
  // The last save started (tests wait for it).
  const engine::Future<void>& lastSave() const { return _lastSave; }

 private:
  void setOverride(bool hidden, int64_t startMs);
  engine::Future<void> load();
  engine::Future<void> save();
  PreferencesSource _prefs;
  std::function<int64_t()> _nowMs;
  bool _muteFuture = false, _userSet = false;
  std::map<std::string, GlobalEventOverride, std::less<>> _overrides;
  engine::Future<void> _ready, _lastSave;
};

// The process-wide store, on the platform's preferences and the wall clock.
GlobalEventMutes& globalEventMutes();

}  // namespace vorthune
