/*
 * Turns an actor into its JSON sheet and back, and builds the sheet migrations on that pair.
 * Reading collects options from the sheet, constructs the actor, then fills in the values that
 * depend on others, such as skill points, gold and vitals. A migration reads the sheet into an
 * actor, changes the actor and writes it back through writeMigrated. The readers differ in
 * strictness: number, text and array throw SheetTypeError for a wrong type, while objectOrNone,
 * timeOf and rowNumber treat it as missing.
 */
#include "sim/sheet/server_sheet_codec.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>

#include "core/game_ids.h"
#include "core/json.h"
#include "core/numbers.h"
#include "imports/item_services.h"
#include "sim/forge/forge_skins.h"
#include "sim/items/crystal_sockets.h"
#include "sim/story_activities.h"
#include "sim/items/equip_authority.h"
#include "sim/items/gear_classes.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/items/retired_items.h"
#include "sim/items/starting_weapons.h"
#include "sim/character_build/build_authorities.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/items/wand_infusion.h"
#include "sim/social/leaderboard.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/character_look_names.h"
#include "sim/quests/quest_catalog.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace sheet_codec_detail {


const boost::json::value* present(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = sheet.if_contains(key);
  return v && !v->is_null() ? v : nullptr;
}

// A number key: absent or null gives none, another type is a type error.
// Doubles are clamped before conversion (a sheet may hold 1e300 or NaN).
std::optional<int64_t> number(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = present(sheet, key);
  if (!v) return std::nullopt;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return clampToInt(v->as_uint64());
  if (v->is_double()) return truncateToInt(v->as_double());
  throw SheetTypeError(std::string("sheet key \"") + key + "\" is not a number");
}

