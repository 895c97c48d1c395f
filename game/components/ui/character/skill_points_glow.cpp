/*
 * Counts unspent skill points and wraps a child in a gold frame that pulses while the view is
 * active. The state's repeating controller rebuilds the view on its ticks, and build turns the
 * clock value into one strength that drives both shadow and border. _follow ties the controller to
 * the active flag, at the start and whenever the flag changes.
 */
#include "components/ui/character/skill_points_glow.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "platform/ui/gestures.h"
#include "platform/ui/notifier.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

using namespace engine::ui;

int64_t unspentSkillPoints(const std::optional<std::string>& classId, int64_t level, const SkillPointMap& points,
                           int64_t rebirths) {
  if (!classId) return 0;
  if (!SkillTrees::forClassId(std::string_view(*classId))) return 0;
  return SkillTreeRules::availablePoints(level, points, rebirths);
}

// A raised cosine, so it eases at both ends and the repeat shows no jump: v = 0.25 gives 0.5.
double skillPointsGlowStrength(double v) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * v); }

namespace {

class SkillPointsGlowState : public ViewState<SkillPointsGlow> {
 public:
  void initState() override { _follow(); }
  void didUpdateView(const SkillPointsGlow& old) override {
    if (old.active != view().active) _follow();
  }
  void dispose() override {
    _sub.cancel();
    if (_pulse) _pulse->dispose();
  }
  V build(BuildContext&) override {
    // Inactive, the child is returned bare, without the stack around it.
    if (!view().active) return view().child;
    const double t = skillPointsGlowStrength(_pulse ? _pulse->value() : 0);
    const Color gold(0xFFD4A84B);
    BoxDecoration glow;
    glow.borderRadius = view().radius;
    // Over a pulse the shadow's opacity runs from 0.25 to 0.70.
    glow.shadows = {BoxShadow{gold.withOpacity(0.25 + 0.45 * t), {0, 0}, 6 + 10 * t, 0.5 + 2 * t}};
    BoxDecoration border;
    border.borderRadius = view().radius;
    border.border = {Color::lerp(Color(0xFF9A7A3A), Color(0xFFFFE08A), t), 1.5};
    // The border lies on top of the child, so it must ignore the pointer or it would take the
    // child's taps.
    return keyed("skill-points-glow",
                 stack({decoratedBox(glow, view().child), positionedFill(ignorePointer(decoratedBox(border)))},
                       {Alignment::topLeft(), StackFit::loose}));
  }

 private:
  // Active: the pulse repeats from where it is; inactive: stopped at 0.
  void _follow() {
    if (!view().active) {
      if (_pulse) _pulse->stop(), _pulse->reset();
      return;
    }
    if (!_pulse) {
      // Created on first activation and kept, so switching on again reuses the one subscription.
      _pulse = std::make_unique<AnimationController>(engine::milliseconds(1600));
      _sub = Subscription(_pulse.get(), [this] {
        if (mounted()) setState();
      });
    }
    _pulse->repeat();
  }

  std::unique_ptr<AnimationController> _pulse;
  Subscription _sub;
};

}  // namespace

std::unique_ptr<ViewStateBase> SkillPointsGlow::createState() const {
  return std::make_unique<SkillPointsGlowState>();
}

}  // namespace vorthune
