/*
 * Works out the parts of an occurrence that need no access to the world: its schedule, who belongs
 * in which tier, where each tier plays, how long and large waves are, and which creatures and
 * tiles they use. Tier and wave numbers drive nearly everything, and the roster and rectangle
 * lookups pull them into range instead of failing. A wave's creatures come from fixed tables
 * filtered through the creature catalogue the caller passes in. Tile picking draws from the
 * caller's random generator and asks the caller's test whether a tile will do, so the order of
 * draws is part of the result.
 */
#include "sim/quests/night_reign_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imports/creature_balance.h"

namespace vorthune {

namespace {

constexpr std::array<NightReignTier, 4> kNightReignTiers{{
    {0, "0 GR or under 3 R", 20000},
    {1, "1 GR or 3-5 R", 100000},
    {2, "2 GR or 6-9 R", 300000},
    {3, "3+ GR", 800000},
}};

const std::array<std::vector<int64_t>, 4>& nightReignGroupTable() {
  static const std::array<std::vector<int64_t>, 4> t{{{1, 2, 3}, {4, 5}, {5, 6}, {6, 7, 8}}};
  return t;
}

const std::array<std::vector<int64_t>, 4>& nightReignBossTable() {
  static const std::array<std::vector<int64_t>, 4> t{{
      {1303, 1358, 1263, 1264, 1287, 1307, 1363, 1265, 1266},
      {1312, 1369, 1493, 1272, 1269},
      {1317, 1374, 1490, 1322},
      {1380, 1450, 1282, 1327},
  }};
  return t;
}

// Turns any tier into a valid table index: -1 reads as tier 0 and 7 as tier 3, so the lookups
// through it cannot run out of bounds.
size_t nightReignTierSlot(int64_t tier) { return static_cast<size_t>(std::clamp<int64_t>(tier, 0, 3)); }

// The catalogue's group folded into the event's scale: 10..14 are 10, 15 and
// above 11; none when absent or negative.
std::optional<int64_t> nightReignGroupOf(const CreatureBalanceEntry& e) {
  if (!e.group || *e.group < 0) return std::nullopt;
  if (*e.group >= 15) return 11;
  if (*e.group >= 10) return 10;
  return *e.group;
}

}  // namespace

const char* nightReignPhaseName(NightReignPhase phase) {
  switch (phase) {
    case NightReignPhase::enlisting: return "enlisting";
    case NightReignPhase::locked: return "locked";
    case NightReignPhase::idle: break;
  }
  return "idle";
}

const NightReignTier* NightReignTier::of(int64_t index) {
  if (index < 0 || index > 3) return nullptr;
  return &kNightReignTiers[static_cast<size_t>(index)];
}

bool NightReignTier::admits(int64_t rebirths) const { return NightReignRules::bracketForRebirths(rebirths) == index; }

// The admitted ids are kept twice: as the roster in the order given, and as participants, the set
// that activeRunFor and the hunt read.
NightReignRun::NightReignRun(int64_t tier, const std::vector<std::string>& admitted)
    : tierIndex(tier), roster(admitted) {
  for (const std::string& id : admitted) participants.add(id);
}

// Gives -1 while no countdown applies, which is every wave before the last unless the run is in
// its victory linger. The linger is tested first because it has its own limit of 60 seconds,
// against 600 for the last wave.
double NightReignRun::secondsLeft() const {
  if (phase == NightReignRunPhase::victoryLinger) return std::clamp(phaseSecondsLeft, 0.0, 60.0);
  if (wave >= NightReignRules::kTotalWaves) return std::clamp(phaseSecondsLeft, 0.0, 600.0);
  return -1;
}

// An enlistment with a tier outside 0 to 3 is left out of the counts, not clamped into a
// neighbouring tier.
std::vector<int64_t> NightReignWorldState::enlistedPerTier() const {
  std::vector<int64_t> out(4, 0);
  for (const auto& [id, e] : enlistments)
    if (e.tierIndex >= 0 && e.tierIndex <= 3) ++out[static_cast<size_t>(e.tierIndex)];
  return out;
}

const NightReignRun* NightReignWorldState::activeRunFor(const std::string& actorId) const {
  for (const auto& [tier, run] : runs)
    if (run.participants.contains(actorId)) return &run;
  return nullptr;
}

NightReignRun* NightReignWorldState::activeRunFor(const std::string& actorId) {
  return const_cast<NightReignRun*>(static_cast<const NightReignWorldState&>(*this).activeRunFor(actorId));
}

// The start is always strictly ahead: at exactly one period past the epoch the slot is 1, so the
// start returned is at two periods, not now.
NightReignScheduleState NightReignRules::scheduleAt(int64_t nowMs) {
  int64_t slot = nowMs / kPeriodMs;
  // Integer division rounds toward zero, so -1 ms would land in slot 0 and skip the start at the
  // epoch; stepping back to slot -1 gives a start at 0.
  if (nowMs < 0 && nowMs % kPeriodMs != 0) --slot;  // floor for times before the epoch
  return scheduleFor(nowMs, (slot + 1) * kPeriodMs);
}

NightReignScheduleState NightReignRules::scheduleFor(int64_t nowMs, int64_t startsAtMs) {
  const double s = static_cast<double>(startsAtMs - nowMs) / 1000.0;
  NightReignPhase phase = NightReignPhase::idle;
  // Both limits are upper bounds on the seconds left, so the lock has to be tested before the
  // wider enlistment window.
  if (s <= kLockSeconds) phase = NightReignPhase::locked;
  else if (s <= kEnlistOpenSeconds) phase = NightReignPhase::enlisting;
  return {phase, startsAtMs, s};
}

// The higher of two brackets wins, one from the tens and one from the remainder. With 12 rebirths
// the tens give 1 and the remainder 2 gives 0, so 1; with 17 the remainder 7 gives 2, so 2.
// Negative counts fall in bracket 0.
int64_t NightReignRules::bracketForRebirths(int64_t r) {
  const int64_t grand = r >= 10 ? std::clamp<int64_t>(r / 10, 0, 3) : 0;
  const int64_t rest = r > 0 ? r % 10 : 0;
  const int64_t restBracket = rest <= 2 ? 0 : rest <= 5 ? 1 : 2;
  return std::max(grand, restBracket);
}

// The floor is split into four squares of 100 by 100 tiles, numbered left to right and then down;
// tier 2 covers x 0 to 99 and y 100 to 199. quadrantOf is the inverse and must keep the same
// numbering.
NightReignRect NightReignRules::zoneRect(int64_t tier) {
  const int64_t q = static_cast<int64_t>(nightReignTierSlot(tier));
  const int64_t x0 = (q % 2) * 100, y0 = (q / 2) * 100;
  return {x0, y0, x0 + 99, y0 + 99};
}

// Leaves a margin of 6 tiles on each side, so tier 0 plays on 6 to 93, 88 tiles each way.
NightReignRect NightReignRules::interiorRect(int64_t tier) {
  NightReignRect r = zoneRect(tier);
  return {r.minX + 6, r.minY + 6, r.maxX - 6, r.maxY - 6};
}

std::optional<int64_t> NightReignRules::quadrantOf(int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x > 199 || y > 199) return std::nullopt;
  return x / 100 + 2 * (y / 100);
}

