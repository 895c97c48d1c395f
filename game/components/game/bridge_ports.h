#pragma once
// What the simulation bridge needs of the client objects that other client
// subsystems own: the local character, the creature manager and its
// monsters, the shown map, the world session, the account, the save and the
// HUD. Each is a narrow interface; the owning subsystem implements it (the
// test host uses recording fakes), and main.cpp or the world wires it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/json/fwd.hpp>

#include "core/codec/wire_time.h"
#include "core/game_ids.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/items/equipped_wear.h"
#include "sim/monsters/monster_world_records.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_records.h"
#include "sim/protocol/story_flags.h"
#include "sim/protocol/actor_records.h"
#include "sim/world_rates.h"

namespace vorthune {

class AccountVyreWallet;
struct AuthoritativeMotionSample;
class Equipment;
class GambleRollLedger;
class Inventory;

class MapLayer;
struct NetSpellFx;

// A creature that damage can stun, freeze, slow, snare or bleed.
class CrowdControlTarget {
 public:
  virtual ~CrowdControlTarget() = default;
  virtual bool dying() const = 0;
  virtual double remainingStunSeconds() const = 0;
  virtual void applyFreeze(double seconds) = 0;
  virtual void applyStun(double seconds) = 0;
  virtual void applyResolvedStun(double seconds, bool confusion) = 0;
  virtual void applyConfusionStun(double seconds) = 0;
  virtual void applySlow(double seconds, double factor) = 0;
  virtual void applySnare(double seconds) = 0;
  virtual void applyBleeding(double seconds) = 0;
  virtual void clearCrowdControl() {}
};

// The local player's character.
class BridgeCharacter : public CrowdControlTarget {
 public:
  virtual double worldX() const = 0;  // pixels
  virtual double worldY() const = 0;
  virtual bool dead() const = 0;
  virtual int64_t hitPoints() const = 0;
  virtual void setHitPoints(int64_t hp) = 0;
  virtual int64_t maxHitPoints() const = 0;
  virtual void setMaxHitPoints(int64_t hp) = 0;
  virtual int64_t mana() const = 0;
  virtual void setMana(int64_t mana) = 0;
  virtual int64_t maxMana() const = 0;
  virtual void setMaxMana(int64_t mana) = 0;
  virtual int64_t gold() const = 0;
  virtual void setGold(int64_t gold) = 0;
  virtual int64_t vyreCoins() const = 0;
  virtual void setVyreCoins(int64_t coins) = 0;
  virtual int64_t experience() const = 0;
  virtual int64_t rebirths() const = 0;
  virtual std::string displayName() const = 0;
  virtual bool magicShieldActive() const = 0;
  virtual void clearMagicShield() = 0;
  // The world's deny death: armed or not, and the seconds of immunity left.
  virtual void setDenyDeathState(bool /*active*/, double /*immunitySeconds*/) {}
  // The swing rate again, after hit points a rage passive reads have changed.
  virtual void refreshAttackSpeed() {}
  virtual bool pvpEnabled() const { return false; }
  virtual std::optional<std::string> hunterClassId() const { return std::nullopt; }
  virtual const SkillPointMap& skillPoints() const = 0;
  virtual const StoryFlags& storyFlags() const = 0;
  virtual Inventory& inventory() = 0;
  virtual Equipment& equipment() = 0;