std::optional<std::string> text(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = present(sheet, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw SheetTypeError(std::string("sheet key \"") + key + "\" is not a text");
  return std::string(v->as_string());
}

// The pointer leads into the sheet itself, so it holds only while the sheet lives and this key is
// not replaced.
const boost::json::array* array(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = present(sheet, key);
  if (!v) return nullptr;
  if (!v->is_array()) throw SheetTypeError(std::string("sheet key \"") + key + "\" is not an array");
  return &v->as_array();
}

// Unlike array, a wrong type counts as missing here. A sheet whose "storyFlags" is a number
// therefore loads without flags instead of being rejected.
const boost::json::object* objectOrNone(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = sheet.if_contains(key);
  return v && v->is_object() ? &v->as_object() : nullptr;
}

// A time that is not text gives none rather than a type error, so a damaged timestamp costs only
// that one value.
std::optional<codec::WireTime> timeOf(const boost::json::object& sheet, const char* key) {
  const boost::json::value* v = sheet.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  return codec::readWireTime(std::string_view(v->as_string()), true);
}

// The place inside the tile is lost on saving: world 1630 is stored as tile 101, and loading puts
// the actor at 101 * 16 = 1616.
int64_t tileOf(double world) { return truncateToInt(world / 16.0); }

boost::json::value flagToJson(const StoryFlagValue& v) {
  return std::visit([](const auto& x) -> boost::json::value { return boost::json::value(x); }, v);
}

// Null, arrays and objects have no flag form and give none; actorFromSheet then leaves that flag
// unset and goes on with the others.
std::optional<StoryFlagValue> flagFromJson(const boost::json::value& v) {
  if (v.is_bool()) return StoryFlagValue(v.as_bool());
  if (v.is_int64()) return StoryFlagValue(v.as_int64());
  if (v.is_uint64()) return StoryFlagValue(clampToInt(v.as_uint64()));
  // A flag that is no finite number means nothing and would not write back as JSON.
  if (v.is_double()) return std::isfinite(v.as_double()) ? std::optional(StoryFlagValue(v.as_double())) : std::nullopt;
  if (v.is_string()) return StoryFlagValue(std::string(v.as_string()));
  return std::nullopt;
}

// The set yields its ids in ascending order without duplicates, so equal sets write equal arrays.
boost::json::array idsToJson(const std::set<int64_t>& ids) {
  boost::json::array out;
  for (int64_t id : ids) out.emplace_back(id);
  return out;
}

// Elements that are not usable ids are skipped one by one, and a missing list gives an empty set.
// With dropRetired false, [5, 5, -2, "7", 9.0] gives 5 and 9: the repeat merges, -2 is not
// positive and the text is passed over.
std::set<int64_t> positiveIds(const boost::json::array* list, bool dropRetired) {
  std::set<int64_t> out;
  if (!list) return out;
  for (const auto& v : *list) {
    int64_t id = 0;
    if (v.is_int64()) {
      id = v.as_int64();
    } else if (v.is_double()) {
      id = truncateToInt(v.as_double());
    } else {
      continue;
    }
    if (id > 0 && !(dropRetired && items::RetiredItems::isRetired(id))) out.insert(id);
  }
  return out;
}

boost::json::object timesToJson(const InsertionOrderedMap<std::string, codec::WireTime>& times) {
  boost::json::object out;
  for (const auto& [key, at] : times) out[key] = codec::formatWireTime(at);
  return out;
}

// Gold one coin of the class is worth; 0 for any other class.
int64_t coinValue(int64_t classId) {
  auto metal = coinMetalOf(classId);
  return metal ? coinUnitGold(*metal) : 0;
}

// count x value without wrapping: a sheet may hold any count.
int64_t addCoins(int64_t gold, int64_t classId, int64_t count) {
  const int64_t value = coinValue(classId);
  // Returning on a zero value also keeps the division below from dividing by zero.
  if (value == 0 || count <= 0) return gold;
  const int64_t cap = std::numeric_limits<int64_t>::max();
  // The test divides because the product itself could overflow. For a coin worth 100 the largest
  // count that fits is 92233720368547758; one more makes the worth the cap. The next line compares
  // against cap - worth for the same reason, so the sum stops at the int64 maximum.
  const int64_t worth = count > cap / value ? cap : count * value;
  return gold > cap - worth ? cap : gold + worth;
}

// Used for the fields of bag rows. A null or mistyped field gives the fallback instead of throwing
// as number does, so one odd row does not stop the coin count.
int64_t rowNumber(const boost::json::object& row, const char* key, int64_t fallback) {
  const boost::json::value* v = row.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return v->as_int64();
  if (v->is_uint64()) return clampToInt(v->as_uint64());
  if (v->is_double()) return truncateToInt(v->as_double());
  return fallback;
}

}  // namespace sheet_codec_detail

using namespace sheet_codec_detail;

boost::json::object ServerSheetCodec::leaderboardStatsFor(const HeadlessActor& a) {
  return LeaderboardStats::fromActor(a).toJson();
}

