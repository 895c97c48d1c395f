/*
 * Lets a director ask for sound without knowing whether an engine is behind it, since the silent
 * and the mixer forms answer the same calls. Music is addressed by a shared voice record and an
 * effect by a plain handle, with null and 0 standing for no voice. Starting or stopping music and
 * preloading effects answer through futures, while volume and pause calls return nothing to wait
 * for. The effect backend tracks its sources by file name, in a cache, a loading set and a failed
 * set.
 */
#pragma once
// The two doors of the directors to the audio engine: a music backend for
// tracks and beds (started, faded, paused, stopped) and an effect backend
// that plays effects from a cache of decoded sources. Each has a silent
// form that the directors hold until the boot installs the real one; an
// engine failure never reaches a director, only a line and no voice.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/audio_catalog.h"
#include "platform/audio/audio_engine.h"
#include "platform/runtime/future.h"

namespace vorthune {

using engine::audio::AudioEngine;

// A track carries its source together with its voice, where an effect is known by the voice handle
// alone.
struct MusicVoice {
  engine::audio::SourceId source = 0;
  engine::audio::VoiceHandle handle = 0;
};
using MusicVoicePtr = std::shared_ptr<MusicVoice>;
using SfxVoice = engine::audio::VoiceHandle;  // 0 is no voice
using AudioDuration = std::chrono::milliseconds;

class MusicBackend {
 public:
  virtual ~MusicBackend() = default;
  // The future can complete with null, as the silent form's does, so a caller checks the voice
  // before using it.
  virtual engine::Future<MusicVoicePtr> start(const AudioEntry& entry, AudioDuration fade, double volume) = 0;
  // The voice is taken by value, so an implementation can hold its own share of the record through
  // the fade even if the caller drops its pointer.
  virtual engine::Future<void> stop(MusicVoicePtr voice, AudioDuration fade) = 0;
  virtual void setVolume(const MusicVoicePtr& voice, double volume) = 0;
  virtual void fadeVolume(const MusicVoicePtr& voice, AudioDuration d, double volume) = 0;
  virtual void setPaused(const MusicVoicePtr& voice, bool paused) = 0;
};

class SilentMusicBackend final : public MusicBackend {
 public:
  engine::Future<MusicVoicePtr> start(const AudioEntry&, AudioDuration, double) override {
    // Completes at once with no voice, so a director that waits for its track goes on instead of
    // hanging.
    return engine::Future<MusicVoicePtr>::value(nullptr);
  }
  engine::Future<void> stop(MusicVoicePtr, AudioDuration) override { return engine::Future<void>::value(); }
  void setVolume(const MusicVoicePtr&, double) override {}
  void fadeVolume(const MusicVoicePtr&, AudioDuration, double) override {}
  void setPaused(const MusicVoicePtr&, bool) override {}
  static std::shared_ptr<MusicBackend> instance();
};

// The defaults play an effect once, with no pan and at its own speed.
struct SfxPlayOptions {
  bool loop = false;
  double pan = 0.0;
  double speed = 1.0;
};

class SfxBackend {
 public:
  virtual ~SfxBackend() = default;
  // Default arguments come from the static type at the call, not from the override that runs. The
  // mixer form therefore repeats these values, and a change here or in stop has to be made there
  // as well.
  virtual SfxVoice play(const AudioEntryPtr& entry, double volume, SfxPlayOptions options = {}) = 0;
  virtual void stop(SfxVoice voice, AudioDuration fadeOut = AudioDuration(0)) = 0;
  virtual void setVolume(SfxVoice voice, double volume) = 0;
  virtual engine::Future<void> preload(std::vector<AudioEntryPtr> entries) = 0;
};

class SilentSfxBackend final : public SfxBackend {
 public:
  SfxVoice play(const AudioEntryPtr&, double, SfxPlayOptions) override { return 0; }
  void stop(SfxVoice, AudioDuration) override {}
  void setVolume(SfxVoice, double) override {}
  engine::Future<void> preload(std::vector<AudioEntryPtr>) override { return engine::Future<void>::value(); }
  static std::shared_ptr<SfxBackend> instance();
};

// The one place that starts the engine: callers during a start share it.
struct MixerEngine {
  static constexpr int voiceLimit = 48;
  static engine::Future<bool> ensureInitialized(AudioEngine& engine);
};

class MixerMusicBackend final : public MusicBackend {
 public:
  explicit MixerMusicBackend(AudioEngine& engine = AudioEngine::shared()) : _engine(engine) {}
  engine::Future<MusicVoicePtr> start(const AudioEntry& entry, AudioDuration fade, double volume) override;
  engine::Future<void> stop(MusicVoicePtr voice, AudioDuration fade) override;
  void setVolume(const MusicVoicePtr& voice, double volume) override;
  void fadeVolume(const MusicVoicePtr& voice, AudioDuration d, double volume) override;
  void setPaused(const MusicVoicePtr& voice, bool paused) override;

 private:
  // Held by reference and not owned, so the engine must outlive the backend.
  AudioEngine& _engine;
};

// Must be owned by a shared_ptr, as the boot does with make_shared: shared_from_this throws
// std::bad_weak_ptr on an object that no shared_ptr owns.
class MixerSfxBackend final : public SfxBackend, public std::enable_shared_from_this<MixerSfxBackend> {
 public:
  using Unavailable = std::function<void(const AudioEntryPtr&)>;
  static constexpr size_t batchSize = 8;

  explicit MixerSfxBackend(Unavailable onUnavailable, AudioEngine& engine = AudioEngine::shared())
      : _engine(engine), _unavailable(std::move(onUnavailable)) {}
  SfxVoice play(const AudioEntryPtr& entry, double volume, SfxPlayOptions options = {}) override;
  void stop(SfxVoice voice, AudioDuration fadeOut = AudioDuration(0)) override;
  void setVolume(SfxVoice voice, double volume) override;
  engine::Future<void> preload(std::vector<AudioEntryPtr> entries) override;
  // Not part of SfxBackend, which is why the boot keeps a pointer to this concrete type beside the
  // one it gives the director.
  engine::Future<void> warmUp();

  // These three questions take the entry's file, not its id.
  bool isCached(const std::string& file) const { return _cache.count(file) != 0; }
  bool hasFailed(const std::string& file) const { return _failed.count(file) != 0; }
  bool isLoading(const std::string& file) const { return _loading.count(file) != 0; }
  size_t pendingCount() const { return _pending.size(); }

 private:
  engine::Future<void> load(AudioEntryPtr entry);
  AudioEngine& _engine;
  Unavailable _unavailable;
  std::set<std::string> _failed;
  // Keyed by file like the sets around it, so entries that name the same file share one source.
  std::map<std::string, engine::audio::SourceId> _cache;
  std::set<std::string> _loading;
  std::vector<AudioEntryPtr> _pending;
  bool _warming = false;
};

}  // namespace vorthune
