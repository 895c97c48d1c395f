/*
 * Turns WAV and Ogg Vorbis bytes into the 16-bit sample blocks the mixer plays, and writes both
 * formats from float samples. The whole-file decoders check the input, convert each sample through
 * `SoundData::sampleOf` and finish in `toMixerForm`, which resamples only sounds faster than the
 * mixer. `SoundStream` instead decodes an Ogg piece by piece into a ring: the decoding side
 * advances `_written` and finally sets `_end`, and `_consumed` tells it how much room is free.
 * Playing and looping are settled by `claim`, which the decoding side waits for at the end of the
 * file. Bad input is reported by throwing `DecodeError`.
 */
#include "platform/audio/sound_decode.h"

#include "platform/audio/sound_stream.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace engine::audio {
namespace {

// Assembled byte by byte, so neither the alignment of `p` nor the machine's byte order matters.
// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Interleaved frames of `channels` (1 or 2) at `rate`, kept as they are at
// or under the mixer's rate `target` (the mixer steps through a slower sound
// by the same linear interpolation a resample up would take); a faster one is
// resampled linearly down to `target`.
SoundData toMixerForm(std::vector<int16_t>&& in, int channels, int rate, int target) {
  SoundData out;
  out.channels = channels;
  if (rate <= target) {
    out.rate = rate;
    out.samples = std::move(in);
    return out;
  }
  const auto width = static_cast<size_t>(channels);
  size_t frames = in.size() / width;
  // Four frames at 48000 going to 32000 give llround(2.67) = 3 frames with a step of 1.5, read at
  // positions 0, 1.5 and 3; the middle one is halfway between input frames 1 and 2.
  size_t outFrames = static_cast<size_t>(std::llround(static_cast<double>(frames) * target / rate));
  out.rate = target;
  out.samples.resize(outFrames * width);
  double step = static_cast<double>(rate) / target;
  for (size_t f = 0; f < outFrames; ++f) {
    double pos = static_cast<double>(f) * step;
    // `frames - 1` needs at least one frame, which both decoders ensure by refusing empty sounds.
    size_t p = std::min(static_cast<size_t>(pos), frames - 1);
    // At the last input frame there is no neighbour, so it is blended with itself and keeps its
    // level.
    size_t q = std::min(p + 1, frames - 1);
    float t = static_cast<float>(pos - static_cast<double>(p));
    for (size_t ch = 0; ch < width; ++ch) {
      const float a = in[width * p + ch], b = in[width * q + ch];
      // The result lies between two 16-bit samples, so it needs rounding but no clamp.
      out.samples[width * f + ch] = static_cast<int16_t>(std::lrint(a + (b - a) * t));
    }
  }
  return out;
}

// A read position over borrowed bytes, for vorbisfile's callbacks. `pos` stays within 0 and the
// size, which keeps the subtraction in `memRead` from wrapping.
struct MemFile {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};
size_t memRead(void* dst, size_t size, size_t n, void* src) {
  auto* m = static_cast<MemFile*>(src);
  size_t want = size * n;
  size_t left = m->bytes.size() - m->pos;
  size_t got = std::min(want, left);
  if (got) std::memcpy(dst, m->bytes.data() + m->pos, got);
  m->pos += got;
  // Counts whole items as fread does; 0 tells the library that the bytes have run out.
  return size ? got / size : 0;
}
int memSeek(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<MemFile*>(src);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(m->pos)
                                      : static_cast<int64_t>(m->bytes.size());
  int64_t to = base + off;
  // The position just past the last byte is allowed, because vorbisfile seeks to the end to learn
  // the length. A refused seek leaves `pos` unchanged.
  if (to < 0 || to > static_cast<int64_t>(m->bytes.size())) return -1;
  m->pos = static_cast<size_t>(to);
  return 0;
}
long memTell(void* src) { return static_cast<long>(static_cast<MemFile*>(src)->pos); }

void putLe32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void putLe16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

// Only the Ogg signature is tested here; anything else goes to the WAV reader, so an unknown
// format fails with that reader's message.
SoundData decodeSound(std::span<const uint8_t> bytes, int targetRate) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return decodeOgg(bytes, targetRate);
  return decodeWav(bytes, targetRate);
}

