#include "imports/monster_services.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/json.h"
#include "imports/catalog_json.h"
#include "imports/spell_balance.h"

namespace vorthune {

namespace bj = boost::json;

namespace monster_scaling {
int64_t scaleStat(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.25), 1, 10000000);
}
int64_t scaleArmor(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.25), 0, 10000000);
}
int64_t scaleExp(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.4), 1, 10000000);
}
}  // namespace monster_scaling

namespace {

std::optional<MonsterRangedAttack> rangedFrom(const bj::value& v) {
  if (!v.is_object()) return std::nullopt;
  MonsterRangedAttack a;
  std::string kind = json::getString(v, "kind");
  a.kind = kind == "arrow" ? MonsterRangedKind::arrow : kind == "cone" ? MonsterRangedKind::cone : MonsterRangedKind::spell;
  a.spellId = json::getInt(v, "spell_id", 0);
  if (a.kind != MonsterRangedKind::arrow && a.spellId <= 0) return std::nullopt;
  a.intervalMin = json::getDouble(v, "interval_min", 3);
  a.intervalMax = std::max(a.intervalMin, json::getDouble(v, "interval_max", 6));
  a.damageMultiplier = json::getDouble(v, "damage_multiplier", 1);
  a.damageMin = json::getInt(v, "damage_min", 1);
  a.damageMax = json::getInt(v, "damage_max", 99999);
  return a;
}

}  // namespace

std::vector<MonsterRangedAttack> MonsterRangedAttack::listFromCreatureJson(const bj::object& row) {
  std::vector<MonsterRangedAttack> out;
  if (const auto* list = row.if_contains("ranged_attacks"); list && list->is_array()) {
    for (const auto& e : list->get_array()) {
      if (auto a = rangedFrom(e)) out.push_back(*a);
    }
  }
  if (out.empty()) {
    if (const auto* one = row.if_contains("ranged_attack")) {
      if (auto a = rangedFrom(*one)) out.push_back(*a);
    }
  }
  return out;
}

std::vector<MonsterHealingSpell> MonsterHealingSpell::listFromCreatureJson(const bj::object& row) {
  std::vector<MonsterHealingSpell> out;
  const auto* list = row.if_contains("healing_spells");
  if (!list || !list->is_array()) return out;
  for (const auto& e : list->get_array()) {
    if (!e.is_object()) continue;
    MonsterHealingSpell h;
    h.spellId = json::getInt(e, "spell_id", 0);
    if (h.spellId != 9001 && h.spellId != 9034) continue;
    h.intervalMin = json::getDouble(e, "interval_min", 8);
    h.intervalMax = std::max(h.intervalMin, json::getDouble(e, "interval_max", 12));
    h.healMin = json::asInt(json::field(e, "heal_min"));
    h.healMax = json::asInt(json::field(e, "heal_max"));
    h.hpThreshold = json::getDouble(e, "hp_threshold", 0.5);
    h.healMultiplier = json::getDouble(e, "heal_multiplier", 1);
    out.push_back(h);
  }
  return out;
}

namespace monster_ai {
MonsterAiType parse(std::optional<std::string_view> ai, bool hasRangedAttacks) {
  if (ai) {
    if (*ai == "idle" || *ai == "dummy") return MonsterAiType::idle;
    if (*ai == "ranged" || *ai == "kite") return MonsterAiType::ranged;
    if (*ai == "melee" || *ai == "chase") return MonsterAiType::melee;
  }
  return hasRangedAttacks ? MonsterAiType::ranged : MonsterAiType::melee;
}

MonsterAiType aiTypeFromCreatureJson(const bj::object& row) {
  std::optional<std::string> ai = catalog::text(row, "ai");
  return parse(ai ? std::optional<std::string_view>(*ai) : std::nullopt,
               !MonsterRangedAttack::listFromCreatureJson(row).empty());
}

int64_t attackRangeTilesForAi(MonsterAiType ai, const std::vector<MonsterRangedAttack>& attacks) {
  if (ai != MonsterAiType::ranged) return 1;
  int64_t range = 7;
  for (const auto& a : attacks) {
    if (a.kind != MonsterRangedKind::spell) continue;
    const auto* e = SpellBalanceData::entryFor(a.spellId);
    range = std::max(range, e ? e->range : int64_t(7));
  }
  return range;
}

std::optional<int64_t> kiteDistanceTilesFromCreatureJson(const bj::object& row) {
  auto v = catalog::numberInt(row, "kite_distance_tiles");
  if (!v || *v < 1) return std::nullopt;
  return v;
}

std::optional<double> targetSwitchIntervalSecondsFromCreatureJson(const bj::object& row) {
  bool enabled = false;
  const bj::value* interval = nullptr;
  if (catalog::isTrue(row, "target_switch_enabled")) {
    enabled = true;
    interval = row.if_contains("target_switch_interval_seconds");
  } else if (const auto* ts = row.if_contains("target_switching"); ts && ts->is_object()) {
    enabled = catalog::isTrue(ts->get_object(), "enabled");
    interval = ts->get_object().if_contains("interval_seconds");
  }
  if (!enabled) return std::nullopt;
  if (!interval || interval->is_null()) return 10.0;
  auto d = json::asDouble(interval);
  if (!d || !(*d > 0)) return std::nullopt;
  return d;
}
}  // namespace monster_ai

