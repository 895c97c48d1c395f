/*
 * Reads creature rows under one of two rules, client or simulation, and fills the simulation's
 * static table with the result. Loading clears the table, records the document's version, then
 * parses row by row; a row passes its loot, attacks, spells and resistances on to their own
 * readers. Later lookups work on that table, so they find nothing until a load has run. Within a
 * row the reading order matters, because speed, loot, attack range and forge tier are derived from
 * fields read before them.
 */
#include "imports/creature_balance.h"

#include <boost/json/value.hpp>
#include <algorithm>
#include <map>

#include "imports/catalog_json.h"
#include "imports/content_versions.h"

namespace vorthune {

namespace bj = boost::json;
using catalog::numberInt;
using catalog::numberReal;

CreatureBalanceLootEntry CreatureBalanceLootEntry::fromJson(const bj::object& row, catalog::RowReader side) {
  const bool client = side == catalog::RowReader::client;
  const auto counts = client ? catalog::IntRule::integer : catalog::IntRule::number;
  CreatureBalanceLootEntry e;
  e.minCount = catalog::wholeNumber(row, "minCount", counts, 1);
  // The maximum falls back to the minimum and is never below it: minCount 3 with maxCount 1 gives
  // 3 to 3.
  e.maxCount = std::max(e.minCount, catalog::wholeNumber(row, "maxCount", counts, e.minCount));
  e.uniqueGroup = numberInt(row, "uniqueGroup", 0);
  int64_t group = numberInt(row, "itemGroup", 0);
  // The simulation checks "itemId" on every row; the client only where it counts.
  const bool byId = e.uniqueGroup <= 0 && group <= 0;
  int64_t itemId = (byId || !client) ? numberInt(row, "itemId", 0) : 0;
  // At most one of the three ids stays positive: uniqueGroup wins over itemGroup, which wins over
  // itemId. With uniqueGroup 0, itemGroup 7 and itemId 55 the entry keeps group 7 and itemId 0.
  e.itemId = byId ? itemId : 0;
  e.itemGroup = e.uniqueGroup < 1 ? group : 0;
  auto chance = numberReal(row, "chance");
  // Only the client rule insists on the key; the simulation goes on with a chance of 0.
  if (!chance && client) throw CatalogFormatError("a loot row has no \"chance\"");
  e.chance = chance.value_or(0);
  return e;
}

double creatureGroupSpeedFactor(std::optional<int64_t> group) {
  // The factor jumps at group 5 and then climbs evenly to group 20, where it stays. Group 4 gives
  // 1.0, group 5 gives 1.2, group 11 gives 1.2 + 0.2 * 6 / 15 = 1.28, and 20 or more gives 1.4.
  if (!group || *group < 5) return 1.0;
  return 1.2 + 0.2 * double(std::min<int64_t>(*group, 20) - 5) / 15.0;
}

InsertionOrderedMap<int64_t, CreatureBalanceEntry>& CreatureBalanceData::byId() {
  // The function-local static is built on first use, so the table is ready whichever caller comes
  // first.
  static InsertionOrderedMap<int64_t, CreatureBalanceEntry> m;
  return m;
}

AnimationMetadata AnimationMetadata::fromJson(const bj::object& o) {
  AnimationMetadata m;
  m.width = numberReal(o, "width", 16);
  m.height = numberReal(o, "height", 16);
  m.sheet = catalog::text(o, "sheet");
  m.bodyRow = numberInt(o, "body_row");
  m.startCol = numberInt(o, "start_col");
  m.frames = numberInt(o, "frames");
  m.asset = catalog::text(o, "asset");
  m.footCol = numberInt(o, "foot_col");
  m.footRow = numberInt(o, "foot_row");
  m.frameFootRowStride = numberInt(o, "frame_foot_row_stride", 0);
  m.frameFootColStride = numberInt(o, "frame_foot_col_stride", 0);
  m.tileCols = numberInt(o, "tile_cols");
  m.tileRows = numberInt(o, "tile_rows");
  m.footAnchor = catalog::text(o, "foot_anchor");
  return m;
}

int64_t AnimationMetadata::extraRowsAbove() const {
  // Counts the rows of 16 above the first one, from 0 to 8. Height 48 gives 3 - 1 = 2, height 16
  // gives 0, and height 200 rounds 12.5 up to 13, giving 12, which is cut to 8.
  return std::clamp<int64_t>(catalog::roundHalfAway(height / 16.0) - 1, 0, 8);
}

CreatureBalanceEntry CreatureBalanceEntry::fromJson(const bj::object& row, catalog::RowReader rule) {
  const bool client = rule == catalog::RowReader::client;
  const auto whole = client ? catalog::IntRule::integer : catalog::IntRule::number;
  CreatureBalanceEntry e;
  if (client) {
    if (const auto* m = row.if_contains("animation_metadata"); m && m->is_object())
      e.animationMetadata = AnimationMetadata::fromJson(m->get_object());
  }
  e.id = catalog::requiredWholeNumber(row, "id", whole);
  e.className = std::string(codec::trimWhiteSpace(client ? catalog::requiredText(row, "class_name")
                                                         : catalog::text(row, "class_name", "")));
  // The client presents 50 hit points where the row gives none.
  e.hp = catalog::wholeNumber(row, "hp", whole, client ? 50 : 1);
  const auto experience = catalog::wholeNumber(row, "experience", whole);
  e.experience = experience.value_or(0);
  // Keeps a written 0 apart from an absent key, since both leave experience at 0.
  e.experienceGiven = experience.has_value();
  const auto displayName = catalog::text(row, "display_name");
  e.displayName = displayName.value_or("Monster");
  e.displayNameGiven = displayName.has_value();
  e.damage = catalog::wholeNumber(row, "damage", whole, 10);
  auto group = numberInt(row, "group");
  // A negative group counts as no group, so the row gets neither a speed factor nor a forge tier.
  if (group && *group >= 0) e.group = group;
  e.writtenSpeed = numberReal(row, "speed", 40);
  // Needs the group read just above. A written 40 in group 5 becomes 48, while writtenSpeed stays
  // 40.
  e.speed = e.writtenSpeed * creatureGroupSpeedFactor(e.group);
  auto role = catalog::text(row, "role");
  // Any other role text leaves the role unset, which the loot rewrite below treats as not a boss.
  if (role == "boss") e.role = CreatureProgressionRole::boss;
  if (role == "normal") e.role = CreatureProgressionRole::normal;
  if (const auto* loot = row.if_contains("loot"); loot && loot->is_array()) {
    e.hasLoot = true;
    // Both sides go through this policy. It yields a separate array, so the rewrites below replace
    // rows without touching the document, which is const here.
    bj::array rows = monster_gear_loot_policy::lootJsonRows(loot->get_array());
    // The drop rewrites are the simulation's; the client lists the rows as written.
    if (!client) {
      // Role and group must already be set, since the rewrite takes both.
      rows = forge_material_drops::rewriteLootRows(rows, e.role == CreatureProgressionRole::boss, e.group);
      rows = pet_food_drops::rewriteLootRows(rows);
    }
    for (const auto& r : rows) {
      if (!r.is_object()) throw CatalogFormatError("a loot row is not an object");
      e.loot.push_back(CreatureBalanceLootEntry::fromJson(r.get_object(), rule));
    }
  }
  e.rangedAttacks = MonsterRangedAttack::listFromCreatureJson(row);
  e.ai = monster_ai::aiTypeFromCreatureJson(row);
  // Depends on the AI type and the ranged attacks, so both are read first.
  e.attackRangeTiles = monster_ai::attackRangeTilesForAi(e.ai, e.rangedAttacks);
  e.kiteDistanceTiles = monster_ai::kiteDistanceTilesFromCreatureJson(row);
  e.targetSwitchIntervalSeconds = monster_ai::targetSwitchIntervalSecondsFromCreatureJson(row);
  e.healingSpells = MonsterHealingSpell::listFromCreatureJson(row);
  e.specialSpellIds = MonsterSpellCatalog::idsFromCreatureJson(row);
  e.armor = catalog::wholeNumber(row, "armor", whole, 0);
  e.resistances = CreatureResistanceSheet::fromJson(row);
  // Groups up to 9 are their own tier, 10 to 14 share tier 10, and 15 upward share tier 11.
  // Without a group the tier stays empty.
  if (e.group) e.forgeTier = *e.group <= 9 ? *e.group : *e.group <= 14 ? 10 : 11;
  auto roam = numberInt(row, "roam_radius");
  // A radius below 1 is treated like an absent one.
  if (roam && *roam >= 1) e.roamRadius = roam;
  if (const auto* rites = row.if_contains("riteGroups"); rites && rites->is_array()) {
    for (const auto& r : rites->get_array()) {
      // Entries that are not numbers are skipped rather than refused, and so are ids that are not
      // above 0 after truncation.
      if (!catalog::isNumber(r)) continue;
      int64_t g = catalog::toTruncated(r);
      if (g > 0) e.riteGroups.push_back(g);
    }
  }
  e.namedBoss = catalog::isTrue(row, "namedBoss");
  e.champion = catalog::isTrue(row, "champion");
  if (client) e.spriteScale = std::clamp(numberReal(row, "scale", 1), 0.25, 4.0);
  return e;
}

void CreatureBalanceData::loadFromDecoded(const bj::value& doc) {
  // Clearing comes first, so even a document without a usable list leaves no rows of the previous
  // load behind.
  byId().clear();
  LoadedContentVersions::noteMonsters(doc);
  const auto* obj = doc.if_object();
  if (!obj) return;
  const bj::value* list = catalog::present(*obj, "creatures");
  if (!list) return;
  if (!list->is_array()) throw CatalogFormatError("\"creatures\" must be a list");
  std::map<std::string, int64_t> idByName;
  for (const auto& v : list->get_array()) {
    const auto* row = v.if_object();
    // Rows that are not objects, or have no id, are passed over without an error.
    if (!row) continue;
    const bj::value* idValue = catalog::present(*row, "id");
    if (!idValue) continue;
    int64_t id = *numberInt(*row, "id");
    std::string name = std::string(codec::trimWhiteSpace(catalog::text(*row, "class_name", "")));
    // The player's own sprite rows ("character") may repeat, as on the client.
    if (!name.empty() && name != "character") {
      auto [it, fresh] = idByName.try_emplace(name, id);
      // The same name may come back under the same id; only a second id for it is refused.
      if (!fresh && it->second != id) {
        throw CatalogFormatError("Duplicate creature class_name \"" + name + "\" for ids " +
                                 std::to_string(it->second) + " and " + std::to_string(id));
      }
    }
    try {
      byId().set(id, CreatureBalanceEntry::fromJson(*row));
    } catch (const CatalogFormatError& e) {
      // Adds the creature's id, because the inner message names the key but not the row.
      throw CatalogFormatError("creature " + std::to_string(id) + ": " + e.what());
    }
  }
}

int64_t CreatureBalanceData::experienceFor(int64_t id) {
  const auto* e = entryFor(id);
  // Unknown and idle creatures give nothing, even when the row wrote experience.
  if (!e || e->ai == MonsterAiType::idle) return 0;
  if (e->experience >= 1) return e->experience;
  // Without written experience of at least 1 the value comes from hit points: 100 gives 40, 1
  // rounds to 0 and is lifted to 1, and 20000 gives 8000, cut to 5000.
  return std::clamp<int64_t>(catalog::roundHalfAway(double(e->hp) * 0.4), 1, 5000);
}

std::optional<std::string> CreatureBalanceData::classNameFor(int64_t id) {
  const auto* e = entryFor(id);
  return e ? std::optional<std::string>(e->className) : std::nullopt;
}

}  // namespace vorthune