// Optional values are written only when the actor has them, so a missing key means "not set".
// mergeActorIntoSheet depends on this to find values that were cleared since the last save.
boost::json::object ServerSheetCodec::sheetFromActor(const HeadlessActor& a) {
  boost::json::object s;
  s["gold"] = a.gold;
  for (auto&& [key, value] : LevelXpSave::fields(a.experience)) s[key] = value;
  s["expMultiplier"] = a.expMultiplier;
  s["floorId"] = a.floorId;
  s["gridX"] = tileOf(a.worldX);
  s["gridY"] = tileOf(a.worldY);
  s["mana"] = a.mana;
  if (a.hunterClassId) s["hunterClassId"] = *a.hunterClassId;
  if (a.hunterRankId) s["hunterRankId"] = *a.hunterRankId;
  if (a.capturedSummonCreatureId) s["capturedSummonCreatureId"] = *a.capturedSummonCreatureId;
  s["combatSkills"] = a.combatSkills.toJson();
  boost::json::object flags;
  for (const auto& key : a.storyFlags.keys()) flags[key] = flagToJson(*a.storyFlags.find(key));
  s["storyFlags"] = std::move(flags);
  s["questLog"] = QuestCatalog::questLogToJson(a.questLog);
  s["inventory"] = items::inventoryToSheet(a.inventory);
  s["inventorySize"] = a.inventorySize();
  // The bag goes out a second time as parallel arrays. They are taken from the same inventory as
  // the rows above, so both forms describe the same items.
  const items::LegacyBagFields bag = items::inventoryLegacyFields(a.inventory);
  s["inventoryItemIds"] = bag.itemIds;
  s["inventoryCounts"] = bag.counts;
  s["inventoryEnhanceLevels"] = bag.enhanceLevels;
  s["inventoryMaterialTiers"] = bag.materialTiers;
  s["inventoryAttackElements"] = bag.attackElements;
  s["inventoryAppliedShardClassIds"] = bag.appliedShardClassIds;
  boost::json::object payload = items::snapshotInventoryPayload(a.inventory, a.equipment);
  s["equipment"] = payload["equipment"];
  const items::LegacyEquipmentFields eq = items::equipmentLegacyFields(a.equipment);
  s["equipmentItemIds"] = eq.itemIds;
  s["equipmentCounts"] = eq.counts;
  s["equipmentEnhanceLevels"] = eq.enhanceLevels;
  s["equipmentMaterialTiers"] = eq.materialTiers;
  s["equipmentAttackElements"] = eq.attackElements;
  if (!eq.appliedShardClassIds.empty()) s["equipmentAppliedShardClassIds"] = eq.appliedShardClassIds;
  boost::json::array hotbar;
  // An empty slot is written as null, not left out, because the position in the array is the slot.
  for (const auto& slot : a.hotbarItemIds)
    hotbar.push_back(slot ? boost::json::value(*slot) : boost::json::value(nullptr));
  s["hotbarItemIds"] = std::move(hotbar);
  if (a.hotbarHealthPotionItemId) s["hotbarHealthPotionItemId"] = *a.hotbarHealthPotionItemId;
  if (a.hotbarManaPotionItemId) s["hotbarManaPotionItemId"] = *a.hotbarManaPotionItemId;
  s["appearance"] = a.appearance.toJson();
  s["outfits"] = a.outfitProgress.toWire();
  if (!a.forgeCodex.empty()) s["forgeCodex"] = idsToJson(a.forgeCodex);
  if (!a.forgeSkins.empty()) s["forgeSkins"] = idsToJson(a.forgeSkins);
  const SkillPointMap points = SkillTreeRules::encode(a.skillPoints);
  if (!points.empty()) {
    boost::json::object p;
    for (const auto& [id, n] : points) p[id] = n;
    s["skillPoints"] = std::move(p);
  }
  if (a.rebirths > 0) s["rebirths"] = a.rebirths;
  if (a.skillResetApplied) s["skillResetApplied"] = *a.skillResetApplied;
  boost::json::array stones;
  // Sorting a copy of the ids gives the same array for the same stones, whatever the order of
  // discovery. The lambda returns that copy by value, and the loop keeps it alive until it ends.
  for (const auto& id : [&] {
         auto ids = a.discoveredTeleportStoneIds.values();
         std::sort(ids.begin(), ids.end());
         return ids;
       }()) {
    stones.emplace_back(id);
  }
  s["discoveredTeleportStoneIds"] = std::move(stones);
  if (a.arenaLastMatchAt) s["arenaLastMatchAt"] = codec::formatWireTime(*a.arenaLastMatchAt);
  if (a.deathMarker) s["deathMarker"] = a.deathMarker->toWire();
  if (!a.activityStartedAtByGiver.empty())
    s["activityStartedAtByGiver"] = ZezavuActivityCooldown::encode(a.activityStartedAtByGiver);
  if (!a.zezavuTaskStartTimes.empty())
    s["zezavuTaskStartTimes"] = ZezavuTaskLimit::encodeStarts(a.zezavuTaskStartTimes);
  if (a.lastPlayerAttackAt) s["lastPlayerAttackAt"] = codec::formatWireTime(*a.lastPlayerAttackAt);
  if (a.lastPlayerKillAt) s["lastPlayerKillAt"] = codec::formatWireTime(*a.lastPlayerKillAt);
  if (!a.passiveCooldownReadyAt.empty())
    s["passiveCooldownReadyAt"] = PassiveCooldownSave::encode(a.passiveCooldownReadyAt);
  if (!a.pvpWeeklyKills.empty()) s["pvpWeeklyKills"] = a.pvpWeeklyKills.toWire();
  if (a.nightReignGoldHeld > 0) s["nightReignGoldHeld"] = a.nightReignGoldHeld;
  s["leaderboard"] = leaderboardStatsFor(a);
  return s;
}

