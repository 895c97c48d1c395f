#pragma once
// What a stance shows when it starts: a short cast flourish, a lasting orbit
// aura and, for night dash, an afterimage trail that only the lighting layer
// draws. The aura and the trail live while the stance does.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/animation/buff_effects.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/animation/stance.h"

namespace vorthune {

struct StanceLook {
  std::optional<OrbitAuraStyle> aura;
  bool afterimage = false;
};

// The bit of a stance in a stance mask.
constexpr int stanceBit(Stance s) { return 1 << int(s); }
// Stances set in `now` and not in `before`, in enumeration order (swap the
// masks for the ones that ended).
std::vector<Stance> stancesStarted(int before, int now);
StanceLook stanceLook(Stance s, bool barkSkin);

// The afterimage trail of a component: drawn only by the lighting layer (it
// draws nothing on the canvas); one per component, started again only after
// the last one went and at least 3 s after its start.
class AfterimageEffect : public ClassicEffect {
 public:
  AfterimageEffect(std::function<bool()> alive, std::shared_ptr<engine::e2d::PositionComponent> target);
  static std::shared_ptr<AfterimageEffect> ensure(const FxAdd& add, std::function<bool()> alive,
                                                  const std::shared_ptr<engine::e2d::PositionComponent>& target);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas&) override {}

 private:
  void clearTableEntry() override;
  bool _alive() const;
  std::function<bool()> _aliveCallback;
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  const void* _key;
};

struct StanceVisuals {
  // The flourish of a stance, none for haste.
  static std::shared_ptr<CastFlourishEffect> _flourish(Stance s,
                                                       const std::shared_ptr<engine::e2d::PositionComponent>& target);
  // Flourish, aura and trail on a target; `add` places an effect in the world.
  static void play(std::function<bool()> alive, bool barkSkin,
                   const std::shared_ptr<engine::e2d::PositionComponent>& target, const FxAdd& add, Stance stance);
};

}  // namespace vorthune
