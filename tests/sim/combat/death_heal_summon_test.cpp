/*
 * These tests pin down what a death costs, when a healing item is used up, how summoned and wild
 * monsters hit each other, and how long a death marker lasts. Most set up a small world through
 * the shared fixture, call one authority directly, then check the returned events and the records
 * left behind, since the two must agree. A stub of the death rules gives neutral answers for other
 * systems, and one test overrides a single answer of it. The last fight test runs two equal worlds
 * side by side and compares their events as wire text.
 */
#include "combat_fixture.h"

#include "sim/bots/sleeping_hunt.h"
#include "sim/combat/death_consequences.h"
#include "sim/combat/death_marker.h"
#include "sim/combat/entity_combat_authority.h"
#include "sim/combat/healing_authority.h"
#include "sim/combat/reputation_authority.h"
#include "sim/items/ground_loot.h"
#include "sim/protocol/sim_event_wire.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using DeathTest = CombatWorld;
using D = DeathConsequencesAuthority;

// A world without neighbours: no arena, no rites, no soul anchor, no
// hostile reputation, no rebirth scaling, no combat sheet rebuild.
struct NoDeathNeighbours : DeathRules {
  bool arenaMatchActive(const HeadlessDungeonState&, const HeadlessActor&) const override { return false; }
  double soulAnchorReduction(const HeadlessActor&) const override { return 0; }
  // Here 0 stands for no cap, not for a cap of nothing: with this stub a death at 1000 experience
  // still costs the full 40.
  int64_t riteDeathCap(const HeadlessActor&) const override { return 0; }
  bool shouldDropHostileEquipment(const HeadlessDungeonState&, const std::optional<std::string>&,
                                  const HeadlessActor&) const override {
    return false;
  }
  int64_t applyRebirthScaling(int64_t share, int64_t) const override { return share; }
  // Adds no events, so what a test finds in the list comes from the death rules themselves.
  SimEvents afterExperienceLost(HeadlessDungeonState&, HeadlessActor&) const override { return {}; }
};
// It has no data and only const methods, so one object serves all tests without carrying anything
// from one to the next.
const NoDeathNeighbours kNoNeighbours;

TEST(DeathNumbersTest, ExperiencePurseAndKillerShare) {
  // The loss is 4 percent, less one point per reduction: 1000 gives 40, with a reduction of 1 it
  // gives 30, and with 4 nothing. The row with 9 shows that it stops at 0 instead of turning into
  // a gain.
  struct Case {
    int64_t exp, reduction, loss;
  } cases[] = {{1000, 0, 40}, {1000, 1, 30}, {1000, 4, 0}, {1000, 9, 0}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(D::xpLossForExperience(c.exp, c.reduction, 0), c.loss) << c.reduction;
  // A tenth of the purse, rounded down: 9 gives 0 and 15 gives 1.
  EXPECT_EQ(D::goldDropForPurse(9), 0);
  EXPECT_EQ(D::goldDropForPurse(15), 1);
  EXPECT_EQ(D::killerXpForLoss(7), 2);
  EXPECT_EQ(D::killerXpForLoss(0), 0);
  // A large total never overflows the percent.
  EXPECT_EQ(D::xpLossForExperience(INT64_MAX, 0, 0), INT64_MAX / 100 * 4 + (INT64_MAX % 100) * 4 / 100);
}

TEST_F(DeathTest, NeverRebornLosesNothing) {
  player("v", 2, 2);
  // Looks the actor up by id at each use, so no pointer is held while other calls add actors or
  // change the world. The tests below do the same.
  auto v = [this] { return &actor("v"); };
  // Experience, gold and a bag item are all set, so each kind of loss would show. What differs
  // from the next test is that rebirths is not raised here.
  v()->experience = 1000;
  v()->gold = 500;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  EXPECT_TRUE(D::applyNormalPlayerDeath(w, *v(), std::nullopt, kNoNeighbours).empty());
  EXPECT_EQ(v()->gold, 500);
  EXPECT_EQ(v()->inventory.size(), 1u);
}

TEST_F(DeathTest, ARebornPlayerPaysExperienceGoldAndBag) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  player("k", 3, 2);
  auto k = [this] { return &actor("k"); };
  v()->rebirths = 1;
  v()->experience = 1000;
  v()->gold = 15;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  // The keepsake lies beside the sword to show that bag items are not all treated alike: one
  // falls, the other stays.
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kKeepsake});
  const int64_t killerBefore = k()->experience;
  const SimEvents events = D::applyNormalPlayerDeath(w, *v(), std::string("k"), kNoNeighbours);
  auto lost = first<ExperienceLostEvent>(events);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->xpLost, 40);
  EXPECT_EQ(v()->experience, 960);
  // Only growth is checked, since the size of the killer's share has its own test above.
  EXPECT_GT(k()->experience, killerBefore);
  auto gold = first<GoldDroppedOnDeathEvent>(events);
  ASSERT_TRUE(gold);
  EXPECT_EQ(gold->goldDropped, 1);
  EXPECT_EQ(v()->gold, 14);
  ASSERT_EQ(v()->inventory.size(), 1u);
  EXPECT_EQ(v()->inventory[0].itemClassId, kKeepsake);
  // The stub turns hostile gear loss off, so the loss from the bag alone must raise this event.
  EXPECT_TRUE(first<EquipmentChangedEvent>(events));
  EXPECT_EQ(w.lootOnFloor(kFloor).size(), 2u);  // the sword and the coin
}

