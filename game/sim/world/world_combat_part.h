#pragma once
// The world model's combat bookkeeping: hit credit, combat sheets, unique
// procs and bleeds, summons, spells in flight and the events the ticks queue
// for the step. HeadlessDungeonState holds it; the rules reach it through
// the state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/monsters/monster_world_records.h"
#include "sim/progression/combat_sheet.h"
#include "sim/progression/outfit_ledger.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/spells/spell_world_state.h"
#include "sim/world/world_state_fwd.h"

namespace vorthune {

struct WorldCombatPart {
  // Each side's protection as a hit already read it (isActorProtected of
  // its record): the tile tests are the costly part, and one hit asks them
  // several times. The hooks are asked as the call above asks them.
  struct KnownProtection {
    bool attacker = false;
    bool victim = false;
  };
  struct HealOptions {
    double overhealShieldSeconds = 10.0;
    bool overhealToShield = false;
    std::optional<std::string> sourceActorId;
  };

  // Outfits earned but not yet reported and open-world engagements; an
  // actor's entries go when it leaves the world.
  OutfitAchievementLedger outfitLedger;
  MonsterHitCredit monsterHitCredit;
  // Written through setCombatSheet (which counts the revision).
  InsertionOrderedMap<std::string, CombatSheetSnapshot> combatSheets;
  // Unique-weapon bleeding, started by the attack rules, run by the tick of
  // effects over time.
  InsertionOrderedMap<std::string, UniqueBleedingState> actorUniqueBleeds;
  InsertionOrderedMap<int64_t, UniqueBleedingState> monsterUniqueBleeds;
  // Owner actor id -> the entity id of its summon.
  InsertionOrderedMap<std::string, int64_t> summons;
  // Pending spell impacts, taunts, traps and zones (sim/spells/).
  SpellWorldState spells;

  // Damage monsters took in the current combat tick.
  int64_t damagedThisTick = 0;
  // Unique rebirth cooldowns by account key (world seconds when ready).
  InsertionOrderedMap<std::string, double> rebirthReadyAt;
  // Last Stand buffs and cooldowns (and the other unique accessory timers).
  UniqueAccessoryProcState uniqueAccessoryProcs;

  // Bumped by every setCombatSheet: what read a sheet (or its address) knows
  // when to read it again.
  uint64_t combatSheetRevision = 0;

  SimEvents pendingDoorEvents;
  SimEvents pendingDeathEvents;
  SimEvents pendingDespawnEvents;
  SimEvents pendingCombatStatusEvents;
  SimEvents pendingStunProtectionEvents;
  SimEvents pendingEotEndEvents;
  SimEvents pendingUniqueProcEvents;
  SimEvents pendingOverhealShieldEvents;
};

}  // namespace vorthune
