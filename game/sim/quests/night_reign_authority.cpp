/*
 * Runs a tiered wave fight on one floor: players pay a fee to enlist, start turns the enlistments
 * into one run per tier, and tick drives the runs until they are won, lost or empty. The shared
 * state sits in the world's nightReign record, and a held fee is mirrored on the player's sheet. A
 * tick first starts a due event, then broadcasts the status, steps the runs and settles refunds.
 * Runs end through endRun, which takes them out of the map, so a pointer to a run is dead after
 * that call.
 */
#include "sim/quests/night_reign_authority.h"

#include <algorithm>
#include <cmath>

#include "imports/creature_balance.h"
#include "sim/items/loot_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/respawn_destinations.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

constexpr int64_t kNightReignKeepOut = 2;
constexpr double kNightReignWarnSeconds = 15;
constexpr double kNightReignLingerSeconds = 60;

bool nightReignIsBot(const HeadlessDungeonState& w, const std::string& id) { return w.virtualPlayerIds.contains(id); }

// A tile is 16 world units wide. Truncation goes toward zero, so 47.9 gives tile 2 and -5 gives
// tile 0.
int64_t nightReignTileOf(double worldUnits) { return static_cast<int64_t>(std::trunc(worldUnits / 16.0)); }

SimEventPtr nightReignEnlistmentEvent(const NightReignWorldState& s, const HeadlessActor& a, int64_t goldDelta = 0,
                                      std::string reason = "") {
  NightReignEnlistmentEvent e;
  e.actorId = a.id;
  const NightReignEnlistment* en = s.enlistments.find(a.id);
  // The tier is read from the current enlistments and -1 means not enlisted. Callers therefore
  // change the enlistment first and build this event afterwards.
  e.tierIndex = en ? en->tierIndex : -1;
  e.goldDelta = goldDelta;
  e.goldAfter = a.gold;
  e.reason = std::move(reason);
  return makeEvent(std::move(e));
}

SimEventPtr nightReignStatusEvent(const NightReignWorldState& s, const NightReignScheduleState& sched) {
  NightReignStatusEvent e;
  e.phase = nightReignPhaseName(sched.phase);
  e.secondsUntilStart = sched.secondsUntilStart;
  e.enlistedPerTier = s.enlistedPerTier();
  return makeEvent(std::move(e));
}

// The gold the event holds for a player is mirrored on its sheet; never
// below 0 whatever a broken save says.
void nightReignHold(HeadlessActor& a, int64_t delta) {
  a.nightReignGoldHeld = std::max<int64_t>(0, a.nightReignGoldHeld + delta);
}

std::vector<const CreatureBalanceEntry*> nightReignCatalogue() {
  std::vector<const CreatureBalanceEntry*> out;
  for (const auto& [id, e] : CreatureBalanceData::byId()) out.push_back(&e);
  return out;
}

// Spawns one creature of the event at a tile; none when it did not resolve.
std::optional<int64_t> nightReignSpawn(HeadlessDungeonState& w, const CreatureBalanceEntry* row, int64_t creatureId,
                                       const NightReignTile& tile, bool boss, SimEvents& out) {
  if (!row) return std::nullopt;
  WorldMonsterPart::MonsterSpawn spawn = HeadlessDungeonState::spawnFromBalance(row, creatureId);
  // A regular creature standing in for a boss gets five times the health and experience, so 200 hp
  // becomes 1000. A row that already has the boss role is left alone.
  if (boss && row->role != CreatureProgressionRole::boss) {
    spawn.hp *= 5;
    spawn.experienceReward *= 5;
  }
  // Set after the scaling, so a promoted creature starts with full health.
  spawn.maxHp = spawn.hp;
  spawn.floorId = NightReignRules::kFloorId;
  spawn.tileX = tile.first;
  spawn.tileY = tile.second;
  const int64_t id = w.spawnMonster(spawn);
  if (const HeadlessMonsterSnapshot* m = w.monster(id)) out.push_back(HeadlessDungeonState::entitySnapshotEvent(*m));
  return id;
}