TEST_F(DeathTest, ANecklaceKeepsTheBagAgainstMonstersOnly) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  player("k", 3, 2);
  v()->rebirths = 1;
  v()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kSword});
  equip(*v(), 0, kNecklace);
  // No killer id stands for a death to a monster: the necklace is used up and the sword in the bag
  // stays.
  D::applyNormalPlayerDeath(w, *v(), std::nullopt, kNoNeighbours);
  EXPECT_EQ(v()->inventory.size(), 1u);
  EXPECT_FALSE(v()->equipment.contains(0));  // spent
  // The first death used the necklace up, so another is put on. Without it the last check would
  // pass for an unprotected player and prove nothing about killers.
  equip(*v(), 0, kNecklace);
  D::applyNormalPlayerDeath(w, *v(), std::string("k"), kNoNeighbours);
  EXPECT_TRUE(v()->inventory.empty());
}

TEST_F(DeathTest, ATwoHandedWeaponIsOneCandidate) {
  player("v", 2, 2);
  auto v = [this] { return &actor("v"); };
  equip(*v(), 1, kAxe2h);
  // The axe fills slots 1 and 3. Counted per slot, it would be two candidates and make three with
  // the sword; the two expected are the axe under slot 1 and the sword.
  v()->equipment[3] = v()->equipment[1];
  equip(*v(), 2, kSword);  // any weapon, armour piece, helmet, trousers or boots counts
  const auto candidates = D::eligibleHostileDrops(*v());
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].first, 1);
  // Dropping by slot 1 must also clear slot 3, or the player would keep half of a weapon already
  // dropped.
  D::_unequipDropped(*v(), 1, candidates[0].second);
  EXPECT_FALSE(v()->equipment.contains(1));
  EXPECT_FALSE(v()->equipment.contains(3));
}

