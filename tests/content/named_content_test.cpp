// The content the game's fixed tables name, looked up in the shipped files.
// The NPC roster, the quest masters, the story activities, the exchange desks
// and the NPC trades are compiled in; each names floors, quests, dungeon
// classes, creatures, items and dialogues that only the asset files supply.
// A name the files lack is a place, a quest or a trade no player can reach,
// so every such name fails here with what names it.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace named_content_test {

namespace bj = boost::json;

// Names that ship with the quest masters' content, built beside this check;
// empty this list once that content is in.
const std::set<std::string> kExpectedMissingUntilQuestMasters = {
#include "expected_missing_quest_masters.inc"
};

// Takes the root to be two levels above the fixtures directory that the build passes in as a
// macro. weakly_canonical folds the ".." steps away, and unlike canonical it does not fail when
// the tail of the path does not exist.
std::filesystem::path repoRoot() {
  return std::filesystem::weakly_canonical(std::filesystem::path(VORTHUNE_TEST_FIXTURES) / ".." / "..");
}

// The parsed files stay for the whole run: the tables below point into them.
const bj::value& readJson(const std::string& rel) {
  // A std::map does not move its nodes when others are added, so a reference handed out earlier
  // stays valid while later calls load more files. Entries must not be erased or assigned again
  // for the same reason.
  static std::map<std::string, bj::value> docs;
  if (auto it = docs.find(rel); it != docs.end()) return it->second;
  std::ifstream in(repoRoot() / rel, std::ios::binary);
  // A file that cannot be opened throws instead of being noted as a lacking name: without it the
  // checks that read it would have nothing to compare.
  if (!in) throw std::runtime_error("missing bundle file " + rel);
  std::ostringstream s;
  s << in.rdbuf();
  // The right side is evaluated before docs[rel] creates its entry, so a text that fails to parse
  // throws and leaves no null document behind for the next call to find.
  return docs[rel] = bj::parse(s.str());
}

// Only the floor is looked up; the id goes into the failure text, so two NPCs on one lacking floor
// are reported as two names.
struct Npc {
  const char* id;
  int floor;
};

// The NPC roster: id and floor.
constexpr Npc kNpcs[] = {
    {"ulf", 100},
    {"zezavu", 100},
    {"salvage_goblin", 100},
    {"arena_master", 102},
    {"auctioneer", 101},
    {"neferkhet", 200},
    {"sigrid", 300},
    {"captain_brann", 100},
    {"captain_waset", 200},
    {"captain_kaldvik", 300},
    {"bagwright_tobin", 101},
    {"hallow_captain", 400},
    {"brannoc", 400},
    {"sennefer", 200},
    {"salvage_goblin_waset", 200},
    {"hallvard", 300},
    {"salvage_goblin_kaldvik", 300},
    {"lamplighter_echo", 100},
    {"hob_tallow", 400},
    {"salvage_goblin_hallowmere", 400},
    {"sexton_mabry", 400},
    {"forge_keeper_waset", 200},
    {"forge_keeper_kaldvik", 300},
    {"forge_keeper_hallowmere", 400},
    {"occultist_vyre_watch", 100},
    {"occultist_waset", 200},
    {"occultist_kaldvik", 300},
    {"occultist_hallowmere", 400},
    {"registrar_vyre_watch", 101},
    {"registrar_waset", 200},
    {"registrar_kaldvik", 300},
    {"material_factor_vyre_watch", 100},
    {"material_factor_waset", 200},
    {"material_factor_kaldvik", 300},
    {"rune_trader_vyre_watch", 100},
    {"jewel_broker_vyre_watch", 101},
    {"essence_reckoner_underground", -1},
    {"temperer_vyre_watch", 100},
    {"temperer_waset", 200},
    {"temperer_kaldvik", 300},
    {"temperer_hallowmere", 400},
    {"rune_trader_waset", 200},
    {"rune_trader_kaldvik", 300},
    {"rune_trader_hallowmere", 400},
    {"envoy_caelis", 101},
    {"envoy_waset", 200},
    {"envoy_kaldvik", 300},
    {"commander_ithilwen", 103},
    {"vorga", 103},
    {"snaggle", 103},
    {"ferryman_silvermere", 103},
    {"ferryman_grukmar", 103},
    {"crown_isle_captain", 500},
    {"arena_ferryman", 700},
    {"thornqueen_sylvara", -1},
    {"nib_greywhisker", -1},
    {"grizzle_ashtooth", -1},
    {"wren_halloway", -2},
    {"maelis_of_the_tide", -3},
    {"moss_sporewarden", -4},
    {"meritamun", -101},
    {"inpu_the_lesser", 201},
    {"nebet", -102},
    {"ipuwer", -102},
    {"ratatosk", -201},
    {"hrafna_the_oathkept", -201},
    {"thorvald_half_hand", 302},
    {"modgud", -202},
    {"quartermaster_penhallow", -302},
    {"sister_agathe", 402},
    {"wick", -303},
    {"corvin", 404},
    {"the_unnamed_adept", -304},
};

// The quest ids a master depends on, each looked up in quests.json. Rows may share a quest: the
// oath of nib_greywhisker is also the intro of grizzle_ashtooth, and if it were lacking it would
// be reported once for each of the two masters.
struct Master {
  const char* npc;
  const char* intro;
  const char* oath;
  const char* finals[2];
};

