/*
 * Tests the path from a sound key to a played take. The library groups takes under keys, picks one
 * and falls back to related keys; the director decides whether a cue sounds and works out its
 * gain, pan and speed; the sound tables turn monster names, shots and floors into keys. The
 * director tests load a catalogue through the fixture and read the results from a recording
 * backend. Throttling and voice limits depend on virtual time, so the advances between plays are
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "audio/sfx_director.h"
#include "audio/sfx_library.h"
#include "audio/sfx_sounds.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// The file path is built from the id, so tests can remove a take by path: "a_1" lies at
// audio/sfx/a_1.wav. Without a duration the director counts the take as 1000 ms long.
AudioEntryPtr sfxTake(const std::string& id, std::optional<int64_t> durationMs = std::nullopt, double volume = 1.0) {
  auto e = std::make_shared<AudioEntry>();
  e->id = id;
  e->file = "audio/sfx/" + id + ".wav";
  e->durationMs = durationMs;
  e->volume = volume;
  return e;
}

std::vector<AudioEntryPtr> sfxTakes(std::initializer_list<const char*> ids) {
  std::vector<AudioEntryPtr> out;
  for (const char* id : ids) out.push_back(sfxTake(id));
  return out;
}

// Records what the director hands over; every play gets a voice.
struct RecordingSfxBackend : SfxBackend {
  struct Play {
    std::string id;
    double volume;
    SfxPlayOptions options;
  };
  std::vector<Play> plays;
  std::vector<std::pair<SfxVoice, int64_t>> stops;  // voice, fade ms
  std::vector<std::pair<SfxVoice, double>> volumes;
  std::vector<std::string> preloaded;
  SfxVoice next = 0;
  // When false, play() still records the request but answers 0, which the director takes as having
  // no voice yet.
  bool giveVoices = true;
  SfxVoice play(const AudioEntryPtr& e, double volume, SfxPlayOptions o) override {
    plays.push_back({e->id, volume, o});
    return giveVoices ? ++next : 0;
  }
  void stop(SfxVoice v, AudioDuration fade) override { stops.push_back({v, fade.count()}); }
  void setVolume(SfxVoice v, double volume) override { volumes.push_back({v, volume}); }
  engine::Future<void> preload(std::vector<AudioEntryPtr> entries) override {
    for (auto& e : entries) preloaded.push_back(e->id);
    return engine::Future<void>::value();
  }
};

struct SfxDirectorTest : ::testing::Test {
  engine::VirtualExecutor ex;
  double vol = 1.0;
  std::shared_ptr<RecordingSfxBackend> backend = std::make_shared<RecordingSfxBackend>();
  // Reads `vol` at the time of use, so a test can change the volume between plays. Seed 7 is used
  // again in the test that compares picks with a second director.
  SfxDirector director{[this] { return vol; }, std::make_shared<SfxRandom>(7)};

  // The catalogue is global and has to be filled before catalogLoaded() tells the director to read
  // it. Running until idle finishes the work this posts.
  void load(const std::string& json) {
    AudioCatalog::loadFromJsonString(json);
    director.useBackend(backend);
    director.catalogLoaded();
    ex.runUntilIdle();
  }
  void TearDown() override { AudioCatalog::clear(); }
  // Floor 1 is where the distance test puts its listener, so other floors have to be named.
  SfxCue at(const std::string& key, double x, double y, int64_t floor = 1) {
    SfxCue c{key};
    c.at = SfxPos{floor, x, y};
    return c;
  }
};

// The coin takes last 5000 ms so that several of them overlap in the voice limit test. The
// heartbeat has a volume of 0.5, which makes the entry's share visible in the loop gains.
const char* kDirectorCatalog = R"({"sfx": [
  {"id": "combat/block", "file": "audio/sfx/block.wav", "durationMs": 1000},
  {"id": "ui/click", "file": "audio/sfx/click.wav", "durationMs": 100, "preload": true},
  {"id": "monster/rat_hurt", "file": "audio/sfx/rat_hurt.wav", "durationMs": 100},
  {"id": "player/low_health", "file": "audio/sfx/heart.wav", "volume": 0.5, "preload": true},
  {"id": "loot/coins_1", "file": "audio/sfx/c1.wav", "durationMs": 5000},
  {"id": "loot/coins_2", "file": "audio/sfx/c2.wav", "durationMs": 5000},
  {"id": "loot/coins_3", "file": "audio/sfx/c3.wav", "durationMs": 5000}
]})";

}  // namespace

TEST(SfxLibrary, GroupsTakesBySuffixAndSortsThemAsText) {
  // A key is the id without a last "_" and digits: "a_1_2" belongs to "a_1", while "a_b" and "z_"
  // have no number to cut and stay whole. Takes sort as text, where "10" comes before "2". Groups
  // keep the order in which they first appear.
  SfxLibrary lib(sfxTakes({"x_2", "x_10", "a_b", "a_1_2", "solo", "z_"}), std::make_shared<SfxRandom>(1));
  ASSERT_EQ(lib.takesOf("x").size(), 2u);
  EXPECT_EQ(lib.takesOf("x")[0]->id, "x_10") << "x_10 before x_2";
  EXPECT_TRUE(lib.contains("a_b"));
  EXPECT_TRUE(lib.contains("a_1"));
  EXPECT_TRUE(lib.contains("z_"));
  EXPECT_FALSE(lib.contains("x_2"));
  EXPECT_TRUE(lib.takesOf("nothing").empty());
  EXPECT_EQ(lib.groups(), (std::vector<std::string>{"x", "a_b", "a_1", "solo", "z_"}));
}

TEST(SfxLibrary, PicksNeverRepeatTheLastTakeAndRemovalForgetsIt) {
  SfxLibrary lib(sfxTakes({"a_1", "a_2", "a_3", "one"}), std::make_shared<SfxRandom>(3));
  std::string last;
  std::set<std::string> seen;
  for (int i = 0; i < 30; ++i) {
    // The group has three takes, so one other than the last is always on hand. A group of one,
    // like "one" below, has to repeat itself.
    auto t = lib.pick("a");
    ASSERT_TRUE(t);
    EXPECT_NE(t->id, last) << "pick " << i;
    last = t->id;
    seen.insert(t->id);
  }
  EXPECT_EQ(seen.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lib.pick("one")->id, "one");
  // Removing another take forgets the last pick: the next may repeat it.
  std::string before = lib.pick("a")->id;
  // A take that was not picked last, so its removal cannot by itself explain a forgotten pick.
  std::string other = before == "a_1" ? "a_2" : "a_1";
  EXPECT_TRUE(lib.removeFile("audio/sfx/" + other + ".wav"));
  bool repeated = false;
  // Two takes are left after the removal. With the last pick remembered, the other one would be
  // chosen each time and `repeated` would stay false. With it forgotten, a repeat is a matter of
  // chance, so up to 40 seeds are tried.
  for (int round = 0; round < 40 && !repeated; ++round) {
    SfxLibrary again(sfxTakes({"a_1", "a_2", "a_3"}), std::make_shared<SfxRandom>(100 + round));
    std::string p = again.pick("a")->id;
    std::string gone = p == "a_1" ? "a_2" : "a_1";
    again.removeFile("audio/sfx/" + gone + ".wav");
    repeated = again.pick("a")->id == p;
  }
  EXPECT_TRUE(repeated);
  EXPECT_FALSE(lib.removeFile("audio/sfx/none.wav"));
}

TEST(SfxLibrary, ResolvesThroughAliasesAndTheMonsterFallback) {
  struct Case {
    std::vector<const char*> present;
    const char* key;
    const char* want;  // "" for none
  };
  // Aliases are tried in their own order, not in the order of the takes: forge/recipe_learned
  // prefers forge/enhance_success to quest/complete even when both exist. Missing monster sounds
  // fall back to the generic sound of the same ending, but a name that is empty or already starts
  // with "generic" does not.
  const Case cases[] = {
      {{"quest/complete"}, "forge/recipe_learned", "quest/complete"},
      {{"quest/complete", "forge/enhance_success"}, "forge/recipe_learned", "forge/enhance_success"},
      {{"monster/generic_hurt"}, "monster/spider_hurt", "monster/generic_hurt"},
      {{"monster/generic_death"}, "monster/bell_spectre_death", "monster/generic_death"},
      {{"monster/generic_hurt"}, "monster/generic_x_hurt", ""},
      {{"monster/generic_hurt"}, "monster/_hurt", ""},
      {{"ui/click"}, "ui/toggle_off", "ui/click"},
      {{"player/xp_tick"}, "quest/ready", "player/xp_tick"},
      {{"ui/click"}, "combat/hit_blade_flesh", ""},
      {{"ui/open_panel"}, "ui/open_forge", "ui/open_panel"},
      {{"world/stairs_up"}, "world/stairs_down", "world/stairs_up"},
      {{}, "ui/click", ""},
  };
  for (const Case& c : cases) {
    std::vector<AudioEntryPtr> es;
    for (const char* id : c.present) es.push_back(sfxTake(id));
    SfxLibrary lib(es);
    auto r = lib.resolve(c.key);
    EXPECT_EQ(r.value_or(""), c.want) << c.key;
  }
  SfxLibrary lib(sfxTakes({"ui/open_bag", "ui/open_panel"}));
  EXPECT_EQ(*lib.resolve("ui/open_bag"), "ui/open_bag");
  // Removing its last take empties the key, so resolving goes on to the alias ui/open_panel.
  lib.removeFile("audio/sfx/ui/open_bag.wav");
  EXPECT_EQ(*lib.resolve("ui/open_bag"), "ui/open_panel");
  EXPECT_EQ(SfxLibrary::aliasesOf("spell/fire_pillar"), (std::vector<std::string>{"spell/inferno", "spell/fire_impact"}));
}

TEST_F(SfxDirectorTest, DistanceAttenuatesAndPansAndDropsFarCues) {
  load(kDirectorCatalog);
  director.listener = SfxPos{1, 10, 10};
  struct Case {
    double dx, dy;
    bool plays;
    double gain, pan;
  };
  // Gain is full up to 3 tiles and then falls evenly to 0.15 at 14: at 9 it is 1 - 6/11 * 0.85,
  // about 0.536. Beyond 14 the cue is dropped. Pan follows the horizontal offset alone, a third at
  // 3 tiles, and is held at 0.7 either way.
  const Case cases[] = {
      {14, 0, true, 0.15, 0.7}, {14.01, 0, false, 0, 0}, {3, 0, true, 1.0, 1.0 / 3}, {0, 3, true, 1.0, 0},
      {9, 0, true, 1 - 6.0 / 11 * 0.85, 0.7}, {-9, 0, true, 1 - 6.0 / 11 * 0.85, -0.7}, {20, 0, false, 0, 0},
  };
  int64_t t = 0;
  for (const Case& c : cases) {
    // One second lets the previous block run out, so a refusal in this loop can come from distance
    // alone.
    ex.advanceMs(1000);  // no throttle, no limit
    t += 1000;
    size_t before = backend->plays.size();
    EXPECT_EQ(director.play(at("combat/block", 10 + c.dx, 10 + c.dy)), c.plays) << c.dx << "," << c.dy;
    if (!c.plays) {
      EXPECT_EQ(backend->plays.size(), before);
      continue;
    }
    EXPECT_NEAR(backend->plays.back().volume, c.gain, 1e-9) << c.dx;
    EXPECT_NEAR(backend->plays.back().options.pan, c.pan, 1e-9) << c.dx;
  }
  ex.advanceMs(1000);
  // The place is the listener's own, so the floor is the reason for the refusal.
  EXPECT_FALSE(director.play(at("combat/block", 10, 10, 2))) << "another floor";
  director.listener.reset();
  ex.advanceMs(1000);
  EXPECT_FALSE(director.play(at("combat/block", 10, 10))) << "no listener";
  EXPECT_TRUE(director.playUi("combat/block")) << "an unpositioned cue needs none";
}

TEST_F(SfxDirectorTest, ThrottlesRepeatsAndLimitsVoices) {
  load(kDirectorCatalog);
  EXPECT_TRUE(director.playUi("combat/block"));
  ex.advanceMs(30);
  EXPECT_FALSE(director.playUi("combat/block")) << "30 ms apart";
  ex.advanceMs(20);
  // The refused try at 30 ms did not restart the wait; otherwise this play, 20 ms later, would be
  // refused too.
  EXPECT_TRUE(director.playUi("combat/block")) << "50 ms after the first";
  EXPECT_TRUE(director.playUi("monster/rat_hurt"));
  ex.advanceMs(349);
  EXPECT_FALSE(director.playUi("monster/rat_hurt")) << "hurts wait 350 ms";
  ex.advanceMs(1);
  EXPECT_TRUE(director.playUi("monster/rat_hurt"));

  // Lets the earlier sounds end, so the coin count starts from nothing.
  ex.advanceMs(5000);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(director.playUi("loot/coins")) << i;
    ex.advanceMs(50);
  }
  // The last coin is 50 ms old, so the gap is long enough. The refusal comes from three takes of
  // 5000 ms that still sound.
  EXPECT_FALSE(director.playUi("loot/coins")) << "a fourth of one key";

  // 24 in all: fill with distinct keys of a wider catalogue.
  std::string json = R"({"sfx": [)";
  // Gives k/0 to k/29 without a duration. The ids end in a number but have no "_", so they stay
  // separate keys and the limit of three per key is not met.
  for (int i = 0; i < 30; ++i) json += std::string(i ? "," : "") + R"({"id": "k/)" + std::to_string(i) + R"(", "file": "f)" + std::to_string(i) + R"(.wav"})";
  json += "]}";
  AudioCatalog::loadFromJsonString(json);
  // A director of its own, so sounds counted by the fixture's director take none of its 24 places.
  SfxDirector wide{[] { return 1.0; }};
  wide.useBackend(backend);
  wide.catalogLoaded();
  ex.runUntilIdle();
  for (int i = 0; i < 24; ++i) ASSERT_TRUE(wide.playUi("k/" + std::to_string(i))) << i;
  EXPECT_FALSE(wide.playUi("k/24")) << "a 25th of all";
  // The first 24 started at the same instant and count 1000 ms each, so they all end here
  // together.
  ex.advanceMs(1000);
  EXPECT_TRUE(wide.playUi("k/24")) << "a take without a duration counts 1000 ms";
}

TEST_F(SfxDirectorTest, VolumeZeroPlaysNothingAndConsumesNoPick) {
  load(kDirectorCatalog);
  vol = 0;
  // Compared as a difference, so the check does not depend on where the counter starts.
  int64_t before = director.playRequests();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(director.playUi("loot/coins"));
  EXPECT_EQ(director.playRequests(), before + 5) << "every request counts";
  EXPECT_TRUE(backend->plays.empty());
  // The same seed with and without the silent requests picks the same takes.
  vol = 1;
  director.playUi("loot/coins");
  // Same seed as the fixture's director, but no silent requests before its first play. Had those
  // drawn random numbers, the two sequences would no longer be in step.
  SfxDirector fresh{[] { return 1.0; }, std::make_shared<SfxRandom>(7)};
  auto other = std::make_shared<RecordingSfxBackend>();
  fresh.useBackend(other);
  fresh.catalogLoaded();
  ex.runUntilIdle();
  fresh.playUi("loot/coins");
  EXPECT_EQ(backend->plays.back().id, other->plays.back().id);
  // Below 0.01 after the pick: dropped, the pick is spent.
  vol = 0.005;
  // Past the repeat gap, and with one coin sounding the limit of three is not reached, so the low
  // volume is what refuses the cue.
  ex.advanceMs(100);
  EXPECT_FALSE(director.playUi("loot/coins"));
}

TEST_F(SfxDirectorTest, PitchJittersExceptForInterfaceKeysAndShortensTheActiveTime) {
  load(kDirectorCatalog);
  for (int i = 0; i < 20; ++i) {
    // Even the slowest block, 1000 ms at speed 0.95, is over after about 1053 ms, so neither the
    // gap nor the limit gets in the way.
    ex.advanceMs(2000);
    director.playUi("combat/block");
    double p = backend->plays.back().options.speed;
    EXPECT_GE(p, 0.95);
    EXPECT_LE(p, 1.05);
    director.playUi("ui/click");
    EXPECT_EQ(backend->plays.back().options.speed, 1.0);
  }
  ex.advanceMs(5000);
  SfxCue fast{"combat/block"};
  // At double speed the 1000 ms take sounds for 500 ms. Plays at 0, 50 and 100 ms fill the limit,
  // 150 ms is refused, and at 500 ms the first one has ended.
  fast.pitch = 2.0;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(director.play(fast));
    ex.advanceMs(50);
  }
  EXPECT_FALSE(director.play(fast)) << "three still sound at 150 ms";
  ex.advanceMs(350);  // 500 ms after the first: it is over
  EXPECT_TRUE(director.play(fast));
}

TEST_F(SfxDirectorTest, LoopsSurvivePausesAndBackendsAndFadeWhenCleared) {
  load(kDirectorCatalog);
  // The entries marked "preload" and no others, in catalogue order.
  EXPECT_EQ(backend->preloaded, (std::vector<std::string>{"ui/click", "player/low_health"}));
  director.setLoop("low_health", "player/low_health", 1.2);
  ASSERT_EQ(backend->plays.size(), 1u);
  EXPECT_TRUE(backend->plays[0].options.loop);
  // The entry's 0.5 times the loop's 1.2. A gain of 2.0 brings it to 1.0 by changing the level of
  // the running voice, without a new play.
  EXPECT_NEAR(backend->plays[0].volume, 0.6, 1e-9);
  director.setLoop("low_health", "player/low_health", 1.2);
  EXPECT_EQ(backend->plays.size(), 1u) << "the same key and gain change nothing";
  director.setLoop("low_health", "player/low_health", 2.0);
  ASSERT_EQ(backend->volumes.size(), 1u);
  EXPECT_NEAR(backend->volumes[0].second, 1.0, 1e-9);
  director.setPaused(true);
  EXPECT_EQ(backend->stops.back().second, 150);
  EXPECT_FALSE(director.playUi("ui/click")) << "cues are dropped while paused";
  // Pausing stopped the voice but kept the loop's key and gain, so resuming can start it again
  // from them.
  director.setPaused(false);
  EXPECT_EQ(backend->plays.size(), 2u) << "a fresh voice of the same take";
  vol = 0.5;
  director.volumeChanged();
  // Entry volume 0.5, loop gain 2.0 and master volume 0.5 multiply to 0.5.
  EXPECT_NEAR(backend->volumes.back().second, 0.5, 1e-9);
  auto other = std::make_shared<RecordingSfxBackend>();
  // A voice number means something just to the backend that gave it, so the loop is stopped on the
  // old one and played anew on the new one.
  director.useBackend(other);
  EXPECT_EQ(backend->stops.back().second, 0) << "the old backend stops it at once";
  EXPECT_EQ(other->plays.size(), 1u);
  director.setLoop("low_health", std::nullopt);
  EXPECT_EQ(other->stops.back().second, 400);
  EXPECT_FALSE(director.hasLoop("low_health"));
}

TEST_F(SfxDirectorTest, ALoopWithoutAVoiceStartsAgainWhenItsKeyIsSetOnceMore) {
  load(kDirectorCatalog);
  backend->giveVoices = false;  // the take is still loading
  director.setLoop("low_health", "player/low_health", 1.2);
  backend->giveVoices = true;
  // The same call as before. With a live voice it would change nothing, but the loop has none, so
  // it is taken as another try. A caller that keeps setting its loop thus gets it going once the
  // take can play.
  director.setLoop("low_health", "player/low_health", 1.2);
  ASSERT_EQ(backend->plays.size(), 2u);
  // Leaving the world clears the loops with the 400 ms fade and drops the listener.
  director.leaveWorld();
  EXPECT_EQ(backend->stops.back().second, 400);
  EXPECT_FALSE(director.listener);
}

TEST_F(SfxDirectorTest, AfterANewBackendNothingIsThrottledAndUnavailableTakesFallBack) {
  load(R"({"sfx": [{"id": "ui/open_bag", "file": "bag.wav"}, {"id": "ui/open_panel", "file": "panel.wav"}]})");
  EXPECT_TRUE(director.playUi("ui/open_bag"));
  ex.advanceMs(10);
  // Even the same backend set again clears the repeat times; 10 ms after the last play the cue
  // would otherwise be refused.
  director.useBackend(backend);
  EXPECT_TRUE(director.playUi("ui/open_bag"));
  // No take has this file, so nothing is removed.
  director.markUnavailable(sfxTake("x"));
  auto gone = std::make_shared<AudioEntry>();
  // A take is matched by its file; this entry has no id at all.
  gone->file = "bag.wav";
  director.markUnavailable(gone);
  ex.advanceMs(100);
  EXPECT_TRUE(director.playUi("ui/open_bag"));
  // The key asked for is unchanged, but its one take is gone and its alias answers.
  EXPECT_EQ(backend->plays.back().id, "ui/open_panel");
}

TEST_F(SfxDirectorTest, NothingPlaysBeforeTheCatalogue) {
  director.useBackend(backend);
  EXPECT_FALSE(director.playUi("ui/click"));
  // The request is not kept for later either, so a caller has to set the loop again after the
  // catalogue has loaded.
  director.setLoop("low_health", "player/low_health");
  EXPECT_FALSE(director.hasLoop("low_health"));
}

TEST(SfxSounds, MonsterFamiliesFollowTheFirstMatchingRule) {
  struct Case {
    std::optional<std::string> name;
    const char* family;
  };
  // Rules look for parts of the name, ignoring case, and the first that fits wins: "Giant Rat" is
  // a giant before it is a rat, and "Combat Dummy" contains "bat". A monster without a name counts
  // as humanoid.
  const Case cases[] = {
      {"Rat King", "rodent"},         {"Giant Rat", "ogre_giant"}, {"Bone Golem", "bone_giant"},
      {"Combat Dummy", "bat"},        {"Cave Spider", "spider"},   {"Scarab Swarm", "insect"},
      {"Bandit", "humanoid"},         {std::nullopt, "humanoid"},  {"GREEN SLIME", "slime"},
  };
  for (const Case& c : cases) EXPECT_EQ(SfxSounds::familyFor(c.name), c.family) << c.name.value_or("(none)");
  // Both names are insects, so the family cry is used. With mixed families, or with nobody named,
  // the generic cry takes its place.
  EXPECT_EQ(SfxSounds::huntStartFor({"Scarab", "Cockroach"}), "monster/insect_squeak");
  EXPECT_EQ(SfxSounds::huntStartFor({"Scarab", std::nullopt}), "monster/generic_aggro");
  EXPECT_EQ(SfxSounds::huntStartFor({}), "monster/generic_aggro");
}

TEST(SfxSounds, ShotsElementsAndFloorSteps) {
  EXPECT_EQ(SfxSounds::shotFor("wand_fire"), "spell/fire_cast");
  EXPECT_EQ(SfxSounds::shotFor("arrow"), "combat/bow_shot");
  EXPECT_EQ(SfxSounds::shotFor("rain_of_arrows"), "combat/bow_shot");
  // The element after "wand_" is empty, so there is no shot to name.
  EXPECT_EQ(SfxSounds::shotFor("wand_"), std::nullopt);
  EXPECT_EQ(SfxSounds::shotFor("sling"), std::nullopt);
  EXPECT_EQ(SfxSounds::wandShot("blood"), "spell/blood_cast");
  EXPECT_EQ(SfxSounds::elementImpact("lightning"), "spell/lightning_impact");
  EXPECT_EQ(SfxSounds::elementImpact("water"), std::nullopt);
  struct Case {
    int64_t floor;
    const char* step;
  };
  // The sign does not matter for 201 and -201. In the 200s the ground floor 200 is sand while 201
  // is stone, and the unlisted floor 42 gets stone.
  const Case floors[] = {{200, "step/sand"}, {201, "step/stone"}, {-201, "step/stone"}, {300, "step/snow"},
                         {101, "step/grass"}, {-1, "step/stone"},  {42, "step/stone"}};
  for (const Case& c : floors) EXPECT_EQ(SfxSounds::stepForFloor(c.floor), c.step) << c.floor;
}
