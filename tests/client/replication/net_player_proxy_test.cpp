// The proxy's motion from poses, steps, pulls, warps, leaps and hops, its
// taps and its drawing sizes, and the counterpart that follows it.
#include <gtest/gtest.h>

#include "client/appearance/appearance_fixture.h"
#include "client/replication/replication_fixture.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/creatures/creature_sheet_loader.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/movable.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/character_auras.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/party/party_states.h"
#include "components/catalogs/creature_import.h"
#include "core/spell_ids.h"
#include "sim/imports/fake_assets.h"
#include "sim/protocol/event_presence.h"
#include "client/social/social_world_recorder.h"

namespace vorthune::repltest {
namespace {

// The proxy stands alone here, with a null third argument, and moves when a test calls update.
// place() passes true for an authority pose, which puts it at the spot at once and ends any
// motion, so loops use it to start afresh.
struct ProxyTest : ::testing::Test {
  std::shared_ptr<NetPlayerProxy> proxy = std::make_shared<NetPlayerProxy>("Bryn", "b-1", nullptr);
  void place(double x, double y) { proxy->applyPose(remotePose("b-1", x, y), true); }
  // The small margin keeps a rounding error in the summed steps from adding an extra frame.
  void run(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) proxy->update(dt);
  }
};

TEST_F(ProxyTest, TheFirstPosePlacesAndLaterPlainPosesOnlyLearnTheWalkSpeed) {
  proxy->applyPose(remotePose("b-1", 40, 56, 3, 50, 300));
  EXPECT_TRUE(proxy->hasPose());
  EXPECT_EQ(proxy->position.x, 40);
  EXPECT_EQ(proxy->position.y, 56);
  EXPECT_EQ(proxy->hp, 50);
  EXPECT_EQ(proxy->maxHp, 300);
  EXPECT_EQ(proxy->floorId, 3);

  // A later plain pose is ignored for place, hit points, floor and facing, which change through
  // steps, vitals and authority poses instead; it leaves a hint of the walk speed behind, here 600
  // capped to 500.
  NetPose later = remotePose("b-1", 200, 200, 4, 10, 20);
  later.moving = true;
  later.vx = 600;
  later.facingX = -1;
  proxy->applyPose(later);
  EXPECT_EQ(proxy->position.x, 40);
  EXPECT_EQ(proxy->hp, 50);
  EXPECT_EQ(proxy->floorId, 3);
  EXPECT_EQ(proxy->facingX, 0);
  EXPECT_EQ(proxy->visualWalkSpeedHint, 500);
}

TEST_F(ProxyTest, AnIdleGapOfFortyEightEasesAndOneMoreJumps) {
  struct Case {
    double gap;
    bool jumps;
  };
  // Setting the authority position alone leaves a gap for update to close. At 48 px it eases at a
  // rate of 12 a second, about 8.4 px in 16 ms; at 49 it jumps the whole way.
  for (const Case c : {Case{48, false}, Case{49, true}}) {
    place(0, 0);
    proxy->authPosition = {c.gap, 0};
    proxy->update(0.016);
    if (c.jumps)
      EXPECT_EQ(proxy->position.x, c.gap);
    else
      EXPECT_NEAR(proxy->position.x, c.gap * (1 - std::exp(-12 * 0.016)), 1e-9);
  }
}

TEST_F(ProxyTest, PullsSlideForTheirDistanceOverSpeedOrAFixedTime) {
  struct Case {
    double speed, seconds;
  };
  // The pull covers two tiles, 32 px: at 64 px/s that is 0.5 s, and without a speed a fixed 0.35
  // s. Half the time gives half the way, 16 px.
  for (const Case c : {Case{64, 0.5}, Case{0, 0.35}}) {
    place(0, 0);
    ActorPulledEvent e;
    e.actorId = "b-1";
    e.floorId = 1;
    e.toX = 2;
    e.speed = c.speed;
    proxy->applyActorPulled(e, 1);
    EXPECT_DOUBLE_EQ(proxy->pullDuration, c.seconds);
    proxy->update(c.seconds / 2);
    EXPECT_NEAR(proxy->position.x, 16, 1e-9);
    proxy->update(c.seconds / 2);
    EXPECT_EQ(proxy->position.x, 32);
    EXPECT_FALSE(proxy->moving);
    EXPECT_FALSE(proxy->pullTarget);
  }
}

TEST_F(ProxyTest, APullToItsOwnTileOrRepeatedWhileSlidingIsIgnored) {
  place(0, 0);
  ActorPulledEvent e;
  e.actorId = "b-1";
  e.floorId = 1;
  e.fromX = e.toX = 0;
  proxy->applyActorPulled(e, 1);
  EXPECT_FALSE(proxy->pullTarget);
  e.toX = 3;
  proxy->applyActorPulled(e, 1);
  proxy->update(0.1);
  const double shown = proxy->position.x;
  proxy->applyActorPulled(e, 1);
  EXPECT_EQ(proxy->pullElapsed, 0.1);
  EXPECT_EQ(proxy->position.x, shown);
}

TEST_F(ProxyTest, ALeapArcsFortyEightHighAndLandsFacingItsWay) {
  place(0, 0);
  proxy->playLeapArc({0, 0}, {64, 0});
  // The leap lasts 0.45 s; halfway it is at 32 of 64 px and 48 px up. At the end the lift is back
  // at exactly 0 and the facing follows the way it went.
  proxy->update(0.225);
  EXPECT_NEAR(proxy->position.x, 32, 1e-9);
  EXPECT_NEAR(proxy->lift, 48, 1e-9);
  proxy->update(0.225);
  EXPECT_FALSE(proxy->leaping);
  EXPECT_EQ(proxy->position.x, 64);
  EXPECT_EQ(proxy->lift, 0);
  EXPECT_EQ(proxy->facingX, 1);
}

TEST_F(ProxyTest, AHopTakesAtMostAFrameOfFourteenHundredths) {
  place(16, 16);
  int landed = 0;
  proxy->playHopArc({16, 16}, [&] { ++landed; }, {16, 16});
  // An update of 0.5 s counts as 0.14 at most, so one slow frame cannot swallow the hop. The
  // second such update brings it to the end, and the landing callback runs once.
  proxy->update(0.5);
  EXPECT_DOUBLE_EQ(proxy->leapElapsed, 0.14);
  EXPECT_TRUE(proxy->hopping);
  proxy->update(0.5);
  EXPECT_FALSE(proxy->leaping);
  EXPECT_EQ(landed, 1);
}

TEST_F(ProxyTest, AStepWithoutSpeedOrHintWalksAtThirtyTwo) {
  place(0, 0);
  MoveStartedEvent e;
  e.actorId = "b-1";
  e.floorId = 1;
  e.toX = 1;
  e.dirX = 1;
  // The authority position moves to the target tile at once, 1 * 16 px, while the drawn one walks
  // there. At 32 px/s the step takes half a second, so after 0.2 s it is under way.
  proxy->applyMoveStarted(e, 1);
  EXPECT_EQ(proxy->walkSpeed, 32);
  EXPECT_EQ(proxy->authPosition.x, 16);
  EXPECT_EQ(proxy->facingX, 1);
  run(0.2);
  EXPECT_GT(proxy->position.x, 0);
  EXPECT_LT(proxy->position.x, 16);
}

TEST_F(ProxyTest, AQueuedFasterStepSetsTheWalkSpeedWhenItsTurnComes) {
  place(0, 0);
  auto step = [](int64_t from, double speed) {
    MoveStartedEvent e;
    e.actorId = "b-1";
    e.floorId = 1;
    e.fromX = from;
    e.toX = from + 1;
    e.dirX = 1;
    e.speed = speed;
    return e;
  };
  // The second step arrives while the first is walking and waits; its 64 px/s must not become the
  // speed of the step in play, so the walk speed is still 32.
  proxy->applyMoveStarted(step(0, 32), 1);
  proxy->applyMoveStarted(step(1, 64), 1);
  EXPECT_EQ(proxy->walkSpeed, 32);
  // The first step lasts half a second at 32 px/s (less with the queue's
  // speed-up); by then the second one is in play.
  double seen = 0;
  for (int i = 0; i < 120 && seen < 64; ++i) {
    proxy->update(1.0 / 60);
    if (proxy->moving) seen = std::max(seen, proxy->walkSpeed);
  }
  EXPECT_EQ(seen, 64);
  EXPECT_DOUBLE_EQ(proxy->velocity.length(), 64);
}

TEST_F(ProxyTest, AnAuthoritySnapStopsEveryMotionAtThePose) {
  place(0, 0);
  proxy->playLeapArc({0, 0}, {64, 0});
  proxy->update(0.1);
  proxy->applyPose(remotePose("b-1", 80, 8), true);
  EXPECT_FALSE(proxy->leaping);
  EXPECT_EQ(proxy->position.x, 80);
  EXPECT_EQ(proxy->position.y, 8);
}

TEST_F(ProxyTest, DeadReckoningStopsAQuarterSecondAfterTheLastPose) {
  place(0, 0);
  // 100 px/s for a quarter second is 25 px; the 16 px added to the bound below, one tile, are
  // tolerance.
  proxy->velocity = {100, 0};
  run(10);
  // Uncapped it would have run a thousand pixels away.
  EXPECT_LT(proxy->position.x, 25 + 16);
}

TEST_F(ProxyTest, AWarpWithHpButNoMaximumKeepsTheVitals) {
  place(0, 0);
  // The hit points of 10 come without a maximum, so they are left at 100. The rest of the warp
  // still applies: tile 3 lands at 3 * 16 = 48 px, on floor 7, which is the local floor too.
  proxy->warpToAuthority(7, 10, 7, std::nullopt, 3, 4);
  EXPECT_EQ(proxy->hp, 100);
  EXPECT_EQ(proxy->position.x, 48);
  EXPECT_EQ(proxy->floorId, 7);
  EXPECT_TRUE(proxy->onLocalFloor);
}

TEST_F(ProxyTest, ALayeredBodyIsHitFromItsHeadToItsFeet) {
  place(0, 0);
  // Having layered sheets makes the body 32 px tall on its 16 px tile, so it reaches from 16 px
  // above the tile to its lower edge: y = -15 hits, 17 does not. Off the local floor the same body
  // is not hit.
  proxy->layeredSheets = std::make_shared<LayeredCharacterSheets>();
  EXPECT_TRUE(proxy->containsLocalPoint({8, -15}));
  EXPECT_FALSE(proxy->containsLocalPoint({8, 17}));
  proxy->onLocalFloor = false;
  EXPECT_FALSE(proxy->containsLocalPoint({8, 0}));
}

TEST_F(ProxyTest, AShieldLiftsTheNamePlateOnePixel) {
  const double bare = proxy->namePlateY(5);
  EXPECT_DOUBLE_EQ(bare, -4.35 - 5);
  proxy->applyOverhealShield(1);
  EXPECT_DOUBLE_EQ(proxy->namePlateY(5), bare - 1);
}

TEST_F(ProxyTest, StealthHidesTheBodyAndTheNamePlate) {
  place(0, 0);
  EXPECT_TRUE(proxy->showsBody());
  NetPose p = remotePose("b-1", 0, 0);
  p.stalk = true;
  proxy->applyPose(p);
  EXPECT_FALSE(proxy->showsBody());
  // stalkOmitted marks a pose that says nothing about stealth; its false is a default and not
  // news, so the flag set before has to survive.
  p.stalkOmitted = true;
  p.stalk = false;
  proxy->applyPose(p);
  EXPECT_TRUE(proxy->stalk);
}

// The plate's tag is the guild state's: another player's known tag, none for
// an empty or unknown one; the local id shows only its own guild's.
TEST_F(ProxyTest, TheNamePlateWearsTheGuildTagTheGuildStateKnows) {
  GuildState& g = guildState();
  socialtest::SocialRig social;
  social.world.me = "b-1";
  // "b-1" has a tag in the table that must not show while it is the local id: then the own guild
  // decides, none at first and "ME1" once a guild is set. As soon as somebody else is local the
  // table's "OLD" applies.
  g.tags = {{"b-1", "OLD"}, {"b-2", "AB1"}, {"b-3", ""}};
  EXPECT_EQ(proxy->nameplateGuildTag(), std::nullopt) << "the local id outside a guild";
  GuildView mine;
  mine.tag = "ME1";
  g.guild = mine;
  EXPECT_EQ(proxy->nameplateGuildTag(), "ME1");
  social.world.me = "chr-me";
  EXPECT_EQ(proxy->nameplateGuildTag(), "OLD");
  for (const auto& [id, tag] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {"b-2", "AB1"}, {"b-3", std::nullopt}, {"b-9", std::nullopt}})
    EXPECT_EQ(NetPlayerProxy("X", id, nullptr).nameplateGuildTag(), tag) << id;
  g.reset();
}

