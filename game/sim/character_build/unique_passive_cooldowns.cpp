#include "sim/character_build/unique_passive_cooldowns.h"

#include <algorithm>
#include <string>
#include <vector>

#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// The full length the HUD draws the restored cooldown against: the worn
// gear's own, or what is left when the gear says less (or nothing).
double restoredTotal(const HeadlessDungeonState& world, const HeadlessActor& a, UniquePassiveCooldown p,
                     double remaining) {
  double total = 0;
  if (p == UniquePassiveCooldown::rebirth && world.rules.rebirthCooldownSeconds)
    total = world.rules.rebirthCooldownSeconds(a);
  if (p == UniquePassiveCooldown::lastStand && world.rules.lastStand) total = world.rules.lastStand(a).cooldownSeconds;
  return std::max(total, remaining);
}

}  // namespace

bool UniquePassiveCooldowns::restoreSaved(HeadlessDungeonState& world, HeadlessActor& a) {
  return restoreSaved(world, a, world.utcNowMs());
}

bool UniquePassiveCooldowns::restoreSaved(HeadlessDungeonState& world, HeadlessActor& a, int64_t nowMs) {
  if (a.passiveCooldownReadyAt.empty()) return false;
  const std::string key = UniqueItemRules::accountKey(a);
  std::vector<std::string> dropped;
  for (const auto& [name, readyAt] : a.passiveCooldownReadyAt) {
    const std::optional<UniquePassiveCooldown> p = unique_passive_cooldown::tryParse(name);
    if (!p || !unique_passive_cooldown::persistent(*p)) continue;
    const int64_t leftMs = readyAt.epochMs() - nowMs;
    if (leftMs <= 0 || leftMs > kMaxRestoredMs) {
      dropped.push_back(name);
      continue;
    }
    const double r = double(leftMs) / 1000;
    double manaReboundTotal = 0;
    switch (*p) {
      case UniquePassiveCooldown::rebirth: {
        // The world keeps the rebirth's as the world time it is ready at.
        const double at = world.worldSeconds + r;
        if (const double* running = world.rebirthReadyAt.find(key); !running || *running < at)
          world.rebirthReadyAt.set(key, at);
        break;
      }
      case UniquePassiveCooldown::lastStand: world.uniqueAccessoryProcs.raiseLastStandCooldown(key, r); break;
      // Its timer lives with the forge's rites; a world without them keeps
      // the entry saved.
      case UniquePassiveCooldown::manaRebound: {
        const auto& restore = BuildForgePort::current().restoreManaReboundCooldown;
        if (!restore) continue;
        manaReboundTotal = restore(a, r);
        break;
      }
      // The others keep no timer the world could raise: the entry stays saved.
      default: continue;
    }
    UniquePassiveCooldownEvent e;
    e.actorId = a.id;
    e.passive = name;
    e.remainingSeconds = r;
    e.totalSeconds = std::max(restoredTotal(world, a, *p, r), manaReboundTotal);
    e.readyAt = readyAt;
    world.pendingUniqueProcEvents.push_back(makeEvent(std::move(e)));
  }
  for (const std::string& name : dropped) a.passiveCooldownReadyAt.erase(name);
  return !dropped.empty();
}

}  // namespace vorthune
