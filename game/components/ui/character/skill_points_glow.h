#pragma once
// A pulsing gold frame that draws the eye to a control while the character
// has skill points to spend (the character window's Skills tab), and the
// count that decides it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/element.h"
#include "sim/progression/skill_tree_rules.h"

namespace vorthune {

// 0 without a class or a tree for it; else the points earned less those spent.
int64_t unspentSkillPoints(const std::optional<std::string>& classId, int64_t level, const SkillPointMap& points,
                           int64_t rebirths);

// The pulse's brightness at v in 0..1 of its 1.6 s cycle: 0 at the ends, 1 half-way.
double skillPointsGlowStrength(double v);

class SkillPointsGlow : public engine::ui::StatefulView {
 public:
  SkillPointsGlow(bool a, engine::ui::V c, double r = 4) : active(a), child(std::move(c)), radius(r) {}
  bool active;
  engine::ui::V child;
  double radius;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
