#pragma once
// The audio engine as the game sees it: start, load, play and steer voices.
// `SdlAudioEngine` opens the sound card through SDL and mixes with our own
// `Mixer`; tests drive a fake or render the mixer without a device.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/mixer.h"
#include "platform/runtime/future.h"

namespace engine::audio {

using SourceId = uint64_t;  // 0 is never a source

enum class LoadMode : uint8_t {
  stream,  // tracks and beds: decoded while they play (Ogg), freed on stop; a source plays once
  memory,  // effects: decoded once and kept
};

class AudioEngine {
 public:
  virtual ~AudioEngine() = default;

  virtual bool isInitialized() const = 0;
  // Opens the output. Fails (with the reason) when no device opens.
  virtual Future<void> init() = 0;
  // Raises the number of voices that play at once (at most Mixer::kMaxVoices).
  virtual void setMaxActiveVoices(int n) = 0;
  // Loads a bundle asset; fails when it is missing or does not decode.
  virtual Future<SourceId> loadAsset(const std::string& key, LoadMode mode) = 0;
  // A voice handle; throws when the source is unknown or no voice is free.
  virtual VoiceHandle play(SourceId source, bool loop, double volume, double pan) = 0;
  virtual void setProtected(VoiceHandle h, bool on) = 0;
  virtual void setVolume(VoiceHandle h, double volume) = 0;
  virtual void fadeVolume(VoiceHandle h, double volume, double seconds) = 0;
  virtual void setPaused(VoiceHandle h, bool paused) = 0;
  virtual void stop(VoiceHandle h) = 0;
  virtual void scheduleStop(VoiceHandle h, double seconds) = 0;
  virtual void setRelativeSpeed(VoiceHandle h, double speed) = 0;
  virtual void freeSource(SourceId source) = 0;
  virtual bool isValidVoiceHandle(VoiceHandle h) const = 0;

  // The process-wide engine (an SdlAudioEngine unless a test replaced it).
  static AudioEngine& shared();
  static void setShared(std::shared_ptr<AudioEngine> engine);
};

class SdlAudioEngine final : public AudioEngine {
 public:
  SdlAudioEngine();
  ~SdlAudioEngine() override;

  bool isInitialized() const override;
  Future<void> init() override;
  void setMaxActiveVoices(int n) override;
  Future<SourceId> loadAsset(const std::string& key, LoadMode mode) override;
  VoiceHandle play(SourceId source, bool loop, double volume, double pan) override;
  void setProtected(VoiceHandle h, bool on) override;
  void setVolume(VoiceHandle h, double volume) override;
  void fadeVolume(VoiceHandle h, double volume, double seconds) override;
  void setPaused(VoiceHandle h, bool paused) override;
  void stop(VoiceHandle h) override;
  void scheduleStop(VoiceHandle h, double seconds) override;
  void setRelativeSpeed(VoiceHandle h, double speed) override;
  void freeSource(SourceId source) override;
  bool isValidVoiceHandle(VoiceHandle h) const override;

  // The mixer once started (none before): tests read levels through it.
  Mixer* mixer() { return _mixer.get(); }

 private:
  struct Impl;
  // Shared with the start in flight, which must not touch an engine that
  // is gone by the time the device is open.
  std::shared_ptr<Impl> _impl;
  std::unique_ptr<Mixer> _mixer;
};

}  // namespace engine::audio
