/*
 * Plays out single hits in a small combat world and checks what the unique items and forge rites
 * add to them. A test first fills in the answers of the uniques recorder or the forge port, then
 * strikes with hitMonster or hitPlayer, and reads the returned events and the health left over.
 * Hit counters, momentum and recharge times live in the combat port and carry over from one hit to
 * the next, so the order of strikes within a test matters. A repeated basic attack needs nextSwing
 * before it, while spell hits here go without. The forge port in force is shared by the whole
 * process and has to be emptied or scoped by each test that fills it.
 */
#include "combat_fixture.h"

#include "core/numbers.h"
#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/forge/forge_rites_recorder.h"
#include "sim/step/world_step_rules.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using UniqueHitProcsTest = CombatWorld;

// Gives every actor the same proc. The type is deduced from the argument, so one helper serves
// each kind of proc settings.
template <class T>
std::function<std::optional<T>(const HeadlessActor&)> procAlways(T value) {
  return [value](const HeadlessActor&) { return std::optional<T>(value); };
}
// Answers with one fixed number for every actor. The tests also use it for hooks that want a count
// or seconds, such as every 4 hits or 2 targets.
CombatUniquesRecorder::Percent procPercent(double p) {
  return [p](const HeadlessActor&) { return p; };
}

// Drives the momentum state by itself, without a world, so the stack rules are checked apart from
// the hit that feeds them.
TEST(UniqueMomentumStateTest, StacksFollowOneTargetAndReset) {
  UniqueMomentumState m;
  EXPECT_EQ(m.registerHit("7"), 1);
  EXPECT_EQ(m.registerHit("7"), 2);
  // A spell on another target neither builds nor breaks momentum.
  EXPECT_FALSE(m.registerSpellHit("8"));
  EXPECT_EQ(m.stacksFor("7"), 2);
  EXPECT_EQ(m.stacksFor("8"), 0);
  // A basic hit on another target starts over.
  EXPECT_EQ(m.registerHit("8"), 1);
  for (int i = 0; i < 20; ++i) m.registerHit("8");
  // One hit and then twenty more make 21, but the stacks stop at 10.
  EXPECT_EQ(m.stacks, 10);
  EXPECT_FALSE(m.tick(2.9));
  // tick returns true on the call that completes three seconds without a hit, 2.9 + 0.1, and that
  // same call clears the stacks.
  EXPECT_TRUE(m.tick(0.1));
  EXPECT_EQ(m.stacks, 0);
  EXPECT_EQ(m.registerSpellHit("9"), 1);  // no target held: a spell starts one
}

TEST_F(UniqueHitProcsTest, MomentumReportsCapsSlowsAndEndsOnceWhenUnequipped) {
  player("a", 1, 3);
  double perStack = 5;
  // The lambda reads perStack by reference, so setting the variable to 0 further down acts like
  // taking the weapon off in mid-fight.
  giveUniques().momentumDamagePercentPerStack = [&perStack](const HeadlessActor&) { return perStack; };
  const int64_t m = monster(2, 3, 100000);
  std::shared_ptr<const MomentumStatusEvent> last;
  // Eleven hits go one past the cap: the last must still report, with 10 stacks.
  for (int hit = 1; hit <= 11; ++hit) {
    nextSwing();
    const SimEvents events = hitMonster("a", m);
    last = first<MomentumStatusEvent>(events);
    ASSERT_TRUE(last) << hit;
    EXPECT_EQ(last->stacks, std::min(hit, 10));
    const auto damaged = first<EntityDamagedEvent>(events);
    // The slow belongs to full momentum only; hits one to nine carry no status.
    if (hit >= 10) {
      EXPECT_EQ(damaged->statusKind, "slow") << hit;
      EXPECT_DOUBLE_EQ(damaged->slowFactor, 0.5);
    } else {
      EXPECT_FALSE(damaged->statusKind) << hit;
    }
  }
  // Ten stacks at 5 percent each.
  EXPECT_DOUBLE_EQ(last->damagePercent, 50);
  EXPECT_DOUBLE_EQ(w.monster(m)->slowFactor, 0.5);
  perStack = 0;
  nextSwing();
  // The first hit without the unique reports 0 stacks so that a listener can clear its display;
  // the hit after it must stay silent.
  const auto gone = first<MomentumStatusEvent>(hitMonster("a", m));
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->stacks, 0);
  nextSwing();
  EXPECT_FALSE(first<MomentumStatusEvent>(hitMonster("a", m)));
}

