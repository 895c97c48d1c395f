#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/mixer.h"

using engine::audio::Mixer;
using engine::audio::PlayParams;
using engine::audio::SoundData;
using engine::audio::SoundPtr;
using engine::audio::VoiceHandle;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A constant level on both sides, `frames` long.
SoundPtr flat(size_t frames, float left, float right) {
  auto s = std::make_shared<SoundData>();
  s->samples.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    s->samples[2 * i] = SoundData::sampleOf(left);
    s->samples[2 * i + 1] = SoundData::sampleOf(right);
  }
  return s;
}

// Frame i holds the value i / frames on both sides: positions show in levels
// (exact in 16 bits for a power of two).
SoundPtr rampSound(size_t frames) {
  auto s = std::make_shared<SoundData>();
  s->samples.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    s->samples[2 * i] = s->samples[2 * i + 1] = SoundData::sampleOf(static_cast<float>(i) / frames);
  return s;
}

PlayParams at(float gain, float pan = 0, float speed = 1, bool loop = false) {
  PlayParams p;
  p.gain = gain;
  p.pan = pan;
  p.speed = speed;
  p.loop = loop;
  return p;
}

struct Render {
  std::vector<float> out;
  float l(size_t i) const { return out[2 * i]; }
  float r(size_t i) const { return out[2 * i + 1]; }
};

Render render(Mixer& m, size_t frames) {
  Render r;
  r.out.assign(frames * 2, 7.0f);  // the mixer must overwrite, not add to, the buffer
  m.render(r.out.data(), frames);
  return r;
}

}  // namespace

TEST(Mixer, NoVoiceFillsSilence) {
  Mixer m;
  Render r = render(m, 480);
  for (float v : r.out) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, GainPanAndClampsShapeTheLevels) {
  struct Case {
    const char* what;
    float gain, pan;
    float wantL, wantR;
  };
  // The source is 0.25 on both sides.
  const Case cases[] = {
      {"unity centre", 1, 0, 0.25f, 0.25f},
      {"gain 2 doubles", 2, 0, 0.5f, 0.5f},
      {"gain 3 plays at 2", 3, 0, 0.5f, 0.5f},
      {"negative gain is silence", -1, 0, 0, 0},
      {"NaN gain is silence", kNaN, 0, 0, 0},
      {"infinite gain is silence", kInf, 0, 0, 0},
      {"half right lowers the left", 1, 0.5f, 0.125f, 0.25f},
      {"full left silences the right", 1, -1, 0.25f, 0},
      {"pan 5 is full right", 1, 5, 0, 0.25f},
      {"NaN pan is centre", 1, kNaN, 0.25f, 0.25f},
  };
  for (const Case& c : cases) {
    Mixer m;
    ASSERT_NE(m.play(flat(1000, 0.25f, 0.25f), at(c.gain, c.pan)), 0u) << c.what;
    Render r = render(m, 100);
    EXPECT_FLOAT_EQ(r.l(50), c.wantL) << c.what;
    EXPECT_FLOAT_EQ(r.r(50), c.wantR) << c.what;
  }
}

TEST(Mixer, VoicesAddAndTheSumIsClipped) {
  Mixer m;
  m.play(flat(1000, 0.3f, -0.3f), at(1));
  m.play(flat(1000, 0.2f, -0.2f), at(1));
  Render r = render(m, 10);
  EXPECT_FLOAT_EQ(r.l(5), 0.5f);
  EXPECT_FLOAT_EQ(r.r(5), -0.5f);
  m.play(flat(1000, 0.9f, -0.9f), at(1));
  r = render(m, 10);
  EXPECT_EQ(r.l(5), 1.0f);
  EXPECT_EQ(r.r(5), -1.0f);
  EXPECT_EQ(m.activeVoices(), 3);
}

TEST(Mixer, RampReachesItsTargetOverItsLength) {
  Mixer m;  // 48 kHz: 10 ms are 480 frames
  VoiceHandle h = m.play(flat(48000, 0.5f, 0.5f), at(1));
  ASSERT_TRUE(m.rampGain(h, 0, 0.010));
  Render r = render(m, 960);
  EXPECT_NEAR(r.l(0), 0.5f, 0.002f);
  EXPECT_NEAR(r.l(239), 0.25f, 0.002f);
  EXPECT_NEAR(r.l(479), 0.0f, 1e-6f);
  EXPECT_EQ(r.l(900), 0.0f);
  EXPECT_TRUE(m.isValid(h));  // a fade to silence is not a stop
  // Up to 2 from silence, then a zero-length ramp sets at once.
  ASSERT_TRUE(m.rampGain(h, 2, 0.010));
  r = render(m, 480);
  EXPECT_NEAR(r.l(479), 1.0f, 1e-5f);
  ASSERT_TRUE(m.rampGain(h, 0.5f, 0));
  r = render(m, 10);
  EXPECT_FLOAT_EQ(r.l(0), 0.25f);
}

