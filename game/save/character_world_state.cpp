/*
 * Turns a character's world state into save JSON and back, and builds the state of a new
 * character. Reading starts from a fresh kit as the fallback and then runs numbered steps whose
 * order matters: progress gives the maxima that bound the vitals, and coin rows lose their side
 * data before the coins themselves are swept into gold. Bag and equipment each arrive in one of
 * two forms, sheet rows or the save's parallel lists and slot maps; writing produces the second
 * form only. The bag is a set of lists joined by index, so code that adds or removes a row has to
 * keep them equally long. Many optional fields are left out when they hold their default, and the
 * readers supply it again.
 */
#include "save/character_world_state.h"

#include <algorithm>
#include <boost/json.hpp>

#include "core/game_ids.h"
#include "core/json.h"
#include "core/numbers.h"
#include "imports/floor_catalog_load.h"
#include "imports/item_services.h"
#include "save/world_state_json.h"
#include "sim/forge/forge_skins.h"
#include "sim/story_activities.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/equip_authority.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_row.h"
#include "sim/items/loot_rolls.h"
#include "sim/items/retired_items.h"
#include "sim/items/starting_weapons.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/experience_rules.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/quests/quest_catalog.h"
#include "sim/sheet/server_sheet_codec.h"

namespace vorthune {

using namespace world_state_json;

namespace {

// The one teleport stone that a fresh character already knows.
constexpr const char* kHomeStone = "stone_101_101_107";

boost::json::array intList(const std::vector<int64_t>& v) {
  boost::json::array a;
  a.reserve(v.size());
  for (int64_t x : v) a.emplace_back(x);
  return a;
}

// Takes the list by value, so the state keeps its own order while the save gets a sorted copy that
// does not depend on the order in which ids were gained.
boost::json::array sortedIntList(std::vector<int64_t> v) {
  std::sort(v.begin(), v.end());
  return intList(v);
}

// Builds a JSON object with the map's own slot keys, in the map's order, and lets `value` turn
// each entry into JSON.
template <class T, class F>
boost::json::object slotObject(const SlotMap<T>& m, F&& value) {
  boost::json::object o;
  o.reserve(m.size());
  for (const auto& [k, v] : m) o[k] = value(v);
  return o;
}

boost::json::object intSlots(const SlotMap<int64_t>& m) {
  return slotObject(m, [](int64_t v) { return boost::json::value(v); });
}

// Goes through the enum and back, so whatever spelling fromId accepts is stored as the single one
// that id() gives. An unknown name and `none` both become no class, and toJson then leaves the key
// out.
std::optional<std::string> canonicalClassName(std::optional<std::string_view> id) {
  auto c = hunter_class::fromId(id);
  if (!c || *c == HunterClass::none) return std::nullopt;
  return std::string(hunter_class::id(*c));
}

// The same round trip for the rank, with unknown names and `none` again left unset.
std::optional<std::string> canonicalRankName(std::optional<std::string_view> id) {
  auto r = hunter_rank::fromId(id);
  if (!r || *r == HunterRank::none) return std::nullopt;
  return std::string(hunter_rank::id(*r));
}

// Used on reading and on writing, so the saved skills have the form ElementProgression writes even
// if the object was changed in between. Null stands for a save without skills.
boost::json::object canonicalCombatSkills(const boost::json::object* skills) {
  return ElementProgression::fromJson(skills).toJson();
}

// A missing key or a value that is not text gives no time instead of failing the load.
std::optional<codec::WireTime> timeAt(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  return codec::readWireTime(std::string_view(v->as_string()));
}

// The solo market's save form: offers and parcels in their full form (escrow
// rows whole), then what did not read at load, unchanged.
boost::json::object soloMarketToJson(const MarketplaceState& m, const std::vector<boost::json::object>& unread) {
  boost::json::array offers, parcels;
  for (const auto& [id, offer] : m.offers) offers.emplace_back(offer.toJson());
  for (const auto& [id, parcel] : m.inbox) parcels.emplace_back(parcel.toJson());
  boost::json::object o;
  o["offers"] = std::move(offers);
  o["inbox"] = std::move(parcels);
  // Zero and an empty list are left out; soloMarketFromJson then leaves both targets as they are.
  if (m.goldBurned != 0) o["goldBurned"] = m.goldBurned;
  if (!unread.empty()) o["unread"] = boost::json::array(unread.begin(), unread.end());
  return o;
}

// Reads one list of the market without losing what it cannot use. An entry that throws, has an
// empty id or repeats an id goes to `unread` instead: of two offers with the same id, the first
// lands in `into` and the second in `unread`. List elements that are not objects are skipped.
template <class Entry>
void readMarketEntries(const boost::json::object& o, const char* key, const char* kind,
                       InsertionOrderedMap<std::string, Entry>& into, std::vector<boost::json::object>& unread) {
  const boost::json::value* list = o.if_contains(key);
  if (!list || !list->is_array()) return;
  for (const boost::json::value& v : list->as_array()) {
    if (!v.is_object()) continue;
    try {
      Entry e = Entry::fromJson(v.as_object());
      if (!e.id.empty() && !into.find(e.id)) {
        // The id is copied first because the next call would otherwise read it and move `e` in the
        // same argument list, in an order C++ does not fix.
        std::string id = e.id;
        into.set(id, std::move(e));
        continue;
      }
    } catch (const std::exception&) {
    }
    // Keeps the JSON as it was stored, not the parsed entry. Offers and parcels share one `unread`
    // list, so the added key records which list the entry came from.
    boost::json::object keep = v.as_object();
    keep["unreadKind"] = kind;
    unread.push_back(std::move(keep));
  }
}

// Entries already under "unread" are carried over without another attempt to read them, so they
// survive any number of loads and saves. A negative goldBurned becomes 0, and one that is not an
// integer is ignored.
void soloMarketFromJson(const boost::json::object& o, MarketplaceState& m, std::vector<boost::json::object>& unread) {
  readMarketEntries(o, "offers", "offer", m.offers, unread);
  readMarketEntries(o, "inbox", "parcel", m.inbox, unread);
  if (const boost::json::value* burned = o.if_contains("goldBurned"); burned && burned->is_int64())
    m.goldBurned = std::max<int64_t>(0, burned->as_int64());
  if (const boost::json::value* kept = o.if_contains("unread"); kept && kept->is_array())
    for (const boost::json::value& v : kept->as_array())
      if (v.is_object()) unread.push_back(v.as_object());
}

}  // namespace

// The level is worked out from experience on each call, so there is no second value to keep in
// step.
int64_t CharacterWorldState::level() const { return CharacterProgress::levelFromExperience(experience); }

// The three fields pass through WorldRates::sanitized on each call, so callers get checked rates
// whatever the fields hold.
WorldRates CharacterWorldState::worldRates() const {
  WorldRates::Parts parts;
  parts.xpMultiplier = xpMultiplier;
  parts.dropRateMultiplier = dropRateMultiplier;
  parts.difficulty = difficulty;
  return WorldRates::sanitized(parts);
}

// Makes the other bag lists as long as inventoryItemIds, which alone decides how many rows there
// are. Index i describes the same row in each list. With 3 ids, a list of 1 count gains two
// default counts, and a list of 5 counts loses its last two.
void CharacterWorldState::padBagLists() {
  const size_t n = inventoryItemIds.size();
  auto pad = [n](auto& list, auto value) {
    if (list.size() > n) list.resize(n);
    while (list.size() < n) list.push_back(value);
  };
  pad(inventoryCounts, world_state_rows::kDefaultCount);
  pad(inventoryWearSeconds, world_state_rows::kNoWear);
  pad(inventoryUpgradeLevels, int64_t{0});
  pad(inventoryMaterialTiers, int64_t{0});
  pad(inventoryEnhanceLevels, int64_t{0});
  pad(inventoryAttackElements, std::optional<std::string>{});
  pad(inventoryAppliedShardClassIds, std::vector<int64_t>{});
  pad(inventoryCrafted, std::optional<boost::json::object>{});
  pad(inventoryInstanceIds, std::optional<std::string>{});
}

void CharacterWorldState::appendBagRow(int64_t itemClassId) {
  // Padding first cuts surplus entries. With 2 ids and 3 counts, the stale third count would
  // otherwise become the new item's count. The second call gives the new row its defaults.
  padBagLists();
  inventoryItemIds.push_back(itemClassId);
  padBagLists();
}

// Puts the starting weapon into the equipment slots and leaves the bag alone. A two-weapon kit
// puts the same item under "1" and "3", but an element is set for "1" only. fromJson uses the
// result as its fallback, so a change here also changes what an incomplete save loads as.
CharacterWorldState CharacterWorldState::fresh(const FreshOptions& options) {
  CharacterWorldState s;
  const items::StartingWeaponRule& weapon = items::startingWeaponRule(options.startingWeaponIndex);
  s.equipmentItemIds.set("1", weapon.itemClassId);
  if (weapon.secondHand) s.equipmentItemIds.set("3", weapon.itemClassId);
  if (weapon.element) s.equipmentAttackElements.set("1", std::string(damage_element::name(*weapon.element)));
  // Arrows are the one part of the kit that gets an explicit count; the weapon slots get no entry
  // in equipmentCounts.
  if (weapon.withArrows) {
    s.equipmentItemIds.set("6", items::kArrowClassId);
    s.equipmentCounts.set("6", items::kStartingArrowCount);
  }
  s.experience = CharacterProgress::experienceForLevel(1);
  s.hotbarItemIds = items::HotbarAuthority::defaultSlots();
  // A multiplier of 0 or below is raised to 1, so a new character never starts with its experience
  // or drops switched off.
  s.xpMultiplier = std::max<int64_t>(1, options.xpMultiplier);
  s.dropRateMultiplier = std::max<int64_t>(1, options.dropRateMultiplier);
  s.difficulty = options.difficulty;
  s.discoveredTeleportStoneIds = {kHomeStone};
  return s;
}

// Writes the parallel-list form that bagFromSaveLists and readEquipmentFromSave take back. The
// maxima for hit points and mana are not written, since the reader recomputes them from the
// progress.
boost::json::object CharacterWorldState::toJson() const {
  boost::json::object o;
  o["hitPoints"] = hitPoints;
  o["mana"] = mana;
  // LevelXpSave chooses these keys and also reads them in readProgressAndVitals, so neither side
  // should be changed alone.
  for (const auto& [k, v] : LevelXpSave::fields(experience)) o[k] = v;
  o["gridX"] = gridX;
  o["gridY"] = gridY;
  o["floorId"] = floorId;
  o["gold"] = gold;
  if (activeInstance) o["activeInstance"] = *activeInstance;

  o["inventoryItemIds"] = intList(inventoryItemIds);
  o["inventoryCounts"] = intList(inventoryCounts);
  o["inventoryWearSeconds"] = intList(inventoryWearSeconds);
  o["inventoryUpgradeLevels"] = intList(inventoryUpgradeLevels);
  o["inventoryMaterialTiers"] = intList(inventoryMaterialTiers);
  o["inventoryEnhanceLevels"] = intList(inventoryEnhanceLevels);
  {
    boost::json::array elements;
    // A row without an element is written as null, not skipped, so later entries keep their index.
    for (const auto& e : inventoryAttackElements) elements.emplace_back(e ? boost::json::value(*e) : nullptr);
    o["inventoryAttackElements"] = std::move(elements);
  }
  // The list is written only if at least one row holds something, but then with an entry for each
  // bag row. Rows [] and [7] give [[],[7]], while two empty rows leave the key out.
  const bool anyCrystal = std::any_of(inventoryAppliedShardClassIds.begin(), inventoryAppliedShardClassIds.end(),
                                      [](const auto& l) { return !l.empty(); });
  if (anyCrystal) {
    boost::json::array rows;
    for (size_t i = 0; i < inventoryItemIds.size(); ++i) {
      rows.emplace_back(i < inventoryAppliedShardClassIds.size() ? intList(inventoryAppliedShardClassIds[i])
                                                                 : boost::json::array());
    }
    o["inventoryAppliedShardClassIds"] = std::move(rows);
  }

  // Null records a slot that is known to be empty, which is not the same as a slot with no key;
  // reading keeps the difference.
  o["equipmentItemIds"] = slotObject(equipmentItemIds, [](const std::optional<int64_t>& v) {
    return v ? boost::json::value(*v) : boost::json::value(nullptr);
  });
  o["equipmentCounts"] = intSlots(equipmentCounts);
  o["equipmentWearSeconds"] = intSlots(equipmentWearSeconds);
  o["equipmentUpgradeLevels"] = intSlots(equipmentUpgradeLevels);
  o["equipmentMaterialTiers"] = intSlots(equipmentMaterialTiers);
  o["equipmentEnhanceLevels"] = intSlots(equipmentEnhanceLevels);
  o["equipmentAttackElements"] =
      slotObject(equipmentAttackElements, [](const std::string& v) { return boost::json::value(v); });
  if (!equipmentAppliedShardClassIds.empty()) {
    o["equipmentAppliedShardClassIds"] = slotObject(
        equipmentAppliedShardClassIds, [](const std::vector<int64_t>& v) { return boost::json::value(intList(v)); });
  }
  // Written even when it is 0, because readSlotSchema guesses the numbering only if the key is
  // missing.
  o["equipmentSlotSchemaVersion"] = equipmentSlotSchemaVersion;

  {
    boost::json::array hotbar;
    for (const auto& id : hotbarItemIds) hotbar.emplace_back(id ? boost::json::value(*id) : nullptr);
    o["hotbarItemIds"] = std::move(hotbar);
  }
  if (hotbarHealthPotionItemId) o["hotbarHealthPotionItemId"] = *hotbarHealthPotionItemId;
  if (hotbarManaPotionItemId) o["hotbarManaPotionItemId"] = *hotbarManaPotionItemId;
  o["storyChapter"] = storyChapter;
  o["storyFlags"] = storyFlags;
  o["playTimeSeconds"] = playTimeSeconds;
  o["combatSkills"] = canonicalCombatSkills(&combatSkills);
  if (hunterClassId) o["hunterClassId"] = *hunterClassId;
  if (hunterRankId) o["hunterRankId"] = *hunterRankId;
  if (capturedSummonCreatureId) o["capturedSummonCreatureId"] = *capturedSummonCreatureId;
  if (!celebratedSpellUnlockIds.empty()) o["celebratedSpellUnlockIds"] = intList(celebratedSpellUnlockIds);
  o["cityMapRev"] = cityMapRev;
  if (monsterWorld) o["monsterWorld"] = monsterWorld->toJson();
  if (!questLog.empty()) o["questLog"] = questLog;
  // A multiplier of 1 is left out, and readRecords takes 1 for a missing key; a multiplier of 3 is
  // written.
  if (xpMultiplier != 1) o["xpMultiplier"] = xpMultiplier;
  if (dropRateMultiplier != 1) o["dropRateMultiplier"] = dropRateMultiplier;
  if (difficulty != GameDifficulty::normal) o["difficulty"] = std::string(game_difficulty::id(difficulty));
  if (!discoveredTeleportStoneIds.empty()) {
    boost::json::array stones;
    for (const auto& s : discoveredTeleportStoneIds) stones.emplace_back(s);
    o["discoveredTeleportStoneIds"] = std::move(stones);
  }
  if (!takenChestItems.empty()) {
    boost::json::array taken;
    for (const auto& k : takenChestItems) taken.emplace_back(k);
    o["takenChestItems"] = std::move(taken);
  }
  if (nightReignGoldHeld > 0) o["nightReignGoldHeld"] = nightReignGoldHeld;
  // One unread entry is enough to write the market. Without that test, entries set aside at load
  // would vanish at the next save of an otherwise empty market.
  if (!soloMarket.offers.empty() || !soloMarket.inbox.empty() || soloMarket.goldBurned != 0 ||
      !soloMarketUnread.empty())
    o["soloMarket"] = soloMarketToJson(soloMarket, soloMarketUnread);
  if (arenaLastMatchAt) o["arenaLastMatchAt"] = codec::formatWireTime(*arenaLastMatchAt);
  if (deathMarker) o["deathMarker"] = deathMarker->toWire();
  if (!activityStartedAtByGiver.empty())
    o["activityStartedAtByGiver"] = ZezavuActivityCooldown::encode(activityStartedAtByGiver);
  if (!zezavuTaskStartTimes.empty()) o["zezavuTaskStartTimes"] = ZezavuTaskLimit::encodeStarts(zezavuTaskStartTimes);
  if (lastPlayerAttackAt) o["lastPlayerAttackAt"] = codec::formatWireTime(*lastPlayerAttackAt);
  if (lastPlayerKillAt) o["lastPlayerKillAt"] = codec::formatWireTime(*lastPlayerKillAt);
  if (!passiveCooldownReadyAt.empty()) o["passiveCooldownReadyAt"] = PassiveCooldownSave::encode(passiveCooldownReadyAt);
  if (!pvpWeeklyKills.empty()) o["pvpWeeklyKills"] = pvpWeeklyKills.toWire();
  if (!outfits.object.empty()) o["outfits"] = outfits.toWire();
  // As with the crystals, one id is enough to write the whole list, with null for rows that have
  // none, so that position still identifies the row.
  if (std::any_of(inventoryInstanceIds.begin(), inventoryInstanceIds.end(), [](const auto& c) { return c.has_value(); })) {
    boost::json::array ids;
    for (size_t i = 0; i < inventoryItemIds.size(); ++i)
      ids.emplace_back(i < inventoryInstanceIds.size() && inventoryInstanceIds[i] ? boost::json::value(*inventoryInstanceIds[i])
                                                                                  : boost::json::value(nullptr));
    o["inventoryInstanceIds"] = std::move(ids);
  }
  if (std::any_of(inventoryCrafted.begin(), inventoryCrafted.end(), [](const auto& c) { return c.has_value(); })) {
    boost::json::array crafted;
    // Walks the item ids, not the crafted list, so the result has one entry per bag row even if
    // the crafted list is shorter.
    for (size_t i = 0; i < inventoryItemIds.size(); ++i) {
      crafted.emplace_back(i < inventoryCrafted.size() && inventoryCrafted[i] ? boost::json::value(*inventoryCrafted[i])
                                                                              : boost::json::value(nullptr));
    }
    o["inventoryCrafted"] = std::move(crafted);
  }
  if (!equipmentCrafted.empty()) {
    o["equipmentCrafted"] = slotObject(equipmentCrafted, [](const boost::json::object& v) { return boost::json::value(v); });
  }
  if (!forgeCodex.empty()) o["forgeCodex"] = sortedIntList(forgeCodex);
  if (!forgeSkins.empty()) o["forgeSkins"] = sortedIntList(forgeSkins);
  if (!skillPoints.empty()) {
    boost::json::object points;
    for (const auto& [id, n] : SkillTreeRules::encode(skillPoints)) points[id] = n;
    o["skillPoints"] = std::move(points);
  }
  if (rebirths > 0) o["rebirths"] = rebirths;
  // Written whenever a stash is set, so one without contents still differs from no stash at all.
  if (soloStash) o["soloStash"] = soloStash->toWire();
  return o;
}

// ---- reading ----------------------------------------------------------------

namespace {

// The bag on its way from JSON into the state. Both readers fill each list with one entry per row,
// and the coin steps rely on that.
struct BagRows {
  std::vector<int64_t> ids, counts, wear, upgrades, tiers, enhance;
  std::vector<std::optional<std::string>> elements;
  std::vector<std::vector<int64_t>> crystals;
  std::vector<std::optional<boost::json::object>> crafted;
  std::vector<std::optional<std::string>> instanceIds;
};

// Decodes and encodes again, so the state holds the form CraftedItemData writes. Data that does
// not decode gives none; the item row itself is kept.
std::optional<boost::json::object> craftedJson(const boost::json::value& v) {
  auto data = items::CraftedItemData::fromJson(v);
  if (!data) return std::nullopt;
  boost::json::value encoded = data->toJson();
  if (!encoded.is_object()) return std::nullopt;
  return encoded.as_object();
}

// One text of an "inventoryAttackElements" list, which must hold text or null.
std::optional<std::string> elementAt(const boost::json::array* list, size_t i) {
  // No list, a list shorter than the bag and a null entry all mean no element; another type fails
  // the load.
  if (!list || i >= list->size()) return std::nullopt;
  const boost::json::value& v = (*list)[i];
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) throw WorldStateTypeError("inventoryAttackElements holds a value that is not text");
  return std::string(v.as_string());
}

// Reads the bag from sheet rows. Wear and upgrade level are not taken from them and start at
// kNoWear and 0. A row type error is rethrown as WorldStateTypeError, the type that the readers
// here throw themselves.
BagRows bagFromSheetRows(const boost::json::object& json) {
  BagRows b;
  const boost::json::array* elements = listOrNull(json, "inventoryAttackElements");
  std::vector<HeadlessInventoryEntry> rows;
  try {
    rows = items::inventoryFromSheet(json);
  } catch (const items::ItemRowTypeError& e) {
    throw WorldStateTypeError(e.what());
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const HeadlessInventoryEntry& r = rows[i];
    b.ids.push_back(r.itemClassId);
    b.counts.push_back(r.count);
    b.wear.push_back(world_state_rows::kNoWear);
    b.upgrades.push_back(0);
    b.tiers.push_back(r.materialTier);
    b.enhance.push_back(r.enhanceLevel);
    // The row's own element wins; the separate list, matched by position, only fills in for a row
    // without one.
    b.elements.push_back(r.attackElement ? r.attackElement : elementAt(elements, i));
    b.crystals.push_back(r.appliedShardClassIds);
    b.instanceIds.push_back(r.itemInstanceId);
    if (r.craft) {
      boost::json::value encoded = r.craft->toJson();
      b.crafted.push_back(encoded.is_object() ? std::optional(encoded.as_object()) : std::nullopt);
    } else {
      b.crafted.push_back(std::nullopt);
    }
  }
  return b;
}

// Reads the bag from parallel lists, with the number of ids deciding the length. Surplus entries
// elsewhere are ignored, and missing or null ones take a default: ids [5,6,7] with counts [4,null]
// give counts [4,1,1]. Without an id list the fallback's bag ids are used.
BagRows bagFromSaveLists(const boost::json::object& json, const CharacterWorldState& fallback) {
  BagRows b;
  const boost::json::array* ids = listOrNull(json, "inventoryItemIds");
  if (!ids) {
    b.ids = fallback.inventoryItemIds;
  } else {
    for (const auto& v : *ids) b.ids.push_back(requiredNumber(v, "inventoryItemIds"));
  }
  const size_t n = b.ids.size();
  // Returns the values together with whether the key was present, since an absent list can mean
  // something other than a list of defaults. Clamping turns an enhance level of 25 into 20 and an
  // upgrade level of -1 into 0.
  auto numbers = [&](const char* key, int64_t missing, int64_t lo, int64_t hi) {
    std::vector<int64_t> out;
    const boost::json::array* list = listOrNull(json, key);
    for (size_t i = 0; i < n; ++i) {
      const boost::json::value* v = list && i < list->size() ? &(*list)[i] : nullptr;
      int64_t x = v && !v->is_null() ? requiredNumber(*v, key) : missing;
      out.push_back(std::clamp(x, lo, hi));
    }
    return std::pair(out, list != nullptr);
  };
  // In effect no bound: of all int64 values only the lowest is changed, and it moves up by one.
  constexpr int64_t kAny = std::numeric_limits<int64_t>::max();
  b.counts = numbers("inventoryCounts", 1, -kAny, kAny).first;
  b.wear = numbers("inventoryWearSeconds", world_state_rows::kNoWear, -kAny, kAny).first;
  b.upgrades = numbers("inventoryUpgradeLevels", 0, 0, 7).first;
  auto [tiers, hasTiers] = numbers("inventoryMaterialTiers", 0, 0, 7);
  // A save without tiers takes the upgrade levels as tiers, so upgrades [3,0] also give tiers
  // [3,0]. A tier list that is present wins, even if it holds nothing but zeros.
  b.tiers = hasTiers ? tiers : b.upgrades;
  b.enhance = numbers("inventoryEnhanceLevels", 0, 0, 20).first;
  const boost::json::array* elements = listOrNull(json, "inventoryAttackElements");
  for (size_t i = 0; i < n; ++i) b.elements.push_back(elementAt(elements, i));
  b.crystals = inventoryAppliedShardsFromJson(listOrNull(json, "inventoryAppliedShardClassIds"), n);
  b.crafted = craftedRowsFromJson(json.if_contains("inventoryCrafted"), n);
  const boost::json::array* instanceIds = listOrNull(json, "inventoryInstanceIds");
  for (size_t i = 0; i < n; ++i) {
    const boost::json::value* v = instanceIds && i < instanceIds->size() ? &(*instanceIds)[i] : nullptr;
    // Anything but text is no id: the client gives the row its own.
    b.instanceIds.push_back(v && v->is_string() && !v->as_string().empty() ? std::optional<std::string>(std::string(v->as_string()))
                                                                         : std::nullopt);
  }
  return b;
}

// Fills the slot maps from sheet rows, with the slot number as a text key. Slots the sheet does
// not name get no entry, and nothing comes from the fallback kit. Wear and upgrade levels are not
// set here.
void readEquipmentFromSheet(const boost::json::object& json, CharacterWorldState& s) {
  const boost::json::object* elements = objectOrNull(json, "equipmentAttackElements");
  EquipmentMap slots;
  try {
    slots = items::equipmentFromSheet(json);
  } catch (const items::ItemRowTypeError& e) {
    throw WorldStateTypeError(e.what());
  }
  for (const auto& [slot, r] : slots) {
    const std::string key = std::to_string(slot);
    s.equipmentItemIds.set(key, r.itemClassId);
    s.equipmentCounts.set(key, r.count);
    s.equipmentMaterialTiers.set(key, r.materialTier);
    s.equipmentEnhanceLevels.set(key, r.enhanceLevel);
    if (r.attackElement) {
      s.equipmentAttackElements.set(key, *r.attackElement);
    } else if (elements) {
      // Reached only if the row has no element of its own; a null here leaves the slot without
      // one.
      if (const boost::json::value* e = elements->if_contains(key); e && !e->is_null()) {
        s.equipmentAttackElements.set(key, textForm(*e));
      }
    }
    if (!r.appliedShardClassIds.empty()) s.equipmentAppliedShardClassIds.set(key, r.appliedShardClassIds);
    if (r.craft) {
      boost::json::value encoded = r.craft->toJson();
      if (encoded.is_object()) s.equipmentCrafted.set(key, encoded.as_object());
    }
  }
}

// Ids, counts and elements fall back to the fresh kit when their whole object is missing; the
// other maps then stay empty, apart from tiers. The fallback works per object, not per slot, so an
// empty equipmentItemIds object means nothing is worn, not the starting weapon.
void readEquipmentFromSave(const boost::json::object& json, CharacterWorldState& s, const CharacterWorldState& f) {
  if (const boost::json::object* ids = objectOrNull(json, "equipmentItemIds")) {
    for (const auto& [k, v] : *ids) {
      if (v.is_null()) {
        s.equipmentItemIds.set(std::string(k), std::nullopt);
      } else if (v.is_int64() || v.is_uint64() || (v.is_double() && std::trunc(v.as_double()) == v.as_double())) {
        // A whole number stored as a double, such as 12.0, is accepted; 12.5 ends in the throw
        // below.
        s.equipmentItemIds.set(std::string(k), numberValue(v));
      } else {
        throw WorldStateTypeError("equipmentItemIds holds a value that is not an integer");
      }
    }
  } else {
    s.equipmentItemIds = f.equipmentItemIds;
  }
  // Returns whether the key was present, which the callers use to choose a fallback. With
  // nullIsZero a null level becomes 0; without it the null goes to requiredNumber like any other
  // value.
  auto numbers = [&](const char* key, SlotMap<int64_t>& out, int64_t lo, int64_t hi, bool nullIsZero) {
    const boost::json::object* o = objectOrNull(json, key);
    if (!o) return false;
    for (const auto& [k, v] : *o) {
      if (v.is_null() && nullIsZero) {
        out.set(std::string(k), std::clamp<int64_t>(0, lo, hi));
        continue;
      }
      out.set(std::string(k), std::clamp(requiredNumber(v, key), lo, hi));
    }
    return true;
  };
  constexpr int64_t kAny = std::numeric_limits<int64_t>::max();
  if (!numbers("equipmentCounts", s.equipmentCounts, -kAny, kAny, false)) s.equipmentCounts = f.equipmentCounts;
  numbers("equipmentWearSeconds", s.equipmentWearSeconds, -kAny, kAny, false);
  const bool hasUpgrades = numbers("equipmentUpgradeLevels", s.equipmentUpgradeLevels, 0, 7, true);
  // The call has to stay first in the condition, because it also fills the map. Only if the tiers
  // are absent and upgrades are present are the upgrades copied, as for the bag.
  if (!numbers("equipmentMaterialTiers", s.equipmentMaterialTiers, 0, 7, true) && hasUpgrades) {
    s.equipmentMaterialTiers = s.equipmentUpgradeLevels;
  }
  numbers("equipmentEnhanceLevels", s.equipmentEnhanceLevels, 0, 20, true);
  if (const boost::json::object* e = objectOrNull(json, "equipmentAttackElements")) {
    for (const auto& [k, v] : *e) s.equipmentAttackElements.set(std::string(k), textForm(v));
  } else {
    s.equipmentAttackElements = f.equipmentAttackElements;
  }
  if (const boost::json::object* c = objectOrNull(json, "equipmentAppliedShardClassIds")) {
    for (const auto& [k, v] : *c) {
      // Stricter than the bag, where an entry that is not a list simply reads as no crystals.
      if (!v.is_array()) throw WorldStateTypeError("equipmentAppliedShardClassIds holds a value that is not a list");
      s.equipmentAppliedShardClassIds.set(std::string(k), shardClassIdsFromJson(&v));
    }
  }
  if (const boost::json::value* crafted = json.if_contains("equipmentCrafted"); crafted && crafted->is_object()) {
    for (const auto& [k, v] : crafted->as_object()) {
      // Crafted data that does not read is left out, while the item stays in its slot.
      if (auto c = craftedJson(v)) s.equipmentCrafted.set(std::string(k), std::move(*c));
    }
  }
}

}  // namespace

