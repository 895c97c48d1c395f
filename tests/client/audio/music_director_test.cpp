/*
 * Takes a music director through menu, hunting grounds, fights, rests and an event track, and
 * checks which tracks start and stop, when, and with what fades. The director reads the volume and
 * the grounds through closures of the fixture, and gets its positions from walkFor(), which also
 * moves the virtual clock. Tests load the catalogue into it first, then enter the world, then
 * walk, because an area track needs a position. Rest lengths are random, so the tests check them
 * against bounds.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "audio/music_director.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// Records starts and stops; every start gives a voice at once.
struct RecordingMusicBackend : MusicBackend {
  struct Start {
    std::string id;
    int64_t fadeMs;
    double volume;
    bool loop;
    int64_t atMs;
  };
  struct Stop {
    std::string id;
    int64_t fadeMs;
    int64_t atMs;
  };
  engine::VirtualExecutor& ex;
  explicit RecordingMusicBackend(engine::VirtualExecutor& e) : ex(e) {}
  std::vector<Start> starts;
  std::vector<Stop> stops;
  std::vector<std::pair<int64_t, double>> fades;  // ms, volume
  std::map<MusicVoice*, std::string> ids;
  std::vector<bool> pauses;
  // Virtual time in milliseconds, so that recorded starts and stops can be subtracted from each
  // other.
  int64_t now() const { return std::chrono::duration_cast<std::chrono::milliseconds>(ex.now()).count(); }
  engine::Future<MusicVoicePtr> start(const AudioEntry& e, AudioDuration fade, double volume) override {
    starts.push_back({e.id, fade.count(), volume, e.loop, now()});
    // A voice carries no name here, so its address is mapped to the track id and stop() can report
    // which track ended. The future is already complete, which spares the tests a loading phase.
    auto v = std::make_shared<MusicVoice>();
    ids[v.get()] = e.id;
    return engine::Future<MusicVoicePtr>::value(v);
  }
  engine::Future<void> stop(MusicVoicePtr v, AudioDuration fade) override {
    stops.push_back({ids[v.get()], fade.count(), now()});
    return engine::Future<void>::value();
  }
  // Recorded as a fade of 0 ms, so immediate and gradual changes share one list in the order they
  // came.
  void setVolume(const MusicVoicePtr&, double v) override { fades.push_back({0, v}); }
  void fadeVolume(const MusicVoicePtr&, AudioDuration d, double v) override { fades.push_back({d.count(), v}); }
  void setPaused(const MusicVoicePtr&, bool p) override { pauses.push_back(p); }
};

// "a" and "b" belong to grounds on floor 101, which also has a track of its own; inside a ground
// the ground's track is the one expected. "night_reign" has no context and is reached by name
// through setEventTrack().
const char* kMusicCatalog = R"({"music": [
  {"id": "menu", "file": "m.ogg", "volume": 0.8, "contexts": ["screen:welcome"]},
  {"id": "a", "file": "a.ogg", "loop": true, "contexts": ["ground:A"]},
  {"id": "b", "file": "b.ogg", "loop": true, "contexts": ["ground:B"]},
  {"id": "field", "file": "f.ogg", "loop": true, "contexts": ["floor:101"]},
  {"id": "boss", "file": "boss.ogg", "loop": true, "contexts": ["boss:2001"]},
  {"id": "night_reign", "file": "n.ogg", "loop": true, "contexts": []}
]})";

struct MusicDirectorTest : ::testing::Test {
  engine::VirtualExecutor ex;
  double vol = 1.0;
  std::shared_ptr<RecordingMusicBackend> backend = std::make_shared<RecordingMusicBackend>(ex);
  // Both grounds lie on floor 101, A around x 50 and B around x 150, so a change of x alone moves
  // the hero from one to the other.
  std::vector<HuntingGround> grounds = {{101, "A", 1, 50, 50}, {101, "B", 1, 150, 50}};
  // The closures read `vol` and `grounds`, which are declared earlier and therefore outlive the
  // director. The fixed seed makes the random rests repeatable.
  MusicDirector music{[this] { return vol; }, std::make_shared<SfxRandom>(5),
                      [this](int64_t f) {
                        std::vector<HuntingGround> out;
                        for (auto& g : grounds)
                          if (g.floor == f) out.push_back(g);
                        return out;
                      }};
  void SetUp() override {
    AudioCatalog::loadFromJsonString(kMusicCatalog);
    music.useBackend(backend);
  }
  void TearDown() override { AudioCatalog::clear(); }
  // Sends a position, runs what is ready, then moves the clock by 500 ms. A duration that is no
  // multiple of 500 is rounded up: 1000 gives two positions, 1200 would give three.
  void walkFor(int64_t ms, int64_t x, int64_t y) {
    for (int64_t t = 0; t < ms; t += 500) {
      music.updateWorld(101, x, y);
      ex.runReady();
      ex.advanceMs(500);
    }
  }
};

}  // namespace

TEST_F(MusicDirectorTest, NothingBeforeTheCatalogueThenTheMenuAndItsWorldLevel) {
  // This director never hears catalogLoaded(), so even a world position starts nothing, although
  // the fixture has filled the catalogue.
  MusicDirector early{[] { return 1.0; }};
  auto silent = std::make_shared<RecordingMusicBackend>(ex);
  early.useBackend(silent);
  early.enterWorld();
  early.updateWorld(101, 50, 50);
  ex.runUntilIdle();
  EXPECT_TRUE(silent->starts.empty());

  music.catalogLoaded();
  ex.runUntilIdle();
  ASSERT_EQ(backend->starts.size(), 1u);
  EXPECT_EQ(backend->starts[0].id, "menu");
  EXPECT_EQ(backend->starts[0].fadeMs, 2500);
  EXPECT_DOUBLE_EQ(backend->starts[0].volume, 0.8);
  music.enterWorld();
  ex.runUntilIdle();
  ASSERT_FALSE(backend->fades.empty());
  // 0.8 halved is 0.4. Halving is exact in binary floating point, so the pair can be compared with
  // ==.
  EXPECT_EQ(backend->fades.back(), (std::pair<int64_t, double>{6000, 0.4})) << "half the menu level over 6 s";
  EXPECT_EQ(backend->starts.size(), 1u) << "the menu plays on until the first position";
}

TEST_F(MusicDirectorTest, GroundAToBFadesOutAndBStartsAfterARest) {
  music.catalogLoaded();
  music.enterWorld();
  walkFor(1000, 50, 50);
  ASSERT_EQ(backend->starts.back().id, "a");
  EXPECT_EQ(backend->starts.back().fadeMs, 6000);
  EXPECT_EQ(backend->stops.back().id, "menu");
  size_t startsBefore = backend->starts.size();
  // Taken before the first position in B, which is when the rest begins.
  int64_t left = backend->now();
  walkFor(500, 150, 50);  // into B
  ASSERT_EQ(backend->stops.back().id, "a");
  EXPECT_EQ(backend->stops.back().fadeMs, 6000);
  EXPECT_TRUE(music.resting());
  // 45 s outlast the longest rest of 40 s, so exactly one new start must have happened by the end.
  walkFor(45000, 151, 50);
  ASSERT_EQ(backend->starts.size(), startsBefore + 1);
  EXPECT_EQ(backend->starts.back().id, "b");
  int64_t waited = backend->starts.back().atMs - left;
  EXPECT_GE(waited, 10000);
  // A rest may end between two positions. The extra 500 ms allow for the start waiting until the
  // next one.
  EXPECT_LE(waited, 40500);
}

TEST_F(MusicDirectorTest, ABossTrackTakesOverAtOnceAndTheAreaReturnsWithoutARest) {
  music.catalogLoaded();
  music.enterWorld();
  walkFor(1000, 50, 50);
  ASSERT_EQ(backend->starts.back().id, "a");
  music.setCombat(2001, true);
  ex.runUntilIdle();
  EXPECT_EQ(backend->starts.back().id, "boss");
  EXPECT_EQ(music.combatBossId(), 2001);
  EXPECT_EQ(backend->fades.back().first, 1000) << "the fight's fade";
  music.setCombat(std::nullopt, false);
  // Stops 1 ms short of the 3 s hold, so the two checks pin the boundary from both sides.
  ex.advanceMs(2999);
  EXPECT_EQ(backend->starts.back().id, "boss");
  ex.advanceMs(1);
  ex.runUntilIdle();
  EXPECT_EQ(backend->starts.back().id, "a") << "3 s after the fight, without a rest";
  EXPECT_FALSE(music.resting());
  EXPECT_EQ(backend->fades.back().first, 5000);
}

TEST_F(MusicDirectorTest, ARestDueInAFightMovesThirtySecondsAndPausesLengthenIt) {
  music.catalogLoaded();
  music.enterWorld();
  walkFor(1000, 50, 50);
  // A fight without a boss id leaves the area track playing and just holds back the rest.
  music.setCombat(std::nullopt, true);
  walkFor(421000, 50, 50);  // past any due rest, fighting all along
  EXPECT_FALSE(music.resting());
  EXPECT_EQ(backend->starts.back().id, "a");
  music.setCombat(std::nullopt, false);
  ex.advanceMs(3000);
  int64_t waited = 0;
  // The postponed rest is tried again in steps of 30 s; the limit of 31 s leaves room for the 500
  // ms walking steps.
  while (!music.resting() && waited < 31000) {
    walkFor(500, 50, 50);
    waited += 500;
  }
  ASSERT_TRUE(music.resting()) << "the moved rest comes within 30 s once the fight is over";
  // A pause of 60 s during the rest lengthens it by 60 s: it still lasts
  // 10 to 40 s of unpaused time.
  music.setPaused(true);
  ex.advanceMs(60000);
  music.setPaused(false);
  // The rest began at the position that opened the last walking step, and that step then moved the
  // clock by 500 ms, so this much has already passed. If the pause counted as rest, its 60 s would
  // use up the longest rest and the total would stay far below 10000.
  int64_t rested = 500;
  while (music.resting() && rested < 60000) {
    walkFor(500, 50, 50);
    rested += 500;
  }
  EXPECT_GE(rested, 10000);
  EXPECT_LE(rested, 41000);
}

TEST_F(MusicDirectorTest, TheEventTrackEndsARestAndClearingItReturnsTheArea) {
  music.catalogLoaded();
  music.enterWorld();
  walkFor(1000, 50, 50);
  walkFor(500, 150, 50);
  ASSERT_TRUE(music.resting());
  // An event track does not wait for the rest to run out: it starts at once and ends it.
  music.setEventTrack("night_reign");
  ex.runUntilIdle();
  EXPECT_EQ(backend->starts.back().id, "night_reign");
  EXPECT_FALSE(music.resting());
  music.setEventTrack(std::nullopt);
  ex.runUntilIdle();
  // Long enough for B's track to come back whether or not a rest goes before it.
  walkFor(45000, 150, 50);
  EXPECT_EQ(backend->starts.back().id, "b");
}

TEST_F(MusicDirectorTest, MutedPlaysAtZeroAndVolumeChangesApplyAtOnce) {
  vol = 0;
  music.catalogLoaded();
  ex.runUntilIdle();
  // A muted track is started at level 0 and not skipped, so turning the volume up needs no new
  // start: 0.5 times the entry's 0.8 gives 0.4 with a fade of 0 ms.
  EXPECT_EQ(backend->starts.back().volume, 0.0);
  vol = 0.5;
  music.volumeChanged();
  EXPECT_EQ(backend->fades.back(), (std::pair<int64_t, double>{0, 0.4}));
  music.setPaused(true);
  EXPECT_EQ(backend->pauses, std::vector<bool>{true});
}
