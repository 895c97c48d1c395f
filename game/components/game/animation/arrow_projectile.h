#pragma once
// The arrow of bow attacks: flies from a shooter to a target creature or a
// fixed point at 240 px/s, turned along its flight, stopped by walls, and
// tells its hit and its arrival to callbacks. It deals no damage itself:
// the shooter's hit callback does, with the damage it was given.
#include <functional>
#include <memory>
#include <optional>

#include "components/game/animation/classic_effect.h"
#include "platform/engine2d/sprite.h"

namespace vorthune {

class MapLayer;

class ArrowProjectile : public ClassicEffect {
 public:
  static constexpr double kSpeed = 240;
  static constexpr double kArrival = 10;
  static constexpr int kPriorityWithHit = 50, kPriorityVisual = 110;
  static constexpr const char* kSpritePath = "weapons/icons/arrow_projectile.png";

  struct Options {
    std::shared_ptr<Creature> target;
    std::optional<engine::e2d::Vector2> to;
    int64_t damage = 0;
    std::function<void(Creature&, int64_t)> onHit;
    std::function<void(engine::e2d::Vector2)> onArrive;
    bool frost = false;
  };

  ArrowProjectile(engine::e2d::Vector2 start, std::shared_ptr<const MapLayer> obstacles, Options options);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // Where it flies now: the fixed point, else the live target's centre,
  // else the target's last known centre, else where it is.
  engine::e2d::Vector2 _dest() const;
  bool frost() const { return _frost; }
  bool hasSprite() const { return _sprite.has_value(); }
  void setSprite(std::optional<engine::e2d::Sprite> s) { _sprite = std::move(s); }

 private:
  bool targetMounted() const;
  std::shared_ptr<const MapLayer> _obstacles;
  std::weak_ptr<Creature> _target;
  bool _hadTarget;
  std::optional<engine::e2d::Vector2> _to;
  int64_t _damage;
  std::function<void(Creature&, int64_t)> _onHit;
  std::function<void(engine::e2d::Vector2)> _onArrive;
  bool _frost;
  double _speed = kSpeed;
  std::optional<engine::e2d::Vector2> _lastTargetCentre;
  std::optional<engine::e2d::Sprite> _sprite;
  bool _spriteAsked = false;
};

}  // namespace vorthune
