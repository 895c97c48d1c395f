#include <gtest/gtest.h>

#include "sim/forge/forge_rites_recorder.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/progression/character_progress.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/listed_party.h"

using namespace vorthune;

namespace hits_heals_test {

constexpr int64_t kFloor = 100;

HeadlessActor& add(HeadlessDungeonState& w, const std::string& id, int64_t tx = 2, int64_t ty = 2) {
  w.addActor(HeadlessActor(id, kFloor, double(tx * 16), double(ty * 16)));
  return *w.actorState(id);
}

// Copies, so the list may be a temporary.
template <class E>
std::vector<E> eventsOf(const SimEvents& events) {
  std::vector<E> out;
  for (const auto& e : events)
    if (auto* x = eventAs<E>(*e)) out.push_back(*x);
  return out;
}

TEST(ActorHitTest, ManaShieldOverhealAndNonLethal) {
  struct Case {
    const char* name;
    bool magicShield;
    int64_t mana, overheal, hp;
    bool nonLethal;
    int64_t damage;
    ActorHitApply expected;
    int64_t shieldAfter;
  } cases[] = {
      // Mana pays first under the shield; the shield drops when mana runs out.
      {"magic shield", true, 30, 0, 100, false, 50, {80, 100, 0, 50, 20, 30, 50, false, false}, 0},
      {"overheal absorbs", false, 50, 20, 100, false, 15, {100, 100, 50, 50, 0, 0, 15, false, false}, 5},
      {"overheal then hp", false, 50, 20, 100, false, 30, {90, 100, 50, 50, 10, 0, 30, false, false}, 0},
      {"non-lethal at 1", false, 50, 0, 1, true, 40, {1, 100, 50, 50, 0, 0, 0, false, false}, 0},
      {"lethal", false, 50, 0, 10, false, 40, {0, 100, 50, 50, 10, 0, 10, false, false}, 0},
  };
  for (const Case& c : cases) {
    HeadlessDungeonState w;
    HeadlessActor& a = add(w, "v");
    a.magicShieldActive = c.magicShield;
    a.mana = c.mana;
    a.overhealShield = c.overheal;
    a.overhealShieldRemaining = c.overheal ? 5 : 0;
    a.hp = c.hp;
    HeadlessDungeonState::HitOptions o;
    o.nonLethal = c.nonLethal;
    auto r = w.applyActorHit("v", c.damage, o);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(*r, c.expected) << c.name;
    EXPECT_EQ(a.overhealShield, c.shieldAfter) << c.name;
  }
  // The absorbing hit queues the shield change.
  HeadlessDungeonState w;
  add(w, "v").overhealShield = 20;
  w.applyActorHit("v", 15);
  auto shields = eventsOf<ActorShieldEvent>(w.takePendingOverhealShieldEvents());
  ASSERT_EQ(shields.size(), 1u);
  EXPECT_EQ(shields[0].shield, 5);
}

TEST(ActorHitTest, RefusedAndIgnoredHits) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "v");
  EXPECT_FALSE(w.applyActorHit("nobody", 10));
  EXPECT_FALSE(w.applyActorHit("v", 0));
  a.ready = false;
  auto r = w.applyActorHit("v", 10);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->damageDealt, 0);
  EXPECT_EQ(a.hp, 100);
  a.ready = true;
  ForgeRitesRecorder rites;
  BuildForgePort forge;
  forge.rites = &rites;
  BuildForgePort::Scope inForce(forge);
  rites.give.blocksHit = [](HeadlessActor&) { return true; };
  EXPECT_EQ(w.applyActorHit("v", 10)->hpDamage, 0);
  rites.give.blocksHit = nullptr;
  rites.give.absorbWithWard = [](HeadlessActor&, int64_t) { return int64_t(0); };
  EXPECT_EQ(w.applyActorHit("v", 10)->hpDamage, 0);
  rites.give.absorbWithWard = [](HeadlessActor&, int64_t) { return int64_t(-7); };
  EXPECT_EQ(w.applyActorHit("v", 10)->hpDamage, 0) << "a ward never heals";
  EXPECT_EQ(a.hp, 100);
}