constexpr Master kMasters[] = {
    {"nib_greywhisker",
     "qm_nib_a_talking_rat",
     "qm_nib_digging_from_below",
     {"qm_nib_the_crumb_trail", "qm_nib_the_kings_larder"}},
    {"grizzle_ashtooth",
     "qm_nib_digging_from_below",
     "qm_grizzle_tell_the_captain",
     {"qm_grizzle_ashes_of_the_flame", "qm_grizzle_who_taught_them_fire"}},
    {"wren_halloway",
     "qm_wren_the_second_survey",
     "qm_wren_newer_than_eleven_winters",
     {"qm_wren_brannocs_margins", "qm_wren_ink_and_silk"}},
    {"maelis_of_the_tide",
     "qm_maelis_under_a_white_shell",
     "qm_maelis_what_the_tide_carries",
     {"qm_maelis_the_pearl_count", "qm_maelis_what_the_tide_saw"}},
    {"moss_sporewarden",
     "qm_moss_no_mouth",
     "qm_moss_the_cold_light",
     {"qm_moss_where_the_lantern_fell", "qm_moss_what_the_colony_keeps"}},
    {"meritamun",
     "qm_meritamun_the_painter",
     "qm_meritamun_facing_down",
     {"qm_meritamun_paint_them_upright", "qm_meritamun_a_jar_for_hapi"}},
    {"inpu_the_lesser",
     "qm_inpu_the_one_who_is_weighed",
     "qm_inpu_word_to_the_keeper",
     {"qm_inpu_the_feather_and_the_fang", "qm_inpu_my_fathers_leash"}},
    {"nebet",
     "qm_nebet_the_last_fledgling",
     "qm_nebet_tell_her_i_flew",
     {"qm_nebet_nest_of_ash", "qm_nebet_teach_me_the_sun"}},
    {"ipuwer",
     "qm_ipuwer_the_priest_who_stayed",
     "qm_ipuwer_the_scales_still_balance",
     {"qm_ipuwer_senmuts_other_letter", "qm_ipuwer_the_blue_lamp"}},
    {"ratatosk",
     "qm_ratatosk_gossip_of_the_roots",
     "qm_ratatosk_tell_the_volva",
     {"qm_ratatosk_rumour_run", "qm_ratatosk_hornbacks_tusk"}},
    {"hrafna_the_oathkept",
     "qm_hrafna_the_oathkept",
     "qm_hrafna_the_dead_are_restless",
     {"qm_hrafna_the_raven_shield", "qm_hrafna_coin_for_the_ferry"}},
    {"thorvald_half_hand",
     "qm_thorvald_half_hand",
     "qm_thorvald_a_boy_who_sang",
     {"qm_thorvald_the_endless_feast", "qm_thorvald_eiriks_first_sword"}},
    {"modgud",
     "qm_modgud_warden_of_the_bridge",
     "qm_modgud_not_on_the_list",
     {"qm_modgud_the_toll_of_gold", "qm_modgud_the_list"}},
    {"quartermaster_penhallow",
     "qm_penhallow_the_quartermaster",
     "qm_penhallow_the_roll_is_short",
     {"qm_penhallow_the_ration_roll", "qm_penhallow_the_centurions_due"}},
    {"sister_agathe",
     "qm_agathe_the_last_nun",
     "qm_agathe_the_ledger_is_in_the_abbey",
     {"qm_agathe_ring_the_bell_backwards", "qm_agathe_the_choirs_names"}},
    {"wick",
     "qm_wick_a_small_light",
     "qm_wick_the_names_are_lit",
     {"qm_wick_find_my_bearer", "qm_wick_a_light_for_the_nameless"}},
    {"corvin",
     "qm_corvin_the_kennel_keeper",
     "qm_corvin_he_rides_tonight",
     {"qm_corvin_the_pale_riders_saddle", "qm_corvin_the_kennel_boy"}},
    {"the_unnamed_adept",
     "qm_adept_the_blank_page",
     "qm_adept_a_key_for_the_court",
     {"qm_adept_a_name_to_borrow", "qm_adept_what_he_ate"}},
};

// An area on one floor through which the inner floors are reached. The corners x0, y0 to x1, y1
// are tiles of floor, not of the inner floors, and both corners belong to the area. chapter and
// extraChapters are quest ids, and inner lists the floors behind it.
struct Passage {
  const char* id;
  int floor;
  const char* chapter;
  std::vector<const char*> extraChapters;
  std::vector<int> inner;
  int x0, y0, x1, y1;
};

const Passage kPassages[] = {
    {"warp_rift", -4, "qm_moss_the_blight_below", {"vyre_volvas_account"}, {-5}, 154, 124, 199, 199},
    {"door_of_judgment", -102, "qm_ipuwer_the_count_of_the_judged", {}, {-103}, 140, 173, 160, 199},
    {"gjallar_bridge", -202, "qm_modgud_name_and_lineage", {}, {-203}, 90, 173, 110, 199},
    {"hunters_crown", 404, "qm_corvin_the_hounds_names", {}, {405}, 166, 120, 186, 150},
};

// The waygates' hops: the floor and tile they land on, and the level gate a
// player must have walked once, on the gate floor (the hop floor itself when
// the master names none).
struct Hop {
  const char* npc;
  int floor;
  int x, y;
  // Compared for equality with a gate's requiredLevel, so changing a gate's level in the floor
  // data means changing it here too. The modgud row shows why the gate floor is separate: it lands
  // on -203, but its level 300 gate stands on -202.
  int level;
  int gateFloor;
};

