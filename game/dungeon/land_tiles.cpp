/*
 * Holds the fixed tables of land tiles: single images, animated images, blob sheets and building
 * walls, each tied to its gids. Single tiles are written as runs of keys, from which gid, label
 * and image path are derived; the other tables state their gids outright. Each table is built on
 * its first use and then shared by reference for the rest of the process. The ownership test
 * merges all four tables into one bit set, so its first call also builds whichever tables do not
 * exist yet. Gids are tied to table positions, so moving a key changes what a gid shows.
 */
#include "dungeon/land_tiles.h"

#include <bitset>
#include <cctype>
#include <initializer_list>
#include <string_view>

#include "dungeon/editor_autotile_categories.h"

namespace vorthune {
namespace {

// Prefixes a row's image name drops; the longer Hallowmere one first.
constexpr std::string_view kPrefixes[] = {"niflheim_", "hallowmere_upper_", "hallowmere_", "hallow_", "faction_",
                                          "town_"};

// Removes at most one prefix, the first in kPrefixes that matches. "hallowmere_upper_gibbet" gives
// "gibbet"; were "hallowmere_" tried first, it would give "upper_gibbet" and so another label and
// image name. A key without a listed prefix, such as "kemet_sand", comes back whole. The result is
// a view into the key's own characters, so it must not outlive them.
std::string_view stripPrefix(std::string_view key) {
  for (std::string_view p : kPrefixes)
    if (key.substr(0, p.size()) == p) return key.substr(p.size());
  return key;
}

// Only the first letter is raised, unlike in image names: "hallowmere_moor_grass_tufts" gives
// "Moor grass tufts". Piece numbers stay in the label, so "faction_elf_pavilion_00" reads "Elf
// pavilion 00".
std::string labelOf(std::string_view key) {
  std::string out(stripPrefix(key));
  for (char& c : out)
    if (c == '_') c = ' ';
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

// Image names follow from the key, so renaming a key also changes the file that is looked for:
// "faction_elf_pavilion_00" gives "ElfPavilion00.png".
std::string imageOf(std::string_view key) {
  // The two altars keep "Hallow" in their file names, which the general rule would strip: it would
  // give "SummonAltar.png" and "OfferAltar.png".
  if (key == "hallowmere_summon_altar") return "HallowSummonAltar.png";
  if (key == "hallowmere_offer_altar") return "HallowOfferAltar.png";
  // Pascal case raises a letter only at the start or after an underscore, so
  // "hallowmere_lighthouse_0w" comes out as "Lighthouse0w" and needs its last letter raised to
  // give "Lighthouse0W.png". The lamp keys end in "_w" and "_e", so their side letter is already
  // upper case here.
  std::string name = EditorAutotileCategories::pascalCaseId(stripPrefix(key));
  // Lighthouse and great-oak pieces end in an upper-case side letter.
  if ((key.find("lighthouse_") != std::string_view::npos && key.find("lamp") == std::string_view::npos) ||
      key.find("great_oak_") != std::string_view::npos)
    name.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.back())));
  return name + ".png";
}

// A block of consecutive gids that share an image folder: the key at position i gets gid first +
// i. Append new keys at the end, since one inserted earlier shifts every gid after it.
struct Run {
  int64_t first;
  const char* folder;
  std::vector<std::string> keys;
};

// Counts from 0, so n = 9 ends at suffix 8; n = 0 gives an empty list. The nine ritual circles
// follow 20 literal keys in the run at 13300 and so take gids 13320 to 13328.
std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

