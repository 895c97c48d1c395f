/*
 * Turns follow effects into kind strings and back, throttles their sending, and keeps the end
 * times that decide how long a worn effect counts as running. play sends stances to _stance, kinds
 * that carry seconds to the port's followChannel and the rest to followEffect, with three auras
 * also recorded by _lasting. The clock, the send times and both end-time tables sit in one static
 * state without a lock, so calls must not overlap across threads.
 */
#include "components/game/spells/remote_follow_fx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "components/game/spells/spell_fx_port.h"
#include "net/client/net_spell_fx.h"
#include "platform/engine2d/component.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {
namespace {

// Indexed by the Stance value, and stanceOf casts the index back, so the order here must follow
// the enum.
constexpr std::string_view kFollowStanceNames[] = {"magicShield", "haste",     "stalk",       "nightDash",
                                                   "doubleHit",   "extraction", "perseverance"};
// Same index rule as the stance names, here for CastFlourishLook.
constexpr std::string_view kFollowFlourishNames[] = {"conjureArrows", "sharpArrow", "conjureMagicWall", "levelUp"};
// Matched whole. flourish_summon and enhance_fail need an entry because flourishOf and
// _enhanceGemOf both turn them down.
constexpr std::string_view kFollowPlainKinds[] = {
    "haste",          "strong_haste",       "light",        "perseverance",       "teleport",
    "breath",         "life_drain",         "consume_soul", "potion_hp",          "potion_mana",
    "stone_skin",     "rage",               "revive_channel", "deny_death_channel", "deny_death_activate",
    "deny_death_proc", "flourish_summon",   "enhance_fail"};
constexpr int64_t kFollowThrottleMicros = 150'000;

// A string shorter than the prefix yields a shorter piece that compares unequal, so callers need
// no length check.
bool followStartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

struct FollowState {
  FollowFxClock clock;
  // Keyed by kind; std::less<> lets find take a string_view without building a string.
  std::map<std::string, int64_t, std::less<>> lastSent;
  // End times of each wearer's stances, forgotten with the wearer.
  std::map<std::weak_ptr<const engine::e2d::Component>, std::map<Stance, int64_t>, std::owner_less<>> stanceUntil;
  // End times (ms) and strengths of each wearer's lasting auras, by kind.
  struct Lasting {
    int64_t until = 0;
    std::optional<double> strength;
  };
  // owner_less orders the keys by ownership, not by address, so an entry keeps its place after its
  // wearer is destroyed and a new component at the same address is not mistaken for the old one.
  std::map<std::weak_ptr<const engine::e2d::Component>, std::map<std::string, Lasting, std::less<>>,
           std::owner_less<>>
      lastingUntil;
};

FollowState& followState() {
  static FollowState s;
  return s;
}

template <class Table>
void pruneGoneWearersOf(Table& table) {
  for (auto it = table.begin(); it != table.end();) {
    if (it->first.expired())
      it = table.erase(it);
    else
      ++it;
  }
}

// Called by both writers, _stance and _lasting, so entries of destroyed wearers do not pile up;
// the readers leave the tables as they are.
void pruneGoneWearers(FollowState& s) {
  pruneGoneWearersOf(s.stanceUntil);
  pruneGoneWearersOf(s.lastingUntil);
}

}  // namespace

std::string RemoteFollowFx::stanceKind(Stance s) { return "stance_" + std::string(kFollowStanceNames[int(s)]); }

std::optional<Stance> RemoteFollowFx::stanceOf(std::string_view kind) {
  if (!followStartsWith(kind, "stance_")) return std::nullopt;
  // 7 is the length of "stance_": "stance_haste" leaves "haste", found at index 1, which gives
  // Stance(1).
  const auto name = kind.substr(7);
  for (size_t i = 0; i < std::size(kFollowStanceNames); ++i)
    if (kFollowStanceNames[i] == name) return Stance(i);
  return std::nullopt;
}

std::string RemoteFollowFx::flourishKind(CastFlourishLook f) {
  return "flourish_" + std::string(kFollowFlourishNames[int(f)]);
}

std::optional<CastFlourishLook> RemoteFollowFx::flourishOf(std::string_view kind) {
  if (!followStartsWith(kind, "flourish_")) return std::nullopt;
  const auto name = kind.substr(9);
  for (size_t i = 0; i < std::size(kFollowFlourishNames); ++i)
    if (kFollowFlourishNames[i] == name) return CastFlourishLook(i);
  return std::nullopt;
}

