// Relayed spell effects: the record's JSON, the gate that holds peer input
// to what senders make, follow kinds and their send throttle, and playback.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/json.hpp>
#include <limits>

#include "client/creatures/creature_fixture.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spell_presentation.h"
#include "net/client/net_spell_fx.h"
#include "platform/engine2d/component.h"

using namespace vorthune;
namespace bj = boost::json;

namespace {

// Records what playback draws, landing every projectile at its destination.
struct RecordingFx : SpellFxPort {
  // The element is copied into a string because launchProjectile only gets a view, which need not
  // outlive the call.
  struct Shot {
    ProjectileLook look;
    std::string element;
  };
  std::vector<Shot> shots;
  std::vector<std::string> impacts;
  std::vector<std::string> follow;
  // Light radii are in tiles and burst radii in pixels: an area ball of 48 px is recorded as a
  // light of 3 and a burst of 48.
  std::vector<double> lightRadii;
  std::vector<double> burstRadii;
  void burst(engine::e2d::Vector2, uint32_t, uint32_t, double, double radius, int, bool) override {
    burstRadii.push_back(radius);
  }
  // The collapse point of each blast glow asked for (none starts), and the
  // flight each projectile hands to its impact as it lands.
  std::vector<std::pair<std::string, double>> glows;
  // Stays 0 unless a test sets it. It stands for the time in the air, since this recorder lands a
  // projectile within the launch call itself.
  double flightSeconds = 0;
  // Returning false tells playback that no glow started, so it falls back to the classic burst,
  // which burst() then records. The name and collapse point are kept all the same.
  bool startGlow(std::string_view effect, engine::e2d::Vector2, engine::e2d::Vector2, double,
                 double collapseAt) override {
    glows.emplace_back(std::string(effect), collapseAt);
    return false;
  }
  void launchProjectile(ProjectileLook look, std::string_view element, engine::e2d::Vector2, engine::e2d::Vector2 to,
                        Creature*, Arrival onArrive) override {
    shots.push_back({look, std::string(element)});
    // The flight must be handed over before onArrive, because the impact drawn inside that call
    // takes it. The other way round, the impact would use the default collapse point and the
    // flight would be left for the next one.
    Spells::_handProjectileFlight(flightSeconds);
    onArrive(to);
  }
  void playImpact(std::string_view element, bool, engine::e2d::Vector2) override {
    impacts.emplace_back(element);
  }
  void illuminate(engine::e2d::Vector2, uint32_t, double, double r) override { lightRadii.push_back(r); }
  void healingEffect(Creature&) override {}
  // Only the kind is kept. The duration and the callback are dropped, so a test sees that a follow
  // effect was started, not when it would end.
  void followEffect(engine::e2d::Component&, std::string_view kind, bool, double, std::function<bool()>) override {
    follow.emplace_back(kind);
  }
};

// The record uses a fraction, a negative number, a point list and a target, so that equality after
// the round trip covers more than default values. Fields without content, such as points on a
// fresh record, are left out of the JSON rather than written empty.
TEST(NetSpellFx, JsonRoundTripsAndDefaultsMissingKindAndFloor) {
  NetSpellFx fx;
  fx.kind = "chain";
  fx.floorId = 3;
  fx.fromX = 1.5;
  fx.toY = -2;
  fx.points = {1, 2, 3, 4};
  fx.targetId = "p2";
  const auto back = NetSpellFx::fromJson(bj::value(fx.toJson()));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, fx);
  EXPECT_FALSE(fx.toJson().contains("peerId"));
  EXPECT_FALSE(NetSpellFx{}.toJson().contains("points"));
  // A single coordinate is enough for a record to decode: the kind falls back to hmm and the floor
  // to 0. The peer is not part of what was sent here and is put on afterwards by withPeer.
  const auto bare = NetSpellFx::fromJson(bj::parse(R"({"fromX": 4})"));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->kind, "hmm");
  EXPECT_EQ(bare->floorId, 0);
  EXPECT_EQ(bare->withPeer("a1").peerId, "a1");
}