// The order of steps matters here. Name comes before appearance, which may be derived from it;
// class, experience and rebirths come before skill points; and equipment and skill points come
// before the ring multiplier, hit points and mana that are computed from them. The id and name
// come from the caller, while the account id falls back to the sheet.
HeadlessActor ServerSheetCodec::actorFromSheet(const std::string& actorId, const std::string& givenName,
                                               const boost::json::object& sheet,
                                               const std::optional<std::string>& accountId) {
  // Position: tiles of 16 world units.
  const int64_t floorId = number(sheet, "floorId").value_or(kDefaultFloorId);
  // The clamp bounds the later multiplication by 16: the furthest tile gives world 16000000, well
  // inside the integer and double ranges. The default tile 101, 107 gives world 1616, 1712.
  const int64_t tileX = std::clamp<int64_t>(number(sheet, "gridX").value_or(kDefaultTileX), -1000000, 1000000);
  const int64_t tileY = std::clamp<int64_t>(number(sheet, "gridY").value_or(kDefaultTileY), -1000000, 1000000);

  HeadlessActorOptions o;
  std::string name(givenName);
  {
    auto b = name.find_first_not_of(" \t\r\n\f\v");
    auto e = name.find_last_not_of(" \t\r\n\f\v");
    // A name of nothing but white space has no first character to keep, so it becomes empty here
    // and then takes the default name.
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  }
  o.name = name.empty() ? "Adventurer" : name;
  o.accountId = accountId;
  // The caller's account id wins; the one in the sheet counts only when the caller gave none.
  if (!o.accountId) {
    const boost::json::value* v = sheet.if_contains("accountId");
    if (v && v->is_string()) o.accountId = std::string(v->as_string());
  }
  if (objectOrNone(sheet, "appearance")) {
    o.appearance = CharacterPieceAppearance::fromJsonOrDefault(sheet.if_contains("appearance"), "a character sheet");
  } else {
    o.appearance = appearanceForCharacterName(o.name);
  }
  // Negative gold starts at 0, so the coin sum further down begins from a value that addCoins can
  // cap correctly.
  o.gold = std::max<int64_t>(0, number(sheet, "gold").value_or(0));
  o.experience = CharacterProgress::clampExperience(LevelXpSave::read(sheet));
  // A class id of another type is ignored, whereas a mistyped "hunterRankId" just below raises
  // SheetTypeError.
  if (auto cls = sheet.if_contains("hunterClassId"); cls && cls->is_string()) {
    o.hunterClassId = hunter_class::canonicalId(std::string_view(cls->as_string()));  // legacy ids too
  }
  o.hunterRankId = text(sheet, "hunterRankId");
  o.capturedSummonCreatureId = number(sheet, "capturedSummonCreatureId");
  if (const boost::json::object* skills = objectOrNone(sheet, "combatSkills")) {
    const boost::json::object migrated = migrateLegacyCombatSkills(*skills);
    o.combatSkills = ElementProgression::fromJson(&migrated);
  }
  if (const boost::json::object* flags = objectOrNone(sheet, "storyFlags")) {
    for (const auto& [key, value] : *flags) {
      if (auto f = flagFromJson(value)) o.storyFlags.set(std::string(key), *f);
    }
  }
  if (const boost::json::object* quests = objectOrNone(sheet, "questLog")) {
    // The quest reader has its own error type. It is turned into SheetTypeError so that callers
    // have one type to catch for a mistyped sheet.
    try {
      o.questLog = QuestCatalog::savedQuestLogFromJson(*quests);  // grants the late chapters owed
    } catch (const QuestTypeError& e) {
      throw SheetTypeError(std::string("questLog: ") + e.what());
    }
  }
  if (const boost::json::array* stones = array(sheet, "discoveredTeleportStoneIds")) {
    for (const auto& v : *stones) {
      // An id that is not text is kept as its serialized JSON, so the entry is not lost.
      o.discoveredTeleportStoneIds.push_back(v.is_string() ? std::string(v.as_string()) : vorthune::json::serialize(v));
    }
  }
  o.arenaLastMatchAt = timeOf(sheet, "arenaLastMatchAt");
  o.lastPlayerAttackAt = timeOf(sheet, "lastPlayerAttackAt");
  o.lastPlayerKillAt = timeOf(sheet, "lastPlayerKillAt");
  o.activityStartedAtByGiver = ZezavuActivityCooldown::decode(sheet);
  o.zezavuTaskStartTimes = ZezavuTaskLimit::parseStarts(sheet.if_contains("zezavuTaskStartTimes"));
  o.passiveCooldownReadyAt = PassiveCooldownSave::decode(sheet.if_contains("passiveCooldownReadyAt"));
  if (const boost::json::value* kills = sheet.if_contains("pvpWeeklyKills")) {
    o.pvpWeeklyKills = PvpWeeklyKills::fromWire(kills).value_or(PvpWeeklyKills{});
  }
  o.outfitProgress = OutfitProgress::fromWire(sheet.if_contains("outfits"));
  // Retired ids are dropped from the codex here. The skins keep them at this step and go through
  // ForgeSkins::sanitize instead.
  o.forgeCodex = positiveIds(array(sheet, "forgeCodex"), true);
  {
    const std::set<int64_t> ids = positiveIds(array(sheet, "forgeSkins"), false);
    o.forgeSkins = ForgeSkins::sanitize({ids.begin(), ids.end()});
  }

  // The options are moved into the actor, so from here on values must be read from a, not from o.
  HeadlessActor a(actorId, floorId, double(tileX * 16), double(tileY * 16), std::move(o));

  // A skill reset requested by administration wins over the stored points.
  a.skillResetApplied = text(sheet, "skillResetApplied");
  // The mark of the last applied reset is read first because it is passed to this check. A pending
  // reset replaces that mark, and sheetFromActor writes the new one out, so the saved sheet
  // records which reset was carried out.
  const std::optional<std::string> pending = SkillTreeAuthority::pendingAdminReset(sheet, a.skillResetApplied);
  if (pending) a.skillResetApplied = pending;
  // Any other type (text such as "7" included) is 0 rebirths, not a type error.
  a.rebirths = std::min<int64_t>(ReincarnationRules::sanitize(sheet.if_contains("rebirths")), 1000);
  const int64_t level = CharacterProgress::levelFromExperience(a.experience);
  // With a reset pending the stored points are not read at all. Otherwise they are checked against
  // class, level and rebirths, which is why those three are settled before this line.
  if (!pending) {
    const boost::json::value* points = sheet.if_contains("skillPoints");
    a.skillPoints = SkillTreeRules::sanitize(a.hunterClassId, level, points, a.rebirths);
  }
  try {
    a.deathMarker = DeathMarker::fromWire(sheet.if_contains("deathMarker"));
  } catch (const std::exception&) {
    a.deathMarker.reset();  // a broken marker is no marker
  }
  OutfitAchievementAuthority::prepareHydratedActor(a);

  // Coins in the bag are gold.
  int64_t gold = a.gold;
  const boost::json::value* rows = sheet.if_contains("inventory");
  boost::json::array legacy;
  const boost::json::array* list = nullptr;
  // Only a missing "inventory" falls back to the old parallel arrays. If the key is there but
  // holds no array, no rows are counted. The legacy array is declared outside the branch because
  // list points to it in the loop below.
  if (rows) {
    list = rows->is_array() ? &rows->as_array() : nullptr;
  } else {
    legacy = items::legacyInventoryRows(sheet);
    list = &legacy;
  }
  if (list) {
    for (const auto& row : *list) {
      if (!row.is_object()) continue;
      // A row without a count is one item. Three coins of a class worth 100 add 300 gold, and rows
      // of any other class add nothing.
      gold = addCoins(gold, rowNumber(row.as_object(), "itemClassId", 0), rowNumber(row.as_object(), "count", 1));
    }
  }
  a.gold = gold;
  a.inventory = items::inventoryFromSheet(sheet);
  a.equipment = items::equipmentFromSheet(sheet);
  (void)items::adoptPlainNameBindings(a.accountId, a.name, a.inventory, a.equipment);
  // Never read from the sheet: the rings decide.
  a.expMultiplier = items::GearSlots::ringExpMultiplierFor(a.equipment);

  // A missing or mistyped hotbar gets the default slots; an array, even an empty one, goes through
  // sanitize, so a player's own layout is not replaced by the defaults.
  if (const boost::json::value* hotbar = sheet.if_contains("hotbarItemIds"); hotbar && hotbar->is_array()) {
    a.hotbarItemIds = items::HotbarAuthority::sanitize(hotbar);
  } else {
    a.hotbarItemIds = items::HotbarAuthority::defaultSlots();
  }
  a.hotbarHealthPotionItemId =
      items::HotbarAuthority::sanitizeHealthPotionBind(number(sheet, "hotbarHealthPotionItemId"));
  a.hotbarManaPotionItemId = items::HotbarAuthority::sanitizeManaPotionBind(number(sheet, "hotbarManaPotionItemId"));

  // Vitals are derived, never stored: full hit points, mana clamped.
  a.maxHp = CharacterProgress::maxHitPointsFor(level, a.hunterClassId, a.skillPoints);
  a.hp = a.maxHp;
  a.maxMana = CharacterProgress::maxManaFor(a.hunterClassId, level, a.skillPoints);
  const auto mana = number(sheet, "mana");
  // Stored mana is held between 0 and the maximum. Without it the actor starts with 50 plus 10 for
  // each level above the first, so level 5 gives 90, or less if its maximum is lower.
  a.mana = mana ? std::clamp<int64_t>(*mana, 0, a.maxMana) : std::min<int64_t>(a.maxMana, 50 + 10 * (level - 1));
  // The admin right comes from the account's role when the actor joins.
  a.nightReignGoldHeld = std::max<int64_t>(0, number(sheet, "nightReignGoldHeld").value_or(0));
  a.admin = false;
  return a;
}