// A failed enhancement does not tell the gem: every failure has the same kind.
std::string RemoteFollowFx::enhanceKind(std::string_view gem, bool success) {
  return success ? "enhance_" + std::string(gem) : std::string("enhance_fail");
}

std::optional<std::string> RemoteFollowFx::_enhanceGemOf(std::string_view kind) {
  if (!followStartsWith(kind, "enhance_")) return std::nullopt;
  const auto gem = kind.substr(8);
  // "enhance_fail" shares the prefix but names no gem.
  if (gem.empty() || gem == "fail") return std::nullopt;
  return std::string(gem);
}

std::string RemoteFollowFx::runeKind(DamageElement e) { return "rune_" + std::string(damage_element::name(e)); }

std::optional<DamageElement> RemoteFollowFx::_runeElementOf(std::string_view kind) {
  if (!followStartsWith(kind, "rune_")) return std::nullopt;
  const auto name = kind.substr(5);
  // The element reader falls back to physical; only exact names count here.
  for (DamageElement e : {DamageElement::physical, DamageElement::blood, DamageElement::fire, DamageElement::ice,
                          DamageElement::lightning, DamageElement::earth, DamageElement::death})
    if (damage_element::name(e) == name) return e;
  return std::nullopt;
}

bool RemoteFollowFx::handles(std::string_view kind) {
  for (std::string_view k : kFollowPlainKinds)
    if (k == kind) return true;
  // Whatever non-empty text follows "enhance_" passes as a gem, while stances, flourishes and
  // runes must match a known name.
  return stanceOf(kind) || flourishOf(kind) || _enhanceGemOf(kind) || _runeElementOf(kind);
}

bool RemoteFollowFx::isChannel(std::string_view k) {
  return k == "life_drain" || k == "consume_soul" || k == "revive_channel";
}

bool RemoteFollowFx::isLasting(std::string_view k) {
  return k == "breath" || k == "stone_skin" || k == "rage" || k == "deny_death_channel" || isChannel(k) ||
         stanceOf(k).has_value();
}

bool RemoteFollowFx::carriesSeconds(std::string_view k) { return isChannel(k) || k == "deny_death_channel"; }

bool RemoteFollowFx::wornOnAvatar(std::string_view k) {
  return stanceOf(k).has_value() || k == "stone_skin" || k == "rage" || k == "deny_death_channel";
}

// An empty clock puts nowMicros back on the frame pacing clock.
void RemoteFollowFx::setClock(FollowFxClock clock) { followState().clock = std::move(clock); }

int64_t RemoteFollowFx::nowMicros() {
  const auto& c = followState().clock;
  if (c) return c();
  return engine::FramePacing::monotonicMicros();
}

void RemoteFollowFx::_resetForTests() { followState() = FollowState{}; }

std::optional<NetSpellFx> RemoteFollowFx::broadcast(std::string_view kind, engine::e2d::Vector2 at, int64_t viewFloor,
                                                    const Send& o, const std::function<void(const NetSpellFx&)>& send) {
  if (!o.end) {
    auto& last = followState().lastSent;
    const int64_t now = nowMicros();
    const auto it = last.find(kind);
    // The throttle looks at the kind alone, not at place or target. After a send at 0, one at
    // 149,999 µs is held back and one at 150,000 goes out; a held-back call does not move the
    // stored time.
    if (it != last.end() && now - it->second < kFollowThrottleMicros) return std::nullopt;
    last.insert_or_assign(std::string(kind), now);
  }
  NetSpellFx fx;
  fx.kind = std::string(kind);
  fx.floorId = viewFloor;
  fx.fromX = at.x;
  fx.fromY = at.y;
  // Without a destination the record ends where it starts.
  const auto to = o.to.value_or(at);
  fx.toX = to.x;
  fx.toY = to.y;
  // For follow kinds the radius field carries seconds.
  fx.radius = o.seconds;
  fx.points = o.points;
  fx.targetId = o.targetId;
  if (send) send(fx);
  return fx;
}

