#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_decode.h"
#include "platform/audio/sound_stream.h"

using namespace engine::audio;

namespace {

// A stereo tone whose two sides differ, so that a swapped or shifted frame shows.
std::vector<uint8_t> track(size_t frames, int rate) {
  std::vector<float> s(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = 0.5f * std::sin(static_cast<float>(i) * 0.031f);
    s[2 * i + 1] = 0.4f * std::sin(static_cast<float>(i) * 0.017f + 1.0f);
  }
  return encodeOgg(s, 2, rate, 0.2f);
}

std::shared_ptr<SoundData> streamed(const std::vector<uint8_t>& bytes, size_t ring) {
  auto d = std::make_shared<SoundData>();
  d->stream = std::make_shared<SoundStream>(bytes, ring);
  d->channels = d->stream->channels();
  d->rate = d->stream->rate();
  return d;
}

PlayParams playing(bool loop) {
  PlayParams p;
  p.loop = loop;
  return p;
}

// Renders `blocks` blocks of 512 frames; the stream's ring is topped up
// after each block when `feed` is set, as the feeder thread would.
std::vector<float> renderBlocks(Mixer& m, SoundStream* feed, int blocks) {
  std::vector<float> all, out(1024);
  for (int b = 0; b < blocks; ++b) {
    m.render(out.data(), 512);
    all.insert(all.end(), out.begin(), out.end());
    if (feed) feed->fill();
  }
  return all;
}

}  // namespace

// The stream plays the samples the whole decode plays, frame for frame: a
// 24 kHz track stepped through by the 48 kHz mixer, longer than its ring
// (so the ring wraps while the decoder refills it) and past its loop's end.
TEST(SoundStream, PlaysTheWholeDecodesSamplesThroughTheRingAndAcrossTheLoop) {
  const auto bytes = track(10000, 24000);
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    Mixer whole, stream;
    auto decoded = std::make_shared<const SoundData>(decodeSound(bytes, 48000));
    auto s = streamed(bytes, 4096);
    ASSERT_EQ(s->rate, 24000);
    ASSERT_EQ(s->channels, 2);
    VoiceHandle a = whole.play(decoded, playing(loop));
    VoiceHandle b = stream.play(s, playing(loop));
    // 10,000 frames at half speed last 20,000 of the mixer's: 60 blocks take
    // the looping one round once and a half.
    const auto want = renderBlocks(whole, nullptr, 60);
    const auto got = renderBlocks(stream, s->stream.get(), 60);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "sample " << i;
    EXPECT_EQ(whole.isValid(a), loop);
    EXPECT_EQ(stream.isValid(b), loop) << "a stream that does not loop ends at its end";
  }
}

// A ring the decoder did not top up in time leaves the voice silent where it
// stands, and it goes on from there once frames come; a stream plays once;
// its memory is its ring and the file, not the decoded sound.
TEST(SoundStream, AStarvedVoiceWaitsSilentAndAStreamPlaysOnce) {
  const auto bytes = track(20000, 24000);
  auto s = streamed(bytes, 4096);
  // The file and a ring of 4,096 stereo frames of 16 bits.
  const size_t held = s->stream->bytes().size() + 4096 * 2 * sizeof(int16_t);
  EXPECT_LT(held, decodeSound(bytes, 48000).samples.size() * sizeof(int16_t) / 2);
  Mixer m;
  VoiceHandle h = m.play(s, playing(false));
  ASSERT_NE(h, 0u);
  EXPECT_EQ(m.play(s, playing(false)), 0u) << "a second voice would read the same ring";
  // 4096 frames at half speed fill 8192 of the mixer's, 16 blocks.
  auto first = renderBlocks(m, nullptr, 20);
  auto quietFrom = first.begin() + 16 * 1024;
  EXPECT_NE(*std::max_element(first.begin(), quietFrom), 0.0f);
  EXPECT_TRUE(std::all_of(quietFrom, first.end(), [](float v) { return v == 0.0f; })) << "starved, silent";
  EXPECT_TRUE(m.isValid(h)) << "a starved voice is not over";
  s->stream->fill();
  auto after = renderBlocks(m, s->stream.get(), 4);
  EXPECT_NE(*std::max_element(after.begin(), after.end()), 0.0f) << "it goes on once the ring is topped up";
}