void ServerSheetCodec::mergeActorIntoSheet(boost::json::object& stored, const HeadlessActor& actor) {
  boost::json::object fresh = sheetFromActor(actor);
  // Assignment replaces the keys the actor writes and leaves the others in the stored sheet as
  // they are.
  for (auto&& [key, value] : fresh) stored[key] = value;
  auto dropWhenAbsent = [&](const char* key) {
    if (!fresh.contains(key)) stored.erase(key);
  };
  // For these keys absence has a meaning. Copying alone cannot remove anything, so without this
  // step a cleared death marker or a spent potion bind would stay in the sheet and return at the
  // next load.
  for (const char* key : {"hotbarHealthPotionItemId", "hotbarManaPotionItemId", "arenaLastMatchAt", "deathMarker",
                          "lastPlayerAttackAt", "lastPlayerKillAt", "activityStartedAtByGiver",
                          "zezavuTaskStartTimes", "passiveCooldownReadyAt", "skillPoints", "pvpWeeklyKills",
                          "nightReignGoldHeld"}) {
    dropWhenAbsent(key);
  }
  // The actor never writes this key, so the copy above would leave an old value standing.
  stored.erase("activityLastStartedAt");
}

void ServerSheetCodec::normalizeSheet(boost::json::object& sheet) {
  vorthune::json::dropNonFinite(sheet);  // never stored: it would not read back as JSON
  sheet.erase("maxMana");
  sheet.erase("maxHitPoints");
  // The pointer leads into the value that is about to be replaced. The migration therefore
  // finishes into a separate object before the assignment.
  if (const boost::json::object* skills = objectOrNone(sheet, "combatSkills")) {
    const boost::json::object migrated = migrateLegacyCombatSkills(*skills);
    sheet["combatSkills"] = ElementProgression::fromJson(&migrated).toJson();
  }
}

