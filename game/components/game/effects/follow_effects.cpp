// The effect layer's side of the follow effects: what each named kind
// shows on its wearer. Lasting channels need their seconds and are started
// by their own callers (DenyDeathChannelEffect::selfChannel and the drains).
#include <memory>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/effects/buff_effects.h"
#include "components/game/effects/channel_effects.h"
#include "components/game/effects/stance_visuals.h"
#include "components/game/effects/teleport_pads.h"
#include "components/game/spells/effect_spell_fx.h"

namespace vorthune {

// Resolves the kind in a fixed order: stance, then flourish, then potion, then the plain names
// below; the first match wins. A kind that matches none of them places nothing and reports
// nothing. The strength is not used, and barkSkin and active matter to stances alone.
void EffectSpellFx::followEffect(engine::e2d::Component& wearer, std::string_view kind, bool barkSkin,
                                 double /*strength*/, std::function<bool()> active) {
  // The wearer must already be owned by a shared_ptr for shared_from_this to work; one without a
  // position casts to null and gets no effect.
  auto target = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(wearer.shared_from_this());
  if (!target || !_creatures) return;
  if (const auto stance = RemoteFollowFx::stanceOf(kind)) {
    // A caller that passes no predicate gets one that stays true, so the stance is never told to
    // stop from here.
    StanceVisuals::play(active ? std::move(active) : std::function<bool()>([] { return true; }), barkSkin, target,
                        [this](const std::shared_ptr<FxComponent>& fx) { place(fx); }, *stance);
    return;
  }
  if (const auto look = RemoteFollowFx::flourishOf(kind)) {
    place(CastFlourishEffect::look(target, *look));
    return;
  }
  const std::string k(kind);
  if (auto potion = PotionEffect::forKind(k, target)) {
    place(potion);
  } else if (k == "haste" || k == "strong_haste") {
    // Both names share one class; the flag is true for "strong_haste" and false for "haste".
    place(std::make_shared<HasteEffect>(target, k == "strong_haste"));
  } else if (k == "light") {
    place(std::make_shared<GreatLightEffect>(target));
  } else if (k == "perseverance") {
    place(std::make_shared<PerseverancePulseEffect>(target));
  } else if (k == "teleport") {
    place(std::make_shared<TeleportBurstEffect>(target));
  } else if (k == "deny_death_activate") {
    place(std::make_shared<DenyDeathActivateEffect>(target));
  } else if (k == "deny_death_proc") {
    place(std::make_shared<DenyDeathProcEffect>(target));
  }
}

}  // namespace vorthune