TEST(ActorHitTest, DenyDeathSavesOnceThenTwoSecondsOfImmunity) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "v");
  a.hp = 40;
  a.denyDeathActive = true;
  auto r = w.applyActorHit("v", 90);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->hp, 1);
  EXPECT_EQ(r->hpDamage, 39);
  EXPECT_TRUE(r->denyDeathProc);
  EXPECT_FALSE(a.denyDeathActive);
  EXPECT_EQ(a.denyDeathGraceRemaining, 2.0);
  // Inside the two seconds every hit returns the unchanged result.
  for (int step = 0; step < 39; ++step) w.tickSpellBuffs(0.05);
  auto during = w.applyActorHit("v", 90);
  EXPECT_EQ(during->hpDamage, 0);
  EXPECT_EQ(a.hp, 1);
  w.tickSpellBuffs(0.06);
  EXPECT_EQ(w.applyActorHit("v", 90)->hp, 0);
}

TEST(ActorHitTest, RebirthHealsAtLeastOne) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "v");
  w.rules.rebirthCooldownSeconds = [](const HeadlessActor&) { return 60.0; };
  auto r = w.applyActorHit("v", 500);
  EXPECT_EQ(r->hp, 1);
  EXPECT_TRUE(r->denyDeathProc);
  EXPECT_EQ(r->hpDamage, 99);
  // The cooldown now runs: the next lethal hit kills.
  EXPECT_EQ(w.applyActorHit("v", 500)->hp, 0);
  EXPECT_EQ(a.deathRevivalRemaining, 60.0);
}

TEST(ActorHitTest, SharedFateGuardianWithinThreeTiles) {
  struct Case {
    int64_t guardianTx;
    bool chosen;
  } cases[] = {{6, false}, {5, true}, {3, true}};  // the victim stands on tile 2
  for (const Case& c : cases) {
    HeadlessDungeonState w;
    add(w, "v", 2, 2);
    add(w, "g", c.guardianTx, 2);
    test::ListedParty party(std::vector<std::string>{"v", "g"});
    w.parties = &party;
    w.rules.sharedFateRedirectPercent = [](const HeadlessActor& a) { return a.id == "g" ? 40.0 : 0.0; };
    const HeadlessActor* g = w.sharedFateGuardianFor("v");
    EXPECT_EQ(g != nullptr, c.chosen) << c.guardianTx;
    auto r = w.applyActorHit("v", 100);
    // 40 of 100 move; the guardian takes half of them.
    EXPECT_EQ(r->hpDamage, c.chosen ? 60 : 100) << c.guardianTx;
    EXPECT_EQ(w.actorState("g")->hp, c.chosen ? 80 : 100) << c.guardianTx;
    EXPECT_EQ(eventsOf<ActorDamagedEvent>(w.takePendingUniqueProcEvents()).size(), c.chosen ? 1u : 0u);
  }
  // A redirect that would move the whole hit moves nothing.
  HeadlessDungeonState w;
  add(w, "v");
  add(w, "g", 3, 2);
  test::ListedParty party(std::vector<std::string>{"g"});
  w.parties = &party;
  w.rules.sharedFateRedirectPercent = [](const HeadlessActor&) { return 100.0; };
  EXPECT_EQ(w.applyActorHit("v", 10)->hpDamage, 10);
}

// Notes what a death asks of its neighbours, in order: the marker asks
// about the arena, then the consequences do, and they name the killer.
struct AskedDeathRules final : DeathRules {
  std::vector<std::string>& asked;
  explicit AskedDeathRules(std::vector<std::string>& a) : asked(a) {}
  bool arenaMatchActive(const HeadlessDungeonState&, const HeadlessActor&) const override {
    asked.push_back("arena");
    return false;
  }
  double soulAnchorReduction(const HeadlessActor&) const override { return 0; }
  int64_t riteDeathCap(const HeadlessActor&) const override { return 0; }
  bool shouldDropHostileEquipment(const HeadlessDungeonState&, const std::optional<std::string>& killerId,
                                  const HeadlessActor&) const override {
    asked.push_back("drop:" + killerId.value_or(""));
    return false;
  }
  int64_t applyRebirthScaling(int64_t share, int64_t) const override { return share; }
  SimEvents afterExperienceLost(HeadlessDungeonState&, HeadlessActor&) const override { return {}; }
};