constexpr Hop kWaygateHops[] = {
    {"moss_sporewarden", -5, 156, 29, 300, -5},
    {"modgud", -203, 100, 187, 300, -202},
    {"the_unnamed_adept", -305, 100, 193, 575, -304},
};

// dungeonClass is an id of dungeon_classes.json and trigger a class_name of creatures.json. Both
// are matched letter for letter, so "Winter Beast" must keep its capitals and its space.
struct Activity {
  const char* dungeonClass;
  const char* trigger;
  const char* giver;
};

constexpr Activity kActivities[] = {
    {"plague_bat_cave", "plague_bat", "zezavu"},
    {"revenge_of_the_mouse_king", "mouse_king", "zezavu"},
    {"snowbound_pass", "Winter Beast", "zezavu"},
    {"goblin_apostate", "Spiteful Goblin Rider", "zezavu"},
    {"baby_emerald_dragon", "baby_emerald_dragon", "zezavu"},
    {"baby_deathbringer_dragon", "baby_deathbringer_dragon", "zezavu"},
    {"hairy_fairy_lair", "Hairy Fairy", "zezavu"},
    {"kemet_scarab_hive", "kemet_scarab_matriarch", "neferkhet"},
    {"kemet_jackal_warrens", "kemet_wepwawet", "neferkhet"},
    {"kemet_sunken_shrine", "kemet_sobeks_chosen", "neferkhet"},
    {"kemet_tomb_of_khaemwaset", "kemet_vizier_khaemwaset", "neferkhet"},
    {"kemet_sanctum_of_set", "kemet_high_priest_of_set", "neferkhet"},
    {"kemet_hall_of_two_truths", "kemet_ammit", "neferkhet"},
    {"kemet_twelfth_hour", "kemet_apep", "neferkhet"},
    {"kemet_halls_of_judgment", "kemet_osiris_betrayed", "neferkhet"},
    {"kemet_waters_of_nun", "kemet_nun", "neferkhet"},
    {"nifl_tusk_hollow", "nifl_grimbristle", "sigrid"},
    {"nifl_wolf_den", "nifl_fenrisulf", "sigrid"},
    {"nifl_serpent_grotto", "nifl_hafgufa", "sigrid"},
    {"nifl_hrolfs_barrow", "nifl_hrolf", "sigrid"},
    {"nifl_troll_warren", "nifl_gryla", "sigrid"},
    {"nifl_utgard_vaults", "nifl_utgarda_loki", "sigrid"},
    {"nifl_valhalla_trial", "nifl_brynhild", "sigrid"},
    {"nifl_eljudnir", "nifl_hel", "sigrid"},
    {"nifl_hvergelmir", "nifl_nidhoggr", "sigrid"},
};
constexpr int kActivityEntryItem = 9655;

// Items the exchange desks hand over and take, under the names the desks say.
// The gems' names are the item rules' own (8504 the Soul Gem, 8505 the
// Blessed Gem), which the desk's name table has the other way round.
const std::map<int, std::string> kDeskItems = {
    {8504, ""},
    {8505, ""},
    {8601, "Fire Rune"},
    {8602, "Ice Rune"},
    {8603, "Earth Rune"},
    {8604, "Blood Rune"},
    {8605, "Death Rune"},
    {8606, "Lightning Rune"},
    {10001, "Vyre Ore"},
    {10002, "Cinder Ore"},
    {10003, "Heartfire Ore"},
    {10004, "Gold Dust"},
    {10005, "Sunstone"},
    {10006, "Solar Diamond"},
    {10007, "Rimehide Scrap"},
    {10008, "Rimehide"},
    {10009, "Jotun Rimehide"},
    {10011, "Faint Vyre Essence"},
    {10012, "Vyre Essence"},
    {10013, "Blazing Vyre Essence"},
    {10014, "Faint Solar Essence"},
    {10015, "Solar Essence"},
    {10016, "Radiant Solar Essence"},
    {10017, "Faint Rime Essence"},
    {10018, "Rime Essence"},
    {10019, "Glacial Rime Essence"},
    {11003, "Gravefire Essence"},
    {11004, "Eclipsed Solar Essence"},
    {11005, "Wraithrime Essence"},
};

// id must equal the trade string in an effect of the npc's dialogue. items lists the item ids the
// trade involves without saying which side they are on; the check only asks that they ship.
struct Trade {
  const char* id;
  const char* npc;
  std::vector<int> items;
};

const Trade kTrades[] = {
    {"lantern_night.carve_grinning", "lamplighter_echo", {11450, 11451}},
    {"lantern_night.carve_weeping", "lamplighter_echo", {11450, 11452}},
    {"lantern_night.carve_hollow_king", "lamplighter_echo", {11450, 11453}},
    {"lantern_night.health_potions", "lamplighter_echo", {11450, 290}},
    {"lantern_night.mana_potions", "lamplighter_echo", {11450, 291}},
    {"lantern_night.life_ring", "lamplighter_echo", {11450, 523}},
    {"qm_exchange_jars_for_fang", "ipuwer", {9763, 9764}},
    {"qm_exchange_fangs_for_feather", "ipuwer", {9764, 9765}},
    {"qm_exchange_fangs_for_djed", "ipuwer", {9764, 9766}},
    {"qm_exchange_fangs_for_ankh", "ipuwer", {9764, 9767}},
};