// Keeps the order of the parts, which sets the gids of the joined run. The strings are copied
// because the elements of an initializer_list are const and cannot be moved from.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The runs are not in ascending order: the one at 13126 comes before the one at 13030. Before
// lengthening a run, check what follows it. The 40 keys from 13700 end at 13739, right below the
// abbey wall at 13740, and the 60 keys from 14200 end at 14259, right below the elven wall at
// 14260, so neither has room for another key.
std::vector<Run> runs() {
  // Sixteen keys, with the side in the outer loop and the corner in the inner one: ne_tl, ne_tr,
  // ne_bl, ne_br, then nw_tl and so on. They follow 31 literal keys in the run at 14300, so ne_tl
  // gets gid 14331 and sw_br gets 14346. Swapping the loops or reordering either list would give
  // these gids to other pieces.
  std::vector<std::string> kerbCorners;
  for (const char* side : {"ne", "nw", "es", "sw"})
    for (const char* corner : {"tl", "tr", "bl", "br"})
      kerbCorners.push_back(std::string("faction_elf_kerb_") + side + "_" + corner);
  return {
      {7122, "tileset/outdoors/egyptian_ruins",
       {"kemet_sand", "kemet_sand_ripple", "kemet_sand_wind", "kemet_sand_pebbles", "sandstone_hall",
        "sandstone_hall_cracked", "tomb_floor", "kemet_trail"}},
      {7430, "tileset/outdoors/niflheim",
       {"niflheim_snow", "niflheim_snow_sastrugi", "niflheim_snow_tufts", "niflheim_snow_stones",
        "niflheim_longhouse_planks", "niflheim_slate_hall", "niflheim_sea_ice", "niflheim_sled_trail",
        "niflheim_ice_cave_floor", "niflheim_hel_floor", "niflheim_snowy_pine", "niflheim_snow_boulder",
        "niflheim_rune_stone", "niflheim_brazier", "niflheim_frozen_shrub", "niflheim_ice_crystals"}},
      {13000, "tileset/hallowmere/surface",
       {"hallowmere_moor_grass", "hallowmere_moor_grass_tufts", "hallowmere_moor_heather", "hallowmere_moor_stones",
        "hallowmere_black_sand", "hallowmere_black_sand_wrack", "hallowmere_mud", "hallowmere_mud_puddle",
        "hallowmere_leaf_litter", "hallowmere_leaf_litter_dense", "hallowmere_cobbles", "hallowmere_cobbles_mossy",
        "hallowmere_house_planks", "hallowmere_chapel_flagstones", "hallowmere_pier_boards", "hallowmere_moor_path"}},
      {13040, "tileset/hallowmere/surface",
       {"hallowmere_small_pumpkin", "hallowmere_pumpkin_pile", "hallowmere_scarecrow", "hallowmere_headstone",
        "hallowmere_celtic_cross", "hallowmere_leaning_grave", "hallowmere_open_grave", "hallowmere_dead_tree",
        "hallowmere_iron_fence", "hallowmere_iron_fence_post", "hallowmere_iron_fence_gate",
        "hallowmere_iron_fence_broken", "hallowmere_gibbet", "hallowmere_street_lamp_post", "hallowmere_hay_bale",
        "hallowmere_barrel", "hallowmere_coffin", "hallowmere_bone_pile", "hallowmere_toadstools",
        "hallowmere_bog_reeds", "hallowmere_crow_post", "hallowmere_signpost", "hallowmere_summon_altar",
        "hallowmere_offer_altar", "hallowmere_lighthouse_0w", "hallowmere_lighthouse_0e", "hallowmere_lighthouse_1w",
        "hallowmere_lighthouse_1e", "hallowmere_lighthouse_2w", "hallowmere_lighthouse_2e",
        "hallowmere_lighthouse_3w", "hallowmere_lighthouse_3e", "hallowmere_great_oak_0w", "hallowmere_great_oak_0e",
        "hallowmere_great_oak_1w", "hallowmere_great_oak_1e"}},
      {13126, "tileset/hallowmere/surface", {"hallowmere_lit_window_face", "hallowmere_door_face"}},
      {13030, "tileset/hallowmere/surface",
       {"hallowmere_jack_o_lantern", "hallowmere_jack_o_lantern_grin", "hallowmere_candles", "hallowmere_cauldron",
        "hallowmere_street_lamp_head", "hallowmere_lighthouse_lamp_w", "hallowmere_lighthouse_lamp_e"}},
      {13300, "tileset/hallowmere/under",
       join({{"hallow_barrow_earth", "hallow_barrow_earth_roots", "hallow_barrow_flagstones",
              "hallow_barrow_carved_slab", "hallow_crypt_flagstone", "hallow_crypt_flagstone_cracked",
              "hallow_crypt_flagstone_moss", "hallow_crypt_inlay", "hallow_bone_mosaic", "hallow_bone_mosaic_skull",
              "hallow_ossuary_dust", "hallow_name_slab", "hallow_basalt_paving", "hallow_basalt_paving_cracked",
              "hallow_sigil_paving", "hallow_necropolis_plaza", "hallow_frost_flagstone",
              "hallow_frost_flagstone_rime", "hallow_black_ice", "hallow_royal_runner"},
             numbered("hallow_ritual_circle_", 9)})},
      {13330, "tileset/hallowmere/under",
       join({{"hallow_burial_urn", "hallow_barrow_cairn", "hallow_standing_stone", "hallow_root_tangle",
              "hallow_grave_goods", "hallow_sarcophagus", "hallow_coffin_open", "hallow_crypt_candelabra",
              "hallow_cobweb", "hallow_bone_scatter", "hallow_name_candles_lit", "hallow_name_candles_unlit",
              "hallow_skull_pile", "hallow_bone_column", "hallow_bone_shrine", "hallow_sigil_obelisk",
              "hallow_necro_brazier", "hallow_necro_altar", "hallow_occult_banner", "hallow_iron_cage",
              "hallow_scrying_skull", "hallow_ice_pillar", "hallow_frozen_corpse", "hallow_icicle_cluster",
              "hallow_frost_brazier", "hallow_frozen_banner"},
             numbered("hallow_hollow_throne_", 4)})},
      {13700, "tileset/hallowmere/upper",
       {"hallowmere_upper_gallows_turf", "hallowmere_upper_gallows_turf_leaves", "hallowmere_upper_tor_path",
        "hallowmere_upper_tor_scree", "hallowmere_upper_gibbet", "hallowmere_upper_gallows",
        "hallowmere_upper_crow_stump", "hallowmere_upper_standing_stone", "hallowmere_upper_brambles",
        "hallowmere_upper_abbey_flagstone", "hallowmere_upper_abbey_flagstone_mossy",
        "hallowmere_upper_chancel_carpet", "hallowmere_upper_occult_sigil_floor", "hallowmere_upper_broken_pillar",
        "hallowmere_upper_abbey_pew", "hallowmere_upper_hooded_saint", "hallowmere_upper_candle_cluster",
        "hallowmere_upper_rubble_pile", "hallowmere_upper_lectern", "hallowmere_upper_belfry_planks",
        "hallowmere_upper_belfry_planks_rotten", "hallowmere_upper_belfry_stone", "hallowmere_upper_great_bell",
        "hallowmere_upper_bell_rope", "hallowmere_upper_gargoyle", "hallowmere_upper_cobweb",
        "hallowmere_upper_clock_gear", "hallowmere_upper_bat_roost", "hallowmere_upper_ridge_heather",
        "hallowmere_upper_ridge_slate", "hallowmere_upper_lightning_scorch", "hallowmere_upper_storm_cairn",
        "hallowmere_upper_wind_bent_thorn", "hallowmere_upper_antler_totem", "hallowmere_upper_spectral_flagstone",
        "hallowmere_upper_hunt_sigil_floor", "hallowmere_upper_spectral_brazier", "hallowmere_upper_hunt_banner",
        "hallowmere_upper_hound_statue", "hallowmere_upper_spirit_chains"}},
      {14200, "tileset/outdoors/factions",
       {"faction_elf_paving", "faction_elf_paving_inlay", "faction_elf_pavilion_00", "faction_elf_pavilion_10",
        "faction_elf_pavilion_01", "faction_elf_pavilion_11", "faction_elf_fountain_00", "faction_elf_fountain_10",
        "faction_elf_fountain_01", "faction_elf_fountain_11", "faction_elf_lantern", "faction_elf_banner",
        "faction_elf_urn", "faction_elf_stall_00", "faction_elf_stall_10", "faction_elf_rack", "faction_gob_dirt",
        "faction_gob_planks", "faction_gob_hut_00", "faction_gob_hut_10", "faction_gob_hut_01", "faction_gob_hut_11",
        "faction_gob_bonfire", "faction_gob_totem", "faction_gob_palisade", "faction_gob_drum", "faction_gob_cage",
        "faction_gob_scrap", "faction_gob_tower_00", "faction_gob_tower_01", "faction_gob_stall_00",
        "faction_gob_stall_10", "faction_elf_window", "faction_gob_window", "faction_elf_floor", "faction_elf_rug",
        "faction_gob_rug", "faction_elf_table", "faction_elf_shelf", "faction_elf_harp", "faction_gob_table",
        "faction_gob_bedroll", "faction_gob_anvil", "faction_gob_spit", "faction_gob_log", "faction_boat_00",
        "faction_boat_10", "faction_gob_brazier", "faction_elf_flowers", "faction_elf_petals", "faction_elf_leaves",
        "faction_elf_lilies", "faction_elf_fairy_ring", "faction_elf_vines", "faction_elf_rosebush",
        "faction_elf_bench_00", "faction_elf_bench_10", "faction_elf_basket", "faction_elf_quiver",
        "faction_elf_books"}},
      {14300, "tileset/outdoors/factions",
       join({{"faction_gob_bones", "faction_gob_junk", "faction_gob_mud", "faction_gob_ashpit", "faction_gob_weapons",
              "faction_gob_skull_pike", "faction_gob_barrels", "faction_gob_crates", "faction_gob_spikes",
              "faction_gob_trophy", "faction_gob_cauldron", "faction_elf_tree_00", "faction_elf_tree_10",
              "faction_elf_tree_01", "faction_elf_tree_11", "faction_elf_tree_bloom_00", "faction_elf_tree_bloom_10",
              "faction_elf_tree_bloom_01", "faction_elf_tree_bloom_11", "faction_elf_kerb_ew_t",
              "faction_elf_kerb_ew_b", "faction_elf_kerb_e_t", "faction_elf_kerb_e_b", "faction_elf_kerb_w_t",
              "faction_elf_kerb_w_b", "faction_elf_kerb_ns_l", "faction_elf_kerb_ns_r", "faction_elf_kerb_n_l",
              "faction_elf_kerb_n_r", "faction_elf_kerb_s_l", "faction_elf_kerb_s_r"},
             kerbCorners})},
      {14350, "tileset/outdoors/towns",
       {"town_kem_shards", "town_kem_amphora", "town_kem_grain", "town_kem_papyrus", "town_kem_fronds",
        "town_kem_drift", "town_kem_lotus", "town_kem_reed_mat", "town_kem_banner", "town_nif_footprints",
        "town_nif_woodchips", "town_nif_fishbones", "town_nif_ice_patch", "town_nif_straw", "town_nif_antler",
        "town_nif_shield", "town_nif_drift", "town_nif_pelt", "town_nif_icicles", "town_ew_cracks", "town_ew_rubble",
        "town_ew_puddle", "town_ew_wax", "town_ew_scorch", "town_ew_parchment", "town_ew_moss", "town_ew_banner",
        "town_ew_shield", "town_kem_awning_blue", "town_kem_awning_red", "town_kem_mosaic", "town_kem_pots",
        "town_ew_tapestry", "town_ew_rug", "town_roof_flat", "town_roof_edge_n", "town_roof_edge_s",
        "town_roof_edge_w", "town_roof_edge_e", "town_roof_nw", "town_roof_ne", "town_roof_sw", "town_roof_se"}},
  };
}

