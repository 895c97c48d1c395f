/*
 * Checks the spell catalogue from JSON text to the numbers the simulation asks for. A document in
 * the older layout is first recognised and rewritten into rows with their own power, then read
 * like a current one; the tests look at both the rewritten rows and the loaded entries. The rest
 * covers derived values: mana by level, offensive kind, group lockout, power scaling and level
 * families. Loaded rows and rules are static, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "fake_assets.h"
#include "imports/catalog_json.h"
#include "imports/spell_balance.h"

using namespace vorthune;
using vorthune::catalog_test::AssetScope;
using P = SpellPowerProfile;

namespace {

struct SpellsFixture : ::testing::Test {
  AssetScope scope;
  void SetUp() override { SpellImport::reset(); }
  void TearDown() override { SpellImport::reset(); }
  // Returns whether the catalogue counts as loaded, because the load's own result is a success
  // even for a broken text. The reset before each load keeps an earlier text in the same test from
  // affecting the answer.
  bool loadText(const std::string& text) {
    scope.assets->files[SpellImport::path] = text;
    SpellImport::reset();
    auto a = SpellImport::load();
    EXPECT_FALSE(a.failed()) << "spell failures are not passed on";
    return SpellImport::isLoaded();
  }
  // Runs only the rewrite, so a test can look at the rows before the loader adds its own defaults.
  static boost::json::object legacy(const char* text) {
    return SpellBalanceDocument::normalizeLegacy(boost::json::parse(text).as_object());
  }
};

}  // namespace

TEST_F(SpellsFixture, RowDefaultsNumbersAndDamageMultiplier) {
  ASSERT_TRUE(loadText(R"({"spells":[
    {"id":9020},
    {"id":9021,"manaCost":12.9,"power":{"damageMultiplier":1.5}},
    {"id":9022,"damageMultiplier":"2","power":{"damageMultiplier":1.5}},
    {"id":9023,"damageMultiplier":"2"},
    {"id":9005,"manaCost":1},{"id":9005,"manaCost":2}
  ]})"));
  // A row with nothing but an id is valid and takes all these defaults.
  const auto* e = SpellBalanceData::entryFor(9020);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->manaCost, 0);
  EXPECT_EQ(e->cooldownSeconds, 2);
  EXPECT_EQ(e->range, 7);
  EXPECT_EQ(e->unlockLevel, 1);
  EXPECT_EQ(e->ccChancePercent, 100);
  EXPECT_EQ(e->damageMultiplier, 1);
  EXPECT_TRUE(e->power.isEmpty());
  // Mana is cut to a whole number, not rounded: 12.9 gives 12.
  EXPECT_EQ(SpellBalanceData::entryFor(9021)->manaCost, 12);
  EXPECT_EQ(SpellBalanceData::entryFor(9021)->damageMultiplier, 1.5);
  // The row's multiplier is a text and is passed over, so the one inside power counts. With none
  // there, as in 9023, the result is 1.
  EXPECT_EQ(SpellBalanceData::entryFor(9022)->damageMultiplier, 1.5);
  EXPECT_EQ(SpellBalanceData::entryFor(9023)->damageMultiplier, 1.0);
  // Of two rows with the same id the later one wins.
  EXPECT_EQ(SpellBalanceData::entryFor(9005)->manaCost, 2);
  // An empty power resolves to no value, so callers must handle the empty optional.
  EXPECT_EQ(SpellBalanceData::resolvedPowerFor(9020), std::nullopt);
}

TEST_F(SpellsFixture, BadDocumentsStayNotLoadedAndAreRetried) {
  // A text for manaCost fails the whole document, unlike the text for damageMultiplier above,
  // which is ignored. A row without an id, or one that is no object, fails it too.
  const char* bad[] = {
      R"({"spells":[{"id":9001,"manaCost":"12"}]})",
      R"({"spells":[{"manaCost":1}]})",
      R"({"spells":[3]})",
      R"({"globalRules":[1],"spells":[]})",
      R"({"globalRules":{"levelScaleFamilies":{"x":3}}})",
      R"({"spells":[{"id":9001,"power":{"damageMinX":"big"}}]})",
      // A document that is not an object is a failure, not an empty success.
      R"([{"id":9001}])",
      R"(nope)",
  };
  for (const char* doc : bad) {
    EXPECT_FALSE(loadText(doc)) << doc;
    EXPECT_FALSE(SpellImport::lastError().empty()) << doc;
  }
  EXPECT_TRUE(scope.logHas("spell catalogue load failed"));
  // Rows before the failing element stay; the next load starts from a cleared catalogue.
  EXPECT_FALSE(loadText(R"({"spells":[{"id":9001},{"id":"x"}]})"));
  // The row is there although the load failed, so finding an entry does not mean the catalogue is
  // complete.
  EXPECT_TRUE(SpellBalanceData::entryFor(9001));
  EXPECT_TRUE(loadText(R"({"spells":[{"id":9002}]})"));
  EXPECT_FALSE(SpellBalanceData::entryFor(9001));
}

TEST_F(SpellsFixture, ManaAtLevelOffensiveKindsAndLockout) {
  ASSERT_TRUE(loadText(R"({"spells":[
    {"id":9100,"manaCost":20,"manaCostPerLevel":0.5,"unlockLevel":10},
    {"id":9101,"power":{"healBase":30}},
    {"id":9102,"areaRadius":2,"power":{"healBase":30,"flatDamageMin":3}},
    {"id":9103,"chainJumps":3},
    {"id":9104},
    {"id":9105,"manaPerSecond":4,"power":{"damageMinX":1}},
    {"id":9032,"power":{"damageMinX":1}}
  ]})"));
  const auto* m = SpellBalanceData::entryFor(9100);
  // The cost grows by 0.5 for each level above the unlock level of 10. Level 14 adds exactly 2,
  // the same as the rounded 1.5 at level 13, and level 1 lies below the unlock and costs the plain
  // 20.
  EXPECT_EQ(m->manaCostAtLevel(10), 20);
  EXPECT_EQ(m->manaCostAtLevel(13), 22);  // 1.5 rounds to 2
  EXPECT_EQ(m->manaCostAtLevel(14), 22);
  EXPECT_EQ(m->manaCostAtLevel(1), 20);

  // Healing alone is not offensive, but 9102 also has flat damage and, with its radius, counts as
  // an area attack. Chain jumps are enough without any power. Damage numbers do not settle it
  // alone: 9032 has them and gets no kind, while 9048 gets one without a row here.
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9101), std::nullopt);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9102), HeadlessSpellKind::attackArea);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9103), HeadlessSpellKind::attackChain);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9104), std::nullopt);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9105), HeadlessSpellKind::channel);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9032), std::nullopt);
  EXPECT_EQ(SpellBalanceData::offensiveKindFor(9048), HeadlessSpellKind::attackSingle);

  EXPECT_DOUBLE_EQ(SpellBalanceData::offensiveGroupLockoutSeconds(0.5), 1.0);
  // The lockout stops a different offensive spell while time is left. It does not stop the same
  // spell, a healing spell, or anything once the time is zero.
  EXPECT_FALSE(SpellBalanceData::offensiveGroupBlocksSpell(9103, 9103, 1.0));
  EXPECT_TRUE(SpellBalanceData::offensiveGroupBlocksSpell(9103, 9102, 1.0));
  EXPECT_FALSE(SpellBalanceData::offensiveGroupBlocksSpell(9103, 9102, 0.0));
  EXPECT_FALSE(SpellBalanceData::offensiveGroupBlocksSpell(9103, 9101, 1.0));
  EXPECT_FALSE(SpellBalanceData::offensiveGroupBlocksSpell(std::nullopt, 9104, 1.0));
}

TEST_F(SpellsFixture, OlderLayoutIsRecognised) {
  // A globalRules key marks the current layout even beside "global". Without it, "global" counts
  // only together with a spells list, while powerProfiles or a powerProfile in one row is enough.
  auto legacyOf = [](const char* s) { return SpellBalanceDocument::isLegacyDocument(boost::json::parse(s).as_object()); };
  EXPECT_FALSE(legacyOf(R"({"global":{},"globalRules":{},"spells":[]})"));
  EXPECT_TRUE(legacyOf(R"({"global":{},"spells":[]})"));
  EXPECT_FALSE(legacyOf(R"({"global":{}})"));
  EXPECT_TRUE(legacyOf(R"({"powerProfiles":{}})"));
  EXPECT_TRUE(legacyOf(R"({"spells":[{"id":1,"powerProfile":"x"}]})"));

  // "global" alone is read as the older document: its rules apply, and spell
  // 9046 passes the rune scaling during normalisation and again at load.
  ASSERT_TRUE(loadText(R"({"global":{"offensiveGroupCooldownSeconds":3},"spells":[{"id":9046},{"id":9011}]})"));
  EXPECT_DOUBLE_EQ(SpellBalanceData::global().offensiveGroupCooldownSeconds, 3);
  // The row gives only an id, so these numbers start from values built into the code.
  const auto& rune = SpellBalanceData::entryFor(9046)->power;
  EXPECT_DOUBLE_EQ(*rune[P::damageMinX], 0.2625);
  EXPECT_EQ(*rune[P::damageMinY], 2);
  EXPECT_DOUBLE_EQ(*rune[P::damageMaxX], 0.5125);
  EXPECT_EQ(*rune[P::damageMaxY], 4);
  const auto* slow = SpellBalanceData::entryFor(9011);
  // Spell 9011 also has just an id, yet it comes out with a slow and its timings.
  EXPECT_EQ(slow->ccKind, "slow");
  EXPECT_DOUBLE_EQ(slow->ccSlowFactor, 0.15);
  EXPECT_DOUBLE_EQ(slow->ccDurationSeconds, 6);
  EXPECT_DOUBLE_EQ(slow->fieldTickDamageMultiplier, 0.3);
}

TEST_F(SpellsFixture, NormalisationRewritesRows) {
  auto doc = legacy(R"({"global":{"healPerLevel":4,"friendHealMultiplier":5,"healBase":99},
    "powerProfiles":{"sd":{"damageMinY":9,"damageMinX":2,"healBase":3,"weaponDamageMultiplier":0.7},
                     "death_wave":{"damageDivisor":4},
                     "ice_wave":{"damageDivisor":2,"healBase":8},
                     "strong":{"weaponDamageMultiplier":0.9}},
    "spells":[{"id":9049.7,"buffDurationSeconds":2},{"id":9020,"powerProfile":"x"},
              {"id":9032},{"id":9030,"powerProfile":"friend_heal","power":{"healBase":40}},
              {"id":9031,"powerProfile":"ice_wave"},
              {"id":9048,"powerProfile":"strong","power":{"weaponDamageMultiplier":2.0}},
              {"id":9050,"powerProfile":"strong"}, "junk"]})");
  const auto& rows = doc.at("spells").as_array();
  // Eight entries went in; the text "junk" is dropped without failing the rewrite.
  ASSERT_EQ(rows.size(), 7u);
  // Throws when the id is absent, since there would be no row to return a reference to.
  auto row = [&](int64_t id) -> const boost::json::object& {
    for (const auto& r : rows) {
      if (r.as_object().at("id").as_int64() == id) return r.as_object();
    }
    throw std::runtime_error("no row");
  };
  EXPECT_EQ(rows[0].as_object().at("id").as_int64(), 9020) << "rows are sorted by id";
  // The profile "x" does not exist, so the row gets no power, and the profile name is not carried
  // over.
  EXPECT_EQ(boost::json::serialize(row(9020)), R"({"id":9020,"manaCost":0,"cooldownSeconds":2,"unlockLevel":1})");
  EXPECT_DOUBLE_EQ(row(9032).at("damageMultiplier").as_double(), 1.0);
  // The row's own healBase of 40 beats the global 99. What the row lacks comes from the global
  // rules, where friendHealMultiplier becomes healMultiplier.
  const auto& heal = row(9030).at("power").as_object();
  EXPECT_EQ(heal.at("healBase").as_int64(), 40);
  EXPECT_EQ(heal.at("healPerLevel").as_int64(), 4);
  EXPECT_EQ(heal.at("healMultiplier").as_int64(), 5);
  EXPECT_EQ(row(9030).at("tickMaxTicks").as_int64(), 3);
  // ice_wave -> death_wave -> sd: 9 / 4 rounds down to 2, then 2 / 2 is 1; only
  // the divided fields and the two kept ones remain.
  EXPECT_EQ(boost::json::serialize(row(9031).at("power")),
            R"({"damageMinX":2.5E-1,"damageMinY":1,"weaponDamageMultiplier":7E-1})");
  // The id 9049.7 was cut to 9049. The row gets the slow's kind and factor, but no
  // ccDurationSeconds beside its own buffDurationSeconds.
  const auto& slow = row(9049);
  EXPECT_EQ(slow.at("ccKind").as_string(), "slow");
  EXPECT_DOUBLE_EQ(slow.at("ccSlowFactor").as_double(), 0.35);
  EXPECT_FALSE(slow.contains("ccDurationSeconds"));
  // A weapon multiplier written in the row is kept, while 9050, which has only the profile's 0.9,
  // ends at 0.5.
  EXPECT_DOUBLE_EQ(row(9048).at("power").at("weaponDamageMultiplier").as_double(), 2.0);
  EXPECT_DOUBLE_EQ(row(9050).at("power").at("weaponDamageMultiplier").as_double(), 0.5);
  // The rules used while rewriting are not written back.
  const auto& rules = doc.at("globalRules").as_object();
  EXPECT_FALSE(rules.contains("healBase"));
  EXPECT_FALSE(rules.contains("levelScaleFamilies"));
}

TEST(SpellPower, RuneScalingAndDivisors) {
  SpellPowerProfile p;
  // Flat damage is halved, rounded up and never less than 1: 3 gives 1.5 and so 2, and 0 still
  // gives 1.
  for (auto [in, out] : {std::pair{1.0, 1.0}, {3.0, 2.0}, {0.0, 1.0}}) {
    p[P::flatDamageMin] = in;
    EXPECT_EQ(*SpellBalanceDocument::scaleRunePower(p)[P::flatDamageMin], out) << in;
  }
  SpellPowerProfile q;
  q[P::damageMinY] = 9;
  // A divisor of zero returns the profile unchanged, so nothing is divided by it.
  EXPECT_EQ(SpellBalanceDocument::divideProfile(q, 0), q);
  // 9 / 4 is 2.25 and is cut to 2. The X fields keep their fraction, as in the chain above, where
  // 2 / 4 / 2 gives 0.25.
  EXPECT_EQ(*SpellBalanceDocument::divideProfile(q, 4)[P::damageMinY], 2);
  SpellPowerProfile none;
  auto tuned = SpellBalanceDocument::materializeImplicitWeaponMultipliers(9004, none, nullptr);
  // The multiplier was implied by its absence; afterwards it is written out as 1.
  EXPECT_EQ(*tuned[P::weaponDamageMultiplier], 1.0);
  // The whole-number field drops its fraction, and a null counts as not set, so it is not written
  // back.
  EXPECT_EQ(P::fromJson(boost::json::parse(R"({"healBase":2.9,"damageMinX":null})").as_object()).toJsonMap(),
            boost::json::parse(R"({"healBase":2})").as_object());
}

TEST_F(SpellsFixture, LevelScaleFamilies) {
  // Progress is (level - 1) / (max - 1), held at 1 beyond the maximum. A maximum of 1 would make
  // the divisor zero, and the last case fixes the answer at 1.
  EXPECT_EQ(spellLevelScaleProgress(1, 1500), 0);
  EXPECT_EQ(spellLevelScaleProgress(1500, 1500), 1);
  EXPECT_DOUBLE_EQ(spellLevelScaleProgress(750, 1500), 749.0 / 1499.0);
  EXPECT_EQ(spellLevelScaleProgress(3000, 1500), 1);
  EXPECT_EQ(spellLevelScaleProgress(2, 1), 1);

  auto melee = resolveLevelScaleFamily("physicalMelee");
  // For this family the weapon part stays level while the level bonus shrinks to 0.35 at the
  // maximum, so high levels gain less from the bonus than a straight line would give.
  for (int level : {1, 700, 1500}) EXPECT_DOUBLE_EQ(melee.weaponMultiplierFactor(level, 1500), 1.0);
  EXPECT_DOUBLE_EQ(melee.levelBonusFactor(1, 1500), 1.0);
  EXPECT_DOUBLE_EQ(melee.levelBonusFactor(1500, 1500), 0.35);
  EXPECT_DOUBLE_EQ(resolveLevelScaleFamily("deathBurst").weaponMultiplierFactor(1, 1500), 0.22);
  EXPECT_EQ(resolveLevelScaleFamily("sharedMissile"), resolveLevelScaleFamily("iceCc"));
  // An unknown or empty family name falls back to the plain default, which writes no fields at
  // all.
  EXPECT_EQ(resolveLevelScaleFamily("nobody"), SpellLevelScaleFamily{});
  EXPECT_EQ(resolveLevelScaleFamily(""), SpellLevelScaleFamily{});
  EXPECT_TRUE(SpellLevelScaleFamily{}.toJsonMap().empty());
  EXPECT_EQ(resolveLevelScaleFamily("archerRanged").toJsonMap(),
            boost::json::parse(R"({"levelBonusScaleAtMax":0.65})").as_object());
  EXPECT_EQ(levelScaleFamilyForRangedClass("archer"), resolveLevelScaleFamily("archerRanged"));
  // An unknown ranged class falls back to physicalMelee, not to the plain default that an unknown
  // family name gets.
  EXPECT_EQ(levelScaleFamilyForRangedClass("unknown"), resolveLevelScaleFamily("physicalMelee"));

  // Only iceCc is overridden, yet sharedMissile changes with it: the two names lead to one family,
  // so tuning either spell group through iceCc moves both.
  ASSERT_TRUE(loadText(R"({"globalRules":{"levelScaleFamilies":{"iceCc":{"damageCoeffScaleAtMax":0.1}}},"spells":[]})"));
  EXPECT_DOUBLE_EQ(resolveLevelScaleFamily("sharedMissile").damageCoeffScaleAtMax, 0.1);
  EXPECT_THROW(SpellLevelScaleFamily::fromJson(boost::json::parse(R"({"levelBonusScaleAtMax":"x"})").as_object()),
               CatalogFormatError);
}