// The rebirth emblem over a name is part of the plate's box: a plate placed
// where only the emblem row lies lifts clear of it, as it would of a name.
TEST_F(ProxyTest, ARebirthEmblemCountsInThePlatesBox) {
  place(0, 0);
  const engine::gfx::Rect bare = proxy->plateBox();
  RemoteRebirths::set("b-1", 5);
  const engine::gfx::Rect badged = proxy->plateBox();
  EXPECT_LT(badged.top, bare.top) << "the emblem row sits over the name";
  EXPECT_DOUBLE_EQ(badged.bottom, bare.bottom);
  NameplateStack plates;
  EXPECT_EQ(plates.place(badged), 0);
  // Another name whose bottom lies inside the emblem row, clear of the name.
  const double h = bare.height();
  // Its bottom lies halfway between the top of the emblem box and the top of the plain one, so it
  // overlaps the emblem row and nothing else; a stack given the bare box would leave it where it
  // is.
  const engine::gfx::Rect above =
      engine::gfx::Rect::fromLTWH(bare.left, (badged.top + bare.top) / 2 - h, bare.width(), h);
  ASSERT_LE(above.bottom, bare.top);
  EXPECT_GT(plates.place(above), 0) << "lifted over the emblem";
  EXPECT_LE(plates.placed().back().bottom, badged.top);
  RemoteRebirths::set("b-1", 0);
}