// Land gids lie below 16384.
constexpr size_t kGidBound = 16384;

// One bit per possible land gid, so a lookup costs the same however many rows the tables hold.
struct OwnedGids {
  std::bitset<kGidBound> bits;
};

// Filled once, on the first call, from the four tables. The tables are local statics of their own
// and none of them asks for ownership while being built, so this cannot run into its own
// initialization. A gid set twice is simply set: the animated gids are also in the single-tile
// runs, and overlapping ranges would merge without notice, so keeping ranges apart is up to the
// tables.
const OwnedGids& owned() {
  static const OwnedGids o = [] {
    OwnedGids s;
    // A gid outside the bound is dropped silently and would later count as not owned. A row at
    // 16384 or above therefore needs a larger kGidBound first.
    auto add = [&](int64_t g) {
      if (g >= 0 && static_cast<size_t>(g) < kGidBound) s.bits.set(static_cast<size_t>(g));
    };
    for (const LandTile& t : LandTileSets::tiles()) add(t.gid);
    for (const LandAnimatedTile& t : LandTileSets::animatedTiles()) add(t.gid);
    // Sheets and walls are listed by their first gid only, so the whole range from there has to be
    // marked.
    for (const LandBlobSheet& b : LandTileSets::blobSheets())
      for (int64_t i = 0; i < LandBlobSheet::kGidCount; ++i) add(b.baseGid + i);
    for (const LandBuildingWall& w : LandTileSets::buildingWalls())
      for (int64_t i = 0; i < LandBuildingWall::kGidCount; ++i) add(w.baseGid + i);
    return s;
  }();
  return o;
}

}  // namespace

