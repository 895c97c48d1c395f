/*
 * Reads the spell catalogue's JSON into a table of balance entries by id plus one set of global
 * rules, and answers questions about spells from them. The bundled text passes through SpellImport
 * into SpellBalanceData::loadFromJsonString, which clears the table, rewrites an older layout into
 * the current one, reads the rules and then reads and tunes the rows. Rules, table and load guard
 * are function-local statics shared by all callers, so the lookups reflect whichever load or reset
 * ran last. Power profiles keep each number optional, and much of the merging and tuning turns on
 * whether a field is present rather than on its value.
 */
#include "imports/spell_balance.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/content_versions.h"

namespace vorthune {

using catalog::numberInt;
using catalog::numberReal;

// ---- power profile

std::string_view SpellPowerProfile::key(int f) {
  // The position in this list is the field's index, so the order has to match the field constants.
  // A name moved on its own would make fromJson and toJsonMap store a value under another field's
  // key.
  static constexpr std::string_view keys[kFieldCount] = {
      "damageMinX", "damageMinY", "damageMaxX", "damageMaxY", "healBase", "healPerLevel",
      "healMultiplier", "flatDamageMin", "flatDamageMax", "damageDivisor", "weaponDamageMultiplier",
      "damageMultiplierMin", "damageMultiplierMax", "baseAmount", "levelAmountMultiplier",
      "physicalProficiencyMultiplier", "bloodProficiencyMultiplier", "deathProficiencyMultiplier"};
  // There is no range check; callers pass indexes from 0 to kFieldCount - 1.
  return keys[f];
}

// These fields hold whole numbers although the profile stores everything as double. The answer
// decides how fromJson reads a field and whether toJsonMap truncates it, so a new whole-number
// field must be listed here as well.
bool SpellPowerProfile::isIntField(int f) {
  switch (f) {
    case damageMinY: case damageMaxY: case healBase: case healPerLevel: case healMultiplier:
    case flatDamageMin: case flatDamageMax: case baseAmount:
      return true;
    default:
      return false;
  }
}

// A field that is present with value 0 counts as content; only a profile with no field set is
// empty.
bool SpellPowerProfile::isEmpty() const {
  return std::none_of(fields.begin(), fields.end(), [](const auto& f) { return f.has_value(); });
}

// Fields present in `other` win and its absent ones leave ours alone, so a merge can replace a
// value but not remove one. For example {damageMinX 1, damageMinY 5} merged with {damageMinY 7}
// gives {damageMinX 1, damageMinY 7}.
SpellPowerProfile SpellPowerProfile::merge(const SpellPowerProfile& other) const {
  SpellPowerProfile out = *this;
  for (int i = 0; i < kFieldCount; ++i) {
    if (other.fields[i]) out.fields[i] = other.fields[i];
  }
  return out;
}

json::object SpellPowerProfile::toJsonMap() const {
  json::object o;
  for (int i = 0; i < kFieldCount; ++i) {
    // Absent fields are left out instead of written as 0, because has() must give the same answer
    // after the object is read back.
    if (!fields[i]) continue;
    // An infinity or NaN is replaced before the integer conversion below, which has no meaningful
    // result for it.
    double v = std::isfinite(*fields[i]) ? *fields[i] : 0.0;
    if (isIntField(i)) {
      o[key(i)] = catalog::truncateToInt(v);
    } else {
      o[key(i)] = v;
    }
  }
  return o;
}

SpellPowerProfile SpellPowerProfile::fromJson(const json::object& o) {
  SpellPowerProfile p;
  for (int i = 0; i < kFieldCount; ++i) {
    if (isIntField(i)) {
      // The conversion happens only when a value was found, so a missing key leaves the field
      // unset instead of turning it into 0.
      if (auto v = numberInt(o, key(i))) p.fields[i] = double(*v);
    } else {
      p.fields[i] = numberReal(o, key(i));
    }
  }
  return p;
}

// ---- global rules

SpellGlobalBalance SpellGlobalBalance::fromJson(const json::object& o) {
  // Starts from the struct's own defaults and hands each one to its reader as the fallback, so a
  // document needs to list only the rules it changes.
  SpellGlobalBalance g;
  g.offensiveGroupCooldownSeconds = numberReal(o, "offensiveGroupCooldownSeconds", g.offensiveGroupCooldownSeconds);
  g.gfbFalloffEdge = numberReal(o, "gfbFalloffEdge", g.gfbFalloffEdge);
  g.chainFalloffPerHop = numberReal(o, "chainFalloffPerHop", g.chainFalloffPerHop);
  g.chainFalloffMin = numberReal(o, "chainFalloffMin", g.chainFalloffMin);
  g.runeDamageMinX = numberReal(o, "runeDamageMinX", g.runeDamageMinX);
  g.runeDamageMinY = numberInt(o, "runeDamageMinY", g.runeDamageMinY);
  g.runeDamageMaxX = numberReal(o, "runeDamageMaxX", g.runeDamageMaxX);
  g.runeDamageMaxY = numberInt(o, "runeDamageMaxY", g.runeDamageMaxY);
  g.ordinaryWeaponDamageMultiplier = numberReal(o, "ordinaryWeaponDamageMultiplier", g.ordinaryWeaponDamageMultiplier);
  g.areaSecondaryTargetDamageScale = numberReal(o, "areaSecondaryTargetDamageScale", g.areaSecondaryTargetDamageScale);
  g.healBase = numberInt(o, "healBase", g.healBase);
  g.healPerLevel = numberInt(o, "healPerLevel", g.healPerLevel);
  g.friendHealMultiplier = numberInt(o, "friendHealMultiplier", g.friendHealMultiplier);
  g.breathOfForestTickSeconds = numberReal(o, "breathOfForestTickSeconds", g.breathOfForestTickSeconds);
  g.levelScaleMaxLevel = numberInt(o, "levelScaleMaxLevel", g.levelScaleMaxLevel);
  // A "levelScaleFamilies" of another kind is ignored as a whole, but once it is an object each
  // member must be an object too, or the load fails with the family's name in the message.
  if (const auto* fams = o.if_contains("levelScaleFamilies"); fams && fams->is_object()) {
    for (const auto& m : fams->get_object()) {
      if (!m.value().is_object()) throw CatalogFormatError("level scale family \"" + std::string(m.key()) + "\" must be an object");
      g.levelScaleFamilies.set(std::string(m.key()), SpellLevelScaleFamily::fromJson(m.value().get_object()));
    }
  }
  g.groundSlamTankWeaponMultiplier = numberReal(o, "groundSlamTankWeaponMultiplier", g.groundSlamTankWeaponMultiplier);
  g.groundSlamTankCooldownSeconds = numberReal(o, "groundSlamTankCooldownSeconds", g.groundSlamTankCooldownSeconds);
  return g;
}

// ---- entry

namespace {

// The row's own number comes first, then the one inside "power", then 1.0. The nested one has to
// be read here because SpellPowerProfile has no field of that name. A value that is not a number
// is passed over, so the search goes on to the next place.
double readDamageMultiplier(const json::object& row) {
  if (const auto* v = catalog::present(row, "damageMultiplier"); v && catalog::isNumber(*v)) return catalog::toReal(*v);
  if (const auto* p = row.if_contains("power"); p && p->is_object()) {
    if (const auto* v = catalog::present(p->get_object(), "damageMultiplier"); v && catalog::isNumber(*v))
      return catalog::toReal(*v);
  }
  return 1.0;
}

SpellPowerProfile powerOf(const json::object& row) {
  const auto* p = row.if_contains("power");
  if (!p || !p->is_object()) return {};
  return SpellPowerProfile::fromJson(p->get_object());
}

}  // namespace

// Only "id" is required; every other number has a fallback. Several are not zero: cooldown 2,
// range 7, unlock level 1 and control chance 100 percent. normalizeSpellEntry relies on these
// fallbacks when it leaves keys out, so change both together.
SpellBalanceEntry SpellBalanceEntry::fromJson(const json::object& row) {
  SpellBalanceEntry e;
  auto id = numberInt(row, "id");
  if (!id) throw CatalogFormatError("spell row without a numeric \"id\"");
  e.id = *id;
  e.manaCost = numberInt(row, "manaCost", 0);
  e.manaCostPerLevel = numberReal(row, "manaCostPerLevel", 0);
  e.cooldownSeconds = numberReal(row, "cooldownSeconds", 2);
  e.range = numberInt(row, "range", 7);
  e.areaRadius = numberInt(row, "areaRadius", 0);
  e.chainJumps = numberInt(row, "chainJumps", 0);
  e.speedBonus = numberInt(row, "speedBonus", 0);
  e.buffDurationSeconds = numberReal(row, "buffDurationSeconds", 0);
  e.damageMultiplier = readDamageMultiplier(row);
  e.lightRadius = numberReal(row, "lightRadius", 0);
  e.manaPerSecond = numberInt(row, "manaPerSecond", 0);
  e.manaDrainPercentPerTick = numberReal(row, "manaDrainPercentPerTick", 0);
  e.unlockLevel = numberInt(row, "unlockLevel", 1);
  e.power = powerOf(row);
  e.ccKind = catalog::text(row, "ccKind");
  e.ccSlowFactor = numberReal(row, "ccSlowFactor", 0);
  e.ccDurationSeconds = numberReal(row, "ccDurationSeconds", 0);
  e.ccChancePercent = numberReal(row, "ccChancePercent", 100);
  e.tickIntervalSeconds = numberReal(row, "tickIntervalSeconds", 0);
  e.tickMaxTicks = numberInt(row, "tickMaxTicks", 0);
  e.dotDamageFraction = numberReal(row, "dotDamageFraction", 0);
  e.channelMaxSeconds = numberReal(row, "channelMaxSeconds", 0);
  e.fieldTickDamageMultiplier = numberReal(row, "fieldTickDamageMultiplier", 0);
  e.levelScaleFamily = catalog::text(row, "levelScaleFamily");
  return e;
}

// Growth counts from the unlock level and is rounded once on the total, not per level. With
// manaCost 20, manaCostPerLevel 1.5 and unlockLevel 10, level 13 costs 20 + round(4.5) = 25, while
// level 10 or lower costs 20.
int64_t SpellBalanceEntry::manaCostAtLevel(int64_t level) const {
  if (manaCostPerLevel <= 0) return manaCost;
  if (level > unlockLevel) return manaCost + catalog::roundHalfAway(manaCostPerLevel * double(level - unlockLevel));
  return manaCost;
}

// ---- catalogue

SpellGlobalBalance& SpellBalanceData::_global() {
  // Built on first use, so other static initialisers may call in here without depending on the
  // order in which source files are initialised.
  static SpellGlobalBalance g;
  return g;
}
InsertionOrderedMap<int64_t, SpellBalanceEntry>& SpellBalanceData::_byId() {
  static InsertionOrderedMap<int64_t, SpellBalanceEntry> m;
  return m;
}

void SpellBalanceData::reset() {
  _global() = SpellGlobalBalance{};
  _byId().clear();
}

// The reset comes before decoding: text that does not parse leaves an empty table and default
// rules, and a bad row leaves the rows stored ahead of it. The exception goes on to the caller.
void SpellBalanceData::loadFromJsonString(std::string_view text) {
  reset();
  json::value decoded = catalog::decode(text, SpellImport::path);
  if (!decoded.is_object()) throw CatalogFormatError(std::string(SpellImport::path) + " is not a JSON object");
  // This needs the document as decoded, since normalizeLegacy returns an object with only
  // "globalRules" and "spells" in it.
  LoadedContentVersions::noteSpells(decoded);
  json::object doc = decoded.get_object();
  if (SpellBalanceDocument::isLegacyDocument(doc)) doc = SpellBalanceDocument::normalizeLegacy(doc);
  // "globalRules" takes precedence over the older name "global". A document rewritten by
  // normalizeLegacy always has the first.
  const json::value* rules = catalog::present(doc, "globalRules");
  if (!rules) rules = catalog::present(doc, "global");
  if (rules) {
    if (!rules->is_object()) throw CatalogFormatError("spell global rules must be an object");
    _global() = SpellGlobalBalance::fromJson(rules->get_object());
  }
  const json::value* spells = catalog::present(doc, "spells");
  // A document without spells is accepted and leaves the table empty; a "spells" of another kind
  // is refused.
  if (!spells) return;
  if (!spells->is_array()) throw CatalogFormatError("\"spells\" must be a list");
  size_t index = 0;
  for (const auto& row : spells->get_array()) {
    if (!row.is_object()) throw CatalogFormatError("spell row " + std::to_string(index) + " is not an object");
    try {
      SpellBalanceEntry e = SpellBalanceDocument::applyRuntimeLoadTuning(SpellBalanceEntry::fromJson(row.get_object()));
      _byId().set(e.id, std::move(e));
    } catch (const CatalogFormatError& err) {
      // Adds the row's position to the message. For an older layout that is the position in the
      // list sorted by normalizeLegacy, which can differ from the order in the file.
      throw CatalogFormatError("spell row " + std::to_string(index) + ": " + err.what());
    }
    ++index;
  }
}

// Null for an unknown id. The pointer leads into the shared table, so do not keep it across a
// reset or another load.
const SpellBalanceEntry* SpellBalanceData::entryFor(int64_t id) { return _byId().find(id); }

// Returns a copy, and nullopt both for an unknown spell and for one whose row gives no power
// numbers.
std::optional<SpellPowerProfile> SpellBalanceData::resolvedPowerFor(int64_t id) {
  const auto* e = entryFor(id);
  if (!e || e->power.isEmpty()) return std::nullopt;
  return e->power;
}

// Nullopt means the spell does not count as offensive. The fixed ids are answered before the
// lookup, so they get the same answer even when the catalogue is empty.
std::optional<HeadlessSpellKind> SpellBalanceData::offensiveKindFor(int64_t id) {
  if (id == 9032 || id == 9033 || id == 9051 || id == 9052 || id == 9072) return std::nullopt;
  if (id == 9048 || id == 9049 || id == 9058) return HeadlessSpellKind::attackSingle;
  const auto* e = entryFor(id);
  if (!e) return std::nullopt;
  using P = SpellPowerProfile;
  // Healing alone is not an attack, but a profile with healing and a minimum damage goes on to the
  // checks below.
  if (e->power.has(P::healBase) && !e->power.has(P::damageMinX) && !e->power.has(P::flatDamageMin)) return std::nullopt;
  // The order of these tests is the precedence: a row with chainJumps 3 and areaRadius 2 is a
  // chain attack, and one with areaRadius 2 and manaPerSecond 5 is an area attack.
  if (e->chainJumps > 0) return HeadlessSpellKind::attackChain;
  if (e->areaRadius > 0) return HeadlessSpellKind::attackArea;
  if (e->manaPerSecond > 0) return HeadlessSpellKind::channel;
  if (!e->power.isEmpty()) return HeadlessSpellKind::attackSingle;
  return std::nullopt;
}

double SpellBalanceData::offensiveGroupLockoutSeconds(double cooldownMultiplier) {
  return global().offensiveGroupCooldownSeconds * cooldownMultiplier;
}

// The spell that began the lockout is exempt from it, and so are spells without an offensive kind.
// When no spell id is given, every offensive spell is held back while time remains.
bool SpellBalanceData::offensiveGroupBlocksSpell(std::optional<int64_t> lockoutSpellId, int64_t spellId,
                                                 double remainingSeconds) {
  // Written as a negated comparison so that a NaN also counts as no time left.
  if (!(remainingSeconds > 0)) return false;
  if (lockoutSpellId && *lockoutSpellId == spellId) return false;
  return offensiveKindFor(spellId).has_value();
}

// ---- older layout and load-time tuning

namespace {

using P = SpellPowerProfile;

// Built-in control effect for one spell id, used for rows of the older layout. A slow of 0 means
// that no ccSlowFactor is written.
struct CcRule {
  int64_t id;
  const char* kind;
  double slow;
  double duration;
};
constexpr CcRule kCcRules[] = {
    {9008, "slow", 0.85, 0.5}, {9009, "stun", 0, 1.5},       {9011, "slow", 0.15, 6},  {9012, "freeze", 0, 4},
    {9013, "confusion", 0, 1.5}, {9025, "confusion", 0, 0.5}, {9028, "freeze", 0, 3},  {9029, "confusion", 0, 2},
    {9043, "bleeding", 0, 10}, {9044, "bleeding", 0, 10},    {9048, "slow", 0.6, 8},   {9049, "slow", 0.35, 3},
    {9050, "slow", 0.5, 1},    {9061, "slow", 0.2, 5}};

bool hasNumber(const json::object& row, std::string_view key) {
  const auto* v = row.if_contains(key);
  return v && catalog::isNumber(*v);
}

// Builds the effect keys of one older row in three layers: the control rule, the fixed tick values
// of the id, and last whatever the row writes itself, which wins.
json::object legacyEffectsFor(int64_t id, const SpellGlobalBalance& rules, const json::object& row) {
  json::object fx;
  for (const auto& r : kCcRules) {
    if (r.id != id) continue;
    fx["ccKind"] = r.kind;
    if (r.slow > 0) fx["ccSlowFactor"] = r.slow;
    // The rule's duration is only for rows that give none. Spell 9011 with buffDurationSeconds 4
    // gets the slow of 0.15 but not the 6 seconds, while 9012 with ccDurationSeconds 6 keeps
    // "freeze" and receives its 6 from the copy at the end.
    if (!hasNumber(row, "buffDurationSeconds") && !hasNumber(row, "ccDurationSeconds")) fx["ccDurationSeconds"] = r.duration;
  }
  switch (id) {
    case 9010: fx["tickIntervalSeconds"] = 1.0; fx["channelMaxSeconds"] = 10.0; break;
    case 9011: fx["tickIntervalSeconds"] = 1.0; fx["fieldTickDamageMultiplier"] = 0.3; break;
    case 9029: fx["tickMaxTicks"] = 2; break;
    case 9030: fx["tickMaxTicks"] = 3; break;
    // The one interval taken from the global rules, so the rules must have been read before any
    // row is converted.
    case 9035: fx["tickIntervalSeconds"] = rules.breathOfForestTickSeconds; break;
    case 9045: fx["tickIntervalSeconds"] = 1.0; break;
    case 9055: fx["tickIntervalSeconds"] = 1.0; fx["tickMaxTicks"] = 10; fx["fieldTickDamageMultiplier"] = 0.7066666666666667; break;
    case 9056: fx["tickIntervalSeconds"] = 2.0; fx["tickMaxTicks"] = 5; fx["fieldTickDamageMultiplier"] = 0.7; break;
    case 9060: fx["tickIntervalSeconds"] = 1.0; break;
    case 9061: fx["tickIntervalSeconds"] = 2.0; fx["tickMaxTicks"] = 5; fx["fieldTickDamageMultiplier"] = 0.7066666666666667; break;
    default: break;
  }
  static constexpr std::string_view own[] = {"ccKind", "ccSlowFactor", "ccDurationSeconds", "ccChancePercent",
                                             "tickIntervalSeconds", "tickMaxTicks", "dotDamageFraction",
                                             "channelMaxSeconds", "fieldTickDamageMultiplier"};
  // Has to run last to override the built-in values. The test is for the key alone, so a written
  // null replaces a built-in value too.
  for (auto k : own) {
    if (const auto* v = row.if_contains(k)) fx[k] = *v;
  }
  return fx;
}

using NamedProfiles = std::map<std::string, SpellPowerProfile, std::less<>>;

// Both healing names are made from the global rules and are looked up first, so a "powerProfiles"
// member with either name has no effect.
std::optional<SpellPowerProfile> healProfile(std::string_view name, const SpellGlobalBalance& rules) {
  if (name != "light_heal" && name != "friend_heal") return std::nullopt;
  SpellPowerProfile p;
  p[P::healBase] = double(rules.healBase);
  p[P::healPerLevel] = double(rules.healPerLevel);
  if (name == "friend_heal") p[P::healMultiplier] = double(rules.friendHealMultiplier);
  return p;
}

// Some profiles are fractions of another: death_wave derives from sd, and ice_wave from
// death_wave. With damageMinX 6 in sd, a divisor of 2 in death_wave and 3 in ice_wave, death_wave
// gets 3 and ice_wave gets 1. A profile that has no damageDivisor, or whose source is missing, is
// used as written.
std::optional<SpellPowerProfile> resolveNamedProfile(std::string_view name, const SpellGlobalBalance& rules,
                                                     const NamedProfiles& named, int depth = 0) {
  if (auto h = healProfile(name, rules)) return h;
  // The map's std::less<> allows this search by string_view without building a std::string.
  auto it = named.find(name);
  std::optional<SpellPowerProfile> own;
  if (it != named.end()) own = it->second;
  std::string_view alias = name == "death_wave" ? "sd" : name == "ice_wave" ? "death_wave" : "";
  // The fixed aliases are at most two steps long; the depth limit matters only if a later alias
  // were to form a circle.
  if (!alias.empty() && depth < 8) {
    auto aliased = resolveNamedProfile(alias, rules, named, depth + 1);
    // The result comes from the aliased profile alone; besides the divisor, nothing of `own` is
    // carried over.
    if (aliased && own && own->has(P::damageDivisor)) return SpellBalanceDocument::divideProfile(*aliased, *(*own)[P::damageDivisor]);
  }
  return own;
}

// The named profile is the base and the row's own numbers override it field by field. An unknown
// name is no error: the row's numbers are then used alone, or an empty profile if it has none.
SpellPowerProfile resolveLegacyPower(const std::optional<SpellPowerProfile>& rowProfile, std::string_view name,
                                     const SpellGlobalBalance& rules, const NamedProfiles& named) {
  if (name.empty()) return rowProfile.value_or(SpellPowerProfile{});
  std::optional<SpellPowerProfile> base = healProfile(name, rules);
  if (!base) base = resolveNamedProfile(name, rules, named);
  if (base) return rowProfile ? base->merge(*rowProfile) : *base;
  return rowProfile.value_or(SpellPowerProfile{});
}

// Converts one older row to the current layout with its named profile and built-in effects written
// out. The result is assembled key by key, so a row field reaches the entry only if it is copied
// here or in legacyEffectsFor.
json::object normalizeSpellEntry(const json::object& row, const SpellGlobalBalance& rules, const NamedProfiles& named) {
  json::object out;
  auto id = numberInt(row, "id");
  if (!id) throw CatalogFormatError("spell row without a numeric \"id\"");
  out["id"] = *id;
  auto copyOr = [&](std::string_view k, json::value def) {
    const auto* v = catalog::present(row, k);
    out[k] = v ? *v : def;
  };
  // These three defaults equal the fallbacks in SpellBalanceEntry::fromJson, so writing them out
  // does not change the entry.
  copyOr("manaCost", 0);
  copyOr("cooldownSeconds", 2);
  copyOr("unlockLevel", 1);
  // Copied only when the row has them; otherwise the fallback in SpellBalanceEntry::fromJson
  // applies, such as 7 for the range.
  for (std::string_view k : {"range", "areaRadius", "chainJumps", "speedBonus", "buffDurationSeconds", "lightRadius",
                             "manaPerSecond", "manaDrainPercentPerTick", "manaCostPerLevel"}) {
    if (const auto* v = row.if_contains(k)) out[k] = *v;
  }
  double dm = readDamageMultiplier(row);
  // Writes the factor at row level, because a factor nested in "power" would be lost when the
  // profile is rebuilt below. A factor of 1.0 can be left out, as the reader falls back to it; the
  // two listed ids get it written regardless.
  if (dm != 1.0 || *id == 9032 || *id == 9033) out["damageMultiplier"] = dm;
  std::optional<SpellPowerProfile> own;
  if (const auto* p = row.if_contains("power"); p && p->is_object()) own = SpellPowerProfile::fromJson(p->get_object());
  std::string name;
  if (const auto* n = row.if_contains("powerProfile"); n && n->is_string()) name = std::string(n->get_string());
  SpellPowerProfile resolved = resolveLegacyPower(own, name, rules, named);
  // Passing the row's own profile separately shows where a weapon multiplier came from. For spell
  // 9048 a 1.1 written in the row stays 1.1, while a 1.1 from the named profile becomes 1.38.
  SpellPowerProfile power =
      SpellBalanceDocument::materializeImplicitWeaponMultipliers(*id, resolved, own ? &*own : nullptr);
  json::object powerJson = power.toJsonMap();
  if (!powerJson.empty()) out["power"] = std::move(powerJson);
  for (const auto& kv : legacyEffectsFor(*id, rules, row)) out[kv.key()] = kv.value();
  return out;
}

}  // namespace

// Profile names mark the older layout even beside "globalRules"; without them, "global" counts
// only when "globalRules" is absent. The output of normalizeLegacy has none of these marks, so it
// is not converted again.
bool SpellBalanceDocument::isLegacyDocument(const json::object& doc) {
  if (doc.contains("powerProfiles")) return true;
  const auto* spells = doc.if_contains("spells");
  if (!spells || !spells->is_array()) return false;
  for (const auto& s : spells->get_array()) {
    if (s.is_object() && s.get_object().contains("powerProfile")) return true;
  }
  if (doc.contains("global")) return !doc.contains("globalRules");
  return false;
}

// The order matters: rules first, then named profiles, then rows, since a row may need both to
// work out its power and effects.
json::object SpellBalanceDocument::normalizeLegacy(const json::object& doc) {
  SpellGlobalBalance rules;
  const json::value* r = catalog::present(doc, "globalRules");
  if (!r) r = catalog::present(doc, "global");
  if (r) {
    if (!r->is_object()) throw CatalogFormatError("spell global rules must be an object");
    rules = SpellGlobalBalance::fromJson(r->get_object());
  }
  NamedProfiles named;
  if (const auto* pp = catalog::present(doc, "powerProfiles")) {
    if (!pp->is_object()) throw CatalogFormatError("\"powerProfiles\" must be an object");
    for (const auto& m : pp->get_object()) {
      if (!m.value().is_object()) throw CatalogFormatError("power profile \"" + std::string(m.key()) + "\" must be an object");
      named[std::string(m.key())] = SpellPowerProfile::fromJson(m.value().get_object());
    }
  }
  std::vector<json::object> rows;
  if (const auto* spells = doc.if_contains("spells"); spells && spells->is_array()) {
    for (const auto& s : spells->get_array()) {
      // Rows that are not objects are dropped here, whereas loadFromJsonString refuses them in a
      // document of the current layout.
      if (s.is_object()) rows.push_back(normalizeSpellEntry(s.get_object(), rules, named));
    }
  }
  // normalizeSpellEntry stores "id" as int64_t, which as_int64 requires. The sort is stable so
  // that rows sharing an id keep their written order.
  std::stable_sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
    return a.at("id").as_int64() < b.at("id").as_int64();
  });
  json::array list;
  for (auto& row : rows) list.push_back(std::move(row));
  json::object out;
  out["globalRules"] = slimGlobalRules(rules);
  out["spells"] = std::move(list);
  return out;
}