// What a quest master's whisper reports on, on the floor of the whisper:
// the creatures of that floor's spawn nodes whose waking it tells, and the
// bosses it names once one is called to its altar (0 ends a list).
struct WhisperBosses {
  // The arrays have a fixed size, so shorter lists are filled up with 0, as in corvin's {1590,
  // 1591, 0}. The check skips a 0, which means that 0 can never stand for a creature here.
  const char* master;
  int floor;
  int ids[3];
  int spawns[4];
};
constexpr WhisperBosses kWhisperBosses[] = {
    {"ratatosk", 300, {1493, 1494, 1495}, {1353, 1358, 1363, 1369}},
    {"corvin", 405, {1590, 1591, 0}, {1525, 0, 0, 0}},
};

// The further floors a quest master's sense searches for unread lore.
struct SenseFloor {
  const char* master;
  int floor;
};
constexpr SenseFloor kSenseFloors[] = {{"nib_greywhisker", -2}, {"sister_agathe", 403}};

// The harbours the ships sail to: each land's surface floor and the tile a
// voyage lands on.
struct Harbour {
  const char* land;
  int floor;
  int x, y;
};
constexpr Harbour kHarbours[] = {{"mainland", 100, 60, 112},      {"kemet", 200, 82, 93},
                                 {"niflheim", 300, 93, 106},      {"hallowmere", 400, 182, 104},
                                 {"crown_isle", 500, 100, 192},   {"gauntlet_isle", 600, 100, 167},
                                 {"haunted_arena", 700, 100, 175}};

// The bosses the night's waves call, tier by tier, on the event floor.
constexpr int kNightReignFloor = 104;
// The outer index is the tier and counts from 0, and failure texts use the same number: creature
// 1380 is reported as a boss of tier 3.
const std::vector<std::vector<int>> kNightReignBosses = {
    {1303, 1358, 1263, 1264, 1287, 1307, 1363, 1265, 1266},
    {1312, 1369, 1493, 1272, 1269},
    {1317, 1374, 1490, 1322},
    {1380, 1450, 1282, 1327},
};

// Pets the vendors price in Vyre coins.
constexpr int kPets[] = {11475, 11476, 11477};
// How many Heartborn entries lore.json has to hold at least; the check reports each number that is
// short of this total.
constexpr int kHeartbornTotal = 7;

// Loads the asset tables once for the whole suite and gives each test its own list of lacking
// names. Tests look names up and pass the result to need(), which only notes a failure; TearDown
// then reports the notes, less the expected ones. The tables are static and shared by all the
// tests, so a test must only read them, with find or count and not with operator[], which would
// add an empty row that later tests would take for shipped content.
class NamedContent : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, and fills the tables that all of them read. A
  // required key that is absent makes at() throw, so a change in the shape of a file shows up here
  // and not as a long list of lacking names.
  static void SetUpTestSuite() {
    const bj::object& floorsDoc = readJson("assets/import/dungeon_floors.json").as_object();
    for (const auto& f : floorsDoc.at("floors").as_array()) floors().insert(f.at("id").to_number<int>());
    for (const char* file :
         {"assets/import/items.json", "assets/import/armor_items.json", "assets/import/item_looks.json"}) {
      // The three files keep their rows under different keys, so each file is asked for all three
      // and the keys it does not have are passed over. When an id occurs in more than one file,
      // the row read last replaces the earlier one whole, so the order of the files decides which
      // row the later name and kind checks see.
      const bj::object& doc = readJson(file).as_object();
      for (const char* key : {"items", "data", "looks"})
        if (const bj::value* rows = doc.if_contains(key); rows && rows->is_array())
          for (const auto& r : rows->as_array()) items()[r.at("id").to_number<int>()] = r.as_object();
    }
    // Only the class names are kept. Tests that need a creature's id or its other fields go back
    // to the cached document.
    for (const auto& c : readJson("assets/import/creatures.json").as_object().at("creatures").as_array())
      creatures().insert(std::string(c.at("class_name").as_string()));
    for (const auto& c : readJson("assets/import/dungeon_classes.json").as_object().at("classes").as_array())
      classes()[std::string(c.at("id").as_string())] = c.as_object();
    for (const auto& q : readJson("assets/import/quests.json").as_object().at("quests").as_array())
      quests()[std::string(q.at("id").as_string())] = q.as_object();
    dialogues() = readJson("assets/import/dialogues.json").as_object().at("npcs").as_object();
    lore() = readJson("assets/import/lore.json").as_object();
    shops() = readJson("assets/import/shops.json").as_object().at("vendors").as_object();
  }
  // The static inside the function is built on the first call, so no order of initialisation
  // between globals matters. The reference is writable because SetUpTestSuite fills the set
  // through it; the other tables work the same way.
  static std::set<int>& floors() {
    static std::set<int> s;
    return s;
  }
  // The rows are copies of the JSON objects, so they do not depend on the parsed document once
  // they are stored.
  static std::map<int, bj::object>& items() {
    static std::map<int, bj::object> m;
    return m;
  }
  static std::set<std::string>& creatures() {
    static std::set<std::string> s;
    return s;
  }
  static std::map<std::string, bj::object>& classes() {
    static std::map<std::string, bj::object> m;
    return m;
  }
  static std::map<std::string, bj::object>& quests() {
    static std::map<std::string, bj::object> m;
    return m;
  }
  static bj::object& dialogues() {
    static bj::object o;
    return o;
  }
  static bj::object& lore() {
    static bj::object o;
    return o;
  }
  static bj::object& shops() {
    static bj::object o;
    return o;
  }

  // Records a name the files lack; those owed by content built beside this
  // check are only collected, so the report can tell them apart.
  void lacks(const std::string& name) { missing.insert(name); }
  // Notes the name and returns, so one run can list everything that is lacking. Because the test
  // goes on after a failed need(), the caller must guard a lookup itself before using its result,
  // as the checks below do with an end() or null test.
  void need(bool present, const std::string& name) {
    if (!present) lacks(name);
  }
  // Runs after each test and turns its notes into failures. An expected name is matched as the
  // whole text, reason included, so rewording a message passed to need() also means rewording its
  // entry in the expected list, and the last test of this suite takes those texts apart by their
  // opening words.
  void TearDown() override {
    for (const std::string& name : missing)
      if (!kExpectedMissingUntilQuestMasters.count(name)) ADD_FAILURE() << "the shipped files lack " << name;
  }
  // googletest builds a new fixture object for each test, so the notes do not carry over. As a set
  // it reports a name once, however often a loop notes it, and in sorted order.
  std::set<std::string> missing;

  // Whether a dialogue of the NPC offers the trade.
  static bool dialogueTrades(const std::string& npc, const std::string& tradeId) {
    // Walks every node's choices and their effects until one carries the trade id as a string.
    // nodes must exist for an NPC that has a dialogue, while choices, effects and trade may each
    // be absent, as for a closing node without choices.
    const bj::value* graph = dialogues().if_contains(npc);
    // An NPC without any dialogue simply offers no trade, which the caller then reports.
    if (!graph) return false;
    for (const auto& [_, node] : graph->as_object().at("nodes").as_object())
      if (const bj::value* choices = node.as_object().if_contains("choices"))
        for (const auto& c : choices->as_array())
          if (const bj::value* effects = c.as_object().if_contains("effects"))
            for (const auto& e : effects->as_array())
              if (const bj::value* t = e.as_object().if_contains("trade");
                  t && t->is_string() && t->as_string() == tradeId)
                return true;
    return false;
  }
  // Whether the creature is met somewhere: a floor's spawn list, a dungeon
  // class level or boss, or a zone's spawn node.
  static std::set<int> creatureIdsOfClass(const std::string& className) {
    // Floors, zones and dungeon classes refer to creatures by id, but the story activities name a
    // class, so the class has to be turned into ids first. Several rows may share one class name,
    // hence a set; an unknown name gives an empty one.
    std::set<int> ids;
    for (const auto& c : readJson("assets/import/creatures.json").as_object().at("creatures").as_array())
      if (c.at("class_name").as_string() == className) ids.insert(c.at("id").to_number<int>());
    return ids;
  }
};

