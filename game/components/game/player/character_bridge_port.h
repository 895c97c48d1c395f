/*
 * Translates the bridge's calls into reads and writes on one Character, which it borrows by
 * reference and does not own. Most setters store the given value as it is, while calls with game
 * meaning go through the hero's own methods, so that its reductions, refreshes and popups still
 * apply. Records that outlast a fight, such as outfits, forge recipes and cooldown stamps, are
 * kept in the hero's records member, which can be adopted whole or changed piece by piece. A
 * caller that edits the inventory or equipment through the returned references has to report it
 * with onEquipmentChange().
 */
#pragma once
// The hero as the simulation bridge sees it: every outcome the simulation
// reports (vitals, money, experience, refusals, death and revival) lands on
// the hero through this one adapter.
#include <algorithm>
#include <cmath>

#include "components/game/player/character.h"
#include "components/game/player/character_quests.h"
#include "components/game/bridge_ports.h"
#include "components/game/items/client_bag.h"

namespace vorthune {

class CharacterBridgePort final : public BridgeCharacter {
 public:
  explicit CharacterBridgePort(Character& hero) : _hero(hero) {}

  // ---- CrowdControlTarget
  bool dying() const override { return _hero.dying(); }
  double remainingStunSeconds() const override { return _hero.stunSeconds(); }
  void applyFreeze(double seconds) override { _hero.applyFreeze(seconds); }
  void applyStun(double seconds) override { _hero.applyStun(seconds); }
  void applyResolvedStun(double seconds, bool confusion) override {
    // The qualified call goes to the base version, so the hero's reduction has to be applied here.
    // With 40 percent reduction a 2 s stun arrives as 1.2 s. The plain applyStun() needs no such
    // step, because the hero's own override shortens the time.
    _hero.Creature::applyResolvedStun(_hero.effectiveIncomingStunDuration(seconds), confusion);
  }
  void applyConfusionStun(double seconds) override { _hero.applyConfusionStun(seconds); }
  void applySlow(double seconds, double factor) override { _hero.applySlow(seconds, factor); }
  void applySnare(double seconds) override { _hero.applySnare(seconds); }
  // The bridge names no creature as the source of the bleeding, hence the null.
  void applyBleeding(double seconds) override { _hero.applyBleeding(nullptr, seconds); }
  void clearCrowdControl() override { _hero.clearCrowdControl(); }