// Rows come in the order of the runs, not sorted by gid, so a binary search by gid would fail. The
// vector is never changed after it is built, which keeps references and pointers into it valid
// until the program's statics are destroyed.
const std::vector<LandTile>& LandTileSets::tiles() {
  static const std::vector<LandTile> rows = [] {
    std::vector<LandTile> v;
    for (const Run& r : runs()) {
      // The counter starts afresh for each run, so lengthening one run never moves the gids of
      // another.
      int64_t gid = r.first;
      for (const std::string& key : r.keys)
        v.push_back({key, labelOf(key), gid++, std::string(r.folder) + "/" + imageOf(key)});
    }
    return v;
  }();
  return rows;
}

// Each gid here also has a single-tile row with its still image: 13030 is "JackOLantern.png" there
// and "JackOLanternAnim.png" here. The gids are written as numbers and do not follow the runs.
// Inserting a key at the front of the run at 14200 would move the elf lantern to 14211, while this
// table would still animate 14210.
const std::vector<LandAnimatedTile>& LandTileSets::animatedTiles() {
  static const std::vector<LandAnimatedTile> rows = [] {
    const std::string surface = "tileset/hallowmere/surface/", factions = "tileset/outdoors/factions/";
    return std::vector<LandAnimatedTile>{
        {13030, surface + "JackOLanternAnim.png", 0.18, 0x58FF9628u, 2.2},
        {13031, surface + "JackOLanternGrinAnim.png", 0.21, 0x58FF9628u, 2.2},
        {13032, surface + "CandlesAnim.png", 0.16, 0x44FFC46Eu, 1.6},
        {13033, surface + "CauldronAnim.png", 0.24, 0x4C5AE68Cu, 1.8},
        {13034, surface + "StreetLampHeadAnim.png", 0.2, 0x58FFBE50u, 2.8},
        {13035, surface + "LighthouseLampWAnim.png", 0.35, 0x5878FFB4u, 3.5},
        {13036, surface + "LighthouseLampEAnim.png", 0.35, 0x5878FFB4u, 3.5},
        {14210, factions + "ElfLanternAnim.png", 0.22, 0x58FFDC8Cu, 2.8},
        {14247, factions + "GobBrazierAnim.png", 0.16, 0x60FF9628u, 2.8},
        {14222, factions + "GobBonfireAnim.png", 0.14, 0x68FF9628u, 3.6},
        {14243, factions + "GobSpitAnim.png", 0.18, 0x48FF8A28u, 1.8},
        {14232, factions + "ElfWindowAnim.png", 0.4, 0x40FFD282u, 1.8},
        {14233, factions + "GobWindowAnim.png", 0.3, 0x40FF8A28u, 1.6},
        {14206, factions + "ElfFountain00Anim.png", 0.2, 0, 0},
        {14207, factions + "ElfFountain10Anim.png", 0.2, 0, 0},
        {14208, factions + "ElfFountain01Anim.png", 0.2, 0, 0},
        {14209, factions + "ElfFountain11Anim.png", 0.2, 0, 0},
        {14310, factions + "GobCauldronAnim.png", 0.18, 0x48FF8A28u, 1.8},
    };
  }();
  return rows;
}

