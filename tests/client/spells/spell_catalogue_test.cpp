// The spell catalogue: built-in rows, the balance overlay, the spellbook
// order, unlocks, visibility and the spellbook texts.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/named_spells.h"
#include "components/game/spells/spell_casts.h"
#include <boost/json.hpp>

#include "sim/content/bundle_support.h"
#include "spell_fixture.h"
#include "support/enum_names.h"

using namespace vorthune;
using namespace vorthune::spell_test;

namespace {

std::vector<int64_t> idsOf(const std::vector<const SpellDef*>& spells) {
  std::vector<int64_t> out;
  for (const SpellDef* s : spells) out.push_back(s->id);
  return out;
}

// Every row the game ships repeats the client's built-in numbers, which the
// action bar and the spellbook show before the world answers: a row that
// drifted would let the bar promise what the world refuses.
TEST_F(SpellFixture, TheShippedRowsRepeatTheBuiltInNumbers) {
  const auto text = content_test::readRepoFile("assets/import/spells.json");
  ASSERT_TRUE(text);
  const boost::json::value doc = boost::json::parse(*text);
  const auto& rows = doc.as_object().at("spells").as_array();
  ASSERT_GE(rows.size(), 22u);
  for (const auto& v : rows) {
    const auto& row = v.as_object();
    const int64_t id = row.at("id").to_number<int64_t>();
    SCOPED_TRACE(id);
    const SpellDef* built = Spells::def(id);
    ASSERT_NE(built, nullptr);
    const auto number = [&](const char* key) { return row.at(key).to_number<double>(); };
    EXPECT_EQ(number("manaCost"), double(built->manaCost));
    EXPECT_EQ(number("cooldownSeconds"), built->cooldownSeconds);
    EXPECT_EQ(number("range"), double(built->range));
    // The four waves carry the world's reach of a wave (7 tiles), which the
    // client's wave draws by its own rule; every other area is the client's.
    const bool wave = id == 9026 || id == 9028 || id == 9029 || id == 9030;
    EXPECT_EQ(row.contains("areaRadius") ? number("areaRadius") : 0.0, wave ? 7.0 : double(built->areaRadius));
    EXPECT_EQ(number("unlockLevel"), double(Spells::unlockLevelFor(id)));
    if (row.contains("buffDurationSeconds")) {
      EXPECT_EQ(number("buffDurationSeconds"), built->buffDurationSeconds);
    }
  }
}

TEST_F(SpellFixture, BeforeTheImportEveryLookupAnswersTheBuiltInRow) {
  EXPECT_EQ(Spells::builtIn().size(), 71u);
  EXPECT_EQ(Spells::def(9027), nullptr);
  EXPECT_EQ(Spells::def(12345), nullptr);
  EXPECT_THROW(Spells::_spell(12345), std::out_of_range);
  const SpellDef& hmm = Spells::heavyMagicMissile();
  EXPECT_EQ(hmm.name, "Heavy Magic Missile");
  EXPECT_EQ(hmm.manaCost, 8);
  EXPECT_TRUE(hmm.needsTarget);
  EXPECT_EQ(Spells::_spell(9047).lightRadius, 9);
  EXPECT_EQ(Spells::_spell(9049).range, 5);
  EXPECT_EQ(Spells::unlockLevelFor(9026), 50);
  EXPECT_EQ(Spells::unlockLevelFor(9057), 1);  // monster breath: no unlock level
  const auto all = Spells::all();
  ASSERT_EQ(all.size(), 64u);
  EXPECT_EQ(all.front()->id, 9001);
  EXPECT_EQ(all.back()->id, 9060);
  for (int64_t monsterOnly : {9057, 9063, 9064, 9065, 9066, 9067, 9068})
    EXPECT_EQ(std::count(Spells::displayOrder().begin(), Spells::displayOrder().end(), monsterOnly), 0);
}

TEST_F(SpellFixture, BalanceEntryReplacesNumbersWithItsOwnDefaultsAndKeepsIdentity) {
  SpellBalanceData::loadFromJsonString(R"({"spells": [
      {"id": 9001, "manaCost": 33},
      {"id": 9008, "manaCost": 41, "unlockLevel": 3},
      {"id": 9500, "manaCost": 1}]})");
  Spells::applyBalanceImports();
  const SpellDef& lh = *Spells::def(9001);
  EXPECT_EQ(lh.manaCost, 33);
  EXPECT_EQ(lh.cooldownSeconds, 2);
  EXPECT_EQ(lh.range, 7);
  EXPECT_EQ(lh.name, "Light Healing");
  EXPECT_EQ(lh.spriteAsset, "spells/spell_light_healing.png");
  EXPECT_EQ(lh.kind, SpellKind::heal);
  // Every other number is the balance default 0, whatever the built-in row had.
  SpellDef expected;
  expected.id = 9001;
  expected.name = "Light Healing";
  expected.manaCost = 33;
  expected.spriteAsset = "spells/spell_light_healing.png";
  expected.kind = SpellKind::heal;
  expected.cooldownSeconds = 2;
  expected.range = 7;
  expected.needsTarget = Spells::builtIn().at(9001)->needsTarget;
  EXPECT_EQ(lh, expected);
  // Chain lightning loses its built-in radius, jumps and cooldown: an absent
  // key means the balance default, not the built-in value.
  const SpellDef& cl = *Spells::def(9008);
  EXPECT_EQ(cl.areaRadius, 0);
  EXPECT_EQ(cl.chainJumps, 0);
  EXPECT_EQ(cl.cooldownSeconds, 2);
  EXPECT_TRUE(cl.needsTarget);
  EXPECT_EQ(Spells::unlockLevelFor(9008), 3);
  EXPECT_EQ(Spells::unlockLevelFor(9002), 5);  // no entry: the built-in level
  // Unknown ids are not added, and the untouched rows stay built in.
  EXPECT_EQ(Spells::def(9500), nullptr);
  EXPECT_EQ(*Spells::def(9002), *Spells::builtIn().at(9002));
  EXPECT_EQ(Spells::all().size(), 64u);
  // A reload rebuilds from the data of that moment.
  SpellBalanceData::reset();
  Spells::applyBalanceImports();
  EXPECT_EQ(Spells::def(9001)->manaCost, 20);
}

