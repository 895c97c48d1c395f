#pragma once
// Golden stars and a spiral circling over the head of a confused creature,
// with a blinking "?", while the confusion lasts; one set per creature.
#include <array>
#include <memory>
#include <optional>

#include "components/game/animation/creature_aura.h"
#include "platform/gfx/text.h"

namespace vorthune {

class ConfusionAuraEffect : public CreatureAuraEffect {
 public:
  struct Star {
    double angle, radius, speed, size, hue;
  };
  // `seconds` is clamped to 0.1..30.
  ConfusionAuraEffect(std::shared_ptr<Creature> creature, double seconds);

  void render(engine::gfx::Canvas& canvas) override;

  static std::shared_ptr<ConfusionAuraEffect> runningOn(const Creature& c);
  // The fade at a life fraction: 1 up to 82 %, then linear to 0.
  static double fadeAt(double t);
  // The "?" shows while the fade is above 0.2.
  static bool questionShows(double t) { return fadeAt(t) > 0.2; }
  // The box over the head of the creature's sprite.
  static engine::e2d::Vector2 headBox(const Creature& c);

 private:
  bool statusHolds(const Creature& c) const override;
  engine::e2d::Vector2 placeOver(const Creature& c) const override { return headBox(c); }
  void animate(double dt) override;
  std::array<Star, 5> _stars;
  std::optional<engine::gfx::TextLayout> _question;
};

}  // namespace vorthune
