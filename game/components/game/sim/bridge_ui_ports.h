#pragma once
// What the event dispatch reaches beyond the character and the creatures:
// the process-wide state objects of the HUD and the panels, the client spell
// presentation, and the world. Each call of the HUD and panels has a neutral
// default (the panel is not there), so the bridge runs before their
// subsystems exist; the owners override what they serve.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "components/game/sim/net_instance_open.h"

namespace vorthune {

struct SpellCastEvent;
struct ActorHealedEvent;
struct MonsterRangedCastEvent;
struct MoveStartedEvent;
struct ActorJoinedEvent;
struct NpcSnapshotEvent;
struct QuestRewardEvent;
struct HolyForgeRiteEvent;
struct DeathMarker;
class NightReignEventSink;

// One NPC the world presents; the bridge hands it the NPC's snapshots.
class BridgeNpcProxy {
 public:
  virtual ~BridgeNpcProxy() = default;
  virtual std::string npcId() const = 0;
  virtual void applySnapshot(const NpcSnapshotEvent& e) = 0;
  // The world found the player out of talk range of this NPC: the hero
  // walks on to it and asks again. False when this talk walked on already
  // (or no one can walk): the refusal is then the player's to read.
  virtual bool walkOnToTalk() = 0;
};

// The HUD's and panels' state objects, and the client's spell presentation.
class BridgeUi {
 public:
  virtual ~BridgeUi() = default;

  // A state object that takes the event whole by its own rules (guild,
  // party, trade, inspect, chat, boss chests, altars, the voyage panel, the
  // action bar, the PvP notice, passive cooldowns, rite stacks, the skill
  // tree, the combat display, the stash, the forge and salvage panels).
  // Gives the text the row then shows, when the state's rule makes one.
  virtual std::optional<std::string> applyToState(const SimEvent&) { return std::nullopt; }
  virtual void applyNightReignEvent(const SimEvent&, NightReignEventSink&) {}

  // Arena, dungeon timer, quest board cooldowns, rebirth rewards.
  virtual bool arenaTimerShown() const { return false; }
  // None hides the timer.
  virtual void setArenaTimerSeconds(std::optional<double>) {}
  virtual void leaveArenaPvp() {}
  virtual void forceArenaPvp() {}
  virtual void arenaCooldownCleared() {}
  virtual void arenaStartRejected(const std::string& /*reason*/, std::optional<double> /*cooldownSeconds*/) {}
  virtual void showArenaVictory(int64_t /*experience*/, int64_t /*gold*/, int64_t /*gemItemClassId*/) {}
  virtual void setDungeonTimer(std::optional<double>) {}
  virtual void clearQuestCooldowns() {}
  virtual void setQuestCooldownRemaining(const std::string& /*giver*/, double /*seconds*/) {}
  // The text of an activity the world refused for its giver's cooldown (the
  // board the player looks at is told the seconds left); none: no text.
  virtual std::optional<std::string> activityCooldownRefusal() { return std::nullopt; }
  virtual void queueRebirthReward(int64_t) {}
  virtual void showClassUnlock(const std::string& /*hunterClassId*/) {}
  // A quest handed in by the local player whose reward the hero took.
  virtual void showQuestReward(const QuestRewardEvent&) {}

  // Catalogue answers the rows need (quests, quest masters, activities).
  virtual bool questRequiresUnlock(const std::string& /*questId*/) const { return false; }
  // The waygate name of a quest master, none without one.
  virtual std::optional<std::string> waygateName(const std::string& /*npcId*/) const { return std::nullopt; }
  // The quest giver of a story-activity dungeon class, none for others.
  virtual std::optional<std::string> storyActivityGiver(const std::string& /*classId*/) const { return std::nullopt; }

  // World notices and presentation.
  virtual bool globalEventHidden(const std::string& /*key*/) const { return false; }
  virtual void setLandRaining(const std::string& /*landId*/, bool) {}
  virtual void setRemoteAsleep(const std::string& /*actorId*/, bool) {}
  virtual void completeAutoHuntHandOver(std::optional<std::string> /*message*/) {}
  virtual std::optional<int64_t> bossChestOpenableItems(const std::string& /*chestKey*/) const {
    return std::nullopt;
  }
  virtual void showInfoPopup(const std::string& /*text*/, double /*seconds*/) {}
  // Opens the lore page when the catalogue knows the entry and the reader may
  // read it (a need text instead goes to the popup); false: unknown lore.
  virtual bool openLorePage(const std::string& /*loreId*/) { return false; }
  virtual void openChart(int64_t /*itemClassId*/, bool /*legible*/) {}
  virtual void teleportStoneUnlocked(const std::string& /*stoneId*/) {}
  virtual void reportVoyageSailed() {}
  virtual void notifyCodex() {}
  virtual void notifyActionBar() {}
  virtual void addSensedLore(const std::vector<std::string>&) {}
  // A quest master's granted services: its cache chest (the stash at that
  // tile), the occultist's rite unbinding, the supply shop of its land
  // (listing only the items the master may hand out).
  virtual void openQuestMasterCache(int64_t /*floorId*/, int64_t /*tileX*/, int64_t /*tileY*/) {}
  virtual void openRiteUnbinding(const std::string& /*masterName*/) {}
  virtual void openSupplyShop(const std::string& /*landId*/, const std::string& /*masterName*/,
                              const std::vector<int64_t>& /*onlyItemIds*/) {}
  // A trainer agreed to unlearn the hero's skills: the offer opens on the
  // Skills tab, named by the trainer's display name.
  virtual void openSkillReset(const std::string& /*npcId*/, const std::string& /*npcName*/) {}