// Decoding refuses the whole record when one field has the wrong type; it neither converts the
// text "12" to a number nor rounds a floor of 1.5.
TEST(NetSpellFx, HostileShapesAreDroppedAtDecoding) {
  const double inf = std::numeric_limits<double>::infinity();
  // JSON text has no way to write infinity, so this value is built as an object instead of being
  // parsed.
  bj::object notFinite{{"kind", "gfb"}, {"radius", inf}};
  bj::array huge;
  // A list this long is already refused at decoding. The gate test further down hands sanitize a
  // record with as many points directly, and there the list is cut instead.
  for (int i = 0; i < 10000; ++i) huge.emplace_back(1.0);
  const bj::value cases[] = {
      bj::value(notFinite),
      bj::parse(R"({"kind": 7})"),
      bj::parse(R"({"kind": "hmm", "fromX": "12"})"),
      bj::parse(R"({"kind": "hmm", "floorId": 1.5})"),
      bj::parse(R"({"kind": "hmm", "points": [1, "x"]})"),
      bj::parse(R"({"kind": "hmm", "targetId": 5})"),
      bj::value(bj::object{{"kind", "chain"}, {"points", huge}}),
      bj::parse("[1, 2]"),
  };
  for (const auto& c : cases) EXPECT_FALSE(NetSpellFx::fromJson(c)) << bj::serialize(c).substr(0, 60);
}

TEST(RemoteSpellFxGate, UnknownKindsAreDroppedAndNumbersHeldToTheSendersRange) {
  std::vector<std::string> logs;
  RemoteSpellFxGate gate([&](const std::string& l) { logs.push_back(l); });
  NetSpellFx fx;
  // A family prefix alone is not a kind: what follows it must be known too, so both the empty
  // suffix and plasma fail.
  for (const char* k : {"enhance_", "meteor", "hmm_plasma", "rune_plasma", "gfb_"}) {
    fx.kind = k;
    EXPECT_FALSE(gate.sanitize(fx)) << k;
  }
  EXPECT_FALSE(logs.empty());
  struct Case {
    const char* kind;
    double radius;
    double expected;
  };
  // The ceiling depends on the kind: 3600 for stance_haste, 1600 for death_wave, 256 for gfb and
  // 16 for enemy_pull. A plain hmm has no use for a radius, so 50 becomes 0; a negative one is
  // raised to 0, and 3 lies within the range of enhance_ruby and stays.
  for (const Case c : {Case{"stance_haste", 1e9, 3600}, Case{"death_wave", 99999, 1600}, Case{"gfb", 1e7, 256},
                       Case{"enemy_pull", 400, 16}, Case{"hmm", 50, 0}, Case{"gfb_ice", -5, 0},
                       Case{"enhance_ruby", 3, 3}}) {
    fx.kind = c.kind;
    fx.radius = c.radius;
    const auto clean = gate.sanitize(fx);
    ASSERT_TRUE(clean) << c.kind;
    EXPECT_EQ(clean->radius, c.expected) << c.kind;
  }
  fx.kind = "chain";
  fx.radius = 0;
  // Points are x and y in turn, so 41 numbers also leave one without a partner. The cap of 32 is
  // even and keeps 16 whole pairs.
  fx.points.assign(41, 2.0);
  // A sprite path that is not accepted clears only that field. The rest of the record still
  // passes, so the effect is drawn without it.
  fx.spriteAsset = "../../etc/passwd";
  const auto capped = gate.sanitize(fx);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->points.size(), 32u);
  EXPECT_FALSE(capped->spriteAsset);
  fx.spriteAsset = "spells/spell_inferno.png";
  EXPECT_EQ(gate.sanitize(fx)->spriteAsset, "spells/spell_inferno.png");
  fx.kind = "rage";
  // The number of points allowed also depends on the kind: a rage keeps just its first number, far
  // below the general cap.
  fx.points = {0.5, 9, 9};
  EXPECT_EQ(gate.sanitize(fx)->points, (std::vector<double>{0.5}));
}