TEST_F(NamedContent, EveryNpcStandsOnAShippedFloor) {
  // The text starts with "floor " and the number because the check of the expected list reads the
  // id back from that place.
  for (const Npc& n : kNpcs) need(floors().count(n.floor), "floor " + std::to_string(n.floor) + " of the NPC " + n.id);
}

// A voyage lands on a floor that ships, on a tile of its map.
TEST_F(NamedContent, EveryHarbourLandsOnAShippedFloor) {
  for (const Harbour& h : kHarbours) {
    const std::string port = "the harbour of " + std::string(h.land);
    // Two flags, so that a floor that is not shipped can be told from a landing tile that lies off
    // the map of a floor that is.
    bool landed = false, onMap = false;
    for (const auto& f : readJson("assets/import/dungeon_floors.json").as_object().at("floors").as_array()) {
      if (f.at("id").to_number<int>() != h.floor) continue;
      landed = true;
      const bj::object& zones = readJson(std::string(f.at("zones").as_string())).as_object();
      // Tiles count from 0, so the width and height themselves are already outside. The crown_isle
      // landing at 100, 192 needs a map at least 101 wide and 193 high.
      onMap = h.x < zones.at("width").to_number<int>() && h.y < zones.at("height").to_number<int>();
    }
    need(landed, "floor " + std::to_string(h.floor) + " of " + port);
    // With no floor there is no map to measure, so this passes when landed is false and the
    // lacking floor is reported once, by the line above.
    need(!landed || onMap, "the landing tile of " + port + " on floor " + std::to_string(h.floor));
  }
}

TEST_F(NamedContent, EveryQuestMasterHasItsQuestsAndEveryPassageItsFloors) {
  for (const SenseFloor& f : kSenseFloors)
    need(floors().count(f.floor), "floor " + std::to_string(f.floor) + " that " + f.master + "'s sense searches");
  for (const Master& m : kMasters)
    for (const char* q : {m.intro, m.oath, m.finals[0], m.finals[1]})
      need(quests().count(q), std::string("quest ") + q + " of the quest master " + m.npc);
  // A passage needs its own floor, its chapter, the further quests that open it and each floor
  // behind it. For warp_rift that is floor -4, two quests and floor -5.
  for (const Passage& p : kPassages) {
    need(quests().count(p.chapter), std::string("quest ") + p.chapter + " that opens the passage " + p.id);
    for (const char* q : p.extraChapters)
      need(quests().count(q), std::string("quest ") + q + " that also opens the passage " + p.id);
    need(floors().count(p.floor), "floor " + std::to_string(p.floor) + " of the passage " + p.id);
    for (int f : p.inner) need(floors().count(f), "floor " + std::to_string(f) + " behind the passage " + p.id);
  }
  for (const Hop& h : kWaygateHops)
    need(floors().count(h.floor), "floor " + std::to_string(h.floor) + " a waygate hops to");
}