TEST_F(UniqueHitProcsTest, MomentumStacksRaiseTheNextHit) {
  player("a", 1, 3);
  giveUniques().momentumDamagePercentPerStack = procPercent(100);
  const int64_t m = monster(2, 3, 100000);
  auto dealt = [&] {
    // Each hit gets a new generator with the same seed, so both roll alike and the stack is the
    // only thing that can change the damage.
    Rng rng(3);
    AttackFlags f;
    f.rng = &rng;
    nextSwing();
    return first<EntityDamagedEvent>(hitMonster("a", m, "melee", f))->damageDealt;
  };
  const int64_t fresh = dealt();  // 0 stacks
  const int64_t oneStack = dealt();
  // A hit is raised by the stacks that stood before it. The first finds none, the second finds one
  // worth 100 percent and so deals exactly double.
  EXPECT_EQ(oneStack, 2 * fresh);
}

TEST_F(UniqueHitProcsTest, DeadeyeFavoursHealthyOrNewTargets) {
  player("a", 1, 3);
  equip(actor("a"), 1, kBow);
  equip(actor("a"), 6, kArrow, 100);
  giveUniques().deadeyeDamagePercent = procPercent(100);
  struct Case {
    const char* name;
    int64_t hp;
    std::vector<bool> bonus;  // per consecutive hit on one target
  };
  // A target at 950 of 1000 health earns the bonus on each hit. One at 500 earns it on the first
  // hit only, while it is still new to the attacker.
  for (const Case& c : {Case{"healthy", 950, {true, true, true}}, Case{"wounded", 500, {true, false, false}}}) {
    const int64_t m = monster(6, 3, 1000);
    for (size_t hit = 0; hit < c.bonus.size(); ++hit) {
      // The real shot at the end of each pass lowers the health, so it is set back to keep the
      // target in its case.
      w.monster(m)->hp = c.hp;
      const UniqueProcTarget t = UniqueProcTarget::monster(*w.monster(m));
      // The bonus step is called directly with a round 100, which gives 200 with the bonus and 100
      // without, free of any damage roll. The shot that follows makes the target a known one for
      // the next pass.
      const int64_t withBonus = CombatAuthority::_applyDeadeyeBonus(actor("a"), 100, t, c.hp, 1000, &ports.combat);
      EXPECT_EQ(withBonus, c.bonus[hit] ? 200 : 100) << c.name << " hit " << hit;
      nextSwing();
      ASSERT_FALSE(hitMonster("a", m, "ranged").empty()) << c.name;
    }
    // Frees the tile, as the next case places its monster on the same spot.
    w.unregisterMonster(m);
  }
}

TEST_F(UniqueHitProcsTest, KindleBurnsOnTheNthHitFromItsDamage) {
  player("a", 1, 3);
  // This number is a count, not a percentage: the fourth hit ignites.
  giveUniques().kindleEveryHits = procPercent(4);
  giveUniques().kindleBurnPercent = procPercent(400);  // a weak hit still burns
  std::vector<int64_t> reported;
  giveNeighbours().notifyRiteStacks = [&](HeadlessDungeonState&, const std::string&, std::string_view stack,
                                          int64_t stacks, int64_t maxStacks, double) {
    EXPECT_EQ(stack, "kindle");
    EXPECT_EQ(maxStacks, 4);
    reported.push_back(stacks);
  };
  // One monster takes all four hits, and its health is far above what they deal, so it lives to
  // burn.
  const int64_t m = monster(2, 3, 100000);
  for (int hit = 1; hit <= 3; ++hit) {
    nextSwing();
    EXPECT_FALSE(first<EntityDamagedEvent>(hitMonster("a", m))->statusKind);
  }
  // The three hits before the proc must not leave any burn behind.
  EXPECT_EQ(w.monster(m)->burning.tickCount, 0);
  nextSwing();
  const auto fourth = first<EntityDamagedEvent>(hitMonster("a", m));
  EXPECT_EQ(fourth->statusKind, "burning");
  EXPECT_DOUBLE_EQ(fourth->statusSeconds, 4);
  const HeadlessMonsterSnapshot& burning = *w.monster(m);
  EXPECT_EQ(burning.burning.tickCount, 4);
  // The burn is rounded twice, first as a whole and then per tick, with at least 1 per tick. A hit
  // of 7 gives 28 in total at 400 percent, so 7 on each of four ticks.
  EXPECT_EQ(burning.burning.damagePerTick,
            std::max<int64_t>(1, roundHalfAway(double(roundHalfAway(double(fourth->damageDealt) * 4.0)) / 4)));
  // The count goes up by one per hit, and the igniting hit reports 0 because it spends the stacks.
  EXPECT_EQ(reported, (std::vector<int64_t>{1, 2, 3, 0}));
}