// The port is asked for visuals when the stance is not yet running. A repeat just moves the end
// time, which the running visual sees because its callback looks the table up afresh on each call.
bool RemoteFollowFx::_stance(engine::e2d::Component& wearer, Stance stance, double seconds, bool barkSkin,
                             SpellFxPort& fx) {
  auto& s = followState();
  pruneGoneWearers(s);
  const std::weak_ptr<const engine::e2d::Component> key = wearer.weak_from_this();
  const int64_t now = nowMicros() / 1000;
  // Written as a negation so that NaN ends the stance too.
  if (!(seconds > 0)) {
    if (auto it = s.stanceUntil.find(key); it != s.stanceUntil.end()) it->second.erase(stance);
    return false;
  }
  auto& ends = s.stanceUntil[key];
  const auto found = ends.find(stance);
  // Must be read before the new end is stored; afterwards the fresh end would count as running and
  // no visual would start.
  const bool running = found != ends.end() && found->second > now;
  // Whole milliseconds; an hour-long stance re-sent only moves its end.
  ends[stance] = now + int64_t(std::llround(seconds * 1000));
  if (running) return false;
  std::weak_ptr<const engine::e2d::Component> watch = key;
  // Holds the wearer weakly, so the visual does not keep it alive. The callback turns false once
  // the end time passes, the stance is erased, the state is reset or the wearer is gone.
  fx.followEffect(wearer, stanceKind(stance), barkSkin, 1, [watch, stance] {
    auto& st = followState();
    const auto w = st.stanceUntil.find(watch);
    if (w == st.stanceUntil.end() || watch.expired()) return false;
    const auto e = w->second.find(stance);
    return e != w->second.end() && e->second > nowMicros() / 1000;
  });
  return true;
}

bool RemoteFollowFx::stanceActive(const engine::e2d::Component& wearer, Stance stance) {
  auto& s = followState();
  const auto it = s.stanceUntil.find(wearer.weak_from_this());
  if (it == s.stanceUntil.end()) return false;
  const auto e = it->second.find(stance);
  return e != it->second.end() && e->second > nowMicros() / 1000;
}

void RemoteFollowFx::_lasting(const engine::e2d::Component& wearer, std::string_view kind, double seconds,
                              double strength) {
  auto& s = followState();
  pruneGoneWearers(s);
  const std::weak_ptr<const engine::e2d::Component> key = wearer.weak_from_this();
  // A wearer that no shared_ptr owns gives an empty key, and all empty keys are equal under
  // owner_less, so such wearers would share one entry.
  if (key.expired()) return;
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    if (auto it = s.lastingUntil.find(key); it != s.lastingUntil.end()) {
      // Found first and erased by iterator, which spares building a std::string for the key.
      if (auto k = it->second.find(kind); k != it->second.end()) it->second.erase(k);
    }
    return;
  }
  auto& entry = s.lastingUntil[key][std::string(kind)];
  // Capped at one hour: 5000 seconds ends 3,600,000 ms from now. The cap also keeps the rounding
  // within int64_t.
  entry.until = nowMicros() / 1000 + int64_t(std::llround(std::min(seconds, 3600.0) * 1000));
  // A strength that is not finite is stored as none, which auraStrength reads as 1.
  entry.strength = std::isfinite(strength) ? std::optional(strength) : std::nullopt;
}

std::optional<double> RemoteFollowFx::auraStrength(const engine::e2d::Component& wearer) {
  auto& s = followState();
  const auto it = s.lastingUntil.find(wearer.weak_from_this());
  if (it == s.lastingUntil.end()) return std::nullopt;
  const auto rage = it->second.find(std::string_view("rage"));
  if (rage == it->second.end() || rage->second.until <= nowMicros() / 1000) return std::nullopt;
  return rage->second.strength.value_or(1.0);
}

bool RemoteFollowFx::lastingActive(const engine::e2d::Component& wearer, std::string_view kind) {
  auto& s = followState();
  const auto it = s.lastingUntil.find(wearer.weak_from_this());
  if (it == s.lastingUntil.end()) return false;
  const auto k = it->second.find(kind);
  return k != it->second.end() && k->second.until > nowMicros() / 1000;
}

// True means the kind is a follow kind, not that new visuals began: a stance that was merely
// extended or ended also returns true.
bool RemoteFollowFx::play(engine::e2d::Component& wearer, std::string_view kind, SpellFxPort& fx, bool barkSkin,
                          double seconds, double strength, engine::e2d::Component* partner) {
  // "stance_haste" goes this way, while plain "haste" is a separate kind that ends at
  // followEffect.
  if (const auto stance = stanceOf(kind)) {
    _stance(wearer, *stance, seconds, barkSkin, fx);
    return true;
  }
  if (!handles(kind)) return false;
  if (carriesSeconds(kind)) {
    // Non-finite or negative seconds only end the running one.
    fx.followChannel(wearer, kind, std::isfinite(seconds) ? std::clamp(seconds, 0.0, 3600.0) : 0.0, partner);
    return true;
  }
  if (kind == "stone_skin" || kind == "rage" || kind == "breath") _lasting(wearer, kind, seconds, strength);
  fx.followEffect(wearer, kind, barkSkin, strength, nullptr);
  return true;
}

}  // namespace vorthune
