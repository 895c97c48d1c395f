#pragma once
// The hero dragged by an enemy's pull: the simulation has already put it on
// the end tile; this slides the drawn body there from the start tile over
// 0.35 s, and stops where the hero falls if it dies on the way. It draws
// nothing of its own.
#include <memory>

#include "components/game/sfx/creature_effects.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class Creature;

class EnemyPullSlideEffect : public FxComponent {
 public:
  static constexpr double kDuration = 0.35;

  EnemyPullSlideEffect(engine::e2d::Vector2 from, const std::shared_ptr<Creature>& character, engine::e2d::Vector2 to);
  void update(double dt) override;

  double elapsed() const { return _elapsed; }

 private:
  void finish();

  std::weak_ptr<Creature> _character;
  engine::e2d::Vector2 _from, _to;
  double _elapsed = 0;
};

// The frame time a ground slam hop advances by: a long frame never skips
// most of the hop, a negative one never runs it backwards.
struct GroundSlamPresentation {
  static double cappedTickDt(double dt);
};

}  // namespace vorthune