TEST_F(DeathTest, OnlyAHostilePlayerKilledByAnotherInTheOpenWorldDropsGear) {
  const auto hoursAgo = [this](int64_t h) { return codec::WireTime::fromEpochMs(w.utcNowMs() - h * 3600 * 1000); };
  // Each row changes one thing against the first, the only one that drops, so a wrong answer
  // points to the condition at fault.
  struct Case {
    const char* name;
    std::optional<std::string> killer;
    int64_t killHoursAgo;  // -1: never killed a player
    bool virtualKiller, asleep, arena, drops;
  } cases[] = {
      {"a hostile player killed by a player", "k", 1, false, false, false, true},
      {"the kill 13 hours ago: neutral", "k", 13, false, false, false, false},
      {"never killed: peaceful", "k", -1, false, false, false, false},
      {"killed by a monster", std::nullopt, 1, false, false, false, false},
      {"an empty killer id", "", 1, false, false, false, false},
      {"killed by themself", "v", 1, false, false, false, false},
      {"a killer not in the world", "ghost", 1, false, false, false, false},
      {"killed by a bot", "k", 1, true, false, false, false},
      {"asleep in offline hunting", "k", 1, false, true, false, false},
      {"in an arena match", "k", 1, false, false, true, false},
  };
  player("v", 2, 2);
  player("k", 3, 2);
  for (const Case& c : cases) {
    HeadlessActor& v = actor("v");
    v.lastPlayerKillAt = c.killHoursAgo < 0 ? std::nullopt : std::optional(hoursAgo(c.killHoursAgo));
    // Both stamps get the same age, so a fresher attack cannot blur what the kill time decides. A
    // row of -1 leaves both empty.
    v.lastPlayerAttackAt = v.lastPlayerKillAt;
    // The rows share one world, so the marks of the row before must go first; the bot mark on k
    // would otherwise carry over into the rows after it.
    w.virtualPlayerIds.clear();
    if (c.virtualKiller) w.virtualPlayerIds.add("k");
    if (c.asleep) w.autoHuntSessions.set("v", test::sleepingHunt(w.worldSeconds));
    else w.autoHuntSessions.erase("v");
    // The arena answer is handed in as a callable, so no match has to be set up in the world.
    const ReputationAuthority::ArenaTest arena = [&c](const HeadlessDungeonState&, const std::string&) {
      return c.arena;
    };
    EXPECT_EQ(ReputationAuthority::shouldDropHostileEquipment(c.killer, v, w, arena), c.drops) << c.name;
  }

  // Through the death rules: the hostile victim loses its one piece of gear.
  w.autoHuntSessions.erase("v");
  w.virtualPlayerIds.clear();
  HeadlessActor& v = actor("v");
  v.lastPlayerKillAt = hoursAgo(1);
  v.rebirths = 1;  // a hunter never reborn loses nothing at death
  // The only piece the test puts on, so there is no choice between candidates to make the result
  // vary.
  equip(v, 1, kSword);
  // Swaps one answer of the stub for the real rule, so the gear loss runs through a whole death
  // while the other neighbours stay neutral.
  struct HostileDrops final : NoDeathNeighbours {
    bool shouldDropHostileEquipment(const HeadlessDungeonState& world, const std::optional<std::string>& killer,
                                    const HeadlessActor& victim) const override {
      return ReputationAuthority::shouldDropHostileEquipment(killer, victim, world);
    }
  } rules;
  const SimEvents events = D::applyNormalPlayerDeath(w, v, std::string("k"), rules);
  EXPECT_FALSE(actor("v").equipment.contains(1));
  EXPECT_TRUE(first<EquipmentChangedEvent>(events));
  EXPECT_EQ(w.lootOnFloor(kFloor).size(), 1u) << "the sword lies where the hunter fell";
}

using HealingTest = CombatWorld;