// Skips elements that are not numbers, so the result can be shorter than the stored list. A null
// pointer or a value that is not a list gives an empty result.
std::vector<int64_t> world_state_json::shardClassIdsFromJson(const boost::json::value* value) {
  std::vector<int64_t> out;
  if (!value || !value->is_array()) return out;
  for (const auto& v : value->as_array()) {
    if (isNumber(v)) out.push_back(numberValue(v));
  }
  return out;
}

// The result has exactly n entries: a short list leaves the remaining rows empty, and a long one
// is cut off.
std::vector<std::vector<int64_t>> world_state_json::inventoryAppliedShardsFromJson(const boost::json::array* list,
                                                                                  size_t n) {
  std::vector<std::vector<int64_t>> out(n);
  if (!list) return out;
  for (size_t i = 0; i < n && i < list->size(); ++i) out[i] = shardClassIdsFromJson(&(*list)[i]);
  return out;
}

// Also exactly n entries, with none for a row that is missing or does not decode.
std::vector<std::optional<boost::json::object>> world_state_json::craftedRowsFromJson(const boost::json::value* value,
                                                                                     size_t n) {
  std::vector<std::optional<boost::json::object>> out(n);
  if (!value || !value->is_array()) return out;
  const boost::json::array& list = value->as_array();
  for (size_t i = 0; i < n && i < list.size(); ++i) out[i] = craftedJson(list[i]);
  return out;
}

