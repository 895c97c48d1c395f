/*
 * Decides whether a timed event is hidden, from a general switch and overrides that expire, and
 * keeps both in the preferences store. Construction starts an asynchronous load; setters change
 * memory and notify at once, then start a save that waits for that load. Choices made while the
 * load is running win over the stored ones. The coroutines use the object after each wait, so it
 * must outlive them.
 */
#include "components/ui/global_events/global_event_mutes.h"

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>

namespace vorthune {

GlobalEventMutes::GlobalEventMutes(PreferencesSource prefs, std::function<int64_t()> nowMs)
    : _prefs(std::move(prefs)), _nowMs(std::move(nowMs)) {
  _ready = load();
  // Already completed, so waiting for the last save before there was one returns at once.
  _lastSave = engine::Future<void>::value();
}

engine::Future<void> GlobalEventMutes::ready() const { return _ready.then([] {}); }

bool GlobalEventMutes::isHidden(std::string_view eventId) const {
  const auto it = _overrides.find(eventId);
  // An override decides only before its end. With a start of 1000000 it ends at 1060000: at
  // 1059999 it still counts, at 1060000 the general switch answers.
  if (it != _overrides.end() && _nowMs() < it->second.untilMs) return it->second.hidden;
  return _muteFuture;
}

void GlobalEventMutes::setOverride(bool hidden, int64_t startMs) {
  // Far-off instants saturate instead of wrapping past the epoch.
  const int64_t until = startMs > INT64_MAX - kOverrideGraceMs ? INT64_MAX : startMs + kOverrideGraceMs;
  _overrides[kNightReign] = {hidden, until};
  notifyListeners();
  _lastSave = save();
}

// The stored copy stays, but the next save replaces it with the state left here.
void GlobalEventMutes::forgetInMemory() {
  _muteFuture = false;
  _overrides.clear();
  notifyListeners();
}

void GlobalEventMutes::setMuteFutureEvents(bool value) {
  // Marked even when the value is unchanged. If true is stored and the player picks false before
  // the load ends, memory already says false; the mark keeps the load from bringing true back, and
  // the save below replaces the stored value.
  _userSet = true;
  if (value != _muteFuture) {
    _muteFuture = value;
    notifyListeners();
  }
  _lastSave = save();
}

engine::Future<void> GlobalEventMutes::load() {
  try {
    engine::Preferences* p = co_await _prefs();
    if (!p) throw std::runtime_error("no preferences store");
    // Read after the wait, so a choice made in the meantime is seen.
    if (!_userSet) _muteFuture = p->getBool(kMuteKey).value_or(false);
    if (const std::optional<std::string> stored = p->getString(kOverridesKey)) {
      boost::system::error_code ec;
      const boost::json::value v = boost::json::parse(*stored, ec);
      if (ec) throw std::runtime_error("overrides: " + ec.message());
      if (const boost::json::object* o = v.if_object()) {
        const int64_t now = _nowMs();
        for (const auto& [key, member] : *o) {
          const std::string id(key);
          if (_overrides.count(id)) continue;  // set meanwhile: the player's newer choice
          const boost::json::object* entry = member.if_object();
          const boost::json::value* hidden = entry ? entry->if_contains("hidden") : nullptr;
          const boost::json::value* until = entry ? entry->if_contains("until") : nullptr;
          // A malformed entry is skipped by itself, and the others still load.
          if (!hidden || !hidden->is_bool() || !until || !until->is_int64()) continue;
          if (now < until->as_int64()) _overrides[id] = {hidden->as_bool(), until->as_int64()};
        }
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "GlobalEventMutes: load failed: %s\n", e.what());
  }
  // Reached after a failure too, with whatever was set before it.
  notifyListeners();
}

engine::Future<void> GlobalEventMutes::save() {
  try {
    // Without this wait, a save started early would overwrite stored overrides that are not in
    // memory yet.
    co_await ready();
    engine::Preferences* p = co_await _prefs();
    if (!p) throw std::runtime_error("no preferences store");
    const int64_t now = _nowMs();
    // The exact opposite of the test in isHidden, so dropping these entries changes no answer and
    // needs no notification.
    std::erase_if(_overrides, [now](const auto& kv) { return kv.second.untilMs <= now; });
    boost::json::object out;
    for (const auto& [id, o] : _overrides) out[id] = boost::json::object{{"hidden", o.hidden}, {"until", o.untilMs}};
    (void)p->stage(kMuteKey, engine::Preferences::Value(_muteFuture));
    (void)p->stage(kOverridesKey, engine::Preferences::Value(std::string(boost::json::serialize(out))));
    co_await p->commit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "GlobalEventMutes: save failed: %s\n", e.what());
  }
}

GlobalEventMutes& globalEventMutes() {
  static GlobalEventMutes mutes([] { return engine::Preferences::getInstance(); },
                                [] {
                                  // Wall-clock time, because the stored end times are compared
                                  // again in later runs.
                                  return std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                      .count();
                                });
  return mutes;
}

}  // namespace vorthune