TEST_F(HealingTest, AFullPlayerKeepsThePotion) {
  player("a", 2, 2);
  auto a = [this] { return &actor("a"); };
  // Two potions, so that using one leaves an entry whose count can still be read at index 0.
  a()->inventory.push_back(HeadlessInventoryEntry{.itemClassId = kPotion, .count = 2});
  Rng rng(1);
  UseHealingItemIntent i;
  i.actorId = "a";
  i.itemClassId = kPotion;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  EXPECT_EQ(a()->inventory[0].count, 2);
  // From 30 the potion brings 80, a heal of 50, and now one potion is spent.
  a()->hp = 30;
  const SimEvents events = HealingAuthority::applyUseHealingItem(i, w, rng);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(a()->hp, 80);
  EXPECT_EQ(a()->inventory[0].count, 1);
  EXPECT_EQ(first<ActorHealedEvent>(events)->itemClassId, kPotion);
  // A sword is no healing item; a dead player drinks nothing.
  i.itemClassId = kSword;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  i.itemClassId = kPotion;
  a()->hp = 0;
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  // A healing item named by the client but not in the bag heals nothing.
  a()->hp = 30;
  // The intent still names the potion and the player is hurt but alive, so only the empty bag can
  // refuse the use.
  a()->inventory.clear();
  EXPECT_TRUE(HealingAuthority::applyUseHealingItem(i, w, rng).empty());
  EXPECT_EQ(a()->hp, 30);
  // The first number comes back, not the 40 of the other two.
  EXPECT_EQ(HealingAuthority::_roll(rng, 50, 40, 40), 50);
}

using SummonFightTest = CombatWorld;

TEST_F(SummonFightTest, MeleeReachAndKillCredit) {
  player("o", 8, 4);
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 1;
  s.tileY = 1;
  s.hp = 100;
  s.damage = 50;
  s.disposition = {std::string("o"), std::string("wolf"), std::nullopt};
  const int64_t summon = w.spawnMonster(s);
  // One step from the wolf on both axes, so a diagonal counts as in reach, and so weak that the
  // first landed swing kills. The monster at 3,3 is two steps away and out of reach.
  const int64_t diagonal = monster(2, 2, 1);
  const int64_t far = monster(3, 3);
  Rng rng(3);
  HeadlessMonsterSnapshot& wolf = *w.monster(summon);
  // Runs one swing and ties the two signals together: true must come with at least one event,
  // false with none.
  auto swing = [&](const std::string& credited, HeadlessMonsterSnapshot& attacker, HeadlessMonsterSnapshot& defender) {
    SimEvents out;
    const bool landed = EntityCombatAuthority::appendMeleeAttack(credited, ports, rng, attacker, defender, &w, out);
    EXPECT_EQ(landed, !out.empty());
    return out;
  };
  EXPECT_TRUE(swing("o", wolf, *w.monster(far)).empty());
  // A swing out of reach must not start the cooldown; the landed one below sets it to 3.
  EXPECT_EQ(wolf.attackCooldown, 0);
  const SimEvents events = swing("o", wolf, *w.monster(diagonal));
  auto kill = first<EntityKilledEvent>(events);
  ASSERT_TRUE(kill);
  // The kill goes to the credited owner, not to the wolf that struck.
  EXPECT_EQ(kill->actorId, "o");
  EXPECT_EQ(wolf.attackCooldown, 3);
  // Two hostile monsters never fight each other.
  EXPECT_TRUE(swing("", *w.monster(far), *w.monster(far)).empty());
}

