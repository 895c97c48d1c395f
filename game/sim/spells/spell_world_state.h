#pragma once
// What the spell rules keep in the world model between intents and ticks:
// the queue of pending spell impacts, the taunt table, the final traps, the
// burning zones and thorns tiles, and the unique-item answers the gate asks.
// Plain data; the rules that change it live beside it in sim/spells/.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/intent_combat.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/world/tile_overlay_map.h"

namespace vorthune {

// One planned hop of a chain spell: a monster or a player.
struct ChainLightningHop {
  std::optional<int64_t> entityId;
  std::optional<std::string> targetActorId;
  friend bool operator==(const ChainLightningHop&, const ChainLightningHop&) = default;
};

// One queued impact: a delayed hit, a repeat, or the hops of a chain.
struct PendingGroundSlamImpact {
  CastSpellIntent intent;
  double secondsLeft = 0;
  int64_t repeatsLeft = 0;
  double repeatIntervalSeconds = 0;
  std::optional<std::vector<ChainLightningHop>> chainHops;
  double hopIntervalSeconds = 0;
  size_t nextHopIndex = 0;
};

// The pending impacts in the order they were queued. The tick that resolves
// them is SpellImpactTick (sim/spells/spell_ticks.h).
class GroundSlamAuthority {
 public:
  static constexpr double kChainFirstDelaySeconds = 0.07;
  static constexpr double kChainHopIntervalSeconds = 0.17;

  void queue(const CastSpellIntent& intent, double delaySeconds);
  void queueRepeating(const CastSpellIntent& intent, int64_t repeats, double intervalSeconds, double firstDelaySeconds);
  void queueChainLightning(const CastSpellIntent& intent, const std::vector<ChainLightningHop>& hops);
  bool empty() const { return pending.empty(); }

  std::vector<PendingGroundSlamImpact> pending;
};

// A monster's forced target: who taunted it and for how long.
struct ChallengeTauntState {
  std::string taunterActorId;
  double secondsLeft = 0;
};

// A final trap on the ground; charges are counted per victim key
// ("monster:<id>" or "actor:<id>"), each 0..20.
struct FinalTrapState {
  std::string actorId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t radiusTiles = 0;
  double secondsLeft = 0;
  int64_t armorPenetration = 0;
  InsertionOrderedMap<std::string, int64_t> charges;
  int64_t topCharges() const {
    int64_t top = 0;
    for (const auto& [key, n] : charges) top = n > top ? n : top;
    return top;
  }
};

// A burning-ground zone of one owner: a square of tiles that hurts the
// owner's enemies at a fixed interval for a fixed number of ticks.
struct ScorchingEarthZone {
  int64_t floorId = 0;
  int64_t centerTileX = 0;
  int64_t centerTileY = 0;
  int64_t radiusTiles = 0;
  double remainingSeconds = 0;
  double tickAccum = 0;
  int64_t ticksDelivered = 0;
  // Ticks that hurt each target ("actor:<id>", "monster:<id>"); scorching
  // earth stuns on a target's fifth.
  InsertionOrderedMap<std::string, int64_t> hitCounts;
  int64_t damagePerTick = 0;
  std::string ownerActorId;
  int64_t spellId = 0;
  std::string element = "physical";
  int64_t manaRestorePercent = 0;
  bool manaDrain = false;
};

// One tile of Force of Nature's thorns.
struct ThornsOverlayTile {
  double remainingSeconds = 0;
  int64_t damage = 0;
  std::string ownerActorId;
};

struct SpellWorldState {
  GroundSlamAuthority impacts;
  // Monster entity id -> its taunt.
  InsertionOrderedMap<int64_t, ChallengeTauntState> taunts;
  // Owner actor id -> its trap.
  InsertionOrderedMap<std::string, FinalTrapState> finalTraps;
  // Owner actor id -> its zone.
  InsertionOrderedMap<std::string, ScorchingEarthZone> groundZones;
  // Thorns by tile; every tile pulses on one shared timer.
  TileOverlayMap<ThornsOverlayTile> thorns;
  double thornsTickTimer = 0;
  // The worn uniques as the casts read them (none: no abilities, no cuts).
  const SpellUniqueRules* uniques = nullptr;
};

}  // namespace vorthune