// Drops the ids of missing or dead monsters, unregistering the dead.
void nightReignPruneDead(HeadlessDungeonState& w, std::set<int64_t>& ids) {
  // erase returns the next position, so the loop advances by itself only past living monsters.
  for (auto it = ids.begin(); it != ids.end();) {
    const HeadlessMonsterSnapshot* m = w.monster(*it);
    if (m && m->hp > 0) {
      ++it;
      continue;
    }
    if (m) w.unregisterMonster(*it);
    it = ids.erase(it);
  }
}

SimEvents nightReignWaveIncoming(const NightReignRun& run) {
  SimEvents out;
  std::vector<std::string> ids = run.participants.values();
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    NightReignWaveIncomingEvent e;
    e.actorId = id;
    e.tierIndex = run.tierIndex;
    // This announces the wave after the current one, so it has to run before spawnWave raises
    // run.wave.
    e.wave = run.wave + 1;
    e.secondsUntil = std::max(0.0, run.phaseSecondsLeft);
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

SimEventPtr nightReignMarkers(const HeadlessDungeonState& w, const NightReignRun& run) {
  NightReignMarkersEvent e;
  e.tierIndex = run.tierIndex;
  e.floorId = NightReignRules::kFloorId;
  // Tiles are written as a flat list of x, y pairs: monsters at (3, 4) and (7, 8) give 3, 4, 7, 8.
  auto add = [&w](const std::set<int64_t>& ids, std::vector<int64_t>& tiles) {
    for (int64_t id : ids) {
      const HeadlessMonsterSnapshot* m = w.monster(id);
      if (!m || m->hp <= 0) continue;
      tiles.push_back(nightReignTileOf(m->worldX));
      tiles.push_back(nightReignTileOf(m->worldY));
    }
  };
  add(run.regularEntityIds, e.tiles);
  add(run.bossEntityIds, e.bossTiles);
  return makeEvent(std::move(e));
}

}  // namespace

// An admin start overrides the regular timetable until its moment comes, and the first call at or
// after that moment clears it. This does not lose the event, because armedStartMs holds the same
// time and is what makes tick start it.
NightReignScheduleState NightReignAuthority::schedule(NightReignWorldState& s, int64_t nowMs) {
  if (s.adminStartMs) {
    if (nowMs < *s.adminStartMs) return NightReignRules::scheduleFor(nowMs, *s.adminStartMs);
    s.adminStartMs.reset();
  }
  return NightReignRules::scheduleAt(nowMs);
}

SimEventPtr NightReignAuthority::statusAt(HeadlessDungeonState& w) {
  return nightReignStatusEvent(w.nightReign, schedule(w.nightReign, w.utcNowMs()));
}

SimEvents NightReignAuthority::applyEnlist(const NightReignEnlistIntent& intent, HeadlessDungeonState& w) {
  HeadlessActor* a = w.actorState(intent.actorId);
  if (!a || nightReignIsBot(w, a->id)) return {};
  NightReignWorldState& s = w.nightReign;
  const NightReignScheduleState sched = schedule(s, w.utcNowMs());
  const NightReignTier* tier = NightReignTier::of(intent.tierIndex);
  std::string reason;
  // The first failing check names the reason. The tier check must stay ahead of the gold check,
  // which reads the fee through the tier pointer.
  if (sched.phase == NightReignPhase::locked) reason = "locked";
  else if (sched.phase == NightReignPhase::idle) reason = "not_open";
  else if (a->hp <= 0) reason = "dead";
  else if (s.enlistments.contains(a->id)) reason = "already_enlisted";
  else if (s.activeRunFor(a->id)) reason = "in_event";
  else if (!tier || !tier->admits(a->rebirths)) reason = "wrong_tier";
  else if (a->gold < tier->feeGold) reason = "insufficient_gold";
  if (!reason.empty()) return {nightReignEnlistmentEvent(s, *a, 0, reason)};
  // The fee moves from the purse to the held amount. With 800 gold and a fee of 500, the player
  // has 300 left and 500 held, which a cancel or refund turns back.
  a->gold -= tier->feeGold;
  nightReignHold(*a, tier->feeGold);
  // Keeps a start time that is already armed, and otherwise takes the one this enlistment was
  // accepted for.
  if (!s.armedStartMs) s.armedStartMs = sched.startsAtMs;
  s.enlistments.set(a->id, {tier->index, tier->feeGold});
  return {nightReignEnlistmentEvent(s, *a, -tier->feeGold), nightReignStatusEvent(s, sched)};
}

