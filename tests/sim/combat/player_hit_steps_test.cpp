// One hit on a player, through what the unique rules do at each of its
// steps: the damage they add or split off before it lands, a frozen
// victim's shatter, the ground slam's share in its own element, what a
// lethal hit notes and heals, and the order the hit's events go out in.
#include "combat_fixture.h"
#include "sim/forge/forge_rites_recorder.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

class PlayerHitStepsTest : public CombatWorld {
 protected:
  void SetUp() override {
    CombatWorld::SetUp();
    player("a", 1, 3);
    player("b", 2, 3);
    b().hp = b().maxHp = 10000;
    // A strong weapon: every roll leaves enough to split and to reflect.
    CombatSheetSnapshot sheet;
    sheet.actorId = "a";
    sheet.totalDamage = 200;
    sheet.equippedWeaponDamage = 200;
    w.setCombatSheet("a", sheet);
    // The damage the hit brings to the victim once mitigated, as the mana
    // burn (a basic hit's first rule) reads it.
    rites.give.burnMana = [this](HeadlessDungeonState&, const HeadlessActor&, int64_t x, HeadlessActor&) {
      mitigated = x;
      return burned;
    };
    forge.rites = &rites;
    inForce.emplace(forge);
  }
  void TearDown() override {
    inForce.reset();
    CombatWorld::TearDown();
  }
  HeadlessActor& a() { return actor("a"); }
  HeadlessActor& b() { return actor("b"); }
  static AttackFlags paid() {
    AttackFlags f;
    f.fromPaidSpell = true;
    return f;
  }
  std::vector<std::shared_ptr<const ActorDamagedEvent>> damagedOf(const SimEvents& events, const std::string& id) {
    std::vector<std::shared_ptr<const ActorDamagedEvent>> out;
    for (const auto& d : all<ActorDamagedEvent>(events))
      if (d->actorId == id) out.push_back(d);
    return out;
  }
  int64_t mitigated = 0;
  int64_t burned = 0;
  ForgeRitesRecorder rites;
  BuildForgePort forge;
  std::optional<BuildForgePort::Scope> inForce;
};