double NightReignRules::waveSeconds(int64_t wave) {
  static constexpr std::array<double, 5> kSeconds{60, 90, 90, 120, 150};
  if (wave >= 6) return 600;
  return kSeconds[static_cast<size_t>(std::clamp<int64_t>(wave - 1, 0, 4))];
}

// Five players in wave 3 give (5 * 12 + 30) * 1.4 = 126. Fewer than one player counts as one, and
// no upper limit is applied here.
int64_t NightReignRules::regularCount(int64_t players, int64_t wave) {
  const double n = (static_cast<double>(std::max<int64_t>(players, 1)) * 12 + 30) *
                   (static_cast<double>(wave - 1) * 0.2 + 1);
  return static_cast<int64_t>(std::llround(n));
}

std::string NightReignRules::formatCountdown(double seconds) {
  // Written as a negated comparison so that NaN also ends here, before the conversion to an
  // integer.
  if (!(seconds > 0)) return "0s";
  const double c = std::ceil(seconds);
  if (c < 1) return "0s";
  const auto whole = static_cast<int64_t>(c);
  if (whole < 60) return std::to_string(whole) + "s";
  // Minutes round up: 60 seconds show as 1m, 61 already as 2m.
  return std::to_string((whole + 59) / 60) + "m";
}

// Spreads a tier's groups evenly over six waves: three groups last two waves each, two groups
// three waves each.
int64_t NightReignRoster::groupForWave(int64_t tier, int64_t wave) {
  const auto& groups = nightReignGroupTable()[nightReignTierSlot(tier)];
  const auto n = static_cast<int64_t>(groups.size());
  const int64_t w = std::clamp<int64_t>(wave, 1, 6);
  return groups[static_cast<size_t>(std::clamp<int64_t>((w - 1) * n / 6, 0, n - 1))];
}