TEST(Mixer, SpeedChangesHowLongATakeLastsAndInterpolates) {
  struct Case {
    float speed;
    size_t activeFrames;
  };
  // A take of 1000 frames.
  const Case cases[] = {{2, 500}, {0.5f, 2000}, {10, 250}, {0.1f, 4000}, {kNaN, 1000}};
  for (const Case& c : cases) {
    Mixer m;
    VoiceHandle h = m.play(flat(1000, 0.5f, 0.5f), at(1, 0, c.speed));
    Render r = render(m, c.activeFrames - 1);
    EXPECT_TRUE(m.isValid(h)) << c.speed;
    EXPECT_FLOAT_EQ(r.l(c.activeFrames - 2), 0.5f) << c.speed;
    r = render(m, 2);
    EXPECT_FLOAT_EQ(r.l(0), 0.5f) << c.speed;
    EXPECT_EQ(r.l(1), 0.0f) << c.speed;
    EXPECT_FALSE(m.isValid(h)) << c.speed;
  }
  // Half speed lands between samples: the levels are the midpoints.
  Mixer m;
  m.play(rampSound(128), at(1, 0, 0.5f));
  Render r = render(m, 4);
  EXPECT_FLOAT_EQ(r.l(0), 0.0f);
  EXPECT_FLOAT_EQ(r.l(1), 0.5f / 128);
  EXPECT_FLOAT_EQ(r.l(2), 1.0f / 128);
  EXPECT_FLOAT_EQ(r.l(3), 1.5f / 128);
}

// A sound kept at half the mixer's rate, in mono: both sides hear it, it
// lasts twice its frames, the frames between are the midpoints (what a
// resample up gave), and a voice's speed scales on top of its rate.
TEST(Mixer, ASlowerMonoSoundPlaysOnBothSidesAtItsOwnRate) {
  auto slow = std::make_shared<SoundData>();
  slow->channels = 1;
  slow->rate = 24000;
  for (int i = 0; i < 100; ++i) slow->samples.push_back(SoundData::sampleOf(static_cast<float>(i) / 128));
  Mixer m(48000);
  VoiceHandle h = m.play(slow, at(1));
  Render r = render(m, 199);
  EXPECT_TRUE(m.isValid(h));
  // Frame i of the sound holds i / 128 (exact in 16 bits).
  EXPECT_FLOAT_EQ(r.l(1), 0.5f / 128);
  EXPECT_FLOAT_EQ(r.r(1), 0.5f / 128);
  EXPECT_FLOAT_EQ(r.l(2), 1.0f / 128);
  EXPECT_FLOAT_EQ(r.r(198), 99.0f / 128);
  r = render(m, 2);
  EXPECT_FLOAT_EQ(r.l(0), 99.0f / 128) << "the last frame holds to its end";
  EXPECT_EQ(r.l(1), 0.0f);
  EXPECT_FALSE(m.isValid(h));

  Mixer twice(48000);
  twice.play(slow, at(1, 0, 2));
  r = render(twice, 3);
  EXPECT_FLOAT_EQ(r.l(2), 2.0f / 128);
  EXPECT_FLOAT_EQ(r.r(2), 2.0f / 128);
}

TEST(Mixer, LoopsRepeatAndOneShotsEnd) {
  Mixer m;
  VoiceHandle loop = m.play(rampSound(128), at(1, 0, 1, true));
  VoiceHandle once = m.play(flat(100, 0.125f, 0.125f), at(1));
  Render r = render(m, 250);
  EXPECT_TRUE(m.isValid(loop));
  EXPECT_FALSE(m.isValid(once));
  EXPECT_FLOAT_EQ(r.l(192), 0.5f);          // the loop at its frame 64; the one-shot is over
  EXPECT_FLOAT_EQ(r.l(64), 0.5f + 0.125f);  // both while the one-shot lasts
}

TEST(Mixer, PauseHoldsThePositionAndResumeGoesOn) {
  Mixer m;
  VoiceHandle h = m.play(rampSound(1024), at(1));
  render(m, 128);
  ASSERT_TRUE(m.setPaused(h, true));
  Render r = render(m, 300);
  for (float v : r.out) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(m.isValid(h));
  m.setPaused(h, false);
  r = render(m, 1);
  EXPECT_FLOAT_EQ(r.l(0), 0.125f);
  // A voice may also start paused.
  PlayParams p = at(1);
  p.paused = true;
  VoiceHandle held = m.play(flat(10, 0.5f, 0.5f), p);
  r = render(m, 100);
  EXPECT_TRUE(m.isValid(held));
}