SimEvents NightReignAuthority::applyCancel(const NightReignCancelIntent& intent, HeadlessDungeonState& w) {
  HeadlessActor* a = w.actorState(intent.actorId);
  if (!a) return {};
  NightReignWorldState& s = w.nightReign;
  const NightReignScheduleState sched = schedule(s, w.utcNowMs());
  const NightReignEnlistment* en = s.enlistments.find(a->id);
  std::string reason;
  if (sched.phase == NightReignPhase::locked) reason = "locked";
  else if (sched.phase == NightReignPhase::idle) reason = "not_open";
  else if (!en) reason = "not_enlisted";
  if (!reason.empty()) return {nightReignEnlistmentEvent(s, *a, 0, reason)};
  // Copied before the erase, because en points into the map entry that is about to go.
  const int64_t fee = en->feePaid;
  s.enlistments.erase(a->id);
  a->gold += fee;
  nightReignHold(*a, -fee);
  return {nightReignEnlistmentEvent(s, *a, fee), nightReignStatusEvent(s, sched)};
}

SimEvents NightReignAuthority::applyStatusRequest(const RequestNightReignStatusIntent& intent,
                                                  HeadlessDungeonState& w) {
  const HeadlessActor* a = w.actorState(intent.actorId);
  if (!a) return {};
  return {statusAt(w), nightReignEnlistmentEvent(w.nightReign, *a)};
}

// Sets two clocks to the same time: adminStartMs steers the countdown shown to players,
// armedStartMs fires the start in tick. Forgetting the last broadcast second makes the next tick
// announce the new countdown even if the shown second happens to match.
std::string NightReignAuthority::scheduleAdminStart(HeadlessDungeonState& w, int64_t seconds,
                                                    std::optional<int64_t> nowMs) {
  const int64_t at = nowMs.value_or(w.utcNowMs()) + seconds * 1000;
  w.nightReign.adminStartMs = at;
  w.nightReign.armedStartMs = at;
  w.nightReign.lastBroadcastSecond.reset();
  return "Zorer Iziru starts in " + std::to_string(seconds) + "s.";
}

std::optional<std::string> NightReignAuthority::shopPurchaseBlocker(HeadlessDungeonState& w,
                                                                    std::optional<int64_t> nowMs) {
  NightReignWorldState& s = w.nightReign;
  if (!s.runs.empty()) return "night_reign_running";
  // schedule clears an admin start whose time has passed, so one still set on the next line lies
  // in the future.
  const NightReignScheduleState sched = schedule(s, nowMs.value_or(w.utcNowMs()));
  if (sched.phase != NightReignPhase::idle || s.adminStartMs) return "night_reign_scheduled";
  if (s.shopReservationPending) return "night_reign_purchase_pending";
  return std::nullopt;
}

// First half of a purchase; an empty result means the reservation was taken. It must be followed
// by commitShopStart or releaseShopReservation, because the pending flag turns away further
// purchases until one of them clears it.
std::optional<std::string> NightReignAuthority::reserveShopStart(HeadlessDungeonState& w,
                                                                 std::optional<int64_t> nowMs) {
  if (auto code = shopPurchaseBlocker(w, nowMs)) return code;
  w.nightReign.shopReservationPending = true;
  return std::nullopt;
}

void NightReignAuthority::commitShopStart(HeadlessDungeonState& w, std::optional<int64_t> nowMs) {
  // The reservation ends here and the event is set to start 300 seconds, five minutes, from now.
  w.nightReign.shopReservationPending = false;
  (void)scheduleAdminStart(w, 300, nowMs);
}

void NightReignAuthority::releaseShopReservation(HeadlessDungeonState& w) {
  w.nightReign.shopReservationPending = false;
}

// The size a wave would have on an empty field, which tick uses to foresee an overrun. Bosses come
// at three per player, at least 3 and at most 30: four players meet 12, ten or more meet 30. The
// sum is capped at kMaxMonsters, so a wave that follows a fully cleared one cannot overrun.
int64_t NightReignAuthority::waveSize(int64_t players, int64_t wave) {
  const int64_t bosses = std::min<int64_t>(3 * std::max<int64_t>(players, 1), 30);
  return std::min(NightReignRules::regularCount(players, wave) + bosses, NightReignRules::kMaxMonsters);
}

