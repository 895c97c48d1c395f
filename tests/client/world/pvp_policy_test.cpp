/*
 * Checks who may be harmed or targeted as the player-versus-player switch changes, and what is let
 * go when it is turned off. PvpPolicy is called through static functions that read whichever world
 * is currently bound, so each test must keep its Binding alive while it asks. The fakes hold plain
 * fields that the tests change between calls, and the policy sees the new values at once.
 */
#include "components/game/creatures/pvp_policy.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

using namespace vorthune;

namespace {

struct PvpFakeCreature : PvpSubject {
  bool remote = false;
  std::string peer;
  PvpFakeCreature(bool r, std::string p) : remote(r), peer(std::move(p)) {}
  bool isRemotePlayerProxy() const override { return remote; }
  std::string_view remotePeerId() const override { return peer; }
};

struct PvpFakeCharacter : PvpCharacter {
  const PvpSubject* target = nullptr;
  int released = 0;
  int drainsStopped = 0;
  bool throwOnRelease = false;
  // The target is dropped before the throw, so the policy meets a hero who is already half
  // released when this step fails.
  void releasePlayerEngagement() override {
    ++released;
    // As the hero's own does: a player target goes.
    if (target && target->isRemotePlayerProxy()) target = nullptr;
    if (throwOnRelease) throw std::runtime_error("engagement gone");
  }
  const PvpSubject* currentTarget() const override { return target; }
  void stopLifeDrain() override { ++drainsStopped; }
};

// The world a test binds: its switch, sleepers, hero and panel refreshes.
struct PvpFakeWorld : PvpWorld {
  bool pvp = false;
  // The transparent comparison lets peerAsleep look up a string_view without first building a
  // string.
  std::set<std::string, std::less<>> asleep;
  PvpCharacter* held = nullptr;
  int refreshed = 0;
  bool pvpSwitchOn() const override { return pvp; }
  bool peerAsleep(std::string_view id) const override { return asleep.count(id) > 0; }
  PvpCharacter* character() const override { return held; }
  void refreshEquipmentPanels() override { ++refreshed; }
};

}  // namespace

TEST(PvpPolicy, RemotePlayersFollowTheSwitchAndAsleepBotsStayFair) {
  PvpFakeWorld world;
  // References into the bound world, not copies: changing them below changes what the policy
  // reads.
  bool& pvp = world.pvp;
  std::set<std::string, std::less<>>& asleep = world.asleep;
  asleep = {"bot-1"};
  auto binding = PvpPolicy::bind(world);
  PvpFakeCreature awakePlayer{true, "peer-9"};
  PvpFakeCreature asleepBot{true, "bot-1"};
  PvpFakeCreature monster{false, ""};
  PvpFakeCreature summonNamedLikeABot{false, "bot-1"};  // not a proxy: never a bot

  struct Case {
    const PvpSubject* who;
    bool off;
    bool on;
    bool bot;
  };
  const Case cases[] = {
      {&awakePlayer, false, true, false},
      {&asleepBot, true, true, true},
      {&monster, true, true, false},
      {&summonNamedLikeABot, true, true, false},
      {nullptr, true, true, false},  // an object that is no creature
  };
  // The switch affects just the awake player. Bots count as asleep only when they are both a
  // remote proxy and in the asleep set, which is why the summon with a bot's id is not one.
  for (const Case& c : cases) {
    pvp = false;
    EXPECT_EQ(PvpPolicy::canHarm(c.who), c.off);
    EXPECT_EQ(PvpPolicy::canTarget(c.who), c.off);
    EXPECT_EQ(PvpPolicy::isAsleepBot(c.who), c.bot);
    pvp = true;
    EXPECT_EQ(PvpPolicy::canHarm(c.who), c.on);
    EXPECT_EQ(PvpPolicy::canTarget(c.who), c.on);
  }
  // The bot wakes: it is an ordinary player again.
  pvp = false;
  asleep.clear();
  EXPECT_FALSE(PvpPolicy::canHarm(asleepBot));
}

TEST(PvpPolicy, OnDisabledLetsGoOfPlayerFightsOnly) {
  PvpFakeCharacter hero;
  PvpFakeWorld world;
  int& refreshed = world.refreshed;
  PvpCharacter*& held = world.held;
  auto binding = PvpPolicy::bind(world);
  // Before the world exists: nothing happens and nothing is raised.
  PvpPolicy::onDisabled();
  EXPECT_EQ(refreshed, 0);

  held = &hero;
  PvpFakeCreature player{true, "peer-2"};
  PvpFakeCreature monster{false, ""};
  hero.target = &monster;
  PvpPolicy::onDisabled();
  // The release runs even when the hero is fighting a monster. The life drain is stopped only for
  // a player target.
  EXPECT_EQ(hero.released, 1);
  EXPECT_EQ(hero.drainsStopped, 0);
  EXPECT_EQ(refreshed, 1);

  hero.target = &player;
  hero.throwOnRelease = true;  // a failing step does not stop the others
  EXPECT_NO_THROW(PvpPolicy::onDisabled());
  // The release has already cleared the target by this point, so the policy cannot depend on
  // finding a player target afterwards to decide about the drain.
  EXPECT_EQ(hero.drainsStopped, 1);
  EXPECT_EQ(refreshed, 2);
}

TEST(PvpPolicy, BindingsNestAndUndoInOrder) {
  PvpFakeWorld on, off;
  on.pvp = true;
  auto outer = PvpPolicy::bind(on);
  EXPECT_TRUE(PvpPolicy::enabled());
  {
    auto inner = PvpPolicy::bind(off);
    EXPECT_FALSE(PvpPolicy::enabled());
    // Declared after inner, so it is destroyed first and brings back the outer world. The emptied
    // inner must then undo nothing, or the outer binding would be lost too.
    PvpPolicy::Binding moved;
    moved = std::move(inner);
    EXPECT_FALSE(PvpPolicy::enabled());
  }
  EXPECT_TRUE(PvpPolicy::enabled());
}