std::vector<int64_t> NightReignRoster::bossIdsForWave(int64_t tier, int64_t wave) {
  const auto& bosses = nightReignBossTable()[nightReignTierSlot(tier)];
  const auto n = static_cast<int64_t>(bosses.size());
  if (n == 0) return {};
  const int64_t w = std::clamp<int64_t>(wave, 1, 6);
  const int64_t start = std::min((w - 1) * n / 6, n - 1);
  // A tier with fewer than six bosses would give some waves an empty slice, so each takes at least
  // one. With four bosses, waves 1 and 2 both get the first; with nine, wave 1 gets one and wave 2
  // the next two.
  const int64_t end = std::max(w * n / 6, start + 1);
  return {bosses.begin() + start, bosses.begin() + end};
}

bool NightReignRoster::usable(const CreatureBalanceEntry& e) {
  static constexpr std::array<int64_t, 5> kExcluded{1600, 1601, 1602, 1603, 1604};
  if (!nightReignGroupOf(e) || e.namedBoss || e.champion || e.ai == MonsterAiType::idle) return false;
  // The ratio test also drops creatures with zero damage, since any positive hp exceeds 300 * 0.
  if (e.hp <= 0 || e.hp > 300 * e.damage) return false;
  return std::find(kExcluded.begin(), kExcluded.end(), e.id) == kExcluded.end();
}

NightReignWaveRoster NightReignRoster::forWave(const std::vector<const CreatureBalanceEntry*>& entries, int64_t tier,
                                               int64_t wave) {
  std::vector<const CreatureBalanceEntry*> sorted;
  sorted.reserve(entries.size());
  for (const auto* e : entries)
    if (e) sorted.push_back(e);
  // The order by id is what the binary search in byId relies on, and it makes the resulting lists
  // independent of the catalogue's order.
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  auto byId = [&sorted](int64_t id) -> const CreatureBalanceEntry* {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), id, [](const auto* e, int64_t v) { return e->id < v; });
    return it != sorted.end() && (*it)->id == id ? *it : nullptr;
  };
  NightReignWaveRoster out;
  for (int64_t id : bossIdsForWave(tier, wave)) {
    const CreatureBalanceEntry* e = byId(id);
    if (e && e->role == CreatureProgressionRole::boss && usable(*e)) out.bossCreatureIds.push_back(id);
  }
  auto regular = [](const CreatureBalanceEntry& e) { return e.role == CreatureProgressionRole::normal && usable(e); };
  const int64_t target = groupForWave(tier, wave);
  std::optional<int64_t> chosen;
  // Finds the existing group nearest the wanted one, so a gap in the catalogue does not leave a
  // wave without regulars. On a tie the higher group wins: wanting 5 with only 4 and 6 present
  // picks 6.
  for (const auto* e : sorted) {
    if (!regular(*e)) continue;
    const int64_t g = *nightReignGroupOf(*e);
    if (!chosen) {
      chosen = g;
      continue;
    }
    const int64_t d = std::llabs(g - target), best = std::llabs(*chosen - target);
    if (d < best || (d == best && g > *chosen)) chosen = g;
  }
  // No usable regular exists at all; the bosses found above are still returned.
  if (!chosen) return out;
  for (const auto* e : sorted)
    if (regular(*e) && nightReignGroupOf(*e) == chosen) out.regularCreatureIds.push_back(e->id);
  return out;
}

