#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_decode.h"
#include "platform/audio/sound_stream.h"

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

// The music and the ambience as the game plays them: three 24 kHz tracks
// streamed from their compressed files, each render followed by the
// feeder's top-up, so the figure is the decode and the mix of 10 ms.
static void BM_MixerRenderStreamedTracks(benchmark::State& state) {
  Mixer m(48000);
  std::vector<std::shared_ptr<SoundData>> tracks;
  for (uint32_t i = 0; i < 3; ++i) {
    std::vector<float> samples(24000 * 20 * 2);
    uint32_t seed = i + 1;
    for (size_t f = 0; f < samples.size(); ++f) {
      seed = seed * 1664525u + 1013904223u;
      samples[f] = 0.3f * std::sin(static_cast<float>(f) * 0.01f) + static_cast<float>(seed >> 8) / 16777216.0f * 0.05f;
    }
    auto d = std::make_shared<SoundData>(
        engine::audio::decodeStreamed(engine::audio::encodeOgg(samples, 2, 24000, 0.2f), 48000));
    PlayParams p;
    p.loop = true;
    p.gain = 0.5f;
    m.play(d, p);
    tracks.push_back(std::move(d));
  }
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    m.render(out.data(), kFrames);
    for (const auto& t : tracks) t->stream->fill();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = m.activeVoices();
}
BENCHMARK(BM_MixerRenderStreamedTracks)->Unit(benchmark::kMicrosecond);