  // The blow that killed it names the attacker; none: the character is its
  // own killer (a death the authority's refusals of its moves reveal).
  virtual void beginDeath(const ActorDamagedEvent* killingBlow) = 0;
  virtual void reviveFromAuthority(int64_t hp, int64_t mana, int64_t maxHp, int64_t maxMana, int64_t tileX,
                                   int64_t tileY) = 0;
  // Drops a repeat, snaps to the tile, clears queued steps.
  virtual void applyAuthorityMoveRejected(int64_t floorId, int64_t moveSeq, const std::string& reason, int64_t tileX,
                                          int64_t tileY) = 0;
  // Pulled by an enemy on the viewed floor (the body slides to the end tile).
  virtual void applyEnemyPull(int64_t /*fromX*/, int64_t /*fromY*/, int64_t /*toX*/, int64_t /*toY*/) {}
  virtual void raiseStunProtection(double seconds) = 0;
  virtual void applyFightStatus(double seconds) = 0;
  virtual void pickupCurrency(int64_t amount, CurrencyMetal metal) = 0;
  virtual void showJewelPickup(int64_t count, int64_t itemClassId) = 0;
  virtual void applyExperience(int64_t experienceTotal) = 0;
  virtual void onEquipmentChange() = 0;
  virtual void showDamage(int64_t amount, const std::string& element, bool paidFromMana) = 0;
  // Another (a monster, or a player) landed a hit on the character; the
  // world's id of the monster that struck, 0 for a player's hit.
  virtual void onAttacked(int64_t /*sourceEntityId*/) {}
  // A hit that the local character's drains feed starts a swarm from the
  // point to the character; nothing without lighting or a point.
  virtual void noteDrainHit(const std::string& /*localActorId*/, const std::string& /*element*/,
                            std::optional<int64_t> /*spellId*/, std::optional<std::pair<double, double>> /*point*/) {}
  // Keeps a leech gain off the shown bars until the swarm keyed `key` lands,
  // then runs `onRelease`; false when the gain shows at once.
  virtual bool holdLeechGain(const std::string& /*key*/, int64_t /*hpGain*/, int64_t /*manaGain*/,
                             std::function<void()> /*onRelease*/) {
    return false;
  }
  // The world's stalk focus of the local actor, copied after every step.
  virtual void syncStalkFocus(double /*bonus*/, double /*lingerSeconds*/) {}
  // The world's clocks of the worn rings and pet, copied after every step:
  // the world counts them, the character only shows them.
  virtual void syncWornClocks(const items::WornClocks& /*clocks*/) {}
  // The combat skills: the character's seed the world's local actor, and
  // the world's, as it trains them, come back after every step.
  virtual const ElementProgression* combatSkills() const { return nullptr; }
  virtual void syncCombatSkills(const ElementProgression& /*skills*/) {}

