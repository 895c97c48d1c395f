#pragma once
// The column of holy light of a rebirth: a short departure where the actor
// stood and a longer arrival where it arrives, drawn as dithered pixel art
// at 12 frames a second, unless the glow's holy pillar draws it instead.
// Each comes with a warm light. A frame's pixels are queued in a rectangle
// batch, then written into one image of a unit a pixel and drawn with
// nearest sampling: the same device pixels as the rectangles drawn one by
// one, in one blit, and the image of a step serves every render of it.
#include <cstdint>
#include <memory>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "components/game/sfx/rect_batch.h"

namespace vorthune {

class CreatureManager;
struct ReincarnationEvent;

class RebirthHolyEffect : public ClassicEffect {
 public:
  struct Mote {
    double angle, radius, speed, rise, delay;
    int size;
    bool sparkle;
  };
  RebirthHolyEffect(int64_t tileX, int64_t tileY, bool arrival);
  // Departure (when the actor changed floor or tile and came from a floor)
  // then arrival; nothing on a floor that is not shown.
  static void present(CreatureManager& manager, const ReincarnationEvent& e);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  bool arrival() const { return _arrival; }
  double duration() const { return _arrival ? 3.4 : 1.6; }
  // The pixels of the frame at the age (the batch of one render).
  void buildFrame();
  // Draws the last built frame as its image (made again only when a frame
  // was built since).
  void drawFrame(engine::gfx::Canvas& canvas);
  const RectBatch& batch() const { return _batch; }
  double steppedTime() const { return _stepped; }
  // Ordered dithering: a pixel of intensity v is lit when 16 v > B(x, y).
  static bool lit(int64_t x, int64_t y, double v);
  static double pulse(double a, double b, double c, double s);

 private:
  void ellipse(double rx, double ry, int64_t row, uint32_t color, double v);
  void pixel(int64_t x, int64_t y, uint32_t color) { _batch.add(color, double(x), double(y), 1, 1); }
  bool _arrival;
  std::vector<Mote> _motes;
  RectBatch _batch;
  engine::gfx::Paint _paint;
  double _stepped = 0;
  int64_t _builtStep = -1;
  // The frame image: its pixels kept for the next frame, the used part
  // [0, w) x [0, h) standing at (left, top) in the effect's units.
  uint64_t _built = 0, _drawn = 0;
  engine::gfx::Image _frame;
  std::vector<uint32_t> _framePixels;
  int64_t _frameLeft = 0, _frameTop = 0;
  int _frameW = 0, _frameH = 0;
};

}  // namespace vorthune