// Bad bytes are refused as the whole decode refuses them; a file cut short
// and damaged plays what the whole decode of it plays and ends there.
TEST(SoundStream, BrokenFilesAreRefusedAndADamagedOnePlaysWhatItHolds) {
  EXPECT_THROW(SoundStream({'O', 'g', 'g', 'S', 0, 0}), DecodeError);
  EXPECT_THROW(SoundStream({}), DecodeError);
  // Pages of about 4 KB: the cut keeps whole ones before the damage.
  const auto bytes = track(240000, 24000);
  auto cut = std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 4 / 5));
  for (size_t i = cut.size() * 7 / 8; i < cut.size(); i += 97) cut[i] ^= 0x5a;
  Mixer whole, stream;
  auto decoded = std::make_shared<const SoundData>(decodeSound(cut, 48000));
  auto s = streamed(cut, 4096);
  VoiceHandle a = whole.play(decoded, playing(false));
  VoiceHandle b = stream.play(s, playing(false));
  ASSERT_LT(decoded->frames(), 200000u);
  const int blocks = static_cast<int>(decoded->frames() / 256) + 2;
  const auto want = renderBlocks(whole, nullptr, blocks);
  const auto got = renderBlocks(stream, s->stream.get(), blocks);
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "sample " << i;
  EXPECT_FALSE(whole.isValid(a));
  EXPECT_FALSE(stream.isValid(b));
}

// Anything but Ogg, or Ogg above the mixer's rate, is decoded whole.
TEST(SoundStream, OnlyOggAtOrUnderTheMixersRateIsStreamed) {
  EXPECT_TRUE(decodeStreamed(track(4000, 24000), 48000).stream);
  SoundData fast = decodeStreamed(track(4000, 48000), 24000);
  EXPECT_FALSE(fast.stream);
  EXPECT_EQ(fast.rate, 24000);
  std::vector<float> beep(800, 0.25f);
  SoundData wav = decodeStreamed(encodeWav16(beep, 1, 24000), 48000);
  EXPECT_FALSE(wav.stream);
  EXPECT_EQ(wav.frames(), 800u);
}

// The feeder thread tops a stream up while the audio thread reads it, and
// lets a stream go once nobody else holds it.
TEST(SoundStream, TheFeederKeepsAPlayingStreamAheadAndLetsAFreedOneGo) {
  auto s = streamed(track(30000, 24000), 4096);
  std::weak_ptr<SoundStream> alive = s->stream;
  StreamFeeder feeder(std::chrono::milliseconds(1));
  feeder.add(s->stream);
  Mixer m;
  VoiceHandle h = m.play(s, playing(false));
  feeder.wake();
  std::vector<float> out(1024);
  // 30,000 frames at half speed: about 118 blocks. Each block waits for the
  // ring to hold it, so a slow machine only plays slower.
  int blocks = 0;
  while (m.isValid(h) && blocks < 1000) {
    const uint64_t need = static_cast<uint64_t>(blocks + 1) * 256 + 2;
    for (int i = 0; i < 10000 && s->stream->written() < need && s->stream->end() == SoundStream::kNoEnd; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m.render(out.data(), 512);
    ++blocks;
  }
  EXPECT_FALSE(m.isValid(h));
  EXPECT_NEAR(blocks, 118, 2) << "it played to its end without a gap";
  m.release(s);
  m.render(out.data(), 16);
  m.collect();
  s.reset();
  // The feeder may hold it for the round it is in.
  for (int i = 0; i < 10000 && !alive.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(alive.expired()) << "the feeder holds a stream only while it tops it up";
}
