#pragma once
// The pure rules of a player's combat timers: fight status, combat status,
// stun protection and the death revival window; the combat-status step, stun
// resistance, the logout refusal texts and the fractions the client shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune::combat_timers {

inline constexpr double kFightStatusMax = 900;
inline constexpr double kFightStatusAttack = 120;
inline constexpr double kCombatStatusMax = 10;
inline constexpr double kStunProtectionMax = 30;
inline constexpr double kDeathRevivalMax = 60;

double tickFightStatus(double remaining, double dt);
double tickCombatStatus(double remaining, double dt);
double tickStunProtection(double remaining, double dt);
double tickDeathRevivalRemaining(double remaining, double dt);
double armStunProtection(double stunSeconds, double bonusSeconds = 0);

struct CombatStatusStep {
  bool changed = false;
  bool monstersTargeting = false;
  double remainingSeconds = 0;
};
CombatStatusStep stepCombatStatus(bool alive, bool wasTargeting, bool targetedNow, double dt, double remaining);

// Unique crowd-control cut: percent capped at 75.
double reduceCrowdControlSeconds(double seconds, double percent);
// Skill and unique stun reductions stack multiplicatively (unique part capped at 75).
double combinedStunResistancePercent(double skillPercent, double uniquePercent);
// The skill cut first, then the unique one.
double reduceStunSeconds(double seconds, double skillPercent, double uniquePercent);

double combatStatusProgress(double remaining);
double fightStatusProgress(double remaining);

std::string logoutRejectedMessage(bool monstersTargeting, double remainingSeconds);
bool isLogoutRejectedMessage(std::string_view message);

// The local player struck another player (not a monster's hit).
bool fightStatusRefreshFor(const std::string& localActorId, const std::optional<std::string>& sourceActorId,
                           int64_t sourceEntityId, const std::string& victimId);

using NonPvpTileTest = std::function<bool(int64_t floorId, int64_t x, int64_t y)>;
bool stairEntersNonPvpZone(const NonPvpTileTest& isNonPvpTile, bool opensInstance, std::optional<int64_t> altX,
                           std::optional<int64_t> altY, int64_t floorId, int64_t x, int64_t y);

}  // namespace vorthune::combat_timers
