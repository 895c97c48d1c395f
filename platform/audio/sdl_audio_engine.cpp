/*
 * Puts the software mixer behind an SDL_mixer device and hands out ids for loaded sounds. `init`
 * opens the device on the background worker, then builds the mixer and installs the music hook;
 * from then on SDL's audio thread pulls blocks through that hook, which renders floats and
 * converts them to the device's format. `loadAsset` decodes on the worker and files the result
 * under a new id, which `play` turns into a voice handle. `init` has to finish before `loadAsset`
 * or `play` can succeed; the calls on a voice do nothing until then.
 */
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/audio/audio_engine.h"
#include "platform/audio/sound_decode.h"
#include "platform/audio/sound_stream.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/runtime/worker.h"

namespace engine::audio {
namespace {

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds it ready.
std::shared_ptr<AudioEngine>& sharedSlot() {
  static std::shared_ptr<AudioEngine> engine;
  return engine;
}

}  // namespace

// Creating the engine opens no device; that waits for `init`. After `setShared(nullptr)` the next
// call here builds a fresh engine.
AudioEngine& AudioEngine::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<SdlAudioEngine>();
  return *slot;
}

// Gives up the slot's share of the previous engine, so a reference taken from `shared` earlier
// stays good only while someone else owns that engine.
void AudioEngine::setShared(std::shared_ptr<AudioEngine> engine) { sharedSlot() = std::move(engine); }

// Owned through a shared pointer so that a device start finishing late can ask a weak pointer
// whether the engine still exists.
struct SdlAudioEngine::Impl {
  bool open = false;
  // Set from `init` until the open succeeds or fails; a failure clears it, so `init` may be tried
  // again.
  bool starting = false;
  int rate = 48000;
  int channels = 2;
  uint16_t format = AUDIO_F32SYS;
  int maxVoices = 8;
  // Counts up from 1, and `freeSource` does not give an id back for reuse.
  SourceId nextId = 1;
  std::map<SourceId, SoundPtr> sources;
  // Scratch of the audio thread, sized once before the device starts.
  std::vector<float> scratch;
  // Borrowed from the engine's `_mixer`, because the static hook is handed nothing but this
  // struct.
  Mixer* mixer = nullptr;
  // Started with the first stream; it keeps the playing ones ahead.
  std::unique_ptr<StreamFeeder> feeder;

  // The most frames rendered in one pass; `scratch` holds two floats for each.
  static constexpr size_t kBlock = 1024;

  // SDL_mixer's music hook: our whole mix goes out through it.
  static void hook(void* self, Uint8* stream, int len) {
    auto* impl = static_cast<Impl*>(self);
    size_t bytesPerSample = impl->format == AUDIO_S16SYS ? 2 : 4;
    size_t frameBytes = bytesPerSample * static_cast<size_t>(impl->channels);
    // For example, 16384 bytes of stereo floats are 2048 frames of 8 bytes, which take two passes
    // of `kBlock`.
    size_t frames = static_cast<size_t>(len) / frameBytes;
    size_t done = 0;
    while (done < frames) {
      size_t n = std::min(kBlock, frames - done);
      float* mix = impl->scratch.data();
      impl->mixer->render(mix, n);
      Uint8* dst = stream + done * frameBytes;
      for (size_t i = 0; i < n; ++i) {
        float l = mix[2 * i], r = mix[2 * i + 1];
        if (impl->channels == 1) {
          // Averaging instead of adding keeps a sound at full level on both sides at 1: 0.5 * (1 +
          // 1) = 1.
          float m = 0.5f * (l + r);
          if (bytesPerSample == 2) {
            int16_t s = static_cast<int16_t>(m * 32767.0f);
            std::memcpy(dst + i * 2, &s, 2);
          } else {
            std::memcpy(dst + i * 4, &m, 4);
          }
        } else if (bytesPerSample == 2) {
          int16_t s[2] = {static_cast<int16_t>(l * 32767.0f), static_cast<int16_t>(r * 32767.0f)};
          std::memcpy(dst + i * 4, s, 4);
        } else {
          float s[2] = {l, r};
          std::memcpy(dst + i * 8, s, 8);
        }
      }
      done += n;
    }
  }
};