std::optional<NightReignTile> NightReignRoster::pickIn(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY,
                                                       const NightReignTileTest& test, Rng& rng) {
  if (maxX < minX || maxY < minY) return std::nullopt;
  const int64_t w = maxX - minX + 1, h = maxY - minY + 1;
  // Random tries are cheap on open ground; the number of draws depends on how many tiles the test
  // refuses.
  for (int i = 0; i < 24; ++i) {
    const int64_t x = minX + rng.nextInt(w);
    const int64_t y = minY + rng.nextInt(h);
    if (test(x, y)) return NightReignTile{x, y};
  }
  // After 24 refusals, every tile is tested once from a random start, wrapping round, so an empty
  // result means that no tile in the rectangle passes.
  const int64_t total = w * h;
  const int64_t start = rng.nextInt(total);
  for (int64_t j = 0; j < total; ++j) {
    const int64_t k = (start + j) % total;
    const int64_t x = minX + k % w, y = minY + k / w;
    if (test(x, y)) return NightReignTile{x, y};
  }
  return std::nullopt;
}

std::vector<NightReignTile> NightReignRoster::randomTiles(int64_t count, const NightReignRect& rect, Rng& rng,
                                                          std::set<NightReignTile>& taken,
                                                          const NightReignTileTest& test) {
  std::vector<NightReignTile> out;
  auto free = [&](int64_t x, int64_t y) { return !taken.contains({x, y}) && test(x, y); };
  for (int64_t i = 0; i < count; ++i) {
    auto t = pickIn(rect.minX, rect.minY, rect.maxX, rect.maxY, free, rng);
    // A failed pick means the rectangle is full, so the list may be shorter than the count asked
    // for.
    if (!t) break;
    taken.insert(*t);
    out.push_back(*t);
  }
  return out;
}

std::vector<NightReignTile> NightReignRoster::spreadTiles(int64_t count, const NightReignRect& rect, Rng& rng,
                                                          const NightReignTileTest& test,
                                                          std::set<NightReignTile>* takenIn) {
  if (count < 1) return {};
  std::set<NightReignTile> own;
  // Passing the same set to several calls keeps their tiles apart; without one, only this call's
  // own picks are excluded.
  std::set<NightReignTile>& taken = takenIn ? *takenIn : own;
  auto free = [&](int64_t x, int64_t y) { return !taken.contains({x, y}) && test(x, y); };
  const int64_t w = rect.width(), h = rect.height();
  if (w < 1 || h < 1) return {};
  // Columns follow the rectangle's shape to keep cells roughly square, and are held to its width
  // so that no cell is empty. Ten tiles on 88 by 88 give 4 columns and 3 rows.
  const auto cols = std::clamp<int64_t>(
      static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(w) / static_cast<double>(h) * double(count)))), 1,
      w);
  const auto rows =
      std::clamp<int64_t>(static_cast<int64_t>(std::ceil(double(count) / static_cast<double>(cols))), 1, h);
  const int64_t cells = cols * rows;
  std::vector<NightReignTile> out;
  int64_t misses = 0;
  for (int64_t i = 0; i < count; ++i) {
    // With spare cells the picks skip some evenly: 10 picks over 12 cells pass over cells 5 and
    // 11. With too few cells they go round again.
    const int64_t cell = cells < count ? i % cells : (i * cells) / count;
    const int64_t col = cell % cols, row = cell / cols;
    const int64_t x0 = rect.minX + (col * w) / cols, x1 = rect.minX + ((col + 1) * w) / cols - 1;
    const int64_t y0 = rect.minY + (row * h) / rows, y1 = rect.minY + ((row + 1) * h) / rows - 1;
    auto t = pickIn(x0, y0, x1, y1, free, rng);
    if (!t) {
      ++misses;
      continue;
    }
    taken.insert(*t);
    out.push_back(*t);
  }
  // Picks whose cell had no free tile are made up from anywhere in the rectangle, once every cell
  // has had its turn.
  for (int64_t m = 0; m < misses; ++m) {
    auto t = pickIn(rect.minX, rect.minY, rect.maxX, rect.maxY, free, rng);
    if (!t) break;
    taken.insert(*t);
    out.push_back(*t);
  }
  return out;
}

}  // namespace vorthune
