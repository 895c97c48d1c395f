#include "components/game/items/gold_pile.h"

#include "assets/coin_animations.h"
#include "assets/tile_animation.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/runtime/executor.h"

namespace vorthune {

GoldPile::GoldPile(int64_t amount, std::shared_ptr<TileAnimation> animation, int64_t classId, CurrencyMetal metal,
                   bool onTheGround, engine::e2d::Vector2 position, SpriteBytes spriteBytes)
    : Item(classId, onTheGround, position, std::move(spriteBytes)),
      amount(amount),
      metal(metal),
      _animation(std::move(animation)) {}

void GoldPile::ensureAnimation() {
  if (_animation) return;
  if (CurrencyAnimations::isLoaded()) {
    _animation = CurrencyAnimations::cloneFor(metal);
    return;
  }
  // The shared load runs on the main loop; without one the icon stays.
  if (!engine::Executor::currentOrNull()) return;
  std::weak_ptr<Item> self = weak_from_this();
  auto load = CurrencyAnimations::loadAll();
  // The callback must not hold its own future: a load that never finishes
  // (a loop stopped first) would keep both alive for good.
  load.onComplete([self] {
    auto item = std::static_pointer_cast<GoldPile>(self.lock());
    // A failed load leaves the pile on its static icon.
    if (!item || item->_animation || !CurrencyAnimations::isLoaded()) return;
    item->_animation = CurrencyAnimations::cloneFor(item->metal);
  });
}

void GoldPile::advanceGroundAnimation(double dt) {
  if (_animation && dt > 0) _animation->update(dt);
}

void GoldPile::render(engine::gfx::Canvas& canvas, const TileSet* tiles) {
  if (!onGround) return;
  const engine::e2d::Sprite* sprite = _animation ? _animation->currentSprite() : nullptr;
  if (!sprite) return Item::render(canvas, tiles);
  static const engine::gfx::Paint groundPaint = [] {
    engine::gfx::Paint p;
    p.filterQuality = engine::gfx::FilterQuality::none;
    return p;
  }();
  static const engine::gfx::Paint lockedPaint = lockedGroundPaint();
  sprite->render(canvas, {}, engine::e2d::Vector2{kSize, kSize}, locked ? &lockedPaint : &groundPaint);
}

std::string GoldPile::toString() const {
  return "GoldPile{metal: CurrencyMetal." + std::string(currencyMetalName(metal)) +
         ", amount: " + std::to_string(amount) + ", goldValue: " + std::to_string(goldValue()) + "}";
}

}  // namespace vorthune