SoundData decodeWav(std::span<const uint8_t> bytes, int targetRate) {
  const uint8_t* d = bytes.data();
  size_t n = bytes.size();
  if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
    throw DecodeError("not a WAV file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  const uint8_t* data = nullptr;
  size_t dataLen = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    // The length is the file's own claim, so it is compared with `avail`, the bytes really left,
    // before the body is read.
    uint32_t len = le32(d + pos + 4);
    const uint8_t* body = d + pos + 8;
    size_t avail = n - pos - 8;
    if (std::memcmp(d + pos, "fmt ", 4) == 0) {
      if (len < 16 || avail < 16) throw DecodeError("WAV format chunk too short");
      format = le16(body);
      channels = le16(body + 2);
      rate = static_cast<int>(le32(body + 4));
      bits = le16(body + 14);
      // The extensible form keeps the actual encoding at the start of its subformat field, 24
      // bytes into the chunk.
      if (format == 0xFFFE && len >= 26 && avail >= 26) format = le16(body + 24);
    } else if (std::memcmp(d + pos, "data", 4) == 0) {
      data = body;
      // A file cut short plays as far as its bytes go instead of being refused.
      dataLen = std::min<size_t>(len, avail);
    }
    // Chunks are padded to an even length: one of 5 bytes moves the position by 8 + 5 + 1 = 14.
    pos += 8 + static_cast<size_t>(len) + (len & 1);
    if (len > n) break;
  }
  if (!data) throw DecodeError("WAV file without data");
  // Checked after the loop, so the chunks may come in either order; a missing format chunk leaves
  // 0 channels and fails here too.
  if (channels != 1 && channels != 2) throw DecodeError("WAV channels must be 1 or 2");
  if (rate < 1000 || rate > 384000) throw DecodeError("WAV sample rate out of range");
  bool isFloat = format == 3 && bits == 32;
  if (!isFloat && !(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)))
    throw DecodeError("WAV encoding not supported");
  size_t bytesPer = static_cast<size_t>(bits / 8);
  size_t count = dataLen / bytesPer;
  // Drops a half frame at the end: 7 stereo samples become 6.
  count -= count % static_cast<size_t>(channels);
  if (count == 0) throw DecodeError("WAV file without samples");
  std::vector<int16_t> in(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPer;
    float v = 0;
    if (isFloat) {
      uint32_t u = le32(s);
      std::memcpy(&v, &u, 4);
      // An infinity or NaN in the file becomes silence.
      if (!std::isfinite(v)) v = 0;
    } else if (bits == 8) {
      // Eight-bit WAV samples are unsigned around 128, so 0 gives -1 and 255 gives about 0.992.
      v = (static_cast<int>(s[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      // Dividing by 32768 is exact in a float and `sampleOf` multiplies it back, so 16-bit samples
      // come through unchanged.
      v = static_cast<int16_t>(le16(s)) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes sit at the top of the word so that the shift back by 8 carries the sign:
      // 00 00 80 becomes -8388608, a level of -1.
      int32_t x = (s[0] << 8) | (s[1] << 16) | (s[2] << 24);
      v = static_cast<float>(x >> 8) / 8388608.0f;
    } else {
      v = static_cast<float>(static_cast<int32_t>(le32(s))) / 2147483648.0f;
    }
    in[i] = SoundData::sampleOf(v);
  }
  return toMixerForm(std::move(in), channels, rate, targetRate);
}

SoundData decodeOgg(std::span<const uint8_t> bytes, int targetRate) {
  MemFile mem{bytes, 0};
  OggVorbis_File vf;
  // Without a close callback `ov_clear` frees only the decoder's own state; the bytes stay the
  // caller's.
  ov_callbacks cb{memRead, memSeek, nullptr, memTell};
  if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) throw DecodeError("not an Ogg Vorbis file");
  vorbis_info* info = ov_info(&vf, -1);
  int channels = info ? info->channels : 0;
  int rate = info ? static_cast<int>(info->rate) : 0;
  if (channels != 1 && channels != 2) {
    // `vf` has no destructor, so it is cleared by hand ahead of each throw once it has opened.
    ov_clear(&vf);
    throw DecodeError("Ogg channels must be 1 or 2");
  }
  std::vector<int16_t> in;
  ogg_int64_t total = ov_pcm_total(&vf, -1);
  // Only a reservation: an unknown length comes back negative and the vector then grows as it
  // goes.
  if (total > 0) in.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels));
  int section = 0;
  for (;;) {
    float** pcm = nullptr;
    long got = ov_read_float(&vf, &pcm, 4096, &section);
    // A hole is a gap in the data that decoding can continue after; other negative results end the
    // load.
    if (got == OV_HOLE) continue;
    if (got < 0) {
      ov_clear(&vf);
      throw DecodeError("Ogg stream is damaged");
    }
    if (got == 0) break;
    for (long i = 0; i < got; ++i)
      for (int ch = 0; ch < channels; ++ch) in.push_back(SoundData::sampleOf(pcm[ch][i]));
  }
  ov_clear(&vf);
  if (in.empty()) throw DecodeError("Ogg file without samples");
  return toMixerForm(std::move(in), channels, rate, targetRate);
}