// A floor behind a passage is walked into from inside the passage's area and
// has its stair back; a hop's landing lies on its floor's map, and the gate
// it asks to have walked stands on the gate floor with the hop's level.
TEST_F(NamedContent, PassageFloorsAreWalkedIntoAndHopsHaveTheirGates) {
  // Collects the stair rows of one floor. An unknown floor and a floor without stairs both give an
  // empty list, which leaves the flags below false and so gets reported.
  const auto stairsOf = [](int floor) {
    std::vector<bj::object> out;
    for (const auto& f : readJson("assets/import/dungeon_floors.json").as_object().at("floors").as_array())
      if (f.at("id").to_number<int>() == floor)
        if (const bj::value* st = f.as_object().if_contains("stairs"))
          for (const auto& s : st->as_array()) out.push_back(s.as_object());
    return out;
  };
  // Returns a pointer into the document that readJson keeps, so it stays valid for the run; null
  // means that the floor is not shipped, and callers have to test for it.
  const auto floorRow = [](int floor) -> const bj::object* {
    for (const auto& f : readJson("assets/import/dungeon_floors.json").as_object().at("floors").as_array())
      if (f.at("id").to_number<int>() == floor) return &f.as_object();
    return nullptr;
  };
  for (const Passage& p : kPassages)
    for (int inner : p.inner) {
      // Both directions are asked for separately, so a one-way connection is reported with the
      // side that is lacking.
      bool into = false, back = false;
      for (const bj::object& s : stairsOf(p.floor)) {
        const int x = s.at("x").to_number<int>(), y = s.at("y").to_number<int>();
        // One stair has to meet both conditions at once: it leads to the inner floor and stands
        // inside the area, edges included. For warp_rift a stair on floor -4 at 154, 124 with
        // toFloor -5 counts, while one at 153, 124 does not.
        into = into || (s.at("toFloor").to_number<int>() == inner && x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1);
      }
      // The way back is judged by its target floor alone; where it stands on the inner floor does
      // not matter.
      for (const bj::object& s : stairsOf(inner)) back = back || s.at("toFloor").to_number<int>() == p.floor;
      need(into, "a stair inside the passage " + std::string(p.id) + " down to floor " + std::to_string(inner));
      need(back, "a stair of floor " + std::to_string(inner) + " back to the passage " + p.id);
    }
  for (const Hop& h : kWaygateHops) {
    const bj::object* hop = floorRow(h.floor);
    if (!hop) continue;  // reported by the check above
    const bj::object& zones = readJson(std::string(hop->at("zones").as_string())).as_object();
    need(h.x < zones.at("width").to_number<int>() && h.y < zones.at("height").to_number<int>(),
         "the landing of " + std::string(h.npc) + "'s hop on floor " + std::to_string(h.floor));
    bool gate = false;
    // A gate floor that is not shipped, or one without levelGates, leaves gate false, so both
    // cases are reported as a lacking gate.
    if (const bj::object* g = floorRow(h.gateFloor))
      if (const bj::value* gates = g->if_contains("levelGates"))
        for (const auto& lg : gates->as_array()) gate = gate || lg.at("requiredLevel").to_number<int>() == h.level;
    need(gate, "a level " + std::to_string(h.level) + " gate on floor " + std::to_string(h.gateFloor) + " for " +
                   h.npc + "'s hop");
  }
}

TEST_F(NamedContent, EveryStoryActivityHasItsDungeonAndItsTriggerCreature) {
  // Where a creature is met before its activity opens: a floor's roster, a
  // zone's spawn node, or a dungeon class other than the activity's own.
  std::set<int> openWorld;
  // Kept apart by dungeon class, because a trigger's own dungeon must not count as a place to meet
  // it. The open world needs no such split and is one set of ids.
  std::map<std::string, std::set<int>> byClass;
  for (const auto& f : readJson("assets/import/dungeon_floors.json").as_object().at("floors").as_array()) {
    if (const bj::value* c = f.as_object().if_contains("creatures"))
      for (const auto& id : c->as_array()) openWorld.insert(id.to_number<int>());
    // A floor may have no zones file or an empty path. Testing for both first keeps readJson from
    // being asked for a file that has no name.
    if (const bj::value* z = f.as_object().if_contains("zones"); z && z->is_string() && !z->as_string().empty())
      if (const bj::value* spawns = readJson(std::string(z->as_string())).as_object().if_contains("spawns"))
        for (const auto& s : spawns->as_array()) openWorld.insert(s.at("creatureId").to_number<int>());
  }
  // A class's creatures are those of all its levels together with its boss. levels and creatureIds
  // are required, while bossCreatureId may be absent.
  for (const auto& [id, c] : classes()) {
    for (const auto& level : c.at("levels").as_array())
      for (const auto& m : level.at("creatureIds").as_array()) byClass[id].insert(m.to_number<int>());
    if (const bj::value* boss = c.if_contains("bossCreatureId")) byClass[id].insert(boss->to_number<int>());
  }
  for (const Activity& a : kActivities) {
    const auto cls = classes().find(a.dungeonClass);
    need(cls != classes().end(), std::string("dungeon class ") + a.dungeonClass + " of its story activity");
    need(creatures().count(a.trigger), std::string("creature ") + a.trigger + " that opens " + a.dungeonClass);
    bool met = false;
    // One id of the class met in one place is enough. If no creature has the class name the loop
    // does not run, met stays false, and the activity is reported both for the creature and for
    // the place.
    for (int id : creatureIdsOfClass(a.trigger)) {
      met = met || openWorld.count(id);
      // Leaves out the activity's own dungeon: if kemet_ammit occurred only in
      // kemet_hall_of_two_truths, the creature that opens the dungeon could be met only inside it,
      // and this has to fail.
      for (const auto& [other, ids] : byClass) met = met || (other != a.dungeonClass && ids.count(id));
    }
    need(met, std::string("a place where the creature ") + a.trigger + " is met before " + a.dungeonClass + " opens");
  }
  need(items().count(kActivityEntryItem), "item " + std::to_string(kActivityEntryItem) + " that opens plague_bat_cave");
}

