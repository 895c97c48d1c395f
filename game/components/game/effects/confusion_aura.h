#pragma once
// Golden stars and a spiral circling over the head of a confused creature,
// with a blinking "?", while the confusion lasts; one set per creature.
#include <array>
#include <memory>
#include <optional>

#include "components/game/effects/classic_effect.h"
#include "platform/gfx/text.h"

namespace vorthune {

class ConfusionAuraEffect : public ClassicEffect {
 public:
  struct Star {
    double angle, radius, speed, size, hue;
  };
  // `seconds` is clamped to 0.1..30.
  ConfusionAuraEffect(std::shared_ptr<Creature> creature, double seconds);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  double duration() const { return _duration; }
  static std::shared_ptr<ConfusionAuraEffect> runningOn(const Creature& c);
  // The fade at a life fraction: 1 up to 82 %, then linear to 0.
  static double fadeAt(double t);
  // The "?" shows while the fade is above 0.2.
  static bool questionShows(double t) { return fadeAt(t) > 0.2; }
  // The box over the head of the creature's sprite.
  static engine::e2d::Vector2 headBox(const Creature& c);

 private:
  void clearTableEntry() override;
  std::weak_ptr<Creature> _creature;
  const Creature* _key;
  double _duration;
  std::array<Star, 5> _stars;
  std::optional<engine::gfx::TextLayout> _question;
};

}  // namespace vorthune
