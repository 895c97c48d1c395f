/*
 * Computes the next value of each combat timer from the remaining seconds and the step, holding no
 * state, so callers store the results themselves. The countdowns share one shape: what is not
 * above zero, NaN included, becomes 0, and the rest is cut to the timer's maximum. The
 * combat-status step builds on its countdown and adds the targeting flags, while the other
 * functions shorten stuns, scale progress to 0..1, word logout refusals and judge hits and stairs.
 */
#include "sim/combat/combat_timers.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {
double countDown(double remaining, double dt, double bound) {
  if (!(remaining > 0)) return 0;
  // A negative or NaN step takes no time off, so a bad dt cannot lengthen a timer.
  const double step = dt > 0 ? dt : 0;
  return std::clamp(remaining - step, 0.0, bound);
}
}  // namespace

double FightStatusAuthority::tickRemaining(double remaining, double dt) {
  return countDown(remaining, dt, kMaxSeconds);
}
double CombatStatusAuthority::tickRemaining(double remaining, double dt) {
  return countDown(remaining, dt, kMaxSeconds);
}
double StunProtectionAuthority::tickRemaining(double remaining, double dt) {
  return countDown(remaining, dt, kMaxSeconds);
}

double tickDeathRevivalRemaining(double r, double dt) {
  if (!(r > 0)) return 0;
  if (!(dt > 0)) return std::clamp(r, 0.0, kDeathRevivalMaxSeconds);
  // Comparing first ends the window without subtracting, which would give NaN if both were
  // infinite.
  return dt >= r ? 0.0 : std::clamp(r - dt, 0.0, kDeathRevivalMaxSeconds);
}

// Negative inputs count as 0, so the result is at least 4. A 3 s stun with bonus 2 gives 9; a 28 s
// stun gives 32, cut to 30.
double StunProtectionAuthority::armRemaining(double stunSeconds, double bonusSeconds) {
  return std::clamp(std::max(stunSeconds, 0.0) + 4 + std::max(bonusSeconds, 0.0), 0.0, kMaxSeconds);
}

CombatStatusAuthority::Step CombatStatusAuthority::step(bool alive, bool wasTargeting, bool targetedNow, double dt,
                                                        double remaining) {
  if (!alive) return {remaining > 0 || wasTargeting, false, 0.0};
  // Targeting refills the timer, so a steady target at full time reports no change.
  if (targetedNow) return {!wasTargeting || remaining < kMaxSeconds, true, kMaxSeconds};
  if (!(remaining > 0) && !wasTargeting) return {false, false, 0.0};
  const double next = tickRemaining(remaining, dt);
  return {wasTargeting || !(next > 0), false, next};
}

double StunResistance::reduceCrowdControlSeconds(double seconds, double percent) {
  if (!(seconds > 0) || !(percent > 0)) return seconds;
  return seconds * (100 - std::clamp(percent, 0.0, 75.0)) / 100;
}

// What is left of each part is multiplied: 20 and 50 leave 80 * 50 / 100 = 40, so 60 percent is
// cut. This agrees with reduceSeconds, which takes 10 s to 8 and then 4.
double StunResistance::combinedPercent(double s, double u) {
  return 100 - (100 - std::clamp(s, 0.0, 100.0)) * (100 - std::clamp(u, 0.0, 75.0)) / 100;
}

double StunResistance::reduceSeconds(double seconds, double skillPercent, double uniquePercent) {
  if (!(seconds > 0)) return 0;
  if (skillPercent > 0) seconds *= 1 - std::clamp(skillPercent, 0.0, 100.0) / 100;
  return reduceCrowdControlSeconds(seconds, uniquePercent);
}

double CombatStatusAuthority::cooldownProgress(double r) { return r > 0 ? std::clamp(r / kMaxSeconds, 0.0, 1.0) : 0; }

double FightStatusAuthority::cooldownProgress(double r) {
  if (!(r > 0)) return 0;
  // The remaining time alone picks the scale: 450 s reads 0.5 of 900, and 60 s reads 0.5 of 120.
  const double scale = r > kAttackSeconds ? kMaxSeconds : kAttackSeconds;
  return std::clamp(r / scale, 0.0, 1.0);
}

namespace {
constexpr std::string_view kTargetedText = "Cannot log out while a monster is targeting you.";
// Both wait texts below must keep this beginning, since isLogoutRejectedMessage recognises them by
// it.
constexpr std::string_view kWaitPrefix = "Cannot log out yet.";
}  // namespace

std::string CombatStatusAuthority::logoutRejectedMessage(bool monstersTargeting, double remainingSeconds) {
  if (monstersTargeting) return std::string(kTargetedText);
  // NaN reads as no time left; a huge value stays a (huge) whole number.
  const double up = remainingSeconds > 0 ? std::ceil(std::fmin(remainingSeconds, 1e12)) : 0;
  if (up > 0) return "Cannot log out yet. Wait " + std::to_string(int64_t(up)) + "s after monsters stop targeting you.";
  return "Cannot log out yet. Wait a moment after monsters stop targeting you.";
}

bool CombatStatusAuthority::isLogoutRejectedMessage(std::string_view message) {
  return message == kTargetedText || message.starts_with(kWaitPrefix);
}

bool FightStatusAuthority::shouldRefreshFor(const std::string& localActorId,
                                            const std::optional<std::string>& sourceActorId, int64_t sourceEntityId,
                                            const std::string& victimId) {
  // An entity id of 0 means no monster dealt the hit. A missing or empty source and a hit on
  // oneself do not refresh.
  return sourceEntityId == 0 && sourceActorId && !sourceActorId->empty() && *sourceActorId != victimId &&
         *sourceActorId == localActorId;
}

// The test must hold a callable unless the stair opens an instance, because calling an empty
// std::function throws.
bool FightStatusAuthority::stairEntersNonPvpZone(const NonPvpTileTest& isNonPvpTile, bool opensInstance,
                                                 std::optional<int64_t> altX, std::optional<int64_t> altY,
                                                 int64_t floorId, int64_t x, int64_t y) {
  if (opensInstance) return false;
  if (isNonPvpTile(floorId, x, y)) return true;
  // The second tile needs both coordinates, and is skipped when it equals the first, which has
  // already failed the test.
  if (!altX || !altY || (*altX == x && *altY == y)) return false;
  return isNonPvpTile(floorId, *altX, *altY);
}

}  // namespace vorthune
