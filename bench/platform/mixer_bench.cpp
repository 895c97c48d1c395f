#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/mixer.h"

using engine::audio::Mixer;
using engine::audio::PlayParams;
using engine::audio::SoundData;
using engine::audio::SoundPtr;
using engine::audio::VoiceHandle;

namespace {

SoundPtr noise(size_t frames, uint32_t seed) {
  auto s = std::make_shared<SoundData>();
  s->samples.resize(frames * 2);
  for (int16_t& v : s->samples) {
    seed = seed * 1664525u + 1013904223u;
    v = SoundData::sampleOf(static_cast<float>(seed >> 8) / 16777216.0f * 0.2f - 0.1f);
  }
  return s;
}

constexpr size_t kFrames = 480;  // 10 ms at 48 kHz

}  // namespace

// The busiest mix the game makes: every voice playing, three of them the
// music and ambience tracks, ten effects pitched, fades running on all.
static void BM_MixerRender(benchmark::State& state) {
  Mixer m(48000);
  std::vector<VoiceHandle> voices;
  SoundPtr track = noise(48000 * 4, 1);
  SoundPtr effect = noise(48000, 2);
  for (int i = 0; i < Mixer::kMaxVoices; ++i) {
    PlayParams p;
    p.loop = true;
    p.protect = i < 3;
    p.speed = i >= 3 && i < 13 ? 0.8f + 0.04f * static_cast<float>(i) : 1.0f;
    p.pan = static_cast<float>(i % 5) * 0.4f - 0.8f;
    p.gain = 0.5f;
    voices.push_back(m.play(i < 3 ? track : effect, p));
  }
  std::vector<float> out(kFrames * 2);
  bool up = false;
  int n = 0;
  for (auto _ : state) {
    // A ramp restarted every 20 renders keeps one running at all times.
    if (n++ % 20 == 0) {
      up = !up;
      for (VoiceHandle h : voices) m.rampGain(h, up ? 0.9f : 0.1f, 0.25);
    }
    m.render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = m.activeVoices();
}
BENCHMARK(BM_MixerRender)->Unit(benchmark::kMicrosecond);

// With nothing playing the mixer only fills silence.
static void BM_MixerRenderSilent(benchmark::State& state) {
  Mixer m(48000);
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    m.render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixerRenderSilent)->Unit(benchmark::kMicrosecond);