  // ---- BridgeCharacter
  double worldX() const override { return _hero.position.x; }
  double worldY() const override { return _hero.position.y; }
  bool dead() const override { return _hero.dead(); }
  int64_t hitPoints() const override { return _hero.hitPoints; }
  // Stored as given: nothing here clamps to the maximum or refreshes the attack speed, which
  // depends on missing hit points. Use refreshAttackSpeed() for that.
  void setHitPoints(int64_t hp) override { _hero.hitPoints = hp; }
  int64_t maxHitPoints() const override { return _hero.maxHitPoints; }
  void setMaxHitPoints(int64_t hp) override { _hero.maxHitPoints = hp; }
  int64_t mana() const override { return _hero.mana; }
  void setMana(int64_t mana) override { _hero.mana = mana; }
  int64_t maxMana() const override { return _hero.maxMana; }
  void setMaxMana(int64_t mana) override { _hero.maxMana = mana; }
  int64_t gold() const override { return _hero.gold; }
  void setGold(int64_t gold) override { _hero.gold = gold; }
  int64_t vyreCoins() const override { return _hero.vyreCoins; }
  void setVyreCoins(int64_t coins) override { _hero.vyreCoins = coins; }
  int64_t experience() const override { return _hero.experience; }
  int64_t rebirths() const override { return _hero.rebirths; }
  std::string displayName() const override { return _hero.displayName; }
  std::optional<std::string> hunterClassId() const override { return _hero.hunterClassId; }
  // The class the simulation assigned: the save and the spell layer read it.
  void applyHunterClass(const std::string& hunterClassId) override {
    // An id that names no known class is ignored, and the hero keeps the class it had.
    if (const auto c = hunter_class::fromId(hunterClassId)) _hero.applyHunterClass(*c);
  }
  bool magicShieldActive() const override { return _hero.magicShieldActive; }
  void clearMagicShield() override { _hero.clearMagicShield(); }
  void refreshAttackSpeed() override { _hero.refreshAttackSpeed(); }
  void setDenyDeathState(bool active, double immunitySeconds) override {
    // The activation and clearing calls run only when the state changes, so a repeated report of
    // the same state does not start them again. The immunity time is written on every call, after
    // them, so it is the value that stands; negative input becomes 0.
    if (active && !_hero.denyDeathActive) _hero.applyDenyDeathActive();
    if (!active && _hero.denyDeathActive) _hero.clearDenyDeath();
    _hero.denyDeathImmunitySeconds = std::max(0.0, immunitySeconds);
  }
  // A reference to the hero's own map, so it shows later changes too. Copy it to keep a snapshot.
  const SkillPointMap& skillPoints() const override { return _hero.skillPoints; }
  const StoryFlags& storyFlags() const override { return _hero.storyFlags; }
  Inventory& inventory() override { return _hero.inventory; }
  Equipment& equipment() override { return _hero.equipment; }
  void beginDeath(const ActorDamagedEvent* killingBlow) override;
  void reviveFromAuthority(int64_t hp, int64_t mana, int64_t maxHp, int64_t maxMana, int64_t tileX,
                           int64_t tileY) override {
    _hero.reviveFromAuthority(hp, mana, maxHp, maxMana, tileX, tileY);
  }
  void applyAuthorityMoveRejected(int64_t floorId, int64_t moveSeq, const std::string& reason, int64_t tileX,
                                  int64_t tileY) override {
    _hero.applyAuthorityMoveRejected(floorId, moveSeq, reason, tileX, tileY);
  }
  void applyEnemyPull(int64_t fromX, int64_t fromY, int64_t toX, int64_t toY) override {
    _hero.applyEnemyPull(fromX, fromY, toX, toY);
  }
  void raiseStunProtection(double seconds) override { _hero.raiseStunProtection(seconds); }
  void applyFightStatus(double seconds) override { _hero.applyFightStatus(seconds); }
  // Setting and applying a fight status both reach the same hero method. Stun protection differs:
  // raising it and setting it are two separate hero calls.
  void setFightStatusSeconds(double seconds) override { _hero.applyFightStatus(seconds); }
  void setStunProtectionSeconds(double seconds) override { _hero.applyStunProtection(seconds); }
  void applyCombatStatus(bool monstersTargeting, double remainingSeconds) override {
    _hero.applyCombatStatus(monstersTargeting, remainingSeconds);
  }
  void applyFinalTrapStatus(bool active, int64_t charges, double remainingSeconds) override {
    _hero.applyFinalTrapStatus(active, charges, remainingSeconds);
  }
  void applyMomentumStatus(int64_t stacks, double damagePercent, double remainingSeconds) override {
    _hero.applyMomentumStatus(stacks, damagePercent, remainingSeconds);
  }
  void pickupCurrency(int64_t amount, CurrencyMetal metal) override { _hero.pickupCurrency(amount, metal); }
  void showJewelPickup(int64_t count, int64_t itemClassId) override { _hero.showJewelPickup(count, itemClassId); }
  // This form leaves the popup choice to the hero's default argument; the two-argument form below
  // passes it on.
  void applyExperience(int64_t experienceTotal) override { _hero.applyProgression(experienceTotal); }
  void applyProgression(int64_t experienceTotal, bool showPopups) override {
    _hero.applyProgression(experienceTotal, showPopups);
  }
  int64_t experienceMultiplier() const override { return _hero.experienceMultiplier(); }
  void applyElementProgress(const boost::json::object& combatSkills) override {
    // The JSON object is parsed into a full progression first. This path goes through the hero's
    // method, unlike syncCombatSkills(), which replaces the levels itself.
    _hero.applyElementProgress(ElementProgression::fromJson(&combatSkills));
  }
  void setRebirths(int64_t n) override { _hero.rebirths = n; }
  void setRebirthProtectionSeconds(double s) override { _hero.protectionSeconds = std::max(0.0, s); }
  void onEquipmentChange() override { _hero.onEquipmentChange(); }
  void showDamage(int64_t amount, const std::string& element, bool paidFromMana) override;
  void onAttacked(int64_t sourceEntityId) override;
  void noteDrainHit(const std::string& localActorId, const std::string& element, std::optional<int64_t> spellId,
                    std::optional<std::pair<double, double>> point) override;
  bool holdLeechGain(const std::string& key, int64_t hpGain, int64_t manaGain,
                     std::function<void()> onRelease) override;
  void syncStalkFocus(double bonus, double lingerSeconds) override {
    _hero.syncStalkFocusFromActor(bonus, lingerSeconds);
  }
  void syncWornClocks(const items::WornClocks& clocks) override { _hero.adoptWornClocks(clocks); }
  const ElementProgression* combatSkills() const override { return &_hero.elementProgress; }
  void syncCombatSkills(const ElementProgression& skills) override;
  // The simulation paces steps by its own speed: walk at exactly that one.
  void applyAuthoritativeNaturalWalkSpeed(double pxPerSec) override {
    _hero.applyAuthoritativeNaturalWalkSpeed(pxPerSec);
  }
  void setAppearance(const CharacterPieceAppearance& look) override { _hero.setAppearance(look); }
  void applyQuestReward(const QuestRewardEvent& reward) override { _hero.applyQuestReward(reward); }
  // Points at the live log and is not null. The single lookup below copies its entry instead, so
  // that result stays valid when the log changes.
  const InsertionOrderedMap<std::string, QuestProgressEntry>* questLog() const override { return &_hero.questLog; }
  std::optional<QuestProgressEntry> questEntry(const std::string& questId) const override {
    const QuestProgressEntry* e = _hero.questLog.find(questId);
    return e ? std::optional<QuestProgressEntry>(*e) : std::nullopt;
  }
  void setQuestEntry(const std::string& questId, const QuestProgressEntry& entry) override {
    _hero.questLog.set(questId, entry);
  }
  void removeQuestEntry(const std::string& questId) override { _hero.questLog.erase(questId); }
  void setDiscoveredTeleportStones(const std::vector<std::string>& ids) override {
    // Replaces the whole list; stones missing from the new one are forgotten.
    _hero.discoveredTeleportStoneIds = ids;
  }
  void replaceStoryFlags(const StoryFlags& flags) override { _hero.storyFlags = flags; }
  const std::vector<std::string>* discoveredTeleportStoneIds() const override {
    return &_hero.discoveredTeleportStoneIds;
  }
  std::optional<WorldRates> worldRates() const override {
    // Built anew from the hero's three rate fields on each call and passed through sanitized(), so
    // the caller does not get the raw fields.
    return WorldRates::sanitized({.xpMultiplier = _hero.worldXpRate,
                                  .dropRateMultiplier = _hero.worldDropRate,
                                  .difficulty = _hero.difficulty});
  }