// What a hostile peer may send is held back with one log line each: the
// record is drawn clamped, or not at all.
TEST(RemoteSpellFxGate, AHugeRadiusOrTenThousandPointsIsClampedWithALogLine) {
  struct Case {
    const char* kind;
    double radius;
    size_t points;
    bool kept;
    const char* log;
  };
  // NaN compares false with every limit, so a clamp cannot be relied on to catch it and the record
  // is dropped whole. The 1e300 above it in the table is huge but finite, and so is clamped.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"gfb", 1e300, 0, true, "spell fx radius clamped: gfb"},
      {"rain_of_arrows", 0, 10000, true, "spell fx points capped: rain_of_arrows"},
      {"chain", nan, 2, false, "spell fx dropped: a number is not finite (chain)"},
      {"meteor", 0, 0, false, "spell fx dropped: unknown kind \"meteor\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> logs;
    // Each case gets its own gate and log, so the comparison below proves exactly one line per
    // record, not merely that the line is among them.
    RemoteSpellFxGate gate([&](const std::string& l) { logs.push_back(l); });
    NetSpellFx fx;
    fx.kind = c.kind;
    fx.radius = c.radius;
    fx.points.assign(c.points, 8.0);
    const auto clean = gate.sanitize(fx);
    EXPECT_EQ(clean.has_value(), c.kept);
    EXPECT_EQ(logs, (std::vector<std::string>{c.log}));
    if (!clean) continue;
    EXPECT_LE(clean->radius, RemoteSpellFxGate::kMaxAreaRadiusPixels);
    EXPECT_LE(clean->points.size(), 2 * RemoteSpellFxGate::kMaxPointPairs);
    RecordingFx drawn;
    playRelayedSpellFx(*clean, drawn);  // the clamped record still draws
  }
}

TEST(RemoteSpellFxGate, EachPeerHasABoundedShareOfPlaybackPerSecond) {
  RemoteSpellFxGate gate;
  int loud = 0;
  // Times are in microseconds, so these hundred calls span less than 0.1 ms and fall into one
  // second. Adding the bool counts the admitted ones.
  for (int i = 0; i < 100; ++i) loud += gate.admit("loud", 1000 + i);
  EXPECT_EQ(loud, RemoteSpellFxGate::kPerPeerPerSecond);
  // The share is counted per peer: quiet gets in although loud has used up its own within the same
  // second. Loud is admitted again at 1'001'000, one full second after its first call at 1000.
  EXPECT_TRUE(gate.admit("quiet", 2000));
  EXPECT_TRUE(gate.admit("loud", 1'001'000));  // a new second
}

TEST(RemoteFollowFx, KindsAreExactlyTheFollowFamilies) {
  for (const char* k : {"haste", "enhance_fail", "enhance_ruby", "flourish_summon", "flourish_levelUp",
                        "stance_magicShield", "rune_fire", "potion_hp", "deny_death_proc"})
    EXPECT_TRUE(RemoteFollowFx::handles(k)) << k;
  // Known kinds from outside the follow families, such as hmm and gfb, must be refused here as
  // well, since they are played as spells and not worn by a component.
  for (const char* k : {"enhance_", "rune_plasma", "stance_", "stance_flying", "flourish_party", "hmm", "gfb"})
    EXPECT_FALSE(RemoteFollowFx::handles(k)) << k;
  EXPECT_FALSE(RemoteFollowFx::flourishOf("flourish_summon"));
  // A failure loses its gem: ruby with false gives enhance_fail, not enhance_ruby.
  EXPECT_EQ(RemoteFollowFx::enhanceKind("ruby", false), "enhance_fail");
  EXPECT_EQ(RemoteFollowFx::runeKind(DamageElement::ice), "rune_ice");
  EXPECT_TRUE(RemoteFollowFx::isLasting("stance_stalk"));
  EXPECT_TRUE(RemoteFollowFx::isLasting("consume_soul"));
  EXPECT_FALSE(RemoteFollowFx::wornOnAvatar("breath"));
  EXPECT_FALSE(RemoteFollowFx::showsGemBloom("high_forge"));
}