TEST(ActorHitTest, DeathQueuesMarkerBeforeConsequencesAndPlayerHitsArmStatus) {
  HeadlessDungeonState w;
  add(w, "v").rebirths = 1;  // a death that costs something
  HeadlessActor& killer = add(w, "k", 4, 4);
  killer.pvpEnabled = true;
  std::vector<std::string> order;
  const AskedDeathRules neighbours(order);
  w.rules.death = &neighbours;
  HeadlessDungeonState::HitOptions o;
  o.sourceActorId = "k";
  // A surviving hit from a player: 10 s of combat status without monsters.
  w.applyActorHit("v", 30, o);
  auto status = eventsOf<CombatStatusEvent>(w.takePendingCombatStatusEvents());
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].remainingSeconds, 10);
  EXPECT_FALSE(status[0].monstersTargeting);

  auto r = w.applyActorHit("v", 500, o);
  EXPECT_EQ(r->hp, 0);
  EXPECT_EQ(order, (std::vector<std::string>{"arena", "arena", "drop:k"}));
  const SimEvents death = w.takePendingDeathEvents();
  // The killer's fight status comes first, then the marker.
  ASSERT_EQ(death.size(), 2u);
  EXPECT_TRUE(eventAs<FightStatusEvent>(death[0]));
  EXPECT_TRUE(eventAs<DeathMarkerEvent>(death[1]));
  EXPECT_EQ(killer.fightStatusRemaining, 900);
  EXPECT_TRUE(w.takePendingDeathEvents().empty());
  // A dead player cannot die again.
  w.applyActorHit("v", 500, o);
  EXPECT_EQ(order.size(), 3u);
}

TEST(MonsterDamageTest, DealsRemainingHpOnceAndCredits) {
  HeadlessDungeonState w;
  w.setSpawnNodes(kFloor, {MapSpawnNode{0, 0, 5, 80, std::nullopt}});
  HeadlessDungeonState::MonsterSpawn s;
  s.hp = 30;
  s.floorId = kFloor;
  s.spawnNodeKey = "100:0";
  const int64_t id = w.spawnMonster(s);
  EXPECT_EQ(w.applyCreditedMonsterDamage(id, 20, "a"), 20);
  // Two killing hits in one step: the second deals nothing.
  EXPECT_EQ(w.applyCreditedMonsterDamage(id, 50, "b"), 10);
  EXPECT_EQ(w.applyCreditedMonsterDamage(id, 50, "a"), 0);
  EXPECT_EQ(w.pendingSpawnNodeRespawns.size(), 1u);  // one respawn queued
  EXPECT_FALSE(w.monster(id)->alive);
  auto credit = w.takeMonsterHitDamage(id);
  EXPECT_EQ(credit.keys(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*credit.find("a"), 20);
  EXPECT_TRUE(w.takeMonsterHitDamage(id).empty());
  w.monster(id)->alive = true;
  w.monster(id)->hp = 5;
  w.monster(id)->invulnerableSeconds = 1;
  EXPECT_EQ(w.applyMonsterDamage(id, 5), 0);
}

TEST(HealAndGrantTest, HealsShieldsAndExperience) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "p");
  a.hp = 0;
  EXPECT_EQ(w.healActor("p", 50), 0);
  a.hp = 60;
  EXPECT_EQ(w.healActor("p", 0), 60);
  HeadlessDungeonState::HealOptions toShield;
  toShield.overhealToShield = true;
  EXPECT_EQ(w.healActor("p", 40, toShield), 100);  // exactly full: no shield
  EXPECT_TRUE(w.takePendingOverhealShieldEvents().empty());
  EXPECT_EQ(w.healActor("p", 25, toShield), 100);
  EXPECT_EQ(a.overhealShield, 25);
  a.maxHp = 35;
  a.overhealShield = 10;
  EXPECT_EQ(w.grantOverhealShield("p", 30), 35);
  EXPECT_EQ(a.overhealShieldRemaining, 10);
  w.takePendingOverhealShieldEvents();

  // At the level cap the grant still reports, with nothing gained.
  a.experience = CharacterProgress::maxExperience();
  auto grants = eventsOf<ExperienceGrantedEvent>(w.grantExperience("p", 7, 100));
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0].gainedExperience, 0);
  a.experience = 0;
  EXPECT_EQ(eventsOf<ExperienceGrantedEvent>(w.grantExperience("p", 7, 100))[0].gainedExperience, 100);
  EXPECT_TRUE(w.grantExperience("p", 7, 0).empty());
  EXPECT_TRUE(w.grantExperience("nobody", 7, 5).empty());
}

