#pragma once
// An audio engine for the directors' tests: it records what it is asked and
// answers as the test says (starts and loads complete at once, or when the
// test completes them; either may fail).
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_engine.h"

namespace engine::testing {

class FakeAudioEngine final : public audio::AudioEngine {
 public:
  struct Voice {
    audio::SourceId source = 0;
    bool loop = false;
    double volume = 0, pan = 0, speed = 1;
    bool paused = false, protect = false;
    std::optional<double> fadeTo;
    double fadeSeconds = 0;
    std::optional<double> stopAfter;
  };
  struct PendingLoad {
    std::string key;
    Completer<audio::SourceId> done;
  };

  // Behaviour.
  bool holdInits = false;    // inits wait for completeInit / failInit
  bool holdLoads = false;    // loads wait for completeLoad / failLoad
  std::string failInitWith;  // non-empty: the next init fails with it
  std::set<std::string> missing;  // keys whose loads fail
  int limitFailures = 0;     // setMaxActiveVoices throws this many times

  // What happened.
  int initCalls = 0;
  int voiceLimit = 0;
  std::vector<std::string> loadedKeys;  // in request order
  std::deque<PendingLoad> pendingLoads;
  std::map<audio::VoiceHandle, Voice> voices;  // every voice ever played
  std::set<audio::VoiceHandle> valid;
  std::vector<audio::VoiceHandle> stopped;
  std::set<audio::SourceId> freed;
  std::map<audio::SourceId, std::string> sources;

  bool isInitialized() const override { return _initialized; }
  Future<void> init() override {
    ++initCalls;
    if (holdInits) return _init.emplace().future();
    if (!failInitWith.empty()) {
      auto why = std::exchange(failInitWith, "");
      return Future<void>::error(std::make_exception_ptr(std::runtime_error(why)));
    }
    _initialized = true;
    return Future<void>::value();
  }
  void completeInit() {
    _initialized = true;
    auto c = *std::exchange(_init, std::nullopt);
    c.complete();
  }
  void failInit(const std::string& why) {
    auto c = *std::exchange(_init, std::nullopt);
    c.completeError(std::make_exception_ptr(std::runtime_error(why)));
  }
  void setMaxActiveVoices(int n) override {
    if (limitFailures > 0) {
      --limitFailures;
      throw std::runtime_error("limit refused");
    }
    voiceLimit = n;
  }
  Future<audio::SourceId> loadAsset(const std::string& key, audio::LoadMode) override {
    loadedKeys.push_back(key);
    if (holdLoads) {
      pendingLoads.push_back({key, {}});
      return pendingLoads.back().done.future();
    }
    return finish(key);
  }
  // Completes the oldest held load (failing it when its key is missing).
  void completeLoad() {
    PendingLoad p = std::move(pendingLoads.front());
    pendingLoads.pop_front();
    auto f = finish(p.key);
    if (f.hasError()) p.done.completeError(f.exception());
    else p.done.complete(f.get());
  }
  audio::VoiceHandle play(audio::SourceId source, bool loop, double volume, double pan) override {
    if (!sources.count(source) || freed.count(source)) throw std::invalid_argument("unknown source");
    audio::VoiceHandle h = ++_nextVoice;
    voices[h] = Voice{source, loop, volume, pan};
    valid.insert(h);
    return h;
  }
  void setProtected(audio::VoiceHandle h, bool on) override { voices[h].protect = on; }
  void setVolume(audio::VoiceHandle h, double v) override {
    voices[h].volume = v;
    voices[h].fadeTo.reset();
  }
  void fadeVolume(audio::VoiceHandle h, double v, double s) override {
    voices[h].fadeTo = v;
    voices[h].fadeSeconds = s;
  }
  void setPaused(audio::VoiceHandle h, bool p) override { voices[h].paused = p; }
  void stop(audio::VoiceHandle h) override {
    stopped.push_back(h);
    valid.erase(h);
  }
  void scheduleStop(audio::VoiceHandle h, double s) override { voices[h].stopAfter = s; }
  void setRelativeSpeed(audio::VoiceHandle h, double s) override { voices[h].speed = s; }
  void freeSource(audio::SourceId s) override { freed.insert(s); }
  bool isValidVoiceHandle(audio::VoiceHandle h) const override { return valid.count(h) != 0; }

  // A voice that ends by itself (a one-shot track that ran out).
  void endVoice(audio::VoiceHandle h) { valid.erase(h); }
  // The voices played from the asset `key`, oldest first.
  std::vector<audio::VoiceHandle> voicesOf(const std::string& key) const {
    std::vector<audio::VoiceHandle> out;
    for (const auto& [h, v] : voices)
      if (sources.at(v.source) == key) out.push_back(h);
    return out;
  }

 private:
  Future<audio::SourceId> finish(const std::string& key) {
    if (missing.count(key))
      return Future<audio::SourceId>::error(std::make_exception_ptr(std::runtime_error("asset not found: " + key)));
    audio::SourceId id = ++_nextSource;
    sources[id] = key;
    return Future<audio::SourceId>::value(id);
  }
  bool _initialized = false;
  std::optional<Completer<void>> _init;
  audio::VoiceHandle _nextVoice = 0;
  audio::SourceId _nextSource = 0;
};

}  // namespace engine::testing