// The layer is stated for each sheet rather than derived from its key; the bog water is the only
// sheet on "water". Base gids must leave room for a whole sheet. The closest neighbours, such as
// 13130 and 13185, lie 55 apart, so a sheet of more than 55 gids would run into the next one.
const std::vector<LandBlobSheet>& LandTileSets::blobSheets() {
  static const std::vector<LandBlobSheet> rows = [] {
    // A short form of a sheet row: the image has neither folder nor extension, because both are
    // added when the final row is built.
    struct Row {
      const char* key;
      int64_t base;
      const char* layer;
      const char* image;
      const char* label;  // nullptr: from the key
    };
    const std::pair<const char*, std::vector<Row>> groups[] = {
        {"tileset/outdoors/egyptian_ruins/",
         {{"kemet_dune_tile", 7130, "ground", "KemetDuneTile", "Kemet dune swell"},
          {"kemet_dune_wall", 7190, "obstacles", "KemetDuneWall", nullptr},
          {"kemet_tomb_wall", 7250, "obstacles", "KemetTombWall", nullptr},
          {"kemet_oasis_grass", 7310, "ground", "KemetOasisGrass", nullptr},
          {"kemet_cliff_wall", 7370, "obstacles", "KemetCliffWall", nullptr}}},
        {"tileset/outdoors/niflheim/",
         {{"niflheim_snow_drift", 7450, "ground", "SnowDrift", nullptr},
          {"niflheim_glacier_wall", 7510, "obstacles", "GlacierWall", nullptr},
          {"niflheim_granite_cliff", 7570, "obstacles", "GraniteCliff", nullptr},
          {"niflheim_tundra_moss", 7630, "ground", "TundraMoss", nullptr},
          {"niflheim_lake_ice", 7690, "ground", "LakeIce", nullptr}}},
        {"tileset/hallowmere/surface/",
         {{"hallowmere_pumpkin_field", 13130, "ground", "PumpkinField", nullptr},
          {"hallowmere_bog_water", 13185, "water", "BogWater", "Hallowmere bog water"},
          {"hallowmere_fog_bank", 13240, "ground", "FogBank", nullptr},
          {"hallowmere_grave_soil", 14000, "ground", "GraveSoil", nullptr},
          {"hallowmere_moor_cliff", 14055, "obstacles", "MoorCliff", nullptr}}},
        {"tileset/hallowmere/under/",
         {{"hallow_barrow_wall", 13370, "obstacles", "BarrowWall", nullptr},
          {"hallow_crypt_wall", 13425, "obstacles", "CryptWall", nullptr},
          {"hallow_ossuary_wall", 13480, "obstacles", "OssuaryWall", nullptr},
          {"hallow_necropolis_wall", 13535, "obstacles", "NecropolisWall", nullptr},
          {"hallow_hollow_ice_wall", 13590, "obstacles", "HollowIceWall", "Hollow Court ice wall"},
          {"hallow_rime_frost", 13645, "ground", "RimeFrost", nullptr}}},
        {"tileset/hallowmere/upper/",
         {{"hallowmere_upper_tor_cliff", 13760, "obstacles", "TorCliff", nullptr},
          {"hallowmere_upper_heather_patch", 13820, "ground", "HeatherPatch", "Hallowmere storm heather on slate"},
          {"hallowmere_upper_rain_pool", 13880, "ground", "RainPool", nullptr},
          {"hallowmere_upper_sky_chasm", 13940, "obstacles", "SkyChasm", nullptr}}},
    };
    // The fields change order here: a short row has base, layer, image, label after its key, the
    // final row label, base, path, layer. Without a label of its own, "niflheim_snow_drift" is
    // shown as "Snow drift"; the bog water sets one because its key would give only "Bog water".
    std::vector<LandBlobSheet> v;
    for (const auto& [folder, list] : groups)
      for (const Row& r : list)
        v.push_back({r.key, r.label ? r.label : labelOf(r.key), r.base, std::string(folder) + r.image + ".png",
                     r.layer});
    return v;
  }();
  return rows;
}