namespace {

void readSlotSchema(const boost::json::object& json, CharacterWorldState& s) {
  // 1. Slot numbering: a weapon under "1" means the current numbering.
  // Only a save that never wrote the version is guessed; a written 0 stays the
  // old numbering, so reading back what we wrote never renumbers the slots.
  const std::optional<int64_t> writtenSchema = numberOrNull(json, "equipmentSlotSchemaVersion");
  int64_t schema = writtenSchema.value_or(0);
  if (!writtenSchema) {
    if (const boost::json::value* ids = json.if_contains("equipmentItemIds"); ids && ids->is_object() &&
                                                                            ids->as_object().contains("1")) {
      schema = 1;
    }
  }
  // Only 0 and 1 leave this step: a written 5 becomes 1 and a written -1 becomes 0.
  s.equipmentSlotSchemaVersion = schema >= 1 ? 1 : 0;
}

// Maxima are always recomputed from the progress; the stored vitals are clamped to them.
void readProgressAndVitals(const boost::json::object& json, CharacterWorldState& s, const CharacterWorldState& f) {
  // 2-5. Experience, class, rebirths, skill points and the maxima they give.
  s.experience = LevelXpSave::read(json);
  // Each line feeds later ones: experience gives the level, then class, level and rebirths decide
  // which skill points stand, and those help set the maxima. Moving the skill points above the
  // class or the rebirths would check them against values not yet read.
  const int64_t level = CharacterProgress::levelFromExperience(s.experience);
  s.hunterClassId = canonicalClassName(textOrNull(json, "hunterClassId"));
  s.rebirths = ReincarnationRules::sanitize(json.if_contains("rebirths"));
  s.skillPoints = SkillTreeRules::sanitize(s.hunterClassId, level, json.if_contains("skillPoints"), s.rebirths);
  s.maxHitPoints = CharacterProgress::maxHitPointsFor(level, s.hunterClassId, s.skillPoints);
  s.maxMana = CharacterProgress::maxManaFor(s.hunterClassId, level, s.skillPoints);
  numberOrNull(json, "maxMana");  // type-checked only: maxima are always recomputed

  // 6. Vitals; a maximum of 5000 or more is the old hit-point scale.
  const int64_t storedMax = numberOrNull(json, "maxHitPoints").value_or(f.maxHitPoints);
  const int64_t h = numberOrNull(json, "hitPoints").value_or(150);
  const int64_t a = numberOrNull(json, "mana").value_or(50);
  // Old-scale numbers are not converted. Both vitals are refilled, whatever was stored for them.
  if (storedMax >= 5000) {
    s.hitPoints = s.maxHitPoints;
    s.mana = s.maxMana;
  } else {
    // A character saved at 1 hit point or less comes back at full health, while 2 stays 2. With a
    // maximum of 120, a stored 500 becomes 120. The inner max keeps the upper bound from falling
    // below the lower one, which std::clamp does not allow.
    s.hitPoints = h <= 1 ? s.maxHitPoints : std::clamp<int64_t>(h, 1, std::max<int64_t>(1, s.maxHitPoints));
    // Mana has no such refill: a stored 0 stays 0.
    s.mana = std::clamp<int64_t>(a, 0, std::max<int64_t>(0, s.maxMana));
  }
}

// The sweep takes eight lists but not these two, so coin rows are removed from them here. For ids
// [coin, sword] with crafted [none, X], the sword moves to index 0, and X has to move with it;
// otherwise X would sit at index 1 and padBagLists would cut it off. This reads the ids while the
// coins are still among them.
void dropCoinRowExtras(BagRows& bag) {
  // 9. Forge data of coin rows leaves with them, keeping the list parallel.
  std::vector<std::optional<boost::json::object>> crafted;
  std::vector<std::optional<std::string>> instanceIds;
  for (size_t i = 0; i < bag.ids.size(); ++i) {
    if (isCoinItemClass(bag.ids[i])) continue;
    crafted.push_back(i < bag.crafted.size() ? bag.crafted[i] : std::nullopt);
    instanceIds.push_back(i < bag.instanceIds.size() ? bag.instanceIds[i] : std::nullopt);
  }
  bag.crafted = std::move(crafted);
  bag.instanceIds = std::move(instanceIds);
}

void readPosition(const boost::json::object& json, CharacterWorldState& s, const CharacterWorldState& f) {
  // 10. Position, with the two city layout moves.
  int64_t x = numberOrNull(json, "gridX").value_or(f.gridX);
  int64_t y = numberOrNull(json, "gridY").value_or(f.gridY);
  // The floor id is migrated before the tests below, which compare it with current ids.
  int64_t floor = FloorCatalogLoad::migrateFloorId(numberOrNull(json, "floorId").value_or(100));
  const int64_t rev = numberOrNull(json, "cityMapRev").value_or(0);
  const int64_t city = FloorCatalogLoad::cityFloorId();
  // First move, for saves without a revision. Such a save also passes the second test, so the two
  // shifts add up: (10,12) becomes (248,250) here and (98,100) after the next step.
  if (rev == 0 && floor == city && x >= 0 && x <= 23 && y >= 0 && y <= 23) {
    x += 238;
    y += 238;
  }
  if (rev < 2 && (floor == city || floor == -1 || floor == 101)) {
    // Old layouts lay 150 tiles further out; a tile off the new 200-tile map
    // goes home. Tested before moving, so no stored number can overflow.
    if (x >= 150 && x <= 349 && y >= 150 && y <= 349) {
      // Takes 150..349 down to 0..199, so 349 becomes 199.
      x -= 150;
      y -= 150;
    } else {
      // This also applies to floors -1 and 101: a position there outside the range ends up in the
      // city, not on its own floor. For example, x = 149 is just outside and leads to (100,102).
      floor = city;
      x = 100;
      y = 102;
    }
  }
  s.gridX = x;
  s.gridY = y;
  s.floorId = floor;
  // Marks the position with the current layout after the moves. A higher stored revision is kept,
  // not lowered.
  s.cityMapRev = rev > CharacterWorldState::kCurrentCityMapRev ? rev : CharacterWorldState::kCurrentCityMapRev;
}

void sweepCoinsToGold(const boost::json::object& json, BagRows& bag, CharacterWorldState& s) {
  // 11. Coins leave the bag and become gold.
  items::SweptInventoryRows swept = items::sweepCurrencyFromInventoryRows(
      bag.ids, bag.counts, bag.wear, bag.upgrades, bag.tiers, bag.enhance, bag.elements, bag.crystals);
  const int64_t stored = numberOrNull(json, "gold").value_or(0);
  const int64_t cap = std::numeric_limits<int64_t>::max();
  // The test subtracts instead of adding, so it cannot overflow itself. Stored 5 plus swept 30
  // gives 35; if stored is 5 below the limit and 10 are swept, the result is the limit.
  s.gold = swept.gold > 0 && stored > cap - swept.gold ? cap : stored + swept.gold;
  s.inventoryItemIds = std::move(swept.inventoryItemIds);
  s.inventoryCounts = std::move(swept.inventoryCounts);
  s.inventoryWearSeconds = std::move(swept.inventoryWearSeconds);
  s.inventoryUpgradeLevels = std::move(swept.inventoryUpgradeLevels);
  s.inventoryMaterialTiers = std::move(swept.inventoryMaterialTiers);
  s.inventoryEnhanceLevels = std::move(swept.inventoryEnhanceLevels);
  s.inventoryAttackElements = std::move(swept.inventoryAttackElements);
  s.inventoryAppliedShardClassIds = std::move(swept.inventoryAppliedShardClassIds);
  // These two lost their coin rows in dropCoinRowExtras, so they line up with the swept lists.
  s.inventoryCrafted = std::move(bag.crafted);
  s.inventoryInstanceIds = std::move(bag.instanceIds);
  // Evens out the lengths once more, so the state leaves this step with all bag lists parallel.
  s.padBagLists();
}

void readHotbar(const boost::json::object& json, CharacterWorldState& s, const CharacterWorldState& f) {
  // 12. Hotbar: coins become empty slots; bindings only to potions.
  if (const boost::json::array* hotbar = listOrNull(json, "hotbarItemIds")) {
    std::vector<std::optional<int64_t>> slots;
    for (const auto& v : *hotbar) {
      // A null stays in the list as an empty slot, because the position in the list is the place
      // on the bar.
      slots.push_back(v.is_null() ? std::nullopt : std::optional(requiredNumber(v, "hotbarItemIds")));
    }
    s.hotbarItemIds = items::sweepCurrencyFromHotbar(slots);
  } else {
    s.hotbarItemIds = f.hotbarItemIds;
  }
  s.hotbarHealthPotionItemId =
      items::HotbarAuthority::sanitizeHealthPotionBind(numberOrNull(json, "hotbarHealthPotionItemId", false));
  s.hotbarManaPotionItemId =
      items::HotbarAuthority::sanitizeManaPotionBind(numberOrNull(json, "hotbarManaPotionItemId", false));
}

// No field here is derived from another one in this step. Treatment of bad input varies: an
// activeInstance, monsterWorld, soloMarket or soloStash that is not an object is ignored, while
// numbers such as the spell unlock ids go through requiredNumber.
void readRecords(const boost::json::object& json, CharacterWorldState& s) {
  // 15. Everything else.
  if (const boost::json::value* v = json.if_contains("activeInstance"); v && v->is_object()) {
    s.activeInstance = v->as_object();
  }
  s.storyChapter = numberOrNull(json, "storyChapter").value_or(1);
  if (const boost::json::object* flags = objectOrNull(json, "storyFlags")) {
    s.storyFlags = *flags;
    vorthune::json::dropNonFinite(s.storyFlags);  // a flag of 1e400 would not write back as JSON
  }
  s.playTimeSeconds = numberOrNull(json, "playTimeSeconds").value_or(0);
  {
    const boost::json::value* skills = json.if_contains("combatSkills");
    s.combatSkills = canonicalCombatSkills(skills && skills->is_object() ? &skills->as_object() : nullptr);
  }
  s.hunterRankId = canonicalRankName(textOrNull(json, "hunterRankId"));
  s.capturedSummonCreatureId = numberOrNull(json, "capturedSummonCreatureId");
  if (const boost::json::array* ids = listOrNull(json, "celebratedSpellUnlockIds")) {
    for (const auto& v : *ids) s.celebratedSpellUnlockIds.push_back(requiredNumber(v, "celebratedSpellUnlockIds"));
  }
  {
    const boost::json::value* log = json.if_contains("questLog");
    // Read through the catalog and written back at once, so the state holds the catalog's own
    // form. A missing log goes in as a null pointer.
    s.questLog = QuestCatalog::questLogToJson(
        QuestCatalog::questLogFromJson(log && log->is_object() ? &log->as_object() : nullptr));
  }
  if (const boost::json::value* v = json.if_contains("monsterWorld"); v && v->is_object()) {
    s.monsterWorld = SavedMonsterWorld::fromJson(v->as_object());
  }
  s.xpMultiplier = items::sanitizeRateMultiplier(numberOrNull(json, "xpMultiplier").value_or(1));
  s.dropRateMultiplier = items::sanitizeRateMultiplier(numberOrNull(json, "dropRateMultiplier").value_or(1));
  {
    const boost::json::value* d = json.if_contains("difficulty");
    s.difficulty = game_difficulty::fromId(d && d->is_string() ? std::optional<std::string_view>(d->as_string())
                                                              : std::nullopt);
  }
  if (const boost::json::array* stones = listOrNull(json, "discoveredTeleportStoneIds")) {
    for (const auto& v : *stones) s.discoveredTeleportStoneIds.push_back(textForm(v));
    std::sort(s.discoveredTeleportStoneIds.begin(), s.discoveredTeleportStoneIds.end());
  }
  if (const boost::json::array* taken = listOrNull(json, "takenChestItems")) {
    for (const auto& v : *taken)
      if (v.is_string()) s.takenChestItems.emplace_back(v.as_string());
    // std::unique removes only equal neighbours, so the sort has to come first: [b,a,b] becomes
    // [a,b,b] and then [a,b].
    std::sort(s.takenChestItems.begin(), s.takenChestItems.end());
    s.takenChestItems.erase(std::unique(s.takenChestItems.begin(), s.takenChestItems.end()), s.takenChestItems.end());
  }
  // A negative amount becomes 0, and toJson then leaves the key out.
  s.nightReignGoldHeld = std::max<int64_t>(0, numberOrNull(json, "nightReignGoldHeld").value_or(0));
  if (const boost::json::value* market = json.if_contains("soloMarket"); market && market->is_object())
    soloMarketFromJson(market->as_object(), s.soloMarket, s.soloMarketUnread);
  s.arenaLastMatchAt = timeAt(json, "arenaLastMatchAt");
  s.lastPlayerAttackAt = timeAt(json, "lastPlayerAttackAt");
  s.lastPlayerKillAt = timeAt(json, "lastPlayerKillAt");
  try {
    s.deathMarker = DeathMarker::fromWire(json.if_contains("deathMarker"));
  } catch (const std::exception&) {
    s.deathMarker.reset();  // an unreadable marker is dropped, not the save
  }
  s.activityStartedAtByGiver = ZezavuActivityCooldown::decode(json);
  s.zezavuTaskStartTimes = ZezavuTaskLimit::parseStarts(json.if_contains("zezavuTaskStartTimes"));
  s.passiveCooldownReadyAt = PassiveCooldownSave::decode(json.if_contains("passiveCooldownReadyAt"));
  // If nothing readable comes back, the member keeps its default; the outfits on the next line
  // work the same way.
  if (auto kills = PvpWeeklyKills::fromWire(json.if_contains("pvpWeeklyKills"))) s.pvpWeeklyKills = *kills;
  if (auto outfits = OutfitProgress::fromWire(json.if_contains("outfits"))) s.outfits = *outfits;
  {
    const boost::json::value* codex = json.if_contains("forgeCodex");
    // A missing codex is passed on as JSON null, so one call covers both cases.
    s.forgeCodex = items::RetiredItems::withoutRetired(codex ? *codex : boost::json::value(nullptr));
  }
  if (const boost::json::value* skins = json.if_contains("forgeSkins"); skins && skins->is_array()) {
    for (const auto& v : skins->as_array()) {
      if (!isNumber(v)) continue;
      const int64_t id = numberValue(v);
      // Keeps the first of each positive key: [7,7,-1,9] leaves [7,9] for the check below.
      if (id > 0 && std::find(s.forgeSkins.begin(), s.forgeSkins.end(), id) == s.forgeSkins.end()) {
        s.forgeSkins.push_back(id);
      }
    }
    // Keys outside gear groups 1..8 or without an art are dropped.
    const SkinKeys kept = ForgeSkins::sanitize(s.forgeSkins);
    s.forgeSkins.assign(kept.begin(), kept.end());
  }
  if (const boost::json::value* stash = json.if_contains("soloStash"); stash && stash->is_object()) {
    // Set only if the save has a stash object, so a character without one is saved again without
    // one.
    s.soloStash = AccountStashSnapshot::fromWire(stash);
  }
}

}  // namespace

