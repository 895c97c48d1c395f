/*
 * Decides how much experience a kill gives and how far a character may level, depending on its
 * rebirth count. splitKillExperience divides a kill's total among those who dealt damage,
 * grantedExperience scales one actor's amount, and addExperience adds a gain under the level cap.
 * Ten rebirths make one grand rebirth, which raises the cap up to level 1000 and lowers the
 * experience factor. The text builders call the same functions, so their numbers follow the rules.
 */
#include "sim/progression/experience_rules.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <cmath>

#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/world_rates.h"

namespace vorthune {

namespace {

int64_t grandRebirths(int64_t rebirths) { return rebirths >= 10 ? rebirths / 10 : 0; }

// a x b / d without overflow for the experience totals a kill carries.
int64_t mulDiv(int64_t a, int64_t b, int64_t d, int64_t& remainder) {
  // The 128-bit product cannot overflow; the quotient fits 64 bits as long as b is at most d, as
  // one damage is of the sum.
  const __int128 p = static_cast<__int128>(a) * b;
  remainder = static_cast<int64_t>(p % d);
  return static_cast<int64_t>(p / d);
}

}  // namespace

// --- Level caps -------------------------------------------------------------

int64_t LevelCapRules::capFor(int64_t rebirths) {
  if (rebirths < 0) return 300;
  // 30 rebirths are 3 grand ones: 300 + 150 = 450. The fourteenth grand rebirth reaches 1000.
  return std::min<int64_t>(300 + 50 * std::min<int64_t>(grandRebirths(rebirths), 14), 1000);
}

int64_t LevelCapRules::capExperience(int64_t rebirths) {
  return CharacterProgress::experienceForLevel(capFor(rebirths));
}

int64_t LevelCapRules::addExperience(int64_t current, int64_t gain, int64_t rebirths) {
  // Taking the larger of the two means that a total already above the cap gains nothing but is not
  // cut back to it.
  const int64_t limit = std::max(capExperience(rebirths), current);
  int64_t total = current;
  if (gain > 0) total = current > INT64_MAX - gain ? INT64_MAX : current + gain;
  return CharacterProgress::clampExperience(std::min(total, limit));
}

// --- Grand rebirths -----------------------------------------------------------

double GrandRebirthRules::experienceFactor(int64_t rebirths) {
  double f = 1.0;
  // Past a few hundred grand rebirths the factor is 0 in doubles anyway.
  const int64_t n = std::min<int64_t>(grandRebirths(rebirths), 10'000);
  // Each pass keeps 90 percent, so 20 rebirths give 0.81 and 30 give 0.729.
  for (int64_t i = 0; i < n; ++i) f = f * 90 / 100;
  return f;
}

int64_t GrandRebirthRules::experiencePercent(int64_t rebirths) {
  return static_cast<int64_t>(std::round(experienceFactor(rebirths) * 100));
}

int64_t GrandRebirthRules::applyToExperience(int64_t x, int64_t rebirths) {
  if (x <= 0) return 0;
  // Returning early keeps these totals exact, since a double cannot hold every large 64-bit
  // integer.
  if (rebirths < 10) return x;
  const double scaled = std::floor(double(x) * experienceFactor(rebirths));
  // A positive amount never shrinks to nothing: 1 at 10 rebirths scales to 0.9, floors to 0 and
  // becomes 1. The upper bound keeps the cast within 64 bits.
  return std::max<int64_t>(1, static_cast<int64_t>(std::min(scaled, 9.0e18)));
}

// --- Rebirth texts ---------------------------------------------------------------

int64_t ReincarnationRules::bonusPoints(int64_t rebirths) { return SkillTreeRules::earnedPoints(0, rebirths); }

int64_t ReincarnationRules::sanitize(const boost::json::value* stored) {
  if (!stored) return 0;
  double v = 0;
  if (stored->is_int64()) {
    v = double(stored->as_int64());
  } else if (stored->is_uint64()) {
    v = double(stored->as_uint64());
  } else if (stored->is_double()) {
    v = stored->as_double();
  } else {
    return 0;
  }
  // Written as a negation so that NaN gives 0 too.
  if (!(v >= 1)) return 0;
  // Far past the last cap a count means nothing more; keep it representable.
  return static_cast<int64_t>(std::floor(std::min(v, 1.0e15)));
}

std::string ReincarnationRules::rebornMessage(int64_t r) {
  const std::string points = std::to_string(bonusPoints(r));
  // r is the count after the rebirth: 20 is announced as Grand Rebirth 2, and 23 as Rebirth 3.
  if (r >= 10 && r % 10 == 0) {
    return "Grand Rebirth " + std::to_string(r / 10) + "! " + points + " skill points to spend, level cap " +
           std::to_string(LevelCapRules::capFor(r)) + ", experience gained " +
           std::to_string(GrandRebirthRules::experiencePercent(r)) + "%.";
  }
  return "You are reborn! Rebirth " + std::to_string(r < 1 ? 0 : r % 10) + ": " + points + " skill points to spend.";
}

std::string ReincarnationRules::offerLine(int64_t r) {
  // Here r is the count before the rebirth, so the text describes r + 1: at 9 it offers the grand
  // rebirth with cap 350 and 90 percent.
  const int64_t n = r + 1;
  const std::string tail = " Quests, gear, bag and gold stay; your skill tree is unlearned.";
  if (n >= 10 && n % 10 == 0) {
    return "Grand Rebirth: start again at level 1 with " + std::to_string(bonusPoints(n)) +
           " skill points to spend and a level cap of " + std::to_string(LevelCapRules::capFor(n)) +
           ", but gain only " + std::to_string(GrandRebirthRules::experiencePercent(n)) +
           "% of the usual experience." + tail;
  }
  return "Start again at level 1 with " + std::to_string(bonusPoints(n)) + " skill points to spend." + tail;
}

std::string ReincarnationRules::countLine(int64_t r) {
  if (r < 10) return "Rebirths: " + std::to_string(r);
  return "Grand Rebirths: " + std::to_string(r / 10) + ", Rebirths: " + std::to_string(r % 10);
}

std::string ReincarnationRules::messageFor(ReincarnationBlock block, int64_t rebirths) {
  switch (block) {
    case ReincarnationBlock::belowCap:
      return "Reach level " + std::to_string(LevelCapRules::capFor(rebirths)) + " to be reborn.";
    case ReincarnationBlock::dead: return "You cannot be reborn while dead.";
    case ReincarnationBlock::busy: return "You cannot be reborn right now.";
  }
  return {};
}

// --- Kill experience -----------------------------------------------------------------

EconomyAuthority::Shares EconomyAuthority::splitKillExperience(int64_t total, const DamageMap& damage,
                                                               const std::string& killerId) {
  Shares out;
  if (total < 1) return out;
  struct Kept {
    std::string id;
    int64_t damage = 0;
    int64_t share = 0;
    int64_t remainder = 0;
  };
  std::vector<Kept> kept;
  for (const auto& credit : damage) {
    const std::string& id = credit.first;  // named, not bound: lambdas below capture it
    const int64_t d = credit.second;
    if (id.empty() || d <= 0) continue;
    // The credit may name one actor twice; its damage adds up.
    auto it = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) { return k.id == id; });
    if (it != kept.end()) {
      it->damage = it->damage > INT64_MAX - d ? INT64_MAX : it->damage + d;
    } else {
      kept.push_back({id, d});
    }
  }
  // Without creditable damage the killer takes the whole total; with no killer named either, the
  // result is empty.
  if (kept.empty()) {
    if (!killerId.empty()) out[killerId] = total;
    return out;
  }
  if (kept.size() == 1) {
    out[kept.front().id] = total;
    return out;
  }
  __int128 sum128 = 0;
  for (const auto& k : kept) sum128 += k.damage;
  // Scale damage down when the sum would not fit; proportions stay.
  while (sum128 > INT64_MAX) {
    sum128 = 0;
    for (auto& k : kept) {
      k.damage /= 2;
      sum128 += k.damage;
    }
  }
  const int64_t sum = static_cast<int64_t>(sum128);
  if (sum <= 0) {
    out[killerId.empty() ? kept.front().id : killerId] = total;
    return out;
  }
  int64_t given = 0;
  for (auto& k : kept) {
    // Shares round down, so their sum may fall short: 10 split over damages 1, 1 and 1 gives 3
    // each and leaves 1.
    k.share = mulDiv(total, k.damage, sum, k.remainder);
    given += k.share;
  }
  int64_t left = total - given;
  std::vector<Kept*> order;
  // The pointers reach into kept, which must not grow from here on.
  for (auto& k : kept) order.push_back(&k);
  // Leftover points go to the largest remainder first, then to the higher damage, the killer and
  // the smaller id. Ids are unique after the merging above, so no two entries tie completely.
  std::stable_sort(order.begin(), order.end(), [&](const Kept* a, const Kept* b) {
    if (a->remainder != b->remainder) return a->remainder > b->remainder;
    if (a->damage != b->damage) return a->damage > b->damage;
    const bool ak = a->id == killerId, bk = b->id == killerId;
    if (ak != bk) return ak;
    return a->id < b->id;
  });
  // Each rounding lost less than one point, so fewer points are left than there are entries and a
  // single pass hands them all out.
  for (Kept* k : order) {
    if (left <= 0) break;
    ++k->share;
    --left;
  }
  // A share of 0 is still entered, as when a total of 1 is split in two.
  for (const auto& k : kept) out[k.id] = k.share;
  return out;
}

std::optional<int64_t> EconomyAuthority::grantedExperience(const std::string& actorId, int64_t base) const {
  if (base <= 0) return std::nullopt;
  int64_t m = _world.expMultiplier(actorId);
  // A multiplier of 0 or less counts as 1, which also keeps the division below from dividing by
  // zero.
  if (m <= 0) m = 1;
  int64_t x = base > INT64_MAX / m ? INT64_MAX : base * m;
  const int64_t p = _world.experienceBonusPercent();
  x = WorldRateRules::applyPercent(x, p);
  // The reduction comes last, so its minimum of 1 holds for the final amount. The level cap is not
  // applied here; addExperience does that.
  x = GrandRebirthRules::applyToExperience(x, _world.rebirths(actorId));
  if (x <= 0) return std::nullopt;
  return x;
}

}  // namespace vorthune
