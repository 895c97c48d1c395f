// Other players' spells on this screen: the effects their clients relay,
// played where they were cast and heard there, and the casts and shots the
// server reports for players that relay nothing.
#include <gtest/gtest.h>

#include "client/replication/replication_fixture.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/animation/classic_effect.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_fx_port.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/event_combat.h"

namespace vorthune::repltest {
namespace {

using engine::e2d::Component;
using engine::e2d::Vector2;

// Records what the relay asks the effect layer for. Missiles land at
// once; bolts hold their hop until the test lets them land.
struct RelayFx : SpellFxPort {
  struct Missile {
    uint32_t colour;
    Vector2 from, to;
  };
  struct Field {
    GroundFieldLook look;
    Vector2 at;
    double radius;
  };
  struct Light {
    Vector2 at;
    uint32_t colour;
    double seconds, radius;
  };
  // The wearer is kept as a bare address, good for asking "was it this one?" and not for reading
  // after that component is gone.
  struct Follow {
    Component* wearer;
    std::string kind;
  };
  std::vector<Missile> missiles;
  std::vector<Field> fields;
  std::vector<Light> lights;
  std::vector<Follow> follows;
  std::vector<std::vector<Vector2>> bolts;
  std::vector<Component*> healed;
  std::vector<std::pair<Component*, int64_t>> auras;
  std::vector<uint32_t> bursts;
  std::vector<Vector2> rocks;
  std::vector<std::pair<Vector2, double>> anchors;
  // The latest bolt's hop callback. A second chainBolt replaces it, so a test that cares which
  // bolt it holds must clear it first.
  std::function<void(int64_t)> heldHop;
  // Owns the anchors handed out by anchorAt as raw pointers. Erasing an entry is how a test ends a
  // spot, since renewAnchor finds only what is still listed here.
  std::vector<std::shared_ptr<FxAnchor>> anchorsMade;

  struct Projectile {
    ProjectileLook look;
    Vector2 from, to;
  };
  std::vector<Projectile> projectiles;
  void launchProjectile(ProjectileLook look, std::string_view, Vector2 from, Vector2 to, Creature*,
                        Arrival onArrive) override {
    projectiles.push_back({look, from, to});
    // The arrival runs inside the launch, so whatever the relay ties to the landing has already
    // been logged when onSpellFx returns. A shot may also come without an arrival, hence the
    // check.
    if (onArrive) onArrive(to);
  }
  void playImpact(std::string_view, bool, Vector2) override {}
  void illuminate(Vector2 at, uint32_t argb, double seconds, double radius) override {
    lights.push_back({at, argb, seconds, radius});
  }
  // Creatures and plain components share one list, which lets a single index order cover healings
  // on the hero and on proxies.
  void healingEffect(Creature& on) override { healed.push_back(&on); }
  void healingOn(Component& on) override { healed.push_back(&on); }
  void burst(Vector2, uint32_t colour, uint32_t, double, double, int, bool) override { bursts.push_back(colour); }
  void rockImpact(Vector2 at, int, double, double) override { rocks.push_back(at); }
  void chainBolt(Vector2, const std::vector<Vector2>& points, double, double, std::function<void(int64_t)> onHop) override {
    bolts.push_back(points);
    heldHop = std::move(onHop);
  }
  void launchMagicMissile(uint32_t colour, double, Vector2 from, Vector2 to, Creature*, Arrival onArrive) override {
    missiles.push_back({colour, from, to});
    if (onArrive) onArrive(to);
  }
  void groundField(GroundFieldLook look, Vector2 at, double radius, double) override { fields.push_back({look, at, radius}); }
  void followEffect(Component& wearer, std::string_view kind, bool, double, std::function<bool()>) override {
    follows.push_back({&wearer, std::string(kind)});
  }
  // Channels go into the same list as follow effects. The second component is not recorded, so a
  // test sees who wears the channel but not whom it reaches.
  void followChannel(Component& wearer, std::string_view kind, double, Component*) override {
    follows.push_back({&wearer, std::string(kind)});
  }
  void bloodAuraOn(Component& caster, int64_t tiles, double) override { auras.emplace_back(&caster, tiles); }
  Component* anchorAt(Vector2 point, double seconds) override {
    anchors.emplace_back(point, seconds);
    anchorsMade.push_back(std::make_shared<FxAnchor>(point, seconds));
    return anchorsMade.back().get();
  }
  // Only anchors this port still holds can be moved.
  bool renewAnchor(Component& anchor, Vector2 point, double seconds) override {
    for (const auto& a : anchorsMade) {
      if (a.get() != &anchor) continue;
      a->renew(point, seconds);
      return true;
    }
    // False tells the relay that the spot has ended, and it then has to ask anchorAt for a new
    // one.
    return false;
  }
};

// One sound request. The position is in tiles, not pixels: a cast at pixel (32, 48) is heard at
// (2, 3).
struct Shot {
  std::string kind;
  int64_t floor;
  double x, y;
};

struct RelayFixture : ReplicationFixture {
  RelayFx fx;
  std::vector<Shot> heard;
  bool hidden = false;