// The magic shield's stars: a new tile while the relayed stance runs, at
// most one each 0.15 s; a jump of three tiles is no step, and without the
// stance nothing shows.
TEST_F(ProxyTest, TheShieldStanceStompsNewTilesAtMostEachFifteenHundredths) {
  int64_t nowUs = 1'000'000;
  RemoteFollowFx::setClock([&] { return nowUs; });
  std::vector<engine::e2d::Vector2> stomps;
  ProxyWorldRecorder site;
  proxy->site = &site;
  site.calls.addFx = [&](const std::shared_ptr<FxComponent>& fx, int64_t floor) {
    EXPECT_EQ(floor, 1);
    stomps.push_back(std::static_pointer_cast<MagicShieldFootStompEffect>(fx)->position);
  };
  place(0, 0);
  // Places the proxy by hand and lets dt pass for the pause between stars, so each call is one
  // chance to stomp.
  auto stepTo = [&](double x, double dt) {
    proxy->position = {x, 0};
    return proxy->stompShieldStep(dt);
  };
  EXPECT_FALSE(stepTo(0, 0.1));  // the first tile only starts the count
  EXPECT_FALSE(stepTo(16, 0.2)) << "no stance, no stars";
  RemoteFollowFx::_stance(*proxy, Stance::magicShield, 30, false, NullSpellFx::instance());
  // Tile 2 gets stars at its centre, 2.5 * 16 = 40. Tile 3 comes 0.1 s later, within the pause; by
  // tile 4 0.2 s have passed and it gets the second set at 72.
  EXPECT_TRUE(stepTo(32, 0.2));
  EXPECT_FALSE(stepTo(48, 0.1));
  EXPECT_TRUE(stepTo(64, 0.1));
  EXPECT_FALSE(stepTo(112, 0.5)) << "a three-tile jump";
  EXPECT_FALSE(stepTo(112, 0.5)) << "the same tile";
  ASSERT_EQ(stomps.size(), 2u);
  EXPECT_EQ(stomps[0].x, 2.5 * 16);
  EXPECT_EQ(stomps[0].y, 8);
  EXPECT_EQ(stomps[1].x, 4.5 * 16);
  proxy->applyVitals(0, 100);
  EXPECT_FALSE(stepTo(128, 0.5)) << "a fallen player";
  RemoteFollowFx::_resetForTests();
}