SimEventPtr NightReignAuthority::result(const NightReignRun& run, const std::string& actorId,
                                        const std::string& outcome, int64_t bonusExperience) {
  NightReignResultEvent e;
  e.actorId = actorId;
  e.tierIndex = run.tierIndex;
  e.outcome = outcome;
  e.wavesCleared = run.wavesCleared;
  e.bonusExperience = bonusExperience;
  return makeEvent(std::move(e));
}

// Pays at once when the actor is present and ready. Otherwise the amount is parked in
// pendingRefunds, which tick tries again, and the held gold on the sheet stays until the payment
// is made.
SimEvents NightReignAuthority::refund(HeadlessDungeonState& w, const std::string& actorId, int64_t amount) {
  HeadlessActor* a = w.actorState(actorId);
  if (a && a->ready) {
    a->gold += amount;
    nightReignHold(*a, -amount);
    NightReignEnlistmentEvent e;
    e.actorId = actorId;
    e.goldDelta = amount;
    e.goldAfter = a->gold;
    return {makeEvent(std::move(e))};
  }
  if (amount > 0) w.nightReign.pendingRefunds[actorId] += amount;
  return {};
}

SimEvents NightReignAuthority::runEvents(const NightReignRun& run) {
  SimEvents out;
  run.participants.forEach([&](const std::string& id) {
    NightReignRunEvent e;
    e.actorId = id;
    e.tierIndex = run.tierIndex;
    e.wave = run.wave;
    e.totalWaves = NightReignRules::kTotalWaves;
    e.monstersLeft = run.monstersLeft();
    e.secondsLeft = run.secondsLeft();
    e.looting = run.phase == NightReignRunPhase::victoryLinger;
    out.push_back(makeEvent(std::move(e)));
  });
  return out;
}

SimEvents NightReignAuthority::spawnWave(HeadlessDungeonState& w, NightReignRun& run, Rng& rng) {
  // The counters move on before the roster is known. If the roster is empty the wave has still
  // begun, but waveSpawned stays false, so before the last wave tick waits out the clock instead
  // of skipping ahead.
  run.wave += 1;
  run.phase = NightReignRunPhase::fighting;
  run.phaseSecondsLeft = NightReignRules::waveSeconds(run.wave);
  run.waveWarned = false;
  run.waveSpawned = false;
  const NightReignWaveRoster roster = NightReignRoster::forWave(nightReignCatalogue(), run.tierIndex, run.wave);
  if (roster.regularCreatureIds.empty()) return {};
  const int64_t players = run.playerCount();
  // Survivors of earlier waves stay in the run's id sets and use up room under kMaxMonsters.
  // Bosses claim the remaining room first and regulars get what is left, so a crowded field loses
  // regulars before bosses.
  const int64_t alive = run.monstersLeft();
  const int64_t bosses = std::min({3 * std::max<int64_t>(players, 1), int64_t{30},
                                   std::max<int64_t>(0, NightReignRules::kMaxMonsters - alive)});
  const int64_t regulars = std::min(NightReignRules::regularCount(players, run.wave),
                                    std::max<int64_t>(0, NightReignRules::kMaxMonsters - bosses - alive));
  std::vector<NightReignTile> keepOut;
  run.participants.forEach([&](const std::string& id) {
    if (const HeadlessActor* a = w.actorState(id)) keepOut.emplace_back(a->tileX(), a->tileY());
  });
  const FloorWalkIndexes walk = w.walkIndexes(NightReignRules::kFloorId);
  auto test = [&](int64_t x, int64_t y) {
    // No monster appears within two tiles of a player on both axes, a 5 by 5 square. A player at
    // (10, 10) blocks (12, 12), while (13, 10) stays open.
    for (const auto& [kx, ky] : keepOut)
      if (std::llabs(kx - x) <= kNightReignKeepOut && std::llabs(ky - y) <= kNightReignKeepOut) return false;
    return walk.canWalk(x, y, {});
  };
  const NightReignRect rect = NightReignRules::interiorRect(run.tierIndex);
  // The set passes through the regular placement before the boss placement uses it, so the two
  // calls must keep this order.
  std::set<NightReignTile> taken;
  const auto regularTiles = NightReignRoster::spreadTiles(regulars, rect, rng, test, &taken);
  const auto bossTiles = NightReignRoster::randomTiles(bosses, rect, rng, taken, test);
  SimEvents out;
  const auto& ids = roster.regularCreatureIds;
  for (const NightReignTile& t : regularTiles) {
    const int64_t creature = ids[static_cast<size_t>(rng.nextInt(static_cast<int64_t>(ids.size())))];
    auto id = nightReignSpawn(w, CreatureBalanceData::entryFor(creature), creature, t, false, out);
    // A creature that does not resolve leaves its tile empty, and the wave is one monster smaller.
    if (!id) continue;
    run.regularEntityIds.insert(*id);
    run.waveSpawned = true;
  }
  for (const NightReignTile& t : bossTiles) {
    const CreatureBalanceEntry* row = nullptr;
    int64_t creature = 0;
    if (!roster.bossCreatureIds.empty()) {
      creature = roster.bossCreatureIds[static_cast<size_t>(
          rng.nextInt(static_cast<int64_t>(roster.bossCreatureIds.size())))];
      row = CreatureBalanceData::entryFor(creature);
    } else {
      // No boss of the tier in the catalogue: the strongest regular, made five
      // times as hard (first in roster order on a tie).
      int64_t bestHp = -1;
      for (int64_t c : ids) {
        const CreatureBalanceEntry* e = CreatureBalanceData::entryFor(c);
        const int64_t hp = e ? e->hp : 0;
        if (hp > bestHp) {
          bestHp = hp;
          creature = c;
          row = e;
        }
      }
    }
    auto id = nightReignSpawn(w, row, creature, t, true, out);
    if (!id) continue;
    run.bossEntityIds.insert(*id);
    run.waveSpawned = true;
  }
  return out;
}