SoundData decodeStreamed(std::vector<uint8_t> bytes, int targetRate) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) return decodeSound(bytes, targetRate);
  // The stream takes over the bytes, which is why the fallback below reads them back from it.
  auto stream = std::make_shared<SoundStream>(std::move(bytes));
  // Above the mixer's rate the whole decode resamples it down once.
  if (stream->rate() > targetRate) return decodeOgg(stream->bytes(), targetRate);
  SoundData out;
  out.channels = stream->channels();
  out.rate = stream->rate();
  out.stream = std::move(stream);
  return out;
}

// vorbisfile keeps the address of `mem`, so the two live together in one heap object that does not
// move while the file is open.
struct SoundStream::Decoder {
  MemFile mem;
  OggVorbis_File file{};
  bool open = false;
  void close() {
    if (open) ov_clear(&file);
    open = false;
  }
  ~Decoder() { close(); }
};

// Opens the file and fills the ring before any other thread knows the stream, so playback has
// samples to start on and an unusable file fails at load.
SoundStream::SoundStream(std::vector<uint8_t> bytes, size_t ringFrames)
    : _bytes(std::move(bytes)), _decoder(std::make_unique<Decoder>()) {
  if (!openAtStart()) throw DecodeError("not an Ogg Vorbis file");
  vorbis_info* info = ov_info(&_decoder->file, -1);
  _channels = info ? info->channels : 0;
  _rate = info ? static_cast<int>(info->rate) : 0;
  if (_channels != 1 && _channels != 2) throw DecodeError("Ogg channels must be 1 or 2");
  // A power of two lets `_mask` replace a division: 5000 frames asked for become 8192, with a mask
  // of 8191.
  _ringFrames = std::bit_ceil(std::max<size_t>(ringFrames, 4096));
  _mask = _ringFrames - 1;
  _ring = std::make_unique<int16_t[]>(_ringFrames * static_cast<size_t>(_channels));
  fill();
  // Nothing was decoded. A file that simply ended leaves `_end` unset, as no voice has claimed it
  // yet, while damage sets it; that picks the message.
  if (_written.load(std::memory_order_relaxed) == 0)
    throw DecodeError(_end.load(std::memory_order_relaxed) == kNoEnd ? "Ogg file without samples"
                                                                     : "Ogg stream is damaged");
}

// Defined here, where `Decoder` is a complete type, as its unique pointer needs.
SoundStream::~SoundStream() = default;

// Serves the first open and each new round of a loop; the old decoder state is freed first.
bool SoundStream::openAtStart() {
  _decoder->close();
  _decoder->mem = MemFile{_bytes, 0};
  ov_callbacks cb{memRead, memSeek, nullptr, memTell};
  _decoder->open = ov_open_callbacks(&_decoder->mem, &_decoder->file, nullptr, 0, cb) == 0;
  return _decoder->open;
}

// Succeeds once in a stream's life. The test and the store are separate steps, so the calls must
// come from one thread. `_loop` is written before the release of `_claimed`, so a decoder that
// sees the claim also sees the right loop flag.
bool SoundStream::claim(bool loop) {
  if (_claimed.load(std::memory_order_relaxed)) return false;
  _loop.store(loop, std::memory_order_relaxed);
  _claimed.store(true, std::memory_order_release);
  return true;
}

// Gives the frames written, 0 at the file's end or -1 for damage. It writes straight on from the
// ring position without wrapping, so the caller limits `frames` to the ring's end, and it leaves
// `_written` for the caller to advance.
long SoundStream::decodeInto(size_t frames) {
  float** pcm = nullptr;
  int section = 0;
  long got = OV_HOLE;
  while (got == OV_HOLE) got = ov_read_float(&_decoder->file, &pcm, static_cast<int>(frames), &section);
  if (got <= 0) return got < 0 ? -1 : 0;
  const uint64_t w = _written.load(std::memory_order_relaxed);
  int16_t* dst = _ring.get() + static_cast<size_t>(w & _mask) * static_cast<size_t>(_channels);
  for (long i = 0; i < got; ++i)
    for (int ch = 0; ch < _channels; ++ch) *dst++ = SoundData::sampleOf(pcm[ch][i]);
  return got;
}

