/*
 * Builds the fixed table of biome themes and answers lookups over it by theme id, by gid and as
 * one flat list of image paths. make turns each row of buildThemes into a BiomeTileTheme, and
 * themes() keeps the result. proceduralSets then folds the theme lists, the default floors and the
 * north-sea gids into one walkable and one blocking bitset. Both structures are built on first use
 * and not changed afterwards, so callers need no set-up call.
 */
#include "dungeon/biome_tiles.h"

#include <algorithm>
#include <bitset>
#include <initializer_list>

#include "dungeon/tile_ids.h"

namespace vorthune {
namespace {

using Gids = std::vector<int64_t>;

// Expands inclusive runs into single gids in the order given: {{3301, 3303}, {3310, 3311}} becomes
// 3301, 3302, 3303, 3310, 3311. A run whose end lies below its start adds nothing.
Gids span(std::initializer_list<std::pair<int64_t, int64_t>> runs) {
  Gids out;
  for (auto [lo, hi] : runs)
    for (int64_t g = lo; g <= hi; ++g) out.push_back(g);
  return out;
}

struct Asset {
  int64_t gid;
  const char* name;  // file stem inside the theme folder, or a full path
};

// Fills one theme and resolves its image paths. The gid lists and the asset table are separate
// arguments and are not matched against each other, so a gid added to a list needs its own asset
// entry too.
BiomeTileTheme make(std::string id, int64_t floor, std::optional<int64_t> accent, int64_t wall, Gids decor,
                    Gids blocking, std::initializer_list<Asset> assets, Gids groundAdd = {}, Gids overlayAdd = {}) {
  BiomeTileTheme t;
  t.id = std::move(id);
  t.floorGid = floor;
  t.accentFloorGid = accent;
  t.wallGid = wall;
  t.decorGids = std::move(decor);
  t.blockingDecorGids = std::move(blocking);
  t.groundAdditionGids = std::move(groundAdd);
  t.overlayAdditionGids = std::move(overlayAdd);
  for (const Asset& a : assets) {
    std::string_view name(a.name);
    // A name with a slash is taken as a finished path, which lets a theme borrow an image from
    // another folder. Without one it is a stem, so geode in crystal becomes
    // tileset/crystal/geode.png. The folder comes from t.id because id has already been moved
    // from.
    t.assetPaths.emplace_back(a.gid, name.find('/') != std::string_view::npos
                                         ? std::string(name)
                                         : "tileset/" + t.id + "/" + std::string(name) + ".png");
  }
  return t;
}

// Rows read id, floor, accent, wall, decor, blocking decor, images. A plain brace list names
// single gids while span takes first and last, so {3430, 3431} is two gids and span({{3440,
// 3443}}) is four. The themes' gid ranges do not overlap, which lets the merged sets answer for a
// gid without knowing its theme.
std::vector<BiomeTileTheme> buildThemes() {
  constexpr std::nullopt_t none = std::nullopt;
  std::vector<BiomeTileTheme> v;
  v.push_back(make("crystal", 3300, none, 3304, span({{3301, 3303}, {3310, 3311}}), {},
                   {{3300, "crystal_floor"}, {3301, "crystal_cyan"}, {3302, "crystal_pink"}, {3303, "crystal_violet"},
                    {3304, "crystal_wall_c"}, {3310, "geode"}, {3311, "obsidian_shard"}}));
  v.push_back(make("dark_citadel", 3330, none, 3331, span({{3340, 3343}}), {3350},
                   {{3330, "flagstone"}, {3331, "citadel_wall_c"}, {3340, "banner"}, {3341, "candelabra"},
                    {3342, "chain"}, {3343, "rune_stone"}, {3350, "iron_spike"}}));
  v.push_back(make("dragon_wasteland", 3360, none, 3362, span({{3361, 3361}, {3370, 3372}}), {3380, 3381},
                   {{3360, "scorched_earth"}, {3361, "ash_pile"}, {3362, "scale_wall_c"}, {3370, "vyre"},
                    {3371, "gold_scrap"}, {3372, "egg"}, {3380, "dragon_skull"}, {3381, "ribcage"}}));
  // This row has an accent floor, 3391, which is walkable like the main floor. The empty blocking
  // list makes forestTreeTiles fall back to the wall gid, 3392.
  v.push_back(make("elvish_forest", 3390, 3391, 3392, span({{3400, 3406}}), {},
                   {{3390, "grass"}, {3391, "grass_leaves"}, {3392, "tree_wall_c"}, {3400, "fern"},
                    {3401, "flower_blue"}, {3402, "flower_pink"}, {3403, "moss_patch"}, {3404, "mushroom_red"},
                    {3405, "mushroom_spot"}, {3406, "sapling"}}));
  v.push_back(make("graveyard", 3420, none, 3421, {3430, 3431}, span({{3440, 3443}}),
                   {{3420, "dead_grass"}, {3421, "grave_wall_c"}, {3430, "weeds"}, {3431, "bone_pile"},
                    {3440, "tombstone"}, {3441, "dead_tree"}, {3442, "skull"}, {3443, "iron_spike"}}));
  v.push_back(make("ice", 3450, none, 3451, span({{3460, 3462}}), {3470},
                   {{3450, "ice_floor"}, {3451, "ice_wall_c"}, {3460, "ice_shard"}, {3461, "ice_crystal"},
                    {3462, "frozen_bush"}, {3470, "ice_block"}}));
  v.push_back(make("lava", 3480, none, 3482, span({{3481, 3481}, {3490, 3492}}), {3500},
                   {{3480, "basalt"}, {3481, "ash_pile"}, {3482, "lava_rock_wall_c"}, {3490, "vyre"},
                    {3491, "obsidian_shard"}, {3492, "gold_scrap"}, {3500, "lava_vent"}}));
  v.push_back(make("snow", 3510, none, 3511, span({{3520, 3524}}), {},
                   {{3510, "snow"}, {3511, "snow_wall_c"}, {3520, "pebbles"}, {3521, "pine"}, {3522, "snow_mound"},
                    {3523, "frozen_bush"}, {3524, "ice_shard"}}));
  v.push_back(make("underworld_necromancer", 3540, none, 3541, span({{3550, 3553}}), {3560, 3561},
                   {{3540, "ashen_floor"}, {3541, "bone_wall_c"}, {3550, "cave_mushroom"}, {3551, "purple_candle"},
                    {3552, "rune_stone"}, {3553, "bone_pile"}, {3560, "tombstone"}, {3561, "skull"}}));
  v.push_back(make("cave", 3570, none, 3573, {3571, 3572, 3580, 3581}, {3590, 3591},
                   {{3570, "stone_floor"}, {3571, "pebbles"}, {3572, "moss_patch"}, {3573, "rock_wall_c"},
                    {3580, "cave_crystal"}, {3581, "cave_mushroom"}, {3590, "stalagmite"}, {3591, "stalagmite_2"}}));
  // The blocking pine, 3613, sits inside the decor numbers, so the decor is listed gid by gid; a
  // span from 3610 to 3614 would make it walkable decor as well. The role belongs to the gid and
  // not to the picture name: pine in snow, 3521, is walkable.
  v.push_back(make("whispering_pines", 3600, none, 3601, {3610, 3611, 3612, 3614}, {3613},
                   {{3600, "grass"}, {3601, "bark_wall_c"}, {3610, "fallen_leaves"}, {3611, "moss_patch"},
                    {3612, "needles"}, {3613, "pine"}, {3614, "sapling"}}));
  v.push_back(make("rustroot_mines", 3620, none, 3621, span({{3630, 3633}}), {3638},
                   {{3620, "stone_floor"}, {3621, "iron_wall_c"}, {3630, "pebbles"}, {3631, "ore_scrap"},
                    {3632, "chain"}, {3633, "ash_pile"}, {3638, "iron_spike"}}));
  v.push_back(make("petalsfall_shrine", 3640, none, 3641, span({{3650, 3654}}), {},
                   {{3640, "flagstone"}, {3641, "shrine_wall_c"}, {3650, "petals"}, {3651, "candle"},
                    {3652, "banner"}, {3653, "rune_stone"}, {3654, "candelabra"}}));
  v.push_back(make("scalefen_bog", 3660, none, 3661, span({{3670, 3673}}), {3678},
                   {{3660, "mud"}, {3661, "root_wall_c"}, {3670, "moss_patch"}, {3671, "reeds"}, {3672, "mushroom"},
                    {3673, "bone_pile"}, {3678, "skull"}}));
  v.push_back(make("thunderhead_cliffs", 3680, none, 3681, span({{3690, 3694}}), {},
                   {{3680, "basalt"}, {3681, "cliff_wall_c"}, {3690, "pebbles"}, {3691, "vyre"}, {3692, "ice_shard"},
                    {3693, "obsidian_shard"}, {3694, "sparks"}}));
  v.push_back(make("sunforge_caldera", 3700, none, 3701, span({{3710, 3714}}), {},
                   {{3700, "scorched_earth"}, {3701, "lava_rock_wall_c"}, {3710, "ash_pile"}, {3711, "vyre"},
                    {3712, "obsidian_shard"}, {3713, "gold_scrap"}, {3714, "ore_scrap"}}));
  v.push_back(make("moonshadow_glen", 3720, none, 3721, span({{3730, 3734}}), {},
                   {{3720, "dark_grass"}, {3721, "tree_wall_c"}, {3730, "fern"}, {3731, "flower_blue"},
                    {3732, "glow_mushroom"}, {3733, "moss_patch"}, {3734, "sapling"}}));
  v.push_back(make("gearhall_depths", 3740, none, 3741, span({{3750, 3753}}), {3758},
                   {{3740, "flagstone"}, {3741, "citadel_wall_c"}, {3750, "chain"}, {3751, "rune_stone"},
                    {3752, "gold_scrap"}, {3753, "candelabra"}, {3758, "iron_spike"}}));
  v.push_back(make("thornwild_glade", 3760, none, 3761, span({{3770, 3774}}), {},
                   {{3760, "grass"}, {3761, "tree_wall_c"}, {3770, "fern"}, {3771, "flower_blue"},
                    {3772, "flower_pink"}, {3773, "moss_patch"}, {3774, "thorny_sapling"}}));
  v.push_back(make("coilvine_jungle", 3780, none, 3781, span({{3790, 3794}}), {},
                   {{3780, "grass"}, {3781, "tree_wall_c"}, {3790, "fallen_leaves"}, {3791, "fern"},
                    {3792, "moss_patch"}, {3793, "mushroom_red"}, {3794, "sapling"}}));
  v.push_back(make("vyreperch_crater", 3800, none, 3801, span({{3810, 3812}}), {3818, 3819},
                   {{3800, "scorched_earth"}, {3801, "scale_wall_c"}, {3810, "ash_pile"}, {3811, "vyre"},
                    {3812, "gold_scrap"}, {3818, "dragon_skull"}, {3819, "ribcage"}}));
  // The one row with additions: _scatterBiomeAdditions puts 3830 and 3831 in the item layer, where
  // they block, and 3833 and 3834 in the overlay layer, where they stay walkable. Two images come
  // from the underwater folder by full path.
  v.push_back(make("hadal_trench", 3820, none, 3821, {3832}, {},
                   {{3820, "dark_sand"}, {3821, "boulder_wall_c"}, {3830, "anemone"},
                    {3831, "tileset/underwater/coral_rubble.png"}, {3832, "glow_mushroom"}, {3833, "moss_patch"},
                    {3834, "tileset/underwater/seaweed_kelp.png"}},
                   {3830, 3831}, {3833, 3834}));
  v.push_back(make("starlit_sanctum", 3840, none, 3841, span({{3850, 3853}}), {},
                   {{3840, "crystal_floor"}, {3841, "crystal_wall_c"}, {3850, "crystal_cyan"}, {3851, "crystal_pink"},
                    {3852, "geode"}, {3853, "ice_shard"}}));
  v.push_back(make("gilded_throne_vault", 3860, none, 3861, span({{3870, 3873}}), {3878},
                   {{3860, "flagstone"}, {3861, "citadel_wall_c"}, {3870, "banner"}, {3871, "candelabra"},
                    {3872, "gold_scrap"}, {3873, "rune_stone"}, {3878, "iron_spike"}}));
  v.push_back(make("voidglass_chasm", 3880, none, 3881, span({{3890, 3894}}), {},
                   {{3880, "rift_floor"}, {3881, "void_wall_c"}, {3890, "pebbles"}, {3891, "obsidian_shard"},
                    {3892, "geode"}, {3893, "vyre"}, {3894, "crystal_violet"}}));
  v.push_back(make("egyptian_ruins", 3895, none, 3896, {3897, 3898}, {3899},
                   {{3895, "sandstone"}, {3896, "sandstone_wall_c"}, {3897, "hieroglyph"}, {3898, "gold_scrap"},
                    {3899, "obelisk"}}));
  v.push_back(make("warped_forest", 6520, 6521, 6522, span({{6530, 6533}}), {6538},
                   {{6520, "nylium"}, {6521, "wart"}, {6522, "fungus_wall_c"}, {6530, "twisting_vines"},
                    {6531, "warped_fungus"}, {6532, "shroomlight"}, {6533, "wart"}, {6538, "warped_stem"}}));
  v.push_back(make("occultist", 6660, 6661, 6662, span({{6670, 6673}}), {6678},
                   {{6660, "ashen_marble"}, {6661, "ossuary"}, {6662, "ornament_wall_c"}, {6670, "ritual_drapery"},
                    {6671, "bone_filigree"}, {6672, "purple_candle"}, {6673, "ossuary"}, {6678, "bone_pillar"}}));
  return v;
}

// Every gid of both sets lies below this bound, so a bitset answers in O(1).
constexpr size_t kBiomeGidBound = 8192;

struct ProceduralSets {
  std::bitset<kBiomeGidBound> walk, blocking;
};

const ProceduralSets& proceduralSets() {
  // The lambda runs once, on the first call, and C++ makes other threads wait for it. It calls
  // themes(), so building the themes must not call back in here.
  static const ProceduralSets sets = [] {
    ProceduralSets s;
    auto add = [](std::bitset<kBiomeGidBound>& b, int64_t g) {
      // A gid outside 0 to 8191 is dropped without an error and later tests as absent, so a theme
      // with larger gids needs a larger bound. The highest in the table is 6678.
      if (g >= 0 && static_cast<size_t>(g) < kBiomeGidBound) b.set(static_cast<size_t>(g));
    };
    // Neither the default floors nor the north-sea tiles have a row in the table, as
    // TilePalette::forClass picks them apart from the themes, so they are added by hand.
    add(s.walk, DungeonTiles::kDefaultFloor);
    add(s.walk, DungeonTiles::kDefaultAccentFloor);
    add(s.walk, NorthSeaTiles::kFloor);
    for (int64_t g : NorthSeaTiles::kWalkableDecor) add(s.walk, g);
    for (int64_t g : NorthSeaTiles::blockingCoral) add(s.blocking, g);
    for (const BiomeTileTheme& t : BiomeTiles::themes()) {
      add(s.walk, t.floorGid);
      if (t.accentFloorGid) add(s.walk, *t.accentFloorGid);
      for (int64_t g : t.decorGids) add(s.walk, g);
      for (int64_t g : t.overlayAdditionGids) add(s.walk, g);
      for (int64_t g : t.blockingDecorGids) add(s.blocking, g);
      // Ground additions count as blocking whatever their name suggests: they are placed as items,
      // and _generatorCellOpen tests items against this set. Wall gids are added to neither set.
      for (int64_t g : t.groundAdditionGids) add(s.blocking, g);
    }
    return s;
  }();
  return sets;
}

bool inSet(const std::bitset<kBiomeGidBound>& b, int64_t g) {
  // The range check comes first because bitset::test throws for a position past its end, and a
  // negative gid would turn into a huge one.
  return g >= 0 && static_cast<size_t>(g) < kBiomeGidBound && b.test(static_cast<size_t>(g));
}

}  // namespace

// Returns one shared table built on the first call. It is not resized afterwards, so the pointers
// from theme(), one of which a TilePalette keeps, stay valid while the program runs.
const std::vector<BiomeTileTheme>& BiomeTiles::themes() {
  static const std::vector<BiomeTileTheme> themes = buildThemes();
  return themes;
}

// Compares ids exactly. No id and an unknown id both give null, which TilePalette::forClass
// answers with its default palette.
const BiomeTileTheme* BiomeTiles::theme(std::optional<std::string_view> id) {
  if (!id) return nullptr;
  for (const BiomeTileTheme& t : themes())
    if (t.id == *id) return &t;
  return nullptr;
}

// Scans the rows and knows decor only: 3301 gives true, but the crystal floor 3300 gives false,
// although isProceduralWalkGid accepts it.
bool BiomeTiles::isWalkableDecor(int64_t gid) {
  for (const BiomeTileTheme& t : themes()) {
    if (std::find(t.decorGids.begin(), t.decorGids.end(), gid) != t.decorGids.end()) return true;
    if (std::find(t.overlayAdditionGids.begin(), t.overlayAdditionGids.end(), gid) != t.overlayAdditionGids.end())
      return true;
  }
  return false;
}

// Builds a new list of copies on each call and keeps repeats: wart in warped_forest appears twice,
// under 6521 and 6533.
std::vector<std::pair<int64_t, std::string>> BiomeTiles::allAssetPaths() {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const BiomeTileTheme& t : themes()) out.insert(out.end(), t.assetPaths.begin(), t.assetPaths.end());
  return out;
}

bool isProceduralWalkGid(int64_t gid) { return inSet(proceduralSets().walk, gid); }
// Covers themed blocking decor, ground additions and north-sea corals but no theme walls, so a
// false answer does not mean the cell is open.
bool isProceduralBlockingDecorGid(int64_t gid) { return inSet(proceduralSets().blocking, gid); }

}  // namespace vorthune