TEST(RemoteFollowFx, SameKindWithin150MsIsSentOnceButEndMessagesAlwaysGo) {
  // The clock and the send times are shared by all tests of the process. The reset clears what an
  // earlier test left, and the one at the end drops the clock, which refers to the local variable
  // now and must not outlive it.
  RemoteFollowFx::_resetForTests();
  int64_t now = 5'000'000;
  RemoteFollowFx::setClock([&] { return now; });
  std::vector<NetSpellFx> sent;
  const auto send = [&](const NetSpellFx& fx) { sent.push_back(fx); };
  RemoteFollowFx::Send start;
  start.seconds = 30;
  RemoteFollowFx::broadcast("potion_hp", {10, 20}, 4, start, send);
  now += 100'000;
  // Only 100 ms have passed since the first potion_hp, so this one is held back. The rage that
  // follows goes out at once, because the 150 ms are counted for each kind separately.
  RemoteFollowFx::broadcast("potion_hp", {10, 20}, 4, start, send);
  EXPECT_EQ(sent.size(), 1u);
  RemoteFollowFx::broadcast("rage", {0, 0}, 4, start, send);
  now += 10'000;
  RemoteFollowFx::Send end;
  // An end message travels as a radius of 0 and passes 10 ms after its start. Holding it back
  // would leave the effect running for the others. It does not open the way for a new start, so
  // the rage after it is still dropped and three records remain.
  end.end = true;
  RemoteFollowFx::broadcast("rage", {0, 0}, 4, end, send);
  RemoteFollowFx::broadcast("rage", {0, 0}, 4, start, send);  // still within 150 ms of the start
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].radius, 0);
  EXPECT_EQ(sent[0].floorId, 4);
  EXPECT_DOUBLE_EQ(sent[0].toY, 20);
  now += 150'000;
  // This is 260 ms after the potion_hp that was last sent, so the kind is free again.
  RemoteFollowFx::broadcast("potion_hp", {10, 20}, 4, start, send);
  EXPECT_EQ(sent.size(), 4u);
  RemoteFollowFx::_resetForTests();
}

TEST(RemoteFollowFx, StanceReceivedTwiceStartsItsVisualsOnceAndEndsOnZero) {
  RemoteFollowFx::_resetForTests();
  int64_t now = 1'000'000;
  RemoteFollowFx::setClock([&] { return now; });
  RecordingFx fx;
  auto wearer = std::make_shared<engine::e2d::Component>();
  EXPECT_TRUE(RemoteFollowFx::play(*wearer, "stance_magicShield", fx, false, 3600));
  now += 1'000'000;
  // The repeat returns true because the kind was handled, even though nothing new is started; the
  // single follow entry shows that. A duration of 0 then ends the stance, while an unknown kind
  // returns false.
  EXPECT_TRUE(RemoteFollowFx::play(*wearer, "stance_magicShield", fx, false, 3600));
  EXPECT_EQ(fx.follow.size(), 1u);
  EXPECT_TRUE(RemoteFollowFx::stanceActive(*wearer));
  RemoteFollowFx::play(*wearer, "stance_magicShield", fx, false, 0);
  EXPECT_FALSE(RemoteFollowFx::stanceActive(*wearer));
  EXPECT_FALSE(RemoteFollowFx::play(*wearer, "meteor", fx));
  RemoteFollowFx::_resetForTests();
}

TEST(RelayedPlayback, AreaBallAtOnePointExplodesAtOnceWithTheDefaultRadius) {
  RecordingFx fx;
  NetSpellFx ball;
  ball.kind = "gfb_ice";
  // With start and aim equal there is nothing to fly, so no projectile is launched. The radius is
  // left at 0, which makes playback use 48 px.
  ball.fromX = ball.toX = 100;
  ball.fromY = ball.toY = 100;
  playRelayedSpellFx(ball, fx);
  EXPECT_TRUE(fx.shots.empty());
  // No glow here: the classic burst over its 48 px, and only that.
  EXPECT_EQ(fx.burstRadii, (std::vector<double>{48}));
  EXPECT_TRUE(fx.impacts.empty());
  EXPECT_EQ(fx.lightRadii, (std::vector<double>{3}));  // 48 px

  NetSpellFx bolt;
  bolt.kind = "hdm";
  bolt.toX = 64;
  playRelayedSpellFx(bolt, fx);
  ASSERT_EQ(fx.shots.size(), 1u);
  EXPECT_EQ(fx.shots[0].look, ProjectileLook::deathBolt);
  // A kind without a suffix falls back to the element of its own family, lightning for hmm and
  // fire for gfb. With a suffix, the suffix is the element.
  EXPECT_EQ(Spells::heavyMissileElementFromNetKind("hmm"), "lightning");
  EXPECT_EQ(Spells::heavyMissileElementFromNetKind("hmm_fire"), "fire");
  EXPECT_EQ(Spells::areaBallElementFromNetKind("gfb"), "fire");
}

