#pragma once
// The port members of headless_dungeon_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/spells/spell_world_state_describe.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// The world holds no hook of its own (the port-record check names one that
// a change adds); its parts are described in full.
BOOST_DESCRIBE_STRUCT(WorldCombatPart, (),
                      (outfitLedger, monsterHitCredit, combatSheets, actorUniqueBleeds, monsterUniqueBleeds, summons,
                       spells, damagedThisTick, rebirthReadyAt, uniqueAccessoryProcs, combatSheetRevision,
                       pendingDoorEvents, pendingDeathEvents, pendingDespawnEvents, pendingCombatStatusEvents,
                       pendingStunProtectionEvents, pendingEotEndEvents, pendingUniqueProcEvents,
                       pendingOverhealShieldEvents))
BOOST_DESCRIBE_STRUCT(WorldHuntPart, (),
                      (autoAcceptPartyInviteIds, autoHuntSessions, autoHuntAsleepIds, huntsAsleepAtOnce))
BOOST_DESCRIBE_STRUCT(WorldLootPart, (),
                      (lootSweepAccumulator, playerDroppedLootKeys, lootOwnershipEnds, nextLootNumber,
                       bossContributions, bossChests, bossSummonRecords, rollForgeRecipeDrops, rollForgeSkinUnlocks,
                       deathLootDropped, nextBossChestNumber, groundLoot,
                       parkedLootFilters))
BOOST_DESCRIBE_STRUCT(WorldMonsterPart, (),
                      (wardRings, questMasters, bootstrappedSpawnFloors, pendingSpawnNodeRespawns, spawnNodeOccupants,
                       outOfSeasonSweepAccumulator, instanceBossEntityIds, monsterWorldRestored, monsters,
                       pendingMonsterRangedImpacts, monsterDeathSeenAt, deadMonsterSweepAccumulator,
                       monsterHealRuntimes, monsterSpecialSpellRuntimes, pendingMonsterSpecialImpacts,
                       monsterSpellSummons, monsterDots, spawnNodesByFloor, wildSpawns, liveMonstersRegistered))
BOOST_DESCRIBE_STRUCT(WorldTeleportPart, (), (parties, friendPresenceFor, friendTeleportRequests))

}  // namespace vorthune