// Leaves out the three healing numbers and breathOfForestTickSeconds, which normalizeLegacy has
// already worked into the rows. After an older document is loaded, the global rules therefore hold
// the struct's defaults for those four.
json::object SpellBalanceDocument::slimGlobalRules(const SpellGlobalBalance& g) {
  json::object o;
  o["offensiveGroupCooldownSeconds"] = g.offensiveGroupCooldownSeconds;
  o["gfbFalloffEdge"] = g.gfbFalloffEdge;
  o["chainFalloffPerHop"] = g.chainFalloffPerHop;
  o["chainFalloffMin"] = g.chainFalloffMin;
  o["runeDamageMinX"] = g.runeDamageMinX;
  o["runeDamageMinY"] = g.runeDamageMinY;
  o["runeDamageMaxX"] = g.runeDamageMaxX;
  o["runeDamageMaxY"] = g.runeDamageMaxY;
  o["ordinaryWeaponDamageMultiplier"] = g.ordinaryWeaponDamageMultiplier;
  o["areaSecondaryTargetDamageScale"] = g.areaSecondaryTargetDamageScale;
  o["levelScaleMaxLevel"] = g.levelScaleMaxLevel;
  if (!g.levelScaleFamilies.empty()) {
    json::object fams;
    for (const auto& [name, fam] : g.levelScaleFamilies) fams[name] = fam.toJsonMap();
    o["levelScaleFamilies"] = std::move(fams);
  }
  o["groundSlamTankWeaponMultiplier"] = g.groundSlamTankWeaponMultiplier;
  o["groundSlamTankCooldownSeconds"] = g.groundSlamTankCooldownSeconds;
  for (auto& kv : o) {
    // Rules read from outside may hold huge numbers; JSON has no infinity.
    if (kv.value().is_double() && !std::isfinite(kv.value().get_double())) kv.value() = 0.0;
  }
  return o;
}

