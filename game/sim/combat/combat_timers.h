#pragma once
// The pure rules of a player's combat timers: fight status, combat status,
// stun protection and the death revival window; the combat-status step, stun
// resistance, the logout refusal texts and the fractions the client shows.
// Also the bleeding and burning timers players and monsters carry alike.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorthune {

// Bleeding: a pool of damage paid out tick by tick while the time runs.
// One value for players and monsters, so the tick and the hit that starts
// it read the same fields whoever bleeds.
struct BleedingTimer {
  double remainingSeconds = 0;
  double tickAccumulator = 0;
  int64_t ticksDelivered = 0;
  int64_t remainingDamage = 0;
  std::optional<std::string> sourceActorId;
};

// Burning: a fixed damage every interval, up to a count of ticks.
struct BurningTimer {
  double remainingSeconds = 0;
  double tickAccumulator = 0;
  int64_t ticksDelivered = 0;
  double tickIntervalSeconds = 1;
  int64_t tickCount = 0;
  int64_t damagePerTick = 0;
  std::optional<std::string> sourceActorId;

  // A fresh burn: a new one replaces whatever burned before.
  static BurningTimer started(int64_t perTick, const std::string& source, int64_t ticks, double seconds,
                              double interval) {
    BurningTimer t;
    t.remainingSeconds = seconds;
    t.tickIntervalSeconds = interval;
    t.tickCount = ticks;
    t.damagePerTick = perTick;
    t.sourceActorId = source;
    return t;
  }
};

struct FightStatusAuthority {
  static constexpr double kMaxSeconds = 900;     // armed by a kill
  static constexpr double kAttackSeconds = 120;  // armed by an attack

  static double tickRemaining(double remaining, double dt);
  static double cooldownProgress(double remaining);
  // The local player struck another player (not a monster's hit).
  static bool shouldRefreshFor(const std::string& localActorId, const std::optional<std::string>& sourceActorId,
                               int64_t sourceEntityId, const std::string& victimId);
  using NonPvpTileTest = std::function<bool(int64_t floorId, int64_t x, int64_t y)>;
  static bool stairEntersNonPvpZone(const NonPvpTileTest& isNonPvpTile, bool opensInstance,
                                    std::optional<int64_t> altX, std::optional<int64_t> altY, int64_t floorId,
                                    int64_t x, int64_t y);
};

struct CombatStatusAuthority {
  static constexpr double kMaxSeconds = 10;

  struct Step {
    bool changed = false;
    bool monstersTargeting = false;
    double remainingSeconds = 0;
  };
  static Step step(bool alive, bool wasTargeting, bool targetedNow, double dt, double remaining);
  static double tickRemaining(double remaining, double dt);
  static double cooldownProgress(double remaining);
  static std::string logoutRejectedMessage(bool monstersTargeting, double remainingSeconds);
  static bool isLogoutRejectedMessage(std::string_view message);
};

struct StunProtectionAuthority {
  static constexpr double kMaxSeconds = 30;
  // The stun itself plus 4 s and the bonus, at most 30 s.
  static double armRemaining(double stunSeconds, double bonusSeconds = 0);
  static double tickRemaining(double remaining, double dt);
};

struct StunResistance {
  // Skill and unique reductions stack multiplicatively, the unique part capped at 75.
  static double combinedPercent(double skillPercent, double uniquePercent);
  // The skill cut first, then the unique one.
  static double reduceSeconds(double seconds, double skillPercent, double uniquePercent);
  // The unique crowd-control cut alone: percent capped at 75.
  static double reduceCrowdControlSeconds(double seconds, double uniquePercent);
};

inline constexpr double kDeathRevivalMaxSeconds = 60;
double tickDeathRevivalRemaining(double remaining, double dt);

}  // namespace vorthune
