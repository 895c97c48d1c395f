#pragma once
// Monster special spells: who casts what and when, summons with their limits
// and orphan clean-up, spells in flight, the landing on players (impact,
// damage over time, slow, stun, snare) and the damage-over-time ticks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imports/monster_services.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class CombatAuthorityPortsBase;
class MonsterSpellSeam;
class Rng;
struct HeadlessMonsterSnapshot;
using SimEvents = std::vector<SimEventPtr>;

struct MonsterStunImmunity {
  // The stun seconds (when positive) plus 4.
  static double armFor(double stunSeconds) { return (stunSeconds > 0 ? stunSeconds : 0) + 4; }
};

struct MonsterSpellRotation {
  // None for none; a one-element list without a draw; else one draw.
  static std::optional<int64_t> pick(const std::vector<int64_t>& list, Rng& rng);
  // Tries each candidate once, in random order, until one succeeds.
  static std::optional<int64_t> castFirstSuccessful(const std::vector<int64_t>& candidates, Rng& rng,
                                                    const std::function<bool(int64_t)>& attempt);
};

struct MonsterSpecialSpellAuthority {
  // `watchedFloors`: sorted floor ids with at least one actor. Without
  // `mayHaveCasters` (the caller knows no record has special spells) only
  // the spells already cast land.
  static SimEvents tick(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports, MonsterSpellSeam& seam,
                        const std::vector<int64_t>& watchedFloors, Rng& rng, double dt, bool mayHaveCasters = true);
  static bool canCast(HeadlessDungeonState& s, MonsterSpellSeam& seam, const HeadlessMonsterSnapshot& m,
                      const HeadlessActor& target, const MonsterSpellDefinition& spell);
  static SimEvents cast(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports, MonsterSpellSeam& seam,
                        int64_t monsterId, const std::string& targetId, const MonsterSpellDefinition& spell, Rng& rng);

  // Summons.
  static SimEvents castSummon(HeadlessDungeonState& s, int64_t casterId, const std::string& targetId,
                              const MonsterSpellSummon& summon);
  static std::vector<std::pair<int64_t, int64_t>> summonTiles(const HeadlessDungeonState& s, int64_t n, int64_t floorId,
                                                              int64_t x, int64_t y);
  static int64_t summonBudget(HeadlessDungeonState& s, int64_t casterId, const MonsterSpellSummon& summon);
  static SimEvents despawnOrphanedMinions(HeadlessDungeonState& s);

  // Landing.
  static SimEvents land(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports, MonsterSpellSeam& seam,
                        const HeadlessMonsterSnapshot& caster, const MonsterSpellDefinition& spell, int64_t tileX,
                        int64_t tileY, const std::string& targetId, Rng& rng);
  static std::vector<std::string> victimsFor(HeadlessDungeonState& s, MonsterSpellSeam& seam,
                                             const HeadlessMonsterSnapshot& caster,
                                             const MonsterSpellDefinition& spell, int64_t tileX, int64_t tileY,
                                             const std::string& targetId);
  static SimEvents applyToActor(HeadlessDungeonState& s, CombatAuthorityPortsBase& ports,
                                const HeadlessMonsterSnapshot& caster, const std::string& actorId,
                                const MonsterSpellDefinition& spell, Rng& rng);

  // Damage over time: run once per step by the periodic-effect tick.
  static SimEvents tickDots(HeadlessDungeonState& s, double dt);
};

}  // namespace vorthune
