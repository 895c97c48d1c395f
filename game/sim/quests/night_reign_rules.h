#pragma once
// The Zorer Iziru's fixed rules: the 90-minute schedule, the four tiers and
// their brackets, the quadrants of the event floor, wave lengths and sizes,
// the wave rosters and the tile pickers, and the state one world carries for
// the event. All functions here are pure but for the random source they take.
// The darkness that blocks the light spells on floor 104 is the spell rules'
// (NightReignSpellGate).
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ordered_map.h"
#include "core/rng.h"

namespace vorthune {

struct CreatureBalanceEntry;

// An inclusive tile rectangle.
struct NightReignRect {
  int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  int64_t width() const { return maxX - minX + 1; }
  int64_t height() const { return maxY - minY + 1; }
  bool contains(int64_t x, int64_t y) const { return minX <= x && x <= maxX && minY <= y && y <= maxY; }
  bool operator==(const NightReignRect&) const = default;
};

enum class NightReignPhase { idle, enlisting, locked };
enum class NightReignRunPhase { fighting, victoryLinger };
const char* nightReignPhaseName(NightReignPhase phase);

struct NightReignScheduleState {
  NightReignPhase phase = NightReignPhase::idle;
  int64_t startsAtMs = 0;  // UTC
  double secondsUntilStart = 0;
};

struct NightReignTier {
  int64_t index = 0;
  const char* label = "";
  int64_t feeGold = 0;
  static const NightReignTier* of(int64_t index);  // none outside 0..3
  bool admits(int64_t rebirths) const;
};

struct NightReignEnlistment {
  int64_t tierIndex = 0;
  int64_t feePaid = 0;
};

using NightReignTile = std::pair<int64_t, int64_t>;
using NightReignTileTest = std::function<bool(int64_t x, int64_t y)>;

struct NightReignRun {
  NightReignRun(int64_t tier, const std::vector<std::string>& admitted);
  int64_t tierIndex = 0;
  std::vector<std::string> roster;        // admitted at the start, never changes
  InsertionOrderedSet<std::string> participants;  // still in the run
  InsertionOrderedSet<std::string> fallen;
  InsertionOrderedSet<std::string> departed;
  int64_t wave = 0;
  int64_t wavesCleared = 0;
  std::set<int64_t> regularEntityIds;
  std::set<int64_t> bossEntityIds;
  double elapsedSeconds = 0;
  NightReignRunPhase phase = NightReignRunPhase::fighting;
  double phaseSecondsLeft = 0;
  bool waveWarned = false;
  bool waveSpawned = false;
  double runEventSeconds = 0;
  double huntSeconds = 0;
  std::optional<std::vector<int32_t>> huntField;
  // Which cells of the interior a monster may cross, kept while the floor's
  // revision (its doors) stands: the walls, wards and sanctuaries stay put.
  std::vector<uint8_t> huntPassable;
  int64_t huntPassableRevision = -1;
  double markerSeconds = 0;

  int64_t playerCount() const { return static_cast<int64_t>(roster.size()); }
  int64_t monstersLeft() const { return static_cast<int64_t>(regularEntityIds.size() + bossEntityIds.size()); }
  double secondsLeft() const;
};

// One world's event state (named apart from the client's view of the
// event, `NightReignState`, which a client source may include beside it),
// held in memory: the mend of this system keeps
// the gold it holds for players on their character sheets as well
// (`HeadlessActor::nightReignGoldHeld`), so a restart loses no fee.
struct NightReignWorldState {
  InsertionOrderedMap<std::string, NightReignEnlistment> enlistments;
  InsertionOrderedMap<std::string, int64_t> pendingRefunds;
  InsertionOrderedMap<int64_t, NightReignRun> runs;
  std::optional<int64_t> armedStartMs;
  std::optional<int64_t> adminStartMs;
  bool shopReservationPending = false;
  NightReignPhase lastBroadcastPhase = NightReignPhase::idle;
  std::optional<int64_t> lastBroadcastSecond;

  std::vector<int64_t> enlistedPerTier() const;
  const NightReignRun* activeRunFor(const std::string& actorId) const;
  NightReignRun* activeRunFor(const std::string& actorId);
};

struct NightReignRules {
  static constexpr int64_t kFloorId = 104;
  static constexpr int64_t kPeriodMs = 5400000;  // 90 minutes
  static constexpr double kEnlistOpenSeconds = 900;
  static constexpr double kLockSeconds = 30;
  static constexpr int64_t kMaxMonsters = 250;
  static constexpr int64_t kTotalWaves = 6;

  static NightReignScheduleState scheduleAt(int64_t nowMs);
  static NightReignScheduleState scheduleFor(int64_t nowMs, int64_t startsAtMs);
  static int64_t bracketForRebirths(int64_t rebirths);
  static NightReignRect zoneRect(int64_t tier);
  static NightReignRect interiorRect(int64_t tier);
  // The quadrant of a tile, none outside 0..199 on either axis.
  static std::optional<int64_t> quadrantOf(int64_t x, int64_t y);
  static double waveSeconds(int64_t wave);
  static int64_t regularCount(int64_t players, int64_t wave);
  // The HUD's short countdown: "0s", "45s", "2m".
  static std::string formatCountdown(double seconds);
};

struct NightReignWaveRoster {
  std::vector<int64_t> regularCreatureIds;
  std::vector<int64_t> bossCreatureIds;
};

struct NightReignRoster {
  static NightReignWaveRoster forWave(const std::vector<const CreatureBalanceEntry*>& entries, int64_t tier,
                                      int64_t wave);
  static int64_t groupForWave(int64_t tier, int64_t wave);
  static std::vector<int64_t> bossIdsForWave(int64_t tier, int64_t wave);
  static bool usable(const CreatureBalanceEntry& entry);
  static std::optional<NightReignTile> pickIn(int64_t minX, int64_t minY, int64_t maxX, int64_t maxY,
                                              const NightReignTileTest& test, Rng& rng);
  static std::vector<NightReignTile> randomTiles(int64_t count, const NightReignRect& rect, Rng& rng,
                                                 std::set<NightReignTile>& taken, const NightReignTileTest& test);
  static std::vector<NightReignTile> spreadTiles(int64_t count, const NightReignRect& rect, Rng& rng,
                                                 const NightReignTileTest& test,
                                                 std::set<NightReignTile>* taken = nullptr);
};

}  // namespace vorthune
