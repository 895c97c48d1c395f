#pragma once
// What a frame draws, folded into one number: a canvas made over a digest
// (Canvas(FrameDigest&, width, height)) draws nothing and folds each call
// with everything it reads (geometry, paint, the image's id and generation,
// the text layout's picture), so two frames whose digests match put the same
// pixels on the screen and the second need not be painted.
#include <atomic>
#include <bit>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::gfx {

// One drawing call of a tracked frame: everything it folded (its inputs and
// the state it ran under) and the device pixels [x0, x1) x [y0, y1) it may
// change. A call inside a layer that spreads or reblends its pixels (a blur,
// a colour filter, a mode other than source-over) stands for the whole layer.
// A fresh call is no draw but pixels its frame changed from the frame before,
// named by a drawer that keeps its own pixels (Canvas::digestChange): damage
// of its own frame alone.
struct DigestCall {
  uint64_t hash = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool fresh = false;
  bool operator==(const DigestCall&) const = default;
};

class FrameDigest {
 public:
  void add(uint64_t v) {
    // splitmix64's finaliser over the running state: order matters, and one
    // changed input changes about half the bits.
    uint64_t z = _h + 0x9E3779B97F4A7C15ULL + v;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    _h = z ^ (z >> 31);
  }
  void add(double v) { add(std::bit_cast<uint64_t>(v == 0 ? 0.0 : v)); }
  void add(bool v) { add(uint64_t(v ? 1 : 2)); }
  void add(int v) { add(uint64_t(int64_t(v))); }
  void add(std::string_view s) {
    add(uint64_t(s.size()));
    uint64_t word = 0;
    size_t n = 0;
    for (unsigned char c : s) {
      word = (word << 8) | c;
      if (++n == 8) {
        add(word);
        word = 0;
        n = 0;
      }
    }
    if (n) add(word);
  }
  uint64_t value() const { return _h; }
  // Folded by a call whose inputs cannot be named: the frame never matches.
  void unknown() {
    static std::atomic<uint64_t> calls{0};
    add(uint64_t(++calls ^ 0xA5A5A5A5A5A5A5A5ULL));
    _sawUnknown = true;
  }
  bool sawUnknown() const { return _sawUnknown; }

  // While set, a digest canvas also lists each drawing call in `calls`
  // (cleared here), so two frames can be compared call by call.
  void trackCalls(std::vector<DigestCall>* calls) {
    _calls = calls;
    if (calls) calls->clear();
  }
  std::vector<DigestCall>* trackedCalls() const { return _calls; }

 private:
  std::vector<DigestCall>* _calls = nullptr;
  uint64_t _h = 0x6A09E667F3BCC908ULL;
  bool _sawUnknown = false;
};

}  // namespace engine::gfx
