// The effect layer's side of the follow effects: what each named kind
// shows on its wearer. Lasting channels need their seconds and are started
// by their own callers (DenyDeathChannelEffect::selfChannel and the drains).
#include <algorithm>
#include <memory>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/gain_popups.h"
#include "components/game/animation/stance_visuals.h"
#include "components/game/animation/status_marks.h"
#include "components/game/animation/teleport_pads.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/remote_follow_fx.h"

namespace vorthune {
namespace {

// The channels other players relayed, one of each sort per wearer: a new
// relay ends the running one.
enum class RelayedChannelSlot { drain = 0, revive = 1 };
FxSideTable<FxComponent>& relayedFollowChannels() {
  static FxSideTable<FxComponent> table;
  return table;
}

}  // namespace

void EffectSpellFx::followEffect(engine::e2d::Component& wearer, std::string_view kind, bool barkSkin,
                                 double /*strength*/, std::function<bool()> active) {
  auto target = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(wearer.shared_from_this());
  if (!target || !_creatures) return;
  if (const auto stance = RemoteFollowFx::stanceOf(kind)) {
    StanceVisuals::play(active ? std::move(active) : std::function<bool()>([] { return true; }), barkSkin, target,
                        [this](const std::shared_ptr<FxComponent>& fx) { place(fx); }, *stance);
    return;
  }
  if (const auto look = RemoteFollowFx::flourishOf(kind)) {
    place(CastFlourishEffect::look(target, *look));
    // The local character keeps its own popups; another player's show here.
    const auto* body = dynamic_cast<const Creature*>(target.get());
    if (*look == CastFlourishLook::levelUp && (!body || body->kind() != CreatureKind::character))
      RemoteLevelUpPopups::show([this](const std::shared_ptr<FxComponent>& fx) { place(fx); }, target);
    return;
  }
  if (kind == "rage") {
    // With enhanced lighting the glow layer draws a relayed rage round its
    // wearer for as long as it lasts; without it the figure paints its own.
    if (!OrbitAuraEffect::glows(_creatures->glowSpawners())) return;
    std::weak_ptr<const engine::e2d::Component> worn = target;
    auto strength = [worn] {
      auto w = worn.lock();
      const double s = w ? RemoteFollowFx::auraStrength(*w).value_or(0) : 0;
      return std::clamp(s, 0.0, 1.0);
    };
    OrbitAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { place(fx); },
                            [strength] { return strength() > 0; }, target, OrbitAuraStyle::rageVyres, strength);
    return;
  }
  if (kind == "stone_skin" || kind == "breath") {
    // The stone shell or the breath's helix round its wearer while it lasts
    // (an end message only ends it).
    if (!RemoteFollowFx::lastingActive(*target, kind)) return;
    std::weak_ptr<const engine::e2d::Component> worn = target;
    const std::string lasting(kind);
    OrbitAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { place(fx); },
                            [worn, lasting] {
                              auto w = worn.lock();
                              return w && RemoteFollowFx::lastingActive(*w, lasting);
                            },
                            target, kind == "stone_skin" ? OrbitAuraStyle::stoneShell : OrbitAuraStyle::breathHelix);
    return;
  }
  const std::string k(kind);
  if (auto potion = PotionEffect::forKind(k, target)) {
    place(potion);
  } else if (k == "haste" || k == "strong_haste") {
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

void EffectSpellFx::followChannel(engine::e2d::Component& wearer, std::string_view kind, double seconds,
                                  engine::e2d::Component* partner) {
  // Peers name components that may be held by no one: weak, never throwing.
  auto target = std::dynamic_pointer_cast<engine::e2d::PositionComponent>(wearer.weak_from_this().lock());
  if (!target || !_creatures) return;
  const FxAdd add = [this](const std::shared_ptr<FxComponent>& fx) { place(fx); };
  if (kind == "deny_death_channel") {
    DenyDeathChannelEffect::selfChannel(add, target, seconds);
    return;
  }
  const bool drain = kind == "life_drain" || kind == "consume_soul";
  if (!drain && kind != "revive_channel") return;
  const int slot = int(drain ? RelayedChannelSlot::drain : RelayedChannelSlot::revive);
  auto& table = relayedFollowChannels();
  if (auto running = table.find(*target, slot)) {
    table.eraseIf(target.get(), slot, running.get());
    if (running->parent() && !running->isRemoving()) running->removeFromParent();
  }
  // 0 s or less only ends; the victim is whom the record names.
  const auto s = relayedChannelSeconds(seconds);
  std::shared_ptr<engine::e2d::PositionComponent> other =
      partner ? std::dynamic_pointer_cast<engine::e2d::PositionComponent>(partner->weak_from_this().lock()) : nullptr;
  if (!s || !other || other == target) return;
  std::shared_ptr<FxComponent> fx;
  if (drain)
    fx = std::make_shared<LifeDrainEffect>(target, other, kind == "consume_soul", *s);
  else
    fx = std::make_shared<ReviveChannelEffect>(target, other, *s);
  table.put(*target, slot, fx);
  if (!place(fx)) table.eraseIf(target.get(), slot, fx.get());
}

}  // namespace vorthune