// A landed swing reports, in order, the damage, the defender as its record
// stands after the hit and the attacker; each side's record is its own, also
// when the defender hits back and after other monsters joined the table.
TEST_F(SummonFightTest, ASwingReportsBothRecordsAsTheyStandAfterTheHit) {
  player("o", 8, 4);
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 1;
  s.tileY = 1;
  s.hp = 500;
  s.damage = 30;
  s.disposition = {std::string("o"), std::string("wolf"), std::nullopt};
  const int64_t summon = w.spawnMonster(s);
  // With 500 and 400 hit points neither side may fall in three rounds, as a kill would change the
  // three events expected from each swing.
  const int64_t wild = monster(2, 1, 400);
  Rng rng(11);
  for (int round = 0; round < 3; ++round) {
    for (auto [from, to] : {std::pair{summon, wild}, std::pair{wild, summon}}) {
      const int64_t hpBefore = w.monster(to)->hp;
      SimEvents events;
      // Records are looked up by id for each swing because monsters join the table between rounds.
      // Nothing here waits out a cooldown, yet each swing must land, so this call does not itself
      // refuse on one.
      ASSERT_TRUE(EntityCombatAuthority::appendMeleeAttack("o", ports, rng, *w.monster(from), *w.monster(to), &w,
                                                           events));
      ASSERT_EQ(events.size(), 3u);
      ASSERT_EQ(events[0]->kind(), SimEventKind::entityDamaged);
      const auto& damaged = static_cast<const EntityDamagedEvent&>(*events[0]);
      const auto& defender = static_cast<const EntitySnapshotEvent&>(*events[1]);
      const auto& attacker = static_cast<const EntitySnapshotEvent&>(*events[2]);
      EXPECT_EQ(damaged.entityId, to);
      EXPECT_EQ(damaged.element, "physical");
      EXPECT_GE(damaged.damageDealt, 1);
      EXPECT_EQ(defender.entityId, to);
      // The reported value is held against the arithmetic and then against the record, so a
      // snapshot taken before the hit would fail.
      EXPECT_EQ(defender.hp, hpBefore - damaged.damageDealt);
      EXPECT_EQ(defender.hp, w.monster(to)->hp);
      EXPECT_EQ(attacker.entityId, from);
      EXPECT_EQ(attacker.hp, w.monster(from)->hp);
      EXPECT_EQ(attacker.disposition.ownerActorId, w.monster(from)->disposition.ownerActorId);
    }
    monster(10 + round, 4);  // the table grows between rounds
  }
}

// The world's ports behind a wrapper: every answer is the world's, but a
// swing cannot tell that nothing it runs removes a record, so it takes the
// general steps (a copy of the defender before the hit).
class ForwardingPorts final : public CombatAuthorityPortsBase {
 public:
  // Borrows the inner ports, which must outlive the wrapper. An interface method with a default
  // body needs a forward below, or that default would answer in place of the world and the
  // compared fights could part.
  explicit ForwardingPorts(HeadlessWorldCombatPorts& inner) : _p(inner) {}
  HeadlessDungeonState* worldState() override { return _p.worldState(); }
  CombatWorldState* combatState() override { return _p.combatState(); }
  bool actorViewsAreWorldRecords() const override { return _p.actorViewsAreWorldRecords(); }
  std::optional<ActorSnapshot> actor(const std::string& id) override { return _p.actor(id); }
  void forEachActorOnFloor(int64_t f, const ActorVisit& v) override { _p.forEachActorOnFloor(f, v); }
  HeadlessMonsterSnapshot* monster(int64_t id) override { return _p.monster(id); }
  void forEachMonsterOnFloor(int64_t f, const MonsterVisit& v) override { _p.forEachMonsterOnFloor(f, v); }
  void forEachMonsterOnFloorIn(int64_t f, const ProcTileBox& b, const MonsterVisit& v) override {
    _p.forEachMonsterOnFloorIn(f, b, v);
  }
  bool canWalkTile(int64_t f, int64_t x, int64_t y) override { return _p.canWalkTile(f, x, y); }
  std::optional<ActorHitApply> applyActorHit(const std::string& id, int64_t d, const ActorHitOptions& o) override {
    return _p.applyActorHit(id, d, o);
  }
  int64_t applyMonsterDamage(int64_t id, int64_t d, bool sharedFate) override {
    return _p.applyMonsterDamage(id, d, sharedFate);
  }
  void recordMonsterHit(int64_t id, const std::string& a, int64_t d) override { _p.recordMonsterHit(id, a, d); }
  void grantCombatSkillXp(const std::string& a, CombatSkill s) override { _p.grantCombatSkillXp(a, s); }
  void grantCombatSkillXpTo(HeadlessActor* r, const std::string& a, CombatSkill s) override {
    _p.grantCombatSkillXpTo(r, a, s);
  }
  bool setActorHp(const std::string& a, int64_t hp) override { return _p.setActorHp(a, hp); }
  std::optional<CombatSheetSnapshot> combatSheet(const std::string& a) override { return _p.combatSheet(a); }
  std::optional<CombatSheetSnapshot> defaultCombatSheet(const std::string& a) override {
    return _p.defaultCombatSheet(a);
  }
  bool magicWallAt(int64_t f, int64_t x, int64_t y) override { return _p.magicWallAt(f, x, y); }
  bool projectileLineClear(int64_t f, int64_t x0, int64_t y0, int64_t x1, int64_t y1) override {
    return _p.projectileLineClear(f, x0, y0, x1, y1);
  }
  std::pair<int64_t, int64_t> projectileImpactTile(int64_t f, int64_t x0, int64_t y0, int64_t x1,
                                                   int64_t y1) override {
    return _p.projectileImpactTile(f, x0, y0, x1, y1);
  }

