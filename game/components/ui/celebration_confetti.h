#pragma once
// Falling and bursting confetti behind a celebration card: 78 pieces on the
// frame ticker, recycled in place, painted in a boundary that keeps the
// screen below it: a frame puts that back where the pieces were and are and
// paints the pieces and the card above them, never the screen under them.
// Pure presentation.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/color.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/ui/element.h"
#include "platform/ui/geometry.h"

namespace vorthune {

enum class CelebrationConfettiKind { rain, burst };

// A uniform draw in [0, 1).
using ConfettiRandom = std::function<double()>;

struct CelebrationConfettiPiece {
  static constexpr int kRainPieces = 46, kBurstPieces = 32;
  CelebrationConfettiKind kind = CelebrationConfettiKind::rain;
  double x = 0, y = 0, vx = 0, vy = 0, rotation = 0, spin = 0, width = 0, height = 0;
  engine::gfx::Color color;
  double delay = 0, phase = 0, age = 0;
  bool isCircle = false;

  static CelebrationConfettiPiece launch(engine::ui::Size area, CelebrationConfettiKind kind, const ConfettiRandom& u,
                                         double delay = 0, bool startWithinCanvas = false);
  // Moves by dt; a spent piece becomes a fresh one of its kind.
  void advance(engine::ui::Size area, const ConfettiRandom& u, double dt);
  // Its alpha after the 80 ms fade-in.
  double paintAlpha() const;
};

// The show's state without the element: fill, frames and painting.
class CelebrationConfettiShow {
 public:
  explicit CelebrationConfettiShow(ConfettiRandom random) : _random(std::move(random)) {}
  // 46 rain pieces already in the area, then 32 bursts within 0.7 s.
  void fill(engine::ui::Size area);
  // A layout: refills when empty or when the width moved by more than 1 px.
  // An empty, infinite or not-a-number size is ignored. True when usable.
  bool layout(engine::ui::Size area);
  // A ticker frame at `elapsedSeconds` since start; false when it was skipped
  // (the first tick, no layout yet, or dt outside (0, 0.1]).
  bool onTick(double elapsedSeconds);
  void paint(engine::gfx::Canvas& canvas) const;
  // The areas the next paint changes: where the pieces were last painted and
  // where they are now, in at most kDamageBoxes boxes (neighbours merged
  // where that adds the least area; the screen turns more than 48 areas
  // into their bounds), so a frame redraws what lies around the pieces and
  // not the whole screen under them.
  static constexpr size_t kDamageBoxes = 40;
  void damage(std::vector<engine::ui::Rect>& out) const;
  // The box a piece paints into, rotation and edge smoothing included.
  static engine::ui::Rect paintBounds(const CelebrationConfettiPiece& p);
  const std::vector<CelebrationConfettiPiece>& pieces() const { return _pieces; }
  engine::ui::Size size() const { return _size; }
  int fills() const { return _fills; }

 private:
  ConfettiRandom _random;
  std::vector<CelebrationConfettiPiece> _pieces;
  engine::ui::Size _size{0, 0};
  std::optional<double> _previous;
  int _fills = 0;
  mutable engine::gfx::Paint _paint;
  // The pieces of a frame drawn straight into pixels: each in its cell of one
  // sprite sheet, written once and blitted piece by piece (see `paint`).
  struct SpriteCell {
    int left = 0, top = 0, width = 0, height = 0;  // on the device; width 0: nothing to blit
    bool vector = false;                           // drawn as a shape, not from the sheet
  };
  bool paintSprites(engine::gfx::Canvas& canvas, const engine::gfx::Matrix& m) const;
  mutable engine::gfx::Image _sheet;
  mutable std::vector<uint32_t> _sheetPixels;
  mutable std::vector<SpriteCell> _cells;
  mutable int _cellSize = 0;
  mutable engine::gfx::Paint _blitPaint;
  // What the last paint covered, by piece (empty: not painted).
  mutable std::vector<engine::ui::Rect> _painted;
  struct DamageBox {
    uint32_t order;
    engine::ui::Rect rect;
  };
  mutable std::vector<DamageBox> _boxes;  // scratch of `damage`, kept for its room
};

// The layer alone (nothing at all while the platform asks for reduced motion).
engine::ui::V celebrationConfetti();
// The confetti under a child, both filling the space given.
engine::ui::V celebrationConfettiLayer(engine::ui::V child);

}  // namespace vorthune