  void addPorts(TestSyncPorts& n) override {
    n.spellFx = &fx;
    // Reads the flag at each call, so a test can hide and show the window after the ports have
    // been wired.
    n.appHidden = [this] { return hidden; };
    n.shotSound = [this](std::string_view k, int64_t f, double x, double y) { heard.push_back({std::string(k), f, x, y}); };
  }
  void SetUp() override {
    ReplicationFixture::SetUp();
    addHero();
    // The aura store is reached through static calls and not through the fixture, so it is reset
    // before and after each test to keep one test's auras out of the next.
    RemoteFollowFx::_resetForTests();
  }
  void TearDown() override {
    RemoteFollowFx::_resetForTests();
    ReplicationFixture::TearDown();
  }
  // Connected as "a-1" with player "b-1" drawn at (64, 64) on floor 1.
  NetPlayerProxy& onlineWithCaster() {
    wire();
    connect();
    sync->presence().applyPose(remotePose("b-1", 64, 64));
    NetPlayerProxy* p = sync->proxyForActor("b-1");
    if (!p) ADD_FAILURE() << "no proxy for b-1";
    return *p;
  }
  // Builds a record on floor 1, sent by "b-1" unless told otherwise. What radius means depends on
  // the kind: pixels for hail and vine fields, seconds for follow effects and channels, where 0 is
  // a stop.
  static NetSpellFx record(std::string kind, Vector2 from, Vector2 to, double radius = 0,
                           std::optional<std::string> peer = std::string("b-1")) {
    NetSpellFx f;
    f.kind = std::move(kind);
    f.floorId = 1;
    f.fromX = from.x;
    f.fromY = from.y;
    f.toX = to.x;
    f.toY = to.y;
    f.radius = radius;
    f.peerId = std::move(peer);
    return f;
  }
  // A component's position is its top left corner, so half its size is added to reach the middle,
  // where shots start and end.
  Vector2 centreOf(const engine::e2d::PositionComponent& c) const { return c.position + c.size * 0.5; }
};

// ---- receiving --------------------------------------------------------------------------

TEST_F(RelayFixture, OnlyAConnectedShownWindowPlaysAnotherPlayersEffectOnAFloorInView) {
  wire();
  const NetSpellFx wand = record("wand_fire", {0, 0}, {40, 0});
  sync->onSpellFx(wand);  // not connected
  EXPECT_TRUE(fx.missiles.empty());
  connect();
  // Connected now, so the hidden window alone is what keeps the effect from playing.
  hidden = true;
  sync->onSpellFx(wand);
  EXPECT_TRUE(fx.missiles.empty());
  hidden = false;

  NetSpellFx other = wand;
  other.floorId = 7;  // neither viewed nor seen through a hole: dropped without sound
  sync->onSpellFx(other);
  EXPECT_TRUE(fx.missiles.empty());
  EXPECT_TRUE(heard.empty());
  // Floor 7 now counts as seen through a hole. The same record that was just dropped plays, which
  // shows that the floor test and nothing else in the record stopped it.
  ghosts = {7};
  sync->onSpellFx(other);
  EXPECT_EQ(fx.missiles.size(), 1u);

  NetSpellFx unknown = wand;
  unknown.kind = "format_disk";
  sync->onSpellFx(unknown);
  EXPECT_EQ(fx.missiles.size(), 1u);
  // The one sound is from the floor 7 record. The unknown kind was dropped before its sound as
  // well as before its picture.
  EXPECT_EQ(heard.size(), 1u);

  // Through the session's own message, as the world server forwards it.
  auto t = routes.last();
  ASSERT_TRUE(t);
  // This path also covers the JSON round trip: the record is written by toJson and must come back
  // as the same wand shot.
  t->deliver(boost::json::object{{"t", "sim_spell_fx"}, {"fx", wand.toJson()}});
  // The delivered message is handled on the executor, so its queue has to run before the second
  // missile can be counted.
  floor.ex.runReady();
  EXPECT_EQ(fx.missiles.size(), 2u);
}

TEST_F(RelayFixture, TheOwnEffectPlaysNothingNotEvenTheSound) {
  wire();
  connect();
  // The silence expected below means something only if the session really is "a-1", so that is
  // settled first.
  ASSERT_EQ(session->actorId, std::optional<std::string>("a-1"));
  sync->onSpellFx(record("rock_throw", {0, 0}, {32, 0}, 0, std::string("a-1")));
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(fx.lights.empty());
  sync->onSpellFx(record("rock_throw", {32, 48}, {64, 0}));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, "rock_throw");
  EXPECT_EQ(heard[0].floor, 1);
  // The sound comes from the record's start, converted to tiles: 32 / 16 = 2 and 48 / 16 = 3. The
  // end at (64, 0) plays no part.
  EXPECT_DOUBLE_EQ(heard[0].x, 2);
  EXPECT_DOUBLE_EQ(heard[0].y, 3);
  ASSERT_EQ(fx.lights.size(), 1u);
  EXPECT_EQ(fx.lights[0].colour, 0x82786048u);
}

TEST_F(RelayFixture, ARelayedEffectStopsTheSameCastBeingDrawnFromTheServersEvent) {
  wire();
  connect();
  SpellCastEvent cast;
  cast.actorId = "b-1";
  cast.spellId = 9013;
  cast.accepted = true;
  // Nothing has been relayed by "b-1" yet, so the server's report is the only source and has to be
  // drawn. The second argument is the local player's id.
  EXPECT_TRUE(sync->castVfxPolicy().drawsFromAuthority(cast, "a-1"));
  sync->onSpellFx(record("rock_throw", {0, 0}, {32, 0}));
  // The same event gives the opposite answer after one relay. Without this switch the cast would
  // be drawn twice, once from each source.
  EXPECT_FALSE(sync->castVfxPolicy().drawsFromAuthority(cast, "a-1"));
}

// ---- what each kind plays ---------------------------------------------------------------

TEST_F(RelayFixture, AWandBoltTakesItsElementsColourFromTheCastersCentre) {
  NetPlayerProxy& caster = onlineWithCaster();
  struct Case {
    const char* kind;
    uint32_t colour;
  } cases[] = {{"wand", 0xFF7AD8FF}, {"wand_", 0xFFD32F45}, {"wand_ember", 0xFFD32F45}, {"wand_fire", 0xFFFF6A20},
               {"wand_death", 0xFFB0006A}};
  for (const Case& c : cases) {
    fx.missiles.clear();
    sync->onSpellFx(record(c.kind, {0, 0}, {200, 100}));
    ASSERT_EQ(fx.missiles.size(), 1u) << c.kind;
    EXPECT_EQ(fx.missiles[0].colour, c.colour) << c.kind;
    // The record says the shot starts at x = 0, but a drawn caster's centre takes precedence. Only
    // the end is taken from the record.
    EXPECT_EQ(fx.missiles[0].from.x, centreOf(caster).x) << c.kind;
    EXPECT_EQ(fx.missiles[0].to.x, 200) << c.kind;
  }
  // A caster with no drawn proxy shoots from the record's start.
  fx.missiles.clear();
  sync->onSpellFx(record("wand", {5, 6}, {200, 100}, 0, std::string("c-9")));
  ASSERT_EQ(fx.missiles.size(), 1u);
  EXPECT_EQ(fx.missiles[0].from.x, 5);
}

// Hail turns pixels into whole tiles, keeps them between 1 and 12, and adds half a tile to cover
// the centre tile: 300 / 16 = 18.75 becomes 19, then 12, then 12.5 * 16 = 200 px. Vines add no
// half tile: 80 px is 5 tiles and stays 80 px, and a radius of 0 gives 3 tiles.
TEST_F(RelayFixture, HailAndVineFieldsTakeTheirSizeInTilesFromTheRadius) {
  wire();
  connect();
  struct Case {
    const char* kind;
    double radius;
    bool travels;
    GroundFieldLook look;
    double fieldRadius;
  } cases[] = {
      {"hailstorm", 0, false, GroundFieldLook::frost, 4.5 * 16},   // 64 px default: 4 tiles
      {"hailstorm", 300, false, GroundFieldLook::frost, 12.5 * 16},  // 19 tiles, clamped to 12
      {"hailstorm", 4, true, GroundFieldLook::frost, 1.5 * 16},    // at least one tile
      {"force_of_nature", 0, false, GroundFieldLook::vineTrap, 3 * 16},
      {"force_of_nature", 80, true, GroundFieldLook::vineTrap, 5 * 16},
  };
  for (const Case& c : cases) {
    fx.fields.clear();
    fx.missiles.clear();
    const Vector2 to(100, 50);
    // A start equal to the end means the field appears with no missile before it. From (20, 20) a
    // missile flies first, and its instant landing lays the field within this same call.
    sync->onSpellFx(record(c.kind, c.travels ? Vector2(20, 20) : to, to, c.radius));
    ASSERT_EQ(fx.fields.size(), 1u) << c.kind << " " << c.radius;
    EXPECT_EQ(fx.fields[0].look, c.look);
    EXPECT_DOUBLE_EQ(fx.fields[0].radius, c.fieldRadius) << c.kind << " " << c.radius;
    EXPECT_EQ(fx.fields[0].at.x, 100);
    EXPECT_EQ(fx.missiles.size(), c.travels ? 1u : 0u) << c.kind;
  }
}

TEST_F(RelayFixture, AChainHopsThroughItsPairsAndALightningBoltLightsTheEndOnlyWhenItLands) {
  wire();
  connect();
  NetSpellFx chain = record("chain", {0, 0}, {90, 90});
  // Fewer than two pairs: one bolt to the record's end.
  chain.points = {10, 20, 30};
  sync->onSpellFx(chain);
  ASSERT_EQ(fx.bolts.size(), 1u);
  ASSERT_EQ(fx.bolts[0].size(), 1u);
  EXPECT_EQ(fx.bolts[0][0].x, 90);
  EXPECT_EQ(fx.bolts[0][0].y, 90);
  chain.points.clear();
  sync->onSpellFx(chain);
  ASSERT_EQ(fx.bolts.size(), 2u);
  EXPECT_EQ(fx.bolts[1][0].x, 90);

  // Drops the chain's callback, so the check below proves that the lightning handed over one of
  // its own.
  fx.heldHop = nullptr;
  sync->onSpellFx(record("lightning", {0, 0}, {48, 16}));
  EXPECT_TRUE(fx.lights.empty());
  ASSERT_TRUE(fx.heldHop);
  // Plays the landing by hand as hop 0. The light must come from this callback and not from the
  // cast, or it would flash before the bolt arrives.
  fx.heldHop(0);
  ASSERT_EQ(fx.lights.size(), 1u);
  EXPECT_EQ(fx.lights[0].colour, 0x962864FFu);
  EXPECT_DOUBLE_EQ(fx.lights[0].seconds, 0.45);
  EXPECT_EQ(fx.lights[0].at.x, 48);
}

TEST_F(RelayFixture, EffectsOnTheCasterNeedItsProxyOnThisFloor) {
  NetPlayerProxy& caster = onlineWithCaster();
  sync->onSpellFx(record("exura", {0, 0}, {0, 0}));
  sync->onSpellFx(record("blood_aura", {0, 0}, {0, 0}));
  sync->onSpellFx(record("deny_death", {0, 0}, {0, 0}));
  // Three records leave two healings and one aura, each on the caster's proxy.
  ASSERT_EQ(fx.healed.size(), 2u);
  EXPECT_EQ(fx.healed[0], &caster);
  ASSERT_EQ(fx.auras.size(), 1u);
  EXPECT_EQ(fx.auras[0].first, &caster);
  // The record's radius is 0, yet the aura may not be empty: a missing size has to be replaced by
  // a usable one.
  EXPECT_GT(fx.auras[0].second, 0);

  // "exura" on the local player lands on the hero.
  NetSpellFx onMe = record("exura", {0, 0}, {0, 0});
  onMe.targetId = "a-1";
  sync->onSpellFx(onMe);
  ASSERT_EQ(fx.healed.size(), 3u);
  // The local player has no proxy among the remote ones, so a target equal to the own id has to
  // resolve to the hero.
  EXPECT_EQ(fx.healed[2], hero.get());

  // A caster whose proxy is on another floor: nothing on it, the burst at the end.
  fx = RelayFx{};
  // The proxy still exists and is still found by its id. The flag alone has to keep effects off
  // it.
  caster.onLocalFloor = false;
  sync->onSpellFx(record("exura", {0, 0}, {0, 0}));
  sync->onSpellFx(record("blood_aura", {0, 0}, {0, 0}));
  sync->onSpellFx(record("leap", {0, 0}, {32, 0}));
  sync->onSpellFx(record("deny_death", {0, 0}, {0, 0}));
  EXPECT_TRUE(fx.healed.empty());
  EXPECT_TRUE(fx.auras.empty());
  EXPECT_FALSE(caster.leaping);
  // Comparing the whole list also fixes the count: four records, one burst.
  EXPECT_EQ(fx.bursts, std::vector<uint32_t>{0xFF2E7D32});
}

TEST_F(RelayFixture, ALeapAndAGroundSlamMoveTheCastersProxyAndTheSlamLandsWithIt) {
  NetPlayerProxy& caster = onlineWithCaster();
  sync->onSpellFx(record("leap", {64, 64}, {128, 64}));
  EXPECT_TRUE(caster.leaping);
  // At most 200 steps of 0.02 s, or four seconds. A leap that never ends then fails the check
  // below instead of hanging the test.
  for (int i = 0; i < 200 && caster.leaping; ++i) caster.update(0.02);
  EXPECT_FALSE(caster.leaping);

  // The slam's stone: its dust and chips where it lands.
  const size_t before = fx.rocks.size();
  sync->onSpellFx(record("ground_slam", {128, 64}, {160, 64}));
  EXPECT_TRUE(caster.hopping);
  EXPECT_EQ(fx.rocks.size(), before);  // not yet: the slam lands with the hop
  for (int i = 0; i < 200 && caster.hopping; ++i) caster.update(0.02);
  // The impact was logged from within update, by the step that ended the hop.
  EXPECT_EQ(fx.rocks.size(), before + 1);

  // No proxy: the slam at once.
  sync->onSpellFx(record("ground_slam", {0, 0}, {16, 0}, 0, std::string("c-9")));
  EXPECT_EQ(fx.rocks.size(), before + 2);
}

TEST_F(RelayFixture, AFollowEffectWithoutAWearerStaysAtAnAnchorOnlyWhenItIsNotAStop) {
  wire();
  connect();
  // Neither the target nor the caster is drawn ("c-9" is unknown).
  sync->onSpellFx(record("breath", {40, 50}, {0, 0}, 0, std::string("c-9")));
  EXPECT_TRUE(fx.anchors.empty());
  EXPECT_TRUE(fx.follows.empty());
  sync->onSpellFx(record("breath", {40, 50}, {0, 0}, 2, std::string("c-9")));
  ASSERT_EQ(fx.anchors.size(), 1u);
  // The anchor stands at the record's start, where the caster was, and lives for the record's
  // radius read as seconds.
  EXPECT_EQ(fx.anchors[0].first.x, 40);
  EXPECT_DOUBLE_EQ(fx.anchors[0].second, 2);
  ASSERT_EQ(fx.follows.size(), 1u);
  EXPECT_EQ(fx.follows[0].kind, "breath");
  // Worn on the avatar: never at a bare point.
  sync->onSpellFx(record("stone_skin", {40, 50}, {0, 0}, 0, std::string("c-9")));
  sync->onSpellFx(record("stone_skin", {40, 50}, {0, 0}, 2, std::string("c-9")));
  EXPECT_EQ(fx.anchors.size(), 1u);
  EXPECT_EQ(fx.follows.size(), 1u);
}

TEST_F(RelayFixture, ACasterNotDrawnHereWearsAStreamOfOneEffectAtOneSpotThatMoves) {
  wire();
  connect();
  // A second of hastes from "c-9", drawn nowhere here, on the move.
  for (int i = 0; i < 20; ++i) sync->onSpellFx(record("haste", {40.0 + i, 50}, {0, 0}, 2, std::string("c-9")));
  ASSERT_EQ(fx.anchorsMade.size(), 1u);
  const FxAnchor* spot = fx.anchorsMade[0].get();
  // Each relay still asks for the effect anew. Only the spot is reused, moved by renewAnchor.
  ASSERT_EQ(fx.follows.size(), 20u);
  for (const auto& f : fx.follows) EXPECT_EQ(f.wearer, spot);
  // The last cast is at 40 + 19 = 59. An anchor's position is the corner of a 16 px box centred on
  // the point, so 8 is taken off both ways.
  EXPECT_EQ(spot->position, Vector2(59 - 8, 50 - 8));  // where the latest one was cast

  // Another effect of that caster, and the same effect of another caster,
  // each have their own spot.
  sync->onSpellFx(record("light", {40, 50}, {0, 0}, 2, std::string("c-9")));
  sync->onSpellFx(record("haste", {40, 50}, {0, 0}, 2, std::string("d-4")));
  // Spots are told apart by caster and kind together. Keyed by one alone, "light" or "d-4" would
  // have pulled the first spot away.
  ASSERT_EQ(fx.anchorsMade.size(), 3u);
  EXPECT_NE(fx.follows[20].wearer, spot);
  EXPECT_NE(fx.follows[21].wearer, fx.follows[20].wearer);

  // Once a spot has ended the next relay gets a new one.
  fx.anchorsMade.erase(fx.anchorsMade.begin());
  sync->onSpellFx(record("haste", {10, 10}, {0, 0}, 2, std::string("c-9")));
  // Three made, one erased, one new: the count is three again, and the new one is last.
  ASSERT_EQ(fx.anchorsMade.size(), 3u);
  EXPECT_EQ(fx.follows.back().wearer, fx.anchorsMade.back().get());
  EXPECT_EQ(fx.anchorsMade.back()->position, Vector2(2, 2));
}

TEST_F(RelayFixture, ALastingAuraRelayedOntoAPlayersProxyKeepsItsStrengthUntilItEnds) {
  NetPlayerProxy& caster = onlineWithCaster();
  NetSpellFx rage = record("rage", {0, 0}, {0, 0}, 5);
  // For an aura the first point is not a coordinate but its strength, while the radius of 5 is its
  // time in seconds.
  rage.points = {0.4};
  sync->onSpellFx(rage);
  ASSERT_EQ(RemoteFollowFx::auraStrength(caster), std::optional<double>(0.4));
  ASSERT_FALSE(fx.follows.empty());
  EXPECT_EQ(fx.follows.back().wearer, &caster);
  // Seconds 0 end it.
  sync->onSpellFx(record("rage", {0, 0}, {0, 0}, 0));
  // The stop carries no strength of its own. The stored value has to be gone, not merely zero.
  EXPECT_FALSE(RemoteFollowFx::auraStrength(caster));
}

TEST_F(RelayFixture, AChannelNeedsAVictimAndTheNearestCreatureIsCloserThan16Px) {
  NetPlayerProxy& caster = onlineWithCaster();
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 10, 10);
  floor.creatures->addCreature(rat);
  const Vector2 c = centreOf(*rat);
  // The limit is strict: 15.9 px finds the rat and exactly 16 px does not, on either axis.
  EXPECT_EQ(sync->creatureNear({c.x + 15.9, c.y}), rat.get());
  EXPECT_EQ(sync->creatureNear({c.x + 16, c.y}), nullptr);
  EXPECT_EQ(sync->creatureNear({c.x, c.y - 16}), nullptr);