 private:
  HeadlessWorldCombatPorts& _p;
};

// Six monsters in a row, summons and wild ones alternating, so neighbours
// fight: short and long names (a used block's text grows and shrinks),
// owners, a talk id, some that fall to a few hits.
struct SwingFight {
  // The order of these members matters: each of the next three is built from one declared before
  // it, and members are constructed in declaration order whatever the initialiser list says.
  HeadlessDungeonState w;
  HeadlessWorldCombatPorts ports{w};
  ForwardingPorts wrapped{ports};
  CombatAuthorityPortsBase& fightPorts;
  std::vector<int64_t> ids;
  Rng rng{7};
  // The cast gives both arms of the choice the base type; neither port class derives from the
  // other, so without it they have no common type.
  SwingFight(const HeadlessDungeonState::Options& options, bool throughWrapper)
      : w(options), fightPorts(throughWrapper ? static_cast<CombatAuthorityPortsBase&>(wrapped) : ports) {
    w.addActor(HeadlessActor("o", kFloor, 16 * 8, 16 * 4));
    w.addActor(HeadlessActor("p", kFloor, 16 * 9, 16 * 4));
    for (int64_t n = 0; n < 6; ++n) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFloor;
      s.tileX = n;
      s.tileY = 1;
      s.hp = n % 3 == 0 ? 40 : 400;
      s.damage = 15 + n;
      s.name = n % 2 == 0 ? "wolf " + std::to_string(n) : "a monster whose name needs the heap " + std::to_string(n);
      // Even numbers are summons: 0 and 2 belong to o, 4 to p, and 2 alone has the talk id. Odd
      // ones stay wild, so exactly one of two neighbours has an owner, which round() relies on.
      if (n % 2 == 0) {
        s.disposition = {std::string(n == 4 ? "p" : "o"), std::string("wolf"),
                         n == 2 ? std::optional<std::string>("npc_keeper") : std::nullopt};
      }
      ids.push_back(w.spawnMonster(s));
    }
  }
  // Neighbours swing both ways, each a melee swing, an arrow and a fire shot.
  std::vector<std::string> round(SimEvents* kept) {
    // Five pairs, two directions and three attacks make 30 texts a round. A swing without events
    // still adds its text, so entry i is the same swing in both fights.
    std::vector<std::string> texts;
    MonsterRangedAttack arrow;
    arrow.kind = MonsterRangedKind::arrow;
    MonsterRangedAttack fire;
    fire.spellId = 9014;
    for (size_t k = 0; k + 1 < ids.size(); ++k) {
      for (auto [from, to] : {std::pair{ids[k], ids[k + 1]}, std::pair{ids[k + 1], ids[k]}}) {
        // A fallen monster is still looked up and dereferenced in later rounds, so its record has
        // to stay in the table after the kill.
        HeadlessMonsterSnapshot& a = *w.monster(from);
        HeadlessMonsterSnapshot& d = *w.monster(to);
        // The owner is read from whichever of the two is the summon, also when the wild one
        // strikes: the pair 4 and 5 credits p both ways.
        const std::string credited = *(a.isOwnedSummon() ? a : d).disposition.ownerActorId;
        for (int shot = 0; shot < 3; ++shot) {
          // A new list for each shot. When it goes out of scope its events are released, unless
          // kept holds them too, and this is what sets the two fights apart.
          SimEvents events;
          if (shot == 0) {
            EntityCombatAuthority::appendMeleeAttack(credited, fightPorts, rng, a, d, &w, events);
          } else {
            EntityCombatAuthority::appendRangedAttack(shot == 1 ? arrow : fire, credited, fightPorts, rng, a, d, &w,
                                                      events);
          }
          texts.push_back(simEventsToWireText(events));
          if (kept) append(*kept, events);
        }
      }
    }
    return texts;
  }
};

