/*
 * Turns creature and monster spell JSON into typed rules and holds the monster spell catalogue.
 * Creature rows are read by the list and AI helpers, which mostly replace or skip bad values,
 * while resistances and spell definitions go through the stricter catalog readers. Spell
 * definitions are brought into range as they are parsed, so the roll methods can work on ordered
 * bounds. The catalogue and the two loot hooks live in function-local statics shared by all
 * callers; a hook does nothing until its install function has been called.
 */
#include "imports/monster_services.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <cmath>
#include <set>

#include "core/json.h"
#include "imports/catalog_json.h"
#include "imports/item_balance.h"
#include "core/rng.h"
#include "imports/spell_balance.h"

namespace vorthune {

namespace bj = boost::json;

namespace monster_scaling {
// Zero and negative stats pass through unscaled. Positive ones grow by a quarter, rounded half
// away from zero: 10 becomes 12.5 and then 13. The clamp keeps the result between 1 and ten
// million.
int64_t scaleStat(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.25), 1, 10000000);
}
int64_t scaleArmor(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.25), 0, 10000000);
}
// Same shape as scaleStat with a factor of 1.4, so 5 becomes 7.
int64_t scaleExp(int64_t v) {
  if (v <= 0) return v;
  return std::clamp<int64_t>(catalog::roundHalfAway(double(v) * 1.4), 1, 10000000);
}
}  // namespace monster_scaling

std::optional<MonsterRangedAttack> MonsterRangedAttack::fromJson(const bj::value& v) {
  if (!v.is_object()) return std::nullopt;
  MonsterRangedAttack a;
  std::string kind = json::getString(v, "kind");
  // A kind that is neither "arrow" nor "cone" is taken as a spell, and then needs a spell id to
  // survive the check below.
  a.kind = kind == "arrow" ? MonsterRangedKind::arrow : kind == "cone" ? MonsterRangedKind::cone : MonsterRangedKind::spell;
  // An arrow has no spell, whatever its row says.
  a.spellId = a.kind == MonsterRangedKind::arrow ? 0 : json::getInt(v, "spell_id", 0);
  if (a.kind != MonsterRangedKind::arrow && a.spellId <= 0) return std::nullopt;
  a.intervalMin = json::getDouble(v, "interval_min", 3);
  // The upper bound is raised to the lower one, so the interval is never inverted: interval_min 8
  // without an interval_max gives 8 to 8, not 8 to 6.
  a.intervalMax = std::max(a.intervalMin, json::getDouble(v, "interval_max", 6));
  a.damageMultiplier = json::getDouble(v, "damage_multiplier", 1);
  // These two defaults together form the placeholder range, so a row without damage bounds is
  // recognised by hasPlaceholderRange.
  a.damageMin = json::getInt(v, "damage_min", 1);
  a.damageMax = json::getInt(v, "damage_max", 99999);
  return a;
}

MonsterRangedAttack MonsterRangedAttack::empowered(double bonusPercent) const {
  // The negated comparison also catches NaN. A placeholder must stay exactly 1 to 99999: with a 50
  // percent bonus it would become 2 to 149999 and be taken for a real range. A real range of 10 to
  // 15 with 20 percent becomes 12 to 18.
  if (!(bonusPercent > 0) || hasPlaceholderRange()) return *this;
  MonsterRangedAttack r = *this;
  const double f = 1 + bonusPercent / 100;
  r.damageMin = catalog::roundHalfAway(double(damageMin) * f);
  r.damageMax = catalog::roundHalfAway(double(damageMax) * f);
  return r;
}