SpellPowerProfile SpellBalanceDocument::divideProfile(const SpellPowerProfile& p, double divisor) {
  // Zero, a negative number and NaN all end here and return the profile unchanged.
  if (!(divisor > 0)) return p;
  SpellPowerProfile out;
  if (p.has(P::damageMinX)) out[P::damageMinX] = *p[P::damageMinX] / divisor;
  if (p.has(P::damageMaxX)) out[P::damageMaxX] = *p[P::damageMaxX] / divisor;
  if (p.has(P::damageMinY)) out[P::damageMinY] = std::floor(*p[P::damageMinY] / divisor);
  if (p.has(P::damageMaxY)) out[P::damageMaxY] = std::floor(*p[P::damageMaxY] / divisor);
  out[P::weaponDamageMultiplier] = p[P::weaponDamageMultiplier];
  out[P::deathProficiencyMultiplier] = p[P::deathProficiencyMultiplier];
  return out;
}

// Halves the damage numbers and keeps the rest through the final merge. Whole-number fields round
// half away from zero and do not fall below 1: 13 becomes 7, and both 1 and 0 become 1.
SpellPowerProfile SpellBalanceDocument::scaleRunePower(const SpellPowerProfile& p) {
  SpellPowerProfile scaled;
  for (auto f : {P::damageMinX, P::damageMaxX}) {
    if (p.has(f)) scaled[f] = *p[f] * 0.5;
  }
  for (auto f : {P::damageMinY, P::damageMaxY, P::flatDamageMin, P::flatDamageMax, P::baseAmount}) {
    if (p.has(f)) scaled[f] = double(std::max<int64_t>(1, catalog::roundHalfAway(*p[f] * 0.5)));
  }
  return p.merge(scaled);
}