// Swing events come from blocks used again once their events are gone. A
// fight that drops each swing's events (its blocks used again) reports,
// swing for swing, what the same fight keeping every event (a fresh block
// each time) reports: names, owners, talk ids, elements and kills included.
// The same holds for a fight through ports that are not the world's own,
// whose swings copy the defender before the hit.
TEST_F(SummonFightTest, SwingsReportTheSameFromUsedAndFreshEventBlocks) {
  for (bool wrapped : {false, true}) {
    // Both start from the same options and the same rng, so a difference can only come from the
    // event blocks or the ports. The wrapper is used by fresh alone, in the second pass.
    SwingFight used(seeded(), false), fresh(seeded(), wrapped);
    // Holds on to fresh's events until the pass is over, so none of their blocks is free for a
    // later swing.
    SimEvents everything;
    int64_t kills = 0;
    for (int r = 0; r < 4; ++r) {
      const std::vector<std::string> got = used.round(nullptr);
      const std::vector<std::string> expected = fresh.round(&everything);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // Stops at the first difference, since each later swing builds on the state the earlier
        // ones left.
        ASSERT_EQ(got[i], expected[i]) << "wrapped " << wrapped << ", round " << r << ", swing " << i;
      }
    }
    for (const SimEventPtr& e : everything) kills += e->kind() == SimEventKind::entityKilled;
    // Without a kill in the fight, equal texts would say nothing about kill events. Counting those
    // of fresh is enough, as used gave the same texts.
    EXPECT_GT(kills, 0);
    for (int64_t id : used.ids) EXPECT_EQ(used.w.monster(id)->hp, fresh.w.monster(id)->hp);
    // Also catches a random draw that one fight made and the other did not, even if it has not yet
    // changed a text.
    EXPECT_TRUE(used.rng == fresh.rng);
  }
}

}  // namespace

namespace {

using DeathMarkerTest = vorthune::combat_test::CombatWorld;

TEST_F(DeathMarkerTest, ALethalHitLeavesAMarkerUntilItExpires) {
  // The death runs through the world here and not by a direct call, so the rules must be in place
  // before the hit.
  installDeathRules(w, kNoNeighbours);
  player("v", 3, 2);
  auto v = [this] { return &actor("v"); };
  v()->rebirths = 1;
  v()->gold = 100;
  ASSERT_TRUE(w.applyActorHit("v", 1000));
  // The events of the death wait in the world and are fetched apart from the result of the hit.
  const SimEvents events = w.takePendingDeathEvents();
  auto marker = first<DeathMarkerEvent>(events);
  ASSERT_TRUE(marker);
  ASSERT_TRUE(v()->deathMarker);
  EXPECT_EQ(v()->deathMarker->tileX, 3);
  EXPECT_EQ(v()->gold, 90);
  // Copied out, because the second login call below removes the marker it is read from.
  const int64_t expires = v()->deathMarker->expiresAtEpochMs;
  EXPECT_EQ(DeathMarkerAuthority::loginEvents(*v(), expires - 1).size(), 1u);
  EXPECT_TRUE(DeathMarkerAuthority::loginEvents(*v(), expires).empty());  // expiry equal to now: gone
  // The login check itself deletes the marker: asking at the expiry time clears the field on the
  // actor, while asking one millisecond earlier still reported it.
  EXPECT_FALSE(v()->deathMarker);
}

}  // namespace
