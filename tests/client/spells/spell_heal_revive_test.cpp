// Friend healing and its pin, breath of the forest's pulses, and the revive
// road from the armed cast to the channel's end.
#include <gtest/gtest.h>

#include "client/replication/replication_fixture.h"
#include "client/spells/spell_fixture.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/spells/friend_heal_pin.h"
#include "components/game/spells/spell_casts.h"
#include "core/spell_ids.h"

namespace vorthune::spell_test {
namespace {

using engine::e2d::Vector2;
using repltest::remotePose;

// The floor starts detached: the client settles heals and raises itself.
struct HealFixture : SpellFixture {
  // Takes tiles and turns them into the pixels a pose uses, 16 to a tile: tile 7,5 becomes 112,80.
  // With 0 hit points the player starts out dead, which is how the revive tests get their fallen.
  std::shared_ptr<RemotePlayerSim> player(const std::string& id, int64_t tileX, int64_t tileY, int64_t hp,
                                          int64_t maxHp = 300) {
    auto sim = std::make_shared<RemotePlayerSim>(f->creatures.get(), id,
                                                 remotePose(id, double(tileX * 16), double(tileY * 16), 1, hp, maxHp),
                                                 f->world.get());
    f->creatures->addCreature(sim);
    return sim;
  }
  // Spells::def answers null for an id outside the catalogue, so pass only ids that have a row.
  const SpellDef& spell(int64_t id) { return *Spells::def(id); }
  // Replaces the whole cooldown state, so a second cast in the same test is not refused because of
  // the first. Mana is not restored.
  void readyAgain() { Spells::_cooldowns() = Spells::CooldownState{}; }
};

// ---- friend healing and its pin -----------------------------------------------------------

TEST_F(HealFixture, FriendHealingWithoutTargetArmsAndAPinnedMemberFarAwayRefuses) {
  // The caster is wounded on purpose: if the spell fell back to healing its caster, there would be
  // something to heal and mana to pay. The untouched 1000 shows that the cast was merely armed.
  hero->hitPoints = 10;
  const SpellDef& heal = spell(spell_ids::kFriendHealing);
  EXPECT_TRUE(Spells::_castFriendHealing(*hero, heal));
  EXPECT_EQ(Spells::launchSpellId(), spell_ids::kFriendHealing) << "no target, no pin: it waits for one";
  EXPECT_EQ(hero->heroMana, 1000);
  // Without this the spell armed above would still be set, and the check that the pinned cast arms
  // nothing could not hold.
  Spells::_resetLaunchMode();

  friendHealPin().toggle("far-away");
  EXPECT_FALSE(Spells::_castFriendHealing(*hero, heal)) << "no counterpart of the pinned member is near";
  EXPECT_EQ(Spells::launchSpellId(), std::nullopt);
  EXPECT_EQ(hero->heroMana, 1000) << "nothing paid";
}

TEST_F(HealFixture, APinAimsFriendHealingPastTheTarget) {
  // Both players are wounded and close by, so either could take the heal and only the pin decides
  // between them.
  auto wounded = player("p-2", 6, 5, 40);
  auto other = player("p-3", 7, 5, 40);
  hero->setTarget(other.get());
  friendHealPin().toggle("p-2");
  ASSERT_EQ(Spells::pinnedFriendHealTarget(*hero), wounded.get());
  EXPECT_TRUE(Spells::_castFriendHealing(*hero, spell(spell_ids::kFriendHealing)));
  EXPECT_GT(wounded->hitPoints, 40);
  EXPECT_EQ(other->hitPoints, 40) << "the active target is passed over";

  // The local actor id pins the caster itself.
  readyAgain();
  // Toggling a different id moves the pin, so there is no need to unpin p-2 first.
  friendHealPin().toggle("local");
  hero->hitPoints = 10;
  EXPECT_EQ(Spells::pinnedFriendHealTarget(*hero), hero.get());
  EXPECT_TRUE(Spells::_castFriendHealing(*hero, spell(spell_ids::kFriendHealing)));
  EXPECT_GT(hero->hitPoints, 10);
}

TEST_F(HealFixture, AFullHealthAllyTakesBreathButNotFriendHealing) {
  // 300 of 300 hit points: friend healing finds nothing to heal and refuses before paying, while
  // breath of the forest starts anyway, since its later pulses may still be of use.
  auto ally = player("p-2", 6, 5, 300);
  EXPECT_FALSE(Spells::_applyFriendHeal(*hero, spell(spell_ids::kFriendHealing), *ally));
  EXPECT_EQ(hero->heroMana, 1000);
  EXPECT_TRUE(Spells::_applyBreathOfForest(*hero, spell(spell_ids::kBreathOfForest), *ally));
  EXPECT_GT(ally->breathOfForest.secondsLeft, 0);
  EXPECT_EQ(ally->breathOfForest.relayActorId, "p-2");
}

TEST_F(HealFixture, LightHealingAtLevelTenWithoutBalanceHealsFifty) {
  hero->heroLevel = 10;
  hero->hitPoints = 10;
  // Leaves room for the whole heal, 10 + 50 = 60 of 500, so the cap plays no part. No balance data
  // is loaded, so the amount comes from the spell code's own fallback.
  hero->maxHitPoints = 500;
  EXPECT_TRUE(Spells::_castLightHealing(*hero, spell(spell_ids::kLightHealing)));
  EXPECT_EQ(hero->healed, 50);
}

TEST(FriendHealPinTest, TogglesRetainsAndUnpinsAndNotifiesOnlyOnChange) {
  // Uses a pin of its own instead of the shared friendHealPin(), so the listener, which captures a
  // local counter, cannot outlive the test inside shared state.
  FriendHealPin pin;
  int notes = 0;
  pin.addListener([&] { ++notes; });
  pin.toggle("");
  EXPECT_EQ(pin.pinnedActorId(), std::nullopt);
  EXPECT_EQ(notes, 0) << "an empty id does nothing";
  pin.toggle("a");
  pin.toggle("b");
  EXPECT_EQ(pin.pinnedActorId(), "b") << "another id moves the pin";
  pin.toggle("b");
  EXPECT_EQ(pin.pinnedActorId(), std::nullopt) << "the pinned id unpins";
  // Pinning a, moving to b and unpinning b make three. The move is a single note, not an unpin
  // followed by a pin.
  EXPECT_EQ(notes, 3);
  pin.unpin();
  EXPECT_EQ(notes, 3) << "nothing to unpin";

  pin.toggle("c");
  pin.retainMembers({"a", "c"});
  EXPECT_EQ(pin.pinnedActorId(), "c");
  pin.retainMembers({"a"});
  EXPECT_EQ(pin.pinnedActorId(), std::nullopt) << "the member left the party";
  // Pinning c was the fourth note and dropping it the fifth. The first retainMembers call kept c
  // and so stayed silent.
  EXPECT_EQ(notes, 5);
}

TEST_F(HealFixture, AGroundTapWithAHealArmedHealsTheWoundedAllyUnderIt) {
  // A monster serves as the ally here, because the tap looks for a creature under the point and
  // accepts this one.
  auto rat = monster(7, 5, 1000);
  rat->hitPoints = 10;
  const Vector2 onRat = Spells::creatureCenter(*rat);
  Spells::_enterLaunchMode(*hero, spell_ids::kFriendHealing);
  // The point lies on the floor, at tile 15,15, but far from the rat at 112,80. The true result
  // means that the tap was used up, not that anyone was healed, so the armed spell is what tells
  // the two apart.
  EXPECT_TRUE(Spells::tryGroundCast(*hero, {250, 250})) << "the tap is taken";
  EXPECT_EQ(Spells::launchSpellId(), spell_ids::kFriendHealing) << "nobody there: still armed";
  EXPECT_TRUE(Spells::tryGroundCast(*hero, onRat));
  EXPECT_GT(rat->hitPoints, 10);
  EXPECT_EQ(Spells::launchSpellId(), std::nullopt);

  rat->hitPoints = rat->maxHitPoints;
  readyAgain();
  Spells::_enterLaunchMode(*hero, spell_ids::kFriendHealing);
  Spells::tryGroundCast(*hero, onRat);
  EXPECT_EQ(Spells::launchSpellId(), spell_ids::kFriendHealing) << "a full ally takes no friend healing";
  // Arming another spell replaces the friend healing that is still waiting.
  Spells::_enterLaunchMode(*hero, spell_ids::kBreathOfForest);
  EXPECT_TRUE(Spells::tryGroundCast(*hero, onRat));
  EXPECT_GT(rat->breathOfForest.secondsLeft, 0) << "but breath of the forest";
}

// ---- breath of the forest -----------------------------------------------------------------

TEST_F(HealFixture, ABreathPulsesTenTimesAndARecastRestartsInsteadOfStacking) {
  // The maximum is far above what ten pulses can bring, so no pulse is cut short and the sums
  // below are exact.
  auto rat = monster(6, 5, 100000);
  rat->hitPoints = 1;
  const SpellDef& breath = spell(spell_ids::kBreathOfForest);
  ASSERT_TRUE(Spells::_applyBreathOfForest(*hero, breath, *rat));
  // The pulse size is read back from the creature instead of being written as a number, so the
  // test checks the count of pulses and not the heal formula.
  const int64_t perPulse = rat->breathOfForest.healPerPulse;
  ASSERT_GT(perPulse, 0);
  EXPECT_EQ(rat->hitPoints, 1 + perPulse) << "the first pulse lands at the cast";
  // Twelve ticks for a breath of ten seconds: the last two show that nothing more is healed once
  // it has run out.
  for (int i = 0; i < 12; ++i) Spells::tickBreathOfForest(*hero, *f->creatures, 1.0);
  EXPECT_EQ(rat->hitPoints, 1 + 10 * perPulse) << "at the cast and at 1 s to 9 s";
  EXPECT_EQ(rat->breathOfForest.secondsLeft, 0);

  rat->hitPoints = 1;
  readyAgain();
  ASSERT_TRUE(Spells::_applyBreathOfForest(*hero, breath, *rat));
  // Three seconds pass, leaving 7 of 10. The recast sets the time back to 10, where stacking would
  // give 17.
  for (int i = 0; i < 3; ++i) Spells::tickBreathOfForest(*hero, *f->creatures, 1.0);
  hero->heroLevel += 40;  // a stronger second cast
  readyAgain();
  ASSERT_TRUE(Spells::_applyBreathOfForest(*hero, breath, *rat));
  EXPECT_DOUBLE_EQ(rat->breathOfForest.secondsLeft, 10) << "restarted, not added";
  const int64_t stronger = rat->breathOfForest.healPerPulse;
  EXPECT_GT(stronger, perPulse);
  // Read after the recast, whose first pulse has already landed. That leaves the pulses at 1 s to
  // 9 s, hence nine below and not ten.
  const int64_t before = rat->hitPoints;
  for (int i = 0; i < 12; ++i) Spells::tickBreathOfForest(*hero, *f->creatures, 1.0);
  EXPECT_EQ(rat->hitPoints - before, 9 * stronger) << "nine more pulses, all of the new heal";
}

TEST_F(HealFixture, ABreathStopsOnDeathAndIsNotTickedWhileTheSimulationHeals) {
  auto rat = monster(6, 5, 1000);
  rat->hitPoints = 10;
  ASSERT_TRUE(Spells::_applyBreathOfForest(*hero, spell(spell_ids::kBreathOfForest), *rat));
  rat->hitPoints = 0;
  // Half a second is too short for the breath to run out, so it is the death that clears it.
  Spells::tickBreathOfForest(*hero, *f->creatures, 0.5);
  EXPECT_EQ(rat->breathOfForest.secondsLeft, 0);
  EXPECT_EQ(rat->breathOfForest.healPerPulse, 0);

  // From here on the floor counts as connected to the simulation. The cast still marks the
  // creature with the breath, but local ticks neither heal nor use up its time, which is why 10
  // seconds remain after five ticks.
  f->recordIntents();
  auto other = monster(7, 5, 1000);
  other->hitPoints = 10;
  readyAgain();
  ASSERT_TRUE(Spells::_applyBreathOfForest(*hero, spell(spell_ids::kBreathOfForest), *other));
  const int64_t afterCast = other->hitPoints;
  for (int i = 0; i < 5; ++i) Spells::tickBreathOfForest(*hero, *f->creatures, 1.0);
  EXPECT_EQ(other->hitPoints, afterCast) << "the simulation's events bring the heals";
  EXPECT_DOUBLE_EQ(other->breathOfForest.secondsLeft, 10);
}

// ---- revive -------------------------------------------------------------------------------

TEST_F(HealFixture, AGroundTapBetweenTwoFallenPlayersPicksTheNearerCentre) {
  // The two are moved to 8 pixels apart so that their figures overlap. The left one is added
  // first, so a pick that took the first match would choose wrongly.
  auto left = player("p-left", 7, 5, 0);
  auto right = player("p-right", 7, 5, 0);
  left->position = {112, 80};
  right->position = {120, 80};
  ASSERT_TRUE(left->dead() && right->dead());
  // One pixel left of the right player's centre, so 1 away from that centre and 7 from the other,
  // yet inside both figures.
  const Vector2 nearRight = right->position + right->size / 2 - Vector2{1, 0};
  ASSERT_TRUE(Spells::_pointOverlapsCreature(*left, nearRight));
  const auto pick = Spells::_pickReviveTarget(*hero, nearRight);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->creature, right.get());
  EXPECT_EQ(pick->actorId, "p-right");