TEST(HealAndGrantTest, StunsFreezesAndSkills) {
  HeadlessDungeonState w;
  add(w, "p");
  EXPECT_TRUE(w.applyIncomingStunToActor("p", 1.0));
  EXPECT_TRUE(w.takePendingStunProtectionEvents().empty());  // a monster's stun
  w.actorState("p")->stunnedSeconds = 0;
  EXPECT_TRUE(w.applyIncomingStunToActor("p", 1.0, false, true));
  EXPECT_EQ(w.takePendingStunProtectionEvents().size(), 1u);
  EXPECT_FALSE(w.applyIncomingStunToActor("nobody", 1.0));
  struct Case {
    const char *element, *kind, *family;
    CombatSkill skill;
  } cases[] = {{"fire", "melee", "sword", CombatSkill::fire},
               {"physical", "melee", "wand", CombatSkill::bareHanded},
               {"physical", "bow", "sword", CombatSkill::distance},
               {"physical", "melee", "axe2h", CombatSkill::axe},
               {"", "melee", "unknown", CombatSkill::bareHanded}};
  for (const Case& c : cases) {
    EXPECT_EQ(HeadlessDungeonState::combatSkillForHit(c.element, c.kind, c.family), c.skill) << c.element << c.family;
  }
}

TEST(CombatSheetTest, DefaultSheetAndTestHarnessSheet) {
  HeadlessDungeonState w;
  add(w, "p");
  // Bare hands at level 1: 1 div 5 + 5, as a rebuilt sheet would give.
  EXPECT_EQ(w.combatSheet("p").totalDamage, 5);
  EXPECT_EQ(w.combatSheet("nobody").level, 1);
  CombatSheetIntent i;
  i.actorId = "p";
  i.totalDamage = 99;
  i.armor = 12;
  i.pvpEnabled = false;
  w.applyTestCombatSheet(i);
  EXPECT_EQ(w.combatSheet("p").totalDamage, 99);
  EXPECT_EQ(w.actorState("p")->armor, 12);
  EXPECT_FALSE(w.actorState("p")->pvpEnabled);
}

