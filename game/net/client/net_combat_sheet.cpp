#include "net/client/net_combat_sheet.h"

#include <boost/json.hpp>

#include "core/codec/wire_values.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

namespace bj = boost::json;

CombatSheetSnapshot NetCombatSheet::snapshot() const {
  CombatSheetSnapshot s;
  s.actorId = peerId;
  s.level = level;
  s.totalDamage = totalDamage;
  s.physicalDamageRating = physicalDamageRating;
  s.rankDamageBoostPercent = rankDamageBoostPercent;
  s.elementProficiency = elementProficiency;
  s.proficiencyProgress = proficiencyProgress;
  s.armorPenetration = armorPenetration;
  s.expMultiplier = expMultiplier;
  s.walkSpeedPxPerSec = walkSpeedPxPerSec;
  return s;
}

NetCombatSheet NetCombatSheet::fromCombatState(const CombatStateEvent& e) {
  NetCombatSheet s;
  s.peerId = e.actorId;
  s.level = e.level;
  s.totalDamage = e.totalDamage;
  s.physicalDamageRating = e.physicalDamageRating;
  s.rankDamageBoostPercent = e.rankDamageBoostPercent;
  s.elementProficiency = e.elementProficiency;
  s.proficiencyProgress = e.proficiencyProgress;
  s.armorPenetration = e.armorPenetration;
  s.armor = e.armor;
  s.physicalResistancePercent = e.physicalResistancePercent;
  s.expMultiplier = e.expMultiplier;
  s.walkSpeedPxPerSec = e.walkSpeedPxPerSec;
  s.mana = e.mana;
  s.maxMana = e.maxMana;
  s.magicShieldActive = e.magicShieldActive;
  s.damageToManaPercent = e.damageToManaPercent;
  s.pvpEnabled = e.pvpEnabled;
  s.lifeStealPercent = e.lifeStealPercent;
  s.manaLeechPercent = e.manaLeechPercent;
  s.healingReceivedPercent = e.healingReceivedPercent;
  s.stunResistancePercent = e.stunResistancePercent;
  return s;
}

bj::object NetCombatSheet::toJson() const {
  bj::object o;
  o["peerId"] = peerId;
  o["level"] = level;
  o["totalDamage"] = totalDamage;
  o["physicalDamageRating"] = physicalDamageRating;
  o["rankDamageBoostPercent"] = rankDamageBoostPercent;
  if (!elementProficiency.empty()) {
    bj::object m;
    for (const auto& [k, v] : elementProficiency) m[k] = v;
    o["elementProficiency"] = std::move(m);
  }
  if (!proficiencyProgress.empty()) {
    bj::object m;
    for (const auto& [k, v] : proficiencyProgress)
      if (codec::isWritableReal(v)) m[k] = v;
    o["proficiencyProgress"] = std::move(m);
  }
  auto real = [&](const char* key, double v) {
    if (v != 0 && codec::isWritableReal(v)) o[key] = v;
  };
  if (armorPenetration > 0) o["armorPenetration"] = armorPenetration;
  if (armor > 0) o["armor"] = armor;
  real("physicalResistancePercent", physicalResistancePercent);
  if (expMultiplier != 1) o["expMultiplier"] = expMultiplier;
  if (walkSpeedPxPerSec > 0 && codec::isWritableReal(walkSpeedPxPerSec)) o["walkSpeedPxPerSec"] = walkSpeedPxPerSec;
  if (mana != 0) o["mana"] = mana;
  if (maxMana != 0) o["maxMana"] = maxMana;
  if (magicShieldActive) o["magicShieldActive"] = true;
  real("damageToManaPercent", damageToManaPercent);
  if (!pvpEnabled) o["pvpEnabled"] = false;
  real("lifeStealPercent", lifeStealPercent);
  real("manaLeechPercent", manaLeechPercent);
  real("healingReceivedPercent", healingReceivedPercent);
  real("stunResistancePercent", stunResistancePercent);
  return o;
}

namespace {
template <class V, class Read>
std::map<std::string, V> mapOf(const bj::object& o, const char* key, Read read) {
  std::map<std::string, V> out;
  const auto* v = o.if_contains(key);
  if (!v || !v->is_object()) return out;  // anything but an object is ignored
  for (const auto& kv : v->get_object()) out[std::string(kv.key())] = read(&kv.value(), key);
  return out;
}
}  // namespace

NetCombatSheet NetCombatSheet::fromJson(const bj::object& o) {
  using codec::readInt;
  using codec::readReal;
  auto at = [&](const char* k) { return o.if_contains(k); };
  NetCombatSheet s;
  s.peerId = codec::readString(at("peerId"), "", "peerId");
  s.level = readInt(at("level"), 1, "level");
  s.totalDamage = readInt(at("totalDamage"), 1, "totalDamage");
  s.physicalDamageRating = readInt(at("physicalDamageRating"), 0, "physicalDamageRating");
  s.rankDamageBoostPercent = readInt(at("rankDamageBoostPercent"), 0, "rankDamageBoostPercent");
  s.elementProficiency = mapOf<int64_t>(o, "elementProficiency",
                                        [](const bj::value* v, const char* k) { return readInt(v, 0, k); });
  s.proficiencyProgress = mapOf<double>(o, "proficiencyProgress",
                                        [](const bj::value* v, const char* k) { return readReal(v, 0, k); });
  s.armorPenetration = readInt(at("armorPenetration"), 0, "armorPenetration");
  s.armor = readInt(at("armor"), 0, "armor");
  s.physicalResistancePercent = readReal(at("physicalResistancePercent"), 0, "physicalResistancePercent");
  s.expMultiplier = readInt(at("expMultiplier"), 1, "expMultiplier");
  s.walkSpeedPxPerSec = readReal(at("walkSpeedPxPerSec"), 0, "walkSpeedPxPerSec");
  s.mana = readInt(at("mana"), 0, "mana");
  s.maxMana = readInt(at("maxMana"), 0, "maxMana");
  s.magicShieldActive = codec::readTrueFlag(at("magicShieldActive"));
  s.damageToManaPercent = readReal(at("damageToManaPercent"), 0, "damageToManaPercent");
  s.pvpEnabled = codec::readFalseFlag(at("pvpEnabled"));  // false only for an explicit false
  s.lifeStealPercent = readReal(at("lifeStealPercent"), 0, "lifeStealPercent");
  s.manaLeechPercent = readReal(at("manaLeechPercent"), 0, "manaLeechPercent");
  s.healingReceivedPercent = readReal(at("healingReceivedPercent"), 0, "healingReceivedPercent");
  s.stunResistancePercent = readReal(at("stunResistancePercent"), 0, "stunResistancePercent");
  return s;
}

}  // namespace vorthune