// Runs until the ring is full, the sound has ended or the file's end waits for a claim. Once
// `_end` is set, further calls do nothing.
void SoundStream::fill() {
  if (_end.load(std::memory_order_relaxed) != kNoEnd) return;
  while (fillOnce()) {
  }
}

// One decoding step; true means another call may get further.
bool SoundStream::fillOnce() {
  const uint64_t w = _written.load(std::memory_order_relaxed);
  if (_atFileEnd) {
    // The voice's loop is known once it is claimed; a reopen of bytes that
    // opened before fails only when memory does.
    if (!_claimed.load(std::memory_order_acquire)) return false;
    // Without a loop the count written so far becomes the sound's final length.
    if (!_loop.load(std::memory_order_relaxed) || !openAtStart()) {
      _end.store(w, std::memory_order_release);
      return false;
    }
    _atFileEnd = false;
  }
  // The counters run on and only the mask wraps them. With a ring of 4096, 4000 written and 1000
  // consumed, 1096 frames are free but only 96 lie before the ring's end, so this step takes at
  // most 96 and the next starts at index 0.
  const uint64_t room = _ringFrames - (w - _consumed.load(std::memory_order_acquire));
  if (room == 0) return false;
  const uint64_t toRingEnd = _ringFrames - (w & _mask);
  const long got = decodeInto(static_cast<size_t>(std::min<uint64_t>({room, toRingEnd, 4096})));
  if (got < 0) {
    // Damage found while playing ends the sound where it stands.
    _end.store(w, std::memory_order_release);
    return false;
  }
  // Returning true sends the next step through the branch above, which ends, loops or waits.
  if (got == 0) {
    _atFileEnd = true;
    return true;
  }
  // Released after the samples are in the ring, so a reader that acquires the new count finds them
  // complete.
  _written.store(w + static_cast<uint64_t>(got), std::memory_order_release);
  return true;
}

std::vector<uint8_t> encodeWav16(std::span<const float> samples, int channels, int rate) {
  std::vector<uint8_t> v;
  uint32_t dataLen = static_cast<uint32_t>(samples.size() * 2);
  v.insert(v.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own first 8 bytes: 100 mono samples make 200 data bytes, a size
  // of 236 and a file of 244.
  putLe32(v, 36 + dataLen);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe32(v, 16);
  putLe16(v, 1);
  putLe16(v, static_cast<uint16_t>(channels));
  putLe32(v, static_cast<uint32_t>(rate));
  putLe32(v, static_cast<uint32_t>(rate * channels * 2));
  putLe16(v, static_cast<uint16_t>(channels * 2));
  putLe16(v, 16);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  putLe32(v, dataLen);
  for (float s : samples) {
    float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps both ends in range: 1 gives 32767 and -1 gives -32767.
    putLe16(v, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0f))));
  }
  return v;
}

// Feeds the samples to the encoder in pieces and collects finished pages until the one marked as
// the last.
std::vector<uint8_t> encodeOgg(std::span<const float> samples, int channels, int rate, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw DecodeError("Vorbis encoder refused its settings");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x766f7274);  // a fixed serial keeps the output the same run after run
  std::vector<uint8_t> out;
  ogg_page og;
  ogg_packet op;
  auto putPage = [&] {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  {
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    while (ogg_stream_flush(&os, &og) != 0) putPage();
  }
  size_t frames = samples.size() / static_cast<size_t>(channels);
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    // For 10000 frames the passes take 4096, 4096 and 1808, then 0; the zero tells the encoder
    // that the input is over.
    size_t n = std::min<size_t>(4096, frames - done);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int ch = 0; ch < channels; ++ch)
          buf[ch][i] = samples[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(ch)];
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          putPage();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // If the input is over and no last page has come out, what remains is flushed and the loop
    // stops here instead of running on.
    if (n == 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) putPage();
      eos = true;
    }
  }
  // Torn down from the users to what they use: the block and the encoder state refer to `vi`, so
  // it goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace engine::audio
