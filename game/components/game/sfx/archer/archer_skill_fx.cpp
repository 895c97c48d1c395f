/*
 * Shows the two skills by building effect objects and handing them to the creature manager and,
 * while there is a lighting layer, handing glows to that layer. The rain builds one plan up front
 * and shares it, so its glow and volley follow the same drops and its light lasts as long as the
 * plan. The frost arrow leads through its arrival callback to the impact and then to the caller's
 * own callback. The packing pair turns points into a flat list of numbers and back, both through
 * the same single-precision check.
 */
#include "components/game/sfx/archer/archer_skill_fx.h"

#include <cmath>
#include <limits>
#include <optional>

#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/archer/arrow_rain_glow.h"
#include "components/game/sfx/archer/arrow_rain_volley.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/sfx/enhanced/glow/ice_arrow_glow.h"
#include "components/game/sfx/transient_light.h"

namespace vorthune {

using engine::e2d::Vector2;

std::shared_ptr<const ArrowRainPlan> ArcherSkillFx::playArrowRain(Vector2 aim, Vector2 caster,
                                                                  CreatureManager& creatures,
                                                                  const std::vector<Vector2>& targets,
                                                                  double radius) {
  EnhancedLightingLayer* layer = EnhancedGlowSpawners::host();
  std::vector<std::pair<double, double>> pairs;
  pairs.reserve(targets.size());
  for (const Vector2& t : targets) pairs.emplace_back(t.x, t.y);
  // The layer's quality level is held to 0..3 for the plan; without a layer the plan is built at
  // level 2.
  const int level = layer ? std::clamp(layer->watchdog.level, 0, 3) : 2;
  auto plan = std::make_shared<const ArrowRainPlan>(
      ArrowRainPlan::build(level, pairs, aim.x, aim.y, caster.x, caster.y, radius));
  if (layer) layer->addGlowFx(std::make_shared<ArrowRainGlowFx>(plan));
  // The volley is added in both cases; its two flags are true only when no layer took the glow.
  creatures.addFx(std::make_shared<ArrowRainVolley>(!layer, !layer, plan));
  creatures.addFx(std::make_shared<TransientLight>(kRainLight, creatures.lightSources(), aim, plan->duration(), 3));
  return plan;
}

std::shared_ptr<ArrowProjectile> ArcherSkillFx::launchIceArrow(Vector2 start, CreatureManager& creatures,
                                                               std::shared_ptr<const MapLayer> obstacles,
                                                               IceArrowOptions o) {
  ArrowProjectile::Options options;
  options.target = std::move(o.target);
  options.to = o.to;
  options.damage = o.damage;
  options.onHit = std::move(o.onHit);
  options.frost = true;
  // The effect holder may outlive the manager: hold it weakly.
  std::weak_ptr<engine::e2d::Component> manager = creatures.weak_from_this();
  options.onArrive = [manager, then = std::move(o.onArrive)](Vector2 at) {
    // The weak pointer was taken from a CreatureManager, so the cast back down is exact. With the
    // manager gone the impact is skipped, yet the caller's callback still runs.
    if (auto m = manager.lock()) playIceArrowImpact(at, static_cast<CreatureManager&>(*m));
    if (then) then(at);
  };
  auto arrow = std::make_shared<ArrowProjectile>(start, std::move(obstacles), std::move(options));
  creatures.addFx(arrow);
  EnhancedLightingLayer* layer = EnhancedGlowSpawners::host();
  // The parent is read after `addFx`. An arrow without one gets no trail, as the trail's second
  // function below would answer false from the start.
  if (!layer || !arrow->parent()) return arrow;
  std::weak_ptr<ArrowProjectile> weak = arrow;
  Vector2 last = start;
  layer->addGlowFx(std::make_shared<IceArrowTrailGlowFx>(
      [weak, last]() mutable {
        // The trail does not keep the arrow alive; once the arrow is freed, the last position seen
        // is still returned.
        if (auto a = weak.lock()) last = a->position;
        return last;
      },
      [weak] {
        auto a = weak.lock();
        return a && a->parent() && !a->isRemoving();
      }));
  return arrow;
}

void ArcherSkillFx::playIceArrowImpact(Vector2 point, CreatureManager& creatures) {
  if (EnhancedLightingLayer* layer = EnhancedGlowSpawners::host())
    layer->addGlowFx(std::make_shared<IceShatterGlowFx>(point.x, point.y));
  else
    creatures.addFx(std::make_shared<SpellBurstEffect>(engine::gfx::Color(0xFF50B4FF), engine::gfx::Color(0xFFE8FAFF),
                                                       point, 0.5, 18, false, 18));
  creatures.addFx(std::make_shared<TransientLight>(kIceLight, creatures.lightSources(), point, 0.5, 2.6));
}

namespace {
// Stored in single precision, as the wire record holds them; a number a
// float cannot hold (or not finite) gives none.
std::optional<double> single(double v) {
  // The range test must come before the cast: converting a double beyond the float range is
  // undefined in C++. 1e39 gives none.
  if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max())) return std::nullopt;
  return double(float(v));
}
}  // namespace

std::vector<double> ArcherSkillFx::packTargets(const std::vector<Vector2>& points) {
  std::vector<double> out;
  out.reserve(2 * std::min(points.size(), kPackedPoints));
  // The limit counts numbers written, not points read, so a skipped point uses up no place: of ten
  // points with the third not finite, points 1, 2 and 4 to 9 are packed.
  for (size_t i = 0; i < points.size() && out.size() < 2 * kPackedPoints; ++i) {
    const auto x = single(points[i].x), y = single(points[i].y);
    if (!x || !y) continue;
    out.push_back(*x);
    out.push_back(*y);
  }
  return out;
}

std::vector<Vector2> ArcherSkillFx::unpackTargets(const std::vector<double>& numbers) {
  std::vector<Vector2> out;
  // Written as `i + 1 < size` because `size - 1` would wrap round on an empty list.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    const auto x = single(numbers[i]), y = single(numbers[i + 1]);
    if (x && y) out.push_back({*x, *y});
  }
  return out;
}

}  // namespace vorthune