// The worn pet circles the proxy only while it wears one and its body shows.
TEST_F(ProxyTest, ThePetIsWornFromTheLoadoutAndHidesWithTheBody) {
  // Mounting creates the pet, worn or not; whether and how it is drawn is read through owner() at
  // the time, so a later pose changes it without a new pet.
  proxy->onMount();
  ASSERT_TRUE(proxy->pet);
  EXPECT_EQ(proxy->pet->parent(), proxy.get());
  NetPose p = remotePose("b-1", 32, 48);
  proxy->applyPose(p, true);
  EXPECT_FALSE(proxy->pet->owner().wornPet());
  // Each pet of the table wears its own strip; an id the table does not
  // know wears the bat.
  const struct {
    int64_t item;
    const char* sheet;
    int64_t w, h;
    bool mirrors;
  } looks[] = {{11461, "critters/bat_pet.png", 15, 9, false},
               {11462, "critters/owl_pet.png", 15, 11, false},
               {11464, "critters/wyvern_pet.png", 24, 11, true},
               {11472, "critters/great_death_wyvern_pet.png", 34, 15, true},
               {5001, "critters/bat_pet.png", 15, 9, false}};
  for (const auto& k : looks) {
    // A plain pose is enough here: the loadout is taken from it, unlike place and hit points.
    p.petItemId = k.item;
    proxy->applyPose(p);
    const std::optional<LootBatLook> look = proxy->pet->owner().wornPet();
    ASSERT_TRUE(look) << k.item;
    EXPECT_EQ(look->sheetPath, k.sheet) << k.item;
    EXPECT_EQ(look->frameWidth, k.w) << k.item;
    EXPECT_EQ(look->frameHeight, k.h) << k.item;
    EXPECT_EQ(look->mirrors, k.mirrors) << k.item;
  }
  EXPECT_EQ(proxy->pet->owner().position(), std::optional(engine::e2d::Vector2{32, 48}));
  EXPECT_TRUE(proxy->pet->owner().showsBody());
  p.stalk = true;
  proxy->applyPose(p);
  EXPECT_FALSE(proxy->pet->owner().showsBody());
  const LootBat* worn = proxy->pet.get();
  proxy->onMount();  // mounted again after a reparent: still one pet
  EXPECT_EQ(proxy->pet.get(), worn);
}

// A relayed rage lasts its seconds with its strength (1 when it gave none);
// seconds of 0 end it.
TEST(RelayedRage, TheAuraLastsItsSecondsWithItsStrength) {
  int64_t nowUs = 5'000'000;
  RemoteFollowFx::setClock([&] { return nowUs; });
  auto wearer = std::make_shared<NetPlayerProxy>("Bryn", "b-1", nullptr);
  EXPECT_FALSE(RemoteFollowFx::auraStrength(*wearer));
  // Two seconds from the clock's 5,000,000 microseconds. At 1,999,000 later the aura still shows,
  // at exactly 2,000,000 it is gone, so the end itself no longer counts.
  RemoteFollowFx::play(*wearer, "rage", NullSpellFx::instance(), false, 2, 0.6);
  EXPECT_EQ(RemoteFollowFx::auraStrength(*wearer), std::optional(0.6));
  nowUs += 1'999'000;
  EXPECT_TRUE(RemoteFollowFx::auraStrength(*wearer));
  nowUs += 1'000;
  EXPECT_FALSE(RemoteFollowFx::auraStrength(*wearer));
  // A strength that is not a number is taken as none given and becomes 1.
  RemoteFollowFx::play(*wearer, "rage", NullSpellFx::instance(), false, 2, std::nan(""));
  EXPECT_EQ(RemoteFollowFx::auraStrength(*wearer), std::optional(1.0));
  RemoteFollowFx::play(*wearer, "rage", NullSpellFx::instance(), false, 0);
  EXPECT_FALSE(RemoteFollowFx::auraStrength(*wearer));
  RemoteFollowFx::play(*wearer, "stone_skin", NullSpellFx::instance(), false, 2);
  EXPECT_FALSE(RemoteFollowFx::auraStrength(*wearer)) << "only rage glows red";
  RemoteFollowFx::_resetForTests();
}

// ---- worn gear ---------------------------------------------------------------------------