TEST_F(PlayerHitStepsTest, TheManaBurnAddsToTheHitAndTheMirrorSplitsASpell) {
  burned = 7;
  const SimEvents basic = hitPlayer("a", "b");
  ASSERT_GT(mitigated, 1);
  EXPECT_EQ(10000 - b().hp, mitigated + 7);
  ASSERT_EQ(damagedOf(basic, "b").size(), 1u);
  EXPECT_EQ(damagedOf(basic, "b")[0]->damageDealt, mitigated + 7);

  // A paid spell: the mirror keeps a share off the victim and sends it back
  // in the spell's element; the burn is a basic hit's alone.
  b().hp = 10000;
  int64_t split = 0, sentBack = 0;
  std::string sentTo;
  rites.give.spellMirrorSplit = [&](HeadlessDungeonState&, int64_t x, HeadlessActor&) {
    split = x;
    return std::pair<int64_t, int64_t>{x - x / 3, x / 3};
  };
  rites.give.reflectSpell = [&](HeadlessDungeonState&, int64_t amount, const std::string& attackerId, std::string_view,
                                const std::string&) {
    sentBack = amount;
    sentTo = attackerId;
    return SimEvents{};
  };
  mitigated = 0;
  hitPlayer("a", "b", "spell", paid(), 9099);
  EXPECT_EQ(mitigated, 0);
  ASSERT_GE(split, 3);
  EXPECT_EQ(10000 - b().hp, split - split / 3);
  EXPECT_EQ(sentBack, split / 3);
  EXPECT_EQ(sentTo, "a");

  // The forge's answer is held to the hit: never more taken than dealt,
  // never more sent back than the victim did not take.
  using Split = std::pair<int64_t, int64_t>;
  struct Case {
    const char* what;
    Split (*answer)(int64_t);
    int64_t (*taken)(int64_t);
    int64_t (*sent)(int64_t);
  } cases[] = {
      {"more than the hit",
       [](int64_t x) {
         return Split{x * 2, x * 5};
       },
       [](int64_t x) { return x; }, [](int64_t) { return int64_t(0); }},
      {"a quarter taken",
       [](int64_t x) {
         return Split{x / 4, x * 5};
       },
       [](int64_t x) { return x / 4; }, [](int64_t x) { return x - x / 4; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rites.give.spellMirrorSplit = [&split, &c](HeadlessDungeonState&, int64_t x, HeadlessActor&) {
      split = x;
      return c.answer(x);
    };
    b().hp = 10000;
    split = sentBack = 0;
    nextSwing();
    hitPlayer("a", "b", "spell", paid(), 9099);
    ASSERT_GE(split, 4);
    EXPECT_EQ(10000 - b().hp, c.taken(split));
    EXPECT_EQ(sentBack, c.sent(split));
  }
}

TEST_F(PlayerHitStepsTest, AFrozenVictimShattersOnTheHitThatLands) {
  b().freezeRemainingSeconds = 5;
  const SimEvents events = hitPlayer("a", "b");
  EXPECT_EQ(b().freezeRemainingSeconds, 0);
  const int64_t lost = 10000 - b().hp;
  EXPECT_GT(lost, mitigated);  // the shatter's ice on top of the hit
  const auto damaged = damagedOf(events, "b");
  ASSERT_EQ(damaged.size(), 1u);  // one event for the hit and its shatter
  EXPECT_EQ(damaged[0]->damageDealt, lost);
  EXPECT_EQ(damaged[0]->hp, b().hp);

  // Thawed, the next hit lands alone.
  nextSwing();
  const int64_t before = b().hp;
  hitPlayer("a", "b");
  EXPECT_EQ(before - b().hp, mitigated);
}

TEST_F(PlayerHitStepsTest, TheGroundSlamAddsAShareInTheUniquesElement) {
  giveUniques().groundSlamBonusDamagePercent = [](const HeadlessActor&) { return 50.0; };
  giveUniques().groundSlamBonusElement = [](const HeadlessActor&) { return std::string("fire"); };
  const SimEvents events = hitPlayer("a", "b", "spell", paid(), 9050);
  const auto damaged = damagedOf(events, "b");
  ASSERT_EQ(damaged.size(), 2u);
  EXPECT_NE(damaged[0]->element, "fire");
  EXPECT_EQ(damaged[1]->element, "fire");
  EXPECT_GE(damaged[1]->damageDealt, 1);
  EXPECT_EQ(damaged[0]->damageDealt + damaged[1]->damageDealt, 10000 - b().hp);
  EXPECT_EQ(damaged[1]->hp, b().hp);

  // Another spell has no share.
  b().hp = 10000;
  EXPECT_EQ(damagedOf(hitPlayer("a", "b", "spell", paid(), 9099), "b").size(), 1u);
}

TEST_F(PlayerHitStepsTest, ALethalHitIsNotedAsAKillAndHealsTheKiller) {
  std::vector<bool> noted;
  giveNeighbours().creditOpenWorldHit = [&](HeadlessDungeonState&, const std::string&, bool killed,
                                            const std::string&) {
    noted.push_back(killed);
    return SimEvents{};
  };
  giveUniques().killHealPercent = [](const HeadlessActor& who) { return who.id == "a" ? 50.0 : 0.0; };
  a().hp = 10;
  hitPlayer("a", "b");
  EXPECT_EQ(a().hp, 10);  // b stands: no heal
  b().hp = 1;
  nextSwing();
  hitPlayer("a", "b");
  EXPECT_EQ(noted, (std::vector<bool>{false, true}));
  EXPECT_EQ(a().hp, 10 + a().maxHp / 2);
}

TEST_F(PlayerHitStepsTest, TheHitsOwnEventsComeFirstAndTheFightStatusLast) {
  giveUniques().thornsPercent = [](const HeadlessActor& who) { return who.id == "b" ? 20.0 : 0.0; };
  giveUniques().momentumDamagePercentPerStack = [](const HeadlessActor&) { return 5.0; };
  const SimEvents events = hitPlayer("a", "b");
  auto at = [&](auto pred) {
    for (size_t i = 0; i < events.size(); ++i)
      if (pred(events[i])) return i;
    return events.size();
  };
  const size_t momentum = at([](const SimEventPtr& e) { return eventAs<MomentumStatusEvent>(e) != nullptr; });
  const size_t hit = at([](const SimEventPtr& e) {
    auto d = eventAs<ActorDamagedEvent>(e);
    return d && d->actorId == "b";
  });
  const size_t thorns = at([](const SimEventPtr& e) {
    auto d = eventAs<ActorDamagedEvent>(e);
    return d && d->actorId == "a";
  });
  ASSERT_LT(momentum, events.size());
  ASSERT_LT(thorns, events.size());
  EXPECT_LT(momentum, hit);
  EXPECT_LT(hit, thorns);
  ASSERT_TRUE(eventAs<FightStatusEvent>(events.back()));
}

}  // namespace
