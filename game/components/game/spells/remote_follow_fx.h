#pragma once
// Follow effects: named effects a player wears (stances, lasting auras,
// channels, potions, runes, gems, flourishes, haste, light, teleport),
// played on the local character and relayed, and played on the wearer when
// they arrive from another player.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/game/animation/stance.h"
#include "imports/item_services.h"
#include "platform/engine2d/vector2.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

class SpellFxPort;
struct NetSpellFx;

// Microseconds of a steady clock; tests give their own.
using FollowFxClock = std::function<int64_t()>;

struct RemoteFollowFx {
  // ---- kinds
  static std::string stanceKind(Stance s);
  static std::optional<Stance> stanceOf(std::string_view kind);
  static std::string flourishKind(CastFlourishLook f);
  static std::optional<CastFlourishLook> flourishOf(std::string_view kind);
  static std::string enhanceKind(std::string_view gem, bool success);
  static std::optional<std::string> _enhanceGemOf(std::string_view kind);
  static std::string runeKind(DamageElement e);
  static std::optional<DamageElement> _runeElementOf(std::string_view kind);
  static bool handles(std::string_view kind);
  static bool isChannel(std::string_view kind);
  static bool isLasting(std::string_view kind);
  // The channels whose record carries their seconds and a partner.
  static bool carriesSeconds(std::string_view kind);
  static bool wornOnAvatar(std::string_view kind);
  static bool showsGemBloom(std::string_view source) { return source != "high_forge"; }

  // ---- sending
  struct Send {
    bool end = false;
    std::vector<double> points;
    double seconds = 0;
    std::optional<std::string> targetId;
    std::optional<engine::e2d::Vector2> to;
  };
  // The record of a follow effect at `at` on the floor the sender shows;
  // none when the same kind went out less than 150 ms ago (end messages are
  // never held back and leave the throttle alone).
  static std::optional<NetSpellFx> broadcast(std::string_view kind, engine::e2d::Vector2 at, int64_t viewFloor,
                                             const Send& options, const std::function<void(const NetSpellFx&)>& send);
  static void setClock(FollowFxClock clock);
  static int64_t nowMicros();
  static void _resetForTests();

  // ---- playing (the stance step; the other kinds are the effect layer's)
  // Starts or extends a stance on a wearer; true when its visuals started.
  static bool _stance(engine::e2d::Component& wearer, Stance stance, double seconds, bool barkSkin, SpellFxPort& fx);
  static bool stanceActive(const engine::e2d::Component& wearer, Stance stance = Stance::magicShield);
  // A lasting aura ("stone_skin", "rage", "breath") relayed onto a wearer:
  // its end and strength are kept; seconds not above 0 end it.
  static void _lasting(const engine::e2d::Component& wearer, std::string_view kind, double seconds, double strength);
  // The strength of the wearer's relayed rage while it lasts (1 when none
  // was given), none otherwise.
  static std::optional<double> auraStrength(const engine::e2d::Component& wearer);
  // Whether the wearer's relayed lasting aura of `kind` ("stone_skin",
  // "breath", "rage") still runs.
  static bool lastingActive(const engine::e2d::Component& wearer, std::string_view kind);
  // `seconds` sizes stances and channels; `partner` is a channel's other end.
  static bool play(engine::e2d::Component& wearer, std::string_view kind, SpellFxPort& fx, bool barkSkin = false,
                   double seconds = 0, double strength = 1, engine::e2d::Component* partner = nullptr);
};

}  // namespace vorthune