TEST_F(UniqueHitProcsTest, FrostbiteFreezesEveryNthHit) {
  player("a", 1, 3);
  // The proc falls on every second hit and freezes for 1.5 seconds.
  giveUniques().frostbite = procAlways(CombatUniqueRules::EveryNthControl{2, 1.5});
  const int64_t m = monster(2, 3, 100000);
  nextSwing();
  EXPECT_FALSE(first<EntityDamagedEvent>(hitMonster("a", m))->statusKind);
  nextSwing();
  const auto second = first<EntityDamagedEvent>(hitMonster("a", m));
  EXPECT_EQ(second->statusKind, "freeze");
  EXPECT_DOUBLE_EQ(second->statusSeconds, 1.5);
  EXPECT_DOUBLE_EQ(w.monster(m)->freezeRemainingSeconds, 1.5);
}

TEST_F(UniqueHitProcsTest, ShockwaveStunsAroundTheAttackerAndThePrimaryTarget) {
  player("a", 5, 3);
  // With a count of 1 each hit sets it off, and the stun lasts 2 seconds.
  giveUniques().shockwave = procAlways(CombatUniqueRules::EveryNthControl{1, 2});
  const int64_t target = monster(7, 3, 100000);  // two tiles away: a reach hit
  const int64_t besideAttacker = monster(4, 4, 100000);
  const int64_t besideTarget = monster(8, 3, 100000);
  const auto hit = first<EntityDamagedEvent>(hitMonster("a", target));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->statusKind, "stun");
  EXPECT_DOUBLE_EQ(w.monster(target)->stunRemainingSeconds, 2);
  EXPECT_DOUBLE_EQ(w.monster(besideAttacker)->stunRemainingSeconds, 2);
  // This monster touches the target but stands three tiles from the attacker. The wave spreads
  // around the attacker alone; the target is stunned because it was the one struck.
  EXPECT_DOUBLE_EQ(w.monster(besideTarget)->stunRemainingSeconds, 0);
  // Not on distance attacks.
  equip(actor("a"), 1, kBow);
  equip(actor("a"), 6, kArrow, 5);
  // The earlier stun is wiped first, otherwise it could not be told from a new one after the bow
  // shot.
  w.monster(besideAttacker)->stunRemainingSeconds = 0;
  nextSwing();
  ASSERT_FALSE(hitMonster("a", target, "ranged").empty());
  EXPECT_DOUBLE_EQ(w.monster(besideAttacker)->stunRemainingSeconds, 0);
}

