/*
 * Checks the generated audio catalogue against the real bundle in the build directory. The fixture
 * loads the catalogue into AudioCatalog's static state before each test and clears it afterwards.
 * The tests then follow its entries to their files, resolve the sound keys through an SfxLibrary
 * built from it, and query the music pools by floor. The expectations name real tracks and take
 * counts, so a change to the assets can require a change here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "audio/sfx_library.h"
#include "platform/audio/sound_decode.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that audio bytes arrive unchanged. A file that cannot be opened gives an
// empty string rather than an error, so callers that care must check for the file first.
std::string readBundleText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// VORTHUNE_BUILD_DIR must be defined by the build as a path string. Both the catalogue's own path
// and each entry's file are joined to this one root.
struct BundleAudioTest : ::testing::Test {
  fs::path bundle = fs::path(VORTHUNE_BUILD_DIR);
  void SetUp() override { AudioCatalog::loadFromJsonString(readBundleText(bundle / AudioCatalog::path)); }
  void TearDown() override { AudioCatalog::clear(); }
};

}  // namespace

// The generated catalogue names only files that exist and decode, and each
// measured length matches its file.
TEST_F(BundleAudioTest, EveryFileOfTheCatalogueExistsAndDecodes) {
  size_t count = 0;
  // The categories are listed by hand: one that is missing from this list goes unchecked.
  for (AudioCategory c : {AudioCategory::music, AudioCategory::sfx, AudioCategory::voice, AudioCategory::ambience}) {
    for (const auto& e : AudioCatalog::entries(c)) {
      fs::path file = bundle / e->file;
      // An assertion, because decoding the empty string read from a missing file would only hide
      // the real cause.
      ASSERT_TRUE(fs::exists(file)) << e->id << ": " << e->file;
      std::string bytes = readBundleText(file);
      engine::audio::SoundData d;
      ASSERT_NO_THROW(d = engine::audio::decodeSound(
                          std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 48000))
          << e->file;
      ASSERT_GT(d.frames(), 0u) << e->file;
      // The length is optional and is compared only when present. Frames * 1000 / rate gives
      // milliseconds: 96000 frames at rate 48000 make 2000 ms, so a catalogued 1998 to 2002
      // passes.
      if (e->durationMs) {
        EXPECT_NEAR(static_cast<double>(*e->durationMs), d.frames() * 1000.0 / d.rate, 2.0) << e->file;
      }
      ++count;
    }
  }
  // The loop above passes over an empty category without checking anything, so these two must be
  // shown to hold entries.
  EXPECT_FALSE(AudioCatalog::entries(AudioCategory::music).empty());
  EXPECT_FALSE(AudioCatalog::entries(AudioCategory::ambience).empty());
  ASSERT_TRUE(AudioCatalog::musicFor()) << "the welcome page has its track";
  // The lookup is tested before it is dereferenced; a missing boss track fails the expectation
  // instead of crashing.
  EXPECT_TRUE(AudioCatalog::music("boss") && AudioCatalog::isBossTrack(*AudioCatalog::music("boss")));
  EXPECT_TRUE(AudioCatalog::entries(AudioCategory::sfx).front()->durationMs.has_value());
}

// Every key the game asks for sounds: by its own takes or through aliases
// and the monster fallback.
TEST_F(BundleAudioTest, EveryKeyOfTheVocabularyResolves) {
  // Built inside the test because the library takes its takes from the catalogue, which is loaded
  // only in SetUp, after the fixture's members are constructed.
  SfxLibrary lib = *SfxLibrary::fromCatalog(std::make_shared<SfxRandom>(1));
  std::vector<std::string> keys;
  // Joins category and name with a slash: "arena" with "defeat" becomes "arena/defeat".
  auto add = [&](const std::string& cat, std::initializer_list<const char*> names) {
    for (const char* n : names) keys.push_back(cat + "/" + n);
  };
  add("arena", {"defeat", "start", "victory"});
  add("combat", {"arrow_hit_flesh", "block", "bow_shot", "critical_hit", "hit_blade_flesh", "hit_blunt_flesh",
                 "hit_player_soft", "hit_slime", "swing_axe", "swing_blunt", "swing_dagger", "swing_heavy",
                 "swing_sword", "throw", "wand_bolt_hit"});
  add("critter", {"bird_chirp", "bird_wings", "cat_meow", "cat_purr", "fox_steps", "fox_yip", "frog_croak", "frog_hop",
                  "salamander_steps", "snake_emerge"});
  add("forge", {"cooling", "enhance_fail", "enhance_success", "forging", "hammer", "holy_rite", "recipe_learned",
                "salvage", "shard_apply"});
  add("instance", {"boss_killed", "complete"});
  add("item", {"equip_armor", "equip_weapon", "inventory_full", "potion_drink", "stash_deposit"});
  add("loot", {"coins", "drop", "drop_rare", "pickup"});
  add("monster", {"boss_intro", "generic_aggro", "insect_squeak"});
  add("player", {"death", "level_up", "low_health", "revive", "xp_tick"});
  add("quest", {"accept", "complete", "progress", "ready", "unlock"});
  add("shop", {"buy", "sell"});
  add("social", {"chat_send", "chat_whisper", "party_invite", "player_joined", "trade_complete", "trade_request"});
  add("spell", {"blood_cast", "buff_generic", "chain_jump", "challenge", "cone_wave", "conjure", "death_cast",
                "death_impact", "dragon_breath", "earth_cast", "earth_impact", "female_leaping", "fire_cast",
                "fire_impact", "fire_pillar", "frozen_ground", "ground_slam", "hailstorm", "haste", "heal",
                "heal_friend", "ice_arrow", "ice_cast", "ice_impact", "inferno", "leap", "life_drain", "light",
                "lightning_cast", "magic_shield_absorb", "magic_shield_up", "magic_wall", "night_dash", "out_of_mana",
                "physical_cast", "physical_impact", "pull", "push", "rain_of_arrows", "scorching_earth",
                "stealth_enter", "stone_skin", "summon", "wild_growth", "lightning_impact", "blood_impact"});
  add("status", {"bleed_tick", "burn_tick", "freeze_slow", "poison_tick", "stun"});
  add("step", {"grass", "sand", "snow", "stone", "wood", "forest", "crunchy", "ice", "water"});
  add("ui", {"click", "close_bag", "close_book", "close_panel", "drag_item", "drop_item_slot", "error", "hotbar_ready",
             "not_ready", "notification", "open_bag", "open_book", "open_chest", "open_forge", "open_map",
             "open_panel", "open_scroll", "open_shop", "slider_tick", "tab_switch", "target", "toggle_off",
             "toggle_on"});
  add("world", {"altar_offer", "door_close", "door_open", "instance_enter", "night_reign_begin", "night_reign_call",
                "night_reign_defeat", "night_reign_victory", "stairs_down", "stairs_up", "teleport_stone_discover",
                "teleport_stone_warp", "thunder"});
  // Each family gets three keys, such as "monster/pumpkin_aggro", "monster/pumpkin_hurt" and
  // "monster/pumpkin_death": 30 families make 90 keys.
  for (const char* family : {"pumpkin", "scarecrow", "crow", "hag", "banshee", "gargoyle", "bell_spectre",
                             "bone_giant", "abomination", "hollow_rider", "mouse", "rodent", "insect", "slime",
                             "spider", "bat", "goblin", "wolf", "dragon", "undead", "ghost", "elemental",
                             "ogre_giant", "sea", "demon", "bird", "fey", "reptile", "beast", "humanoid"})
    for (const char* end : {"_aggro", "_hurt", "_death"}) keys.push_back(std::string("monster/") + family + end);
  // An expectation rather than an assertion, so one run lists every key that does not resolve.
  for (const auto& k : keys) EXPECT_TRUE(lib.resolve(k)) << k;
  // These counts are exact: adding or removing a take of these sounds breaks them.
  EXPECT_EQ(lib.takesOf("step/sand").size(), 3u);
  EXPECT_EQ(lib.takesOf("combat/swing_sword").size(), 2u);
  EXPECT_EQ(lib.takesOf("combat/hit_blade_flesh").size(), 2u);
}

// Zorer Iziru's floor (104) plays its siege, and the last wave the track the
// night reign asks for by id; neither answers a floor of the mainland.
TEST_F(BundleAudioTest, TheNightReignFloorHasItsSiegeAndItsLastWave) {
  for (const char* id : {"night_reign", "night_reign_final"}) {
    SCOPED_TRACE(id);
    const AudioEntryPtr e = AudioCatalog::music(id);
    ASSERT_TRUE(e) << "the night reign asks for it by id";
    EXPECT_TRUE(fs::exists(bundle / e->file));
  }
  // Only the floor is given, with no boss, ground, instance or place, so a floor context has to
  // supply the track. A pool of one also shows that night_reign_final is not drawn as ordinary
  // floor music.
  const auto pool = AudioCatalog::musicPoolFor(std::nullopt, std::nullopt, 104, std::nullopt, false, std::nullopt);
  ASSERT_EQ(pool.size(), 1u) << "floor 104 has one floor track";
  EXPECT_EQ(pool[0]->id, "night_reign");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the id
  // begins with "night_reign". This rules out both siege tracks at once, and an empty pool passes
  // too.
  for (const auto& e : AudioCatalog::musicPoolFor(std::nullopt, std::nullopt, 100, std::nullopt, false, std::nullopt))
    EXPECT_NE(e->id.rfind("night_reign", 0), 0u) << e->id;
}