// Builds a new map from the entries it recognises. Objects pass through unchanged, so a map
// already in the present form keeps its values and the function can run again on its own output.
boost::json::object ServerSheetCodec::migrateLegacyCombatSkills(const boost::json::object& skills) {
  static constexpr std::string_view kKeys[] = {"bareHanded", "physicalDefense", "dagger", "sword", "axe",
                                               "club",       "staff",           "distance", "blood", "fire",
                                               "ice",        "lightning",       "earth",    "death", "sword2h",
                                               "axe2h"};
  boost::json::object out;
  for (const auto& [stored, value] : skills) {
    std::string_view key = stored;
    // An old and a present name can both occur in one map and then share a key. The later entry in
    // the map's order wins, provided it yields a value.
    if (key == "physicalDamage") key = "bareHanded";
    if (key == "energy") key = "lightning";
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys)) continue;
    if (value.is_object()) {
      out[key] = value;
      continue;
    }
    if (!value.is_number()) continue;  // dropped entries leave an earlier one of the key alone
    int64_t points = value.is_int64()    ? value.as_int64()
                     : value.is_uint64() ? clampToInt(value.as_uint64())
                                         : truncateToInt(value.as_double());
    // The bound of 1073741824 points limits the level passed on to 214748364. The division drops a
    // started level: 37 points are 7 whole levels, and the remaining 2 points are not carried
    // over.
    points = std::clamp<int64_t>(points, 0, int64_t(1) << 30);
    const int64_t total = ElementProgression::totalXpForLevel(points / 5);
    if (total < 1) continue;
    boost::json::object xp;
    xp["xp"] = total;
    out[key] = std::move(xp);
  }
  return out;
}