TEST(Mixer, ScheduledStopEndsTheVoiceAfterItsDelay) {
  Mixer m;
  VoiceHandle h = m.play(flat(48000, 0.5f, 0.5f), at(1, 0, 1, true));
  ASSERT_TRUE(m.stopAfter(h, 0.001));  // 48 frames
  Render r = render(m, 30);
  EXPECT_TRUE(m.isValid(h));
  r = render(m, 30);
  EXPECT_FLOAT_EQ(r.l(17), 0.5f);
  EXPECT_EQ(r.l(18), 0.0f);
  EXPECT_FALSE(m.isValid(h));
  // A stop is at once for the caller, before the audio thread has seen it.
  VoiceHandle k = m.play(flat(48000, 0.5f, 0.5f), at(1));
  render(m, 10);
  ASSERT_TRUE(m.stop(k));
  EXPECT_FALSE(m.isValid(k));
  EXPECT_FALSE(m.stop(k));
  r = render(m, 10);
  EXPECT_EQ(r.l(0), 0.0f);
}

TEST(Mixer, OldHandlesDieWhenTheirSlotIsReusedAndBusySlotsAreTakenOldestFirst) {
  Mixer m;
  VoiceHandle first = m.play(flat(10, 0.1f, 0.1f), at(1));
  render(m, 20);  // ends by itself
  EXPECT_FALSE(m.isValid(first));
  VoiceHandle second = m.play(flat(1000, 0.1f, 0.1f), at(1));
  EXPECT_NE(first, second);
  EXPECT_EQ(first & 0xff, second & 0xff) << "the freed slot is reused";
  EXPECT_FALSE(m.isValid(first));
  EXPECT_FALSE(m.setGain(first, 1)) << "an old handle steers nothing";
  EXPECT_TRUE(m.isValid(second));

  // Fill all 48; the first three are protected tracks.
  Mixer full;
  std::vector<VoiceHandle> hs;
  for (int i = 0; i < Mixer::kMaxVoices; ++i) {
    PlayParams p = at(0.01f, 0, 1, true);
    p.protect = i < 3;
    hs.push_back(full.play(flat(100, 0.1f, 0.1f), p));
    ASSERT_NE(hs.back(), 0u);
  }
  VoiceHandle extra = full.play(flat(100, 0.1f, 0.1f), at(1));
  ASSERT_NE(extra, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(full.isValid(hs[static_cast<size_t>(i)]));
  EXPECT_FALSE(full.isValid(hs[3])) << "the oldest unprotected voice gives way";
  EXPECT_TRUE(full.isValid(hs[4]));
  render(full, 10);
  EXPECT_EQ(full.activeVoices(), Mixer::kMaxVoices);

  // With every voice protected, a new one gets none.
  Mixer guarded;
  for (int i = 0; i < Mixer::kMaxVoices; ++i) {
    PlayParams p = at(0.01f, 0, 1, true);
    p.protect = true;
    guarded.play(flat(100, 0.1f, 0.1f), p);
  }
  EXPECT_EQ(guarded.play(flat(100, 0.1f, 0.1f), at(1)), 0u);
}

TEST(Mixer, AFullQueueDropsCommands) {
  Mixer m;
  VoiceHandle h = m.play(flat(1000, 0.5f, 0.5f), at(1, 0, 1, true));
  for (size_t i = 1; i < Mixer::kQueueCapacity; ++i) ASSERT_TRUE(m.setGain(h, 1));
  EXPECT_FALSE(m.setGain(h, 0)) << "the queue is full";
  EXPECT_EQ(m.play(flat(10, 0.1f, 0.1f), at(1)), 0u) << "a dropped play gives no handle";
  EXPECT_EQ(m.droppedCommands(), 2u);
  Render r = render(m, 10);
  EXPECT_FLOAT_EQ(r.l(0), 0.5f) << "the dropped gain of 0 never applied";
  EXPECT_TRUE(m.setGain(h, 0));
}

TEST(Mixer, ReleasedSoundsStopTheirVoicesAndAreFreedOnceTheAudioThreadLetGo) {
  Mixer m;
  std::weak_ptr<const SoundData> watch;
  VoiceHandle h;
  {
    SoundPtr s = flat(48000, 0.5f, 0.5f);
    watch = s;
    h = m.play(s, at(1, 0, 1, true));
    m.play(s, at(1, 0, 1, true));
    render(m, 10);
    m.release(s);
  }
  EXPECT_FALSE(m.isValid(h));
  EXPECT_FALSE(watch.expired()) << "the audio thread has not applied the release yet";
  Render r = render(m, 10);
  EXPECT_EQ(r.l(0), 0.0f);
  m.collect();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(m.pendingReleases(), 0u);
}

TEST(Mixer, ATakenSlotKeepsItsOldSamplesUntilThePlayIsApplied) {
  Mixer m;
  std::weak_ptr<const SoundData> watch;
  {
    SoundPtr s = flat(10, 0.5f, 0.5f);
    watch = s;
    m.play(s, at(1));
  }
  render(m, 20);  // the first voice ends; its slot is free
  m.play(flat(10, 0.1f, 0.1f), at(1));
  EXPECT_FALSE(watch.expired());
  render(m, 1);
  m.collect();
  EXPECT_TRUE(watch.expired());
}
