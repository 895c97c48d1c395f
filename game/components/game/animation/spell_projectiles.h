#pragma once
// Spell missiles that fly from a start point to a target creature or a fixed
// point and tell their launcher when they arrive: a glowing dot (magic
// missile), a larger orb with two streaks (heavy missile) and a tumbling
// rock. Each frame they step toward their destination at a fixed speed over
// the obstacle layer, call back when close enough, and vanish without a hit
// when their target is lost or (magic missile, rock) a wall stops them; a
// heavy missile stopped by a wall explodes where it stopped. They deal no
// damage themselves: the launcher's callback does.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/animation/classic_effect.h"

namespace vorthune {

class MapLayer;

namespace projectile_flight {
// Live: mounted, its death not begun, hit points above 0.
bool targetLive(const Creature* c);
engine::e2d::Vector2 centreOf(const Creature& c);

enum class Step { flying, arrived, blocked };
// Moves `position` one step toward `dest`: arrived when within `arrival`,
// blocked when the obstacle layer stops the step.
Step advance(engine::e2d::Vector2& position, engine::e2d::Vector2 dest, const MapLayer* obstacles, double speed,
             double dt, double arrival);
}  // namespace projectile_flight

class LightProjectile : public ClassicEffect {
 protected:
  LightProjectile(engine::e2d::Vector2 start, engine::e2d::Vector2 size, std::shared_ptr<const MapLayer> obstacles,
                  std::function<void()> onHit)
      : ClassicEffect(start, size, engine::e2d::Anchor::center(), fx_priority::projectile),
        _onHit(std::move(onHit)),
        _obstacles(std::move(obstacles)) {}
  void flyLight(std::optional<engine::e2d::Vector2> dest, double speed, double dt, double arrival);
  std::function<void()> _onHit;
  std::shared_ptr<const MapLayer> _obstacles;
};

class MagicMissileProjectile : public LightProjectile {
 public:
  MagicMissileProjectile(engine::gfx::Color color, engine::e2d::Vector2 start, std::shared_ptr<const MapLayer> obstacles,
                         std::function<void()> onHit, double speed = 280, std::shared_ptr<Creature> target = nullptr,
                         std::optional<engine::e2d::Vector2> to = std::nullopt);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  std::optional<engine::e2d::Vector2> _dest() const;
  // A target lost in flight sends the missile on to this point, where it
  // still lands (a storm falls on its square though its first victim fell).
  void flyOnWhenLost(engine::e2d::Vector2 point) { _fallback = point; }

 private:
  std::weak_ptr<Creature> _target;
  std::optional<engine::e2d::Vector2> _to, _fallback;
  engine::gfx::Color _color;
  double _speed;
};

class HeavyMissileProjectile : public ClassicEffect {
 public:
  HeavyMissileProjectile(engine::e2d::Vector2 start, engine::gfx::Color color, engine::gfx::Color coreColor,
                         std::shared_ptr<const MapLayer> obstacles, std::function<void(engine::e2d::Vector2)> onHit,
                         std::shared_ptr<Creature> target, std::optional<engine::e2d::Vector2> to,
                         double projectileSize = 14, double speed = 280);
  // The trail the launcher asks for (element width 4.5, area balls 6.5),
  // tried at mount with the gate's value then.
  void setTrail(double width, std::vector<uint32_t> hues = {}) {
    _trailWidth = width;
    _trailHues = std::move(hues);
  }
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  engine::e2d::Vector2 _dest() const;
  double flightTime() const { return _age; }

 private:
  std::weak_ptr<Creature> _target;
  std::optional<engine::e2d::Vector2> _to;
  std::function<void(engine::e2d::Vector2)> _onHit;
  engine::gfx::Color _color, _coreColor;
  std::shared_ptr<const MapLayer> _obstacles;
  double _speed;
  double _trailWidth = 4.5;
  std::vector<uint32_t> _trailHues;
};

class RockProjectile : public LightProjectile {
 public:
  static constexpr double kSpeed = 280;
  RockProjectile(engine::e2d::Vector2 start, std::shared_ptr<const MapLayer> obstacles, std::function<void()> onHit,
                 std::shared_ptr<Creature> target = nullptr, std::optional<engine::e2d::Vector2> to = std::nullopt);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  std::optional<engine::e2d::Vector2> _dest() const;
  double spin() const { return _spin; }

 private:
  std::weak_ptr<Creature> _target;
  std::optional<engine::e2d::Vector2> _to;
  std::array<double, 4> _speckles{};
  double _spin;
};

}  // namespace vorthune
