/*
 * Draws the chests of the viewed floor with a label above each, and passes on the request to open
 * the one under the hero. The chest source decides which chest is due and the world carries out
 * the opening; the mark itself keeps nothing but its sprite. Chests and countdowns are read anew
 * each frame, so a change in the source shows in the next one.
 */
#include "components/game/sfx/boss_chest_mark.h"

#include <chrono>
#include <cmath>

#include "assets/image_assets.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;
using engine::gfx::RRect;

// Expiry times are in this same clock, so the subtraction in render holds only while both come
// from the executor.
int64_t BossChestSource::nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(engine::Executor::current().now()).count();
}

engine::Future<void> BossChestMark::onLoad() { _sprite = co_await ImageAssets::tryLoadSprite(kSpritePath); }

// Runs every frame, so holding back repeated requests for one chest is up to chestToOpen.
void BossChestMark::update(double) {
  const auto [x, y] = _world.heroTile();
  if (const auto key = _chests.chestToOpen(_world.viewedFloorId(), x, y)) _world.openChest(*key);
}

// Sealed is tested first, so a chest that can't be opened never shows its item count.
std::string BossChestMark::labelFor(bool openable, int64_t itemCount, int64_t millisLeft) {
  std::string text;
  if (!openable)
    text = "Sealed";
  else if (itemCount <= 0)
    text = "Empty";
  else if (itemCount == 1)
    text = "1 item";
  else
    text = std::to_string(itemCount) + " items";
  // Rounding up keeps the last second visible: 1 ms left shows 1s, 1001 ms shows 2s, and 0s
  // appears only when no whole millisecond remains.
  const int64_t seconds = millisLeft > 0 ? (millisLeft + 999) / 1000 : 0;
  return L10n::render(text) + "  " + std::to_string(seconds) + "s";
}

const Paint& BossChestMark::sealedPaint() {
  static const Paint p = [] {
    Paint paint;
    // Three equal rows give red, green and blue the same weighted sum, hence grey. The weights add
    // up to 0.8, so white dims to 80 percent; the last row keeps 85 percent of the alpha.
    paint.colorFilter = engine::gfx::ColorFilter::matrix(
        {0.25f, 0.45f, 0.1f, 0, 0, 0.25f, 0.45f, 0.1f, 0, 0, 0.25f, 0.45f, 0.1f, 0, 0, 0, 0, 0, 0.85f, 0});
    return paint;
  }();
  return p;
}

void BossChestMark::render(engine::gfx::Canvas& canvas) {
  const int64_t now = BossChestSource::nowMicros();
  for (const BossChestView& c : _chests.onFloor(_world.viewedFloorId())) {
    // Tiles are 16 pixels wide, so tile 2 has its centre at 40.
    const Offset centre{(double(c.tileX) + 0.5) * 16, (double(c.tileY) + 0.5) * 16};
    const bool sealed = !c.openable;
    if (_sprite) {
      static const Paint plain;
      _sprite->render(canvas, {double(c.tileX) * 16, double(c.tileY) * 16}, engine::e2d::Vector2{16, 16},
                      sealed ? &sealedPaint() : &plain);
    } else {
      paintChest(canvas, centre, sealed, 12.8);
    }
    const int64_t millisLeft = (c.expiresAtMicros - now) / 1000;
    // The label's middle lies 9.92 pixels above the tile's centre, just clear of its top edge at
    // 8.
    _paintLabel(canvas, labelFor(c.openable, c.itemCount, millisLeft), {centre.x, centre.y - 9.92}, sealed, 5.12);
  }
}

void BossChestMark::_paintLabel(engine::gfx::Canvas& canvas, const std::string& text, Offset centre, bool sealed,
                                double fontSize) {
  engine::gfx::TextStyle style;
  style.color = Color(sealed ? 0xFFB8B0A4 : 0xFFFFE08A);
  style.fontSize = fontSize;
  style.shadows = std::vector<engine::gfx::TextShadow>{{Color::black(), {0, 0}, 2}};
  engine::gfx::ParagraphStyle para;
  para.textDirection = engine::gfx::TextDirection::ltr;
  engine::gfx::TextLayout layout(text, style, para);
  // Width and height are read only after the layout has run; centring depends on them.
  layout.layout();
  layout.paint(canvas, {centre.x - layout.width() / 2, centre.y - layout.height() / 2});
}

// Every measure scales with s: 12.8 gives a body 12.8 wide and 8.96 high. The band and lock are
// painted last so that they lie over the outline.
void BossChestMark::paintChest(engine::gfx::Canvas& canvas, Offset c, bool sealed, double s) {
  const Color trim(sealed ? 0xFF8C8478 : 0xFFE2B33C);
  const RRect body = RRect::fromRectXY(Rect::fromCenter(c, s, 0.7 * s), 0.1 * s, 0.1 * s);
  canvas.drawRRect(body, Paint::fill(Color(sealed ? 0xFF4A4038 : 0xFF8A5A2B)));
  canvas.drawRRect(body, Paint::stroke(Color(0xFF120E0B), 0.06 * s));
  canvas.drawRect(Rect::fromCenter({c.x, c.y - 0.08 * s}, s, 0.08 * s), Paint::fill(trim));
  canvas.drawRect(Rect::fromCenter(c, 0.16 * s, 0.22 * s), Paint::fill(trim));
}

}  // namespace vorthune
