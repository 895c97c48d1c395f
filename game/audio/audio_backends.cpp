/*
 * Connects the game's music and effects to the shared audio engine. Both mixer backends go through
 * ensureInitialized, which lets simultaneous callers share one engine start. Music streams a
 * source of its own for each voice and frees it on stop, while effects are loaded into memory once
 * per file and replayed from a cache. Engine errors in playback calls are logged and turned into a
 * null voice, a 0 or no action, so sound problems do not interrupt the game.
 */
#include "audio/audio_backends.h"

#include <algorithm>

#include "audio/audio_log.h"
#include "core/error_text.h"
#include "platform/runtime/executor.h"

namespace vorthune {
namespace {

// The timer's lambda holds its own copy of the completer, so the future can still complete after
// this function has returned.
engine::Future<void> delay(AudioDuration d) {
  engine::Completer<void> c;
  engine::Executor::current().addTimer(engine::milliseconds(d.count()), [c] { c.complete(); });
  return c.future();
}

// Durations are kept in milliseconds but the engine takes seconds: 1500 becomes 1.5.
double seconds(AudioDuration d) { return static_cast<double>(d.count()) / 1000.0; }

// The one start in flight, shared by every caller that arrives during it.
std::optional<engine::Future<void>>& inFlight() {
  static std::optional<engine::Future<void>> f;
  return f;
}

// A failed init goes on to the awaiting callers. A refused voice limit is only logged, because the
// engine is usable without it.
engine::Future<void> startEngine(AudioEngine& engine) {
  co_await engine.init();
  try {
    engine.setMaxActiveVoices(MixerEngine::voiceLimit);
  } catch (...) {
    AudioLog::line("Audio: cannot raise voice limit: " + describeCurrentException());
  }
}

}  // namespace

std::shared_ptr<MusicBackend> SilentMusicBackend::instance() {
  static auto b = std::make_shared<SilentMusicBackend>();
  return b;
}

std::shared_ptr<SfxBackend> SilentSfxBackend::instance() {
  static auto b = std::make_shared<SilentSfxBackend>();
  return b;
}

// Answers whether the engine runs, and does not throw when the start fails.
engine::Future<bool> MixerEngine::ensureInitialized(AudioEngine& engine) {
  if (engine.isInitialized()) co_return true;
  if (!inFlight()) {
    engine::Future<void> start;
    try {
      // An exception thrown directly by the call becomes a failed future, so that all callers see
      // a failure in the same way.
      start = startEngine(engine);
    } catch (...) {
      start = engine::Future<void>::error(std::current_exception());
    }
    inFlight() = start;
  }
  // A future has one awaiter; each caller waits on its own continuation.
  engine::Future<void> mine = inFlight()->then([] {});
  std::exception_ptr failure;
  try {
    co_await mine;
  } catch (...) {
    failure = std::current_exception();
  }
  // The first caller to come back clears it, failed or not, so that a later
  // request tries again; the others awaited the same start.
  if (inFlight() && inFlight()->isReady()) {
    // Logging sits inside the clearing branch, so one failed start gives one line however many
    // callers waited.
    if (failure) AudioLog::line("Audio: audio engine failed to start: " + errorText(failure));
    inFlight().reset();
  }
  // The engine's own state decides, not the caught failure.
  co_return engine.isInitialized();
}

// ---- music

engine::Future<MusicVoicePtr> MixerMusicBackend::start(const AudioEntry& entryRef, AudioDuration fade, double volume) {
  AudioEntry entry = entryRef;  // the caller's entry may not outlive the first suspension
  // After the first wait only this reference is used, not the backend's members; the engine itself
  // must outlive the start.
  AudioEngine& eng = _engine;
  const bool ready = co_await MixerEngine::ensureInitialized(eng);
  if (!ready) co_return nullptr;
  engine::audio::SourceId source = 0;
  try {
    source = co_await eng.loadAsset(entry.file, engine::audio::LoadMode::stream);
    bool fading = fade.count() > 0;
    // A fading voice starts at 0.0 and is then raised to the target; without a fade it starts at
    // full volume directly.
    auto handle = eng.play(source, entry.loop, fading ? 0.0 : volume, 0.0);
    eng.setProtected(handle, true);
    if (fading) eng.fadeVolume(handle, volume, seconds(fade));
    co_return std::make_shared<MusicVoice>(MusicVoice{source, handle});
  } catch (...) {
    AudioLog::line("Music: cannot play " + entry.file + ": " + describeCurrentException());
    // Source 0 means the load itself failed and there is nothing to free. If play or a later call
    // threw, the loaded source is released here.
    if (source) eng.freeSource(source);
    co_return nullptr;
  }
}

// Each voice from start has to come back here, because this is what frees its source.
engine::Future<void> MixerMusicBackend::stop(MusicVoicePtr voice, AudioDuration fade) {
  if (!voice) co_return;
  AudioEngine& eng = _engine;
  try {
    if (fade.count() > 0 && eng.isValidVoiceHandle(voice->handle)) {
      eng.fadeVolume(voice->handle, 0.0, seconds(fade));
      eng.scheduleStop(voice->handle, seconds(fade));
      // The source must outlast the fade, or the sound would be cut off. A 3000 ms fade therefore
      // waits 3200 ms, leaving the scheduled stop time to take effect.
      co_await delay(fade + AudioDuration(200));
    }
    // The scheduled stop has usually ended the voice by now, hence the second check. The source is
    // freed either way.
    if (eng.isValidVoiceHandle(voice->handle)) eng.stop(voice->handle);
    eng.freeSource(voice->source);
  } catch (...) {
    AudioLog::line("Music: stop failed: " + describeCurrentException());
  }
}

void MixerMusicBackend::setVolume(const MusicVoicePtr& voice, double volume) {
  if (!voice || !_engine.isValidVoiceHandle(voice->handle)) return;
  try {
    _engine.setVolume(voice->handle, volume);
  } catch (...) {
    AudioLog::line("Music: setVolume failed: " + describeCurrentException());
  }
}

void MixerMusicBackend::fadeVolume(const MusicVoicePtr& voice, AudioDuration d, double volume) {
  if (!voice || !_engine.isValidVoiceHandle(voice->handle)) return;
  try {
    // A zero or negative duration sets the volume at once.
    if (d.count() <= 0) _engine.setVolume(voice->handle, volume);
    else _engine.fadeVolume(voice->handle, volume, seconds(d));
  } catch (...) {
    AudioLog::line("Music: fadeVolume failed: " + describeCurrentException());
  }
}

void MixerMusicBackend::setPaused(const MusicVoicePtr& voice, bool paused) {
  if (!voice || !_engine.isValidVoiceHandle(voice->handle)) return;
  try {
    _engine.setPaused(voice->handle, paused);
  } catch (...) {
    AudioLog::line("Music: setPause failed: " + describeCurrentException());
  }
}

// ---- effects

engine::Future<void> MixerSfxBackend::preload(std::vector<AudioEntryPtr> entries) {
  // Entries added while a warm-up still waits for the engine join its batch. Once the batch has
  // been taken they stay queued until a later warm-up, which play can trigger.
  _pending.insert(_pending.end(), entries.begin(), entries.end());
  return warmUp();
}

engine::Future<void> MixerSfxBackend::warmUp() {
  if (_warming) co_return;
  // Keeps the backend alive across the waits; it must therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  _warming = true;
  std::exception_ptr failure;
  try {
    const bool ready = co_await MixerEngine::ensureInitialized(_engine);
    if (!ready) {
      // The queue is left untouched here, so a later call can try the same entries again.
      _warming = false;
      co_return;
    }
    // The queue is emptied before loading so that entries arriving meanwhile collect separately
    // from the batch being walked.
    auto batch = std::move(_pending);
    _pending.clear();
    for (size_t at = 0; at < batch.size(); at += batchSize) {
      std::vector<engine::Future<void>> running;
      size_t end = std::min(batch.size(), at + batchSize);
      // All loads of a group are created before the first is awaited, and the next group waits for
      // the whole of this one. With a batchSize of 4, ten entries would go as 4, 4 and 2.
      for (size_t i = at; i < end; ++i) running.push_back(load(batch[i]));
      for (auto& f : running) co_await f;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Reset on failure as well, before the rethrow; a flag left set would make every later warm-up
  // return at once.
  _warming = false;
  if (failure) std::rethrow_exception(failure);
}

engine::Future<void> MixerSfxBackend::load(AudioEntryPtr entry) {
  const std::string file = entry->file;
  // The three sets are keyed by file, so entries that share a file load it once, and a failed file
  // is not tried again.
  if (_cache.count(file) || _failed.count(file) || _loading.count(file)) co_return;
  auto self = shared_from_this();
  _loading.insert(file);
  try {
    // The right side of an assignment is evaluated first, so a load that throws adds no cache
    // entry for play to find.
    _cache[file] = co_await _engine.loadAsset(file, engine::audio::LoadMode::memory);
  } catch (...) {
    AudioLog::line("Sfx: cannot load " + file + ": " + describeCurrentException());
    _failed.insert(file);
    if (_unavailable) _unavailable(entry);
  }
  _loading.erase(file);
}

// Returns 0 when nothing plays. A sound that is not loaded yet is skipped, not played late: this
// call only starts the loading, and a later play finds it in the cache.
SfxVoice MixerSfxBackend::play(const AudioEntryPtr& entry, double volume, SfxPlayOptions options) {
  if (!entry) return 0;
  if (!_engine.isInitialized()) {
    warmUp().then([] {});
    return 0;
  }
  if (_failed.count(entry->file)) {
    if (_unavailable) _unavailable(entry);
    return 0;
  }
  auto cached = _cache.find(entry->file);
  if (cached == _cache.end()) {
    // Queued entries go first; this entry's own load is requested only when the queue is empty.
    if (!_pending.empty()) warmUp().then([] {});
    else load(entry).then([] {});
    return 0;
  }
  try {
    // Out-of-range requests are limited: a volume of 2.6 plays at 2.0 and a pan of -3 at -1.
    SfxVoice v = _engine.play(cached->second, options.loop, std::clamp(volume, 0.0, 2.0),
                              std::clamp(options.pan, -1.0, 1.0));
    if (options.speed != 1.0) _engine.setRelativeSpeed(v, options.speed);
    return v;
  } catch (...) {
    AudioLog::line("Sfx: cannot play " + entry->file + ": " + describeCurrentException());
    return 0;
  }
}

void MixerSfxBackend::stop(SfxVoice voice, AudioDuration fadeOut) {
  if (!_engine.isInitialized() || !_engine.isValidVoiceHandle(voice)) return;
  try {
    // Only the voice ends here. Unlike music, the source stays in the cache for the next play.
    if (fadeOut.count() < 1) {
      _engine.stop(voice);
    } else {
      _engine.fadeVolume(voice, 0.0, seconds(fadeOut));
      _engine.scheduleStop(voice, seconds(fadeOut));
    }
  } catch (...) {
    AudioLog::line("Sfx: stop failed: " + describeCurrentException());
  }
}

void MixerSfxBackend::setVolume(SfxVoice voice, double volume) {
  if (!_engine.isInitialized() || !_engine.isValidVoiceHandle(voice)) return;
  try {
    // Uses the same 0 to 2 range as play, so an effect may be raised above its normal level.
    _engine.setVolume(voice, std::clamp(volume, 0.0, 2.0));
  } catch (...) {
    AudioLog::line("Sfx: setVolume failed: " + describeCurrentException());
  }
}

}  // namespace vorthune