namespace {

// Last Stand: a surviving hit that leaves the player below the fraction
// heals and arms the buff; the buff cuts the next hits until it runs down;
// the cooldown is the account's, so it does not fire again before it ends.
TEST(ActorHitTest, LastStandHealsOnceAndHardensWhileItsBuffRuns) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "v");
  a.name = "Ann";
  a.hp = a.maxHp = 100;
  // Vitals that change nothing but wear one last stand.
  struct OneLastStand final : VitalRules {
    int64_t scaleHealingReceived(const HeadlessActor&, int64_t amount) override { return amount; }
    int64_t scaleDamageReceived(const HeadlessActor&, int64_t amount) override { return amount; }
    int64_t manaRegenTick(const HeadlessActor&, int64_t gain) override { return gain; }
    int64_t cutMonsterHeal(int64_t, int64_t amount) override { return amount; }
    int64_t cutManaGain(const HeadlessActor&, int64_t gain) override { return gain; }
    LastStandValues lastStand(const HeadlessActor&) override {
      return {
          .healPercent = 20, .damageReductionPercent = 50, .hpFraction = 0.35, .buffSeconds = 5, .cooldownSeconds = 45};
    }
    CrowdControlModifiers crowdControl(const HeadlessActor&) override { return {}; }
  } vitals;
  w.rules.vitals = &vitals;
  w.applyActorHit("v", 60);  // 40 left: above 35 %, nothing fires
  EXPECT_EQ(a.hp, 40);
  EXPECT_TRUE(w.takePendingUniqueProcEvents().empty());

  w.applyActorHit("v", 10);  // 30 left: heal 20, buff and cooldown armed
  EXPECT_EQ(a.hp, 50);
  const SimEvents procs = w.takePendingUniqueProcEvents();
  const auto healed = eventsOf<ActorHealedEvent>(procs);
  ASSERT_EQ(healed.size(), 1u);
  EXPECT_EQ(healed[0].hp, 50);
  EXPECT_EQ(healed[0].sourceActorId, std::optional<std::string>("v"));
  const auto cooldowns = eventsOf<UniquePassiveCooldownEvent>(procs);
  ASSERT_EQ(cooldowns.size(), 1u);
  EXPECT_EQ(cooldowns[0].passive, "last_stand");
  EXPECT_DOUBLE_EQ(cooldowns[0].remainingSeconds, 45);

  auto r = w.applyActorHit("v", 21);  // halved while the buff runs: 11 (rounded half away)
  ASSERT_TRUE(r);
  EXPECT_EQ(r->hpDamage, 11);
  EXPECT_EQ(a.hp, 39);
  w.applyActorHit("v", 30);  // low again, but the cooldown holds: no second heal
  EXPECT_EQ(a.hp, 24);
  EXPECT_TRUE(eventsOf<ActorHealedEvent>(w.takePendingUniqueProcEvents()).empty());

  w.uniqueAccessoryProcs.tick([](const std::string&) { return true; }, 5);
  r = w.applyActorHit("v", 10);  // the buff is over: full damage
  ASSERT_TRUE(r);
  EXPECT_EQ(r->hpDamage, 10);
}

// The rites a hit wakes, in their order, and only when the victim lives:
// bulwark, then the mana rebound of a shield this hit broke, then the
// stored vengeance of the total, then tempering for any hit that took.
TEST(ActorHitTest, DefensiveRitesHearSurvivingHitsInOrder) {
  HeadlessDungeonState w;
  HeadlessActor& a = add(w, "v");
  std::vector<std::string> heard;
  ForgeRitesRecorder rites;
  BuildForgePort forge;
  forge.rites = &rites;
  BuildForgePort::Scope inForce(forge);
  rites.give.raiseBulwark = [&](HeadlessDungeonState&, HeadlessActor&) { heard.push_back("bulwark"); };
  rites.give.manaRebound = [&](HeadlessDungeonState&, HeadlessActor&) { heard.push_back("rebound"); };
  rites.give.storeVengeance = [&](HeadlessDungeonState&, HeadlessActor&, int64_t total) {
    heard.push_back("vengeance " + std::to_string(total));
  };
  rites.give.temperOnHitTaken = [&](HeadlessDungeonState&, HeadlessActor&) { heard.push_back("temper"); };

  a.magicShieldActive = true;
  a.mana = 10;
  w.applyActorHit("v", 25);  // the shield pays 10 and breaks
  EXPECT_EQ(heard, (std::vector<std::string>{"bulwark", "rebound", "vengeance 25", "temper"}));

  heard.clear();
  w.applyActorHit("v", 5);  // no shield to break
  EXPECT_EQ(heard, (std::vector<std::string>{"bulwark", "vengeance 5", "temper"}));

  heard.clear();
  a.hp = 3;
  w.applyActorHit("v", 50);  // a lethal hit: only tempering hears it
  EXPECT_EQ(heard, (std::vector<std::string>{"temper"}));
}

}  // namespace
}  // namespace hits_heals_test
