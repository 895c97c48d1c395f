/*
 * Encodes generated tones to WAV or Ogg in memory and decodes them back, checking channel count,
 * rate, length and level, then runs the SDL engine over files made the same way. Damaged inputs
 * are copies of a good WAV with a few header bytes changed, plus some hand-written buffers. The
 * engine test points the asset bundle at a temporary directory, so it has to put the root back and
 * delete the directory at its end. Loads and init answer through futures, which settle while the
 * virtual executor is run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/audio/sound_decode.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/executor.h"

namespace fs = std::filesystem;
using namespace engine::audio;

namespace {

// Samples are interleaved: frame i, channel c sits at i * channels + c. The channel number is
// added to the sine's phase, so the two sides of a stereo tone differ and a swap would show.
std::vector<float> tone(size_t frames, int channels, float level) {
  std::vector<float> s(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
          level * std::sin(static_cast<float>(i) * 0.05f + static_cast<float>(c));
  return s;
}

// Scales the 16-bit samples by kLevelStep before comparing, so the result is on the same scale as
// the float level given to tone(). A sound without samples gives 0.
float peak(const SoundData& d) {
  float p = 0;
  for (int16_t v : d.samples) p = std::max(p, std::fabs(v * SoundData::kLevelStep));
  return p;
}

// Gives an empty string both for a future still pending and for one that succeeded, so a non-empty
// result shows that the call has settled and failed. The stored exception has to be rethrown to
// reach its message.
std::string errorText(const engine::Future<SourceId>& f) {
  if (!f.isReady() || !f.hasError()) return "";
  try {
    std::rethrow_exception(f.exception());
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

// A sound is kept in its own form up to the mixer's rate (the mixer plays
// mono on both sides and steps through a slower sound), and resampled down
// above it.
TEST(SoundDecode, WavRoundTripsInItsOwnFormUpToTheMixersRate) {
  auto mono = tone(2400, 1, 0.5f);
  SoundData d = decodeSound(encodeWav16(mono, 1, 24000), 48000);
  EXPECT_EQ(d.channels, 1);
  EXPECT_EQ(d.rate, 24000);
  ASSERT_EQ(d.frames(), 2400u);
  // 1/16000 is about two steps of 16-bit PCM, which leaves room for rounding on the way in and
  // out.
  for (size_t i = 0; i < mono.size(); ++i) ASSERT_NEAR(d.samples[i] * SoundData::kLevelStep, mono[i], 1.0f / 16000);
  // 16-bit PCM, the effects' form, is kept sample for sample.
  for (size_t i = 0; i < mono.size(); ++i)
    ASSERT_EQ(d.samples[i], static_cast<int16_t>(std::lrint(mono[i] * 32767.0f))) << i;

  auto stereo = tone(1000, 2, 0.8f);
  SoundData same = decodeWav(encodeWav16(stereo, 2, 48000), 48000);
  EXPECT_EQ(same.channels, 2);
  EXPECT_EQ(same.rate, 48000);
  ASSERT_EQ(same.frames(), 1000u);
  for (size_t i = 0; i < stereo.size(); ++i)
    ASSERT_NEAR(same.samples[i] * SoundData::kLevelStep, stereo[i], 1.0f / 16000);

  // Twice the mixer's rate: every other frame, and the points between.
  SoundData down = decodeWav(encodeWav16(stereo, 2, 96000), 48000);
  EXPECT_EQ(down.rate, 48000);
  // 1000 frames at 96000 last as long as 500 at 48000. Output frame f is compared with input frame
  // 2f on the right side: for f = 3, sample 7 against sample 13, which is frame 6 of the input.
  ASSERT_EQ(down.frames(), 500u);
  for (size_t f = 0; f < 500; ++f)
    ASSERT_NEAR(down.samples[2 * f + 1] * SoundData::kLevelStep, stereo[4 * f + 1], 1.0f / 16000) << f;
}

TEST(SoundDecode, OggRoundTripsNearTheSameLengthAndLevel) {
  auto stereo = tone(48000, 2, 0.6f);
  auto bytes = encodeOgg(stereo, 2, 48000, 0.3f);
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(encodeOgg(stereo, 2, 48000, 0.3f), bytes) << "the encoder is deterministic";
  SoundData d = decodeSound(bytes, 48000);
  // The coding is lossy, so the level is compared within 0.05, but the frame count must come back
  // exactly.
  EXPECT_EQ(d.frames(), 48000u);
  EXPECT_NEAR(peak(d), 0.6f, 0.05f);
  SoundData half = decodeSound(encodeOgg(tone(24000, 2, 0.6f), 2, 24000, 0.3f), 48000);
  EXPECT_EQ(half.rate, 24000) << "a slower track is kept at its rate";
  EXPECT_EQ(half.frames(), 24000u);
}

TEST(SoundDecode, BrokenFilesAreRefusedWithAnError) {
  auto good = encodeWav16(tone(100, 2, 0.5f), 2, 48000);
  auto threeChannels = good;
  // In this WAV header the channel count starts at byte 22, low byte first, so one byte turns
  // stereo into three channels.
  threeChannels[22] = 3;
  // The RIFF header takes 12 bytes and the format chunk 24, so a cut at 36 ends just before the
  // data chunk.
  auto noData = std::vector<uint8_t>(good.begin(), good.begin() + 36);
  auto hugeChunk = good;
  // Bytes 16 to 19 hold the format chunk's length, low byte first. They become 0x7fffffff, the
  // largest positive signed 32-bit value, so adding it to an offset in 32 bits would overflow.
  hugeChunk[16] = 0xff;
  hugeChunk[17] = 0xff;
  hugeChunk[18] = 0xff;
  hugeChunk[19] = 0x7f;
  auto zeroRate = good;
  for (int i = 24; i < 28; ++i) zeroRate[static_cast<size_t>(i)] = 0;
  // The first four bytes mark an Ogg page, so the input looks like Ogg, but seven bytes cannot
  // hold even a page header.
  std::vector<uint8_t> fakeOgg = {'O', 'g', 'g', 'S', 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
      {"three channels", threeChannels},
      {"header only", noData},
      {"format chunk longer than the file", hugeChunk},
      {"zero rate", zeroRate},
      {"truncated ogg", fakeOgg},
  };
  for (const Case& c : cases) EXPECT_THROW(decodeSound(c.bytes, 48000), DecodeError) << c.what;
}

// The real engine over SDL's dummy driver (the test environment sets it): it
// opens, loads from the bundle, plays and stops; its mixer is what sounds.
TEST(SdlAudioEngine, StartsLoadsPlaysAndStopsOnTheDummyDevice) {
  ASSERT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
  // The process id in the name keeps test processes running at the same time out of each other's
  // directory.
  fs::path root = fs::temp_directory_path() / ("audio-bundle-" + std::to_string(::getpid()));
  fs::create_directories(root / "audio");
  {
    auto bytes = encodeWav16(tone(4800, 2, 0.5f), 2, 48000);
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the engine loads them.
    std::ofstream(root / "audio" / "beep.wav", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                        static_cast<std::streamsize>(bytes.size()));
    std::ofstream(root / "audio" / "junk.wav") << "not a sound";
    auto track = encodeOgg(tone(24000, 2, 0.5f), 2, 24000, 0.2f);
    std::ofstream(root / "audio" / "track.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(track.data()), static_cast<std::streamsize>(track.size()));
  }
  engine::AssetBundle::setRoot(root);
  engine::VirtualExecutor ex;
  SdlAudioEngine eng;
  EXPECT_FALSE(eng.isInitialized());
  // 49 is refused here and 48 accepted after init, which pins both sides of the limit.
  EXPECT_THROW(eng.setMaxActiveVoices(49), std::invalid_argument);
  bool opened = false;
  eng.init().then([&] { opened = true; });
  ex.runUntilIdle();
  ASSERT_TRUE(opened);
  ASSERT_TRUE(eng.isInitialized());
  ASSERT_NE(eng.mixer(), nullptr);
  // Opening the device leaves the process's signals alone: SIGTERM still ends it.
  for (int sig : {SIGTERM, SIGINT}) {
    struct sigaction now {};
    // A null new action makes sigaction read the current handler without changing it.
    ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << "signal " << sig;
  }
  eng.setMaxActiveVoices(48);

  // Zero stands for "not loaded yet": the continuation overwrites it, and the check after the
  // executor has run would catch a load that never answered.
  SourceId id = 0;
  std::string missing, junk;
  eng.loadAsset("audio/beep.wav", LoadMode::memory).then([&](SourceId s) { id = s; });
  auto none = eng.loadAsset("audio/none.wav", LoadMode::memory);
  auto bad = eng.loadAsset("audio/junk.wav", LoadMode::memory);
  // A path that climbs out of the bundle's root has to end in an error. The test accepts any
  // message here.
  auto escape = eng.loadAsset("../escape.wav", LoadMode::memory);
  ex.runUntilIdle();
  ASSERT_NE(id, 0u);
  missing = errorText(none);
  junk = errorText(bad);
  EXPECT_NE(errorText(escape), "");
  EXPECT_NE(missing.find("audio/none.wav"), std::string::npos) << missing;
  EXPECT_EQ(junk, "not a WAV file");

  // The setters up to stop() only have to accept a live handle without throwing; their effect on
  // the sound is not checked. After stop() the same handle must be invalid.
  VoiceHandle h = eng.play(id, true, 3.0, 0.0);
  EXPECT_TRUE(eng.isValidVoiceHandle(h));
  eng.setProtected(h, true);
  eng.fadeVolume(h, 0.5, 0.1);
  eng.setRelativeSpeed(h, 1.5);
  eng.setPaused(h, true);
  eng.setPaused(h, false);
  eng.stop(h);
  EXPECT_FALSE(eng.isValidVoiceHandle(h));
  EXPECT_THROW(eng.play(id + 100, false, 1, 0), std::invalid_argument);
  eng.freeSource(id);
  EXPECT_THROW(eng.play(id, false, 1, 0), std::invalid_argument) << "a freed source is gone";

  // A track streams: one voice reads its ring, so a second play is refused
  // with its reason, not taken for a full mixer.
  SourceId streamed = 0;
  eng.loadAsset("audio/track.ogg", LoadMode::stream).then([&](SourceId s) { streamed = s; });
  ex.runUntilIdle();
  ASSERT_NE(streamed, 0u);
  VoiceHandle music = eng.play(streamed, true, 0.5, 0.0);
  EXPECT_TRUE(eng.isValidVoiceHandle(music));
  try {
    // The refusal is a runtime_error, unlike the invalid_argument for an unknown source. The
    // latter derives from logic_error and would pass this handler by, failing the test.
    eng.play(streamed, true, 0.5, 0.0);
    ADD_FAILURE() << "a streamed source played twice";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "a streamed sound plays once");
  }
  // No stop() comes first: freeing the source must itself end the voice that reads it.
  eng.freeSource(streamed);
  EXPECT_FALSE(eng.isValidVoiceHandle(music));
  engine::AssetBundle::setRoot(VORTHUNE_BUILD_DIR);
  fs::remove_all(root);
}