// Fills in weapon-related numbers that certain spell ids have without the data saying so.
// `explicitProfile` holds the numbers written for the spell itself, and a weapon multiplier in it
// switches these rules off; null means nothing was written.
SpellPowerProfile SpellBalanceDocument::materializeImplicitWeaponMultipliers(int64_t spellId, const SpellPowerProfile& p,
                                                                             const SpellPowerProfile* explicitProfile) {
  if (explicitProfile && explicitProfile->has(P::weaponDamageMultiplier)) return p;
  SpellPowerProfile out = p;
  switch (spellId) {
    case 9004:
      // Here a multiplier inherited from a named profile stands and 1.0 only fills a gap, unlike
      // 9048 to 9050, which replace an inherited one.
      if (!out.has(P::weaponDamageMultiplier)) out[P::weaponDamageMultiplier] = 1.0;
      return out;
    case 9046: {
      SpellPowerProfile source = p;
      // Without a damageMinX the whole range comes from these built-in numbers, which
      // scaleRunePower turns into 0.525, 3, 1.025 and 7.
      if (!p.has(P::damageMinX)) {
        source = SpellPowerProfile{};
        source[P::damageMinX] = 1.05;
        source[P::damageMinY] = 6;
        source[P::damageMaxX] = 2.05;
        source[P::damageMaxY] = 13;
      }
      return p.merge(scaleRunePower(source));
    }
    case 9048: out[P::weaponDamageMultiplier] = 1.38; return out;
    case 9049: out[P::weaponDamageMultiplier] = 0.85; return out;
    case 9050: out[P::weaponDamageMultiplier] = 0.5; return out;
    default: return p;
  }
}

