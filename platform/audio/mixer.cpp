#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_stream.h"

namespace engine::audio {
namespace {

enum class Read : uint8_t { frame, end, starved };

// The left and right a fraction `t` of the way from frame `a` to frame `b`.
inline void between(const int16_t* a, const int16_t* b, float t, size_t right, float& l, float& r) {
  constexpr float k = SoundData::kLevelStep;
  l = (a[0] + (b[0] - a[0]) * t) * k;
  r = (a[right] + (b[right] - a[right]) * t) * k;
}

// A frame's left and right from a whole block: mono reads its one sample
// twice, and a looping sound wraps its position.
struct WholeFrames {
  const int16_t* src;
  size_t len;
  size_t width, right;
  bool loop;
  bool whole;  // speed 1 from a whole frame: no interpolation
  Read read(double& pos, float& l, float& r) const {
    constexpr float k = SoundData::kLevelStep;
    const double lenD = static_cast<double>(len);
    if (pos >= lenD) {
      if (!loop) return Read::end;
      pos = std::fmod(pos, lenD);
    }
    if (whole) {
      const int16_t* f = src + width * static_cast<size_t>(pos);
      l = f[0] * k;
      r = f[right] * k;
      return Read::frame;
    }
    size_t p = static_cast<size_t>(pos);
    size_t q = p + 1;
    if (q >= len) q = loop ? 0 : p;
    between(src + width * p, src + width * q, static_cast<float>(pos - static_cast<double>(p)), right, l, r);
    return Read::frame;
  }
};

// The same from a stream's ring. A looping stream's decoder goes on from the
// top past the file's end, so its positions never wrap; a frame not decoded
// yet leaves the rest of the block silent and the voice where it stands.
struct StreamFrames {
  const SoundStream* stream;
  uint64_t end, written;
  size_t right;
  Read read(double& pos, float& l, float& r) const {
    const auto p = static_cast<uint64_t>(pos);
    if (p >= end) return Read::end;
    const uint64_t q = p + 1 < end ? p + 1 : p;
    if (q >= written) return Read::starved;
    between(stream->frameAt(p), stream->frameAt(q), static_cast<float>(pos - static_cast<double>(p)), right, l, r);
    return Read::frame;
  }
};

}  // namespace

float sanitizeGain(float g) {
  if (!std::isfinite(g)) return 0.0f;
  return std::clamp(g, 0.0f, 2.0f);
}
float sanitizePan(float p) {
  if (!std::isfinite(p)) return 0.0f;
  return std::clamp(p, -1.0f, 1.0f);
}
float sanitizeSpeed(float s) {
  if (!std::isfinite(s)) return 1.0f;
  return std::clamp(s, 0.25f, 4.0f);
}

Mixer::Mixer(int sampleRate) : _rate(sampleRate > 0 ? sampleRate : 48000), _queue(new Command[kQueueCapacity]) {
  for (auto& l : _live) l.store(0, std::memory_order_relaxed);
}

Mixer::~Mixer() = default;

bool Mixer::push(const Command& c) {
  uint64_t head = _head.load(std::memory_order_relaxed);
  if (head - _tail.load(std::memory_order_acquire) >= kQueueCapacity) {
    ++_dropped;
    return false;
  }
  _queue[head % kQueueCapacity] = c;
  _head.store(head + 1, std::memory_order_release);
  ++_pushed;
  return true;
}

bool Mixer::pushFor(VoiceHandle h, Command c) {
  if (!isValid(h)) return false;
  c.handle = h;
  c.slot = static_cast<uint8_t>(slotOf(h));
  return push(c);
}

bool Mixer::isValid(VoiceHandle h) const {
  int slot = slotOf(h);
  if (h == 0 || slot < 0 || slot >= kMaxVoices) return false;
  return _live[static_cast<size_t>(slot)].load(std::memory_order_acquire) == h;
}

VoiceHandle Mixer::play(SoundPtr sound, const PlayParams& params) {
  collect();
  if (!sound || sound->empty()) return 0;
  int chosen = -1;
  for (int i = 0; i < kMaxVoices; ++i) {
    if (_live[static_cast<size_t>(i)].load(std::memory_order_acquire) == 0) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    // Every slot is busy: take the oldest voice that is not protected.
    uint64_t oldest = UINT64_MAX;
    for (int i = 0; i < kMaxVoices; ++i) {
      const SlotInfo& s = _slots[static_cast<size_t>(i)];
      if (!s.protect && s.startOrder < oldest) {
        oldest = s.startOrder;
        chosen = i;
      }
    }
    if (chosen < 0) return 0;
  }
  // A stream's ring is read once, by one voice.
  if (sound->stream && !sound->stream->claim(params.loop)) return 0;
  SlotInfo& info = _slots[static_cast<size_t>(chosen)];
  VoiceHandle h = ((info.generation + 1) << 8) | static_cast<uint64_t>(chosen + 1);
  Command c;
  c.op = Op::play;
  c.slot = static_cast<uint8_t>(chosen);
  c.handle = h;
  c.sound = sound.get();
  c.a = sanitizeGain(params.gain);
  c.b = sanitizePan(params.pan);
  c.c = sanitizeSpeed(params.speed);
  c.flag = params.loop;
  c.frames = params.paused ? 1 : 0;
  if (!push(c)) return 0;
  // The slot's earlier sound may still be read until this play is applied.
  if (info.sound) _graveyard.push_back({std::move(info.sound), _pushed});
  ++info.generation;
  info.startOrder = ++_startCounter;
  info.protect = params.protect;
  info.sound = std::move(sound);
  _live[static_cast<size_t>(chosen)].store(h, std::memory_order_release);
  return h;
}

bool Mixer::setGain(VoiceHandle h, float gain) {
  Command c;
  c.op = Op::gain;
  c.a = sanitizeGain(gain);
  return pushFor(h, c);
}

bool Mixer::rampGain(VoiceHandle h, float gain, double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return setGain(h, gain);
  Command c;
  c.op = Op::ramp;
  c.a = sanitizeGain(gain);
  c.frames = std::max<int64_t>(1, static_cast<int64_t>(std::llround(seconds * _rate)));
  return pushFor(h, c);
}

bool Mixer::setPan(VoiceHandle h, float pan) {
  Command c;
  c.op = Op::pan;
  c.a = sanitizePan(pan);
  return pushFor(h, c);
}

bool Mixer::setSpeed(VoiceHandle h, float speed) {
  Command c;
  c.op = Op::speed;
  c.a = sanitizeSpeed(speed);
  return pushFor(h, c);
}

bool Mixer::setPaused(VoiceHandle h, bool paused) {
  Command c;
  c.op = Op::pause;
  c.flag = paused;
  return pushFor(h, c);
}

bool Mixer::setProtected(VoiceHandle h, bool on) {
  if (!isValid(h)) return false;
  _slots[static_cast<size_t>(slotOf(h))].protect = on;
  return true;
}

bool Mixer::stop(VoiceHandle h) {
  Command c;
  c.op = Op::stop;
  if (!pushFor(h, c)) return false;
  // Invalid at once for the control thread; the audio thread follows.
  _live[static_cast<size_t>(slotOf(h))].store(0, std::memory_order_release);
  return true;
}

bool Mixer::stopAfter(VoiceHandle h, double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return stop(h);
  Command c;
  c.op = Op::stopAfter;
  c.frames = std::max<int64_t>(1, static_cast<int64_t>(std::llround(seconds * _rate)));
  return pushFor(h, c);
}

void Mixer::release(const SoundPtr& sound) {
  if (!sound) return;
  Command c;
  c.op = Op::release;
  c.sound = sound.get();
  // A full queue cannot drop this one: the samples would be freed under a
  // playing voice. Hold them in the graveyard until a later release fits.
  bool sent = push(c);
  for (int i = 0; i < kMaxVoices; ++i) {
    SlotInfo& s = _slots[static_cast<size_t>(i)];
    if (s.sound.get() != sound.get()) continue;
    _live[static_cast<size_t>(i)].store(0, std::memory_order_release);
    _graveyard.push_back({std::move(s.sound), sent ? _pushed : UINT64_MAX});
  }
  collect();
}

void Mixer::collect() {
  if (_graveyard.empty()) return;
  for (Grave& g : _graveyard) {
    if (g.seq != UINT64_MAX) continue;
    Command c;
    c.op = Op::release;
    c.sound = g.sound.get();
    if (!push(c)) break;
    g.seq = _pushed;
  }
  uint64_t applied = _applied.load(std::memory_order_acquire);
  std::erase_if(_graveyard, [applied](const Grave& g) { return g.seq <= applied; });
}

int Mixer::activeVoices() const { return _activeVoices.load(std::memory_order_relaxed); }

void Mixer::endVoice(int slot) {
  Voice& v = _voices[static_cast<size_t>(slot)];
  VoiceHandle h = v.handle;
  // Only clears the slot when the control thread has not given it anew.
  _live[static_cast<size_t>(slot)].compare_exchange_strong(h, 0, std::memory_order_acq_rel);
  v.sound = nullptr;
  v.handle = 0;
}

void Mixer::apply(const Command& c) {
  if (c.op == Op::release) {
    for (int i = 0; i < kMaxVoices; ++i)
      if (_voices[static_cast<size_t>(i)].sound == c.sound) endVoice(i);
    return;
  }
  Voice& v = _voices[c.slot];
  if (c.op == Op::play) {
    v = Voice{};
    v.handle = c.handle;
    v.sound = c.sound;
    v.gain = v.target = c.a;
    v.pan = c.b;
    v.speed = c.c;
    v.rateStep = c.sound->rate > 0 ? static_cast<double>(c.sound->rate) / _rate : 1.0;
    v.loop = c.flag;
    v.paused = c.frames != 0;
    return;
  }
  if (v.handle != c.handle || !v.sound) return;  // the voice ended meanwhile
  switch (c.op) {
    case Op::gain:
      v.gain = v.target = c.a;
      v.rampLeft = 0;
      v.step = 0;
      break;
    case Op::ramp:
      v.target = c.a;
      v.rampLeft = c.frames;
      v.step = (c.a - v.gain) / static_cast<float>(c.frames);
      break;
    case Op::pan: v.pan = c.a; break;
    case Op::speed: v.speed = c.a; break;
    case Op::pause: v.paused = c.flag; break;
    case Op::stop: endVoice(c.slot); break;
    case Op::stopAfter: v.stopLeft = c.frames; break;
    default: break;
  }
}

template <class Frames>
void Mixer::mixFrames(Voice& v, const Frames& from, float* out, size_t n, bool& ends) {
  // Linear balance: the far side falls to silence at full pan.
  const float panL = std::min(1.0f, 1.0f - v.pan);
  const float panR = std::min(1.0f, 1.0f + v.pan);
  const double speed = v.speed * v.rateStep;
  for (size_t i = 0; i < n; ++i) {
    float l, r;
    const Read got = from.read(v.pos, l, r);
    if (got != Read::frame) {
      ends = ends || got == Read::end;
      return;
    }
    float g = v.gain;
    if (v.rampLeft > 0) {
      g += v.step;
      if (--v.rampLeft == 0) g = v.target;
      v.gain = g;
    }
    out[2 * i] += l * g * panL;
    out[2 * i + 1] += r * g * panR;
    v.pos += speed;
  }
}

bool Mixer::mixVoice(Voice& v, float* out, size_t frames) {
  size_t n = frames;
  bool ends = false;
  if (v.stopLeft >= 0 && static_cast<size_t>(v.stopLeft) < n) {
    n = static_cast<size_t>(v.stopLeft);
    ends = true;
  }
  const size_t width = v.sound->channels == 1 ? 1 : 2;
  if (SoundStream* stream = v.sound->stream.get()) {
    // The end before the count: the frames below an end are written by then.
    const uint64_t end = stream->end();
    mixFrames(v, StreamFrames{stream, end, stream->written(), width - 1}, out, n, ends);
    stream->consume(static_cast<uint64_t>(v.pos));
  } else {
    const bool whole = v.speed * v.rateStep == 1.0 && v.pos == std::floor(v.pos);
    mixFrames(v, WholeFrames{v.sound->samples.data(), v.sound->frames(), width, width - 1, v.loop, whole}, out, n,
              ends);
  }
  if (v.stopLeft >= 0) v.stopLeft -= static_cast<int64_t>(std::min(n, frames));
  return ends || v.stopLeft == 0;
}

void Mixer::render(float* out, size_t frames) {
  uint64_t tail = _tail.load(std::memory_order_relaxed);
  uint64_t head = _head.load(std::memory_order_acquire);
  while (tail != head) {
    apply(_queue[tail % kQueueCapacity]);
    ++tail;
  }
  _tail.store(tail, std::memory_order_release);
  _applied.store(tail, std::memory_order_release);

  std::fill(out, out + frames * 2, 0.0f);
  int active = 0;
  for (int slot = 0; slot < kMaxVoices; ++slot) {
    Voice& v = _voices[static_cast<size_t>(slot)];
    if (!v.sound || v.paused) continue;
    ++active;
    if (mixVoice(v, out, frames)) endVoice(slot);
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  _activeVoices.store(active, std::memory_order_relaxed);
}

}  // namespace engine::audio
