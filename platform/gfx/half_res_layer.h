#pragma once
// A layer drawn at half the target's resolution and composited back doubled
// with bilinear smoothing: for wide, soft passes (darkness with its light
// holes, additive light tints and halos) whose pixels cost more than their
// detail is worth. Drawing into it costs a quarter; the doubling is one pass
// over the covered pixels. A flat area comes back exactly as drawn.
//
// On a recording or digesting canvas, or under a turn or skew, `begin`
// gives the target itself inside an ordinary layer, so the commands (and a
// frame's digest) are those of a full-resolution draw.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace engine::gfx {

class HalfResLayer {
 public:
  HalfResLayer();
  ~HalfResLayer();
  HalfResLayer(const HalfResLayer&) = delete;
  HalfResLayer& operator=(const HalfResLayer&) = delete;

  // Opens the layer over `bounds` (the target's local units) and returns the
  // canvas to draw into, with the target's transform; none when nothing of
  // `bounds` is visible. `end` composites it by `mode` (plus, screen, or
  // srcOver for any other) at `opacity`. Every `begin` is closed by `end`
  // before the target is drawn again.
  Canvas* begin(Canvas& target, const Rect& bounds, BlendMode mode = BlendMode::srcOver, double opacity = 1);
  // As `begin`, for content that hangs on `key` alone: when the last pixel
  // layer drawn on the same grid had the same key, its image is laid again
  // as it was and `kept()` tells the caller to draw nothing. A digest or a
  // recording leaves the kept image as it is.
  Canvas* beginKeyed(Canvas& target, const Rect& bounds, uint64_t key, BlendMode mode = BlendMode::srcOver,
                     double opacity = 1);
  bool kept() const { return _kept; }
  void end(Canvas& target);

  // Whether the last `begin` drew at half resolution.
  bool halved() const { return _halved; }

  // Where the last `begin` laid (or, on a digest, would lay) the half
  // image: its first pixel's device position, its size and the transform
  // that draws into it. None when nothing of it shows, on a recording, and
  // on a digest where a paint's image would follow the clip (bounds far
  // off) or not be halved (a turn). A digest that keeps the layer's pixels
  // itself paints them on this grid, the very pixels a paint gets.
  struct Grid {
    int x = 0, y = 0, width = 0, height = 0;
    Matrix transform;
  };
  const std::optional<Grid>& grid() const { return _grid; }

 private:
  Canvas* open(Canvas& target, const Rect& bounds, const uint64_t* key, BlendMode mode, double opacity);
  // Clears the image, only where `_spans` say it holds anything when they
  // are its own.
  void clearInk();

  Image _image;
  std::optional<Canvas> _canvas;  // in place: a frame opens it anew
  // The key and grid the image was last drawn for (none after an unkeyed
  // draw).
  std::optional<uint64_t> _keptKey;
  Grid _keptGrid;
  std::vector<uint16_t> _mix;  // a row of the image mixed down the column
  // Per image row: the columns [first, second) that hold anything drawn.
  std::vector<std::pair<int, int>> _spans;
  bool _inked = false;  // `_spans` are those of the image as it is
  // How far past a call's own pixels a digest names its change.
  static constexpr int kDigestReach = 5;
  IRect _at;  // device rectangle covered, in target pixels
  std::optional<Grid> _grid;
  BlendMode _mode = BlendMode::srcOver;
  uint32_t _alpha = 255;
  bool _open = false, _halved = false, _kept = false;
};

namespace detail {
// Off: a half layer's doubling takes the eight-wide steps alone, where the
// processor has wider ones too (tests compare the two).
bool& widestDoublingEnabled();
}  // namespace detail

// A layer of added light (glow sprites) at the target's own resolution,
// laid on it by plus together with its bloom: the layer's own pixels
// averaged in blocks, blurred at that size and scaled back up, added too.
// The general route draws every sprite twice, sharp on the target and again
// into a blurred layer; here each is drawn once. The bloom is that of a
// blurred layer of `sigma` (local units) within a few levels; the sharp
// pixels are those of the sprites drawn on the target itself. The blocks
// sit on the layer's bounds and the canvas's extent, never on the clip, so
// a frame painted in parts gets the pixels of the frame painted whole.
class BloomedLayer {
 public:
  BloomedLayer();
  ~BloomedLayer();
  BloomedLayer(const BloomedLayer&) = delete;
  BloomedLayer& operator=(const BloomedLayer&) = delete;

  // A clear canvas over `bounds` with the target's transform; none when the
  // target cannot take the layer (a recording, a digest, muted, turned or
  // skewed), when the blur is too narrow to be worked smaller, or when
  // nothing of it reaches the clip: the caller draws the general way then.
  // Every `begin` that gives a canvas is closed by `end` before the target
  // is drawn again.
  Canvas* begin(Canvas& target, const Rect& bounds, double sigma);
  void end(Canvas& target);

  // The block the last `end` averaged the bloom over (device pixels).
  int lastBlock() const { return _block; }

 private:
  Image _image;
  std::optional<Canvas> _canvas;  // in place: a frame opens it anew
  // Per image row: the columns [first, second) drawn last time and not yet
  // cleared, cleared at the next begin.
  std::vector<std::pair<int, int>> _spans;
  std::vector<uint32_t> _small;  // the bloom's blurred blocks
  // Per blurred row: the blocks [first, second) that hold anything.
  std::vector<std::pair<int, int>> _lit;
  std::vector<uint16_t> _mix;    // a row of them mixed down the column
  IRect _at;                     // device rectangle of the image
  double _sigma = 0;             // device pixels
  int _block = 0;
  bool _open = false;
};

}  // namespace engine::gfx
