#pragma once
// The port members of headless_dungeon_state.h, described for the wiring check
// (core/port_walk.h). A member added to a described struct goes into its list
// here too: the check's build stops on a struct it does not list in full.
#include <boost/describe/class.hpp>

#include "sim/spells/spell_world_state_describe.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// Its hooks only: the world is no aggregate, so a new hook is added here by
// hand (the port-record check names one that is not). Its parts are.
BOOST_DESCRIBE_STRUCT(HeadlessDungeonState, (), (protectsFromOpenWorldPvp))
BOOST_DESCRIBE_STRUCT(WorldCombatPart, (),
                      (outfitLedger, monsterHitCredit, combatSheets, actorUniqueBleeds, monsterUniqueBleeds, summons,
                       spells, damagedThisTick, rebirthReadyAt, uniqueAccessoryProcs, combatSheetRevision,
                       pendingDoorEvents, pendingDeathEvents, pendingDespawnEvents, pendingCombatStatusEvents,
                       pendingStunProtectionEvents, pendingEotEndEvents, pendingUniqueProcEvents,
                       pendingOverhealShieldEvents))
BOOST_DESCRIBE_STRUCT(WorldHuntPart, (),
                      (autoAcceptPartyInviteIds, autoHuntSessions, autoHuntAsleepIds, isAsleepInAutoHunt))
BOOST_DESCRIBE_STRUCT(WorldLootPart, (),
                      (lootSweepAccumulator, playerDroppedLootKeys, lootOwnershipEnds, nextLootNumber,
                       bossContributions, bossChests, bossSummonRecords, rollForgeRecipeDrops, rollForgeSkinUnlocks,
                       deathLootDropped, nextBossChestNumber, groundLoot,
                       parkedLootFilters))
BOOST_DESCRIBE_STRUCT(WorldMonsterPart, (),
                      (wardBlocksMonster, questMasters, bootstrappedSpawnFloors, pendingSpawnNodeRespawns,
                       spawnNodeOccupants, outOfSeasonSweepAccumulator, instanceBossEntityIds, monsterWorldRestored,
                       monsters, pendingMonsterRangedImpacts, monsterDeathSeenAt, deadMonsterSweepAccumulator,
                       monsterHealRuntimes, monsterSpecialSpellRuntimes, pendingMonsterSpecialImpacts,
                       monsterSpellSummons, monsterDots, spawnNodesByFloor, wildSpawns, liveMonstersRegistered))
BOOST_DESCRIBE_STRUCT(WorldTeleportPart, (), (parties, friendPresenceFor, friendTeleportRequests))

}  // namespace vorthune
