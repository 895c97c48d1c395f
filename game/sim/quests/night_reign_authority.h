#pragma once
// The Zorer Iziru in the world: enlistment, cancel and status requests, the
// explicit and the bought start, the start of an occurrence with its runs,
// waves and ends, refunds, and the per-step driver. Everything works on the
// world's `nightReign` state; time is the world's UTC clock (`utcNowMs`),
// which tests and hosts inject.
//
// Fees and owed refunds are also kept on the character sheet
// (`HeadlessActor::nightReignGoldHeld`): a world stopped between an
// enlistment and its start pays the fee back when the player is next in a
// world, instead of losing it with the in-memory state.
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/quests/night_reign_rules.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct HeadlessMonsterSnapshot;
struct NightReignEnlistIntent;
struct NightReignCancelIntent;
struct RequestNightReignStatusIntent;
struct NightReignStatusEvent;
using SimEvents = std::vector<SimEventPtr>;

struct NightReignAuthority {
  static SimEvents applyEnlist(const NightReignEnlistIntent& intent, HeadlessDungeonState& w);
  static SimEvents applyCancel(const NightReignCancelIntent& intent, HeadlessDungeonState& w);
  static SimEvents applyStatusRequest(const RequestNightReignStatusIntent& intent, HeadlessDungeonState& w);
  static SimEventPtr statusAt(HeadlessDungeonState& w);
  // "Zorer Iziru starts in <n>s."
  static std::string scheduleAdminStart(HeadlessDungeonState& w, int64_t seconds,
                                        std::optional<int64_t> nowMs = std::nullopt);

  // The bought start: reserve before the coins are spent, then commit or
  // release on every way out.
  static std::optional<std::string> shopPurchaseBlocker(HeadlessDungeonState& w,
                                                        std::optional<int64_t> nowMs = std::nullopt);
  static std::optional<std::string> reserveShopStart(HeadlessDungeonState& w,
                                                     std::optional<int64_t> nowMs = std::nullopt);
  static void commitShopStart(HeadlessDungeonState& w, std::optional<int64_t> nowMs = std::nullopt);
  static void releaseShopReservation(HeadlessDungeonState& w);

  // The effective schedule; reaching an explicit start clears it for good.
  static NightReignScheduleState schedule(NightReignWorldState& s, int64_t nowMs);

  // One world step.
  static SimEvents tick(HeadlessDungeonState& w, double dt);

  // The parts of an occurrence, public for the tests and the step.
  static SimEvents start(HeadlessDungeonState& w, Rng& rng);
  static SimEvents spawnWave(HeadlessDungeonState& w, NightReignRun& run, Rng& rng);
  static SimEvents runEvents(const NightReignRun& run);
  static SimEvents endRun(HeadlessDungeonState& w, int64_t tierIndex, const std::optional<std::string>& outcome);
  static SimEvents clearQuadrant(HeadlessDungeonState& w, int64_t tierIndex);
  static SimEvents refund(HeadlessDungeonState& w, const std::string& actorId, int64_t amount);
  static SimEventPtr result(const NightReignRun& run, const std::string& actorId, const std::string& outcome,
                            int64_t bonusExperience = 0);
  // Regulars plus bosses of a wave, at most 250.
  static int64_t waveSize(int64_t players, int64_t wave);
  // The bonus of a victory: half the level's experience step, at least 1,
  // raised by the grand-rebirth factor from 10 rebirths on.
  static int64_t victoryBonus(const HeadlessDungeonState& w, const HeadlessActor& a);
  // The hunt: a distance field over a run's interior (-1 where no player
  // can be reached; 2 a straight step, 3 a diagonal one), up to four steps
  // down it from a tile, and the per-step steering of the run's monsters
  // that have no target, rebuilding the field when asked or when missing.
  // With a run, its passable cells are read from the run's copy while the
  // floor's revision stands, else worked out again and kept there.
  static std::vector<int32_t> huntField(const HeadlessDungeonState& w, const NightReignRect& rect,
                                        const std::vector<NightReignTile>& targets, NightReignRun* run = nullptr);
  static std::vector<NightReignTile> huntSteps(const HeadlessDungeonState& w, const HeadlessMonsterSnapshot& monster,
                                               const std::vector<int32_t>& field, const NightReignRect& rect,
                                               int64_t x, int64_t y);
  static void hunt(HeadlessDungeonState& w, NightReignRun& run, bool refresh);
};

}  // namespace vorthune