TEST(ProxyGear, ALoadoutBecomesTheHeldWeaponsWingsAndUniqueArmour) {
  struct Case {
    const char* what;
    std::optional<int64_t> main, second;
    std::optional<std::string> mainElement, secondElement;
    size_t held;
    std::optional<DamageElement> firstElement;
    bool firstLeft;
  };
  const Case cases[] = {
      {"bare hands", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, false},
      {"a named element", 8701, std::nullopt, "fire", std::nullopt, 1, DamageElement::fire, false},
      {"an unknown name glows physical", 8701, std::nullopt, "plasma", std::nullopt, 1, DamageElement::physical,
       false},
      {"the other hand only", std::nullopt, 8702, std::nullopt, "ice", 1, DamageElement::ice, true},
      {"both hands, right first", 8701, 8702, "death", "earth", 2, DamageElement::death, false},
  };
  // Both hands differ in enhance level, 7 on the right and 3 on the left, so a mixed-up hand
  // shows. A lone second weapon moves to the first place but keeps its left-hand mark.
  for (const Case& c : cases) {
    MmoRemotePlayerLoadout l;
    l.weaponItemId = c.main;
    l.secondaryWeaponItemId = c.second;
    l.weaponAttackElement = c.mainElement;
    l.secondaryWeaponAttackElement = c.secondElement;
    l.weaponEnhanceLevel = 7;
    l.secondaryWeaponEnhanceLevel = 3;
    l.wingsItemId = 9;
    l.bodyEnhanceLevel = 4;
    l.uniqueArmorCarried = true;
    l.uniqueEquippedCount = 2;
    const WornFigureGear g = NetPlayerProxy::wornGearOf(l, 5, {});
    ASSERT_EQ(g.held.size(), c.held) << c.what;
    EXPECT_EQ(g.wingsClassId, std::optional<int64_t>(9)) << c.what;
    EXPECT_EQ(g.bodyEnhanceLevel, 4) << c.what;
    EXPECT_EQ(g.headEnhanceLevel, 5) << c.what;
    EXPECT_TRUE(g.uniqueArmorCarried) << c.what;
    EXPECT_EQ(g.uniqueEquippedCount, 2) << c.what;
    if (c.held == 0) continue;
    EXPECT_EQ(g.held[0].element, c.firstElement) << c.what;
    EXPECT_EQ(g.held[0].leftHand, c.firstLeft) << c.what;
    EXPECT_EQ(g.held[0].enhanceLevel, c.firstLeft ? 3 : 7) << c.what;
    if (c.held == 2) {
      EXPECT_TRUE(g.held[1].leftHand) << c.what;
    }
  }
}

// Draws the proxy into a small image and judges by painted pixels and by counted aura calls. The
// wing catalogue and the aura hook are global; the hook holds the address of looks, so TearDown
// takes it out before the fixture goes.
struct ProxyGearDrawing : appearance_fixture::TempBundle {
  std::shared_ptr<NetPlayerProxy> proxy = std::make_shared<NetPlayerProxy>("Bryn", "b-1", nullptr);
  engine::gfx::Image out = engine::gfx::Image::create(64, 64);
  // Counts the plain auras painted, each over a 16 x 32 body.
  struct CountedLooks final : UniqueGearPlainLooks {
    int auras = 0;
    void armorAura(engine::gfx::Canvas&, engine::gfx::Size size, double) override {
      EXPECT_EQ(size.width, 16);
      EXPECT_EQ(size.height, 32);
      ++auras;
    }
    void weaponCrackle(engine::gfx::Canvas&, int64_t, const HeldWeaponPose&, double) override {}
  } looks;
  int& auras = looks.auras;
  void SetUp() override {
    TempBundle::SetUp();
    put("wings/test_wings.png", appearance_fixture::imageOf(168, 46, [](int, int) {
          return appearance_fixture::Px{0, 200, 0, 255};
        }));
    // Class 7 is the one id with wings here, and its sheet is plain opaque green, so painted
    // pixels can be counted without regard to the art.
    WingSprites::useCatalog([](int64_t id) -> std::optional<std::string> {
      if (id == 7) return std::string("wings/test_wings.png");
      return std::nullopt;
    });
    UniqueGearGlow::reset();
    useUniqueGearPlainLooks(&looks);
  }
  void TearDown() override {
    useUniqueGearPlainLooks(nullptr);
    WingSprites::reset();
    UniqueGearGlow::reset();
    TempBundle::TearDown();
  }
  NetPose geared(int64_t facingX) {
    NetPose p = remotePose("b-1", 0, 0);
    p.facingX = facingX;
    p.wingsItemId = 7;
    p.uniqueArmorCarried = true;
    p.uniqueEquippedCount = 1;
    return p;
  }
  // Starts from an empty image each time so counts do not add up. The tile's corner is moved to
  // (24, 24), which leaves room above and beside the body. The new sheets carry no images: they
  // keep the creature strip out, and what is painted is gear, aura, plate and bar.
  void draw() {
    out = engine::gfx::Image::create(64, 64);
    engine::gfx::Canvas c(out);
    c.translate(24, 24);
    proxy->layeredSheets = std::make_shared<LayeredCharacterSheets>();
    proxy->render(c);
  }
  int opaqueCount() const {
    int n = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) n += out.pixel(x, y).alpha() > 0;
    return n;
  }
};

// A relayed rage paints its aura under the body while it lasts.
TEST_F(ProxyGearDrawing, ARelayedRageGlowsUnderTheBodyWhileItLasts) {
  int64_t nowUs = 1'000'000;
  RemoteFollowFx::setClock([&] { return nowUs; });
  proxy->applyPose(remotePose("b-1", 0, 0), true);
  draw();
  const int calm = opaqueCount();  // the name plate and the bar
  RemoteFollowFx::play(*proxy, "rage", NullSpellFx::instance(), false, 5, 1);
  draw();
  EXPECT_GT(opaqueCount(), calm + 20);
  nowUs += 5'000'000;
  draw();
  EXPECT_EQ(opaqueCount(), calm) << "the rage ran out";
  RemoteFollowFx::_resetForTests();
}