  // --- what the event rows write; defaults for a character that shows none of it
  virtual void applyProgression(int64_t experienceTotal, bool /*showPopups*/) { applyExperience(experienceTotal); }
  virtual void applyElementProgress(const boost::json::object& /*combatSkills*/) {}
  virtual int64_t experienceMultiplier() const { return 1; }
  virtual void setRebirths(int64_t) {}
  virtual void setRebirthProtectionSeconds(double) {}
  virtual void setSkillPoints(const SkillPointMap&, bool /*learned*/) {}
  virtual void applyHunterClass(const std::string& /*hunterClassId*/) {}
  virtual void celebrateNewSpellUnlocks(bool /*showPopups*/) {}
  virtual void replaceStoryFlags(const StoryFlags&) {}
  // The whole log, copied into the world's actor before each step (none: the world keeps its own).
  virtual const InsertionOrderedMap<std::string, QuestProgressEntry>* questLog() const { return nullptr; }
  virtual std::optional<QuestProgressEntry> questEntry(const std::string& /*questId*/) const { return std::nullopt; }
  virtual void setQuestEntry(const std::string& /*questId*/, const QuestProgressEntry&) {}
  virtual void removeQuestEntry(const std::string& /*questId*/) {}
  virtual void recordZezavuTaskStart(codec::WireTime) {}
  // The whole list, as a world's snapshot of the actor gives it.
  virtual void replaceZezavuTaskStarts(const std::vector<codec::WireTime>&) {}
  // The reward and the log change of one quest reward.
  virtual void applyQuestReward(const QuestRewardEvent&) {}
  virtual void mergeOutfitProgress(const OutfitProgress&) {}
  virtual void setReputationStamps(std::optional<codec::WireTime> /*lastAttack*/,
                                   std::optional<codec::WireTime> /*lastKill*/, const PvpWeeklyKills&) {}
  virtual void clearActivityStarts() {}
  virtual void setActivityStart(const std::string& /*giver*/, codec::WireTime) {}
  virtual void setArenaLastMatchAt(std::optional<codec::WireTime>) {}
  virtual void setDiscoveredTeleportStones(const std::vector<std::string>&) {}
  virtual void setShieldPoints(int64_t) {}
  virtual void applyCombatStatus(bool /*monstersTargeting*/, double /*remainingSeconds*/) {}
  virtual void applyFinalTrapStatus(bool /*active*/, int64_t /*charges*/, double /*remainingSeconds*/) {}
  virtual void applyMomentumStatus(int64_t /*stacks*/, double /*damagePercent*/, double /*remainingSeconds*/) {}
  virtual void setStunProtectionSeconds(double) {}
  virtual void setFightStatusSeconds(double) {}
  virtual void setPassiveReadyAt(const std::string& /*passive*/, codec::WireTime) {}
  virtual void setDeathMarker(std::optional<DeathMarker>) {}
  virtual void setCapturedSummonCreatureId(std::optional<int64_t>) {}
  virtual std::optional<int64_t> activeSummonEntityId() const { return std::nullopt; }
  virtual void setActiveSummon(int64_t /*entityId*/) {}
  virtual void clearActiveSummon() {}
  // What the world keeps of the character across sessions (none: a
  // character that carries none of it, and the world keeps its own).
  virtual const ActorRecords* records() const { return nullptr; }
  // The records after the sync merged the world's progress into them.
  virtual void adoptRecords(const ActorRecords&) {}
  virtual void setHunterRankId(const std::optional<std::string>&) {}
  // The rates the character's world runs with (none: the world's stay).
  virtual std::optional<WorldRates> worldRates() const { return std::nullopt; }
  virtual const std::vector<std::string>* discoveredTeleportStoneIds() const { return nullptr; }
  // Takes the look and loads its layered sheets.
  virtual void setAppearance(const CharacterPieceAppearance&) {}
  virtual void learnForgeRecipes(const std::vector<int64_t>&) {}
  virtual void unlockForgeSkins(const std::vector<int64_t>&) {}
  virtual void applyAuthoritativeNaturalWalkSpeed(double /*pxPerSec*/) {}
};

// One client monster with a net entity id.
class BridgeMonster : public CrowdControlTarget {
 public:
  virtual int64_t entityId() const = 0;
  virtual bool dead() const = 0;
  // Its death has run to the end (the visual left the world).
  virtual bool deathFinished() const { return dead(); }
  virtual int64_t hitPoints() const = 0;
  virtual int64_t maxHitPoints() const = 0;
  virtual void setVitals(int64_t hp, int64_t maxHp) = 0;
  virtual int64_t floorId() const = 0;  // the floor its effects belong to
  virtual double worldX() const = 0;
  virtual double worldY() const = 0;
  virtual int64_t tileX() const = 0;
  virtual int64_t tileY() const = 0;
  virtual std::optional<std::pair<int64_t, int64_t>> reservedTile() const { return std::nullopt; }
  virtual int64_t spriteId() const = 0;
  virtual std::optional<std::string> spawnNodeKey() const = 0;
  virtual std::optional<MonsterDisposition> disposition() const { return std::nullopt; }
  // Whom the simulation says it belongs to; a proxy takes it from its poses.
  virtual void setDisposition(const MonsterDisposition& /*disposition*/) {}
  virtual bool frozen() const = 0;
  virtual void beginDeath() = 0;
  virtual void finishDeath() = 0;
  virtual void presentDamage(int64_t amount, const std::string& element, bool crit) = 0;
  virtual void presentHeal(int64_t amount) = 0;
  virtual void endFreezeWithShatter() = 0;
  // How a snapshot moves it; a proxy's own poses move it, so it takes none.
  // The floor its effects belong to, as the snapshot names it.
  virtual void setFloorId(int64_t /*floorId*/) {}
  // Its walk speed now (pixels a second), for a step that names none.
  virtual double walkSpeed() const { return 0; }
  // A step the authority reports, played by its motion playback.
  virtual void playGridStep(const AuthoritativeMotionSample& /*step*/) {}
  // Placed at once where the authority has it; no tile occupancy is claimed
  // or released (the bridge's collision index follows the snapshots).
  virtual void relocate(double /*worldX*/, double /*worldY*/) {}
  // Turns to a grid direction; a proxy keeps the facing of its own poses.
  virtual void faceGrid(int64_t /*dirX*/, int64_t /*dirY*/) {}
};

// The creature manager: the client's creatures of the loaded world.
class BridgeCreatures {
 public:
  virtual ~BridgeCreatures() = default;
  // By net entity id; the manager keeps an index (a fight touches dozens of
  // monsters per step, a scan of every creature per event would not do).
  virtual BridgeMonster* findMonster(int64_t entityId) = 0;
  // Every monster with a net entity id, in the manager's order, dead ones too.
  virtual void forEachMonster(const std::function<void(BridgeMonster&)>& visit) = 0;
  // The monsters of one simulation floor, dead ones too; the tile checks of
  // every step ask this, so the manager answers from its per-floor lists.
  virtual void forEachMonsterOnFloor(int64_t floorId, const std::function<void(BridgeMonster&)>& visit) {
    forEachMonster([&](BridgeMonster& m) {
      if (m.floorId() == floorId) visit(m);
    });
  }
  // Where a hit on a monster shows: its centre, or where its damage numbers
  // last stood once it is gone or done dying; none when neither is known.
  virtual std::optional<std::pair<double, double>> hitPoint(int64_t /*entityId*/) { return std::nullopt; }
  virtual void removeMonster(int64_t entityId) = 0;
  // Spawns a monster that a snapshot shows on the current floor (solo play).
  virtual void spawnMonsterFromSnapshot(const SimEvent& entitySnapshot) = 0;
  virtual void reconcileAuthoritativeDynamicTiles(int64_t floorId, const std::set<std::pair<int64_t, int64_t>>& tiles) = 0;
  virtual bool floorChangeInFlight() const { return false; }
  virtual int64_t highestNetIdInUse() const { return 0; }
  virtual void setNetIdSource(std::function<int64_t()>) {}
  // Within one tile of the character on both axes.
  virtual bool characterNextTo(double worldX, double worldY) const = 0;
  // A remote player's shield points, its rebirth count (0 forgets it).
  virtual void setRemotePlayerShield(const std::string& /*actorId*/, int64_t /*shield*/) {}
  virtual void setRemoteRebirths(const std::string& /*actorId*/, int64_t /*rebirths*/) {}
  // Effects of a floor are shown when it is viewed or shown below.
  virtual bool shouldPresentFxOnFloor(int64_t /*floorId*/) const { return true; }
};

// The shown map: its floor, its layers (any may be absent), and the change
// of the hero's floor.
class BridgeShownMap {
 public:
  virtual ~BridgeShownMap() = default;
  virtual int64_t shownFloorId() const = 0;
  // Starts a change of the hero's floor to that tile (not waited for).
  virtual void changeFloor(int64_t floorId, int64_t x, int64_t y) = 0;
  virtual std::shared_ptr<MapLayer> itemsLayer() const = 0;
  virtual std::shared_ptr<MapLayer> overlayLayer() const = 0;
  virtual std::shared_ptr<MapLayer> obstaclesLayer() const = 0;
  virtual int64_t stashGidAt(int64_t, int64_t) const { return 0; }
};

// The world session and the net session's authority answer.
class BridgeSession {
 public:
  virtual ~BridgeSession() = default;
  virtual bool isSimAuthority() const = 0;
  virtual bool isConnected() const = 0;
  virtual std::optional<std::string> actorId() const = 0;
  // The simulation tick of the batch being applied (0 offline).
  virtual int64_t batchTick() const { return 0; }
  // Monotonic microseconds (the dead-rejection window).
  virtual int64_t nowMicros() const = 0;
  // Sends a spell effect to the other players of the world ("sim_spell_fx");
  // asked only while connected. A session without peers sends nothing.
  virtual void publishSpellFx(const NetSpellFx& /*fx*/) {}
};

// The signed-in account, its Vyre coin wallet and its admin role. The
// program's worlds use the account service client's (bridge_account.h).
class BridgeAccount {
 public:
  virtual ~BridgeAccount() = default;
  virtual std::optional<std::string> accountId() const = 0;
  virtual bool isAdmin() const = 0;
  virtual bool signedIn() const = 0;
  // Loads the wallet; `done` gets the coins, or none and an error code
  // ("account_required" when signed out).
  virtual void loadWallet(std::function<void(std::optional<int64_t> coins, std::string errorCode)> done) = 0;
  // The signed-in account's wallet and gamble ledger at the account service
  // (none when signed out): coin purchases and gamble rolls of a hosted
  // world go through them.
  virtual std::shared_ptr<AccountVyreWallet> vyreWallet() = 0;
  virtual std::shared_ptr<GambleRollLedger> gambleLedger() = 0;
  // The account service's "/grantvyre" call; none: the grant is unavailable.
  virtual AdminVyreGrant::GrantOperation adminVyreGrant() = 0;
};

// The current save's world record: the solo stash.
class BridgeSave {
 public:
  virtual ~BridgeSave() = default;
  virtual std::optional<AccountStashSnapshot> savedSoloStash() const = 0;
  virtual void persistSoloStash(const AccountStashSnapshot& stash) = 0;
  // The current character save's discovered stones (nothing without a save).
  virtual void setDiscoveredTeleportStones(const std::vector<std::string>&) {}
};

// The HUD and the panels' state objects.
class BridgeHud {
 public:
  virtual ~BridgeHud() = default;
  // A banner also adds the same text as a system chat line.
  virtual void banner(const std::string& text, double seconds) = 0;
  virtual void chat(const std::string& text) = 0;
  virtual void notifyUI() {}
  virtual void notifyVitals() {}
  virtual void notifyStatus() {}
  virtual void playSounds(const std::vector<SimEventPtr>&) {}
  virtual void stashUpdated(const SimEvent&) {}
  virtual void stashError(const std::string&) {}
  virtual void shopPurchaseResult(const SimEvent&) {}
  // The gold a sale of the local character brought.
  virtual void shopSaleResult(int64_t /*goldGained*/) {}
  // An interface sound; every world that shows a HUD plays them.
  virtual void uiSound(const std::string& soundKey) = 0;
};

}  // namespace vorthune