std::vector<MonsterRangedAttack> MonsterRangedAttack::listFromCreatureJson(const bj::object& row) {
  std::vector<MonsterRangedAttack> out;
  if (const auto* list = row.if_contains("ranged_attacks"); list && list->is_array()) {
    for (const auto& e : list->get_array()) {
      if (auto a = fromJson(e)) out.push_back(*a);
    }
  }
  // The single "ranged_attack" is a fallback for a list that gave nothing, which includes a list
  // whose rows were all rejected.
  if (out.empty()) {
    if (const auto* one = row.if_contains("ranged_attack")) {
      if (auto a = fromJson(*one)) out.push_back(*a);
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
    // Only these two spell ids are accepted; a row without a spell_id reads as 0 and is dropped
    // here too.
    if (h.spellId != 9001 && h.spellId != 9034) continue;
    h.intervalMin = json::getDouble(e, "interval_min", 8);
    h.intervalMax = std::max(h.intervalMin, json::getDouble(e, "interval_max", 12));
    // The heal bounds get no default and stay optional, unlike the other numbers of the row.
    h.healMin = json::asInt(json::field(e, "heal_min"));
    h.healMax = json::asInt(json::field(e, "heal_max"));
    h.hpThreshold = json::getDouble(e, "hp_threshold", 0.5);
    h.healMultiplier = json::getDouble(e, "heal_multiplier", 1);
    out.push_back(h);
  }
  return out;
}

namespace monster_ai {
// Text that matches none of the names is treated like no text at all: the presence of ranged
// attacks then decides.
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
  // The view borrows from the local string, which outlives the call. Ranged attacks count only if
  // they parsed, so a row holding nothing but invalid attacks still falls back to melee.
  return parse(ai ? std::optional<std::string_view>(*ai) : std::nullopt,
               !MonsterRangedAttack::listFromCreatureJson(row).empty());
}

int64_t attackRangeTilesForAi(MonsterAiType ai, const std::vector<MonsterRangedAttack>& attacks) {
  if (ai != MonsterAiType::ranged) return 1;
  // Seven tiles is the floor for a ranged monster, and spells can only widen it: a spell of range
  // 4 leaves 7, one of range 9 gives 9. Arrows, and spells without a balance entry, add nothing
  // beyond the 7.
  int64_t range = 7;
  for (const auto& a : attacks) {
    // A cone reaches as far as its spell, like a spell attack.
    if (a.kind == MonsterRangedKind::arrow) continue;
    const auto* e = SpellBalanceData::entryFor(a.spellId);
    range = std::max(range, e ? e->range : int64_t(7));
  }
  return range;
}

std::optional<int64_t> kiteDistanceTilesFromCreatureJson(const bj::object& row) {
  auto v = catalog::numberInt(row, "kite_distance_tiles");
  // A distance below 1 is reported as no distance, the same as an absent key.
  if (!v || *v < 1) return std::nullopt;
  return v;
}

std::optional<double> targetSwitchIntervalSecondsFromCreatureJson(const bj::object& row) {
  bool enabled = false;
  const bj::value* interval = nullptr;
  // The flat keys win over the nested "target_switching" object, and the interval is taken from
  // the same form as the flag. The nested interval is therefore not consulted once the flat flag
  // is true.
  if (catalog::isTrue(row, "target_switch_enabled")) {
    enabled = true;
    interval = row.if_contains("target_switch_interval_seconds");
  } else if (const auto* ts = row.if_contains("target_switching"); ts && ts->is_object()) {
    enabled = catalog::isTrue(ts->get_object(), "enabled");
    interval = ts->get_object().if_contains("interval_seconds");
  }
  if (!enabled) return std::nullopt;
  // An absent or null interval means 10 seconds, but one that is present and unusable, such as 0
  // or text, turns switching off.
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

double CreatureResistanceSheet::percentFor(DamageElement e) const {
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // element. The return after the switch covers values outside the enum.
  switch (e) {
    case DamageElement::physical: return physicalDefensePercent;
    case DamageElement::blood: return bloodResistancePercent;
    case DamageElement::fire: return fireResistancePercent;
    case DamageElement::ice: return iceResistancePercent;
    case DamageElement::lightning: return lightningResistancePercent;
    case DamageElement::earth: return earthResistancePercent;
    case DamageElement::death: return deathResistancePercent;
  }
  return 0;
}

CreatureResistanceSheet CreatureResistanceSheet::raisedBy(double amount) const {
  if (!(amount > 0)) return *this;
  CreatureResistanceSheet r = *this;
  for (double* p : {&r.physicalDefensePercent, &r.bloodResistancePercent, &r.fireResistancePercent,
                    &r.iceResistancePercent, &r.lightningResistancePercent, &r.earthResistancePercent,
                    &r.deathResistancePercent}) {
    // The test is needed as well as the cap: without it a sheet already at 80 would be lowered to
    // 75. With an amount of 20, 40 becomes 60, 60 becomes 75 and 80 stays.
    if (*p < 75) *p = std::min(75.0, *p + amount);
  }
  return r;
}

// A missing or unknown name gives a missile.
MonsterSpellShape monsterSpellShapeFromName(std::optional<std::string_view> name) {
  if (name && *name == "ball") return MonsterSpellShape::ball;
  if (name && *name == "instant") return MonsterSpellShape::instant;
  return MonsterSpellShape::missile;
}

// A slow of 40 percent gives a factor of 0.6. The clamp is repeated here because the struct can be
// filled without fromJson, and it keeps the factor at 0.05 or more.
double MonsterSpellSlow::speedFactor() const { return 1 - std::clamp(percent, 0.0, 95.0) / 100; }

int64_t rollMonsterSpellRange(int64_t a, int64_t b, Rng& rng) {
  // The bounds may come in either order: 5 and 2 become 2 to 5, and nextInt is asked for 4, the
  // count of values including both ends. They are compared after being raised to 0, so -3 and -1
  // give 0 without a draw.
  const int64_t lo = std::max<int64_t>(0, std::min(a, b)), hi = std::max<int64_t>(0, std::max(a, b));
  if (lo < hi) return lo + rng.nextInt(hi - lo + 1);
  return lo;
}

bool MonsterSpellDefinition::rollChance(Rng& rng) const {
  // Certain and impossible chances are decided without a draw, so they do not advance the random
  // sequence. A chance of 25 succeeds when the draw is below 0.25.
  if (chance >= 100) return true;
  if (chance <= 0) return false;
  return rng.nextDouble() * 100 < chance;
}

double MonsterSpellDefinition::rollCooldownSeconds(Rng& rng) const {
  // A fixed cooldown takes no draw; otherwise the result is spread evenly between the two bounds.
  if (cooldownMax > cooldownMin) return cooldownMin + rng.nextDouble() * (cooldownMax - cooldownMin);
  return cooldownMin;
}

namespace monster_spell_detail {
// A value of another kind counts as absent, so a malformed effect is skipped while a mistyped
// number inside a proper effect still throws.
const bj::object* subRecord(const bj::object& o, std::string_view key) {
  const bj::value* v = catalog::present(o, key);
  return v && v->is_object() ? &v->get_object() : nullptr;
}
}  // namespace monster_spell_detail

std::optional<MonsterSpellDefinition> MonsterSpellDefinition::fromJson(const bj::value& v) {
  using monster_spell_detail::subRecord;
  if (!v.is_object()) return std::nullopt;
  const bj::object& o = v.get_object();
  MonsterSpellDefinition d;
  d.id = catalog::numberInt(o, "id", 0);
  // Checked before the other fields, so a row without a usable id is skipped even if the rest of
  // it is mistyped.
  if (d.id < 1) return std::nullopt;
  d.name = catalog::text(o, "name", "");
  d.shape = monsterSpellShapeFromName(catalog::text(o, "shape"));
  d.visualSpellId = std::max<int64_t>(0, catalog::numberInt(o, "visual_spell_id", 0));
  d.element = damage_element::fromName(catalog::text(o, "element"));
  d.cooldownMin = std::max(0.0, catalog::numberReal(o, "cooldown_min", 8));
  // The default goes through the same raise: cooldown_min 20 alone gives 20 to 20.
  d.cooldownMax = std::max(d.cooldownMin, catalog::numberReal(o, "cooldown_max", 12));
  d.initialDelay = std::max(0.0, catalog::numberReal(o, "initial_delay", 1.5));
  d.range = std::max<int64_t>(1, catalog::numberInt(o, "range", 5));
  d.areaRadius = std::max<int64_t>(0, catalog::numberInt(o, "area_radius", 0));
  d.chance = std::clamp(catalog::numberReal(o, "chance", 100), 0.0, 100.0);
  d.hpThreshold = std::clamp(catalog::numberReal(o, "hp_threshold", 1), 0.0, 1.0);
  d.impactDamageMin = std::max<int64_t>(0, catalog::numberInt(o, "impact_damage_min", 0));
  // The maximum defaults to the minimum, so giving only impact_damage_min makes a fixed hit.
  d.impactDamageMax = std::max(d.impactDamageMin, catalog::numberInt(o, "impact_damage_max", d.impactDamageMin));
  if (const bj::object* s = subRecord(o, "dot")) {
    MonsterSpellDot dot;
    dot.tickInterval = catalog::numberReal(*s, "tick_interval", 1);
    dot.duration = catalog::numberReal(*s, "duration", 5);
    dot.damageMin = std::max<int64_t>(0, catalog::numberInt(*s, "damage_min", 1));
    dot.damageMax = std::max(dot.damageMin, catalog::numberInt(*s, "damage_max", dot.damageMin));
    // An effect without a positive interval and duration is left unset, and hasTargetEffect then
    // does not count it. The slow and crowd control blocks follow the same rule.
    if (dot.tickInterval > 0 && dot.duration > 0) d.dot = dot;
  }
  if (const bj::object* s = subRecord(o, "slow")) {
    MonsterSpellSlow slow;
    slow.duration = catalog::numberReal(*s, "duration", 3);
    slow.percent = std::clamp(catalog::numberReal(*s, "percent", 40), 0.0, 95.0);
    if (slow.duration > 0 && slow.percent > 0) d.slow = slow;
  }
  auto crowdControl = [&](std::string_view key) -> std::optional<MonsterSpellCrowdControl> {
    const bj::object* s = subRecord(o, key);
    if (!s) return std::nullopt;
    MonsterSpellCrowdControl c{catalog::numberReal(*s, "duration", 1)};
    if (!(c.duration > 0)) return std::nullopt;
    return c;
  };
  d.stun = crowdControl("stun");
  d.snare = crowdControl("snare");
  if (const bj::object* s = subRecord(o, "summon")) {
    MonsterSpellSummon summon;
    summon.creatureId = catalog::numberInt(*s, "creature_id", 0);
    summon.count = std::clamp<int64_t>(catalog::numberInt(*s, "count", 1), 1, 6);
    // The default leaves room for one full cast and at least two creatures: count 1 gives 2, count
    // 4 gives 4. An explicit max_active may be lower than count.
    summon.maxActive = std::max<int64_t>(1, catalog::numberInt(*s, "max_active", std::max<int64_t>(summon.count, 2)));
    summon.experience = std::max<int64_t>(0, catalog::numberInt(*s, "experience", 0));
    if (summon.creatureId >= 1) d.summon = summon;
  }
  return d;
}

InsertionOrderedMap<int64_t, MonsterSpellDefinition>& MonsterSpellCatalog::_spells() {
  static InsertionOrderedMap<int64_t, MonsterSpellDefinition> m;
  return m;
}

// Accepts bare ids and objects with an "id", mixed in one list. The order of first appearance is
// kept; repeats and ids below 1 are dropped.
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
  bj::value doc = catalog::decode(text, "monster spell catalogue");
  if (!doc.is_object()) return;
  // Reached only once the text has decoded to an object, so an undecodable document leaves the old
  // catalogue in place. After this line a throw leaves it empty, and pointers obtained from byId
  // are no longer valid.
  _spells().clear();
  const bj::value* list = catalog::present(doc.get_object(), "monster_spells");
  if (!list || !list->is_array()) return;
  InsertionOrderedMap<int64_t, MonsterSpellDefinition> kept;
  for (const auto& e : list->get_array()) {
    std::optional<MonsterSpellDefinition> d = MonsterSpellDefinition::fromJson(e);
    // A spell that neither affects a target nor summons is dropped before the duplicate check, so
    // it does not reserve its id.
    if (!d || (!d->hasTargetEffect() && !d->summon)) continue;
    if (kept.contains(d->id)) throw CatalogFormatError("Duplicate monster spell id " + std::to_string(d->id));
    // The id is copied out so that the key does not refer into a definition that is being moved
    // from.
    const int64_t id = d->id;
    kept.set(id, std::move(*d));
  }
  _spells() = std::move(kept);
}

namespace monster_gear_loot_policy {
bj::array lootJsonRows(const bj::array& loot) {
  bj::array out;
  for (const auto& e : loot) {
    if (!e.is_object()) throw CatalogFormatError("a loot row is not an object");
    int64_t unique = json::getInt(e, "uniqueGroup", 0);
    // The group number travels in the counts: uniqueGroup 3 with chance 0.1 becomes item 8536 with
    // a minCount and maxCount of 3 and chance 0.1. No other key of the row is carried over. This
    // is tested before itemGroup, so a row with both is converted rather than dropped.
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

bool isForgeOnlyItem(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e) return false;
  switch (e->kind) {
    case ItemKind::weapon: case ItemKind::armor: case ItemKind::helmet: case ItemKind::trousers:
    case ItemKind::boots: case ItemKind::wings:
      return true;
    case ItemKind::ring: case ItemKind::necklace:
      return e->unique || e->group >= 1;
    default:
      return false;
  }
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
  // Rows come back unchanged without a positive group or an installed hook. The hook test matters
  // because calling an empty std::function throws.
  if (!group || *group <= 0 || !rewrite()) return rows;
  return rewrite()(rows, boss, group);
}
// Replaces any earlier hook; installing an empty function restores the pass-through.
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
    // Rows that are not objects or have no readable itemId are copied as they are and do not reach
    // the hook.
    if (e.is_object() && id && isPetFood()(*id)) {
      bj::object row = e.get_object();
      double chance = json::getDouble(e, "chance", 1);
      // One sixtieth of the chance, kept to six decimals: 1 becomes 0.016667. Each pass divides
      // again, so a list should go through here only once.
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
