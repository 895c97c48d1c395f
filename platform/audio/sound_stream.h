#pragma once
// A sound decoded while it plays. Music and ambience last half a minute or
// more and play one at a time each: decoded whole they held 2 to 4 MB of
// samples apiece, so the file stays compressed (about a tenth of a megabyte)
// and a feeder thread keeps a ring of a few seconds ahead of the one voice
// that reads it. The audio thread only reads the ring and moves a counter:
// it never locks, allocates or decodes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace engine::audio {

class SoundStream {
 public:
  // 2.7 s at the tracks' 24 kHz, 256 KB in stereo.
  static constexpr size_t kDefaultRingFrames = size_t{1} << 16;
  static constexpr uint64_t kNoEnd = UINT64_MAX;

  // Opens Ogg Vorbis bytes and decodes the ring full. Throws DecodeError for
  // bytes that do not open, are damaged at the start or hold no samples.
  // `ringFrames` is rounded up to a power of two.
  explicit SoundStream(std::vector<uint8_t> bytes, size_t ringFrames = kDefaultRingFrames);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  int channels() const { return _channels; }
  int rate() const { return _rate; }
  const std::vector<uint8_t>& bytes() const { return _bytes; }

  // Control thread, before its play is sent: the stream's one voice. A
  // looping stream starts again from the top at its end. False when the
  // stream was claimed before (its frames were read from the ring).
  bool claim(bool loop);
  bool claimed() const { return _claimed.load(std::memory_order_acquire); }

  // Feeder thread: decodes into the ring's free frames. Until the stream is
  // claimed it stops at the file's end, not knowing yet whether to loop.
  void fill();

  // Audio thread. Frames below `written` can be read; a stream that will
  // give no more frames (the end of one that does not loop, or damage found
  // while playing) sets its end, else it is kNoEnd. Read the end first: the
  // frames below it are written by then.
  uint64_t end() const { return _end.load(std::memory_order_acquire); }
  uint64_t written() const { return _written.load(std::memory_order_acquire); }
  const int16_t* frameAt(uint64_t frame) const {
    return _ring.get() + static_cast<size_t>(frame & _mask) * static_cast<size_t>(_channels);
  }
  // The voice reads no frame below `frame` again.
  void consume(uint64_t frame) { _consumed.store(frame, std::memory_order_release); }

 private:
  struct Decoder;
  // Decodes up to `frames` into the ring at the written count; the frames
  // decoded, 0 at the file's end, -1 when the stream is damaged.
  long decodeInto(size_t frames);
  // (Re)opens the decoder at the file's start; false when it does not open.
  bool openAtStart();
  // One step of `fill`: false when there is nothing more to do for now.
  bool fillOnce();

  std::vector<uint8_t> _bytes;
  std::unique_ptr<Decoder> _decoder;
  int _channels = 2, _rate = 0;
  size_t _ringFrames = 0;
  uint64_t _mask = 0;
  std::unique_ptr<int16_t[]> _ring;
  bool _atFileEnd = false;  // feeder (the constructor before it)
  std::atomic<bool> _loop{false};
  std::atomic<bool> _claimed{false};
  std::atomic<uint64_t> _written{0};
  std::atomic<uint64_t> _consumed{0};
  std::atomic<uint64_t> _end{kNoEnd};
};

// The thread that tops up every stream still alive. It holds the streams
// weakly: a stream freed by the game drops out at the next round. It sleeps
// while it has no stream.
class StreamFeeder {
 public:
  explicit StreamFeeder(std::chrono::milliseconds period = std::chrono::milliseconds(100));
  ~StreamFeeder();
  StreamFeeder(const StreamFeeder&) = delete;
  StreamFeeder& operator=(const StreamFeeder&) = delete;

  void add(std::weak_ptr<SoundStream> stream);
  // Tops every stream up now (a play was just sent).
  void wake();

 private:
  void run(std::stop_token stop);

  std::chrono::milliseconds _period;
  std::mutex _mutex;
  std::condition_variable_any _wake;
  std::vector<std::weak_ptr<SoundStream>> _streams;
  bool _woken = false;
  std::jthread _thread;
};

}  // namespace engine::audio