// Overwrites the keys the actor writes, then normalizes. Unlike mergeActorIntoSheet it does not
// erase optional keys the actor lacks, so those stay as stored.
void ServerSheetCodec::writeMigrated(boost::json::object& sheet, const HeadlessActor& actor) {
  for (auto&& [key, value] : sheetFromActor(actor)) sheet[key] = value;
  normalizeSheet(sheet);
}

bool ServerSheetCodec::migrateCrystalSlots(boost::json::object& sheet, const std::string& actorId,
                                           const std::string& name,
                                           const std::function<bool(const HeadlessInventoryEntry&)>* stash,
                                           const std::optional<std::string>& accountId) {
  HeadlessActor a = actorFromSheet(actorId, name, sheet, accountId);
  const items::ItemActorRef ref{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags};
  // The sheet is written only after something moved, because a trip through the actor is not
  // neutral: it snaps the position to a tile, clamps mana and adds bag coins to the gold.
  if (!items::CrystalSlotMigration::migrateActor(ref, stash)) return false;
  writeMigrated(sheet, a);
  return true;
}

// Starts from an empty object and copies only the allowed keys, so a key added to the game later
// stays out until it is listed here. A look that is no object or an index that is no number is
// left out.
boost::json::object ServerSheetCodec::newCharacterSheet(const boost::json::object& sent) {
  boost::json::object sheet;
  if (const auto* look = sent.if_contains("appearance"); look && look->is_object()) sheet["appearance"] = *look;
  if (const auto* weapon = sent.if_contains("startingWeaponIndex"); weapon && weapon->is_number())
    sheet["startingWeaponIndex"] = *weapon;
  return sheet;
}

