/*
 * Carries cooldowns in both directions between a character's saved ready times and the timers that
 * enforce them. Restoring compares each saved time with the UTC clock and raises the matching
 * timer, which may belong to the world, its accessory procs or the forge's rites. Reporting reads
 * the same timers through one lookup and builds an event for each that still runs. Restore before
 * reporting, or the events miss what the save brings back.
 */
#include "sim/character_build/unique_passive_cooldowns.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "sim/character_build/unique_item_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The order here is the order of the events. Both overloads of activeEventsFor walk this list, so
// a passive left out of it is never reported.
constexpr UniquePassiveCooldown kAllPassives[] = {
    UniquePassiveCooldown::rebirth,     UniquePassiveCooldown::lastStand, UniquePassiveCooldown::staticCharge,
    UniquePassiveCooldown::spellMirror, UniquePassiveCooldown::bulwark,   UniquePassiveCooldown::manaRebound};

// {remaining, full length} of one passive's cooldown; the full length is
// what the worn gear gives it (0 when the gear says nothing).
std::pair<double, double> cooldownOf(const HeadlessDungeonState& world, const HeadlessActor& a,
                                     const CombatWorldState* combat, UniquePassiveCooldown p) {
  // Rebirth and last stand are kept under the account key, while the static recharge below is
  // looked up by actor id.
  const std::string key = UniqueItemRules::accountKey(a);
  switch (p) {
    case UniquePassiveCooldown::rebirth: {
      // The world keeps it as the world time it is ready at.
      const double* readyAt = world.rebirthReadyAt.find(key);
      // Ready at 500 with the world at 470 leaves 30 seconds; a time already passed gives a
      // negative value, which activeEventsFor skips.
      const double total = world.rules.rebirthCooldownSeconds ? world.rules.rebirthCooldownSeconds(a) : 0;
      return {readyAt ? *readyAt - world.worldSeconds : 0, total};
    }
    case UniquePassiveCooldown::lastStand:
      return {world.uniqueAccessoryProcs.lastStandCooldownRemaining(key),
              world.rules.vitals ? world.rules.vitals->lastStand(a).cooldownSeconds : 0};
    case UniquePassiveCooldown::staticCharge: {
      const double* left = combat ? combat->staticRecharge.find(a.id) : nullptr;
      return {left ? *left : 0, left ? UniqueItemRules::staticRechargeSecondsForActor(a) : 0};
    }
    // Spell mirror, bulwark and mana rebound are timed by the rites; without rites they read as
    // not running.
    default: {
      ForgeRites* rites = BuildForgePort::current().rites;
      return rites ? rites->riteCooldown(a, p) : std::pair<double, double>{0, 0};
    }
  }
}

}  // namespace

UniquePassiveCooldowns::Restored UniquePassiveCooldowns::restoreSaved(HeadlessDungeonState& world, HeadlessActor& a) {
  return restoreSaved(world, a, world.utcNowMs());
}

UniquePassiveCooldowns::Restored UniquePassiveCooldowns::restoreSaved(HeadlessDungeonState& world, HeadlessActor& a,
                                                                      int64_t nowMs) {
  Restored out;
  if (a.passiveCooldownReadyAt.empty()) return out;
  const std::string key = UniqueItemRules::accountKey(a);
  // Names are gathered first and erased after the loop, so the map does not change while it is
  // being walked.
  std::vector<std::string> dropped;
  for (const auto& [name, readyAt] : a.passiveCooldownReadyAt) {
    const std::optional<UniquePassiveCooldown> p = unique_passive_cooldown::tryParse(name);
    // A name that no longer parses is left in the map, not dropped.
    if (!p || !unique_passive_cooldown::persistent(*p)) continue;
    const int64_t leftMs = readyAt.epochMs() - nowMs;
    // Exactly 3,600,000 ms left is still restored; 0 or 3,600,001 is dropped.
    if (leftMs <= 0 || leftMs > kMaxRestoredMs) {
      dropped.push_back(name);
      continue;
    }
    const double r = double(leftMs) / 1000;
    switch (*p) {
      case UniquePassiveCooldown::rebirth: {
        // The wall-clock remainder is moved onto the world's own clock: 45.5 s left at world
        // second 1000 gives 1045.5. A timer at 1030 is raised to that, one at 1050 stays.
        const double at = world.worldSeconds + r;
        if (const double* running = world.rebirthReadyAt.find(key); !running || *running < at)
          world.rebirthReadyAt.set(key, at);
        break;
      }
      case UniquePassiveCooldown::lastStand: world.uniqueAccessoryProcs.raiseLastStandCooldown(key, r); break;
      // Its timer lives with the forge's rites; a world without them keeps
      // the entry saved.
      case UniquePassiveCooldown::manaRebound: {
        ForgeRites* rites = BuildForgePort::current().rites;
        if (!rites) continue;
        rites->restoreManaReboundCooldown(a, r);
        break;
      }
      // The others keep no timer the world could raise: the entry stays saved.
      default: continue;
    }
    // The `continue`s in the switch belong to the loop and skip this line. Rebirth gets here even
    // when a longer timer was kept. The saved entry stays in the map, where activeEventsFor reads
    // its ready time.
    out.running.push_back(*p);
  }
  for (const std::string& name : dropped) a.passiveCooldownReadyAt.erase(name);
  out.droppedAny = !dropped.empty();
  return out;
}

SimEvents UniquePassiveCooldowns::activeEventsFor(const HeadlessDungeonState& world, const HeadlessActor& a,
                                                  const CombatWorldState* combat) {
  return activeEventsFor(world, a, combat, {std::begin(kAllPassives), std::end(kAllPassives)});
}

SimEvents UniquePassiveCooldowns::activeEventsFor(const HeadlessDungeonState& world, const HeadlessActor& a,
                                                  const CombatWorldState* combat,
                                                  const std::vector<UniquePassiveCooldown>& only) {
  SimEvents out;
  for (UniquePassiveCooldown p : kAllPassives) {
    // Filtering the fixed list means duplicates or another order in `only` change nothing.
    if (std::find(only.begin(), only.end(), p) == only.end()) continue;
    const auto [remaining, total] = cooldownOf(world, a, combat, p);
    if (!(remaining > 0)) continue;
    UniquePassiveCooldownEvent e;
    e.actorId = a.id;
    e.passive = std::string(unique_passive_cooldown::key(p));
    e.remainingSeconds = remaining;
    // Drawn against the gear's length, or what is left when that is longer.
    e.totalSeconds = std::max(total, remaining);
    // Needs e.passive set first, as it is the key into the saved map; a cooldown without a saved
    // entry leaves readyAt at its default.
    if (const auto* readyAt = a.passiveCooldownReadyAt.find(e.passive)) e.readyAt = *readyAt;
    out.push_back(makeEvent(std::move(e)));
  }
  return out;
}

}  // namespace vorthune