  EXPECT_FALSE(Spells::_pickReviveTarget(*hero, {300, 300})) << "nobody fallen under the point";
  auto standing = player("p-up", 9, 9, 200);
  EXPECT_FALSE(Spells::_pickReviveTarget(*hero, standing->position + standing->size / 2));
}

TEST_F(HealFixture, ARevivePaysAndChannelsOnlyWithAnActorIdInRange) {
  auto fallen = player("p-2", 7, 5, 0);
  const SpellDef& revive = spell(spell_ids::kRevive);
  const Vector2 at = Spells::creatureCenter(*fallen);
  EXPECT_FALSE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), at, std::nullopt));
  EXPECT_FALSE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), at, std::string()));
  // The fallen player is still two tiles away; only the point has moved, to 20 tiles from the
  // hero. The range is thus judged by the point passed in and not by the creature.
  EXPECT_FALSE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), {80 + 16 * 20, 80}, std::string("p-2")))
      << "out of the spell's range";
  EXPECT_EQ(hero->heroMana, 1000) << "every refusal comes before paying";
  EXPECT_FALSE(Spells::isOnCooldown(spell_ids::kRevive));

  ASSERT_TRUE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), at, std::string("p-2")));
  EXPECT_EQ(hero->heroMana, 1000 - revive.manaCost);
  EXPECT_EQ(hero->channelTarget, fallen.get());
  EXPECT_EQ(hero->channelActorId, "p-2");
  EXPECT_DOUBLE_EQ(hero->channelSeconds, revive.buffDurationSeconds);
  // Clears the cooldown so that the running channel is what refuses the next cast.
  readyAgain();
  EXPECT_FALSE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), at, std::string("p-2")))
      << "one channel at a time";

  // Ends the channel by hand and refills the mana, so the same cast can be compared with the
  // simulation connected. There the payment waits, and the mana must still read 1000.
  hero->channel.reset();
  hero->heroMana = 1000;
  f->recordIntents();
  ASSERT_TRUE(Spells::_castReviveOnTarget(*hero, revive, fallen.get(), at, std::string("p-2")));
  EXPECT_TRUE(casts().empty()) << "the cast intent waits for the channel's end";
  EXPECT_EQ(hero->heroMana, 1000) << "nothing paid or predicted before it";
  EXPECT_FALSE(Spells::isOnCooldown(spell_ids::kRevive));
}

