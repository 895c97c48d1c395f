#pragma once
// The small rising texts over a player that report what it just gained: coin
// and jewel amounts in the colours of the metal or jewel, the experience
// earned and "Level Up!". Plain values in lists of the character, stepped
// once per update (so they rise faster at higher frame rates) and drawn in
// the owner's own render step. They only show: balances belong to the
// authority.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "core/game_ids.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/color.h"

namespace engine::gfx {
class Canvas;
}

namespace vorthune {

struct GainRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const GainRgb&) const = default;
};

struct CurrencyPickupHudColors {
  GainRgb outline, glow, fill;
  bool operator==(const CurrencyPickupHudColors&) const = default;
  static const CurrencyPickupHudColors& forMetal(CurrencyMetal metal);
  // Soul Gem and Blessed Gem deepen from one to nine or more;
  // none for anything that is not a jewel or an amount below 1.
  static std::optional<CurrencyPickupHudColors> forJewel(int64_t jewelId, int64_t amount);
};

class GoldGainAnimation {
 public:
  GoldGainAnimation(int64_t amount, engine::e2d::Vector2 worldPosition, CurrencyMetal metal);
  // Callers check `forJewel` first; a non-jewel falls back to the gold look.
  static GoldGainAnimation jewel(engine::e2d::Vector2 worldPosition, int64_t amount, int64_t jewelId);
  void animateFrame();

  int64_t amount;
  CurrencyPickupHudColors colors;
  engine::e2d::Vector2 worldPosition;
  double _startY;
  bool done = false;
  int alpha = 255;

 private:
  GoldGainAnimation(int64_t amount, engine::e2d::Vector2 worldPosition, const CurrencyPickupHudColors& colors);
};

class ExperienceGainAnimation {
 public:
  explicit ExperienceGainAnimation(int64_t amount) : amount(amount) {}
  void animateFrame();
  int64_t amount;
  engine::e2d::Vector2 position{8, -3};
  bool done = false;
  int alpha = 255;
};

class LevelUpAnimation {
 public:
  void animateFrame();
  engine::e2d::Vector2 position{8, -7};
  bool done = false;
  int alpha = 255;
};

struct LevelUpPopupPainter {
  static void tick(std::vector<LevelUpAnimation>& popups);
  // In the owner's local frame.
  static void paint(engine::gfx::Canvas& canvas, const std::vector<LevelUpAnimation>& popups);
};

// The "Level Up!" popups of a player who is not the local character: one
// effect per wearer keeps the list, follows the wearer and draws it in the
// wearer's frame; it ends when its last popup is done or the wearer goes.
class RemoteLevelUpPopups : public ClassicEffect {
 public:
  explicit RemoteLevelUpPopups(std::shared_ptr<engine::e2d::PositionComponent> wearer);
  // Adds one popup to the wearer's running list, or starts one.
  static std::shared_ptr<RemoteLevelUpPopups> show(const FxAdd& add,
                                                   const std::shared_ptr<engine::e2d::PositionComponent>& wearer);
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::vector<LevelUpAnimation>& popups() const { return _popups; }

 private:
  void clearTableEntry() override;
  std::weak_ptr<engine::e2d::PositionComponent> _wearer;
  const void* _key;
  std::vector<LevelUpAnimation> _popups;
};

// The owner's drawing of its coin and experience numbers; `origin` is the
// owner's top-left in the world (coin numbers are fixed in the world).
struct GainNumberPainter {
  static void tick(std::vector<GoldGainAnimation>& gold, std::vector<ExperienceGainAnimation>& experience);
  static void paint(engine::gfx::Canvas& canvas, engine::e2d::Vector2 origin, const std::vector<GoldGainAnimation>& gold,
                    const std::vector<ExperienceGainAnimation>& experience);
};

}  // namespace vorthune
