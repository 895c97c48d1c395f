/*
 * Drives AmbienceDirector on a virtual clock and checks the calls it makes on a recording backend.
 * A test reports the floor through updateWorld, advances the clock, then reads the logged calls
 * with their times, fades and volumes. The bed catalog is shared state: SetUp loads it before any
 * director is told catalogLoaded, and TearDown clears it, so directors built inside a test use the
 * same beds. Each director gets its backend, the catalog notice and enterWorld before its first
 * updateWorld.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/ambience_director.h"
#include "audio/audio_catalog.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {

// Plays nothing: every call is logged with the virtual time, and starts and stops finish at once
// unless hold is set.
struct BedBackend : MusicBackend {
  engine::VirtualExecutor& ex;
  explicit BedBackend(engine::VirtualExecutor& e) : ex(e) {}
  // ms is the fade length and at the virtual time of the call. Values that a call doesn't have are
  // logged as 0, such as the volume of a stop.
  struct Call {
    std::string what, id;
    int64_t ms;
    double volume;
    int64_t at;
  };
  std::vector<Call> calls;
  // Maps a voice back to its bed so that later calls can be logged by id. start() writes the entry
  // anew, so a reused address gets the right bed.
  std::map<MusicVoice*, std::string> ids;
  // When set, start() hands out an unfinished future, and the test decides when the voice arrives
  // by completing the entry in held.
  bool hold = false;
  std::vector<engine::Completer<MusicVoicePtr>> held;
  int64_t now() const { return std::chrono::duration_cast<std::chrono::milliseconds>(ex.now()).count(); }
  engine::Future<MusicVoicePtr> start(const AudioEntry& e, AudioDuration fade, double volume) override {
    // Logged before hold is looked at, so started() also counts starts whose voice hasn't arrived.
    calls.push_back({"start", e.id, fade.count(), volume, now()});
    auto v = std::make_shared<MusicVoice>();
    ids[v.get()] = e.id;
    if (hold) {
      held.emplace_back();
      auto f = held.back().future();
      pendingVoice = v;
      return f;
    }
    return engine::Future<MusicVoicePtr>::value(v);
  }
  // Keeps just the newest held voice, while held gets one entry per start. The tests therefore
  // check that exactly one start is held before they pair the two.
  MusicVoicePtr pendingVoice;
  engine::Future<void> stop(MusicVoicePtr v, AudioDuration fade) override {
    calls.push_back({"stop", ids[v.get()], fade.count(), 0, now()});
    return engine::Future<void>::value();
  }
  void setVolume(const MusicVoicePtr& v, double vol) override { calls.push_back({"volume", ids[v.get()], 0, vol, now()}); }
  void fadeVolume(const MusicVoicePtr& v, AudioDuration d, double vol) override {
    calls.push_back({"fade", ids[v.get()], d.count(), vol, now()});
  }
  void setPaused(const MusicVoicePtr& v, bool p) override { calls.push_back({p ? "pause" : "resume", ids[v.get()], 0, 0, now()}); }
  std::vector<std::string> started() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.what == "start") out.push_back(c.id);
    return out;
  }
  // Searches from the newest call back and throws if there is none, which one test uses to prove
  // that no stop happened. The reference points into calls and may dangle once another call is
  // logged.
  const Call& last(const std::string& what) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->what == what) return *it;
    throw std::runtime_error("no " + what);
  }
};

// Floor 101 has one bed, 102 has two, 103 has three and 104 has b alone, which it shares with 102.
// Floor 999 has none.
const char* kBeds = R"({"ambience": [
  {"id": "one", "file": "1.ogg", "loop": true, "contexts": ["floor:101"]},
  {"id": "a", "file": "a.ogg", "loop": true, "contexts": ["floor:102"]},
  {"id": "b", "file": "b.ogg", "loop": true, "contexts": ["floor:102", "floor:104"]},
  {"id": "x", "file": "x.ogg", "loop": true, "contexts": ["floor:103"]},
  {"id": "y", "file": "y.ogg", "loop": true, "contexts": ["floor:103"]},
  {"id": "z", "file": "z.ogg", "loop": true, "contexts": ["floor:103"]}
]})";

struct AmbienceDirectorTest : ::testing::Test {
  // Declared before backend, which is built from it and keeps a reference to it.
  engine::VirtualExecutor ex;
  double vol = 1.0;
  std::shared_ptr<BedBackend> backend = std::make_shared<BedBackend>(ex);
  // The volume is read through the lambda, so a test changes it by assigning vol.
  AmbienceDirector amb{[this] { return vol; }, std::make_shared<SfxRandom>(11),
                       [](int64_t) { return std::vector<HuntingGround>{}; }};
  void SetUp() override {
    AudioCatalog::loadFromJsonString(kBeds);
    amb.useBackend(backend);
    amb.catalogLoaded();
    amb.enterWorld();
  }
  void TearDown() override { AudioCatalog::clear(); }
  // Reports the position every 500 ms, as a running game would. The update comes before the clock
  // moves, so stand(101, 3000) updates at 0, 500 and so on up to 2500 ms, which is enough for a 2
  // s settling time.
  void stand(int64_t floor, int64_t ms) {
    for (int64_t t = 0; t < ms; t += 500) {
      amb.updateWorld(floor, 5, 5);
      ex.advanceMs(500);
    }
  }
};

}  // namespace

TEST_F(AmbienceDirectorTest, BedsAlternateAndThreeNeverRepeatInARow) {
  stand(101, 600000);
  auto one = backend->started();
  ASSERT_GE(one.size(), 3u);
  // A floor with a single bed is the exception: the same bed must come back.
  for (const auto& id : one) EXPECT_EQ(id, "one");

  AmbienceDirector two{[] { return 1.0; }, std::make_shared<SfxRandom>(3), [](int64_t) { return std::vector<HuntingGround>{}; }};
  auto b2 = std::make_shared<BedBackend>(ex);
  two.useBackend(b2);
  two.catalogLoaded();
  two.enterWorld();
  for (int i = 0; i < 1200; ++i) {
    two.updateWorld(102, 5, 5);
    ex.advanceMs(500);
  }
  auto ab = b2->started();
  ASSERT_GE(ab.size(), 4u);
  // With two beds, no equal neighbours means strict alternation.
  for (size_t i = 1; i < ab.size(); ++i) EXPECT_NE(ab[i], ab[i - 1]) << "two beds alternate";

  AmbienceDirector three{[] { return 1.0; }, std::make_shared<SfxRandom>(4), [](int64_t) { return std::vector<HuntingGround>{}; }};
  auto b3 = std::make_shared<BedBackend>(ex);
  three.useBackend(b3);
  three.catalogLoaded();
  three.enterWorld();
  for (int i = 0; i < 2400; ++i) {
    three.updateWorld(103, 5, 5);
    ex.advanceMs(500);
  }
  auto xyz = b3->started();
  ASSERT_GE(xyz.size(), 6u);
  for (size_t i = 1; i < xyz.size(); ++i) EXPECT_NE(xyz[i], xyz[i - 1]);
}

TEST_F(AmbienceDirectorTest, ABedSettlesFadesInPlaysAndFallsSilent) {
  amb.updateWorld(101, 5, 5);
  EXPECT_TRUE(backend->started().empty()) << "2 s to settle";
  ex.advanceMs(2000);
  amb.updateWorld(101, 5, 5);
  ASSERT_EQ(backend->started().size(), 1u);
  EXPECT_EQ(backend->last("start").ms, 5000);
  EXPECT_DOUBLE_EQ(backend->last("start").volume, 0.6);
  // The clock hasn't moved since the start was logged, so this is the start time.
  int64_t began = backend->now();
  // Stands past the latest stop accepted below, 90.5 s after the start. If no stop was logged by
  // then, last() throws and the test fails.
  stand(101, 95000);
  const auto& stop = backend->last("stop");
  EXPECT_EQ(stop.ms, 6000);
  EXPECT_GE(stop.at - began, 45000);
  EXPECT_LE(stop.at - began, 90500);
}

TEST_F(AmbienceDirectorTest, LeavingFadesOverThreeSecondsAndComingBackStartsTwoSecondsLater) {
  stand(101, 3000);
  ASSERT_EQ(backend->started().size(), 1u);
  // A single update is enough: the fade-out is expected at once, without the settling time that a
  // start needs.
  amb.updateWorld(999, 5, 5);  // no ambience there
  EXPECT_EQ(backend->last("stop").ms, 3000);
  stand(999, 10000);
  // The first update of the next stand() falls on this moment, so a start 2000 ms later belongs to
  // its fifth update.
  int64_t back = backend->now();
  stand(101, 5000);
  ASSERT_EQ(backend->started().size(), 2u);
  EXPECT_EQ(backend->last("start").at - back, 2000);
}

TEST_F(AmbienceDirectorTest, ABedOfBothZonesPlaysOnWithoutAFade) {
  stand(104, 3000);  // b alone
  ASSERT_EQ(backend->started(), std::vector<std::string>{"b"});
  size_t calls = backend->calls.size();
  stand(102, 3000);  // a and b
  // Comparing the whole log also rules out fades and volume changes on the way from 104 to 102.
  EXPECT_EQ(backend->calls.size(), calls) << "nothing stopped, nothing started";
}

TEST_F(AmbienceDirectorTest, AFightHalvesTheBedOverAMomentAndTheRestKeepsItPlaying) {
  stand(101, 3000);
  amb.setCombat(true);
  EXPECT_EQ(backend->last("fade").ms, 1500);
  // Half of the normal 0.6; leaving combat must bring 0.6 back.
  EXPECT_DOUBLE_EQ(backend->last("fade").volume, 0.3);
  amb.setCombat(false);
  EXPECT_DOUBLE_EQ(backend->last("fade").volume, 0.6);
  amb.setMusicResting(true);
  // 200 s is well beyond the 90.5 s by which a bed has stopped when the music isn't resting.
  stand(101, 200000);
  EXPECT_EQ(backend->started().size(), 1u);
  EXPECT_THROW(backend->last("stop"), std::runtime_error) << "never silent while the music rests";
  vol = 0.5;
  amb.volumeChanged();
  // Combat is over by now, so 0.3 comes from the setting: 0.5 * 0.6.
  EXPECT_DOUBLE_EQ(backend->last("volume").volume, 0.3);
}

TEST_F(AmbienceDirectorTest, PausedBedsAndLateStartsAreHandled) {
  backend->hold = true;
  stand(101, 3000);
  ASSERT_EQ(backend->held.size(), 1u);
  // The pause has to come before the voice is delivered, as that is the case under test: there is
  // no voice to pause yet.
  amb.setPaused(true);
  backend->held[0].complete(backend->pendingVoice);
  ex.runUntilIdle();
  EXPECT_EQ(backend->last("pause").id, "one") << "a bed that arrives while paused is paused at once";

  // A start that completes after the backend was replaced is stopped.
  AmbienceDirector late{[] { return 1.0; }, std::make_shared<SfxRandom>(2), [](int64_t) { return std::vector<HuntingGround>{}; }};
  auto slow = std::make_shared<BedBackend>(ex);
  slow->hold = true;
  late.useBackend(slow);
  late.catalogLoaded();
  late.enterWorld();
  // Six steps make 3 s, past the settling time, so the start is requested and held.
  for (int i = 0; i < 6; ++i) {
    late.updateWorld(101, 5, 5);
    ex.advanceMs(500);
  }
  ASSERT_EQ(slow->held.size(), 1u);
  // The backend is swapped while the start is still open. The late voice belongs to the old
  // backend, so the stop is looked for in that one's log, with no fade.
  late.useBackend(std::make_shared<BedBackend>(ex));
  slow->held[0].complete(slow->pendingVoice);
  ex.runUntilIdle();
  EXPECT_EQ(slow->last("stop").ms, 0);
}