TEST_F(HealFixture, LaunchOnAFallenTargetStartsTheChannelAndDisarms) {
  auto fallen = player("p-2", 7, 5, 0);
  // With no target the cast succeeds by arming the spell. Only tryLaunchOnTarget then starts the
  // channel, and it also clears the target.
  ASSERT_TRUE(Spells::_castRevive(*hero, spell(spell_ids::kRevive)));
  ASSERT_EQ(Spells::launchSpellId(), spell_ids::kRevive);
  hero->setTarget(fallen.get());
  EXPECT_TRUE(Spells::tryLaunchOnTarget(*hero));
  EXPECT_EQ(hero->channelActorId, "p-2");
  EXPECT_EQ(Spells::launchSpellId(), std::nullopt);
  EXPECT_EQ(hero->target(), nullptr);

  // A standing player without a fallen figure behind it takes nothing.
  hero->channel.reset();
  readyAgain();
  auto standing = player("p-3", 6, 5, 100);
  ASSERT_TRUE(Spells::_castRevive(*hero, spell(spell_ids::kRevive)));
  hero->setTarget(standing.get());
  EXPECT_FALSE(Spells::tryLaunchOnTarget(*hero));
  // A refused target leaves the spell armed, so the player can choose another one.
  EXPECT_EQ(Spells::launchSpellId(), spell_ids::kRevive);
}

