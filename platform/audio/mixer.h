#pragma once
// Our own software mixer. The audio device's callback calls `render` on its
// own thread; every other call comes from one control thread (the UI thread)
// and reaches the audio thread as a command through a bounded lock-free
// queue. The audio thread never locks and never allocates: sources are
// immutable sample blocks, or streams whose ring a feeder thread fills
// (sound_stream.h), that the control thread keeps alive until the audio
// thread has seen the command that drops their last voice.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

class SoundStream;

// Decoded samples, interleaved 16-bit levels of `channels` (1 or 2) a frame
// at `rate` frames a second (0: the mixer's). A sound stays in the form it
// was made in, up to the mixer's rate: the mixer plays mono on both sides
// and steps through a slower sound by linear interpolation, which is what a
// resample up to its rate gave. Sixteen bits are what the files hold (the
// effects are 16-bit PCM, a 16-bit device takes no more), at half of a
// float's memory; the mix itself runs in floats.
struct SoundData {
  std::vector<int16_t> samples;
  int channels = 2;
  int rate = 0;
  // A sound decoded while it plays has no samples here but its stream's
  // ring, read by one voice.
  std::shared_ptr<SoundStream> stream;
  bool empty() const { return samples.empty() && !stream; }
  size_t frames() const { return samples.size() / static_cast<size_t>(channels == 1 ? 1 : 2); }
  // A level of -1 to 1 as a sample (clamped, to the nearest step of 1/32768)
  // and back.
  static int16_t sampleOf(float level) {
    const float scaled = std::nearbyint((level == level ? level : 0.0f) * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
  }
  static constexpr float kLevelStep = 1.0f / 32768.0f;
};
using SoundPtr = std::shared_ptr<const SoundData>;

// A voice handle: slot number in the low 8 bits, the slot's generation above.
// Zero is never a handle.
using VoiceHandle = uint64_t;

struct PlayParams {
  float gain = 1.0f;   // 0..2
  float pan = 0.0f;    // -1 (left) .. 1 (right)
  float speed = 1.0f;  // 0.25..4, by linear interpolation
  bool loop = false;
  bool paused = false;
  bool protect = false;  // never taken when every voice is busy
};

// Clamps that turn outside values into playable ones: non-finite gain, pan
// and speed become 0, 0 and 1.
float sanitizeGain(float g);
float sanitizePan(float p);
float sanitizeSpeed(float s);

class Mixer {
 public:
  static constexpr int kMaxVoices = 48;
  static constexpr size_t kQueueCapacity = 1024;

  explicit Mixer(int sampleRate = 48000);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int sampleRate() const { return _rate; }

  // Control thread. A play that finds every slot busy takes the oldest voice
  // that is not protected; with none to take, or with a full queue, it gives
  // 0, as it does for a stream that played before.
  VoiceHandle play(SoundPtr sound, const PlayParams& params);
  // Each returns false when the handle is stale or the queue was full (the
  // command is then dropped).
  bool setGain(VoiceHandle h, float gain);
  bool rampGain(VoiceHandle h, float gain, double seconds);
  bool setPan(VoiceHandle h, float pan);
  bool setSpeed(VoiceHandle h, float speed);
  bool setPaused(VoiceHandle h, bool paused);
  bool setProtected(VoiceHandle h, bool on);
  bool stop(VoiceHandle h);
  bool stopAfter(VoiceHandle h, double seconds);
  // Stops every voice of the sound; its samples are released once the audio
  // thread has applied that (see `collect`).
  void release(const SoundPtr& sound);
  // A voice is valid from `play` until it ends, is stopped or its slot is taken.
  bool isValid(VoiceHandle h) const;
  // Frees released sounds that the audio thread no longer reads.
  void collect();
  size_t pendingReleases() const { return _graveyard.size(); }
  // How many commands were dropped because the queue was full.
  uint64_t droppedCommands() const { return _dropped; }

  // Audio thread: mixes `frames` stereo frames into `out` (overwritten).
  void render(float* out, size_t frames);

  // How many voices the audio thread mixed in its last render (for tests and
  // benchmarks; read on the control thread only when the audio thread is idle).
  int activeVoices() const;

 private:
  enum class Op : uint8_t { play, gain, ramp, pan, speed, pause, protect, stop, stopAfter, release };
  struct Command {
    Op op{};
    uint8_t slot = 0;
    bool flag = false;
    VoiceHandle handle = 0;
    const SoundData* sound = nullptr;
    float a = 0, b = 0, c = 0;
    int64_t frames = 0;
  };
  struct Voice {
    VoiceHandle handle = 0;
    const SoundData* sound = nullptr;
    double pos = 0;
    float speed = 1;
    double rateStep = 1;  // the sound's frames a frame of the mixer's at speed 1
    float gain = 1, target = 1, step = 0;
    int64_t rampLeft = 0;
    float pan = 0;
    int64_t stopLeft = -1;  // frames until a scheduled stop, -1 for none
    bool loop = false, paused = false;
  };
  // What the control thread knows of a slot.
  struct SlotInfo {
    uint64_t generation = 0;
    uint64_t startOrder = 0;
    bool protect = false;
    SoundPtr sound;  // keeps the samples alive while the slot may play them
  };
  struct Grave {
    SoundPtr sound;
    uint64_t seq;
  };

  bool push(const Command& c);
  bool pushFor(VoiceHandle h, Command c);
  void apply(const Command& c);
  void endVoice(int slot);
  // Mixes one voice into `out`; true when the voice ends in this block.
  bool mixVoice(Voice& v, float* out, size_t frames);
  // Mixes up to `n` frames read from `from`; sets `ends` at the sound's end.
  template <class Frames>
  void mixFrames(Voice& v, const Frames& from, float* out, size_t n, bool& ends);
  static int slotOf(VoiceHandle h) { return static_cast<int>(h & 0xff) - 1; }

  int _rate;
  // Single-producer, single-consumer ring.
  std::unique_ptr<Command[]> _queue;
  std::atomic<uint64_t> _head{0};  // next write (control)
  std::atomic<uint64_t> _tail{0};  // next read (audio)
  std::atomic<uint64_t> _applied{0};  // commands the audio thread has applied
  uint64_t _pushed = 0;
  uint64_t _dropped = 0;

  std::array<std::atomic<uint64_t>, kMaxVoices> _live{};  // the valid handle per slot, 0 when free
  std::array<SlotInfo, kMaxVoices> _slots{};
  uint64_t _startCounter = 0;
  std::vector<Grave> _graveyard;

  std::array<Voice, kMaxVoices> _voices{};  // audio thread only
  std::atomic<int> _activeVoices{0};
};

}  // namespace engine::audio
