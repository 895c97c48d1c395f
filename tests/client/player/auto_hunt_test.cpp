// The auto-hunt bot: a scripted brain's orders carried out on the hero, and
// the hand-over of a running hunt to the world server.
#include <gtest/gtest.h>

#include "client/spells/spell_ui_recorder.h"
#include "client/creatures/creature_fixture.h"
#include "client/player/hero_rig.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/player/auto_hunt_controller.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_cooldowns.h"
#include "imports/spell_balance.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_social.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

struct ScriptedBrain : AutoHuntBrainPort {
  std::vector<AutoHuntAction> next;
  int64_t asked = 0;
  std::vector<AutoHuntAction> decide(const Character&, const AutoHuntSettings&, AutoHuntRun&) override {
    ++asked;
    return next;
  }
};

// The hunt's world in a test: the rig's hero, and the spells, party and
// other players a test gives it (none: no casts and no party).
struct RigHuntWorld final : AutoHuntWorld {
  HeroRig& r;
  SpellCaster* book = nullptr;
  std::vector<std::string> party;
  std::map<std::string, std::shared_ptr<RemotePlayerSim>> others;
  explicit RigHuntWorld(HeroRig& rig) : r(rig) {}
  Character* hero() const override { return r.hero.get(); }
  SpellCaster* spells() const override { return book; }
  std::vector<std::string> partyActorIds() const override { return party; }
  Creature* counterpart(const std::string& id) const override {
    auto it = others.find(id);
    return it == others.end() ? nullptr : it->second.get();
  }
};

struct HuntRig {
  HeroRig r;
  RigHuntWorld world{r};
  ScriptedBrain brain;
  AutoHuntController hunt{world, brain};
};

TEST(AutoHunt, TheBrainIsAskedEveryFifthOfASecondAndItsWalksAreCarriedOut) {
  HuntRig h;
  h.brain.next = {AutoHuntWalkTo{7, 14, 10, 0}};
  h.hunt.start();
  ASSERT_TRUE(h.hunt.running());
  h.r.f.ex.advanceMs(1000);
  EXPECT_EQ(h.brain.asked, 5);
  ASSERT_TRUE(h.r.hero->moveQueue.isNotEmpty());
  EXPECT_EQ(h.r.hero->moveQueue.last(), GridPosition::fromXY(14, 10));
  h.r.hero->beginDeath(nullptr);
  h.r.f.ex.advanceMs(200);
  EXPECT_FALSE(h.hunt.running()) << "a dead hero stops the hunt";
}

std::shared_ptr<Monster> rat(HeroRig& r, int64_t entityId, int64_t x, int64_t y, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), x, y, hp);
  m->simFloorId(r.floorId);
  m->netEntityId = entityId;
  r.f.creatures->addCreature(m);
  m->position = {double(x * 16), double(y * 16)};
  m->gridPosition = GridPosition::fromXY(x, y);
  m->notifySpatialPositionChanged();
  return m;
}

TEST(AutoHunt, TheSharedBrainTargetsTheNearestRatAndWalksToIt) {
  HeroRig r;
  RigHuntWorld world{r};
  CharacterAutoHuntBrain brain;
  AutoHuntController hunt{world, brain};
  auto far = rat(r, 41, 15, 10);
  auto near = rat(r, 42, 10, 13);
  auto beyond = rat(r, 43, 18, 18);  // 8 tiles: not seen
  const CharacterAutoHuntView view(*r.hero, 0);
  ASSERT_EQ(view.monsters().size(), 2u);
  hunt.start();
  r.f.ex.advanceMs(200);
  EXPECT_EQ(r.hero->target(), near.get());
  ASSERT_TRUE(r.hero->moveQueue.isNotEmpty());
  EXPECT_LE(std::abs(r.hero->moveQueue.last().y() - 13), 1);
  // Once the rat is gone the next one is taken.
  near->hitPoints = 0;
  r.f.ex.advanceMs(400);
  EXPECT_EQ(r.hero->target(), far.get());
  hunt.stop();
}