TEST_F(NamedContent, EveryDeskAndTradeItemShipsAndEveryTradeHasItsDialogue) {
  for (const auto& [id, name] : kDeskItems) {
    const auto it = items().find(id);
    need(it != items().end(), "item " + std::to_string(id) + " of an exchange desk");
    // The order of the tests matters: the first keeps the end iterator from being read when the
    // item is lacking, and the second lets through the items listed without a name, 8504 and 8505.
    // Otherwise the shipped name must equal the desk's exactly.
    need(it == items().end() || name.empty() || it->second.at("name") == name.c_str(),
         "the desk's name " + name + " on item " + std::to_string(id));
  }
  for (const Trade& t : kTrades) {
    for (int id : t.items) need(items().count(id), "item " + std::to_string(id) + " of the trade " + t.id);
    // Items alone do not make a trade reachable: some choice in the dialogue of this very NPC has
    // to carry the trade's id.
    need(dialogueTrades(t.npc, t.id), std::string("a dialogue choice of ") + t.npc + " for the trade " + t.id);
  }
}

TEST_F(NamedContent, PetsAreSoldAndTheHeartbornAreCharted) {
  for (int id : kPets) {
    const auto it = items().find(id);
    // The end() test comes first, so the kind is read only from a row that exists. An item that
    // ships under another kind fails just like one that does not ship.
    need(it != items().end() && it->second.at("kind") == "pet", "pet item " + std::to_string(id));
    bool priced = false;
    // The pet may be offered by any vendor, so all of their offers are searched for its item id.
    for (const auto& [_, vendor] : shops())
      for (const auto& o : vendor.as_object().at("offers").as_array())
        priced = priced || o.at("itemId").to_number<int>() == id;
    need(priced, "a shop offer of the pet " + std::to_string(id));
  }
  const bj::value* heartborn = lore().if_contains("heartborn");
  // A heartborn value that is absent or not an array counts as no entries, so all seven are then
  // reported as lacking.
  const std::size_t charted = heartborn && heartborn->is_array() ? heartborn->as_array().size() : 0;
  // Starts at the number of entries found: with 5 charted, i runs over 5 and 6 and reports entries
  // 6 and 7 of 7. With seven or more the loop does not run.
  for (std::size_t i = charted; i < static_cast<std::size_t>(kHeartbornTotal); ++i)
    lacks("Heartborn entry " + std::to_string(i + 1) + " of " + std::to_string(kHeartbornTotal));
  if (heartborn && heartborn->is_array())
    for (const auto& h : heartborn->as_array()) {
      // The entries that do exist are checked even when some are lacking, so one run shows both
      // kinds of gap.
      const std::string cls(h.at("classId").as_string());
      need(creatures().count(cls), "creature " + cls + " of a Heartborn entry");
      need(items().count(h.at("chartItemId").to_number<int>()), "chart item of the Heartborn " + cls);
    }
}

// Each creature a whisper tells awake or dead is a creature of the
// catalogue with a spawn node on the whisper's floor; each whisper boss is
// one that a summon altar on that floor calls, for an offering of shipped
// items.
TEST_F(NamedContent, EveryWhisperBossIsCalledAtAnAltarOfItsFloor) {
  std::set<int> creatureIds;
  for (const auto& c : readJson("assets/import/creatures.json").as_object().at("creatures").as_array())
    creatureIds.insert(c.at("id").to_number<int>());
  for (const WhisperBosses& w : kWhisperBosses) {
    // Both lists start empty for each whisper, so an altar or a spawn node on one master's floor
    // cannot satisfy the check for another's.
    std::vector<bj::object> altars;
    std::set<int> spawned;
    for (const auto& f : readJson("assets/import/dungeon_floors.json").as_object().at("floors").as_array())
      if (f.at("id").to_number<int>() == w.floor)
        if (const bj::value* z = f.as_object().if_contains("zones"); z && z->is_string() && !z->as_string().empty()) {
          const bj::object& zones = readJson(std::string(z->as_string())).as_object();
          if (const bj::value* list = zones.if_contains("summonAltairs"))
            for (const auto& a : list->as_array()) altars.push_back(a.as_object());
          if (const bj::value* list = zones.if_contains("spawns"))
            for (const auto& sp : list->as_array()) spawned.insert(sp.at("creatureId").to_number<int>());
        }
    for (int id : w.spawns) {
      if (id == 0) continue;
      // Serves as a name of its own and as the end of the next one: "creature 1353 that ratatosk's
      // whisper tells of", then "a spawn node on floor 300 for the creature 1353 that ratatosk's
      // whisper tells of".
      const std::string told = "creature " + std::to_string(id) + " that " + w.master + "'s whisper tells of";
      need(creatureIds.count(id), told);
      need(spawned.count(id), "a spawn node on floor " + std::to_string(w.floor) + " for the " + told);
    }
    for (int id : w.ids) {
      if (id == 0) continue;
      const std::string boss = "whisper boss " + std::to_string(id) + " of " + w.master;
      // Gives a text such as "creature 1590, the whisper boss 1590 of corvin". The check of the
      // expected list recognises this form by ", the whisper boss " and reads the number after
      // "creature ".
      need(creatureIds.count(id), "creature " + std::to_string(id) + ", the " + boss);
      bool called = false;
      // The loop does not stop at the first match: if several altars call the same boss, the
      // offering of each has to consist of shipped items.
      for (const bj::object& a : altars) {
        if (a.at("creatureId").to_number<int>() != id) continue;
        called = true;
        for (const auto& item : a.at("itemIds").as_array())
          need(items().count(item.to_number<int>()),
               "item " + std::to_string(item.to_number<int>()) + " offered for the " + boss);
      }
      need(called, "a summon altar on floor " + std::to_string(w.floor) + " for the " + boss);
    }
  }
}