  // The victim is looked up around the record's end. 20 px from the rat's centre is out of reach,
  // 4 px is within it.
  sync->onSpellFx(record("life_drain", {0, 0}, {c.x + 20, c.y}, 3));
  EXPECT_TRUE(fx.follows.empty());  // no victim at the end: nothing
  sync->onSpellFx(record("life_drain", {0, 0}, {c.x + 4, c.y}, 3));
  ASSERT_EQ(fx.follows.size(), 1u);
  EXPECT_EQ(fx.follows[0].wearer, &caster);
  // A revive streams to a point at the end instead.
  sync->onSpellFx(record("revive_channel", {0, 0}, {300, 300}, 3));
  ASSERT_EQ(fx.anchors.size(), 1u);
  EXPECT_EQ(fx.anchors[0].first.x, 300);
}

// ---- from the server's events -----------------------------------------------------------

TEST_F(RelayFixture, AnotherPlayersRangedHitOnAMonsterFliesTheShotAndIsHeard) {
  NetPlayerProxy& caster = onlineWithCaster();
  NetEntityPose rat;
  rat.id = 41;
  rat.name = "Rat";
  rat.floorId = 1;
  rat.x = 160;
  rat.y = 64;
  rat.hp = 20;
  rat.maxHp = 40;
  sync->applyMonsterPoses({rat}, false);
  ASSERT_TRUE(sync->monsterProxy(41));

  EntityDamagedEvent hit;
  hit.entityId = 41;
  hit.damageDealt = 7;
  // Element and shot kind join into "wand_fire", so the server's hit gets the colour and sound of
  // a relayed shot of that name.
  hit.element = "fire";
  hit.sourceActorId = "b-1";
  hit.shotKind = "wand";
  sync->onEntityDamaged(hit);
  ASSERT_EQ(fx.missiles.size(), 1u);
  EXPECT_EQ(fx.missiles[0].colour, 0xFFFF6A20u);
  EXPECT_EQ(fx.missiles[0].from.x, centreOf(caster).x);
  EXPECT_EQ(fx.missiles[0].to.x, centreOf(*sync->monsterProxy(41)).x);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].kind, "wand_fire");

  // The local player's own shot, and a melee hit, fly nothing here.
  hit.sourceActorId = "a-1";
  sync->onEntityDamaged(hit);
  hit.sourceActorId = "b-1";
  // A hit without a shot kind is melee. It still does damage but has nothing to fly.
  hit.shotKind.reset();
  sync->onEntityDamaged(hit);
  EXPECT_EQ(fx.missiles.size(), 1u);
  // Once b-1 relays its own effects the server's hit is not drawn again.
  sync->onSpellFx(record("haste", {0, 0}, {0, 0}, 1));
  hit.shotKind = "wand";
  sync->onEntityDamaged(hit);
  EXPECT_EQ(fx.missiles.size(), 1u);
}