TEST(AutoHunt, HandOverAnswers) {
  {
    HuntRig h;
    h.r.f.world->clientRuntime = nullptr;
    auto f = h.hunt.handOverToWorld();
    h.r.f.ex.runReady();
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), "The bot can only stay online on a server world.");
  }
  {
    HuntRig h;
    h.hunt.start();
    auto f = h.hunt.handOverToWorld();
    const auto sent = h.r.f.intentsOf<StartOfflineAutoHuntIntent>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->actorId, "local");
    ASSERT_TRUE(sent[0]->base);
    EXPECT_EQ(sent[0]->base->tileX, 10);
    EXPECT_EQ(sent[0]->base->floorId, 7);
    h.r.f.ex.advanceMs(7900);
    EXPECT_FALSE(f.isReady());
    EXPECT_EQ(h.brain.asked, 0) << "the ticks pause while the world decides";
    h.r.f.ex.advanceMs(200);
    ASSERT_TRUE(f.isReady());
    EXPECT_EQ(f.get(), "The world did not answer. Try again.");
    EXPECT_TRUE(h.hunt.running()) << "the local hunt goes on";
    EXPECT_FALSE(h.hunt.handingOver());
    h.hunt.completeHandOver(std::nullopt);  // too late: nothing changes
    h.r.f.ex.runReady();
    EXPECT_TRUE(h.hunt.running());
  }
  {
    HuntRig h;
    h.hunt.start();
    auto f = h.hunt.handOverToWorld();
    h.r.f.ex.advanceMs(500);
    h.hunt.completeHandOver(std::nullopt);
    h.r.f.ex.runReady();
    ASSERT_TRUE(f.isReady());
    EXPECT_FALSE(f.get());
    EXPECT_FALSE(h.hunt.running()) << "the world hunts now";
  }
}

// A hunt tells the world to take party invites as its setting says when it
// starts, and to stop taking them when it stops (once); a world that takes
// no intents is told nothing.
TEST(AutoHunt, StartAndStopTellTheWorldWhetherItTakesPartyInvites) {
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "taking invites" : "not taking invites");
    HuntRig h;
    h.hunt.settings.autoAcceptPartyInvites = accept;
    h.hunt.start();
    h.hunt.stop();
    h.hunt.stop();
    const auto sent = h.r.f.intentsOf<SetAutoAcceptPartyInvitesIntent>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->actorId, "local");
    EXPECT_EQ(sent[0]->enabled, accept);
    EXPECT_FALSE(sent[1]->enabled);
  }
  HuntRig detached;
  detached.r.f.world->clientRuntime = nullptr;
  detached.hunt.start();
  detached.hunt.stop();
  EXPECT_TRUE(detached.r.f.intentsOf<SetAutoAcceptPartyInvitesIntent>().empty());
}

// The hunt with the hero's real spells in its world: casts go down the
// cast road as intents, and the cooldown the road starts is what the next
// decision sees. Other players come as their counterparts, by actor id.
struct CastingHunt {
  HeroRig r;
  SpellUiRecorder ui;
  CharacterSpells spells{*r.hero, ui};
  RigHuntWorld world{r};
  std::vector<std::string>& party = world.party;
  AutoHuntHero hero{world};
  CharacterAutoHuntBrain brain{&world};
  AutoHuntController hunt{world, brain};

  CastingHunt() {
    // The brain picks attack spells by their balance entries' damage.
    SpellBalanceData::loadFromJsonString(R"({"spells": [
        {"id": 9003, "power": {"damageMinX": 1}}, {"id": 9012, "power": {"damageMinX": 1}}]})");
    Spells::resetAllCooldowns(ui);
    ui.enableAll = true;
    r.hero->maxMana = r.hero->mana = 1000;
    world.book = &spells;
  }
  ~CastingHunt() {
    hunt.stop();
    Spells::resetAllCooldowns(ui);
    Spells::_resetLaunchMode();
    SpellBalanceData::reset();
  }
  void addPlayer(const std::string& id, int64_t x, int64_t y, int64_t hp, int64_t floor) {
    NetPose pose;
    pose.peerId = id;
    pose.name = "Bryn";
    pose.floorId = floor;
    pose.x = double(x * 16);
    pose.y = double(y * 16);
    pose.hp = hp;
    pose.maxHp = 100;
    auto sim = std::make_shared<RemotePlayerSim>(r.f.creatures.get(), id, pose, r.f.world.get());
    r.f.creatures->addCreature(sim);
    world.others[id] = sim;
  }
  std::vector<const CastSpellIntent*> casts() const { return r.f.intentsOf<CastSpellIntent>(); }
};