SdlAudioEngine::SdlAudioEngine() : _impl(std::make_shared<Impl>()) {}

SdlAudioEngine::~SdlAudioEngine() {
  if (_impl->open) {
    // The hook comes off and the device closes before the members are destroyed, which happens
    // after this body; otherwise the audio thread could render from a freed mixer.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
  }
}

bool SdlAudioEngine::isInitialized() const { return _impl->open; }

namespace {

// What the device was opened with.
struct OpenedDevice {
  int rate = 48000, channels = 2;
  Uint16 format = AUDIO_F32SYS;
};

// Opens the device; throws with the reason when there is none. Runs on the
// worker: the audio driver's start (and, without a device, its hot-plug
// thread's join on the way out) took a tenth of a second or more, and the
// first frame waited on it.
OpenedDevice openDevice() {
  // SDL would otherwise take SIGINT and SIGTERM and turn them into quit
  // events nobody reads here: the program would no longer end on them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
  auto fail = [] {
    // Read before the subsystem shuts down, so that the shutdown cannot replace the message.
    std::string why = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("cannot open the audio device: " + why);
  };
  if (Mix_OpenAudio(48000, AUDIO_F32SYS, 2, 1024) != 0) fail();
  OpenedDevice d;
  // The device may have settled on another rate, format or channel count than the one asked for,
  // so the real values are read back.
  Mix_QuerySpec(&d.rate, &d.format, &d.channels);
  if ((d.format != AUDIO_F32SYS && d.format != AUDIO_S16SYS) || (d.channels != 1 && d.channels != 2)) {
    // Reopen in a form the hook writes; SDL converts for the card.
    Mix_CloseAudio();
    if (Mix_OpenAudioDevice(48000, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) fail();
    Mix_QuerySpec(&d.rate, &d.format, &d.channels);
  }
  return d;
}

}  // namespace

Future<void> SdlAudioEngine::init() {
  if (_impl->open) return Future<void>::value();
  // One start at a time: a second would open the device twice.
  if (_impl->starting)
    return Future<void>::error(std::make_exception_ptr(std::runtime_error("audio engine is already starting")));
  _impl->starting = true;
  // The job must not keep the engine's state alive, only notice whether it is still there when the
  // device has opened.
  std::weak_ptr<Impl> alive = _impl;
  Future<OpenedDevice> opening = BackgroundWorker::instance().run<OpenedDevice>(openDevice);
  Completer<void> started;
  opening.onComplete([this, alive, opening, started] {
    // `this` is used further down only after this lock has given a live `Impl`.
    std::shared_ptr<Impl> impl = alive.lock();
    if (opening.hasError()) {
      if (impl) impl->starting = false;
      started.completeError(opening.exception());
      return;
    }
    if (!impl) {
      // The engine went while the device opened: nobody will play on it.
      Mix_CloseAudio();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      started.complete();
      return;
    }
    const OpenedDevice& d = opening.get();
    impl->starting = false;
    impl->rate = d.rate > 0 ? d.rate : 48000;
    impl->format = d.format;
    impl->channels = d.channels;
    _mixer = std::make_unique<Mixer>(impl->rate);
    impl->mixer = _mixer.get();
    impl->scratch.assign(Impl::kBlock * 2, 0.0f);
    // Installed after the mixer, format and scratch are in place, because the audio thread may
    // call the hook at once.
    Mix_HookMusic(&Impl::hook, impl.get());
    impl->open = true;
    started.complete();
  });
  return started.future();
}

void SdlAudioEngine::setMaxActiveVoices(int n) {
  if (n < 1 || n > Mixer::kMaxVoices)
    throw std::invalid_argument("voice limit must be 1.." + std::to_string(Mixer::kMaxVoices));
  _impl->maxVoices = n;
}

Future<SourceId> SdlAudioEngine::loadAsset(const std::string& key, LoadMode mode) {
  if (!_impl->open)
    return Future<SourceId>::error(std::make_exception_ptr(std::runtime_error("audio engine not started")));
  std::filesystem::path folder = AssetBundle::root().folder();
  // Folder and rate are copied into the job, so the worker reads nothing of the engine while it
  // decodes.
  int rate = _impl->rate;
  auto decoded = BackgroundWorker::instance().run<SoundPtr>([folder, key, rate, mode]() -> SoundPtr {
    AssetBundle bundle(folder);
    if (!bundle.exists(key)) throw AssetNotFound(key);
    auto bytes = bundle.readBytes(key);
    if (mode == LoadMode::stream) return std::make_shared<const SoundData>(decodeStreamed(std::move(bytes), rate));
    return std::make_shared<const SoundData>(decodeSound(bytes, rate));
  });
  Impl* impl = _impl.get();
  return decoded.then([impl](SoundPtr sound) {
    // Stream mode can still give a sound decoded whole (a WAV, or an Ogg faster than the mixer),
    // and that needs no feeder.
    if (sound->stream) {
      if (!impl->feeder) impl->feeder = std::make_unique<StreamFeeder>();
      impl->feeder->add(sound->stream);
    }
    SourceId id = impl->nextId++;
    impl->sources[id] = std::move(sound);
    return id;
  });
}

VoiceHandle SdlAudioEngine::play(SourceId source, bool loop, double volume, double pan) {
  if (!_mixer) throw std::runtime_error("audio engine not started");
  auto it = _impl->sources.find(source);
  if (it == _impl->sources.end()) throw std::invalid_argument("unknown source");
  PlayParams p;
  p.loop = loop;
  p.gain = static_cast<float>(volume);
  p.pan = static_cast<float>(pan);
  // The mixer answers 0 both for a used stream and for a lack of voices; testing the stream first
  // lets the two errors differ.
  if (it->second->stream && it->second->stream->claimed()) throw std::runtime_error("a streamed sound plays once");
  VoiceHandle h = _mixer->play(it->second, p);
  if (h == 0) throw std::runtime_error("no voice free");
  // The stream learns whether it loops only when it is claimed, and a short one may already be
  // waiting at its file's end for that, so the feeder is woken now. `loadAsset` made the feeder
  // when it stored the stream.
  if (it->second->stream) _impl->feeder->wake();
  return h;
}

// Here and in the voice calls below, the mixer's false for a stale handle or a full queue is not
// passed on to the caller.
void SdlAudioEngine::setProtected(VoiceHandle h, bool on) {
  if (_mixer) _mixer->setProtected(h, on);
}
void SdlAudioEngine::setVolume(VoiceHandle h, double volume) {
  if (_mixer) _mixer->setGain(h, static_cast<float>(volume));
}
void SdlAudioEngine::fadeVolume(VoiceHandle h, double volume, double seconds) {
  if (_mixer) _mixer->rampGain(h, static_cast<float>(volume), seconds);
}
void SdlAudioEngine::setPaused(VoiceHandle h, bool paused) {
  if (_mixer) _mixer->setPaused(h, paused);
}
void SdlAudioEngine::stop(VoiceHandle h) {
  if (_mixer) _mixer->stop(h);
}
void SdlAudioEngine::scheduleStop(VoiceHandle h, double seconds) {
  if (_mixer) _mixer->stopAfter(h, seconds);
}
void SdlAudioEngine::setRelativeSpeed(VoiceHandle h, double speed) {
  if (_mixer) _mixer->setSpeed(h, static_cast<float>(speed));
}
void SdlAudioEngine::freeSource(SourceId source) {
  auto it = _impl->sources.find(source);
  if (it == _impl->sources.end()) return;
  // The mixer is told first, through the very entry that `erase` destroys; erasing then drops only
  // the map's share of the sound. An unknown or already freed id is ignored above.
  if (_mixer) _mixer->release(it->second);
  _impl->sources.erase(it);
}
bool SdlAudioEngine::isValidVoiceHandle(VoiceHandle h) const { return _mixer && _mixer->isValid(h); }

}  // namespace engine::audio