TEST_F(HealFixture, ATapOnAFallenFigureDownsItsCounterpartAndChannels) {
  // The counterpart has 100 hit points while the figure below, with the same id, has none. The two
  // disagree on purpose, to show that the figure's state wins.
  auto sim = player("p-2", 7, 5, 100);
  auto proxy = std::make_shared<NetPlayerProxy>("Bryn", "p-2", f->world.get());
  proxy->applyPose(remotePose("p-2", 112, 80, 1, 0, 300), true);
  ASSERT_LT(proxy->hp, 1);
  EXPECT_FALSE(Spells::tryReviveOnNetProxy(*hero, *proxy)) << "revive not armed";

  ASSERT_TRUE(Spells::_castRevive(*hero, spell(spell_ids::kRevive)));
  EXPECT_TRUE(Spells::tryReviveOnNetProxy(*hero, *proxy));
  EXPECT_TRUE(sim->dead()) << "the figure is down: so is its counterpart";
  EXPECT_EQ(hero->channelTarget, sim.get());
  EXPECT_EQ(hero->channelActorId, "p-2");

  // Without a counterpart the figure's own id is enough to channel.
  hero->channel.reset();
  readyAgain();
  auto lone = std::make_shared<NetPlayerProxy>("Ayla", "p-9", f->world.get());
  lone->applyPose(remotePose("p-9", 96, 96, 1, 0, 300), true);
  ASSERT_TRUE(Spells::_castRevive(*hero, spell(spell_ids::kRevive)));
  EXPECT_TRUE(Spells::tryReviveOnNetProxy(*hero, *lone));
  // Resetting the channel does not clear channelTarget, which still held the earlier player. Null
  // here proves that the new channel was started without a creature.
  EXPECT_EQ(hero->channelTarget, nullptr);
  EXPECT_EQ(hero->channelActorId, "p-9");

  lone->applyPose(remotePose("p-9", 96, 96, 1, 50, 300), true);
  EXPECT_FALSE(Spells::tryReviveOnNetProxy(*hero, *lone)) << "a standing figure is no revive target";
}

