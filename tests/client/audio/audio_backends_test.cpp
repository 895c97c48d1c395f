/*
 * Drives the music and effects backends against a fake engine that records voices, loads and start
 * attempts, and that can hold or fail them on request. Work queued on the virtual executor moves
 * on when a test runs it, and fades are waited out with advanceMs, so the usual order is call,
 * run, then inspect the fake. Log lines are collected to check what a failure reports. One test
 * uses the real SDL engine instead and has to wait for its device thread in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "audio/audio_backends.h"
#include "audio/audio_log.h"
#include "platform/audio/audio_engine.h"
#include "platform/runtime/executor.h"
#include "platform/testing/fake_audio_engine.h"

using namespace vorthune;
using engine::testing::FakeAudioEngine;

namespace {

// The file name is derived from the id, "hit" giving "audio/hit.ogg". Tests that mark a file
// missing or ask whether it is cached must spell that full path.
AudioEntryPtr audioEntry(const std::string& id, bool loop = false) {
  auto e = std::make_shared<AudioEntry>();
  e->id = id;
  e->file = "audio/" + id + ".ogg";
  e->loop = loop;
  return e;
}

// The log sink captures this fixture, so TearDown has to remove it before the collected lines are
// destroyed.
struct AudioBackendTest : ::testing::Test {
  engine::VirtualExecutor ex;
  FakeAudioEngine eng;
  std::vector<std::string> lines;
  void SetUp() override {
    AudioLog::setSink([this](const std::string& l) { lines.push_back(l); });
  }
  void TearDown() override { AudioLog::setSink(nullptr); }
};

}  // namespace

TEST_F(AudioBackendTest, CallersDuringAStartShareOneStart) {
  // Holding the start keeps the first request unfinished while the second arrives; otherwise the
  // two calls might not overlap.
  eng.holdInits = true;
  auto a = MixerEngine::ensureInitialized(eng);
  auto b = MixerEngine::ensureInitialized(eng);
  ex.runUntilIdle();
  EXPECT_EQ(eng.initCalls, 1);
  eng.completeInit();
  ex.runUntilIdle();
  ASSERT_TRUE(a.isReady() && b.isReady());
  EXPECT_TRUE(a.get());
  EXPECT_TRUE(b.get());
  EXPECT_EQ(eng.voiceLimit, 48);
  // The executor is not run between this call and the check, so the answer has to be ready on
  // return.
  auto c = MixerEngine::ensureInitialized(eng);
  EXPECT_TRUE(c.isReady() && c.get()) << "a running engine answers at once";
  EXPECT_EQ(eng.initCalls, 1);
}

TEST_F(AudioBackendTest, AFailedStartLogsAndALaterRequestTriesAgain) {
  // The error serves one start only: it is not cleared below, yet the second request is expected
  // to succeed.
  eng.failInitWith = "no device";
  auto first = MixerEngine::ensureInitialized(eng);
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady());
  // A failed start completes with false rather than with an error, so callers must look at the
  // value.
  EXPECT_FALSE(first.get());
  // Comparing the whole list also shows that the failure is logged exactly once.
  ASSERT_EQ(lines, std::vector<std::string>{"Audio: audio engine failed to start: no device"});
  eng.limitFailures = 1;
  auto second = MixerEngine::ensureInitialized(eng);
  ex.runUntilIdle();
  EXPECT_TRUE(second.get()) << "a refused voice limit does not fail the start";
  EXPECT_EQ(eng.initCalls, 2);
  EXPECT_EQ(lines.back(), "Audio: cannot raise voice limit: limit refused");
}

TEST_F(AudioBackendTest, MusicStartsAtItsVolumeOrFadesInProtected) {
  MixerMusicBackend music(eng);
  // With no fade the voice starts at its target volume of 0.4. With a fade of 6000 ms it starts at
  // 0 and is sent to 0.5 over 6.0 seconds, the engine counting in seconds and the backend in
  // milliseconds.
  auto now = music.start(*audioEntry("town", true), AudioDuration(0), 0.4);
  auto faded = music.start(*audioEntry("field"), AudioDuration(6000), 0.5);
  ex.runUntilIdle();
  ASSERT_TRUE(now.get() && faded.get());
  const auto& a = eng.voices.at(now.get()->handle);
  EXPECT_EQ(a.volume, 0.4);
  EXPECT_FALSE(a.fadeTo);
  EXPECT_TRUE(a.loop);
  EXPECT_TRUE(a.protect);
  const auto& b = eng.voices.at(faded.get()->handle);
  EXPECT_EQ(b.volume, 0.0);
  EXPECT_EQ(b.fadeTo, 0.5);
  EXPECT_EQ(b.fadeSeconds, 6.0);
  EXPECT_FALSE(b.loop);
  EXPECT_TRUE(b.protect);

  // A file that cannot be played completes the start with null and one log line, so callers must
  // test the voice before using it.
  eng.missing.insert("audio/gone.ogg");
  auto gone = music.start(*audioEntry("gone"), AudioDuration(0), 1);
  ex.runUntilIdle();
  EXPECT_EQ(gone.get(), nullptr);
  EXPECT_EQ(lines.back(), "Music: cannot play audio/gone.ogg: asset not found: audio/gone.ogg");
}

TEST_F(AudioBackendTest, AFadedStopCompletesTwoHundredMsAfterTheFadeAndFreesTheSource) {
  MixerMusicBackend music(eng);
  auto started = music.start(*audioEntry("town", true), AudioDuration(0), 1);
  ex.runUntilIdle();
  MusicVoicePtr v = started.get();
  // The voice itself is told to fade to 0 and stop after 1.0 s, but the returned future waits 1000
  // + 200 = 1200 ms. At 1199 ms the source must still be held; the next millisecond frees it and
  // completes the stop.
  auto stop = music.stop(v, AudioDuration(1000));
  EXPECT_EQ(eng.voices.at(v->handle).fadeTo, 0.0);
  EXPECT_EQ(eng.voices.at(v->handle).stopAfter, 1.0);
  ex.advanceMs(1199);
  EXPECT_FALSE(stop.isReady());
  EXPECT_FALSE(eng.freed.count(v->source));
  ex.advanceMs(1);
  EXPECT_TRUE(stop.isReady());
  EXPECT_TRUE(eng.freed.count(v->source));

  // A voice whose track already ended stops at once and still frees.
  auto again = music.start(*audioEntry("field"), AudioDuration(0), 1);
  ex.runUntilIdle();
  MusicVoicePtr w = again.get();
  // Ends the voice behind the backend's back, as when a track that does not loop runs out. The
  // clock is not advanced after the stop, so one that still waited for the 5000 ms fade would fail
  // here.
  eng.endVoice(w->handle);
  auto quick = music.stop(w, AudioDuration(5000));
  ex.runReady();
  EXPECT_TRUE(quick.isReady());
  EXPECT_TRUE(eng.freed.count(w->source));
  music.setVolume(w, 0.3);  // an ended voice is skipped silently
  // The fake keeps the record of an ended voice, so its volume can still be read; it started at 1
  // and must not have become 0.3.
  EXPECT_NE(eng.voices.at(w->handle).volume, 0.3);
}

// Music as the game plays it: the real engine on SDL's dummy device plays a
// bundle track from its stream (the device's thread mixes it while the
// feeder decodes) and lets it go on stop.
TEST_F(AudioBackendTest, ABundleTrackPlaysFromItsStreamOnTheRealEngine) {
  // Declared before the backend, which keeps a reference to it, so that it is destroyed after the
  // backend.
  engine::audio::SdlAudioEngine real;
  MixerMusicBackend music(real);
  AudioEntry entry;
  entry.id = "vyre_watch";
  entry.file = "assets/audio/music/vyre_watch.ogg";
  entry.loop = true;
  auto started = music.start(entry, AudioDuration(0), 0.5);
  ex.runUntilIdle();
  ASSERT_TRUE(started.isReady() && !started.hasError());
  MusicVoicePtr v = started.get();
  ASSERT_TRUE(v) << (lines.empty() ? "" : lines.back());
  ASSERT_NE(real.mixer(), nullptr);
  // The device's thread runs in real time and the virtual executor cannot drive it, so this polls
  // each millisecond and gives up after 10000 tries, about ten seconds or more.
  for (int i = 0; i < 10000 && real.mixer()->activeVoices() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(real.mixer()->activeVoices(), 1) << "the device's thread mixes the track";
  EXPECT_TRUE(real.isValidVoiceHandle(v->handle));
  auto stop = music.stop(v, AudioDuration(0));
  ex.runUntilIdle();
  EXPECT_TRUE(stop.isReady());
  EXPECT_FALSE(real.isValidVoiceHandle(v->handle));
}

TEST_F(AudioBackendTest, AnUncachedEffectGivesNoVoiceAndOneLoadThenPlays) {
  // The engine is started first so that play meets only a missing cache entry, not an engine that
  // is not yet running.
  eng.init();
  auto sfx = std::make_shared<MixerSfxBackend>(nullptr, eng);
  eng.holdLoads = true;
  auto hit = audioEntry("hit");
  // 0 means no voice. The second call comes while the load is still held and must join it instead
  // of starting another.
  EXPECT_EQ(sfx->play(hit, 1), 0u);
  EXPECT_EQ(sfx->play(hit, 1), 0u);
  ex.runUntilIdle();
  EXPECT_EQ(eng.loadedKeys, std::vector<std::string>{"audio/hit.ogg"}) << "one load for both";
  eng.completeLoad();
  ex.runUntilIdle();
  // The options are loop, pan and speed. Out-of-range values are clamped, not refused: volume 3 to
  // 2 and pan -4 to -1.
  SfxVoice v = sfx->play(hit, 3.0, {false, -4.0, 1.0});
  ASSERT_NE(v, 0u);
  EXPECT_EQ(eng.voices.at(v).volume, 2.0) << "volume 3 plays at 2";
  EXPECT_EQ(eng.voices.at(v).pan, -1.0);
  EXPECT_EQ(eng.voices.at(v).speed, 1.0);
  SfxVoice fast = sfx->play(hit, 0.5, {true, 0.3, 1.5});
  EXPECT_EQ(eng.voices.at(fast).speed, 1.5);
  EXPECT_TRUE(eng.voices.at(fast).loop);
  // With a fade, 150 ms becomes a stop scheduled after 0.15 s; without one, the voice is invalid
  // as soon as stop returns.
  sfx->stop(fast, AudioDuration(150));
  EXPECT_EQ(eng.voices.at(fast).stopAfter, 0.15);
  sfx->stop(v);
  EXPECT_FALSE(eng.isValidVoiceHandle(v));
}

TEST_F(AudioBackendTest, AFailedFileIsReportedAndNeverLoadedAgain) {
  eng.init();
  std::vector<std::string> unavailable;
  auto sfx = std::make_shared<MixerSfxBackend>([&](const AudioEntryPtr& e) { unavailable.push_back(e->id); }, eng);
  eng.missing.insert("audio/bad.ogg");
  auto bad = audioEntry("bad");
  EXPECT_EQ(sfx->play(bad, 1), 0u);
  ex.runUntilIdle();
  EXPECT_TRUE(sfx->hasFailed("audio/bad.ogg"));
  EXPECT_EQ(lines.back(), "Sfx: cannot load audio/bad.ogg: asset not found: audio/bad.ogg");
  // A failed file is remembered: the second play calls the callback again, hence two reports, but
  // requests no further load.
  EXPECT_EQ(sfx->play(bad, 1), 0u);
  ex.runUntilIdle();
  EXPECT_EQ(unavailable, (std::vector<std::string>{"bad", "bad"}));
  EXPECT_EQ(eng.loadedKeys.size(), 1u);
}

TEST_F(AudioBackendTest, PreloadsLoadInBatchesOfEight) {
  eng.init();
  auto sfx = std::make_shared<MixerSfxBackend>(nullptr, eng);
  eng.holdLoads = true;
  std::vector<AudioEntryPtr> list;
  for (int i = 0; i < 20; ++i) list.push_back(audioEntry("fx" + std::to_string(i)));
  auto done = sfx->preload(list);
  std::vector<size_t> batches;
  // The condition is tested before the executor runs, so preload has to have requested its first
  // batch by the time it returns. Each round counts the waiting loads, completes them all and lets
  // the next batch start: 20 files give 8, 8 and 4. The limit of four rounds keeps a faulty
  // preload from looping forever.
  for (int round = 0; round < 4 && !eng.pendingLoads.empty(); ++round) {
    ex.runUntilIdle();
    batches.push_back(eng.pendingLoads.size());
    while (!eng.pendingLoads.empty()) eng.completeLoad();
    ex.runUntilIdle();
  }
  EXPECT_EQ(batches, (std::vector<size_t>{8, 8, 4}));
  EXPECT_TRUE(done.isReady());
  EXPECT_TRUE(sfx->isCached("audio/fx19.ogg"));
}

TEST_F(AudioBackendTest, PlayBeforeTheEngineRunsWarmsUpAndAFailedStartKeepsThePending) {
  eng.failInitWith = "busy";
  auto sfx = std::make_shared<MixerSfxBackend>(nullptr, eng);
  auto pre = sfx->preload({audioEntry("a"), audioEntry("b")});
  ex.runUntilIdle();
  EXPECT_EQ(sfx->pendingCount(), 2u) << "the list waits for a later try";
  // The play finds the engine stopped, so it returns 0 but triggers the second start. That start
  // succeeds and also loads the list left over from the preload, "b" included.
  EXPECT_EQ(sfx->play(audioEntry("a"), 1), 0u);
  ex.runUntilIdle();
  EXPECT_EQ(eng.initCalls, 2);
  EXPECT_EQ(sfx->pendingCount(), 0u);
  EXPECT_TRUE(sfx->isCached("audio/a.ogg"));
  EXPECT_TRUE(sfx->isCached("audio/b.ogg"));
}

// The executor is never run here, so each future has to be complete when it is returned. Stop must
// also accept null, since that is what start hands out.
TEST(SilentAudioBackends, AnswerNothingAtOnce) {
  engine::VirtualExecutor ex;
  auto m = SilentMusicBackend::instance();
  auto f = m->start(*audioEntry("x"), AudioDuration(100), 1);
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get(), nullptr);
  EXPECT_TRUE(m->stop(nullptr, AudioDuration(100)).isReady());
  auto s = SilentSfxBackend::instance();
  EXPECT_EQ(s->play(audioEntry("x"), 1), 0u);
  EXPECT_TRUE(s->preload({audioEntry("x")}).isReady());
}
