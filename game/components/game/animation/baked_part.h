#pragma once
// The unchanging part of an effect (a frost aura's disc and ring, a pad's
// label) drawn once into an image at the canvas's scale and sub-pixel
// phase, then copied onto whole device pixels while neither changes: the
// pixels of drawing it in place, but for one more rounding where the image
// is composited. A canvas that records, turns or skews draws in place.
#include <cstdint>
#include <memory>

#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

class FxBakedPart {
 public:
  // Draws `paint(canvas)`, which keeps inside `bounds` (local units), from
  // the kept image when `key` (the caller's own summary of what it draws),
  // the scale and the phase are those it was made for; else bakes it first.
  template <class Paint>
  void draw(engine::gfx::Canvas& canvas, const engine::gfx::Rect& bounds, uint64_t key, Paint&& paint) {
    switch (place(canvas, bounds, key)) {
      case Placement::inPlace:
        paint(canvas);
        return;
      case Placement::bake:
        paint(beginBake());
        endBake();
        break;
      case Placement::kept:
        break;
    }
    blit(canvas);
  }
  // How many times it was drawn into its image.
  int64_t bakes() const { return _bakes; }
  // Forgets the image (the next draw bakes).
  void reset() { _valid = false; }

 private:
  enum class Placement { inPlace, bake, kept };
  Placement place(const engine::gfx::Canvas& canvas, const engine::gfx::Rect& bounds, uint64_t key);
  void blit(engine::gfx::Canvas& canvas) const;
  // The kept image's canvas, cleared when reused and set to the bake's
  // transform; kept with the image, so a part that bakes every frame (a
  // pad that several share) allocates nothing.
  engine::gfx::Canvas& beginBake();
  void endBake();

  engine::gfx::Image _image;
  std::unique_ptr<engine::gfx::Canvas> _canvas;
  int _saveCount = 0;
  engine::gfx::Matrix _bakeTransform;
  bool _valid = false, _clearFirst = false;
  uint64_t _key = 0;
  double _scaleX = 0, _scaleY = 0, _phaseX = 0, _phaseY = 0;
  engine::gfx::Rect _bounds;
  // The image's device offset from the whole pixel under the local origin.
  int _left = 0, _top = 0;
  // Where the image goes on this draw's canvas, in its local units.
  engine::gfx::Rect _dst;
  int64_t _bakes = 0;
};

}  // namespace vorthune
