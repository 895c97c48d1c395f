/*
 * Encodes the hotbar and auto-hunt snapshots as JSON strings, and stores them in the preferences
 * under a prefix plus the save id. Saves go through encode and requireWritten, which turns a false
 * result into SaveWriteError. Loads read the string at once, return a future already holding the
 * decoded value, and fall back to none or defaults when the text cannot be used. An empty save id
 * does nothing, since its key would be the bare prefix.
 */
#include "save/local_stores.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "sim/items/equip_authority.h"

namespace vorthune {

engine::Future<void> requireWritten(engine::Future<bool> written, std::string what) {
  return written.then([what = std::move(what)](bool ok) {
    if (!ok) throw SaveWriteError("Could not write " + what + " to the settings file.");
  });
}

namespace {

// An empty slot is written as null, not left out, so the slots after it keep their positions.
boost::json::value idOrNull(const std::optional<int64_t>& id) {
  return id ? boost::json::value(*id) : boost::json::value(nullptr);
}

// A missing key gives none here; a key that is present, even with null, is left to sanitizeId.
std::optional<int64_t> bindOf(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  return items::HotbarAuthority::sanitizeId(*v);
}

}  // namespace

std::string HotbarLocalStore::encode(const HotbarLocalSnapshot& snapshot) {
  boost::json::object o;
  boost::json::array slots;
  for (const auto& id : items::HotbarAuthority::sanitize(snapshot.slots)) slots.push_back(idOrNull(id));
  o["slots"] = std::move(slots);
  // decode sets the flag from the presence of these keys. With the flag set and both binds empty,
  // two nulls are written and the flag reads back true; with the flag unset no key is written and
  // it reads back false.
  if (snapshot.hasPotionBinds) {
    o["healthPotionItemId"] = idOrNull(snapshot.healthPotionItemId);
    o["manaPotionItemId"] = idOrNull(snapshot.manaPotionItemId);
  }
  return vorthune::json::serialize(o);
}

std::optional<HotbarLocalSnapshot> HotbarLocalStore::decode(const std::string& text) {
  if (text.empty()) return std::nullopt;
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec) return std::nullopt;
  HotbarLocalSnapshot s;
  // A bare array is accepted as the slots alone; the potion flag then stays false.
  if (v.is_array()) {
    s.slots = items::HotbarAuthority::sanitize(&v);
    return s;
  }
  if (!v.is_object()) return std::nullopt;
  const boost::json::object& o = v.as_object();
  const boost::json::value* slots = o.if_contains("slots");
  // Missing or mistyped slots are passed on as null instead of refusing the record, so the potion
  // binds beside them are still read.
  s.slots = items::HotbarAuthority::sanitize(slots && slots->is_array() ? slots : nullptr);
  // Presence counts, not the value, and one of the two keys is enough.
  s.hasPotionBinds = o.contains("healthPotionItemId") || o.contains("manaPotionItemId");
  s.healthPotionItemId = items::HotbarAuthority::sanitizeHealthPotionBind(bindOf(o, "healthPotionItemId"));
  s.manaPotionItemId = items::HotbarAuthority::sanitizeManaPotionBind(bindOf(o, "manaPotionItemId"));
  return s;
}

engine::Future<void> HotbarLocalStore::saveSnapshot(const std::string& saveId, const HotbarLocalSnapshot& snapshot) {
  if (saveId.empty()) return engine::Future<void>::value();
  return requireWritten(_prefs.setString(keyFor(saveId), encode(snapshot)), "the hotbar");
}

engine::Future<void> HotbarLocalStore::saveActive(const HotbarLocalSnapshot& snapshot) {
  // The character is looked up when the save is asked for, so a later change of activeCharacterId
  // does not redirect it.
  if (!activeCharacterId || activeCharacterId->empty()) return engine::Future<void>::value();
  return saveSnapshot(*activeCharacterId, snapshot);
}

engine::Future<std::optional<HotbarLocalSnapshot>> HotbarLocalStore::loadSnapshot(const std::string& saveId) const {
  if (saveId.empty()) return engine::Future<std::optional<HotbarLocalSnapshot>>::value(std::nullopt);
  auto text = _prefs.getString(keyFor(saveId));
  return engine::Future<std::optional<HotbarLocalSnapshot>>::value(text ? decode(*text) : std::nullopt);
}

engine::Future<void> HotbarLocalStore::remove(const std::string& saveId) {
  if (saveId.empty()) return engine::Future<void>::value();
  return requireWritten(_prefs.remove(keyFor(saveId)), "the hotbar");
}

// Only what differs from the default is written, so a default snapshot becomes an empty object and
// decodes to the same defaults.
std::string AutoHuntLocalStore::encode(const AutoHuntLocalSnapshot& snapshot) {
  boost::json::object o;
  if (snapshot.settings) o["settings"] = snapshot.settings->toJson();
  if (snapshot.setupOffered) o["setupOffered"] = true;
  if (snapshot.showExpPerHour) o["showExpPerHour"] = true;
  return vorthune::json::serialize(o);
}

// Each field is read on its own, so a mistyped one costs only itself: a setupOffered of 1 is not a
// bool and reads as false, while the settings still load.
AutoHuntLocalSnapshot AutoHuntLocalStore::decode(const std::string& text) {
  AutoHuntLocalSnapshot s;
  if (text.empty()) return s;
  boost::system::error_code ec;
  boost::json::value v = boost::json::parse(text, ec);
  if (ec || !v.is_object()) return s;
  const boost::json::object& o = v.as_object();
  if (const boost::json::value* settings = o.if_contains("settings"); settings && settings->is_object()) {
    s.settings = AutoHuntSettings::fromJson(*settings);
  }
  const boost::json::value* offered = o.if_contains("setupOffered");
  s.setupOffered = offered && offered->is_bool() && offered->as_bool();
  const boost::json::value* exp = o.if_contains("showExpPerHour");
  s.showExpPerHour = exp && exp->is_bool() && exp->as_bool();
  return s;
}

engine::Future<void> AutoHuntLocalStore::save(const std::string& saveId, const AutoHuntLocalSnapshot& snapshot) {
  if (saveId.empty()) return engine::Future<void>::value();
  return requireWritten(_prefs.setString(keyFor(saveId), encode(snapshot)), "the auto-hunt settings");
}

// A missing record and an unreadable one both give the defaults, so the caller cannot tell them
// apart.
engine::Future<AutoHuntLocalSnapshot> AutoHuntLocalStore::load(const std::string& saveId) const {
  if (saveId.empty()) return engine::Future<AutoHuntLocalSnapshot>::value(AutoHuntLocalSnapshot{});
  auto text = _prefs.getString(keyFor(saveId));
  return engine::Future<AutoHuntLocalSnapshot>::value(text ? decode(*text) : AutoHuntLocalSnapshot{});
}

}  // namespace vorthune