SimEvents NightReignAuthority::start(HeadlessDungeonState& w, Rng& rng) {
  NightReignWorldState& s = w.nightReign;
  if (s.enlistments.empty()) return {};
  // The enlistments are moved out and the map is cleared, since a moved-from container has no
  // promised content. From here on enlistment events report tier -1, and the fees are read from
  // taken.
  InsertionOrderedMap<std::string, NightReignEnlistment> taken = std::move(s.enlistments);
  s.enlistments.clear();
  const bool floorThere = w.authority().hasFloor(NightReignRules::kFloorId);
  SimEvents out;
  for (int64_t tier = 0; tier < 4; ++tier) {
    std::vector<std::string> ids;
    for (const auto& [id, en] : taken)
      if (en.tierIndex == tier) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> admitted;
    for (const std::string& id : ids) {
      const HeadlessActor* a = w.actorState(id);
      // Whoever is missing, dead or a bot gets the fee back instead of a place, as does everyone
      // when the floor does not exist.
      if (floorThere && a && a->hp > 0 && !nightReignIsBot(w, id)) admitted.push_back(id);
      else append(out, refund(w, id, taken.at(id).feePaid));
    }
    if (admitted.empty()) continue;
    // A run of this tier still going from an earlier event is closed first, which sends its
    // players home, clears the quadrant and frees the map slot.
    if (s.runs.contains(tier)) append(out, endRun(w, tier, std::string("timeout")));
    const FloorWalkIndexes walk = w.walkIndexes(NightReignRules::kFloorId);
    const auto tiles = NightReignRoster::spreadTiles(
        static_cast<int64_t>(admitted.size()), NightReignRules::interiorRect(tier), rng,
        [&walk](int64_t x, int64_t y) { return walk.canWalk(x, y, {}); });
    std::vector<std::string> placed;
    for (size_t j = 0; j < admitted.size(); ++j) {
      const std::string& id = admitted[j];
      // There can be fewer free tiles than players. With 12 admitted and 10 tiles, the last two in
      // id order are refunded and stay where they are.
      if (j >= tiles.size()) {
        append(out, refund(w, id, taken.at(id).feePaid));
        continue;
      }
      HeadlessActor& a = *w.actorState(id);
      a.clearFightStatus();
      FightStatusEvent fight;
      fight.actorId = id;
      out.push_back(makeEvent(std::move(fight)));
      append(out, w.relocateActor(a, NightReignRules::kFloorId, tiles[j].first, tiles[j].second));
      // The fee is spent: the sheet no longer holds it for the player.
      if (HeadlessActor* moved = w.actorState(id)) {
        nightReignHold(*moved, -taken.at(id).feePaid);
        out.push_back(nightReignEnlistmentEvent(s, *moved));
      }
      placed.push_back(id);
    }
    // Nobody found a tile, so no run is created for this tier.
    if (placed.empty()) continue;
    NightReignRun& run = s.runs.set(tier, NightReignRun(tier, placed));
    // The runs start together: their hunt fields are rebuilt half a second
    // apart, so no step builds all four.
    run.huntSeconds = 0.5 * static_cast<double>(tier);
    append(out, spawnWave(w, run, rng));
    append(out, runEvents(*s.runs.find(tier)));
  }
  return out;
}