TEST_F(RelayFixture, AServerReportedCastOfAPlayerThatRelaysNothingIsDrawnFromItsProxy) {
  NetPlayerProxy& caster = onlineWithCaster();
  SpellCastEvent cast;
  cast.actorId = "b-1";
  cast.spellId = 9013;  // rock throw
  cast.accepted = true;
  cast.floorId = 1;
  cast.toTileX = 12;
  cast.toTileY = 4;
  sync->onRemoteSpellCast(cast);
  ASSERT_EQ(fx.projectiles.size(), 1u);
  EXPECT_EQ(fx.projectiles[0].look, ProjectileLook::rock);
  EXPECT_EQ(fx.projectiles[0].from.x, centreOf(caster).x);
  // The event gives a tile, and the shot aims at its middle: 12.5 * 16 = 200 and 4.5 * 16 = 72.
  EXPECT_DOUBLE_EQ(fx.projectiles[0].to.x, 12.5 * 16);
  EXPECT_DOUBLE_EQ(fx.projectiles[0].to.y, 4.5 * 16);

  // Without a drawn proxy the caster's tile is the start.
  caster.onLocalFloor = false;
  sync->onRemoteSpellCast(cast);
  ASSERT_EQ(fx.projectiles.size(), 2u);
  // The pose at x = 64 is tile 4, whose middle is 64 + 8 = 72.
  EXPECT_DOUBLE_EQ(fx.projectiles[1].from.x, 64 + 8);
  caster.onLocalFloor = true;

  // The fire pillar draws only its pillar; a refused cast nothing.
  fx = RelayFx{};
  cast.spellId = 9069;
  sync->onRemoteSpellCast(cast);
  cast.spellId = 9013;
  cast.accepted = false;
  sync->onRemoteSpellCast(cast);
  EXPECT_TRUE(fx.projectiles.empty());
  EXPECT_TRUE(fx.missiles.empty());
}

