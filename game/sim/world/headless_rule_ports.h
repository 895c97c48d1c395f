#pragma once
// What the hit, heal and tick rules of the world model ask of rule sets that
// are not built into it: unique-item passives, forge rites, death
// consequences, activities, seasons and the level cap. (The forge's rites
// are asked of the forge port in force, `BuildForgePort`.) Every hook is optional; an
// empty one answers neutrally (no bonus, no block, no events), so a world
// model runs without them and tests install only what they look at.
#include <cstdint>
#include <functional>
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

// What the worn uniques and the forged rites make of what a body receives.
// Every world answers it the same way (the worn items and the world's rites
// decide), so it is one object a filler cannot leave a method out of.
class VitalRules {
 public:
  virtual ~VitalRules() = default;
  // Healing received after the unique and rite cuts.
  virtual int64_t scaleHealingReceived(const HeadlessActor& a, int64_t amount) = 0;
  // A mitigated hit after the worn uniques and wings.
  virtual int64_t scaleDamageReceived(const HeadlessActor& a, int64_t amount) = 0;
  // The mana of one regeneration tick after the rites (a Well adds, a
  // drought cuts), a monster's heal and a potion's mana after a drought.
  virtual int64_t manaRegenTick(const HeadlessActor& a, int64_t gain) = 0;
  virtual int64_t cutMonsterHeal(int64_t entityId, int64_t amount) = 0;
  virtual int64_t cutManaGain(const HeadlessActor& a, int64_t gain) = 0;
  virtual LastStandValues lastStand(const HeadlessActor& a) = 0;
  // The worn uniques' cut of crowd control on a player and the longer
  // protection after it.
  virtual CrowdControlModifiers crowdControl(const HeadlessActor& a) = 0;
};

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
  // The worn necklace's flat regeneration share of max HP and mana a tick
  // (none: 0).
  ActorPercent necklaceRegenPercent;
  // What the worn uniques and rites make of heals, hits, mana and crowd
  // control on a body (none: everything unchanged, no last stand).
  VitalRules* vitals = nullptr;

  // What a player's death marker and its consequences ask of their
  // neighbours (arena, rites, reputation, rebirths); none: a death writes no
  // marker and costs nothing (installDeathRules sets it).
  const DeathRules* death = nullptr;
  // A player's hit on another player (reputation, outfit, soulbind).
  std::function<Events(HeadlessDungeonState&, HeadlessActor& source, bool died, const std::string& victimId)>
      notePlayerStrike;
  // What a fight adds to a player's outfit counters (thorns reflected, life
  // and mana leeched): the amounts actually dealt or restored.
  std::function<void(HeadlessDungeonState&, const std::string& actorId, OutfitStat stat, int64_t amount)>
      creditOutfitStat;
};

}  // namespace vorthune