  // ---- what the world keeps of the hero, as its events leave it
  const ActorRecords* records() const override { return &_hero.records; }
  // Overwrites every record at once, including those the setters below have changed since.
  void adoptRecords(const ActorRecords& records) override { _hero.records = records; }
  void setHunterRankId(const std::optional<std::string>& rank) override { _hero.records.hunterRankId = rank; }
  // Merged into what the hero already has, where adoptRecords() would replace it.
  void mergeOutfitProgress(const OutfitProgress& progress) override { _hero.records.outfits.mergeFrom(progress); }
  void setReputationStamps(std::optional<codec::WireTime> lastAttack, std::optional<codec::WireTime> lastKill,
                           const PvpWeeklyKills& weekly) override {
    // The three stamps are written together. An absent time clears the old one rather than leaving
    // it in place.
    _hero.records.lastPlayerAttackAt = lastAttack;
    _hero.records.lastPlayerKillAt = lastKill;
    _hero.records.pvpWeeklyKills = weekly;
  }
  void clearActivityStarts() override { _hero.records.activityStartedAtByGiver.clear(); }
  void setActivityStart(const std::string& giver, codec::WireTime at) override {
    _hero.records.activityStartedAtByGiver.set(giver, at);
  }
  void setArenaLastMatchAt(std::optional<codec::WireTime> at) override { _hero.records.arenaLastMatchAt = at; }
  // The namespace is spelled out to reach the free function; the bare name would find this method
  // itself.
  void recordZezavuTaskStart(codec::WireTime at) override { vorthune::recordZezavuTaskStart(_hero, at); }
  void replaceZezavuTaskStarts(const std::vector<codec::WireTime>& starts) override {
    auto& own = _hero.records.zezavuTaskStartTimes;
    // The stored list is kept in ascending order, and the comparison is made against that order.
    // The same times given unsorted, say 5, 3 against a stored 3, 5, are copied and sorted again
    // and end as 3, 5.
    if (own == starts) return;
    own = starts;
    std::sort(own.begin(), own.end());
  }
  void setPassiveReadyAt(const std::string& passive, codec::WireTime at) override {
    _hero.records.passiveCooldownReadyAt.set(passive, at);
  }
  void setDeathMarker(std::optional<DeathMarker> marker) override { _hero.records.deathMarker = marker; }
  void setCapturedSummonCreatureId(std::optional<int64_t> id) override { _hero.records.capturedSummonCreatureId = id; }
  void learnForgeRecipes(const std::vector<int64_t>& ids) override {
    // Adds to the known recipes and removes none; an empty list changes nothing. The skins below
    // work the same way.
    _hero.records.forgeCodex.insert(ids.begin(), ids.end());
  }
  void unlockForgeSkins(const std::vector<int64_t>& ids) override {
    _hero.records.forgeSkins.insert(ids.begin(), ids.end());
  }
  std::optional<int64_t> activeSummonEntityId() const override { return _hero.activeSummonEntityId; }
  void setActiveSummon(int64_t entityId) override { _hero.activeSummonEntityId = entityId; }
  void clearActiveSummon() override { _hero.activeSummonEntityId.reset(); }
  // Points learned announce the spells they open; points applied otherwise
  // (a load, an echo) only mark them.
  void setSkillPoints(const SkillPointMap& points, bool learned) override {
    // Stored before anything else runs, because the refresh and the spell check that follow must
    // see the new points.
    _hero.skillPoints = points;
    // Swing and walking pace follow the new points at once.
    _hero.onEquipmentChange();
    if (learned) _hero.celebrateNewSpellUnlocks(true);
    else _hero.markAvailableSpellsCelebrated();
  }
  void celebrateNewSpellUnlocks(bool showPopups) override { _hero.celebrateNewSpellUnlocks(showPopups); }

 private:
  // Borrowed: the hero has to outlive this adapter.
  Character& _hero;
};

}  // namespace vorthune