// A remote player shows its wings and its unique armour's plain aura when no
// glow layer takes it; a pose that drops the gear drops them, and a
// night-dashing player draws none of it.
TEST_F(ProxyGearDrawing, WingsAndTheUniqueArmourAuraFollowThePoses) {
  proxy->applyPose(geared(1), true);
  draw();
  const int winged = opaqueCount();
  EXPECT_GT(winged, 0);
  EXPECT_EQ(auras, 1);

  NetPose bare = geared(1);
  bare.wingsItemId.reset();
  bare.uniqueArmorCarried = false;
  proxy->applyPose(bare);
  draw();
  // The counter runs on over all drawings, so still 1 means this one painted no aura.
  EXPECT_EQ(auras, 1);
  EXPECT_LT(opaqueCount(), winged);

  NetPose dashing = geared(1);
  dashing.nightDash = true;
  proxy->applyPose(dashing);
  draw();
  EXPECT_EQ(opaqueCount(), 0);
  EXPECT_EQ(auras, 1);
}

// The wings mirror with the figure: facing left puts the same paint on the
// other side of the body's centre line.
TEST_F(ProxyGearDrawing, FacingLeftMirrorsTheGear) {
  // Lists each column that has paint once, from left to right. Mirrored about x = 32, column c
  // becomes 63 - c and the order turns round, so 24 pairs with 39 and the last of one list with
  // the first of the other.
  auto columns = [this] {
    std::vector<int> cols;
    for (int x = 0; x < 64; ++x)
      for (int y = 0; y < 64; ++y)
        if (out.pixel(x, y).alpha() > 0) {
          cols.push_back(x);
          break;
        }
    return cols;
  };
  proxy->applyPose(geared(1), true);
  draw();
  const std::vector<int> right = columns();
  proxy->applyPose(geared(-1), true);
  draw();
  std::vector<int> left = columns();
  ASSERT_FALSE(right.empty());
  ASSERT_EQ(left.size(), right.size());
  // The body box spans x 24..40 on the image; its centre line is x = 32.
  for (size_t i = 0; i < right.size(); ++i) EXPECT_EQ(left[left.size() - 1 - i], 63 - right[i]) << i;
}

// A held weapon draws with the image of its class, once that is in.
TEST_F(ProxyGearDrawing, AHeldWeaponDrawsItsClassImage) {
  auto redCount = [this] {
    int n = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const auto p = out.pixel(x, y);
        n += p.alpha() > 0 && p.red() > 150 && p.green() < 60 && p.blue() < 60;
      }
    return n;
  };
  NetPose p = remotePose("b-1", 0, 0);
  p.weaponItemId = 987654;
  proxy->applyPose(p, true);
  ASSERT_EQ(proxy->wornGear.held.size(), 1u);
  // Drawn before its image is in, the weapon leaves no red paint; once the image is put under its
  // class id the next drawing shows it, with no new pose.
  draw();
  EXPECT_EQ(redCount(), 0);
  proxy->heldWeaponImages.put(987654, appearance_fixture::imageOf(16, 16, [](int, int) {
                                return appearance_fixture::Px{220, 0, 0, 255};
                              }));
  draw();
  EXPECT_GT(redCount(), 0);
}

// ---- taps and the card ------------------------------------------------------------------

struct ProxyTapTest : ReplicationFixture {
  // Not owned: the layer holds the proxy and drops it when the peer leaves, after which this
  // pointer must not be used.
  NetPlayerProxy* proxy = nullptr;
  void SetUp() override {
    ReplicationFixture::SetUp();
    wire();
    connect();
    sync->presence().applyPose(remotePose("b-1", 16, 16));
    proxy = layer->proxyForPeer("b-1");
    ASSERT_TRUE(proxy);
    playerActionMenuState().close();
  }
  void TearDown() override {
    playerActionMenuState().close();
    ReplicationFixture::TearDown();
  }
  int targeted = 0;
  void countTargets() {
    proxyWorld->target = [this](RemotePlayerSim&) { ++targeted; };
  }
};

TEST_F(ProxyTapTest, AReleaseBeforeTheHoldTargetsAndAfterItTheCardIsOpen) {
  pvp = true;
  countTargets();
  proxy->onTapDown();
  // The hold is 0.45 s. At 0.44 the card is still shut and the release targets; at 0.45 the card
  // opens by update alone, and the release after it must not target as well.
  proxy->update(0.44);
  EXPECT_FALSE(playerActionMenuState().target());
  proxy->onTapUp();
  EXPECT_EQ(targeted, 1);

  proxy->onTapDown();
  proxy->update(0.45);
  ASSERT_TRUE(playerActionMenuState().target());
  EXPECT_EQ(playerActionMenuState().target()->actorId, "b-1");
  EXPECT_EQ(playerActionMenuState().target()->name, "Bryn");
  proxy->onTapUp();
  EXPECT_EQ(targeted, 1);
}

TEST_F(ProxyTapTest, WithPvpOffATapDoesNothing) {
  countTargets();
  proxy->onTapDown();
  proxy->onTapUp();
  EXPECT_EQ(targeted, 0);
}

TEST_F(ProxyTapTest, TheCardsAttackTargetsAndRemovalClosesIt) {
  pvp = true;
  countTargets();
  proxy->onLongTapDown();
  ASSERT_TRUE(playerActionMenuState().target());
  playerActionMenuState().target()->attack();
  EXPECT_EQ(targeted, 1);
  // Inspecting reads whether the figure walks at the tap, not at the press.
  const PlayerActionTarget card = *playerActionMenuState().target();
  EXPECT_FALSE(card.figureMoving());
  proxy->moving = true;
  EXPECT_TRUE(card.figureMoving());
  sync->presence().applySimEvents({std::make_shared<ActorLeftEvent>(ActorLeftEvent{.actorId = "b-1"})});
  EXPECT_FALSE(layer->proxyForPeer("b-1"));
}

