/*
 * Clamps, stores, serialises and labels a world's rates, and applies percent bonuses to whole
 * amounts. Untrusted numbers from JSON are gathered into Parts and go through sanitized, which
 * builds the clamped object. Experience and loot each have a whole multiplier and a fractional
 * rate, and the labels show their product. The percent rules keep no state; combinedPercent folds
 * a rate into a bonus.
 */
#include "sim/world_rates.h"

#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <functional>

#include "core/numbers.h"

namespace vorthune {

namespace {

// Boost.JSON keeps signed, unsigned and floating numbers as separate kinds, so each is read by its
// own accessor. A missing key and a value of another type both give the fallback.
double numberOr(const boost::json::object& o, std::string_view key, double fallback) {
  const boost::json::value* v = o.if_contains(key);
  if (!v) return fallback;
  if (v->is_int64()) return static_cast<double>(v->as_int64());
  if (v->is_uint64()) return static_cast<double>(v->as_uint64());
  if (v->is_double()) return v->as_double();
  return fallback;
}

// Clamp in the double domain first: a huge or NaN number must not reach a
// conversion to an integer.
int64_t multiplierFrom(double d) {
  if (!std::isfinite(d)) return 1;
  // The bound of a million is far wider than 1..10, so it only protects the conversion: 1e9
  // becomes 1e6 here and then 10.
  return WorldRates::clampMultiplier(truncateToInt(std::clamp(d, -1e6, 1e6)));
}

}  // namespace

int64_t WorldRates::clampMultiplier(int64_t value) { return std::clamp<int64_t>(value, 1, 10); }

double WorldRates::clampRate(double value) {
  // std::clamp would hand a NaN back unchanged, since comparisons with it are false, so it is
  // caught first.
  if (!std::isfinite(value)) return 1.0;
  return std::clamp(value, 0.1, 10.0);
}

WorldRates WorldRates::sanitized(const Parts& p) {
  WorldRates r;
  r._xp = clampMultiplier(p.xpMultiplier);
  r._drop = clampMultiplier(p.dropRateMultiplier);
  r._difficulty = p.difficulty;
  r._xpRate = clampRate(p.xpRate);
  r._dropRate = clampRate(p.dropRate);
  r._proficiencyRate = clampRate(p.proficiencyRate);
  r._regenRate = clampRate(p.regenRate);
  return r;
}

WorldRates WorldRates::sanitizedCopy() const {
  // The values are matched to Parts by position, so their order must follow its fields.
  return sanitized({_xp, _drop, _difficulty, _xpRate, _dropRate, _proficiencyRate, _regenRate});
}

const WorldRates& WorldRates::defaults() {
  static const WorldRates kDefaults;
  return kDefaults;
}

boost::json::value WorldRates::toJson() const {
  boost::json::object o;
  o["xp"] = _xp;
  o["drop"] = _drop;
  o["difficulty"] = game_difficulty::id(_difficulty);
  // Rates at 1.0 are left out and fromJson reads a missing rate as 1.0, so a round trip keeps the
  // value.
  if (_xpRate != 1.0) o["xpRate"] = _xpRate;
  if (_dropRate != 1.0) o["dropRate"] = _dropRate;
  if (_proficiencyRate != 1.0) o["proficiencyRate"] = _proficiencyRate;
  if (_regenRate != 1.0) o["regenRate"] = _regenRate;
  return o;
}

WorldRates WorldRates::fromJson(const boost::json::value& value) {
  const boost::json::object* o = value.if_object();
  if (!o) return defaults();
  Parts p;
  p.xpMultiplier = multiplierFrom(numberOr(*o, "xp", 1));
  p.dropRateMultiplier = multiplierFrom(numberOr(*o, "drop", 1));
  std::optional<std::string_view> id;
  // The id is a view into the JSON value and is used before that value can go away. A difficulty
  // that is not a string leaves it empty, and fromId settles the result.
  if (const boost::json::value* d = o->if_contains("difficulty"); d && d->is_string()) id = d->as_string();
  p.difficulty = game_difficulty::fromId(id);
  p.xpRate = numberOr(*o, "xpRate", 1.0);
  p.dropRate = numberOr(*o, "dropRate", 1.0);
  p.proficiencyRate = numberOr(*o, "proficiencyRate", 1.0);
  p.regenRate = numberOr(*o, "regenRate", 1.0);
  // The rates are still raw at this point; sanitized clamps them.
  return sanitized(p);
}

std::string WorldRates::formatRegenMultiplier(double x) {
  // Whole numbers print without a fraction: 2.0 gives "2x" and 1.5 gives "1.5x". The bound lies
  // just below 2^53, up to which doubles hold every integer exactly.
  if (std::isfinite(x) && x == std::round(x) && std::fabs(x) < 9e15) return std::to_string(roundHalfAway(x)) + "x";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);  // shortest text that reads back
  return std::string(buf, res.ptr) + "x";
}

std::string WorldRates::label() const {
  std::string s = formatRegenMultiplier(static_cast<double>(_xp) * _xpRate) + " XP - " +
                  formatRegenMultiplier(static_cast<double>(_drop) * _dropRate) + " loot";
  // Only settings that differ from the default are appended here, while detailLabel always names
  // the difficulty and the regeneration.
  if (_difficulty != GameDifficulty::normal) s += " - " + std::string(game_difficulty::label(_difficulty));
  if (_proficiencyRate != 1.0) s += " - " + formatRegenMultiplier(_proficiencyRate) + " proficiency";
  if (_regenRate != 1.0) s += " - " + formatRegenMultiplier(_regenRate) + " regen";
  return s;
}

std::string WorldRates::detailLabel() const {
  std::string s = std::string(game_difficulty::label(_difficulty)) + " difficulty - " +
                  formatRegenMultiplier(static_cast<double>(_xp) * _xpRate) + " XP - " +
                  formatRegenMultiplier(static_cast<double>(_drop) * _dropRate) + " loot";
  if (_proficiencyRate != 1.0) s += " - " + formatRegenMultiplier(_proficiencyRate) + " proficiency";
  // Shows the difficulty's own regeneration factor times the world's rate, whereas label shows the
  // world's rate alone.
  s += " - " + formatRegenMultiplier(game_difficulty::regenMultiplier(_difficulty) * _regenRate) + " regen";
  return s;
}

int64_t WorldRateRules::applyPercent(int64_t amount, int64_t bonusPercent) {
  if (amount < 1 || bonusPercent == 0) return amount;
  const int64_t bonus = std::clamp<int64_t>(bonusPercent, -99, 10000);
  // An amount of 10 with a bonus of 25 gives 12.5, which rounds to 13. An amount of 1 with -99
  // gives 0.01, and the floor below makes it 1.
  const double scaled = static_cast<double>(amount) * static_cast<double>(bonus + 100) / 100.0;
  return std::max<int64_t>(roundHalfAway(scaled), 1);
}

int64_t WorldRateRules::combinedPercent(int64_t bonusPercent, double rate) {
  // A hostile bonus must not overflow: the double carries it, the final
  // conversion clamps.
  return roundHalfAway((static_cast<double>(bonusPercent) + 100.0) * WorldRates::clampRate(rate) - 100.0);
}

}  // namespace vorthune
