#pragma once
// The archer's two heavy skills on this screen, whichever way the cast
// arrives (local, relayed or the server's cast visuals): the rain of arrows
// (its plan, the glow or the classic volley, and a violet light) and the
// frost arrow (a frost-tinted arrow with an ice trail, ending in an ice
// shatter or a classic blue burst, with a cold light). Also the packing of
// the rain's struck points for the wire. Each step asks afresh whether the
// lighting is on, so an arrow launched lit may land unlit.
#include <functional>
#include <memory>
#include <vector>

#include "components/game/sfx/archer/arrow_rain_plan.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class ArrowProjectile;
class CreatureManager;
class Creature;
class MapLayer;

class ArcherSkillFx {
 public:
  static constexpr uint32_t kRainLight = 0xFFB8A4FF;
  static constexpr uint32_t kIceLight = 0xFF8FDCFF;
  static constexpr size_t kPackedPoints = 8;

  struct IceArrowOptions {
    int64_t damage = 0;
    std::function<void(Creature&, int64_t)> onHit;
    std::shared_ptr<Creature> target;
    std::optional<engine::e2d::Vector2> to;
    // Runs after the impact is shown, with the arrival point (the rules of
    // a local cast hang here).
    std::function<void(engine::e2d::Vector2)> onArrive;
  };

  // `radius` in pixels; the plan holds it to at least 16.
  static std::shared_ptr<const ArrowRainPlan> playArrowRain(engine::e2d::Vector2 aim, engine::e2d::Vector2 caster,
                                                            CreatureManager& creatures,
                                                            const std::vector<engine::e2d::Vector2>& targets,
                                                            double radius);
  static std::shared_ptr<ArrowProjectile> launchIceArrow(engine::e2d::Vector2 start, CreatureManager& creatures,
                                                         std::shared_ptr<const MapLayer> obstacles,
                                                         IceArrowOptions options);
  static void playIceArrowImpact(engine::e2d::Vector2 point, CreatureManager& creatures);

  // x0, y0, x1, y1... of the first 8 points.
  static std::vector<double> packTargets(const std::vector<engine::e2d::Vector2>& points);
  // Pairs in order; a trailing odd number is ignored and a pair holding a
  // NaN or an infinity is dropped (it would break the plan's order). No
  // limit on the count: the plan takes the first 8.
  static std::vector<engine::e2d::Vector2> unpackTargets(const std::vector<double>& numbers);
};

}  // namespace vorthune