TEST_F(HealFixture, AChannelEndRaisesLocallyOnlyAStillFallenTarget) {
  auto fallen = player("p-2", 7, 5, 0);
  fallen->reviveFromDenyDeath();  // raised by someone else meanwhile
  hero->relayed.clear();
  Spells::finishReviveChannel(*hero, fallen.get(), std::string("p-2"));
  EXPECT_TRUE(hero->relayed.empty()) << "no longer a revive target: nothing sent";

  // Fallen again, so the same call now goes through: with no simulation connected it raises the
  // player locally to full hit points and relays the effect to that player's id.
  fallen->beginDeath(nullptr);
  Spells::finishReviveChannel(*hero, fallen.get(), std::string("p-2"));
  EXPECT_FALSE(fallen->dead());
  EXPECT_EQ(fallen->hitPoints, fallen->maxHitPoints);
  ASSERT_FALSE(hero->relayed.empty());
  EXPECT_EQ(hero->relayed.back().kind, "deny_death");
  EXPECT_EQ(hero->relayed.back().peerId, "p-2");
  EXPECT_TRUE(casts().empty());

  // The fallen hero itself is raised through its own revive.
  hero->beginDeath(nullptr);
  Spells::finishReviveChannel(*hero, hero.get(), std::string("local"));
  // The hero's own revive just counts its calls, so the counter is checked and not the hit points.
  EXPECT_EQ(hero->selfRevives, 1);
}

TEST_F(HealFixture, WithTheSimulationTheChannelEndAsksItEvenWithoutACreature) {
  f->recordIntents();
  // The actor id alone decides whether anything is asked: with no creature in either call, the
  // empty id submits nothing and p-7 submits one cast.
  Spells::finishReviveChannel(*hero, nullptr, std::string());
  EXPECT_TRUE(casts().empty()) << "no actor id: nobody to raise";
  Spells::finishReviveChannel(*hero, nullptr, std::string("p-7"));
  ASSERT_EQ(casts().size(), 1u);
  EXPECT_EQ(casts()[0]->spellId, spell_ids::kRevive);
  EXPECT_EQ(casts()[0]->targetActorId, "p-7");
  EXPECT_TRUE(hero->relayed.empty()) << "the simulation's events present the raise";
}

}  // namespace
}  // namespace vorthune::spell_test
