#pragma once
// Image paths and geometries the game fixes, for the tables the generator
// cannot read from game/: the client's tables live beside the engine, which a
// build tool does not link (tile set sources, world tiles, weapon sheets,
// currency strips), and some owners have no table yet (title scene, wings,
// critters, spell art). Header-only: the bundle test checks these copies
// against the client's tables. Simulation tables (biomes, land sets,
// autotiles, stairs, gear atlases, pets, character piece sets) are read from
// game/ directly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/items/wing_sheets.h"

namespace assetgen::fixed {

struct IdPath {
  int64_t id;
  std::string_view path;
};

// World tiles of the tile set, in registration order (a path may repeat).
inline constexpr IdPath kWorldTiles[] = {
    {6100, "world/wall_torch.png"},        {6103, "world/wall_torch_left.png"},
    {6104, "world/wall_torch_right.png"},  {6101, "world/doors_closed.png"},
    {6102, "world/doors_open.png"},        {6112, "world/doors_closed.png"},
    {6113, "world/doors_open.png"},        {6105, "world/wooden_sign_front.png"},
    {6106, "world/wooden_sign_back.png"},  {6107, "world/wooden_sign_left.png"},
    {6108, "world/wooden_sign_right.png"}, {6109, "world/stash.png"},
    {6114, "world/offer_altair.png"},      {6115, "world/summon_altair.png"},
    {6116, "world/vine_wand.png"},         {6110, "world/non_pvp_ground.png"},
    {6111, "tileset/outdoors/bridge/wooden_bridge_rope_barrier_horizontal.png"},
};
// Animated world tiles: strips of 16x16 frames.
inline constexpr std::string_view kTorchStrips[] = {"world/wall_torch.png", "world/wall_torch_left.png",
                                                    "world/wall_torch_right.png"};
inline constexpr std::string_view kPortal = "world/portal.png";
// A fallen player, drawn at the actor's size where it died.
inline constexpr std::string_view kPlayerCorpse = "world/player_corpse.png";

enum class Source { image, blob, strip, sheet };
struct SourceRow {
  int64_t id;
  Source kind;
  std::string_view path;
  int cols = 1, rows = 1, rowOffset = 0;  // sheets only
};
// The outdoor and land sheet table without the land rows (those come from
// the land tile tables) and without the three water frames (below).
inline constexpr SourceRow kOutdoorSources[] = {
    {3900, Source::image, "tileset/outdoors/dirt/DirtTile.png"},
    {3901, Source::image, "tileset/outdoors/mud/MudFill.png"},
    {3902, Source::image, "tileset/outdoors/volcano_ash/VolcanoAshFill.png"},
    {3910, Source::blob, "tileset/outdoors/grass/GrassTile.png"},
    {5980, Source::blob, "tileset/outdoors/mud/MudTile.png"},
    {6160, Source::blob, "tileset/outdoors/volcano_ash/VolcanoAshTile.png"},
    {5800, Source::blob, "tileset/outdoors/water/WaterTile.png"},
    {6960, Source::blob, "tileset/outdoors/water/RedWaterTile.png"},
    {3970, Source::blob, "tileset/outdoors/grass/GrassWall.png"},
    {4030, Source::blob, "tileset/outdoors/walls/RockWall.png"},
    {6040, Source::blob, "tileset/outdoors/mud/MudWall.png"},
    {6220, Source::blob, "tileset/outdoors/volcano_ash/VolcanoAshWall.png"},
    {6280, Source::blob, "tileset/outdoors/fairy_land/FairyLandTile.png"},
    {3903, Source::image, "tileset/outdoors/fairy_land/FairyLandFill.png"},
    {6340, Source::blob, "tileset/outdoors/fairy_land/FairyLandWall.png"},
    {6400, Source::blob, "tileset/outdoors/warped_forest/WarpedForestTile.png"},
    {3904, Source::image, "tileset/outdoors/warped_forest/WarpedForestFill.png"},
    {6460, Source::blob, "tileset/outdoors/warped_forest/WarpedForestWall.png"},
    {6540, Source::blob, "tileset/outdoors/occultist/OccultistTile.png"},
    {3905, Source::image, "tileset/outdoors/occultist/OccultistFill.png"},
    {6600, Source::blob, "tileset/outdoors/occultist/OccultistWall.png"},
    {3906, Source::image, "tileset/outdoors/deep_sea/DeepSeaFill.png"},
    {6680, Source::blob, "tileset/outdoors/deep_sea/DeepSeaTile.png"},
    {6740, Source::blob, "tileset/outdoors/deep_sea/DeepSeaWall.png"},
    {3907, Source::image, "tileset/outdoors/lava/LavaFill.png"},
    {6800, Source::blob, "tileset/outdoors/lava/LavaTile.png"},
    {6860, Source::blob, "tileset/outdoors/lava/LavaWall.png"},
    {6920, Source::image, "tileset/outdoors/bridge/wooden_bridge.png"},
    {7120, Source::image, "tileset/outdoors/egyptian_ruins/SandstonePlaza.png"},
    {7121, Source::image, "tileset/outdoors/egyptian_ruins/DesertPalm.png"},
    {6921, Source::image, "tileset/outdoors/bridge/jungle_hanging_bridge.png"},
    {6922, Source::image, "tileset/outdoors/bridge/jungle_hanging_bridge_horizontal.png"},
    {6950, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_vertical.png"},
    {6951, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_horizontal.png"},
    {6952, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_edge_left.png"},
    {6953, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_edge_right.png"},
    {6954, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_edge_top.png"},
    {6955, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_edge_bottom.png"},
    {6956, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_corner_nw.png"},
    {6957, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_corner_ne.png"},
    {6958, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_corner_sw.png"},
    {6959, Source::image, "tileset/outdoors/wooden_counter/wooden_counter_corner_se.png"},
    {6930, Source::sheet, "tileset/epic_holy_forge_64.png", 4, 4},
    {5860, Source::strip, "tileset/DungeonWall.png"},
    {5920, Source::strip, "tileset/CastleWall.png"},
    {7100, Source::strip, "tileset/EgyptianWall.png"},
    {4090, Source::sheet, "tileset/outdoors/decor/RockCliff.png", 3, 6},
    {4110, Source::sheet, "tileset/outdoors/decor/fence.png", 4, 5},
    {4130, Source::sheet, "tileset/outdoors/decor/FlowerAndGrass.png", 9, 6},
    {4200, Source::sheet, "tileset/outdoors/decor/stone and bush.png", 37, 26},
    {5200, Source::sheet, "tileset/outdoors/decor/Giant_Tree.png", 26, 23, 1},
    {20000, Source::sheet, "tileset/outdoors/decor/Ship.png", 27, 23},
};
inline constexpr std::string_view kWaterFrames[] = {"tileset/outdoors/water/WaterTile_f1.png",
                                                    "tileset/outdoors/water/WaterTile_f2.png",
                                                    "tileset/outdoors/water/WaterTile_f3.png"};
inline constexpr std::string_view kDungeonSheet = "tileset/dungeon_tileset.png";
inline constexpr int kDungeonCols = 32, kDungeonRows = 62;
// Dungeon sheet cells (column, row) of the potion flasks 288..291.
struct Cell {
  int64_t id;
  int col, row;
};
inline constexpr Cell kPotionCells[] = {{288, 18, 22}, {289, 19, 22}, {290, 18, 21}, {291, 19, 21}};

inline constexpr std::string_view kWeaponSheets[8] = {
    "weapons/sheets/wood-weapons.png",         "weapons/sheets/rust-steel-weapons.png",
    "weapons/sheets/copper-weapons.png",       "weapons/sheets/steel-weapons.png",
    "weapons/sheets/gold-weapons.png",         "weapons/sheets/royal-steel-weapons.png",
    "weapons/sheets/light-emerald-weapons.png", "weapons/sheets/emerald-weapons.png"};
inline constexpr int kWeaponSheetCols = 24, kWeaponSheetRows = 20;

struct AtlasRows {
  std::string_view path;
  int rows;
};
inline constexpr int kAtlasCols = 30;
inline constexpr AtlasRows kAtlases[] = {{"atlases/breastplates.png", 38},
                                         {"atlases/headgear.png", 48},
                                         {"atlases/trousers.png", 24},
                                         {"atlases/boots.png", 16}};

struct Strip {
  std::string_view path;
  int frameW, frameH, frames, rows = 1;
};
inline constexpr Strip kCurrencyStrips[] = {{"animations/currency/gold.png", 16, 16, 6},
                                            {"animations/currency/platinum.png", 16, 16, 6},
                                            {"animations/currency/crystal.png", 16, 16, 6},
                                            {"animations/currency/vyre_coin.png", 16, 16, 4}};

struct Picture {
  std::string_view path;
  int w, h;
};
// Title layers in the 1280x720 design space: sky, clouds band, ridge from
// y 160, dragon in its 118x106 area, cinder masks, and the still landscape.
inline constexpr Picture kTitleSky{"ui/title_sky.webp", 1280, 720};
inline constexpr Picture kTitleClouds{"ui/title_clouds.webp", 1280, 336};
inline constexpr Picture kTitleRidge{"ui/title_ridge.webp", 1280, 560};
inline constexpr Picture kTitleDragon{"ui/title_dragon.webp", 118, 106};
inline constexpr Picture kTitleCinders{"ui/title_vyres.png", 200, 140};
inline constexpr Picture kTitleStill{"ui/vorthune_welcome_landscape.webp", 1280, 720};

// Character sheets: one row of 16x32 frames; every sheet we draw has nine.
inline constexpr int kCharFrames = 9;
// Armour layer and chest layer tables written beside their sheets.
inline constexpr std::string_view kArmorLayerTable = "animations/layers/items/items.json";
inline constexpr std::string_view kArmorLayerDir = "animations/layers/items/";
inline constexpr std::string_view kChestLayerTable = "animations/layers/chest/chest_layers.json";
inline constexpr std::string_view kChestLayerDir = "animations/layers/chest/";

// The wing sheets live with the game's item tables (the worn-gear look names them too).
inline constexpr const auto& kWings = vorthune::items::kWingSheets;
inline constexpr int kWingFrameW = vorthune::items::kWingFrameWidth, kWingFrameH = vorthune::items::kWingFrameHeight,
                     kWingFrames = vorthune::items::kWingFrameCount;

// Pet strips (paths and frame sizes come from the pet catalogue): four frames.
inline constexpr int kPetFrames = 4;
// Critter sheets: frames across, colour variants down.
inline constexpr Strip kCritters[] = {{"critters/frog.png", 8, 7, 3, 1},       {"critters/bird.png", 13, 8, 3, 1},
                                      {"critters/fox.png", 14, 10, 5, 1},      {"critters/salamander.png", 14, 8, 4, 1},
                                      {"critters/butterfly.png", 5, 5, 3, 3},  {"critters/cat.png", 14, 9, 5, 1}};

// Spell icons of the built-in spell table (16x16), in table order without repeats,
// then the pictures a spell is shown under by a tree variant.
inline constexpr std::string_view kSpellIcons[] = {
    "spells/spell_light_healing.png",    "spells/spell_heavy_magic_missile.png", "spells/spell_great_fireball.png",
    "spells/spell_sudden_death.png",     "spells/spell_haste.png",              "spells/spell_strong_haste.png",
    "spells/spell_great_light.png",      "spells/spell_chain_lightning.png",    "spells/spell_lightning.png",
    "spells/spell_life_drain.png",       "spells/spell_force_of_nature.png",    "spells/spell_hailstorm.png",
    "spells/spell_rock_throw.png",       "spells/spell_heavy_fire_missile.png", "spells/spell_heavy_ice_missile.png",
    "spells/spell_heavy_earth_missile.png", "spells/spell_heavy_blood_missile.png",
    "spells/spell_heavy_death_missile.png", "spells/spell_heavy_stone_missile.png",
    "spells/spell_great_iceball.png",    "spells/spell_great_thunderball.png",  "spells/spell_great_earthball.png",
    "spells/spell_great_bloodball.png",  "spells/spell_great_deathball.png",    "spells/spell_great_stoneball.png",
    "spells/spell_death_wave.png",       "spells/spell_ice_wave.png",           "spells/spell_flash_wave.png",
    "spells/spell_inferno.png",          "spells/spell_magic_shield.png",       "spells/spell_night_dash.png",
    "spells/spell_stalk.png",            "spells/spell_friend_healing.png",     "spells/spell_breath_of_forest.png",
    "spells/spell_wild_growth.png",      "spells/spell_revive.png",             "spells/spell_deny_death.png",
    "spells/spell_challenge.png",        "spells/spell_perseverance.png",       "spells/spell_stone_skin.png",
    "spells/spell_extraction.png",       "spells/spell_great_blood_bath.png",   "spells/spell_blood_missile.png",
    "spells/spell_blood_aura.png",       "spells/spell_shuriken_throw.png",     "spells/spell_ice_arrow.png",
    "spells/spell_leap.png",             "spells/spell_ground_slam.png",        "spells/spell_enemy_pull.png",
    "spells/spell_enemy_push.png",       "spells/spell_conjure_arrows.png",     "spells/spell_double_hit.png",
    "spells/spell_scorching_earth.png",  "spells/spell_mana_drain_icon.png",    "spells/spell_rain_of_arrows.png",
    "spells/spell_consume_soul.png",     "spells/spell_frozen_ground.png",      "spells/spell_magic_wall.png",
    "spells/spell_fire_pillar.png",      "spells/spell_final_trap.png",         "weapons/icons/arrow_air.png",
    "runes/rune_magic_wall.png",
    // The magic shield as its two tree variants show it.
    "spells/spell_ice_shield.png",       "spells/spell_tree_bark_skin.png"};
// Effect strips of spell fields, one row of frames.
inline constexpr Strip kSpellStrips[] = {{"spells/spell_magic_wall_animation.png", 16, 16, 6},
                                         {"spells/spell_scorched_earth_animation.png", 112, 112, 6},
                                         {"spells/spell_mana_drain_effect.png", 112, 112, 6},
                                         {"spells/spell_frozen_ground_animation.png", 224, 224, 6},
                                         {"spells/spell_fire_pillar_burst.png", 64, 96, 6}};
// Weapon icons named by code (starting weapons, the arrow projectile).
inline constexpr std::string_view kWeaponIcons[] = {"weapons/icons/bow.png", "weapons/icons/dagger.png",
                                                    "weapons/icons/arrow_projectile.png"};

}  // namespace assetgen::fixed
