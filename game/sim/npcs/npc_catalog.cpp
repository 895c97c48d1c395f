/*
 * Answers which NPCs the world has, where each stands and whether it is there now. The roster is
 * built once and stays constant, while the placements table, keyed by NPC id, is replaced whole
 * whenever JSON text is loaded. The tile getters consult that table on each call and fall back to
 * the entry's own tiles, so a new placement takes effect at the next call. Lookups by id or
 * capability hand out pointers into the roster and do not filter by presence, which callers must
 * ask for separately.
 */
#include "sim/npcs/npc_catalog.h"

#include <boost/json.hpp>

#include "sim/npcs/npc_stand.h"
#include "sim/npcs/seasonal_events.h"

namespace vorthune {

namespace {

// Indexed by the enum's integer value, so the order must match NpcCapability exactly: temperer is
// value 12 and finds its name at index 12. A value added to the enum needs its name at the same
// position here, or every later name shifts.
constexpr const char* kCapabilityNames[] = {
    "shopUlf",          "questBoard",   "salvageMachine", "arenaMaster",   "marketplace",
    "shipCaptain",      "holyForge",    "occultist",      "materialExchange", "runeExchange",
    "jewelExchange",    "essenceExchange", "temperer",    "storyteller",
};

// Rows are positional and follow the field order of NpcCatalogEntry: id, floor, default tile,
// default approach tile, sprite, capability, name, title, look set, season, hidden, tint. Swapping
// two neighbouring integers still compiles, so check the order when adding a row. Ulf, for
// example, stands on floor 100 at (110, 97) and is approached from (112, 97).
std::vector<NpcCatalogEntry> buildTable() {
  using C = NpcCapability;
  // Ids must stay unique, since byId returns the first match and a placement is keyed by id alone.
  // A season named here must match an id in the seasonal event table, as lantern_night does,
  // because an unknown season counts as not running and would keep the NPC absent.
  return {
      {"ulf", 100, 110, 97, 112, 97, 900, C::shopUlf, "Ulf", "", "dwarf_outfit", std::nullopt, false, std::nullopt},
      {"zezavu", 100, 100, 95, 99, 96, 901, C::questBoard, "Zezavu", "Quest Master", "knight_outfit", std::nullopt,
       false, std::nullopt},
      {"salvage_goblin", 100, 92, 109, 92, 108, 1147, C::salvageMachine, "Greedy Goblin", "", "", std::nullopt, false,
       std::nullopt},
      {"arena_master", 102, 100, 100, 101, 101, 901, C::arenaMaster, "Arena Master", "", "warrior", std::nullopt, false,
       std::nullopt},
      {"auctioneer", 101, 100, 100, 99, 100, 900, C::marketplace, "Auctioneer", "", "dwarf_outfit", std::nullopt, false,
       std::nullopt},
      {"neferkhet", 200, 96, 100, 97, 100, 901, C::questBoard, "Neferkhet", "Keeper of Waset", "red_mage_outfit",
       std::nullopt, false, std::nullopt},
      {"sigrid", 300, 100, 102, 101, 102, 901, C::questBoard, "Sigrid", "Volva of Kaldvik", "female_warrior",
       std::nullopt, false, std::nullopt},
      {"captain_brann", 100, 58, 112, 59, 112, 901, C::shipCaptain, "Captain Brann", "", "blue_swordsman_outfit",
       std::nullopt, false, std::nullopt},
      {"captain_waset", 200, 80, 92, 80, 93, 901, C::shipCaptain, "Captain Ahmose", "", "blue_swordsman_outfit",
       std::nullopt, false, std::nullopt},
      {"captain_kaldvik", 300, 92, 104, 93, 104, 901, C::shipCaptain, "Captain Eirik", "", "blue_swordsman_outfit",
       std::nullopt, false, std::nullopt},
      {"bagwright_tobin", 101, 108, 103, 107, 103, 901, C::storyteller, "Tobin the Bagwright", "", "ranger_outfit",
       std::nullopt, false, std::nullopt},
      {"hallow_captain", 400, 185, 102, 185, 103, 901, C::shipCaptain, "Harbour Captain", "", "hallow_captain",
       std::nullopt, false, std::nullopt},
      {"brannoc", 400, 153, 102, 154, 102, 901, C::questBoard, "The Lamplighter", "Lamplit of Lanternfall",
       "hallow_brannoc", std::nullopt, false, std::nullopt},
      {"sennefer", 200, 110, 101, 109, 101, 900, C::shopUlf, "Sennefer", "", "dwarf_outfit", std::nullopt, false,
       std::nullopt},
      {"salvage_goblin_waset", 200, 97, 108, 98, 108, 1147, C::salvageMachine, "Greedy Goblin", "", "", std::nullopt,
       false, std::nullopt},
      {"hallvard", 300, 96, 104, 97, 104, 900, C::shopUlf, "Hallvard", "", "dwarf_outfit", std::nullopt, false,
       std::nullopt},
      {"salvage_goblin_kaldvik", 300, 100, 107, 100, 106, 1147, C::salvageMachine, "Greedy Goblin", "", "",
       std::nullopt, false, std::nullopt},
      {"lamplighter_echo", 100, 60, 110, 60, 111, 901, C::storyteller, "Lamplighter's Echo", "", "hallow_brannoc",
       std::string("lantern_night"), false, std::nullopt},
      {"hob_tallow", 400, 164, 112, 164, 113, 900, C::shopUlf, "Hob Tallow", "", "dwarf_outfit", std::nullopt, false,
       std::nullopt},
      {"salvage_goblin_hallowmere", 400, 172, 111, 172, 112, 1147, C::salvageMachine, "Greedy Goblin", "", "",
       std::nullopt, false, std::nullopt},
      {"sexton_mabry", 400, 146, 94, 146, 95, 901, C::storyteller, "Gravekeeper Mabry", "", "mage_outfit", std::nullopt,
       false, std::nullopt},
      {"forge_keeper_waset", 200, 110, 109, 109, 109, 901, C::holyForge, "Ptahmose", "", "warrior", std::nullopt, false,
       std::nullopt},
      {"forge_keeper_kaldvik", 300, 104, 104, 103, 104, 901, C::holyForge, "Brokk", "", "warrior", std::nullopt, false,
       std::nullopt},
      {"forge_keeper_hallowmere", 400, 143, 112, 143, 113, 901, C::holyForge, "Tamsin Ashby", "", "warrior",
       std::nullopt, false, std::nullopt},
      {"occultist_vyre_watch", 100, 93, 101, 92, 101, 901, C::occultist, "Morwen the Occultist", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"occultist_waset", 200, 90, 109, 91, 109, 901, C::occultist, "Khaemwese the Occultist", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"occultist_kaldvik", 300, 115, 111, 114, 111, 901, C::occultist, "Groa the Occultist", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"occultist_hallowmere", 400, 168, 93, 168, 94, 901, C::occultist, "Isolde Crane the Occultist", "",
       "wizard_outfit", std::nullopt, false, std::nullopt},
      {"registrar_vyre_watch", 101, 105, 107, 104, 107, 901, C::storyteller, "Hearthwarden Osric", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"registrar_waset", 200, 105, 97, 104, 97, 901, C::storyteller, "Hearthwarden Ipy", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"registrar_kaldvik", 300, 109, 100, 108, 100, 901, C::storyteller, "Hearthwarden Bodvar", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"material_factor_vyre_watch", 100, 106, 109, 105, 109, 901, C::materialExchange, "Factor Maren", "",
       "ranger_outfit", std::nullopt, false, std::nullopt},
      {"material_factor_waset", 200, 90, 101, 91, 101, 901, C::materialExchange, "Wenamun the Factor", "",
       "ranger_outfit", std::nullopt, false, std::nullopt},
      {"material_factor_kaldvik", 300, 121, 96, 120, 96, 901, C::materialExchange, "Ottar the Factor", "",
       "ranger_outfit", std::nullopt, false, std::nullopt},
      {"rune_trader_vyre_watch", 100, 94, 90, 95, 90, 901, C::runeExchange, "Runewright Ysolde", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"jewel_broker_vyre_watch", 101, 104, 105, 103, 105, 901, C::jewelExchange, "Ilsabet the Jewel Broker", "",
       "wizard_outfit", std::nullopt, false, std::nullopt},
      {"essence_reckoner_underground", -1, 105, 101, 104, 101, 901, C::essenceExchange, "Orrin the Essence Reckoner",
       "", "wizard_outfit", std::nullopt, false, std::nullopt},
      {"temperer_vyre_watch", 100, 102, 102, 101, 102, 901, C::temperer, "Hrolf Vyrehand", "", "warrior", std::nullopt,
       false, std::nullopt},
      {"temperer_waset", 200, 103, 105, 103, 106, 901, C::temperer, "Nakht the Temperer", "", "warrior", std::nullopt,
       false, std::nullopt},
      {"temperer_kaldvik", 300, 98, 95, 97, 95, 901, C::temperer, "Brunhild Frostforge", "", "warrior", std::nullopt,
       false, std::nullopt},
      {"temperer_hallowmere", 400, 147, 104, 146, 104, 901, C::temperer, "Ambrose Cinderhand", "", "warrior",
       std::nullopt, false, std::nullopt},
      {"rune_trader_waset", 200, 96, 104, 97, 104, 901, C::runeExchange, "Meryre the Runescribe", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"rune_trader_kaldvik", 300, 96, 108, 97, 108, 901, C::runeExchange, "Sigvor Runecarver", "", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"rune_trader_hallowmere", 400, 151, 112, 151, 113, 901, C::runeExchange, "Hesketh the Runekeeper", "",
       "wizard_outfit", std::nullopt, false, std::nullopt},
      {"envoy_caelis", 101, 106, 96, 105, 96, 1166, C::storyteller, "Envoy Caelis", "", "", std::nullopt, false,
       std::nullopt},
      {"envoy_waset", 200, 100, 92, 100, 93, 1166, C::storyteller, "Envoy Sirelle", "", "", std::nullopt, false,
       std::nullopt},
      {"envoy_kaldvik", 300, 104, 89, 104, 90, 1166, C::storyteller, "Envoy Thalen", "", "", std::nullopt, false,
       std::nullopt},
      {"commander_ithilwen", 103, 29, 11, 29, 12, 1164, C::questBoard, "Commander Ithilwen", "Commander of Silvermere",
       "", std::nullopt, false, std::nullopt},
      {"vorga", 103, 166, 11, 166, 12, 1148, C::questBoard, "Vorga the Kingmaker", "Warchief of Grukmar", "",
       std::nullopt, false, std::nullopt},
      {"snaggle", 103, 151, 19, 151, 20, 1149, C::storyteller, "Snaggle the Broker", "", "", std::nullopt, false,
       std::nullopt},
      {"ferryman_silvermere", 103, 44, 19, 44, 20, 901, C::storyteller, "Maro the Ferryman", "",
       "blue_swordsman_outfit", std::nullopt, false, std::nullopt},
      {"ferryman_grukmar", 103, 181, 19, 181, 20, 901, C::storyteller, "Maro the Ferryman", "", "blue_swordsman_outfit",
       std::nullopt, false, std::nullopt},
      {"crown_isle_captain", 500, 103, 191, 102, 191, 901, C::shipCaptain, "Captain of the Crown", "",
       "blue_swordsman_outfit", std::nullopt, false, std::nullopt},
      {"arena_ferryman", 700, 103, 173, 102, 173, 901, C::shipCaptain, "Arena Ferryman", "", "hallow_captain",
       std::nullopt, false, std::nullopt},
      {"thornqueen_sylvara", -1, 189, 115, 189, 116, 1271, C::storyteller, "Thornqueen Sylvara", "", "", std::nullopt,
       true, std::nullopt},
      {"nib_greywhisker", -1, 125, 64, 126, 64, 1121, C::questBoard, "Nib Greywhisker", "Sewer Rat", "", std::nullopt,
       false, int64_t(0xB8B8C8)},
      {"grizzle_ashtooth", -1, 135, 161, 136, 161, 1149, C::questBoard, "Grizzle Ashtooth", "Cult Deserter", "",
       std::nullopt, false, int64_t(0xD0A888)},
      {"wren_halloway", -2, 143, 24, 144, 24, 901, C::questBoard, "Wren Halloway", "Survey Apprentice", "ranger_outfit",
       std::nullopt, false, std::nullopt},
      {"maelis_of_the_tide", -3, 108, 106, 109, 106, 1174, C::questBoard, "Maelis of the Tide", "Merfolk Turncoat", "",
       std::nullopt, false, int64_t(0xA8D0B8)},
      {"moss_sporewarden", -4, 16, 133, 17, 133, 1470, C::questBoard, "Moss", "Sporewarden", "", std::nullopt, false,
       int64_t(0xE8D0A0)},
      {"meritamun", -101, 114, 38, 115, 38, 901, C::questBoard, "Meritamun", "Tomb Painter", "red_mage_outfit",
       std::nullopt, false, std::nullopt},
      {"inpu_the_lesser", 201, 156, 33, 157, 33, 1304, C::questBoard, "Inpu the Lesser", "The Jackal Who Refused", "",
       std::nullopt, false, int64_t(0x60607A)},
      {"nebet", -102, 46, 91, 47, 91, 1333, C::questBoard, "Nebet", "The Last Night-Falcon", "", std::nullopt, false,
       int64_t(0x8098E0)},
      {"ipuwer", -102, 150, 166, 151, 166, 901, C::questBoard, "Ipuwer", "The Priest Who Stayed", "wizard_outfit",
       std::nullopt, false, std::nullopt},
      {"ratatosk", -201, 166, 135, 167, 135, 1354, C::questBoard, "Ratatosk", "Gossip of the Roots", "", std::nullopt,
       false, int64_t(0xD09058)},
      {"hrafna_the_oathkept", -201, 42, 36, 43, 36, 1370, C::questBoard, "Hrafna the Oathkept", "Draugr Shieldmaiden",
       "", std::nullopt, false, int64_t(0x90A8E0)},
      {"thorvald_half_hand", 302, 72, 91, 73, 91, 901, C::questBoard, "Thorvald Half-Hand",
       "The Einherjar Who Walked Out", "warrior", std::nullopt, false, std::nullopt},
      {"modgud", -202, 100, 164, 101, 164, 1381, C::questBoard, "Modgud", "Warden of the Gjallar Bridge", "",
       std::nullopt, false, int64_t(0xE8D088)},
      {"quartermaster_penhallow", -302, 138, 99, 139, 99, 1534, C::questBoard, "Quartermaster Penhallow",
       "Legion Quartermaster", "", std::nullopt, false, int64_t(0xE8E0C0)},
      {"sister_agathe", 402, 156, 46, 157, 46, 901, C::questBoard, "Sister Agathe", "Last Nun of the Abbey",
       "red_mage_outfit", std::nullopt, false, std::nullopt},
      {"wick", -303, 83, 148, 84, 148, 1502, C::questBoard, "Wick", "Lost Lantern Wisp", "", std::nullopt, false,
       int64_t(0xFFD890)},
      {"corvin", 404, 67, 141, 68, 141, 901, C::questBoard, "Corvin", "Old Kennel-Keeper", "ranger_outfit",
       std::nullopt, false, std::nullopt},
      {"the_unnamed_adept", -304, 79, 140, 80, 140, 1543, C::questBoard, "The Unnamed Adept", "Lich Adept", "",
       std::nullopt, false, int64_t(0xD8D8F0)},
  };
}

// Integers only (3.0 is not one), none below 0.
std::optional<int64_t> placementNumber(const boost::json::object& o, const char* key) {
  // if_contains gives a null pointer for a missing key instead of throwing, so a missing number
  // and a bad one both end as nullopt.
  const boost::json::value* v = o.if_contains(key);
  if (!v) return std::nullopt;
  // Zero is accepted, so 0 is a usable coordinate, while -4 ends here as nullopt.
  if (v->is_int64()) return v->as_int64() >= 0 ? std::optional<int64_t>(v->as_int64()) : std::nullopt;
  // Boost.JSON holds a positive integer too big for int64_t as uint64_t. The bound keeps the cast
  // from wrapping to a negative number: 9223372036854775808 fails it and falls through to nullopt.
  if (v->is_uint64() && v->as_uint64() <= uint64_t(INT64_MAX)) return int64_t(v->as_uint64());
  return std::nullopt;
}

// All or nothing: a row with x, y and approachX but no approachY gives nullopt, so a placement
// never mixes overridden tiles with built-in ones. Other keys in the object are ignored.
std::optional<NpcPlacement> tryParsePlacement(const boost::json::value& v) {
  if (!v.is_object()) return std::nullopt;
  const boost::json::object& o = v.as_object();
  auto x = placementNumber(o, "x"), y = placementNumber(o, "y");
  auto ax = placementNumber(o, "approachX"), ay = placementNumber(o, "approachY");
  // Tests whether the optionals hold a value, not whether the numbers are nonzero, so a tile at
  // (0, 0) passes. The dereferences below rely on this check.
  if (!x || !y || !ax || !ay) return std::nullopt;
  return NpcPlacement{*x, *y, *ax, *ay};
}

}  // namespace

// The value must be one of the declared enumerators, since it is used as an array index without a
// range test. The returned text is a string literal, so the caller never frees it.
const char* npcCapabilityName(NpcCapability c) { return kCapabilityNames[static_cast<int>(c)]; }

// A placement moves the tile only; floorId still comes from the roster. With a placement of x 111
// and y 98, Ulf spawns at (111, 98), still on floor 100, and without one at (110, 97).
TileXY NpcCatalogEntry::spawnTile() const {
  // The numbers are copied out at once, so the pointer into the placements table is not kept
  // beyond this statement.
  if (const NpcPlacement* p = NpcPlacements::of(id)) return {p->x, p->y};
  return {defaultTileX, defaultTileY};
}

// Reads the same row as spawnTile, and parsing keeps only complete rows, so for an unchanged table
// both tiles come from the placement or both from the defaults.
TileXY NpcCatalogEntry::approachTile() const {
  if (const NpcPlacement* p = NpcPlacements::of(id)) return {p->approachX, p->approachY};
  return {defaultApproachX, defaultApproachY};
}

// Worked out afresh on each call, so a seasonal NPC appears and leaves as the date moves without
// any update to its entry. An entry with no season passes the second test, and a hidden one is
// absent whatever the date.
bool NpcCatalogEntry::isPresent() const { return !hidden && SeasonalEvents::allows(seasonalEventId); }

const std::vector<NpcCatalogEntry>& NpcCatalog::entries() {
  // Built on the first call; the language makes that initialisation happen once even when threads
  // race to it. The vector is const and never resized, which is what keeps the entry pointers
  // given out by byId and withCapability valid.
  static const std::vector<NpcCatalogEntry> table = buildTable();
  return table;
}

// Scans the roster in order and returns null for an unknown id, which callers must test. A hidden
// or out-of-season NPC is still found.
const NpcCatalogEntry* NpcCatalog::byId(std::string_view id) {
  // The loop variable has to be a reference: the address returned must be that of the roster's
  // element, not of a copy that ends with the loop.
  for (const NpcCatalogEntry& e : entries())
    if (e.id == id) return &e;
  return nullptr;
}

NpcStand npcStandOrCityBoard(std::string_view id, int64_t cityFloorId) {
  // Goes through spawnTile, so a placement moves the stand too. Without one, sigrid gives floor
  // 300 and tile (100, 102), and cityFloorId is not used.
  if (const NpcCatalogEntry* e = NpcCatalog::byId(id)) return {e->floorId, e->spawnTile()};
  // A fixed tile that no placement shifts. It equals Zezavu's default tile, but moving Zezavu by a
  // placement leaves this one where it is.
  return {cityFloorId, TileXY{100, 95}};
}

// Keeps roster order and returns an empty vector when nothing matches. Hidden and out-of-season
// entries are included: asking for storyteller also yields the hidden Thornqueen Sylvara. The
// vector belongs to the caller, the entries to the roster.
std::vector<const NpcCatalogEntry*> NpcCatalog::withCapability(NpcCapability c) {
  std::vector<const NpcCatalogEntry*> out;
  for (const NpcCatalogEntry& e : entries())
    if (e.capability == c) out.push_back(&e);
  return out;
}

// Null means no override. The pointer is good only until the table is next loaded or cleared, so
// copy what is needed instead of storing it.
const NpcPlacement* NpcPlacements::of(const std::string& id) {
  auto it = _byNpcId.find(id);
  return it == _byNpcId.end() ? nullptr : &it->second;
}

// Builds a separate table and leaves the shared one alone. One bad row costs only itself: if ulf
// has all four numbers and vorga only x, the result holds ulf alone. Ids are not compared with the
// roster, so a row for an unknown id is kept.
NpcPlacements::Table NpcPlacements::parse(std::string_view text) {
  Table out;
  boost::system::error_code ec;
  // The overload with an error code reports malformed text through ec instead of throwing, which
  // lets bad input end as an empty table.
  const boost::json::value doc = boost::json::parse(text, ec);
  if (ec || !doc.is_object()) return out;
  const boost::json::value* npcs = doc.as_object().if_contains("npcs");
  if (!npcs || !npcs->is_object()) return out;
  // The key is a view into doc, which is destroyed on return, so the table stores its own string.
  for (const auto& [key, value] : npcs->as_object())
    if (auto p = tryParsePlacement(value)) out[std::string(key)] = *p;
  return out;
}

// Nothing is merged: an NPC absent from the new text returns to its built-in tiles. Valid JSON
// without an npcs object also leaves the table empty.
void NpcPlacements::loadFromJsonString(std::string_view text) { _byNpcId = parse(text); }

}  // namespace vorthune
