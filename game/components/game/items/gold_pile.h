#pragma once
// A pile of coins of one metal (class ids 2148 to 2159): drawn on the ground
// with its own copy of the metal's coin animation once the animations are
// loaded, with the static icon before.
#include <memory>
#include <optional>

#include "components/game/items/item.h"
#include "core/game_ids.h"

namespace vorthune {

class TileAnimation;

class GoldPile : public Item {
 public:
  GoldPile(int64_t amount, std::shared_ptr<TileAnimation> animation, int64_t classId, CurrencyMetal metal,
           bool onTheGround, engine::e2d::Vector2 position, SpriteBytes spriteBytes);

  // Gold outside the coin ranges.
  static CurrencyMetal metalForClassId(int64_t classId) { return coinMetalOf(classId).value_or(CurrencyMetal::gold); }
  int64_t goldValue() const { return amount * coinUnitGold(metal); }

  void render(engine::gfx::Canvas& canvas, const TileSet* tiles) override;
  void advanceGroundAnimation(double dt) override;
  // Takes a copy of the metal's animation when one is loaded; else starts
  // the shared load and takes it when that completes.
  void ensureAnimation();
  bool hasAnimation() const { return _animation != nullptr; }
  std::string toString() const override;

  int64_t amount;
  CurrencyMetal metal;

 private:
  std::shared_ptr<TileAnimation> _animation;
};

}  // namespace vorthune