// Labels and paths are written out in full here, since a label such as "Silvermere wall" cannot be
// derived from the key "faction_elven_wall". The bases 13100 and 13113 lie 13 apart, and the
// window face tile follows at 13126, so a wall of more than 13 gids would overlap its neighbour.
const std::vector<LandBuildingWall>& LandTileSets::buildingWalls() {
  static const std::vector<LandBuildingWall> rows{
      {"timber_wall", "Timber wall", 7810, "tileset/TimberWall.png"},
      {"hallowmere_half_timber_wall", "Hallowmere half-timber wall", 13100,
       "tileset/hallowmere/surface/HalfTimberWall.png"},
      {"hallowmere_cemetery_wall", "Hallowmere cemetery wall", 13113, "tileset/hallowmere/surface/CemeteryWall.png"},
      {"hallowmere_upper_abbey_wall", "Abbey wall", 13740, "tileset/hallowmere/upper/AbbeyWall.png"},
      {"faction_elven_wall", "Silvermere wall", 14260, "tileset/outdoors/factions/ElvenWall.png"},
      {"faction_goblin_wall", "Grukmar stockade", 14280, "tileset/outdoors/factions/GoblinWall.png"},
  };
  return rows;
}

// Accepts any number. The range checks must come before the lookup, because a negative gid would
// turn into a huge index and bitset::test throws std::out_of_range for an index past its end. The
// lowest gid in the tables is 7122, so 7121 gives false and 7122 gives true.
bool LandTileSets::ownsGid(int64_t gid) {
  return gid >= 0 && static_cast<size_t>(gid) < kGidBound && owned().bits.test(static_cast<size_t>(gid));
}

// Returns nullptr for a gid without an animation, which includes most land tiles, such as 13000;
// callers must check before use. A found pointer refers to the shared table, so it stays usable
// after the call and must not be deleted.
const LandAnimatedTile* LandTileSets::animatedTileFor(int64_t gid) {
  // Eighteen rows: a scan is cheaper than a map.
  for (const LandAnimatedTile& t : animatedTiles())
    if (t.gid == gid) return &t;
  return nullptr;
}

}  // namespace vorthune
