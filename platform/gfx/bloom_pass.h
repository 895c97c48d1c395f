#pragma once
// The glow of a whole picture added back over it in one pass over its own
// pixels: averaged down in blocks, through a bright pass, blurred at that
// size with running sums and scaled back up bilinearly straight into the
// target's rows. The general route (a bright-pass draw into a small image,
// a blurred draw of it, a half-resolution layer and its doubling) walks the
// picture's pixels four times and allocates its scratch surfaces each
// frame; this keeps its buffers between frames and allocates nothing once
// the picture's size has settled.
#include <cstdint>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"

namespace engine::gfx {

struct TintRows;
struct DevRect;

class BloomPass {
 public:
  // Adds to `target` ("plus") the glow of `frame` as drawn at the target's
  // current transform with its top-left at the local origin, one image
  // pixel on one device pixel: the frame averaged over `factor` x `factor`
  // blocks, through `brightPass` (applied to each frame pixel before the
  // averaging when `passFirst`, else to each average), blurred by `sigma`
  // pixels of that small size with transparent edges, and scaled back up.
  // A wide sigma halves or quarters the small size once more after the
  // bright pass, as a blurred layer does. False, with nothing drawn, when the target cannot take the
  // pass (recording, digesting, muted, scaled, turned or off whole pixels):
  // the caller draws the general way.
  //
  // With `laid` (an image of the frame's size), that image is first laid
  // over the target as a one-to-one draw at full alpha lays it (through
  // `laidFilter`, a grade, when there is one), each row just before its
  // glow is added: the target's rows are read and written once for both.
  // False, with nothing drawn, where that draw would not take its own fast
  // path either: the caller then draws the two.
  //
  // With `changed` and `passFirst`, the frame's small picture (its blocks
  // through the bright pass) is kept between calls, and only the blocks
  // `changed` names are worked out again (all of them when it says whole,
  // or when the frame's pixels, size, block or bright pass are not those of
  // the call before): the caller vouches that the frame changed nowhere
  // else since that call. A frame painted in parts about a few small areas
  // (drifting motes) glows over windows many times their size, whose
  // blocks were all read through the bright pass again for each step. A
  // call without it forgets what was kept.
  struct FrameChanges {
    bool whole = true;
    std::vector<IRect> areas;  // in frame pixels
    void add(const IRect& r) {
      // Past a few hundred areas the list costs more than it saves.
      if (whole) return;
      if (areas.size() >= 256) return setWhole();
      areas.push_back(r);
    }
    void setWhole() {
      whole = true;
      areas.clear();
    }
    void clear() {
      whole = false;
      areas.clear();
    }
  };
  //
  // With `tint` (prepared on the target for the frame's own device
  // rectangle), each row of it is tinted just after its glow is added, as
  // the tint laid over the finished frame would tint it; `tintLaid` tells
  // whether this call laid it (not where the rectangles differ).
  bool add(Canvas& target, const Image& frame, int factor, double sigma, const ColorFilter& brightPass, bool passFirst,
           const Image* laid = nullptr, const ColorFilter* laidFilter = nullptr, const FrameChanges* changed = nullptr,
           const TintRows* tint = nullptr);
  bool tintLaid() const { return _tintLaid; }

  // The block size and blur of the last `add` that drew (for tests).
  int lastBlock() const { return _block; }
  // How far from a target pixel (device pixels, each way) the frame's
  // pixels weigh in its glow: a frame painted again only about an area
  // must hold its pixels that far around.
  static int reach(int factor, double sigma);

 private:
  static void plan(int& factor, double& sigma, int& finer, int boxes[3]);
  void shrink(const uint32_t* src, int stride, int w, int h, int factor, int finer, const ColorFilter& brightPass,
              bool passFirst);
  void blur(const int boxes[3], bool exact);
  // The kept small picture: its blocks that `changed` names forgotten, or
  // all of them for another frame; then the window's blocks from it, those
  // forgotten worked out first.
  void takeChanges(const FrameChanges& changed, const uint32_t* src, int stride, int w, int h,
                   const ColorFilter& brightPass);
  void keptWindow(const uint32_t* src, int stride, int w, int h, const ColorFilter& brightPass);
  void keptRow(int y, const uint32_t* src, int stride, int w, int h, const ColorFilter& brightPass);
  // An image laid under the glow row by row, and its filter.
  struct Laid {
    const uint32_t* pixels = nullptr;
    int stride = 0;
    const ColorFilter* filter = nullptr;
  };
  // The window's small picture (the whole frame's) from the frame's rows,
  // `laid` laid over the target's rows of `all` in the same walk.
  void layAndShrink(Canvas& target, const DevRect& all, const Laid& laid, const uint32_t* src, int stride,
                    const ColorFilter& brightPass, bool keep);
  // A target area (device pixels) and the window of small pixels its glow
  // is worked out over.
  struct Job {
    int left = 0, top = 0, right = 0, bottom = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  };
  void upscaleInto(Canvas& target, int dx, int dy, const Job& job, const Laid& laid, const TintRows* tint);
  void groupJobs();

  bool _tintLaid = false;
  int _block = 0;       // device pixels per small pixel, each way
  int _gw = 0, _gh = 0;  // the whole frame's small size
  int _ox = 0, _oy = 0;  // the window's corner in it
  int _sw = 0, _sh = 0;  // the window's size
  std::vector<Job> _jobs;
  std::vector<uint32_t> _small;  // premultiplied, _sw x _sh
  // The whole frame's small picture kept between calls (_gw x _gh), which
  // of its blocks hold their value, and what it was made from.
  std::vector<uint32_t> _kept;
  std::vector<uint8_t> _keptHeld;
  const uint32_t* _keptFrom = nullptr;
  int _keptStride = 0, _keptW = 0, _keptH = 0, _keptBlock = 0;
  ColorFilter _keptPass;
  std::vector<uint32_t> _mid;    // the frame averaged by the factor alone, before the wide blur's halving
  std::vector<float> _glow, _tmp;  // four channels a pixel while blurring
  std::vector<float> _rowSum;      // the running sums down the columns
  std::vector<int16_t> _fixed;     // the blurred picture in 1/64 steps, a clear pixel past each row end
  std::vector<int16_t> _wideA, _wideB;  // two small rows scaled across to the frame's width
  std::vector<int16_t> _clear;          // a row of nothing, for an unlit row of a pair
  std::vector<int32_t> _colFrom;   // per device column: left small pixel, in lanes
  std::vector<int16_t> _colWeight;  // and the right one's weight (1/32768)
  std::vector<int32_t> _rowLo, _rowHi;  // per small row: first and past-last lit pixel
  std::vector<uint32_t> _laidRow;        // a laid row through its filter, when not opaque
  // Jobs whose windows meet, worked out in one window (see add).
  std::vector<Job> _groups;
  std::vector<int> _groupOf;
};

}  // namespace engine::gfx