TEST_F(UniqueHitProcsTest, ThunderclapStrikesTheTargetAndAChainOnTheNthHit) {
  player("a", 1, 3);
  giveUniques().thunderclap = procAlways(CombatUniqueRules::Thunderclap{50, 4, 3});
  const int64_t target = monster(2, 3, 100000);
  const int64_t hop1 = monster(5, 3);   // 3 from the target
  const int64_t hop2 = monster(8, 3);   // 3 from the first link
  const int64_t far = monster(12, 3);   // 4 from the second link
  auto lightning = [](const SimEvents& events) {
    std::vector<int64_t> ids;
    for (const auto& d : all<EntityDamagedEvent>(events))
      if (d->element == "lightning") ids.push_back(d->entityId);
    return ids;
  };
  // Three swings only build the count; the lightning waits for the fourth.
  for (int hit = 1; hit <= 3; ++hit) {
    nextSwing();
    EXPECT_TRUE(lightning(hitMonster("a", target)).empty());
  }
  nextSwing();
  // The chain measures each jump from its last link, not from the first target: x 2 to 5 to 8,
  // three tiles each time. The monster at 12 is four tiles from the last link and keeps its
  // health. The ids also fix the order of the strikes.
  EXPECT_EQ(lightning(hitMonster("a", target)), (std::vector<int64_t>{target, hop1, hop2}));
  EXPECT_EQ(w.monster(far)->hp, 1000);
}

TEST_F(UniqueHitProcsTest, StaticChainWaitsForItsRecharge) {
  player("a", 1, 3);
  giveUniques().staticChainTargets = procPercent(2);
  giveUniques().staticDamagePercent = procPercent(50);
  giveUniques().staticRechargeSeconds = procPercent(0);  // none: 5 s
  std::vector<double> cooldowns;
  giveUniques().notePassiveCooldown = [&](HeadlessDungeonState&, const HeadlessActor&, std::string_view family,
                                          double s) {
    EXPECT_EQ(family, "static") << "the key the HUD reads";
    cooldowns.push_back(s);
  };
  const int64_t target = monster(2, 3, 100000);
  const int64_t next = monster(4, 3);
  AttackFlags paid;
  paid.fromPaidSpell = true;
  // Returns how many monsters one paid spell hurt: 2 when the chain jumps to the neighbour, 1 when
  // only the target is hit.
  auto spell = [&] { return all<EntityDamagedEvent>(hitMonster("a", target, "spell", paid, 9099)).size(); };
  EXPECT_EQ(spell(), 2u);
  EXPECT_LT(w.monster(next)->hp, 1000);
  EXPECT_EQ(spell(), 1u);
  // 4.9 seconds are just short of the recharge, and the 0.1 after the next spell completes the
  // five.
  ports.combat.tick(4.9, w);
  EXPECT_EQ(spell(), 1u);
  ports.combat.tick(0.1, w);
  EXPECT_EQ(spell(), 2u);
  // Only the two spells that chained announce a cooldown. The two cast during the recharge neither
  // report one nor restart it.
  EXPECT_EQ(cooldowns, (std::vector<double>{5, 5}));
}

TEST_F(UniqueHitProcsTest, GroundSlamAddsItsBonusInTheUniquesElement) {
  player("a", 1, 3);
  player("v", 2, 2).hp = 100000;
  actor("v").maxHp = 100000;
  giveUniques().groundSlamBonusDamagePercent = procPercent(50);
  giveUniques().groundSlamBonusElement = [](const HeadlessActor&) { return std::string("fire"); };
  const int64_t m = monster(2, 3, 100000);
  AttackFlags paid;
  paid.fromPaidSpell = true;
  const auto onMonster = all<EntityDamagedEvent>(hitMonster("a", m, "spell", paid, 9050));
  ASSERT_EQ(onMonster.size(), 2u);
  EXPECT_EQ(onMonster[1]->element, "fire");
  // The bonus is taken from the damage the spell dealt, not from its power before defences, and is
  // a second event of its own. A hit of 25 adds 12.5, rounded to 13.
  EXPECT_EQ(onMonster[1]->damageDealt, roundHalfAway(double(onMonster[0]->damageDealt) * 0.5));
  EXPECT_EQ(w.monster(m)->hp, 100000 - onMonster[0]->damageDealt - onMonster[1]->damageDealt);
  // The same bonus applies to players. The order is fixed: the spell's own damage first, the bonus
  // second.
  const auto onPlayer = all<ActorDamagedEvent>(hitPlayer("a", "v", "spell", paid, 9050));
  ASSERT_GE(onPlayer.size(), 2u);
  EXPECT_EQ(onPlayer[1]->element, "fire");
  // Any other spell: no bonus.
  EXPECT_EQ(all<EntityDamagedEvent>(hitMonster("a", m, "spell", paid, 9099)).size(), 1u);
}

