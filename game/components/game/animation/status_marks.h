#pragma once
// Lasting conditions shown on a creature, at most one per creature (and
// style): a small ring of orbs while it is slowed, snared, stunned or
// taunted; orbs circling a component while a buff or stance lasts; blood
// drops dripping down a bleeding creature. With the enhanced lighting on the
// glow draws and these only keep it alive and placed.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "components/game/animation/classic_effect.h"
#include "components/game/sfx/orb_plan.h"
#include "components/game/sfx/orbit_aura_plan.h"
#include "components/game/sfx/status_mark_plan.h"

namespace vorthune {

class StatusMarkEffect : public ClassicEffect {
 public:
  using ViewedFloor = std::function<std::optional<int64_t>()>;
  StatusMarkEffect(std::shared_ptr<Creature> creature, StatusMarkStyle style, std::function<bool()> alive,
                   std::optional<double> duration, std::optional<int64_t> floorId, ViewedFloor viewedFloor);

  // One mark per creature and style: refreshes the current one, else adds a new one.
  static std::shared_ptr<StatusMarkEffect> ensure(const FxAdd& add, std::function<bool()> alive,
                                                  std::optional<double> duration, std::optional<int64_t> floorId,
                                                  const std::shared_ptr<Creature>& creature, StatusMarkStyle style,
                                                  ViewedFloor viewedFloor);
  void refresh(std::optional<double> duration);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  std::optional<engine::e2d::Vector2> _center() const;
  bool _onViewedFloor() const;
  bool _alive() const;
  StatusMarkStyle style() const { return _style; }
  std::optional<double> duration() const { return _duration; }

 private:
  void clearTableEntry() override;
  std::weak_ptr<Creature> _creature;
  const Creature* _key;
  StatusMarkStyle _style;
  std::function<bool()> _aliveCallback;
  std::optional<double> _duration;
  std::optional<int64_t> _floorId;
  ViewedFloor _viewedFloor;
  StatusMarkPlan _plan;
  double _clock = 0;
};

class OrbitAuraEffect : public ClassicEffect {
 public:
  OrbitAuraEffect(std::function<bool()> alive, std::shared_ptr<engine::e2d::PositionComponent> target,
                  std::function<double()> strength, OrbitAuraStyle style);
  // Leaves a current aura unchanged (it asks the caller's alive callback
  // every frame); else adds a new one.
  static std::shared_ptr<OrbitAuraEffect> ensure(const FxAdd& add, std::function<bool()> alive,
                                                 const std::shared_ptr<engine::e2d::PositionComponent>& component,
                                                 OrbitAuraStyle style, std::function<double()> strength = nullptr);
  OrbitAuraStyle style() const { return _style; }
  // Whether orbit auras are drawn by the glow engine now.
  static bool glows(GlowSpawners* port) { return GlowGate::forSpellFx(port) != nullptr; }

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool _alive() const;

 private:
  void clearTableEntry() override;
  std::function<bool()> _aliveCallback;
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  const void* _key;
  std::function<double()> _strength;
  OrbitAuraStyle _style;
  OrbitAuraPlan _plan;
};

class BleedingAuraEffect : public ClassicEffect {
 public:
  struct Drop {
    double offsetX, offsetY, speed, phase;
  };
  BleedingAuraEffect(std::shared_ptr<Creature> creature, double seconds);
  static std::shared_ptr<BleedingAuraEffect> ensure(const FxAdd& add, const std::shared_ptr<Creature>& creature,
                                                    double seconds);
  void refresh(double seconds);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Drop, 6>& drops() const { return _drops; }
  double duration() const { return _duration; }
  // The pattern of a creature: the same creature always bleeds the same drops.
  static std::array<Drop, 6> rollDrops(uint64_t identity);

 private:
  void clearTableEntry() override;
  std::weak_ptr<Creature> _creature;
  const Creature* _key;
  double _duration;
  std::array<Drop, 6> _drops;
};

// The identity of a creature for seeded looks: stable for its lifetime and
// the same on every run (its number in its manager, spread over the bits).
uint64_t fxCreatureIdentity(const Creature& c);

}  // namespace vorthune
