// The quest masters of the shipped lands: side characters bound to their
// land's main giver, each with a sanctuary around it, some with a cache or
// a waygate. A constant table.
#include <cstdlib>

#include "sim/waygate_authority.h"

namespace vorthune {

namespace {

// Fills an entry from positional arguments. Many neighbours share a type, such as the quest id
// strings and the floor and tile numbers, so two swapped values still compile and a new row needs
// checking against this order.
QuestMasterEntry questMaster(std::string npcId, std::string landId, std::string mainGiver, int64_t floorId, int64_t x,
                             int64_t y, int64_t waygateLevel, std::optional<WaygateSpec> waygate, std::string intro,
                             std::string oath, std::vector<std::string> finals,
                             std::optional<std::pair<int64_t, int64_t>> cacheTile) {
  QuestMasterEntry e;
  e.npcId = std::move(npcId);
  e.landId = std::move(landId);
  e.questGiverNpcId = std::move(mainGiver);
  e.floorId = floorId;
  e.x = x;
  e.y = y;
  // The level is stored whether or not the master has a waygate: meritamun carries 60 with no
  // waygate at all.
  e.backLevel = waygateLevel;
  e.waygate = std::move(waygate);
  e.introQuestId = std::move(intro);
  e.oathQuestId = std::move(oath);
  e.finalContracts = std::move(finals);
  e.cacheTile = cacheTile;
  return e;
}

// Each master's service and what its information services report on.
std::vector<QuestMasterEntry> withServices(std::vector<QuestMasterEntry> entries) {
  using K = QuestMasterUtilityKind;
  // Services are kept apart from the placement rows and joined by npcId. The two places must agree
  // by hand: the four masters marked waygate are the ones with a WaygateSpec, and the four marked
  // cache are the ones with a cache tile.
  static const std::pair<const char*, K> kUtilities[] = {
      {"nib_greywhisker", K::sense},       {"grizzle_ashtooth", K::unbind},   {"wren_halloway", K::cache},
      {"maelis_of_the_tide", K::respec},   {"moss_sporewarden", K::waygate},  {"meritamun", K::cache},
      {"inpu_the_lesser", K::respec},      {"nebet", K::waygate},             {"ipuwer", K::exchange},
      {"ratatosk", K::whisper},            {"hrafna_the_oathkept", K::cache}, {"thorvald_half_hand", K::respec},
      {"modgud", K::waygate},              {"quartermaster_penhallow", K::cache}, {"sister_agathe", K::sense},
      {"wick", K::respec},                 {"corvin", K::whisper},            {"the_unnamed_adept", K::waygate},
  };
  // Works on its own copy of the list, so the rows are complete before the table is constructed
  // from them.
  for (QuestMasterEntry& e : entries) {
    // Compares a std::string with a C string, so this is a match by content. An id without a row
    // in kUtilities keeps the utility that a new QuestMasterEntry starts with.
    for (const auto& [id, kind] : kUtilities)
      if (e.npcId == id) e.utility = kind;
    // Both sense masters report on a floor other than their own: nib_greywhisker stands on -1 and
    // reports on -2, while sister_agathe stands on 402 and reports on 403.
    if (e.npcId == "nib_greywhisker") e.senseFloors = {-2};
    if (e.npcId == "sister_agathe") e.senseFloors = {403};
    // The whisper lists are set only for the two masters whose utility is whisper. Giving that
    // utility to another master in kUtilities would leave its lists as they were, so it needs a
    // block like this too.
    if (e.npcId == "ratatosk") {
      e.whisperSpawns = {{300, 1353}, {300, 1358}, {300, 1363}, {300, 1369}};
      e.whisperBosses = {1493, 1494, 1495};
    }
    if (e.npcId == "corvin") {
      e.whisperSpawns = {{405, 1525}};
      e.whisperBosses = {1590, 1591};
    }
  }
  return entries;
}

}  // namespace

// Hands out one shared table, built on the first call. Initialisation of a local static is
// thread-safe, and the reference stays good until the program shuts down.
const QuestMasterTable& QuestMasterTable::shipped() {
  // Quest ids can link two rows: the oath quest of nib_greywhisker is also the intro quest of
  // grizzle_ashtooth, so renaming it means changing both. Each cache tile lies one step left and
  // one step down from its master, as with wren_halloway at 143, 24 and the cache at 142, 25,
  // which puts it inside the sanctuary square.
  static const QuestMasterTable table(withServices({
      questMaster("nib_greywhisker", "mainland", "zezavu", -1, 125, 64, 0, std::nullopt, "qm_nib_a_talking_rat",
                  "qm_nib_digging_from_below", {"qm_nib_the_crumb_trail", "qm_nib_the_kings_larder"}, std::nullopt),
      questMaster("grizzle_ashtooth", "mainland", "zezavu", -1, 135, 161, 0, std::nullopt, "qm_nib_digging_from_below",
                  "qm_grizzle_tell_the_captain", {"qm_grizzle_ashes_of_the_flame", "qm_grizzle_who_taught_them_fire"},
                  std::nullopt),
      questMaster("wren_halloway", "mainland", "zezavu", -2, 143, 24, 0, std::nullopt, "qm_wren_the_second_survey",
                  "qm_wren_newer_than_eleven_winters", {"qm_wren_brannocs_margins", "qm_wren_ink_and_silk"},
                  std::pair<int64_t, int64_t>{142, 25}),
      questMaster("maelis_of_the_tide", "mainland", "zezavu", -3, 108, 106, 0, std::nullopt,
                  "qm_maelis_under_a_white_shell", "qm_maelis_what_the_tide_carries",
                  {"qm_maelis_the_pearl_count", "qm_maelis_what_the_tide_saw"}, std::nullopt),
      questMaster("moss_sporewarden", "mainland", "zezavu", -4, 16, 133, 0,
                  WaygateSpec{"Mycelium", 400, -5, 156, 29, 300, std::nullopt}, "qm_moss_no_mouth",
                  "qm_moss_the_cold_light", {"qm_moss_where_the_lantern_fell", "qm_moss_what_the_colony_keeps"},
                  std::nullopt),
      questMaster("meritamun", "kemet", "neferkhet", -101, 114, 38, 60, std::nullopt, "qm_meritamun_the_painter",
                  "qm_meritamun_facing_down", {"qm_meritamun_paint_them_upright", "qm_meritamun_a_jar_for_hapi"},
                  std::pair<int64_t, int64_t>{113, 39}),
      questMaster("inpu_the_lesser", "kemet", "neferkhet", 201, 156, 33, 150, std::nullopt,
                  "qm_inpu_the_one_who_is_weighed", "qm_inpu_word_to_the_keeper",
                  {"qm_inpu_the_feather_and_the_fang", "qm_inpu_my_fathers_leash"}, std::nullopt),
      questMaster("nebet", "kemet", "neferkhet", -102, 46, 91, 200,
                  WaygateSpec{"Night Flight", 250, std::nullopt, 0, 0, 0, std::nullopt}, "qm_nebet_the_last_fledgling",
                  "qm_nebet_tell_her_i_flew", {"qm_nebet_nest_of_ash", "qm_nebet_teach_me_the_sun"}, std::nullopt),
      questMaster("ipuwer", "kemet", "neferkhet", -102, 150, 166, 250, std::nullopt, "qm_ipuwer_the_priest_who_stayed",
                  "qm_ipuwer_the_scales_still_balance", {"qm_ipuwer_senmuts_other_letter", "qm_ipuwer_the_blue_lamp"},
                  std::nullopt),
      questMaster("ratatosk", "niflheim", "sigrid", -201, 166, 135, 0, std::nullopt, "qm_ratatosk_gossip_of_the_roots",
                  "qm_ratatosk_tell_the_volva", {"qm_ratatosk_rumour_run", "qm_ratatosk_hornbacks_tusk"}, std::nullopt),
      questMaster("hrafna_the_oathkept", "niflheim", "sigrid", -201, 42, 36, 60, std::nullopt, "qm_hrafna_the_oathkept",
                  "qm_hrafna_the_dead_are_restless", {"qm_hrafna_the_raven_shield", "qm_hrafna_coin_for_the_ferry"},
                  std::pair<int64_t, int64_t>{41, 37}),
      questMaster("thorvald_half_hand", "niflheim", "sigrid", 302, 72, 91, 200, std::nullopt, "qm_thorvald_half_hand",
                  "qm_thorvald_a_boy_who_sang", {"qm_thorvald_the_endless_feast", "qm_thorvald_eiriks_first_sword"},
                  std::nullopt),
      questMaster("modgud", "niflheim", "sigrid", -202, 100, 164, 250,
                  WaygateSpec{"Bridgefall", 400, -203, 100, 187, 300, -202}, "qm_modgud_warden_of_the_bridge",
                  "qm_modgud_not_on_the_list", {"qm_modgud_the_toll_of_gold", "qm_modgud_the_list"}, std::nullopt),
      questMaster("quartermaster_penhallow", "hallowmere", "brannoc", -302, 138, 99, 425, std::nullopt,
                  "qm_penhallow_the_quartermaster", "qm_penhallow_the_roll_is_short",
                  {"qm_penhallow_the_ration_roll", "qm_penhallow_the_centurions_due"},
                  std::pair<int64_t, int64_t>{137, 100}),
      questMaster("sister_agathe", "hallowmere", "brannoc", 402, 156, 46, 450, std::nullopt, "qm_agathe_the_last_nun",
                  "qm_agathe_the_ledger_is_in_the_abbey",
                  {"qm_agathe_ring_the_bell_backwards", "qm_agathe_the_choirs_names"}, std::nullopt),
      questMaster("wick", "hallowmere", "brannoc", -303, 83, 148, 475, std::nullopt, "qm_wick_a_small_light",
                  "qm_wick_the_names_are_lit", {"qm_wick_find_my_bearer", "qm_wick_a_light_for_the_nameless"},
                  std::nullopt),
      questMaster("corvin", "hallowmere", "brannoc", 404, 67, 141, 500, std::nullopt, "qm_corvin_the_kennel_keeper",
                  "qm_corvin_he_rides_tonight", {"qm_corvin_the_pale_riders_saddle", "qm_corvin_the_kennel_boy"},
                  std::nullopt),
      questMaster("the_unnamed_adept", "hallowmere", "brannoc", -304, 79, 140, 550,
                  WaygateSpec{"Unwritten Road", 800, -305, 100, 193, 575, -304}, "qm_adept_the_blank_page",
                  "qm_adept_a_key_for_the_court", {"qm_adept_a_name_to_borrow", "qm_adept_what_he_ate"}, std::nullopt),
  }));
  return table;
}

namespace {
// Serves both directions, parse and name, so the two cannot drift apart. A new enum value needs a
// row here, otherwise parse never yields it and name falls back to "cache".
constexpr std::pair<QuestMasterUtilityKind, std::string_view> kUtilityNames[] = {
    {QuestMasterUtilityKind::cache, "cache"},     {QuestMasterUtilityKind::unbind, "unbind"},
    {QuestMasterUtilityKind::supply, "supply"},   {QuestMasterUtilityKind::whisper, "whisper"},
    {QuestMasterUtilityKind::sense, "sense"},     {QuestMasterUtilityKind::exchange, "exchange"},
    {QuestMasterUtilityKind::waygate, "waygate"}, {QuestMasterUtilityKind::respec, "respec"},
    {QuestMasterUtilityKind::gamble, "gamble"},
};
}  // namespace

// The match is exact and case-sensitive: "respec" is found, while "Respec" and the empty text give
// none.
std::optional<QuestMasterUtilityKind> QuestMasterUtilityKinds::parse(std::string_view text) {
  for (const auto& [kind, name] : kUtilityNames)
    if (name == text) return kind;
  return std::nullopt;
}

// The view points at a string literal, so it never dangles.
std::string_view QuestMasterUtilityKinds::name(QuestMasterUtilityKind kind) {
  for (const auto& [k, name] : kUtilityNames)
    if (k == kind) return name;
  // Reached only for a value without a row above. The fallback is itself a valid name, so parsing
  // it back yields cache and not the original value.
  return "cache";
}

// Accepts ids that are not quest masters, so a caller need not test first: "corvin" leads to
// "brannoc", and an id the lookup does not find comes back unchanged.
std::string QuestMasterTable::mainGiverOf(const std::string& npcId) const {
  const QuestMasterEntry* e = byNpcId(npcId);
  return e ? e->questGiverNpcId : npcId;
}

// Finds the master whose sanctuary covers a tile, or null. The pointer refers into the table's own
// entries and must not outlive them.
const QuestMasterEntry* QuestMasterTable::sanctuaryAt(int64_t floorId, int64_t x, int64_t y) const {
  // Both axes are tested separately, so the sanctuary is a square of 7 by 7 tiles with the edge
  // included. For nib_greywhisker at 125, 64 it spans x 122 to 128 and y 61 to 67. No two shipped
  // squares overlap, so the table order does not affect the answer.
  for (const QuestMasterEntry& e : _entries)
    if (e.floorId == floorId && std::llabs(e.x - x) <= 3 && std::llabs(e.y - y) <= 3) return &e;
  return nullptr;
}

// Unlike the sanctuary test, this needs the exact tile; standing beside the cache is not enough.
const QuestMasterEntry* QuestMasterTable::cacheAt(int64_t floorId, int64_t x, int64_t y) const {
  // cacheTile is optional and must be tested before it is read, since many masters have none.
  for (const QuestMasterEntry& e : _entries)
    if (e.floorId == floorId && e.cacheTile && e.cacheTile->first == x && e.cacheTile->second == y) return &e;
  return nullptr;
}

}  // namespace vorthune