// Runs on every row as it is loaded, in either layout. By now the origin of a multiplier is no
// longer known, so one that is present counts as explicit and the entry comes back unchanged.
SpellBalanceEntry SpellBalanceDocument::applyRuntimeLoadTuning(const SpellBalanceEntry& entry) {
  const SpellPowerProfile* explicitProfile = entry.power.has(P::weaponDamageMultiplier) ? &entry.power : nullptr;
  SpellPowerProfile tuned = materializeImplicitWeaponMultipliers(entry.id, entry.power, explicitProfile);
  if (tuned == entry.power) return entry;
  SpellBalanceEntry copy = entry;
  copy.power = std::move(tuned);
  return copy;
}

// ---- import

CatalogLoadGuard& SpellImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}

// Clears guard and table together, so that isLoaded() does not report a catalogue that has been
// emptied.
void SpellImport::reset() {
  _guard().reset();
  SpellBalanceData::reset();
}

// The flag drops before parsing, so a throw cannot leave it set over a cleared table. This
// function does not set it again; _loadFromBundle does that once parsing has succeeded.
void SpellImport::loadFromJsonString(std::string_view text) {
  _guard().setLoaded(false);
  SpellBalanceData::loadFromJsonString(text);
}

Async<void> SpellImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

// Failures end here: they are kept as the guard's last error and logged, so whoever awaits this
// sees a normal finish and has to check the guard. The table stays as loadFromJsonString left it.
Async<void> SpellImport::_loadFromBundle() {
  try {
    std::string text = co_await CatalogAssets::current().loadString(path);
    loadFromJsonString(text);
    _guard().setLoaded(true);
    _guard().setLastError({});
  } catch (...) {
    // Has to be called inside the handler, while there is still a current exception to describe.
    std::string why = describeCurrentException();
    _guard().setLastError(why);
    WorldSimLog::error(std::string("spell catalogue load failed (") + path + ")", why);
  }
}

}  // namespace vorthune