CreatureResistanceSheet CreatureResistanceSheet::fromJson(const bj::object& row) {
  CreatureResistanceSheet r;
  r.physicalDefensePercent = catalog::numberReal(row, "physicalDefensePercent", 0);
  r.bloodResistancePercent = catalog::numberReal(row, "bloodResistancePercent", 0);
  r.fireResistancePercent = catalog::numberReal(row, "fireResistancePercent", 0);
  r.iceResistancePercent = catalog::numberReal(row, "iceResistancePercent", 0);
  r.lightningResistancePercent = catalog::numberReal(row, "lightningResistancePercent", 0);
  r.earthResistancePercent = catalog::numberReal(row, "earthResistancePercent", 0);
  r.deathResistancePercent = catalog::numberReal(row, "deathResistancePercent", 0);
  r.stunReductionPercent = catalog::numberReal(row, "stunReductionPercent", 0);
  return r;
}

InsertionOrderedMap<int64_t, MonsterSpellDef>& MonsterSpellCatalog::_spells() {
  static InsertionOrderedMap<int64_t, MonsterSpellDef> m;
  return m;
}

std::vector<int64_t> MonsterSpellCatalog::idsFromCreatureJson(const bj::object& row) {
  std::vector<int64_t> out;
  std::set<int64_t> seen;
  const auto* list = row.if_contains("special_spells");
  if (!list || !list->is_array()) return out;
  for (const auto& e : list->get_array()) {
    std::optional<int64_t> id = e.is_object() ? json::asInt(json::field(e, "id")) : json::asInt(&e);
    if (id && *id >= 1 && seen.insert(*id).second) out.push_back(*id);
  }
  return out;
}

void MonsterSpellCatalog::loadFromJsonString(std::string_view text) {
  _spells().clear();
  bj::value doc = catalog::decode(text, "monster spell catalogue");
  const auto* list = json::getArray(doc, "monster_spells");
  if (!list) return;
  InsertionOrderedMap<int64_t, MonsterSpellDef> kept;
  for (const auto& e : *list) {
    if (!e.is_object()) continue;
    MonsterSpellDef d;
    d.id = json::getInt(e, "id", 0);
    if (d.id <= 0) continue;
    d.cooldownMin = std::max(0.0, json::getDouble(e, "cooldown_min", 8));
    d.cooldownMax = std::max(d.cooldownMin, json::getDouble(e, "cooldown_max", 12));
    d.impactDamageMin = std::max<int64_t>(0, json::getInt(e, "impact_damage_min", 0));
    d.impactDamageMax = std::max(d.impactDamageMin, json::getInt(e, "impact_damage_max", d.impactDamageMin));
    d.name = json::getString(e, "name");
    d.shape = json::getString(e, "shape");
    d.visualSpellId = std::max<int64_t>(0, json::getInt(e, "visual_spell_id", 0));
    std::string element = json::getString(e, "element");
    d.element = damage_element::fromName(std::string_view(element));
    d.initialDelay = std::max(0.0, json::getDouble(e, "initial_delay", 1.5));
    d.range = std::max<int64_t>(1, json::getInt(e, "range", 5));
    d.areaRadius = std::max<int64_t>(0, json::getInt(e, "area_radius", 0));
    d.chance = std::clamp(json::getDouble(e, "chance", 100), 0.0, 100.0);
    d.hpThreshold = std::clamp(json::getDouble(e, "hp_threshold", 1), 0.0, 1.0);
    auto effect = [&](std::string_view k) -> std::optional<bj::object> {
      if (const auto* o = json::getObject(e, k)) return *o;
      return std::nullopt;
    };
    d.dot = effect("dot");
    d.slow = effect("slow");
    d.stun = effect("stun");
    d.snare = effect("snare");
    d.summon = effect("summon");
    bool targetEffect = d.impactDamageMax > 0 || d.dot || d.slow || d.stun || d.snare;
    if (!targetEffect && !d.summon) continue;
    if (kept.contains(d.id)) throw CatalogFormatError("Duplicate monster spell id " + std::to_string(d.id));
    kept.set(d.id, std::move(d));
  }
  _spells() = std::move(kept);
}

namespace monster_gear_loot_policy {
bj::array lootJsonRows(const bj::array& loot) {
  bj::array out;
  for (const auto& e : loot) {
    if (!e.is_object()) throw CatalogFormatError("a loot row is not an object");
    int64_t unique = json::getInt(e, "uniqueGroup", 0);
    if (unique >= 1) {
      bj::object row;
      row["itemId"] = 8536;
      if (const auto* c = e.get_object().if_contains("chance")) row["chance"] = *c;
      row["minCount"] = unique;
      row["maxCount"] = unique;
      out.push_back(std::move(row));
      continue;
    }
    if (json::getInt(e, "itemGroup", 0) >= 1) continue;
    out.push_back(e);
  }
  return out;
}
}  // namespace monster_gear_loot_policy

namespace forge_material_drops {
namespace {
Rewrite& rewrite() {
  static Rewrite r;
  return r;
}
}  // namespace
bj::array rewriteLootRows(const bj::array& rows, bool boss, std::optional<int64_t> group) {
  if (!group || *group <= 0 || !rewrite()) return rows;
  return rewrite()(rows, boss, group);
}
void install(Rewrite r) { rewrite() = std::move(r); }
}  // namespace forge_material_drops

namespace pet_food_drops {
namespace {
IsPetFood& isPetFood() {
  static IsPetFood f;
  return f;
}
}  // namespace
bj::array rewriteLootRows(const bj::array& rows) {
  if (!isPetFood()) return rows;
  bj::array out;
  for (const auto& e : rows) {
    auto id = json::asInt(json::field(e, "itemId"));
    if (e.is_object() && id && isPetFood()(*id)) {
      bj::object row = e.get_object();
      double chance = json::getDouble(e, "chance", 1);
      row["chance"] = std::round(chance / 60.0 * 1e6) / 1e6;
      out.push_back(std::move(row));
    } else {
      out.push_back(e);
    }
  }
  return out;
}
void install(IsPetFood f) { isPetFood() = std::move(f); }
}  // namespace pet_food_drops

}  // namespace vorthune