// Builds the state in a local value, so a throw from any step leaves the caller with no half-read
// character. "inventory" and "equipment" are looked for separately, so one object may give its bag
// as sheet rows and its equipment as slot maps.
CharacterWorldState CharacterWorldState::fromJson(const boost::json::object& json) {
  // A world's sheet not yet armed names the weapon chosen at creation: the
  // defaults are that kit, the one the world gives on entry, so the hands
  // never show a bow first. Another value is the bow's, as on the world.
  const CharacterWorldState f =
      fresh({.startingWeaponIndex = numberOrNull(json, "startingWeaponIndex", false).value_or(0)});
  // Starts from the type's defaults, not from `f`; a fallback value arrives only where a step
  // copies it.
  CharacterWorldState s;
  readSlotSchema(json, s);            // 1
  readProgressAndVitals(json, s, f);  // 2-6
  // 7-8. The bag, from sheet rows or parallel lists.
  BagRows bag = json.contains("inventory") ? bagFromSheetRows(json) : bagFromSaveLists(json, f);
  dropCoinRowExtras(bag);          // 9
  readPosition(json, s, f);        // 10
  sweepCoinsToGold(json, bag, s);  // 11
  readHotbar(json, s, f);          // 12
  // 13-14. Equipment.
  if (json.contains("equipment")) readEquipmentFromSheet(json, s);
  else readEquipmentFromSave(json, s, f);
  readRecords(json, s);  // 15
  return s;
}

}  // namespace vorthune