  // Forge panels.
  virtual void reportHighForgeOutcome(bool /*success*/, const std::string& /*text*/, int64_t /*itemClassId*/,
                                      int64_t /*enhanceLevel*/) {}
  virtual void showUpgradeSuccess(const SimEvent&) {}
  // What the player reads of a holy forge rite's outcome; empty: nothing to say.
  virtual std::string holyForgeRiteText(const HolyForgeRiteEvent&) { return {}; }
  // The recipes of the forge codex the world says the character knows.
  virtual void reportForgeCodex(const std::vector<int64_t>& /*recipeIds*/) {}

  // Where the local player last died, as the world marked it (none: no marker).
  virtual void setDeathMarker(const std::optional<DeathMarker>&) {}
  virtual void playEnhanceGem(const std::string& /*gemKind*/, bool /*success*/) {}
  virtual void presentRebirth(const SimEvent&) {}
  // The hero was healed (a drink, a stance's tick): its moment plays, in every mode.
  virtual void presentHeroHealed(const ActorHealedEvent&) {}

  // Client spell casting.
  virtual void applyLocalCast(const SpellCastEvent&) {}
  virtual void applyLocalCastRejected(const SpellCastEvent&) {}
  virtual void applyVirtualPlayerCastFx(const SpellCastEvent&) {}
  // A bot of this program's world joined, stepped or left: it is drawn as a
  // remote player.
  virtual void virtualPlayerJoined(const ActorJoinedEvent&) {}
  virtual void virtualPlayerMoved(const MoveStartedEvent&) {}
  virtual void virtualPlayerLeft(const std::string& /*actorId*/) {}
  // A bot's hit points after a hit or a heal (its figure's bar, its corpse).
  virtual void virtualPlayerVitals(const std::string& /*actorId*/, int64_t /*hp*/, int64_t /*maxHp*/) {}
  virtual void applyFinalTrapCast(const SpellCastEvent&) {}
  virtual void applyMonsterRangedCastFx(const MonsterRangedCastEvent&) {}
  virtual void applyAllSpellCooldown(double /*seconds*/) {}
  virtual void resetSpellCooldowns() {}
  virtual void playEnemyPushBurst() {}
  virtual void noteOffscreenThreat(int64_t /*entityId*/, double /*x*/, double /*y*/) {}
  virtual void removeOffscreenThreat(int64_t /*entityId*/) {}
};

// What the world itself does with the bridge's events: one world answers in
// every way the game runs (`SoloWorld`); where online play differs, the
// session's state decides inside. A bridge without a world skips them.
struct InstanceOpenedEvent;
struct InstanceCapacityChangedEvent;
struct BatPetFetchEvent;

class BridgeWorld {
 public:
  virtual ~BridgeWorld() = default;

  // Instances: a world's opening (offline the entry that asked built the
  // copy already), a class's capacity and reopen cooldown, a closing (none:
  // the current instance), the boss's death.
  virtual void instanceOpened(const InstanceOpenedEvent&) = 0;
  virtual void instanceCapacityChanged(const InstanceCapacityChangedEvent&) = 0;
  virtual void instanceClosed(std::optional<std::string> instanceId) = 0;
  virtual void instanceBossKilled() = 0;
  // The local player's: an NPC's card opens, a dungeon's reward shows, a
  // market answer is told.
  virtual void npcInteractAccepted(const SimEvent&) = 0;
  virtual void dungeonRewardGranted(const SimEvent&) = 0;
  virtual void marketAnswered(const SimEvent&) = 0;
  // The moments of a batch this program's world ran (its effects and play lines).
  virtual void localEvents(const std::vector<SimEventPtr>&) = 0;
  virtual void batPetFetch(const BatPetFetchEvent&) = 0;
  // The teleport burst, then a floor change to that tile.
  virtual void teleportStoneWarp(int64_t floorId, int64_t x, int64_t y) = 0;
  // An accepted party summon: the host's instance opens here, then the warp in.
  virtual void activitySummonAccepted(const NetInstanceOpen&, int64_t floorId, int64_t x, int64_t y) = 0;
  // The found stones light at once.
  virtual void refreshTeleportStoneVisuals() = 0;
};

}  // namespace vorthune