TEST_F(SpellFixture, EnableAllShowsEveryCatalogueSpellButTheClasslessFour) {
  hero->heroLevel = 1;
  hero->classId = "none";
  hero->enableAll = true;
  const auto shown = idsOf(Spells::visibleForCharacter(*hero));
  std::vector<int64_t> expected;
  for (int64_t id : Spells::displayOrder())
    if (id != 9039 && id != 9041 && id != 9019 && id != 9025) expected.push_back(id);
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(Spells::isAvailableForCharacter(*hero, 9041));
  EXPECT_EQ(idsOf(Spells::visibleFor(true)), expected);
  // Without the switch and without a character only the common spells show.
  EXPECT_EQ(idsOf(Spells::visibleFor(false)), (std::vector<int64_t>{9001, 9007, 9047}));
}

TEST_F(SpellFixture, UnlockLevelAndStoryGateHideSpellsTheClassMayUse) {
  hero->heroLevel = 4;
  EXPECT_TRUE(Spells::isVisibleForCharacter(*hero, 9002));
  EXPECT_FALSE(Spells::isUnlockedAtLevel(*hero, 9002));
  auto ids = idsOf(Spells::visibleForCharacter(*hero));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 9002), 0);
  hero->heroLevel = 5;
  ids = idsOf(Spells::visibleForCharacter(*hero));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 9002), 1);

  hero->classId = "necromancer";
  hero->flags.insert("consume_soul_first_victim");
  EXPECT_FALSE(Spells::isVisibleForCharacter(*hero, 9059));
  hero->captured = 1148;
  EXPECT_TRUE(Spells::isVisibleForCharacter(*hero, 9059));
}

TEST(SpellTexts, DescriptionsInsertWholeSecondsAndFallBackToTheKind) {
  resetSpellState();
  EXPECT_EQ(Spells::_playerDescription(Spells::groundSlam()),
            "Slam the ground, pull foes toward you, and slow them by 50% for 1 seconds.");
  EXPECT_EQ(Spells::_playerDescription(Spells::hailstorm()),
            "Create a hailstorm that freezes enemies for 6 seconds.");
  EXPECT_EQ(Spells::_playerDescription(Spells::lightHealing()), "Restore health.");
  EXPECT_EQ(Spells::_playerDescription(Spells::_spell(9020)), "Attack an area.");
  EXPECT_EQ(toString(SpellKind::attackChain), "SpellKind.attackChain");
  EXPECT_EQ(spellKindLabel(SpellKind::eot), "Effect over time");
  EXPECT_TRUE(Spells::isOffensive(Spells::lifeDrain()));
  EXPECT_FALSE(Spells::isOffensive(Spells::magicShield()));
}

}  // namespace

namespace vorthune {
namespace {

TEST_F(SpellFixture, TheShieldShowsUnderTheVariantTheTreeTaught) {
  auto loadoutWith = [](std::initializer_list<std::pair<SkillStat, double>> values) {
    std::array<double, kSkillStatCount> v{};
    for (const auto& [stat, value] : values) v[size_t(stat)] = value;
    return std::make_shared<const SkillLoadout>(v, std::vector<AbilityRef>{});
  };
  struct Case {
    std::shared_ptr<const SkillLoadout> loadout;
    const char* name;
    const char* sprite;
  };
  const Case cases[] = {
      {nullptr, "Magic Shield", "spells/spell_magic_shield.png"},
      {loadoutWith({{SkillStat::iceShield, 1}}), "Ice Shield", "spells/spell_ice_shield.png"},
      {loadoutWith({{SkillStat::barkSkin, 1}}), "Tree Bark Skin", "spells/spell_tree_bark_skin.png"},
      {loadoutWith({{SkillStat::iceShield, 1}, {SkillStat::barkSkin, 1}}), "Ice Shield", "spells/spell_ice_shield.png"},
      {loadoutWith({{SkillStat::iceShield, 0.5}}), "Magic Shield", "spells/spell_magic_shield.png"},
  };
  for (const Case& c : cases) {
    hero->loadout = c.loadout;
    const SpellDef shown = Spells::presentedFor(*hero, Spells::magicShield());
    EXPECT_EQ(shown.name, c.name);
    EXPECT_EQ(shown.spriteAsset, c.sprite);
    EXPECT_EQ(shown.id, Spells::magicShield().id);
    EXPECT_EQ(shown.manaCost, Spells::magicShield().manaCost) << "only the name and picture change";
  }
  hero->loadout = loadoutWith({{SkillStat::iceShield, 1}});
  EXPECT_EQ(Spells::presentedFor(*hero, Spells::stalk()), Spells::stalk()) << "other spells pass unchanged";
}

}  // namespace
}  // namespace vorthune