TEST(AutoHunt, HealsTheWoundedPartyMemberOnItsFloorOnce) {
  CastingHunt h;
  h.hunt.settings.healPartyMembers = true;
  h.hunt.settings.healPartySpellIds = {9034};
  h.hunt.settings.healPartyHpPercent = 60;
  h.addPlayer("vp-stranger", 11, 10, 20, h.r.floorId);  // wounded, but not in the party
  h.addPlayer("vp-below", 12, 10, 20, h.r.floorId + 1);  // in the party, another floor
  h.addPlayer("vp-ally", 12, 10, 40, h.r.floorId);
  h.addPlayer("vp-fine", 11, 11, 90, h.r.floorId);
  h.party = {"vp-below", "vp-fine", "vp-ally"};
  const std::vector<AutoHuntAlly> seen = h.hero.partyMembers();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].actorId, "vp-fine");
  EXPECT_EQ(seen[1], (AutoHuntAlly{"vp-ally", 12, 10, 40, 100}));

  h.hunt.start();
  h.r.f.ex.advanceMs(200);
  auto casts = h.casts();
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_EQ(casts[0]->spellId, 9034);
  EXPECT_EQ(casts[0]->targetActorId, std::optional<std::string>("vp-ally"));
  ASSERT_TRUE(Spells::isOnCooldown(9034));
  EXPECT_FALSE(h.hero.canCast(9034));
  h.r.f.ex.advanceMs(400);
  EXPECT_EQ(h.casts().size(), 1u) << "the cooldown the road started holds the next heal back";

  // Left alone without the party members' list.
  CastingHunt solo;
  solo.hunt.settings = h.hunt.settings;
  solo.addPlayer("vp-ally", 12, 10, 40, solo.r.floorId);
  solo.hunt.start();
  solo.r.f.ex.advanceMs(400);
  EXPECT_TRUE(solo.casts().empty());
}

TEST(AutoHunt, CastsItsSelfHealAndItsAttackSpellThroughTheRoad) {
  {
    CastingHunt h;
    // The breath of the forest counts as a self heal whatever the balance data says.
    h.hunt.settings.healSpellId = 9035;
    h.hunt.settings.healHpPercent = 60;
    h.r.hero->hitPoints = 20;
    h.hunt.start();
    h.r.f.ex.advanceMs(200);
    const auto casts = h.casts();
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0]->spellId, 9035);
    EXPECT_TRUE(Spells::isOnCooldown(9035));
  }
  {
    CastingHunt h;
    h.hunt.settings.singleTargetSpellId = 9003;
    auto target = rat(h.r, 42, 12, 10);
    h.hunt.start();
    h.r.f.ex.advanceMs(200);
    EXPECT_EQ(h.r.hero->target(), target.get());
    const auto casts = h.casts();
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0]->spellId, 9003);
    EXPECT_EQ(casts[0]->entityId, std::optional<int64_t>(42));
  }
  {
    // A spell that waits for a point goes at the target: the hero is not left armed.
    CastingHunt h;
    h.hunt.settings.singleTargetSpellId = 9012;
    auto target = rat(h.r, 42, 12, 10);
    h.hunt.start();
    h.r.f.ex.advanceMs(200);
    const auto casts = h.casts();
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0]->spellId, 9012);
    EXPECT_FALSE(Spells::launchSpellId());
  }
  {
    // No mana: the view refuses the spell and the hero strikes instead.
    CastingHunt h;
    h.hunt.settings.singleTargetSpellId = 9003;
    h.r.hero->mana = 0;
    auto target = rat(h.r, 42, 12, 10);
    EXPECT_FALSE(h.hero.canCast(9003));
    h.hunt.start();
    h.r.f.ex.advanceMs(200);
    EXPECT_EQ(h.r.hero->target(), target.get());
    EXPECT_TRUE(h.casts().empty());
  }
}

}  // namespace