// A point spell armed in launch mode takes the tap before any targeting:
// cast at the player; the revive goes to a fallen player's body, or at the
// spot of a living proxy whose counterpart lies downed, and leaves others
// to the targeting.
TEST_F(ProxyTapTest, AnArmedPointSpellOrReviveTakesTheTap) {
  pvp = true;
  countTargets();
  std::optional<int64_t> armed;
  std::vector<engine::e2d::Vector2> casts;
  int revives = 0, cleared = 0;
  bool reviveStarts = false;
  // The hooks read armed and reviveStarts by reference, so changing the locals changes the next
  // tap. A revive that returns false keeps the spell armed, yet the tap does not fall through to
  // targeting, as the count of 2 at the end shows.
  proxyWorld->armedLaunchSpell = [&] { return armed; };
  proxyWorld->groundCast = [&](engine::e2d::Vector2 p) {
    casts.push_back(p);
    return true;
  };
  proxyWorld->reviveOnProxy = [&](NetPlayerProxy& p) {
    EXPECT_EQ(&p, proxy);
    ++revives;
    return reviveStarts;
  };
  proxyWorld->clearLaunchMode = [&] { ++cleared; };
  auto tap = [&] {
    proxy->onTapDown();
    proxy->onTapUp();
  };

  armed = 9036;
  tap();
  ASSERT_EQ(casts.size(), 1u);
  // The player stands with its corner at 16, so the cast goes to its tile's centre, 16 + 8.
  EXPECT_EQ(casts[0].x, 24);
  EXPECT_EQ(casts[0].y, 24);
  EXPECT_EQ(targeted, 0);

  armed = spell_ids::kRevive;
  tap();
  EXPECT_EQ(casts.size(), 1u) << "a living, standing player is no revive target";
  EXPECT_EQ(targeted, 1);
  // The proxy still has its hit points; it is the counterpart that lies downed, and so the revive
  // is cast at the spot like a ground spell and does not go through reviveOnProxy.
  sync->remoteSim(proxy->peerId)->downed = true;
  tap();
  EXPECT_EQ(casts.size(), 2u);
  EXPECT_EQ(targeted, 1);

  // Now the proxy itself is at 0, so the tap goes to reviveOnProxy and no ground cast is added.
  proxy->applyVitals(0, 100);
  tap();
  EXPECT_EQ(revives, 1);
  EXPECT_EQ(cleared, 0) << "a revive that did not start stays armed";
  reviveStarts = true;
  tap();
  EXPECT_EQ(revives, 2);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(casts.size(), 2u);

  armed = std::nullopt;
  proxy->applyVitals(100, 100);
  tap();
  EXPECT_EQ(targeted, 2) << "nothing armed: the tap targets";
}

// ---- the counterpart --------------------------------------------------------------------

struct CounterpartTest : ::testing::Test {
  creature_test::CreatureFloor floor;
  std::shared_ptr<RemotePlayerSim> make(int64_t hp, int64_t maxHp) {
    auto sim = std::make_shared<RemotePlayerSim>(floor.creatures.get(), "b-1", remotePose("b-1", 32, 16, 1, hp, maxHp),
                                                 floor.world.get());
    floor.creatures->addCreature(sim);
    return sim;
  }
};

TEST_F(CounterpartTest, APoseAtZeroMakesItDeadAndDowned) {
  auto sim = make(0, 100);
  EXPECT_TRUE(sim->dead());
  EXPECT_TRUE(sim->downed);
  EXPECT_EQ(sim->hitPoints, 0);
}

TEST_F(CounterpartTest, ItStartsAtThePosesHitPointsSoALethalHitKills) {
  auto sim = make(50, 300);
  EXPECT_EQ(sim->hitPoints, 50);
  // 50 points kill at 50 of 300; had the counterpart started at its maximum, it would live on.
  sim->applyAuthorityDamage(50, nullptr, 1000, DamageElement::physical);
  EXPECT_TRUE(sim->dead());
}

TEST_F(CounterpartTest, ALocalHitSplashesAndNeverLowersHp) {
  auto sim = make(80, 100);
  // A locally worked out hit does not decide the damage, so it returns 0 dealt, shows a splash and
  // leaves hit points and numbers alone.
  EXPECT_EQ(sim->receiveDamage(40, nullptr, DamageElement::fire), 0);
  EXPECT_EQ(sim->hitPoints, 80);
  EXPECT_EQ(sim->hitSplashes.size(), 1u);
  EXPECT_TRUE(sim->damageNumbers.empty());
}

TEST_F(CounterpartTest, ConfirmedDamageShowsANumberAndVitalsFollowTheAuthority) {
  auto sim = make(80, 100);
  sim->applyConfirmedDamage(0, DamageElement::physical);
  EXPECT_TRUE(sim->damageNumbers.empty());
  // The number is presentation; hit points move with applyAuthorityVitals. There 0 is not taken as
  // a death and changes nothing, and 150 of 100 is cut to 100.
  sim->applyConfirmedDamage(25, DamageElement::physical);
  ASSERT_EQ(sim->damageNumbers.size(), 1u);
  EXPECT_EQ(sim->damageNumbers[0].amount(), 25);
  EXPECT_EQ(sim->hitPoints, 80);

  sim->applyAuthorityVitals(0, 100);
  EXPECT_EQ(sim->hitPoints, 80);
  sim->applyAuthorityVitals(150, 100);
  EXPECT_EQ(sim->hitPoints, 100);
  EXPECT_EQ(sim->maxHitPoints, 100);
}

