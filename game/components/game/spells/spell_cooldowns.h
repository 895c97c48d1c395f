#pragma once
// The local player's spell cooldowns as the client sees them: per spell, the
// shared lockout of the offensive spells, and the all-spell cooldown of a
// travel. With a simulation attached the client predicts each sent cast's
// cooldown and lets the answer confirm, replace or withdraw it; without one
// it runs the cooldowns itself.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "components/game/scheduler/hud_notify_throttle.h"
#include "components/game/spells/provisional_cooldowns.h"

namespace vorthune {

class SpellCaster;
struct SpellDef;
struct SpellUi;

namespace Spells {

struct CooldownState {
  std::map<int64_t, double> cooldownLeft;
  double offensiveGroupLeft = 0;
  std::optional<int64_t> offensiveGroupSpellId;
  std::set<int64_t> readyPing;
  HudNotifyThrottle cooldownHud;
  ProvisionalCooldowns provisional;
};
// The running world's cooldowns (world_states.h; never saved).
CooldownState& _cooldowns();
ProvisionalCooldowns& provisionalCooldowns();

inline constexpr double kReadyPingSeconds = 10.0;
inline constexpr const char* kReadySound = "ui/hotbar_ready";

double _cooldownMultiplier(const SpellCaster& character, bool offensive = false);
double effectiveCooldownSeconds(const SpellCaster& character, const SpellDef& spell);
double offensiveGroupCooldownSeconds();
double effectiveOffensiveGroupCooldown(const SpellCaster& character);

void _startCooldown(const SpellCaster& character, const SpellDef& spell);
void _startProvisionalCooldown(const SpellCaster& character, const SpellDef& spell);
void startCooldownAfterStealthEnded(const SpellCaster& character, int64_t spellId);

double cooldownRemaining(int64_t id);
bool isOnCooldown(int64_t id);
double cooldownTotal(int64_t id, const SpellCaster& character);

void applyAuthoritativeCooldown(int64_t id, double seconds, const SpellUi& ui, double offensiveGroupSeconds = 0);
void applyAuthoritativeAllSpellCooldown(double seconds, const SpellUi& ui);
void noteCastAccepted(int64_t id, double seconds);
void noteCastRejected(int64_t id, std::string_view reason, const SpellUi& ui);
void clearLocalCooldown(int64_t id);
void resetAllCooldowns(const SpellUi& ui);
void tick(double dt, const SpellUi& ui);

}  // namespace Spells
}  // namespace vorthune