TEST_F(RelayFixture, ARevivePicksTheLaterOfTwoEquallyNearFallenPlayersWithinThreeTiles) {
  wire();
  connect();
  sync->presence().applyPose(remotePose("b-1", 0, 0));
  sync->presence().applyPose(remotePose("d-1", 100, 100, 1, 0));
  sync->presence().applyPose(remotePose("d-2", 164, 100, 1, 0));
  sync->presence().applyPose(remotePose("d-3", 400, 400, 1, 0));
  NetPlayerProxy* d1 = layer->proxyForPeer("d-1");
  NetPlayerProxy* d2 = layer->proxyForPeer("d-2");
  ASSERT_TRUE(d1 && d2);
  // The two centres are 64 px apart, so the midpoint is 32 px from each. That is inside the reach
  // and an exact tie, which the player added later wins.
  const Vector2 mid((centreOf(*d1).x + centreOf(*d2).x) / 2, centreOf(*d1).y);
  EXPECT_EQ(sync->deadProxyNear(mid, "b-1"), d2);
  EXPECT_EQ(sync->deadProxyNear(mid, "d-2"), d1);  // never the caster
  const Vector2 c3 = centreOf(*layer->proxyForPeer("d-3"));
  // Three tiles are 48 px, and here the limit itself still counts, unlike the strict 16 px of
  // creatureNear.
  EXPECT_TRUE(sync->deadProxyNear({c3.x + 48, c3.y}, "b-1"));
  EXPECT_FALSE(sync->deadProxyNear({c3.x + 49, c3.y}, "b-1"));
}

}  // namespace
}  // namespace vorthune::repltest