SimEvents NightReignAuthority::clearQuadrant(HeadlessDungeonState& w, int64_t tierIndex) {
  const NightReignRect zone = NightReignRules::zoneRect(tierIndex);
  SimEvents out;
  // The ids are collected first and removed afterwards, so the floor's monster list is not changed
  // while it is being walked.
  std::vector<std::pair<int64_t, bool>> doomed;
  for (const HeadlessMonsterSnapshot* m : w.monstersOnFloor(NightReignRules::kFloorId)) {
    // Owned summons are spared, even when they stand inside the zone.
    if (!m || m->isOwnedSummon()) continue;
    if (!zone.contains(nightReignTileOf(m->worldX), nightReignTileOf(m->worldY))) continue;
    doomed.emplace_back(m->entityId, m->hp > 0);
  }
  for (const auto& [id, alive] : doomed) {
    w.unregisterMonster(id);
    // A monster already dead is unregistered without a despawn event.
    if (!alive) continue;
    EntityDespawnedEvent e;
    e.entityId = id;
    out.push_back(makeEvent(std::move(e)));
  }
  // Loot keys are copied out for the same reason, before any pile is removed.
  std::vector<std::string> piles;
  for (const items::GroundLootSnapshot* g : w.groundLoot.onFloor(NightReignRules::kFloorId))
    if (g && zone.contains(g->tileX, g->tileY)) piles.push_back(g->lootKey);
  for (const std::string& key : piles) {
    auto removed = w.groundLoot.remove(key);
    if (!removed) continue;
    out.push_back(makeEvent(items::lootRemovedEvent({key, removed->floorId, removed->tileX, removed->tileY})));
  }
  return out;
}

SimEvents NightReignAuthority::endRun(HeadlessDungeonState& w, int64_t tierIndex,
                                      const std::optional<std::string>& outcome) {
  // Taking the run out of the map first means it can end only once; a second call finds nothing
  // and returns no events.
  std::optional<NightReignRun> taken = w.nightReign.runs.take(tierIndex);
  if (!taken) return {};
  NightReignRun& run = *taken;
  SimEvents out;
  std::vector<std::string> ids = run.participants.values();
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    // Only players still in the run are told the outcome, because those who fell or left got their
    // result when it happened. Without an outcome the run closes silently, as it does after the
    // victory linger.
    if (outcome) out.push_back(result(run, id, *outcome));
    HeadlessActor* a = w.actorState(id);
    // The dead are not moved here.
    if (!a || a->hp <= 0) continue;
    const RespawnDestination home = RespawnDestinationAuthority::home(a->storyFlags);
    append(out, w.relocateActor(*a, home.floorId, home.x, home.y));
  }
  append(out, clearQuadrant(w, tierIndex));
  return out;
}

// Half the experience step of the player's level, rounded down and never below 1, so a step of
// 1001 gives 500. The level is raised to at least 1 to keep the step index from going negative.
// From ten rebirths on, the grand rebirth rules adjust the amount, and the floor of 1 is applied
// again.
int64_t NightReignAuthority::victoryBonus(const HeadlessDungeonState& w, const HeadlessActor& a) {
  const int64_t level = std::max<int64_t>(1, w.levelOf(a));
  const int64_t step = ProgressCurves::characterStepXp(level - 1);
  int64_t bonus = std::max<int64_t>(1, step / 2);
  if (a.rebirths >= 10) bonus = GrandRebirthRules::applyToExperience(bonus, a.rebirths);
  return std::max<int64_t>(1, bonus);
}

