#pragma once
// An aura over one creature while one of its statuses lasts (frozen,
// confused): one per creature and kind, so a second start extends the
// running aura instead of adding a set; the creature's glow orbit when the
// enhanced effects are on; and the end when the creature dies or goes, when
// the status lifts (after a short grace, so a status update in the same
// frame does not cut the aura off) or when its time runs out.
#include <memory>

#include "components/game/animation/classic_effect.h"
#include "components/game/sfx/glow_port.h"

namespace vorthune {

class CreatureAuraEffect : public ClassicEffect {
 public:
  struct Kind {
    OrbitAuraStyle orbit;  // also tells the kinds apart on a creature
    int priority;
    double statusGrace;  // seconds the aura outlives a lifted status
  };

  void onMount() override;
  void update(double dt) override;
  double duration() const { return _duration; }

 protected:
  // `seconds` is clamped to 0.1..30 (a relayed status may carry anything).
  CreatureAuraEffect(const std::shared_ptr<Creature>& creature, engine::e2d::Vector2 at, Kind kind, double seconds);
  // The running aura of this kind on a creature, if one is registered.
  static std::shared_ptr<CreatureAuraEffect> running(const Creature& c, OrbitAuraStyle orbit);

  virtual bool statusHolds(const Creature& c) const = 0;
  // Where the aura's box sits over the creature.
  virtual engine::e2d::Vector2 placeOver(const Creature& c) const = 0;
  // The motion of one step while the aura lasts.
  virtual void animate(double dt) = 0;

  std::weak_ptr<Creature> _creature;

 private:
  void clearTableEntry() override;
  const Creature* _key;
  Kind _kind;
  double _duration;
};

}  // namespace vorthune