// A wave takes a boss of its tier only when the catalogue has it as a boss
// the roster may use: of a progression group, neither a named boss nor a
// champion, not idle, and with at most 300 times its damage in hit points.
// Any other row would leave its wave without that boss, unseen.
TEST_F(NamedContent, EveryNightReignBossIsOneTheWavesMayCall) {
  need(floors().count(kNightReignFloor), "floor " + std::to_string(kNightReignFloor) + " of the night's waves");
  // Indexed by id because the usability test below needs the whole row, and the suite's own table
  // holds only class names.
  std::map<int, bj::object> byId;
  for (const auto& c : readJson("assets/import/creatures.json").as_object().at("creatures").as_array())
    byId[c.at("id").to_number<int>()] = c.as_object();
  for (size_t tier = 0; tier < kNightReignBosses.size(); ++tier)
    for (int id : kNightReignBosses[tier]) {
      const std::string boss =
          "creature " + std::to_string(id) + ", a boss of the night's tier " + std::to_string(tier);
      const auto it = byId.find(id);
      need(it != byId.end(), boss);
      // need() has only noted the lacking creature, so without this the end iterator would be read
      // below.
      if (it == byId.end()) continue;
      const bj::object& c = it->second;
      // A flag that is absent or not a boolean counts as not set, so a row need not spell out that
      // it is neither a named boss nor a champion.
      const auto flag = [&](const char* key) {
        const bj::value* v = c.if_contains(key);
        return v && v->is_bool() && v->as_bool();
      };
      const bj::value* group = c.if_contains("group");
      const bj::value* role = c.if_contains("role");
      const bj::value* ai = c.if_contains("ai");
      // group and role must be present, whereas a missing ai passes, since only "idle" rules a
      // creature out. The last two terms bound the hit points: with damage 10 a boss may have 1 to
      // 3000, and 3001 fails. Damage 0 can never pass, as the hit points would have to be above 0
      // and at most 0.
      const bool usable = group && group->to_number<int>() >= 0 && role && *role == "boss" && !flag("namedBoss") &&
                          !flag("champion") && !(ai && *ai == "idle") && c.at("hp").to_number<int>() > 0 &&
                          c.at("hp").to_number<int>() <= 300 * c.at("damage").to_number<int>();
      need(usable, "the waves' use of " + boss);
    }
}

// A stale expected-missing entry hides nothing but misleads: once its name
// ships, the list must lose it.
TEST_F(NamedContent, TheExpectedMissingListNamesOnlyWhatIsMissing) {
  // Each entry is sorted by its opening words, the id is cut out of its text, and the id is looked
  // up again in the shipped files. Finding it means that the entry has outlived its reason.
  std::set<std::string> stale;
  for (const std::string& name : kExpectedMissingUntilQuestMasters) {
    // rfind with position 0 can match only at the very start, so this asks whether the name begins
    // with the prefix without searching the rest of the text.
    if (name.rfind("quest ", 0) == 0) {
      // The id runs from behind the six characters of "quest " to the next space: "quest
      // qm_moss_no_mouth of the quest master moss_sporewarden" gives qm_moss_no_mouth.
      const std::string id = name.substr(6, name.find(' ', 6) - 6);
      if (quests().count(id)) stale.insert(name);
    } else if (name.rfind("floor ", 0) == 0) {
      // stoi reads the sign and the digits and stops at the first other character, so "floor -5
      // behind the passage warp_rift" gives -5. It throws if no number follows the prefix.
      if (floors().count(std::stoi(name.substr(6)))) stale.insert(name);
    } else if (name.rfind("creature ", 0) == 0 && name.find(", the whisper boss ") != std::string::npos) {
      const int id = std::stoi(name.substr(9));
      for (const auto& c : readJson("assets/import/creatures.json").as_object().at("creatures").as_array())
        if (c.at("id").to_number<int>() == id) stale.insert(name);
    } else if (name.rfind("a dialogue choice of ", 0) == 0) {
      // 21 is the length of the prefix. The NPC is the first word of what remains and the trade id
      // the last, so for "ipuwer for the trade qm_exchange_jars_for_fang" the two ends are taken
      // and the words between are ignored.
      const std::string rest = name.substr(21);
      const std::string npc = rest.substr(0, rest.find(' '));
      if (dialogueTrades(npc, rest.substr(rest.rfind(' ') + 1))) stale.insert(name);
    }
  }
  // Fails directly and not through lacks(): these names are on the expected list by definition, so
  // TearDown would pass over them in silence.
  for (const std::string& name : stale) ADD_FAILURE() << "ships now, drop it from the expected-missing list: " << name;
}

}  // namespace named_content_test
