#pragma once
// The rates one world runs with (experience, loot, difficulty, proficiency
// and regeneration) and the two integer rules that apply percent bonuses.
// Always held clamped: every way in passes through `sanitized`.
#include <boost/json/fwd.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/game_difficulty.h"

namespace vorthune {

class WorldRates {
 public:
  struct Parts {
    int64_t xpMultiplier = 1;
    int64_t dropRateMultiplier = 1;
    GameDifficulty difficulty = GameDifficulty::normal;
    double xpRate = 1.0;
    double dropRate = 1.0;
    double proficiencyRate = 1.0;
    double regenRate = 1.0;
  };

  // The default rates (multipliers 1, normal, rates 1.0).
  WorldRates() = default;
  static WorldRates sanitized(const Parts& parts);
  WorldRates sanitizedCopy() const;
  static const WorldRates& defaults();

  static int64_t clampMultiplier(int64_t value);
  // NaN and infinities read as 1.0, anything else lands in 0.1..10.0.
  static double clampRate(double value);

  int64_t xp() const { return _xp; }
  int64_t drop() const { return _drop; }
  GameDifficulty difficulty() const { return _difficulty; }
  double xpRate() const { return _xpRate; }
  double dropRate() const { return _dropRate; }
  double proficiencyRate() const { return _proficiencyRate; }
  double regenRate() const { return _regenRate; }

  boost::json::value toJson() const;
  // Anything but an object gives the defaults; values are clamped, never refused.
  static WorldRates fromJson(const boost::json::value& value);

  std::string label() const;
  std::string detailLabel() const;
  static std::string formatRegenMultiplier(double x);
  std::string toString() const { return "WorldRates(" + label() + ")"; }

  friend bool operator==(const WorldRates&, const WorldRates&) = default;

 private:
  int64_t _xp = 1;
  int64_t _drop = 1;
  GameDifficulty _difficulty = GameDifficulty::normal;
  double _xpRate = 1.0;
  double _dropRate = 1.0;
  double _proficiencyRate = 1.0;
  double _regenRate = 1.0;
};

struct WorldRateRules {
  // The amount after a percent bonus: unchanged below 1 or for bonus 0, else
  // rounded (halves away) and at least 1; the bonus is clamped to -99..10000.
  static int64_t applyPercent(int64_t amount, int64_t bonusPercent);
  // (bonus + 100) x rate - 100, rounded; the rate clamped like a world rate.
  static int64_t combinedPercent(int64_t bonusPercent, double rate);
};

}  // namespace vorthune