TEST(RelayedPlayback, ImpactCollapseFollowsTheHandedFlightTimeOnce) {
  // The collapse point is 0.9 less the flight, but not below 0.3: a flight of 0.7 would give 0.2
  // and is raised, while 0.2 gives 0.7. Taking it also clears it, so a second take is back at 0.9.
  Spells::_handProjectileFlight(0.7);
  EXPECT_DOUBLE_EQ(Spells::_takeImpactCollapseAt(), 0.3);
  EXPECT_DOUBLE_EQ(Spells::_takeImpactCollapseAt(), 0.9);
  Spells::_handProjectileFlight(0.2);
  EXPECT_DOUBLE_EQ(Spells::_takeImpactCollapseAt(), 0.7);
}

TEST(RelayedPlayback, ABlastAfterAFlightCollapsesSoonerThanOneWithout) {
  struct Case {
    const char* kind;
    bool travels;
    const char* glow;
    double collapseAt;
  };
  const Case cases[] = {
      {"gfb", true, "area_ball_blast_fire", 0.3},
      {"gfb", false, "area_ball_blast_fire", 0.9},  // explodes where it was cast
      {"hmm_ice", true, "heavy_missile_blast_ice", 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RecordingFx fx;
    fx.flightSeconds = 0.7;
    NetSpellFx record;
    record.kind = c.kind;
    // An aim of 0 equals the start, so the ball explodes without launchProjectile being called.
    // The recorder's 0.7 s are then never handed over, and the collapse point stays at 0.9.
    record.toX = c.travels ? 200 : 0;
    playRelayedSpellFx(record, fx);
    ASSERT_EQ(fx.glows.size(), 1u);
    EXPECT_EQ(fx.glows[0].first, c.glow);
    EXPECT_DOUBLE_EQ(fx.glows[0].second, c.collapseAt);
    // The handed flight is shared state, so one left behind here would shift the blast of the next
    // case.
    EXPECT_DOUBLE_EQ(Spells::_takeImpactCollapseAt(), 0.9) << "the impact took the flight";
  }
}

using Vector2 = engine::e2d::Vector2;

// What each relayed kind lights and bursts where it lands, by its table:
// a projectile that lands short of its aim (a wall) lands at the midpoint.
struct LandingRecorder : SpellFxPort {
  // Colours are kept as ARGB in the order of the calls, and the tests compare whole lists, so an
  // extra light or a changed order fails.
  std::vector<uint32_t> lights, bursts;
  std::vector<double> burstRadii;
  std::vector<ProjectileLook> shots;
  std::vector<Vector2> rocks;
  std::vector<int64_t> growths;
  // Set by the test and returned by buildWaveRays for whatever look and origin it is asked, so a
  // wave can be played without real rays.
  std::vector<WaveHit> waveHits;
  std::vector<std::string> glows;
  void launchProjectile(ProjectileLook look, std::string_view, Vector2 from, Vector2 to, Creature*,
                        Arrival onArrive) override {
    shots.push_back(look);
    // From 0 to 100 this lands at 50, which lets a test tell an effect drawn at the landing from
    // one drawn at the aim.
    onArrive({(from.x + to.x) / 2, (from.y + to.y) / 2});
  }
  bool startGlow(std::string_view effect, Vector2, Vector2, double, double) override {
    glows.emplace_back(effect);
    return false;
  }
  void playImpact(std::string_view, bool, Vector2) override {}
  void illuminate(Vector2, uint32_t argb, double, double) override { lights.push_back(argb); }
  void healingEffect(Creature&) override {}
  void burst(Vector2, uint32_t color, uint32_t, double, double radius, int, bool) override {
    bursts.push_back(color);
    burstRadii.push_back(radius);
  }
  void rockImpact(Vector2 at, int, double, double) override { rocks.push_back(at); }
  void wildGrowth(Vector2, int64_t tiles, double, bool) override { growths.push_back(tiles); }
  std::vector<WaveHit> buildWaveRays(RadialWaveLook, Vector2) override { return waveHits; }
  // Every follow-up strike at once; the shards each creature shows.
  void followUpStrikes(Creature&, double, int count, std::function<void()> strike) override {
    for (int i = 0; i < count; ++i) strike();
  }
  // Holds bare pointers for comparison only; the creatures belong to the test.
  std::vector<const Creature*> shards;
  void deathWaveImpact(Creature& c, double) override { shards.push_back(&c); }
};

TEST(RelayedPlayback, EachKindLightsAndBurstsWhereItsTableSays) {
  struct Case {
    const char* kind;
    std::vector<uint32_t> lights, bursts;
  };
  const Case cases[] = {
      {"hmm_fire", {0x91FF5F1E}, {}},        // its classic impact is the port's
      {"shuriken_throw", {0x78A0AAB4}, {}},  // the steel impact is the port's
      {"sd", {}, {}},
      {"hdm", {}, {0xFF4A1030}},
      {"lightning", {0x962864FF}, {0xFF1E5CFF}},
      {"rock_throw", {0x82786048}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    LandingRecorder fx;
    NetSpellFx record;
    record.kind = c.kind;
    record.toX = 100;
    playRelayedSpellFx(record, fx);
    // An empty list is an expectation as well: sd must neither light nor burst anything.
    EXPECT_EQ(fx.lights, c.lights);
    EXPECT_EQ(fx.bursts, c.bursts);
  }
  // The rock shows its impact where it was thrown, not where a wall stopped it.
  LandingRecorder rock;
  NetSpellFx throwAt;
  throwAt.kind = "rock_throw";
  throwAt.toX = 100;
  playRelayedSpellFx(throwAt, rock);
  ASSERT_EQ(rock.rocks.size(), 1u);
  EXPECT_DOUBLE_EQ(rock.rocks[0].x, 100);
  EXPECT_EQ(rock.shots, (std::vector<ProjectileLook>{ProjectileLook::rock}));
  // A chain lights each creature it reaches; an area ball flies as a ball.
  LandingRecorder chain;
  NetSpellFx hops;
  hops.kind = "chain";
  // Two points, (20, 20) and (40, 20), and therefore two lights of the same colour.
  hops.points = {20, 20, 40, 20};
  playRelayedSpellFx(hops, chain);
  EXPECT_EQ(chain.lights, (std::vector<uint32_t>{0x82328CFF, 0x82328CFF}));
  LandingRecorder ball;
  NetSpellFx gfb;
  gfb.kind = "gfb_ice";
  gfb.toX = 100;
  playRelayedSpellFx(gfb, ball);
  EXPECT_EQ(ball.shots, (std::vector<ProjectileLook>{ProjectileLook::areaBall}));
}

TEST(RelayedPlayback, AWildGrowthOfAnyRadiusGrowsAFieldOfZeroToTwelveTiles) {
  struct Case {
    double radius;
    int64_t tiles;
    double burst;
  };
  // The radius is divided by 16 and held to 0 to 12 tiles: 300 px would be 18 and gives 12, 7 px
  // gives 0, and 48 px gives 3. The burst reaches 1.2 tiles beyond the field, so 3 tiles make 4.2
  // * 16 = 67.2 px.
  for (const Case c : {Case{300, 12, 13.2 * 16}, Case{7, 0, 19.2}, Case{48, 3, 4.2 * 16}}) {
    SCOPED_TRACE(c.radius);
    LandingRecorder fx;
    NetSpellFx growth;
    growth.kind = "wild_growth";
    growth.radius = c.radius;
    playRelayedSpellFx(growth, fx);
    EXPECT_EQ(fx.growths, (std::vector<int64_t>{c.tiles}));
    ASSERT_EQ(fx.burstRadii.size(), 1u);
    EXPECT_NEAR(fx.burstRadii[0], c.burst, 1e-9);
  }
}

// The simulation's inferno bursts a fireball once on each creature its
// wave reaches, however many rays reach it; a relayed inferno draws none.
TEST(RelayedPlayback, AReportedInfernoBurstsOnceOnEachCreatureARelayedOneNever) {
  creature_test::CreatureFloor floor(10, 10);
  auto a = creature_test::makeMonster(*floor.creatures, floor.world.get(), 3, 3);
  auto b = creature_test::makeMonster(*floor.creatures, floor.world.get(), 5, 3);
  LandingRecorder fx;
  // Three hits on two creatures: a blast for each hit would make three, and two are expected.
  fx.waveHits = {{a.get(), 20}, {a.get(), 22}, {b.get(), 40}};
  Spells::playAuthoritativeSpellCastVfx(fx, 9030, {16, 16}, {16, 16});
  EXPECT_EQ(std::count(fx.glows.begin(), fx.glows.end(), "area_ball_blast_fire"), 2);
  LandingRecorder relayed;
  // The relayed wave gets the same hits, so the missing blasts come from the way it is played and
  // not from an empty wave.
  relayed.waveHits = fx.waveHits;
  NetSpellFx wave;
  wave.kind = "inferno_wave";
  playRelayedSpellFx(wave, relayed);
  EXPECT_EQ(std::count(relayed.glows.begin(), relayed.glows.end(), "area_ball_blast_fire"), 0);
}

// The rays that cross a creature strike it together: a relayed wave shows
// its follow-ups once on each creature (three strikes, each a burst and a
// light), and the death wave one burst of shards.
TEST(RelayedPlayback, AWaveShowsItsFollowUpsOnceOnEachCreatureItReaches) {
  creature_test::CreatureFloor floor(10, 10);
  auto a = creature_test::makeMonster(*floor.creatures, floor.world.get(), 3, 3);
  auto b = creature_test::makeMonster(*floor.creatures, floor.world.get(), 5, 3);
  struct Case {
    const char* kind;
    uint32_t light;
    size_t strikes;
    bool shards;
  };
  // Six strikes are two creatures with three follow-ups each. Where the count is 0 the expected
  // list of lights is empty, so the colour 0 in those rows is never compared.
  for (const Case c : {Case{"inferno_wave", 0x78FF5A14, 6, false}, Case{"flash_wave", 0x8CFFDC3C, 6, false},
                       Case{"death_wave", 0, 0, true}, Case{"ice_wave", 0, 0, false}}) {
    SCOPED_TRACE(c.kind);
    LandingRecorder fx;
    // The first creature comes twice in a row and once more after the second. Skipping only a hit
    // equal to the one before it would count three creatures here instead of two.
    fx.waveHits = {{a.get(), 20}, {a.get(), 20}, {b.get(), 40}, {a.get(), 22}};
    NetSpellFx wave;
    wave.kind = c.kind;
    playRelayedSpellFx(wave, fx);
    EXPECT_EQ(fx.bursts.size(), c.strikes);
    EXPECT_EQ(fx.lights, std::vector<uint32_t>(c.strikes, c.light));
    const std::vector<const Creature*> shards =
        c.shards ? std::vector<const Creature*>{a.get(), b.get()} : std::vector<const Creature*>{};
    EXPECT_EQ(fx.shards, shards);
  }
}

// A chain lightning the simulation reports forms again here; with no
// creature at its aim it is one bolt to the point.
TEST(RelayedPlayback, AReportedChainLightningIsItsChainHereElseOneBolt) {
  // The chain is whatever the test sets, regardless of the aim; left empty, it stands for an aim
  // with no creature. The callback given to chainBolt is never called, so only the points of each
  // bolt are recorded.
  struct ChainHere : LandingRecorder {
    std::vector<Vector2> chain;
    std::vector<std::vector<Vector2>> bolts;
    std::vector<Vector2> lightningChainAt(Vector2) override { return chain; }
    void chainBolt(Vector2, const std::vector<Vector2>& points, double, double, std::function<void(int64_t)>) override {
      bolts.push_back(points);
    }
  };
  ChainHere none;
  Spells::playAuthoritativeSpellCastVfx(none, 9008, {0, 0}, {90, 10});
  ASSERT_EQ(none.bolts.size(), 1u);
  // The bolt's list holds only the points it reaches, here the aim itself. The start is passed
  // apart from it, which is why the chain of three below gives three points and not four.
  ASSERT_EQ(none.bolts[0].size(), 1u);
  EXPECT_DOUBLE_EQ(none.bolts[0][0].x, 90);
  ChainHere three;
  three.chain = {{90, 10}, {110, 10}, {130, 20}};
  Spells::playAuthoritativeSpellCastVfx(three, 9008, {0, 0}, {90, 10});
  ASSERT_EQ(three.bolts.size(), 1u);
  EXPECT_EQ(three.bolts[0].size(), 3u);
  EXPECT_DOUBLE_EQ(three.bolts[0][2].y, 20);
}

}  // namespace