TEST_F(CounterpartTest, DeathIsOnceAndADeniedDeathRevivesOnlyTheDowned) {
  auto sim = make(80, 100);
  // On a living counterpart the call does nothing; had it healed, 80 would have become 100 as it
  // does after the death below.
  sim->reviveFromDenyDeath();
  EXPECT_EQ(sim->hitPoints, 80);
  sim->beginDeath(nullptr);
  sim->beginDeath(nullptr);
  EXPECT_TRUE(sim->downed);
  sim->reviveFromDenyDeath();
  EXPECT_FALSE(sim->dead());
  EXPECT_EQ(sim->hitPoints, 100);
  sim->reviveFromAuthority(2, 30, 90, 4, 5);
  EXPECT_EQ(sim->hitPoints, 30);
  EXPECT_EQ(sim->floorId, 2);
  EXPECT_EQ(sim->gridPosition, GridPosition::fromXY(4, 5));
}

TEST_F(CounterpartTest, WithoutAProxyTheMovementEntriesDoNothing) {
  MoveStartedEvent e;
  // A null proxy stands for a player with none to move; the calls have to return without touching
  // it, and reaching the end is the test.
  RemoteMovementPresentation::applyMoveStarted(e, 1, nullptr);
  RemoteMovementPresentation::warpToAuthority(1, 1, 1, 1, nullptr, 0, 0);
  SUCCEED();
}


// Until another player's layered sheets are in, its figure walks in the
// catalogue creature's strip of its sprite id: the walk cycle picks the
// frame, standing shows the first, and a left-facing figure is mirrored.
TEST(ProxyCreatureStrip, TheWalkCyclePicksTheFrameAndLeftFacingMirrors) {
  catalog_test::AssetScope scope;
  scope.assets->files[CreatureImport::path] =
      R"({"creatures":[{"id":7,"class_name":"ghost","animation_metadata":{"width":16,"height":32}}]})";
  scope.assets->files[CreatureImport::monsterSpellsPath] = R"({"monster_spells":[]})";
  // Four frames of 16 x 32: frame k is red k*60 + 30, its left half bright.
  auto strip = [] {
    // RGBA, four bytes a pixel. The frames are told apart by red, 30, 90, 150 and 210, and left
    // from right by green, 200 against 0.
    std::vector<uint8_t> px(size_t(64 * 32 * 4));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* p = &px[(size_t(y) * 64 + size_t(x)) * 4];
        p[0] = uint8_t((x / 16) * 60 + 30);
        p[1] = x % 16 < 8 ? 200 : 0;
        p[3] = 255;
      }
    return engine::gfx::Image::fromRgba(px, 64, 32);
  };
  auto loader = std::make_shared<CreatureSheetLoader>([&](const std::string& path) {
    if (path == "animations/ghost_animation.png") return strip();
    return engine::gfx::Image::create(256, 256);  // the tile set the player strips are cut from
  });
  CreatureImport::reset();
  CreatureImport::setImageLoader(loader);
  auto loaded = CreatureImport::load();
  ASSERT_TRUE(loaded.isDone());
  ASSERT_EQ(catalog_test::failureOf(loaded), "");

  auto proxy = std::make_shared<NetPlayerProxy>("Bryn", "b-1", nullptr);
  proxy->applyPose(remotePose("b-1", 0, 0), true);
  proxy->spriteId = 7;
  proxy->layeredSheets.reset();  // the sheets not in yet
  const ActorSprite* s = proxy->creatureStrip();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->frameCount, 4);
  EXPECT_EQ(proxy->visualHeight(), 32);
  // The body's pixel at (x, y) of its 16 x 32 box, the box standing on the
  // tile (low enough to miss the name plate).
  auto body = [&](int64_t walkCycle, int64_t facing, int x, int y) {
    proxy->walkCycle = walkCycle;
    proxy->facingX = facing;
    engine::gfx::Image img = engine::gfx::Image::create(64, 80);
    {
      engine::gfx::Canvas c(img);
      c.translate(24, 40);
      proxy->render(c);
    }
    return img.pixel(24 + x, 40 - 16 + y);
  };
  const struct {
    int64_t walkCycle;
    int red;
  } frames[] = {{0, 30}, {24, 30}, {25, 90}, {50, 150}, {99, 210}};
  // The cycle runs over 100 and is shared among the four frames, 25 each: 24 / 25 is frame 0, 25
  // begins frame 1 and 99 still belongs to frame 3.
  for (const auto& k : frames) {
    EXPECT_EQ(body(k.walkCycle, 1, 4, 26).red(), k.red) << k.walkCycle;
    EXPECT_EQ(body(k.walkCycle, 1, 4, 26).green(), 200) << k.walkCycle;
  }
  // Facing left: the bright half is on the right.
  EXPECT_EQ(body(0, -1, 4, 26).green(), 0);
  EXPECT_EQ(body(0, -1, 12, 26).green(), 200);
  // A sprite id the catalogue does not hold has no strip.
  proxy->spriteId = 8;
  EXPECT_EQ(proxy->creatureStrip(), nullptr);
  CreatureImport::reset();
  // The loader holds references to this test's locals, and the import would keep it beyond the
  // test, so it is taken out again.
  CreatureImport::setImageLoader(nullptr);
}

}  // namespace
}  // namespace vorthune::repltest