TEST_F(UniqueHitProcsTest, SkillRicochetNeedsAClearSpellLine) {
  player("a", 1, 3);
  // The fixture's wall stands at (4, 1).
  const int64_t start = monster(3, 1);
  // The wall tile lies straight between this monster and the start, so the bounce may not reach it
  // although it is as near as the open one.
  const int64_t behindWall = monster(5, 1);
  const int64_t open = monster(3, 3);
  const UniqueProcTarget primary = UniqueProcTarget::monster(*w.monster(start));
  // An actor without a tree has a ricochet percent of 0, as the checks below show, so a normal
  // spell would never bounce here. The test therefore calls the bounce step itself.
  const SimEvents events = CombatAuthority::_applySkillRicochet(0, actor("a"), DamageElement::ice, kFloor, ports,
                                                                primary, 100, std::nullopt, &w, 1, 50.0);
  std::vector<int64_t> hit;
  for (const auto& d : all<EntityDamagedEvent>(events)) hit.push_back(d->entityId);
  // The starting target is not struck again; only the monster in the open is.
  EXPECT_EQ(hit, (std::vector<int64_t>{open}));
  EXPECT_EQ(w.monster(behindWall)->hp, 1000);
  // No tree: no ricochet of a spell and no bow split.
  EXPECT_DOUBLE_EQ(CombatAuthority::skillRicochetPercent(9015, actor("a")), 0);
  EXPECT_EQ(CombatAuthority::skillBowSplit(actor("a")).second, 0);
}

TEST_F(UniqueHitProcsTest, CandidatesInABoxMatchTheFloorAfterSpawnsMovesAndRemovals) {
  player("a", 1, 1);
  std::vector<int64_t> ids;
  for (int64_t x = 2; x < 20; x += 2) ids.push_back(monster(x, 2));
  auto keysIn = [&](const ProcTileBox& box) {
    std::vector<std::string> keys;
    for (const auto& c : CombatAuthority::_procCandidatesIn(&w, ports, actor("a"), kFloor, box)) keys.push_back(c.key());
    return keys;
  };
  // Builds the reference answer by asking for a box that covers the whole floor and filtering it
  // by hand. The small box must give the same keys in the same order.
  auto expected = [&](const ProcTileBox& box) {
    std::vector<std::string> keys;
    for (const auto& c :
         CombatAuthority::_procCandidatesIn(&w, ports, actor("a"), kFloor, ProcTileBox::around(0, 0, int64_t(1) << 30)))
      if (box.contains(c.tileX, c.tileY)) keys.push_back(c.key());
    return keys;
  };
  // Two tiles to each side of (6, 2) span x 4 to 8, so the monsters at 4, 6 and 8 are inside.
  const ProcTileBox box = ProcTileBox::around(6, 2, 2);
  EXPECT_EQ(keysIn(box).size(), 3u);
  // Changes of the table between hits: the index follows each one.
  w.unregisterMonster(ids[2]);                 // (6, 2) leaves
  ASSERT_TRUE(w.tryMoveMonsterToTile(*w.monsters.find(ids[3]), 5, 2));  // (8, 2) walks to (5, 2)
  w.monsters.find(ids[1])->floorId = kFloor + 1;      // (4, 2) changes floor
  // The floor was written straight into the entry, which the index cannot notice. Without this
  // call it would still find the monster on its old floor.
  w.monsters.reindex(ids[1]);
  const int64_t fresh = monster(7, 3);
  EXPECT_EQ(keysIn(box), expected(box));
  // Of the three first found, only the one that walked is left, joined by the newcomer at (7, 3).
  EXPECT_EQ(keysIn(box), (std::vector<std::string>{"m:" + std::to_string(ids[3]), "m:" + std::to_string(fresh)}));
  // Death needs no reindex: a dead monster is no longer a candidate even though it is still in the
  // table.
  w.monster(fresh)->alive = false;
  EXPECT_EQ(keysIn(box), (std::vector<std::string>{"m:" + std::to_string(ids[3])}));
}