namespace {

SimEvents nightReignTickRun(HeadlessDungeonState& w, int64_t tier, double dt, Rng& rng) {
  using A = NightReignAuthority;
  SimEvents out;
  // The caller has checked that the run exists, so the pointer is used without a test. Each branch
  // below that calls endRun must return at once, because run no longer points at anything valid.
  NightReignRun* run = w.nightReign.runs.find(tier);
  run->elapsedSeconds += dt;
  const NightReignRect zone = NightReignRules::zoneRect(tier);
  // The loop goes over values() rather than the set, since it removes participants along the way.
  for (const std::string& id : run->participants.values()) {
    const HeadlessActor* a = w.actorState(id);
    // An actor gone from the world counts as departed, and no result is sent.
    if (!a) {
      run->participants.remove(id);
      run->departed.add(id);
      continue;
    }
    if (a->hp <= 0) {
      // A fall: the death on this floor costs nothing, the hero wakes at home.
      run->participants.remove(id);
      run->fallen.add(id);
      out.push_back(A::result(*run, id, "fallen"));
      continue;
    }
    // Tested after death, so a dead player is recorded as fallen and not as departed. That matters
    // later: the fallen share in a victory, the departed do not.
    if (a->floorId != NightReignRules::kFloorId || !zone.contains(a->tileX(), a->tileY())) {
      run->participants.remove(id);
      run->departed.add(id);
      out.push_back(A::result(*run, id, "left"));
    }
  }
  if (run->participants.empty()) {
    append(out, A::endRun(w, tier, std::nullopt));
    return out;
  }
  if (run->phase == NightReignRunPhase::victoryLinger) {
    run->phaseSecondsLeft -= dt;
    if (run->phaseSecondsLeft <= 0) {
      append(out, A::endRun(w, tier, std::nullopt));
      return out;
    }
  } else {
    // monstersLeft relies on these id sets, so the dead must be pruned before the wave is judged.
    nightReignPruneDead(w, run->regularEntityIds);
    nightReignPruneDead(w, run->bossEntityIds);
    run->phaseSecondsLeft = std::max(0.0, run->phaseSecondsLeft - dt);
    if (run->monstersLeft() == 0) run->wavesCleared = run->wave;
    if (run->wave < NightReignRules::kTotalWaves) {
      // Clearing a wave early cuts its remaining time, so the next wave comes in this same tick.
      // If no warning has gone out yet, it is sent now with 0 seconds left.
      if (run->monstersLeft() == 0 && run->waveSpawned) run->phaseSecondsLeft = 0;
      if (!run->waveWarned && run->phaseSecondsLeft <= kNightReignWarnSeconds) {
        run->waveWarned = true;
        append(out, nightReignWaveIncoming(*run));
      }
      if (run->phaseSecondsLeft <= 0) {
        // Too many survivors lose the run: if the next wave at its planned size would not fit
        // beside them under kMaxMonsters, the run ends as overrun instead of spawning a reduced
        // wave.
        if (A::waveSize(run->playerCount(), run->wave + 1) + run->monstersLeft() > NightReignRules::kMaxMonsters) {
          append(out, A::endRun(w, tier, std::string("overrun")));
          return out;
        }
        append(out, A::spawnWave(w, *run, rng));
        append(out, A::runEvents(*run));
        run->runEventSeconds = 0;
      }
    } else if (run->monstersLeft() == 0) {
      // The last wave is cleared. The run stays open for the linger time, during which its run
      // events report looting, and the later branch for phaseSecondsLeft closes it.
      run->phase = NightReignRunPhase::victoryLinger;
      run->phaseSecondsLeft = kNightReignLingerSeconds;
      // The full starting roster is used, not the remaining participants, so that the fallen are
      // reached too.
      std::vector<std::string> roster = run->roster;
      std::sort(roster.begin(), roster.end());
      for (const std::string& id : roster) {
        const HeadlessActor* a = w.actorState(id);
        // A player who walked out of the fight earns no share of its end;
        // the fallen fought to the last and do.
        if (!a || nightReignIsBot(w, id) || run->departed.contains(id)) continue;
        const int64_t bonus = A::victoryBonus(w, *a);
        append(out, w.grantExperience(id, bonus, bonus));
        out.push_back(A::result(*run, id, "victory", bonus));
      }
    } else if (run->phaseSecondsLeft <= 0) {
      // Running out of time loses the run only in the last wave. In earlier waves it brings on the
      // next one.
      append(out, A::endRun(w, tier, std::string("timeout")));
      return out;
    }
  }
  // The hunt refreshes every two seconds. A run whose clock began at 1.5 gets its first refresh
  // after half a second.
  run->huntSeconds += dt;
  const bool refresh = run->huntSeconds >= 2;
  if (refresh) run->huntSeconds = 0;
  A::hunt(w, *run, refresh);
  run->runEventSeconds += dt;
  if (run->runEventSeconds >= 1) {
    run->runEventSeconds = 0;
    append(out, A::runEvents(*run));
  }
  run->markerSeconds += dt;
  if (run->markerSeconds >= 2) {
    run->markerSeconds = 0;
    out.push_back(nightReignMarkers(w, *run));
  }
  return out;
}

// The status goes out while the event is near, once per shown second and on
// every phase change; the change back to idle is told once.
SimEvents nightReignBroadcast(NightReignWorldState& s, const NightReignScheduleState& sched) {
  // Back in idle the remembered second is dropped, so the next countdown starts fresh.
  if (sched.phase == NightReignPhase::idle) {
    if (s.lastBroadcastPhase == NightReignPhase::idle) return {};
    s.lastBroadcastPhase = NightReignPhase::idle;
    s.lastBroadcastSecond.reset();
    return {nightReignStatusEvent(s, sched)};
  }
  // Rounded up to the second shown to players: 14.2 seconds left counts as 15. Several ticks
  // within that second send one status.
  const auto second = static_cast<int64_t>(std::ceil(sched.secondsUntilStart));
  if (s.lastBroadcastPhase == sched.phase && s.lastBroadcastSecond == second) return {};
  s.lastBroadcastPhase = sched.phase;
  s.lastBroadcastSecond = second;
  return {nightReignStatusEvent(s, sched)};
}

}  // namespace

