// Open-world standing: the times that make a player hostile, neutral or
// peaceful, the shield of the peaceful and the stamps of attackers, through
// the combat rules with the world's own hooks installed.
#include "combat_fixture.h"

#include "sim/bots/sleeping_hunt.h"

#include "sim/combat/reputation_authority.h"
#include "sim/protocol/event_quest.h"
#include "sim/social/leaderboard.h"
#include "sim/step/world_step_rules.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

struct OpenWorldReputationTest : CombatWorld {
  // A member and not a local of SetUp, so it is still alive while the tests run with the hooks it
  // installed.
  BuiltWorldStepRules rules;
  void SetUp() override {
    CombatWorld::SetUp();
    peacefulPlayers = true;
    rules.installRuleHooks(w, ports);
  }
  // Lists the changes of standing as "actor:standing" in event order and drops other events, so
  // comparing with a one-element list also shows that nobody else's standing changed.
  static std::vector<std::string> standings(const SimEvents& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (auto r = eventAs<ReputationChangedEvent>(e)) out.push_back(r->actorId + ":" + r->reputation);
    return out;
  }
  codec::WireTime now() const { return codec::WireTime::fromEpochMs(w.utcNowMs()); }
};

TEST_F(OpenWorldReputationTest, StandingFollowsTheLastKillAndAttack) {
  HeadlessActor& a = player("a", 1, 3);
  const int64_t t = w.utcNowMs();
  auto ago = [t](int64_t seconds) { return codec::WireTime::fromEpochMs(t - seconds * 1000); };
  struct Case {
    std::optional<int64_t> attackAgo, killAgo;
    PlayerReputation standing;
  };
  // Both windows exclude their end. A kill 43140 s old (12 h less 60 s) still makes the player
  // hostile; at exactly 43200 s it no longer does, and the attack of the same age leaves the
  // player neutral. An attack 604799 s old is neutral, one of 604800 s (7 days) peaceful.
  for (const Case& c : {Case{std::nullopt, std::nullopt, PlayerReputation::peaceful},
                        Case{12 * 3600 - 60, 12 * 3600 - 60, PlayerReputation::hostile},
                        Case{12 * 3600, 12 * 3600, PlayerReputation::neutral},
                        Case{7 * 86400, std::nullopt, PlayerReputation::peaceful},
                        Case{7 * 86400 - 1, std::nullopt, PlayerReputation::neutral}}) {
    a.lastPlayerAttackAt = c.attackAgo ? std::optional(ago(*c.attackAgo)) : std::nullopt;
    a.lastPlayerKillAt = c.killAgo ? std::optional(ago(*c.killAgo)) : std::nullopt;
    EXPECT_EQ(ReputationAuthority::statusOf(a, codec::WireTime::fromEpochMs(t)), c.standing);
  }
}

TEST_F(OpenWorldReputationTest, APeacefulAttackerOnAPeacefulPlayerLandsNothingAndTurnsNeutral) {
  player("a", 1, 3);
  player("b", 2, 3);
  const SimEvents tried = hitPlayer("a", "b");
  EXPECT_EQ(standings(tried), (std::vector<std::string>{"a:neutral"}));
  EXPECT_EQ(actor("b").hp, 100) << "the shield held";
  // The attempt is stamped although no damage landed, and that stamp is what costs a its own
  // shield.
  EXPECT_TRUE(actor("a").lastPlayerAttackAt);
  EXPECT_FALSE(ReputationAuthority::protectsFromOpenWorldPvp(w, "a")) << "no longer shielded itself";

  // Now b may strike back: the hit lands and stamps b in turn.
  nextSwing();
  const SimEvents back = hitPlayer("b", "a");
  EXPECT_LT(actor("a").hp, 100);
  EXPECT_EQ(standings(back), (std::vector<std::string>{"b:neutral"}));

  // A second attempt by a neutral attacker on a peaceful player stamps nothing more.
  actor("b").lastPlayerAttackAt.reset();
  // b is peaceful again with its stamp gone, while a still carries the one from its first attempt.
  EXPECT_TRUE(ReputationAuthority::creditOpenWorldAttackAttempt(w, "a", "b").empty());
}

TEST_F(OpenWorldReputationTest, AKillMakesHostileAndBotsArenasAndSelfStampNothing) {
  player("a", 1, 3);
  player("b", 2, 3);
  player("bot", 3, 3);
  w.virtualPlayerIds.add("bot");
  // Credits the kill directly, without a swing. The flag says whether the victim died; the credits
  // further down pass false for a plain hit.
  auto kill = ReputationAuthority::creditOpenWorldHit(w, "a", true, "b");
  EXPECT_EQ(standings(kill), (std::vector<std::string>{"a:hostile"}));
  // A kill counts as an attack too. With both times at the same instant, the player turns neutral,
  // not peaceful, once the 12 hours are over.
  EXPECT_EQ(actor("a").lastPlayerKillAt, actor("a").lastPlayerAttackAt);
  auto e = eventAs<ReputationChangedEvent>(kill[0]);
  EXPECT_EQ(PvpWeeklyKillsRules::killsAt(e->pvpWeeklyKills, now().epochMicros), 1);

  EXPECT_TRUE(ReputationAuthority::creditOpenWorldHit(w, "b", false, "bot").empty()) << "a bot";
  EXPECT_TRUE(ReputationAuthority::creditOpenWorldHit(w, "b", false, "b").empty()) << "itself";
  // Only the victim a is in a match here, which is enough to leave b's hit uncredited.
  auto arena = [](const HeadlessDungeonState&, const std::string& id) { return id == "a"; };
  EXPECT_TRUE(ReputationAuthority::creditOpenWorldHit(w, "b", false, "a", arena).empty()) << "an arena match";
  w.autoHuntSessions.set("b", test::sleepingHunt(w.worldSeconds));
  EXPECT_TRUE(ReputationAuthority::creditOpenWorldHit(w, "a", false, "b").empty()) << "a sleeping hunter";
  // b carries no attack stamp, as the next line confirms, so it would otherwise count as peaceful;
  // the sleeping hunt is what takes the shield away.
  EXPECT_FALSE(ReputationAuthority::protectsFromOpenWorldPvp(w, "b"));
  EXPECT_FALSE(actor("b").lastPlayerAttackAt);
}

}  // namespace