// The forge rites of a fight answer through the one forge port: neutral while
// it holds no rites, and whatever a fake forge says once it holds some.
class ForgeRitePortTest : public CombatWorld {
 protected:
  // The port is emptied before the hooks are installed, so each test starts without rites whatever
  // ran before it.
  void SetUp() override {
    CombatWorld::SetUp();
    BuildForgePort::current() = {};
    built.installRuleHooks(w, ports);
  }
  void TearDown() override {
    // Tests put the address of a recorder local to their body into the port. It must be dropped
    // here, before another test can ask through it.
    BuildForgePort::current() = {};
    CombatWorld::TearDown();
  }
  // Measures the loss on the monster's health rather than from the event, so a rite that healed it
  // would show as a negative number.
  int64_t monsterLoss(int64_t entityId) {
    const int64_t before = w.monster(entityId)->hp;
    nextSwing();
    hitMonster("a", entityId);
    return before - w.monster(entityId)->hp;
  }
  int64_t playerLoss() {
    // The victim is refilled before each swing, so losses do not add up over a test and added
    // damage of 3000 cannot kill.
    actor("b").hp = actor("b").maxHp = 10000;
    nextSwing();
    hitPlayer("a", "b");
    return 10000 - actor("b").hp;
  }
  BuiltWorldStepRules built;
};

TEST_F(ForgeRitePortTest, OutgoingRitesRaiseHitsOnMonsters) {
  player("a", 1, 3);
  const int64_t m = monster(2, 3, 1000000);
  const int64_t plain = monsterLoss(m);
  EXPECT_GT(plain, 0);
  // The plain hit must stay small for the later checks to mean anything: a loss of 1000 can then
  // only come from the rite.
  EXPECT_LT(plain, 100) << "an empty port adds nothing";

  ForgeRitesRecorder rites;
  // The rites arrive after the hooks were installed and still count on the next hit, so the hooks
  // have to look into the port at the time of the hit.
  BuildForgePort::current().rites = &rites;
  auto& port = rites.give;
  std::vector<std::string> asked;
  port.applyOutgoing = [&](const HeadlessActor& a, bool basicHit, int64_t d, bool spellHit, double, bool vsPlayer) {
    asked.push_back(a.id + (basicHit ? " basic" : "") + (spellHit ? " spell" : "") + (vsPlayer ? " pvp" : ""));
    return d + 1000;
  };
  EXPECT_GE(monsterLoss(m), 1000);
  // One swing asks exactly once, as a basic hit that is neither a spell nor against a player.
  EXPECT_EQ(asked, (std::vector<std::string>{"a basic"}));
  // Each answer is taken back before the next is tried, so a loss can be traced to a single rite.
  port.applyOutgoing = nullptr;

  port.releaseVengeance = [](HeadlessDungeonState&, const HeadlessActor&) { return int64_t(2000); };
  EXPECT_GE(monsterLoss(m), 2000);
  // If this answer were added as it stands, it would take 50 off the hit.
  port.releaseVengeance = [](HeadlessDungeonState&, const HeadlessActor&) { return int64_t(-50); };
  EXPECT_GT(monsterLoss(m), 0) << "a negative release takes nothing away";
}