// The presence of "startingWeaponIndex" marks a sheet that still awaits its kit. The key is erased
// on the first run, so a second run returns false and cannot hand out the weapon twice.
bool ServerSheetCodec::migrateStartingKit(boost::json::object& sheet, const std::string& actorId,
                                          const std::string& name, const std::optional<std::string>& accountId) {
  const boost::json::value* chosen = sheet.if_contains("startingWeaponIndex");
  if (!chosen) return false;
  // A value that is no number is the first weapon's, as one out of range is.
  const int64_t index = chosen->is_number() ? sheet_codec_detail::number(sheet, "startingWeaponIndex").value_or(0) : 0;
  sheet.erase("startingWeaponIndex");
  HeadlessActor a = actorFromSheet(actorId, name, sheet, accountId);
  // The answer is true although no kit is given, because the key was removed and the changed sheet
  // has to be stored.
  if (!a.equipment.empty() || !a.inventory.empty()) return true;
  const items::StartingWeaponRule& rule = items::startingWeaponRule(index);
  // Each call makes a new entry, so a rule with a second hand puts two separate weapons in the
  // hands rather than one shared entry.
  auto weapon = [&rule] {
    HeadlessInventoryEntry::Init init;
    if (rule.element) init.attackElement = std::string(damage_element::name(*rule.element));
    return HeadlessInventoryEntry::instantiate(rule.itemClassId, std::move(init));
  };
  a.equipment[int64_t(items::EquipSlot::leftHand)] = weapon();
  if (rule.secondHand) a.equipment[int64_t(items::EquipSlot::rightHand)] = weapon();
  if (rule.withArrows)
    a.equipment[int64_t(items::EquipSlot::ammo)] =
        HeadlessInventoryEntry::instantiate(items::kArrowClassId, {.count = items::kStartingArrowCount});
  writeMigrated(sheet, a);
  return true;
}

// Goes over both the bag and the worn items, and rewrites the sheet only if at least one wand
// received an element.
bool ServerSheetCodec::migrateMissingWandInfusions(boost::json::object& sheet, const std::string& actorId,
                                                   const std::string& name,
                                                   const std::optional<std::string>& accountId) {
  HeadlessActor a = actorFromSheet(actorId, name, sheet, accountId);
  bool changed = false;
  auto infuse = [&changed](HeadlessInventoryEntry& e) {
    // An item that already has an element is left alone, so running this again does not roll a new
    // one.
    if (e.attackElement || !items::SimWandInfusion::rollsOnCreate(e.itemClassId)) return;
    e.attackElement = items::SimWandInfusion::resolveElement(e.itemClassId);
    // Resolving may give no element; such an item does not count as a change. Once set, the flag
    // stays set for the items that follow.
    changed = changed || e.attackElement.has_value();
  };
  for (HeadlessInventoryEntry& e : a.inventory) infuse(e);
  for (auto& [slot, e] : a.equipment) infuse(e);
  if (!changed) return false;
  writeMigrated(sheet, a);
  return true;
}

boost::json::object PassiveCooldownSave::encode(const ReadyTimes& times) { return timesToJson(times); }

// A value that is no object gives an empty map, and entries that are not text or not a readable
// time are skipped, so the passives concerned simply have no stored cooldown.
PassiveCooldownSave::ReadyTimes PassiveCooldownSave::decode(const boost::json::value* value) {
  ReadyTimes out;
  if (!value || !value->is_object()) return out;
  for (const auto& [key, at] : value->as_object()) {
    if (!at.is_string()) continue;
    if (auto t = codec::readWireTime(std::string_view(at.as_string()), true)) out.set(std::string(key), *t);
  }
  return out;
}

// Passives found only in the target stay, and those found only in the source are added. If the
// target has one ready at 10:00 and the source says 10:05, the result is 10:05; the other way
// round nothing changes, so merging cannot shorten a cooldown.
void PassiveCooldownSave::mergeLater(ReadyTimes& target, const ReadyTimes& source) {
  for (const auto& [key, at] : source) {
    const codec::WireTime* mine = target.find(key);
    if (!mine || *mine < at) target.set(key, at);
  }
}

}  // namespace vorthune
