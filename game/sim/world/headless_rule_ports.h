#pragma once
// What the hit, heal and tick rules of the world model ask of rule sets that
// are not built into it: unique-item passives, forge rites, death
// consequences, activities, seasons and the level cap. (The forge's rites
// are asked of the forge port in force, `BuildForgePort`.) Every hook is optional; an
// empty one answers neutrally (no bonus, no block, no events), so a world
// model runs without them and tests install only what they look at.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/combat/death_consequences.h"
#include "sim/progression/outfit_ledger.h"
#include "sim/progression/unique_weapon_ability.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct CrowdControlModifiers;

struct HeadlessRulePorts {
  using Events = std::vector<SimEventPtr>;
  using ActorPercent = std::function<double(const HeadlessActor&)>;

  // Unique-item passives.
  ActorPercent sharedFateRedirectPercent;   // none: 0
  ActorPercent sharedFateTakenPercent;      // none: 50
  ActorPercent damageToManaBonusPercent;    // none: 0
  ActorPercent rebirthCooldownSeconds;      // none: 0 (no rebirth)
  ActorPercent rebirthHealPercent;          // none: 0
  ActorPercent rebirthImmunitySeconds;      // none: 0
  ActorPercent hpRegenSpeedPercent;         // none: 0
  ActorPercent manaRegenSpeedPercent;       // none: 0
  // Healing received after the unique and rite cuts (none: unchanged).
  std::function<int64_t(const HeadlessActor&, int64_t)> scaleHealingReceived;
  // A mitigated hit after the worn uniques and wings (none: unchanged).
  std::function<int64_t(const HeadlessActor&, int64_t)> scaleDamageReceived;
  // The worn necklace's flat regeneration share of max HP and mana a tick
  // (none: 0).
  ActorPercent necklaceRegenPercent;
  // The mana of one regeneration tick after the rites (a Well adds, a
  // drought cuts), and a monster's heal after a drought (none: unchanged).
  std::function<int64_t(const HeadlessActor&, int64_t gain)> manaRegenTick;
  std::function<int64_t(int64_t entityId, int64_t amount)> cutMonsterHeal;
  // A potion's mana after a drought (none: unchanged).
  std::function<int64_t(const HeadlessActor&, int64_t gain)> cutManaGain;

  std::function<LastStandValues(const HeadlessActor&)> lastStand;
  // The worn uniques' and rites' cut of crowd control on a player and the
  // longer protection after it (none: neither).
  std::function<CrowdControlModifiers(const HeadlessActor&)> crowdControl;

  // A player's death: the marker first, then the consequences, then the
  // activity rules (arena, event runs).
  std::function<Events(HeadlessDungeonState&, HeadlessActor&)> recordDeathMarker;
  std::function<Events(HeadlessDungeonState&, HeadlessActor&, const std::optional<std::string>& killerId)>
      applyNormalPlayerDeath;
  std::function<Events(HeadlessDungeonState&, HeadlessActor&)> applyLethalHitActivities;
  // What the marker and the consequences ask of their neighbours (arena,
  // rites, reputation, rebirths): kept here, where the two hooks read it
  // (installDeathRules sets it with them).
  const DeathRules* death = nullptr;
  // A player's hit on another player (reputation, outfit, soulbind).
  std::function<Events(HeadlessDungeonState&, HeadlessActor& source, bool died, const std::string& victimId)>
      notePlayerStrike;
  // What a fight adds to a player's outfit counters (thorns reflected, life
  // and mana leeched): the amounts actually dealt or restored.
  std::function<void(HeadlessDungeonState&, const std::string& actorId, OutfitStat stat, int64_t amount)>
      creditOutfitStat;

  // Seasonal spawn nodes: whether a node's event is active (none: every event is).
  std::function<bool(const std::optional<std::string>& eventId)> spawnEventInSeason;
};

}  // namespace vorthune