TEST_F(ForgeRitePortTest, DefensiveAndDuelRitesShapeHitsOnPlayers) {
  player("a", 1, 3);
  player("b", 2, 3);
  EXPECT_GT(playerLoss(), 0);

  ForgeRitesRecorder rites;
  BuildForgePort::current().rites = &rites;
  auto& port = rites.give;
  port.blocksHit = [](HeadlessActor& v) { return v.id == "b"; };
  EXPECT_EQ(playerLoss(), 0) << "a blocked hit takes nothing";
  port.blocksHit = nullptr;

  // The ward answers with the damage that is left over. A value below zero counts as nothing left
  // and must not turn into health.
  port.absorbWithWard = [](HeadlessActor&, int64_t) { return int64_t(-7); };
  EXPECT_EQ(playerLoss(), 0) << "the ward absorbs it all, never heals";
  port.absorbWithWard = nullptr;

  std::string oathTarget;
  port.applyDuelistsOath = [&](HeadlessDungeonState&, const HeadlessActor&, int64_t d, const std::string& t) {
    oathTarget = t;
    return d + 3000;
  };
  // The oath adds 3000, while the check asks for 1000 only, which leaves room for steps that lower
  // a hit between players.
  EXPECT_GE(playerLoss(), 1000);
  EXPECT_EQ(oathTarget, "b");
  port.applyDuelistsOath = nullptr;

  // What this returns is taken from the victim's health as well, on top of the hit.
  port.burnMana = [](HeadlessDungeonState&, const HeadlessActor&, int64_t, HeadlessActor& victim) {
    return victim.id == "b" ? int64_t(3000) : int64_t(0);
  };
  EXPECT_GE(playerLoss(), 1000);
}

// Wither and drought hear basic hits that leave the victim alive.
TEST_F(ForgeRitePortTest, WitherAndDroughtHearBasicHitsOnTheLiving) {
  player("a", 1, 3);
  player("b", 2, 3);
  const int64_t m = monster(2, 4, 1000000);
  ForgeRitesRecorder rites;
  BuildForgePort::current().rites = &rites;
  auto& port = rites.give;
  std::vector<std::string> heard;
  port.applyWither = [&](HeadlessDungeonState&, const HeadlessActor& a, const std::string& v) {
    heard.push_back("wither " + a.id + ">" + v);
  };
  port.applyDrought = [&](HeadlessDungeonState&, const HeadlessActor& a, const std::string& v) {
    heard.push_back("drought " + a.id + ">" + v);
  };
  port.applyDroughtToMonster = [&](HeadlessDungeonState&, const HeadlessActor& a, int64_t id) {
    heard.push_back("drought " + a.id + ">m" + (id == m ? "" : "?"));
  };
  playerLoss();
  monsterLoss(m);
  // The player hears wither first and then drought. A monster only gets drought, through a call of
  // its own that takes its number instead of a name.
  EXPECT_EQ(heard, (std::vector<std::string>{"wither a>b", "drought a>b", "drought a>m"}));
  heard.clear();
  // Health is set by hand and the swing made directly, because playerLoss would refill the victim
  // to 10000 and it would survive.
  actor("b").hp = 1;
  actor("b").maxHp = 10000;
  nextSwing();
  hitPlayer("a", "b");  // a killing swing: nothing is left to wither
  EXPECT_TRUE(heard.empty());
}

// The mirror splits paid spell hits on players, and what it sends back comes
// out as its own events; basic hits are never mirrored (the forge's answer is
// held to the hit in PlayerHitStepsTest).
TEST_F(UniqueHitProcsTest, TheSpellMirrorSplitsPaidSpellHits) {
  player("a", 1, 3);
  CombatSheetSnapshot sheet;
  sheet.actorId = "a";
  sheet.totalDamage = 200;
  sheet.equippedWeaponDamage = 200;
  w.setCombatSheet("a", sheet);
  player("c", 2, 2).hp = 10000;
  actor("c").maxHp = 10000;
  std::vector<int64_t> reflected;
  ForgeRitesRecorder rites;
  BuildForgePort forge;
  forge.rites = &rites;
  // Puts this forge in force until the end of the test. It is declared after the forge and the
  // recorder, so it is destroyed before them and the port never outlasts what it points to.
  BuildForgePort::Scope inForce(forge);
  rites.give.spellMirrorSplit = [](HeadlessDungeonState&, int64_t d, HeadlessActor&) {
    // The first number is what the victim takes, the second what goes back. The odd point goes to
    // the reflection: 101 splits into 50 and 51.
    return std::pair<int64_t, int64_t>{d / 2, d - d / 2};
  };
  rites.give.reflectSpell = [&](HeadlessDungeonState&, int64_t amount, const std::string& attackerId, std::string_view,
                                const std::string& victimId) {
    reflected.push_back(amount);
    EXPECT_EQ(attackerId, "a");
    EXPECT_EQ(victimId, "c");
    // No events are sent back from here, so the first damage event in the list is the victim's
    // own.
    return std::vector<SimEventPtr>{};
  };
  AttackFlags paid;
  paid.fromPaidSpell = true;
  const auto damaged = all<ActorDamagedEvent>(hitPlayer("a", "c", "spell", paid, 9050));
  ASSERT_GE(damaged.size(), 1u);
  ASSERT_EQ(reflected.size(), 1u);
  EXPECT_GT(damaged[0]->damageDealt, 0);
  // The two halves differ by one point at most, which is why the reflected amount may be the
  // damage dealt or one more.
  EXPECT_GE(reflected[0], damaged[0]->damageDealt);
  EXPECT_LE(reflected[0], damaged[0]->damageDealt + 1);

  reflected.clear();
  nextSwing();
  hitPlayer("a", "c");
  EXPECT_TRUE(reflected.empty());
}