SimEvents NightReignAuthority::tick(HeadlessDungeonState& w, double dt) {
  NightReignWorldState& s = w.nightReign;
  const int64_t now = w.utcNowMs();
  SimEvents out;
  NightReignScheduleState sched = schedule(s, now);
  // armedStartMs was set before this tick, so a start time that passed between two ticks is still
  // caught, even if the schedule already points at the next event. It is moved on to the next
  // start only after this check.
  if (s.armedStartMs && now >= *s.armedStartMs) {
    append(out, start(w, w.random));
    sched = schedule(s, now);
  }
  s.armedStartMs = sched.startsAtMs;
  append(out, nightReignBroadcast(s, sched));
  // A run can end during its own step, so the loop uses the list of keys and checks that each tier
  // is still there.
  for (int64_t tier : s.runs.keys())
    if (s.runs.contains(tier)) append(out, nightReignTickRun(w, tier, dt, w.random));
  // Gold a sheet says the event holds but this world never took (it was
  // stopped after the enlistment) is owed back.
  for (const auto& [id, a] : w.actors) {
    if (a.nightReignGoldHeld <= 0) continue;
    const NightReignEnlistment* en = s.enlistments.find(id);
    const int64_t* owed = s.pendingRefunds.find(id);
    // Only the part that neither an enlistment nor a parked refund explains is lost. A sheet
    // holding 500 with no enlistment parks 500; on the next tick the parked 500 covers it, so
    // nothing is added twice.
    const int64_t lost = a.nightReignGoldHeld - (en ? en->feePaid : 0) - (owed ? *owed : 0);
    if (lost > 0) s.pendingRefunds[id] += lost;
  }
  if (!s.pendingRefunds.empty()) {
    for (const std::string& id : s.pendingRefunds.keys()) {
      const HeadlessActor* a = w.actorState(id);
      if (!a || !a->ready) continue;
      // The entry leaves the map before it is paid, so it cannot be paid again. Players not ready
      // keep theirs for a later tick.
      const int64_t amount = *s.pendingRefunds.take(id);
      append(out, refund(w, id, amount));
    }
  }
  return out;
}

}  // namespace vorthune
