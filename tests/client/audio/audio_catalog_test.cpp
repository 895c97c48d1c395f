/*
 * Feeds small JSON catalogues to AudioCatalog and checks what it keeps, drops or refuses, then
 * which music, place or ambience it picks for a position. The catalogue is static state shared by
 * the process, so the fixture clears it after each test, and it also collects the log lines.
 * Parsing a music context and locating hunting grounds need no catalogue and are tested without
 * the fixture. The locator remembers its last ground, so its calls build on one another in order.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "audio/audio_log.h"

using namespace vorthune;

namespace {

// The sink captures this fixture and must be removed before the collected lines are destroyed.
struct AudioCatalogTest : ::testing::Test {
  std::vector<std::string> lines;
  void SetUp() override {
    AudioLog::setSink([this](const std::string& l) { lines.push_back(l); });
  }
  void TearDown() override {
    AudioCatalog::clear();
    AudioLog::setSink(nullptr);
  }
};

// Keeps the order of the entries, so comparing the result checks the order as well as the
// selection.
std::vector<std::string> audioIds(const std::vector<AudioEntryPtr>& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e->id);
  return out;
}

}  // namespace

TEST(MusicContextParse, KeepsOnlyTheSixKindsWithAValue) {
  struct Case {
    const char* text;
    bool parses;
    const char* back;  // the text form when it parses
  };
  // Floors have to be whole numbers and come back in plain form: "+7" becomes "7", while "1.5" and
  // "x" are refused. Kinds are case-sensitive, so "Floor:1" fails, and both the kind and the value
  // must be present.
  const Case cases[] = {
      {"floor:12", true, "floor:12"},   {"floor:-3", true, "floor:-3"}, {"floor:+7", true, "floor:7"},
      {"floor:x", false, ""},           {"floor:1.5", false, ""},       {"floor:", false, ""},
      {":x", false, ""},                {"floor", false, ""},           {"weather:rain", false, ""},
      {"Floor:1", false, ""},           {"boss:a:b", true, "boss:a:b"}, {"screen:welcome", true, "screen:welcome"},
      {"ground:Mire", true, "ground:Mire"}, {"place:Old Mill", true, "place:Old Mill"},
      {"instance:any", true, "instance:any"},
  };
  for (const Case& c : cases) {
    auto ctx = MusicContext::parse(c.text);
    ASSERT_EQ(ctx.has_value(), c.parses) << c.text;
    if (ctx) {
      EXPECT_EQ(ctx->text(), c.back) << c.text;
    }
  }
  // The text is split at its first colon only, so a value may contain colons itself.
  EXPECT_EQ(MusicContext::parse("boss:a:b")->value, "a:b");
}

TEST_F(AudioCatalogTest, PoolsFollowTheMostSpecificContext) {
  AudioCatalog::loadFromJsonString(R"({
    "music": [
      {"id": "menu", "file": "audio/menu.ogg", "contexts": ["screen:welcome"]},
      {"id": "mire", "file": "audio/mire.ogg", "contexts": ["floor:12", "ground:Mire", "floor:x"]},
      {"id": "deep", "file": "audio/deep.ogg", "contexts": ["floor:5"]},
      {"id": "deep_ground", "file": "audio/dg.ogg", "contexts": ["ground:Hollow"]},
      {"id": "rat_king", "file": "audio/boss.ogg", "contexts": ["boss:2001"]},
      {"id": "any_boss", "file": "audio/boss2.ogg", "contexts": ["boss:any"]},
      {"id": "cellar", "file": "audio/cellar.ogg", "contexts": ["instance:any"]}
    ]})");
  EXPECT_EQ(AudioCatalog::musicFor()->id, "menu");
  // The raw texts keep all three contexts as written, while the parsed list leaves out the one
  // that is not valid. A bad context therefore costs only itself, not the entry.
  EXPECT_EQ(AudioCatalog::music("mire")->contextTexts.size(), 3u);
  EXPECT_EQ(AudioCatalog::music("mire")->contexts.size(), 2u) << "floor:x is dropped";
  // Leaves out the second argument and the place, so the cases below vary only the boss, floor,
  // ground and instance.
  auto pool = [](std::optional<int64_t> boss, int64_t floor, std::optional<std::string> ground, bool inst = false) {
    return audioIds(AudioCatalog::musicPoolFor(boss, std::nullopt, floor, ground, inst, std::nullopt));
  };
  using V = std::vector<std::string>;
  // Floor 12 alone is enough, without the ground being known; the next case reaches the same track
  // by ground alone, on floor 3.
  EXPECT_EQ(pool(std::nullopt, 12, std::nullopt), V{"mire"});
  EXPECT_EQ(pool(std::nullopt, 3, "Mire"), V{"mire"}) << "the ground on any floor";
  EXPECT_EQ(pool(std::nullopt, 5, "Hollow"), V{"deep_ground"}) << "the ground hides the floor's track";
  EXPECT_EQ(pool(std::nullopt, 5, std::nullopt), V{"deep"});
  // Boss 2001 has a track of its own, so the "boss:any" track does not join the pool. Boss 999 has
  // none and falls back to it. Both hide the track of floor 5.
  EXPECT_EQ(pool(2001, 5, std::nullopt), V{"rat_king"});
  EXPECT_EQ(pool(999, 5, std::nullopt), V{"any_boss"});
  // Floor 77 has no track, so the result depends on the instance flag alone: "cellar" with it, an
  // empty pool without it.
  EXPECT_EQ(pool(std::nullopt, 77, std::nullopt, true), V{"cellar"});
  EXPECT_EQ(pool(std::nullopt, 77, std::nullopt), V{});
  EXPECT_TRUE(AudioCatalog::isBossTrack(*AudioCatalog::music("rat_king")));
  EXPECT_FALSE(AudioCatalog::isBossTrack(*AudioCatalog::music("mire")));
}

TEST_F(AudioCatalogTest, BossFallsThroughToThePlaceWhenNoBossTrackExists) {
  AudioCatalog::loadFromJsonString(R"({"music": [{"id": "mill", "file": "a.ogg", "contexts": ["place:Mill"]}]})");
  // A boss is given both ways, yet no entry has a boss context, so the choice moves on to the
  // place instead of ending with an empty pool.
  auto pool = AudioCatalog::musicPoolFor(5, "kemet", 1, std::nullopt, false, "Mill");
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(pool[0]->id, "mill");
}

TEST_F(AudioCatalogTest, ReadsFieldsDefaultsAndRepeatsInPlace) {
  // The entry with an empty id and the bare 7 are skipped without stopping the load, and an
  // ambience section that is not a list counts as empty.
  AudioCatalog::loadFromJsonString(R"({
    "sfx": [
      {"id": "ui/click_1", "file": "a.wav", "volume": 0.5, "preload": true, "durationMs": 120.9},
      {"id": "ui/click_2", "file": "b.wav", "loop": "yes"},
      {"id": "", "file": "c.wav"},
      7,
      {"id": "ui/click_1", "file": "d.wav"}
    ],
    "voice": [{"id": "hello", "file": "v.wav", "npcId": "ulf"}],
    "ambience": {"not": "a list"}
  })");
  const auto& sfx = AudioCatalog::entries(AudioCategory::sfx);
  ASSERT_EQ(audioIds(sfx), (std::vector<std::string>{"ui/click_1", "ui/click_2"}));
  EXPECT_EQ(sfx[0]->file, "d.wav") << "the later entry wins at the earlier place";
  // The repeat replaces the entry as a whole and is not merged with it: the earlier volume of 0.5
  // is gone and the default of 1.0 applies.
  EXPECT_EQ(sfx[0]->volume, 1.0);
  EXPECT_FALSE(sfx[1]->loop) << "only true is true";
  EXPECT_EQ(AudioCatalog::entries(AudioCategory::voice)[0]->npcId, "ulf");
  EXPECT_TRUE(AudioCatalog::entries(AudioCategory::ambience).empty());

  // A fresh catalogue is needed here because the repeat above also discarded the duration and the
  // preload flag. Loading replaces the previous content, so index 0 is now "a". The duration is
  // cut, not rounded: 120.9 becomes 120.
  AudioCatalog::loadFromJsonString(R"({"sfx": [{"id": "a", "file": "a.wav", "durationMs": 120.9, "preload": true}]})");
  EXPECT_EQ(AudioCatalog::entries(AudioCategory::sfx)[0]->durationMs, 120);
  EXPECT_TRUE(AudioCatalog::entries(AudioCategory::sfx)[0]->preload);
  // The copy with the loop flag set keeps the other fields, as the file shows.
  auto looped = AudioCatalog::entries(AudioCategory::sfx)[0]->withLoop(true);
  EXPECT_TRUE(looped->loop);
  EXPECT_EQ(looped->file, "a.wav");
}

TEST_F(AudioCatalogTest, AWrongFieldTypeStopsTheLoadAndKeepsWhatCameBefore) {
  // Each text begins with a sound entry "a" and follows it with one wrongly typed field in the
  // next entry. Unlike the skipped entries of the test above, a wrong type throws.
  const char* bad[] = {
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": 3}]})",
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": "b", "file": 4}]})",
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": "b", "volume": "loud"}]})",
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": "b", "contexts": "floor:1"}]})",
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": "b", "npcId": 1}]})",
      R"({"sfx": [{"id": "a", "file": "a.wav"}, {"id": "b", "durationMs": "long"}]})",
  };
  for (const char* text : bad) {
    EXPECT_THROW(AudioCatalog::loadFromJsonString(text), std::exception) << text;
    // Entries are added as they are read and are not rolled back, so "a" remains after the throw.
    // A caller that catches the error is left with a partial catalogue.
    EXPECT_EQ(AudioCatalog::entries(AudioCategory::sfx).size(), 1u) << text;
  }
  // Places are stricter than the ambience section: an object where the list belongs throws here
  // instead of counting as empty.
  EXPECT_THROW(AudioCatalog::loadFromJsonString(R"({"places": {"name": "x"}})"), std::exception);
  EXPECT_THROW(AudioCatalog::loadFromJsonString("{not json"), std::exception);
  AudioCatalog::loadFromJsonString("[1, 2]");
  EXPECT_TRUE(AudioCatalog::entries(AudioCategory::sfx).empty()) << "a top level that is no object is empty";
}

TEST_F(AudioCatalogTest, FilesOutsideTheBundleDropTheirEntryWithALine) {
  // An absolute path and one that climbs with ".." are dropped. "..hidden.wav" stays, because the
  // two dots there only begin a file name and are not a path segment of their own.
  AudioCatalog::loadFromJsonString(R"({"sfx": [
    {"id": "ok", "file": "audio/sfx/ok.wav"},
    {"id": "abs", "file": "/etc/passwd"},
    {"id": "up", "file": "audio/../../secret.wav"},
    {"id": "dots", "file": "audio/..hidden.wav"}
  ]})");
  EXPECT_EQ(audioIds(AudioCatalog::entries(AudioCategory::sfx)), (std::vector<std::string>{"ok", "dots"}));
  // One line for each dropped entry, in file order, so the first must name "abs".
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"abs\""), std::string::npos) << lines[0];
}

TEST_F(AudioCatalogTest, PlacesNeedANameAndWholeNumbers) {
  // A fraction, a number written as a string, a missing corner, an empty name or an entry that is
  // no object each drop just that place, and the load goes on.
  AudioCatalog::loadFromJsonString(R"({"places": [
    {"name": "Frac", "floor": 1, "x0": 0.5, "y0": 0, "x1": 9, "y1": 9},
    {"name": "", "floor": 1, "x0": 0, "y0": 0, "x1": 9, "y1": 9},
    {"name": "Str", "floor": 1, "x0": "0", "y0": 0, "x1": 9, "y1": 9},
    {"name": "Short", "floor": 1, "x0": 0, "y0": 0, "x1": 9},
    "junk",
    {"name": "Dot", "floor": 1, "x0": 4, "y0": 4, "x1": 4, "y1": 4},
    {"name": "Big", "floor": 1, "x0": 0, "y0": 0, "x1": 9, "y1": 9}
  ]})");
  ASSERT_NE(AudioCatalog::placeAt(1, 0, 0), nullptr);
  EXPECT_EQ(AudioCatalog::placeAt(1, 0, 0)->name, "Big") << "the malformed places before it are dropped";
  // Both corners belong to a place, so "Dot", from 4,4 to 4,4, covers exactly one tile. It wins
  // there because it is listed before "Big"; one tile further, at 4,5, only "Big" is left. At x 10
  // the point lies past its edge of 9.
  EXPECT_EQ(AudioCatalog::placeAt(1, 4, 4)->name, "Dot") << "file order decides overlaps";
  EXPECT_EQ(AudioCatalog::placeAt(1, 4, 5)->name, "Big");
  EXPECT_EQ(AudioCatalog::placeAt(1, 10, 5), nullptr);
  EXPECT_EQ(AudioCatalog::placeAt(2, 4, 4), nullptr);
}

TEST_F(AudioCatalogTest, AmbienceZonesAreSortedAndKeyedByTheirContext) {
  // "wind_b" is listed first on purpose, so that the expected order can come only from sorting by
  // id.
  AudioCatalog::loadFromJsonString(R"({"ambience": [
    {"id": "wind_b", "file": "b.ogg", "contexts": ["ground:Dunes"]},
    {"id": "wind_a", "file": "a.ogg", "contexts": ["ground:Dunes", "floor:1"]},
    {"id": "cave", "file": "c.ogg", "contexts": ["instance:any"]}
  ]})");
  auto z = AudioCatalog::ambienceFor(1, "Dunes", false, std::nullopt);
  ASSERT_TRUE(z);
  // The ground outranks the floor although "wind_a" matches both, and the key names the context
  // that was chosen. Without the ground the same floor gives "floor:1".
  EXPECT_EQ(z->key, "ground:Dunes");
  EXPECT_EQ(audioIds(z->entries), (std::vector<std::string>{"wind_a", "wind_b"}));
  EXPECT_EQ(AudioCatalog::ambienceFor(1, std::nullopt, false, std::nullopt)->key, "floor:1");
  EXPECT_EQ(AudioCatalog::ambienceFor(9, std::nullopt, true, std::nullopt)->key, "instance:any");
  // Floor 9 has no ambience of its own, so without the instance flag there is no zone at all, and
  // callers must test the result before using it.
  EXPECT_FALSE(AudioCatalog::ambienceFor(9, std::nullopt, false, std::nullopt));
}

TEST(HuntingGroundLocator, EntersAt22KeepsTo30AndYieldsToANearerGround) {
  // All points share y 100, so each distance is simply the difference in x. "Far" has the same
  // centre as "Mire" but lies on floor 2, so it must never answer for floor 1.
  std::vector<HuntingGround> grounds = {{1, "Mire", 5, 100, 100}, {1, "Fen", 5, 160, 100}, {2, "Far", 5, 100, 100}};
  HuntingGroundLocator loc;
  // The locator keeps its current ground between calls, so the checks below depend on their order:
  // 130 gives "Mire" only because 122 entered it before. A null result is shown as an empty
  // string.
  auto at = [&](int64_t x, int64_t y) -> std::string {
    const HuntingGround* g = loc.update(1, grounds, x, y);
    return g ? g->name : "";
  };
  EXPECT_EQ(at(123, 100), "") << "23 tiles is outside";
  EXPECT_EQ(at(122, 100), "Mire") << "entered at 22";
  EXPECT_EQ(at(130, 100), "Mire") << "kept at 30";
  EXPECT_EQ(at(131, 100), "") << "dropped beyond 30";
  // Once dropped, a ground has to be entered again within 22 tiles; 118 is 18 away.
  EXPECT_EQ(at(118, 100), "Mire");
  // Fen's centre is 60 tiles east; at x 135 Fen is 25 away (too far to
  // enter) and Mire 35 (beyond the keep radius): none.
  EXPECT_EQ(at(135, 100), "");
  EXPECT_EQ(at(120, 100), "Mire");
  // With a second ground 10 tiles from Mire that is nearer, it takes over.
  std::vector<HuntingGround> close = {{1, "Mire", 5, 100, 100}, {1, "Bog", 5, 110, 100}, {1, "Mire", 5, 112, 100}};
  // A new locator, so that nothing held from the earlier walk affects the takeover cases.
  HuntingGroundLocator near;
  EXPECT_EQ(near.update(1, close, 100, 100)->name, "Mire");
  EXPECT_EQ(near.update(1, close, 106, 100)->name, "Bog") << "Bog is 4 away, Mire 6";
  // At 111 both "Bog" at 110 and the "Mire" at 112 are one tile away. A tie keeps the current
  // ground; only a nearer one replaces it.
  EXPECT_EQ(near.update(1, close, 111, 100)->name, "Bog") << "Bog stays: the Mire at 112 is no nearer";
  near.reset();
  // With nothing held after the reset, the nearest ground wins: the "Mire" at 112 is 1 away, "Bog"
  // 3 and the other "Mire" 13.
  EXPECT_EQ(near.update(1, close, 113, 100)->name, "Mire");
  EXPECT_EQ(near.update(1, close, 111, 100)->name, "Mire") << "a ground of the same name does not take over";
  // The held ground is dropped when the floor changes, even though its centre is still only one
  // tile away.
  EXPECT_EQ(near.update(2, close, 111, 100), nullptr) << "another floor";
}