TEST_F(ForgeRitePortTest, FightsFeedTheOutfitCountersWithWhatWasRestoredOrReflected) {
  player("a", 1, 3);
  player("b", 2, 3);
  const auto statOf = [this](const char* id, OutfitStat s) {
    return OutfitProgressRules::stat(actor(id).outfitProgress, s);
  };
  // Only the attacker has the leech, so the counters cannot be fed from the victim's side.
  giveUniques().lifeStealPercent = [](const HeadlessActor& who) { return who.id == "a" ? 50.0 : 0.0; };
  giveUniques().manaLeechPercent = [](const HeadlessActor& who) { return who.id == "a" ? 50.0 : 0.0; };
  CombatSheetSnapshot sheet;
  sheet.actorId = "a";
  sheet.totalDamage = 200;
  sheet.equippedWeaponDamage = 200;
  w.setCombatSheet("a", sheet);
  // Max HP large enough that the steal cap (5 % of it) is not what limits.
  actor("a").hp = 990;
  actor("a").maxHp = 1000;
  // The mana bar starts empty, so what it holds after the hit is exactly what was leeched and can
  // be compared with the counter.
  actor("a").mana = 0;
  actor("a").maxMana = 1000;
  const int64_t m = monster(2, 2, 1000000);
  nextSwing();
  const auto hit = all<EntityDamagedEvent>(hitMonster("a", m));
  ASSERT_FALSE(hit.empty());
  // Half of what was dealt, but never more than the ten points the bar lacked.
  const int64_t stolen = combat_math::restoreFromDamageDealtPercent(hit[0]->damageDealt, 50.0);
  ASSERT_GT(stolen, 0);
  EXPECT_EQ(statOf("a", OutfitStat::lifeLeeched), std::min<int64_t>(stolen, 10)) << "only what the full bar let in";
  EXPECT_EQ(actor("a").hp, 990 + std::min<int64_t>(stolen, 10));
  EXPECT_EQ(statOf("a", OutfitStat::manaLeeched), actor("a").mana);
  EXPECT_GT(actor("a").mana, 0);

  // The leech is turned off before the thorns are tried, so the second swing cannot restore
  // anything to the attacker.
  giveUniques().lifeStealPercent = procPercent(0);
  giveUniques().manaLeechPercent = procPercent(0);
  giveUniques().thornsPercent = [](const HeadlessActor& who) { return who.id == "b" ? 40.0 : 0.0; };
  actor("a").hp = actor("a").maxHp = 10000;
  actor("b").hp = actor("b").maxHp = 10000;
  nextSwing();
  const auto damaged = all<ActorDamagedEvent>(hitPlayer("a", "b"));
  // Exactly two events are expected: the hit on the wearer, then the thorns on the attacker.
  ASSERT_EQ(damaged.size(), 2u);
  EXPECT_EQ(damaged[1]->actorId, "a");
  // Thorns damage is credited to the one who wears the thorns, never to the attacker who suffers
  // it.
  EXPECT_EQ(statOf("b", OutfitStat::thornsDamage), damaged[1]->damageDealt);
  EXPECT_EQ(statOf("a", OutfitStat::thornsDamage), 0);
}

}  // namespace
