// Casts this screen did not draw itself: the accepted casts of others and
// the monsters' shots the simulation reports, drawn through the effect port.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spell_presentation.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/event_combat.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;
using engine::e2d::Vector2;

namespace {

// Names each effect the port is asked for; projectiles land at once.
struct PlaybackRecorder final : SpellFxPort {
  // Lights go into their own list and never in here, so the first entry is the first effect drawn
  // even if a light was asked for earlier.
  std::vector<std::string> calls;
  std::vector<std::vector<Vector2>> bolts;
  std::vector<uint32_t> lights;
  void launchProjectile(ProjectileLook look, std::string_view element, Vector2, Vector2 to, Creature*,
                        Arrival onArrive) override {
    // Indexed by the number of the look, so the order must match the enum: a look moved or added
    // there without a change here gives a wrong name or reads past the array.
    static const char* names[] = {"missile", "ball", "bolt", "shuriken", "rock"};
    calls.push_back(std::string(names[int(look)]) + ":" + std::string(element));
    // Called before launchProjectile returns, so whatever the landing draws is already recorded
    // when the test looks, with no frames to step.
    if (onArrive) onArrive(to);
  }
  void playImpact(std::string_view, bool, Vector2) override { calls.push_back("impact"); }
  void illuminate(Vector2, uint32_t argb, double, double) override { lights.push_back(argb); }
  void healingEffect(Creature&) override {}
  // The hop callback is dropped: only the path is recorded, and nothing that waits for a hop to
  // arrive will run.
  void chainBolt(Vector2, const std::vector<Vector2>& points, double, double, std::function<void(int64_t)>) override {
    calls.push_back("chain");
    bolts.push_back(points);
  }
  void launchMagicMissile(uint32_t, double, Vector2, Vector2 to, Creature*, Arrival onArrive) override {
    calls.push_back("magic");
    if (onArrive) onArrive(to);
  }
  void burst(Vector2, uint32_t color, uint32_t, double, double, int, bool) override {
    // The colour is written as a decimal number, so an expected string has to use decimal as well.
    calls.push_back("burst:" + std::to_string(color));
  }
  // Has its own prefix so a monster's wave can be told from a relayed one of the same look;
  // neither wave method calls back for its hits.
  void spawnMonsterRadialWave(RadialWaveLook look, Vector2, const Creature*, const std::vector<WaveHit>&,
                              std::function<void(const WaveHit&)>) override {
    calls.push_back("monster_wave:" + std::to_string(int(look)));
  }
  void spawnRadialWave(RadialWaveLook look, Vector2, const std::vector<WaveHit>&,
                       std::function<void(const WaveHit&)>) override {
    calls.push_back("wave:" + std::to_string(int(look)));
  }
  void groundField(GroundFieldLook look, Vector2, double, double) override {
    calls.push_back("field:" + std::to_string(int(look)));
  }
  // Unlike the projectiles above, an arrow never reports its arrival here, so effects tied to its
  // landing do not appear.
  void arrow(Vector2, Vector2, Creature*, Arrival) override { calls.push_back("arrow"); }
  void breathCone(std::string_view element, Vector2, int64_t range, double, double, double) override {
    calls.push_back("cone:" + std::string(element) + ":" + std::to_string(range));
  }
  // Compares the whole entry, so the element or look number has to be part of the string asked
  // for.
  bool has(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

// A level shot of 80 pixels to the east. The arrow, cone and radius fields keep their defaults,
// and a test sets just those it is about.
MonsterRangedCastEvent playbackMonsterShot(int64_t spellId) {
  MonsterRangedCastEvent e;
  e.entityId = 7;
  e.spellId = spellId;
  e.fromWorldX = 40;
  e.fromWorldY = 40;
  e.toWorldX = 120;
  e.toWorldY = 40;
  return e;
}

TEST(SpellPlayback, AcceptedCastsDrawAsTheRecordTheirCasterWouldRelay) {
  resetSpellState();
  struct Case {
    int64_t spellId;
    const char* kind;
    double radius;
  };
  // The radii mix units by kind: hailstorm's 64 is four tiles in pixels, while enemy_pull's 4 and
  // challenge's 6 are tiles. Two ids may share a kind, as 9017 and 9044 do.
  for (const Case c : {Case{9018, "hdm", 0}, Case{9017, "hmm_blood", 0}, Case{9044, "hmm_blood", 0},
                       Case{9003, "gfb", 0}, Case{9020, "gfb_ice", 0}, Case{9008, "chain", 0},
                       Case{9012, "hailstorm", 64}, Case{9036, "wild_growth", 16}, Case{9030, "inferno_wave", 0},
                       Case{9050, "ground_slam", 32}, Case{9051, "enemy_pull", 4}, Case{9039, "challenge", 6}}) {
    const auto fx = Spells::authoritativeCastRecord(c.spellId, {10, 10}, {90, 30});
    ASSERT_TRUE(fx) << c.spellId;
    EXPECT_EQ(fx->kind, c.kind) << c.spellId;
    EXPECT_DOUBLE_EQ(fx->radius, c.radius) << c.spellId;
    // Each kind built here must also be known to the relay gate, so a kind added on one side has
    // to be added on the other.
    EXPECT_TRUE(RemoteSpellFxGate::knownKind(fx->kind)) << c.kind;
  }
  // The follow kinds need a wearer and ids without a look draw nothing.
  for (int64_t id : {9005, 9031, 9001, 9057, 4242}) EXPECT_FALSE(Spells::authoritativeCastRecord(id, {}, {})) << id;

  PlaybackRecorder port;
  // The same spell taken through to the port: 9018 becomes the hdm record, which is drawn as a
  // bolt of death.
  Spells::playAuthoritativeSpellCastVfx(port, 9018, {10, 10}, {90, 30});
  EXPECT_TRUE(port.has("bolt:death"));
}

TEST(SpellPlayback, MonsterShotLooksFollowTheirPrecedenceAndDropBrokenNumbers) {
  resetSpellState();
  struct Case {
    const char* what;
    int64_t spellId;
    bool arrow, cone;
    double radius;
    const char* firstCall;
  };
  // Several rows set two signals at once to fix which one wins: the arrow flag beats the cone
  // flag, a cone beats the chain spell, and chain and wave spells beat a radius. The radius alone
  // turns 9003 into a ball.
  for (const Case c : {Case{"arrow over cone", 9002, true, true, 0, "arrow"},
                       Case{"cone over chain", 9008, false, true, 0, "cone:lightning:4"},
                       Case{"chain over radius", 9008, false, false, 48, "chain"},
                       Case{"radius ball", 9003, false, false, 48, "ball:fire"},
                       Case{"death missile", 9018, false, false, 0, "bolt:death"},
                       Case{"plain missile", 9015, false, false, 0, "missile:ice"},
                       Case{"wave over radius", 9030, false, false, 48, "monster_wave:0"},
                       Case{"ice wave", 9028, false, false, 0, "monster_wave:2"}}) {
    PlaybackRecorder port;
    MonsterRangedCastEvent e = playbackMonsterShot(c.spellId);
    e.isArrow = c.arrow;
    e.isCone = c.cone;
    e.radiusWorld = c.radius;
    // Direction and cone shape are filled in for the rows without a cone too, so they must have no
    // say unless the cone flag is set.
    e.dirX = 1;
    e.coneRangeTiles = 4;
    e.coneHalfAngleRadians = 0.5;
    Spells::applyMonsterRangedCastFx(e, port, nullptr);
    ASSERT_FALSE(port.calls.empty()) << c.what;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // the expected text may be shorter than the entry.
    EXPECT_EQ(port.calls[0].rfind(c.firstCall, 0), 0u) << c.what << ": " << port.calls[0];
  }
  PlaybackRecorder port;
  MonsterRangedCastEvent broken = playbackMonsterShot(9002);
  // One coordinate that is not a number drops the whole shot, not just the part that would use it.
  broken.toWorldX = std::numeric_limits<double>::quiet_NaN();
  Spells::applyMonsterRangedCastFx(broken, port, nullptr);
  EXPECT_TRUE(port.calls.empty());
}

// The five-colour looks: each element's heavy missile and area ball, the
// area ball's lights a little brighter and its fire hotter, the shuriken
// in steel; a relayed fire ball lights its landing in its own colour.
TEST(SpellPlayback, MissilesAndBallsTakeTheirElementsFiveColours) {
  resetSpellState();
  EXPECT_EQ(Spells::heavyMissileLookFor("fire").body, 0xFFFF6020u);
  EXPECT_EQ(Spells::heavyMissileLookFor("earth").light, 0x787DB43Cu);
  EXPECT_EQ(Spells::areaBallLookFor("fire").body, 0xFFFF8A20u);
  EXPECT_EQ(Spells::areaBallLookFor("death").light, 0x96B02369u);
  // An unknown element falls back to the physical look instead of failing.
  EXPECT_EQ(Spells::heavyMissileLookFor("no such element").body, Spells::heavyMissileLookFor("physical").body);
  EXPECT_EQ(Spells::shurikenLook().light, 0x78A0AAB4u);
  for (const char* e : {"physical", "blood", "fire", "ice", "lightning", "earth", "death"}) {
    SCOPED_TRACE(e);
    // The shift leaves the top byte, the alpha: 0x96, or 150, for area balls, against 0x78, or
    // 120, for the heavy missile and shuriken lights above.
    EXPECT_EQ(Spells::areaBallLookFor(e).light >> 24, 0x96u);
    EXPECT_EQ(Spells::areaBallBurstColors(e).first, Spells::areaBallLookFor(e).burst);
  }
  NetSpellFx ball;
  ball.kind = "gfb";
  ball.fromX = 10;
  ball.toX = 90;
  ball.radius = 48;
  PlaybackRecorder port;
  playRelayedSpellFx(ball, port);
  ASSERT_FALSE(port.lights.empty());
  // The last light is the one at the landing, already present because the recorder lands
  // projectiles at once. The record sets no element: its kind gfb alone selects fire.
  EXPECT_EQ(port.lights.back(), 0x96FF4812u);
}

TEST(SpellPlayback, RelayedBoltsShardsAndFieldsDrawWhatTheyCarry) {
  resetSpellState();
  NetSpellFx chain;
  chain.kind = "chain";
  // Flat x, y pairs again: six numbers become three points, and the last number is the y of the
  // third.
  chain.points = {20, 20, 40, 20, 60, 30};
  PlaybackRecorder port;
  playRelayedSpellFx(chain, port);
  ASSERT_EQ(port.bolts.size(), 1u);
  ASSERT_EQ(port.bolts[0].size(), 3u);
  EXPECT_DOUBLE_EQ(port.bolts[0][2].y, 30);

  struct Case {
    const char* kind;
    const char* call;
  };
  // The numbers are the positions of the looks in their enums, so reordering an enum breaks these
  // rows. The ice wave is look 2 here as in the monster's shot, but goes through the other wave
  // method.
  for (const Case c : {Case{"hailstorm", "field:3"}, Case{"force_of_nature", "field:2"},
                       Case{"wild_growth", "field:1"}, Case{"magic_wall", "field:0"},
                       Case{"ice_wave", "wave:2"}, Case{"enemy_pull", "field:6"}}) {
    NetSpellFx fx;
    fx.kind = c.kind;
    fx.radius = 32;
    PlaybackRecorder p;
    playRelayedSpellFx(fx, p);
    EXPECT_TRUE(p.has(c.call)) << c.kind;
  }
}

// The taunt marks of a challenge this screen did not cast: a virtual
// player's accepted challenge, and the simulation's own taunt when the
// hero's enemy pull also challenges.
struct TauntMarks : SpellFixture {
  void SetUp() override {
    // The base setup has to come first, because the next line already reaches into f.
    SpellFixture::SetUp();
    f->creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(0); };
  }
  Vector2 tileCentre(int64_t x, int64_t y) const { return {double(x) * 16 + 8, double(y) * 16 + 8}; }
};

TEST_F(TauntMarks, AnotherCastersChallengeMarksTheMonstersAroundItOnItsFloorOnly) {
  const double seconds = Spells::challenge().buffDurationSeconds;
  const int64_t r = Spells::challenge().areaRadius;
  ASSERT_GT(seconds, 0);
  // Exactly on the edge: with a radius of 6 this is column 16, which still counts, and the next
  // monster at column 17 is the first one out.
  auto inside = monster(10 + r, 10);
  auto outside = monster(10 + r + 1, 10);
  auto elsewhere = monster(10, 11);
  elsewhere->simFloorId(7);  // another floor at the same pixels
  auto parked = monster(11, 10);
  parked->removeFromParent();  // held by the manager, out of the scene
  // A player's summon and an idle monster stand inside and take no mark.
  auto summon = monster(10, 9);
  // Both fields together make a summon. The monster at (11, 11) below gets only the owner and is
  // therefore marked like any wild one.
  summon->stats.disposition.ownerActorId = "p-2";
  summon->stats.disposition.summonId = "s-1";
  auto idle = monster(9, 10);
  idle->stats.aiType = MonsterAiType::idle;
  // Only an owner, or only a summon id, is no summon.
  auto halfOwned = monster(11, 11);
  halfOwned->stats.disposition.ownerActorId = "p-2";
  SpellCastEvent e;
  e.actorId = "vp-1";
  e.spellId = 9039;
  e.accepted = false;
  EXPECT_EQ(Spells::markTauntsOfAcceptedChallenge(*f->creatures, e, tileCentre(10, 10)), 0) << "a refused cast";
  e.accepted = true;
  // The pull is accepted and has an area of its own, yet marks nothing here: only the challenge's
  // id does.
  e.spellId = 9051;
  EXPECT_EQ(Spells::markTauntsOfAcceptedChallenge(*f->creatures, e, tileCentre(10, 10)), 0) << "another spell";
  e.spellId = 9039;
  // The two are the monster on the edge and the half-owned one; the return value counts marks set,
  // not monsters looked at.
  EXPECT_EQ(Spells::markTauntsOfAcceptedChallenge(*f->creatures, e, tileCentre(10, 10)), 2);
  EXPECT_DOUBLE_EQ(inside->tauntSeconds(), seconds);
  EXPECT_DOUBLE_EQ(halfOwned->tauntSeconds(), seconds);
  EXPECT_EQ(outside->tauntSeconds(), 0);
  EXPECT_EQ(elsewhere->tauntSeconds(), 0);
  EXPECT_EQ(parked->tauntSeconds(), 0);
  EXPECT_EQ(summon->tauntSeconds(), 0);
  EXPECT_EQ(idle->tauntSeconds(), 0);
  EXPECT_TRUE(inside->statusMarkHolds(StatusMarkStyle::tauntMark));
  // Inside the effect scope of the event's floor, that floor counts.
  f->creatures->runFxOnFloor(7, [&] { Spells::markTauntsOfAcceptedChallenge(*f->creatures, e, tileCentre(10, 10)); });
  EXPECT_DOUBLE_EQ(elsewhere->tauntSeconds(), seconds);
}

TEST_F(TauntMarks, TheSimulationsChallengeOfAPullMarksAroundTheHeroForItsSeconds) {
  // Asked for with the hero, as the radius may depend on the caster. At the pull's plain 4 tiles,
  // the outer monster stands five away, within the challenge's own 6, so it also shows which
  // radius is used.
  const int64_t pull = Spells::areaRadiusTilesFor(hero.get(), Spells::enemyPull());
  auto inside = monster(5 + pull, 5), outside = monster(5 + pull + 1, 5);
  SpellCastEvent e;
  e.actorId = "local";
  e.spellId = 9039;
  e.accepted = true;
  e.mana = 900;
  e.maxMana = 1000;
  // The hero's own values are sent back so that applying the event leaves the health alone, while
  // the mana of 900 differs from the starting 1000 and can be checked at the end.
  e.hp = hero->hitPoints;
  e.maxHp = hero->maxHitPoints;
  e.buffKind = "challenge";
  e.buffSeconds = 4.5;
  // Not the taunt: refused, ended, or another buff.
  for (auto tweak : {+[](SpellCastEvent& x) { x.accepted = false; }, +[](SpellCastEvent& x) { x.buffActive = false; },
                     +[](SpellCastEvent& x) { x.buffKind = "weak_light"; }}) {
    SpellCastEvent other = e;
    // Set before the tweak, so that each variant starts as a valid taunt and differs from it in
    // one field only.
    other.buffActive = true;
    tweak(other);
    Spells::applySpellCastEvent(*hero, other);
    EXPECT_EQ(inside->tauntSeconds(), 0);
  }
  e.buffActive = true;
  Spells::applySpellCastEvent(*hero, e);
  // The duration is the 4.5 seconds carried by the event, not the one in the challenge's
  // definition.
  EXPECT_DOUBLE_EQ(inside->tauntSeconds(), 4.5);
  EXPECT_EQ(outside->tauntSeconds(), 0);
  EXPECT_EQ(hero->heroMana, 900) << "the rest of the event applies as before";
}

}  // namespace
