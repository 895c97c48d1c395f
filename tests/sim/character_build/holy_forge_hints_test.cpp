// The crucible's hints: what an offering that forms no recipe could become,
// in the order closest to working, and how many units of a stack to offer.
#include <gtest/gtest.h>

#include "build_fixture.h"
#include "sim/character_build/holy_forge_hints.h"

namespace vorthune::build_test::hints_test {
namespace {

// Gems, soul shards and crystals at their fixed ids; a unique armour of
// group 3, a plain one of group 2, a wand whose element rolls when made,
// two runes, a life ring and two relics bound into one sigil.
constexpr const char* kHintItems = R"({"items": [
  {"id": 8504, "name": "Gem A", "kind": "generic", "stackSize": 100},
  {"id": 8505, "name": "Gem B", "kind": "generic", "stackSize": 100},
  {"id": 8536, "name": "Soul Shard", "kind": "generic", "stackSize": 100},
  {"id": 9600, "name": "Blood Shard I", "kind": "generic", "stackSize": 100},
  {"id": 523, "name": "Life Ring", "kind": "ring", "wearDurationSeconds": 600},
  {"id": 700, "name": "Oath Mail", "kind": "armor", "group": 3, "unique": true, "armorSubclass": "armor"},
  {"id": 520, "name": "Forged Mail", "kind": "armor", "group": 2, "armorSubclass": "armor"},
  {"id": 540, "name": "Storm Wand", "kind": "weapon", "group": 2, "weaponFamily": "wand", "manaPerShot": 2,
   "usesWeaponSheet": true},
  {"id": 10041, "name": "Blood Rune", "kind": "rune", "attackElement": "blood", "stackSize": 1000},
  {"id": 10042, "name": "Fire Rune", "kind": "rune", "attackElement": "fire", "stackSize": 1000},
  {"id": 600, "name": "Bone Relic", "kind": "generic", "stackSize": 100},
  {"id": 601, "name": "Ash Relic", "kind": "generic", "stackSize": 100},
  {"id": 610, "name": "Bone Sigil", "kind": "generic",
   "sigilRecipe": {"inputs": [{"itemId": 600, "count": 3}, {"itemId": 601, "count": 1}]}}
]})";

constexpr int64_t kSoulGem = HolyForgeRecipes::kSoulGem, kBlessedGem = HolyForgeRecipes::kBlessedGem;
using H = HolyForgeRecipeId;

ForgeIngredient ing(int64_t row, int64_t classId, int64_t count = 1, int64_t level = 0) {
  return forgeIngredient(row, classId, count, level);
}

std::vector<H> recipesOf(const std::vector<RiteHint>& hints) {
  std::vector<H> out;
  for (const RiteHint& h : hints) out.push_back(h.recipe);
  return out;
}

class HolyForgeHintsTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    ItemBalanceData::ingestDecoded(*json::parse(kHintItems));
  }
};

TEST_F(HolyForgeHintsTest, NoHintsForNothingTooMuchOrARecipe) {
  EXPECT_TRUE(HolyForgeHints::forOffering({}).empty());
  std::vector<ForgeIngredient> thirteen;
  for (int64_t r = 0; r < 13; ++r) thirteen.push_back(ing(r, kSoulGem));
  EXPECT_TRUE(HolyForgeHints::forOffering(thirteen).empty());
  // A unique +12 of group 3 with 9 of each gem is a soul tempering.
  const std::vector<ForgeIngredient> recipe{ing(0, 700, 1, 12), ing(1, kSoulGem, 9), ing(2, kBlessedGem, 9)};
  ASSERT_TRUE(HolyForgeCrucible::match(recipe));
  EXPECT_TRUE(HolyForgeHints::forOffering(recipe).empty());
}

TEST_F(HolyForgeHintsTest, GemsAloneAskForAPieceClosestRecipeFirst) {
  const std::vector<RiteHint> hints = HolyForgeHints::forOffering({ing(0, kSoulGem, 4)});
  // Attunement 43, soul tempering 32, tempering and reforge 21 each: the
  // two ties keep their table order and the third is soul tempering.
  EXPECT_EQ(recipesOf(hints), (std::vector<H>{H::tempering, H::reforge, H::soulTempering}));
  ASSERT_EQ(hints.size(), 3u);
  EXPECT_EQ(hints[0].score(), 21);
  EXPECT_EQ(hints[2].score(), 32);
  const RiteRequirement& piece = hints[0].requirements.at(0);
  EXPECT_EQ(piece.material, RiteMaterial::piece);
  EXPECT_EQ(piece.piece, RitePiece::temperableGear);
  // The gems' amount hangs on the piece: needed 0, what is offered.
  EXPECT_EQ(hints[0].requirements.at(1).needed, 0);
  EXPECT_EQ(hints[0].requirements.at(1).have, 4);
  EXPECT_TRUE(hints[0].strays.empty());
}

TEST_F(HolyForgeHintsTest, AUniquePieceOneGemShortOfSoulTempering) {
  const std::vector<RiteHint> hints =
      HolyForgeHints::forOffering({ing(0, 700, 1, 12), ing(1, kSoulGem, 9), ing(2, kBlessedGem, 8)});
  // Soul reforge and soul socket do not touch gems; a unique piece without
  // an open socket takes no shard: only soul tempering is left.
  ASSERT_EQ(recipesOf(hints), (std::vector<H>{H::soulTempering}));
  const auto& q = hints[0].requirements;
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].material, RiteMaterial::blessedGem);
  EXPECT_FALSE(q[0].met());
  EXPECT_EQ(q[0].have, 8);
  EXPECT_EQ(q[0].needed, 9);
  EXPECT_EQ(q[1].material, RiteMaterial::soulGem);
  EXPECT_TRUE(q[1].met());
  EXPECT_TRUE(hints[0].problems.empty());
  // One more blessed gem is what to offer; the met soul gem needs none.
  const std::vector<ForgeIngredient> offered{ing(0, 700, 1, 12), ing(1, kSoulGem, 9), ing(2, kBlessedGem, 8)};
  EXPECT_EQ(HolyForgeHints::suggestedCount(hints, kBlessedGem, offered), 1);
  EXPECT_EQ(HolyForgeHints::suggestedCount(hints, kSoulGem, offered), std::nullopt);
}

TEST_F(HolyForgeHintsTest, WhatStandsInTheWay) {
  struct Case {
    const char* what;
    std::vector<ForgeIngredient> offering;
    H recipe;
    RiteProblem problem;
  };
  ForgeIngredient worn = ing(0, 523);
  worn.wearRemainingSeconds = 120;
  const Case cases[] = {
      {"two pieces with gems", {ing(0, 520, 1, 3), ing(1, 540), ing(2, kSoulGem, 2)}, H::reforge,
       RiteProblem::tooManyPieces},
      {"a +3 piece with gems", {ing(0, 520, 1, 3), ing(1, kSoulGem, 5)}, H::tempering, RiteProblem::levelOutOfRange},
      {"runes of two elements", {ing(0, 540), ing(1, 10041, 2), ing(2, 10042, 2)}, H::elementalAttunement,
       RiteProblem::mixedElements},
      {"a worn life ring", {worn, ing(1, 523)}, H::lifeRingFusion, RiteProblem::wornRing},
  };
  for (const Case& c : cases) {
    const std::vector<RiteHint> hints = HolyForgeHints::forOffering(c.offering);
    const auto it = std::find_if(hints.begin(), hints.end(), [&](const RiteHint& h) { return h.recipe == c.recipe; });
    ASSERT_NE(it, hints.end()) << c.what;
    EXPECT_TRUE(it->problems.count(c.problem)) << c.what;
    EXPECT_GE(it->score(), 1000) << c.what;
  }
  // Every gear hint of two pieces carries the problem.
  for (const RiteHint& h : HolyForgeHints::forOffering({ing(0, 520, 1, 3), ing(1, 540), ing(2, kSoulGem, 2)}))
    EXPECT_TRUE(h.problems.count(RiteProblem::tooManyPieces)) << holyForgeRecipeName(h.recipe);
  // Mixed runes name no element.
  for (const RiteHint& h : HolyForgeHints::forOffering({ing(0, 540), ing(1, 10041, 2), ing(2, 10042, 2)}))
    for (const RiteRequirement& q : h.requirements)
      if (q.material == RiteMaterial::rune) {
        EXPECT_FALSE(q.element.has_value());
      }
}

TEST_F(HolyForgeHintsTest, RelicsSuggestTheirSigilAndNameTheStrays) {
  const std::vector<RiteHint> hints = HolyForgeHints::forOffering({ing(0, 600, 2), ing(1, kSoulGem, 3)});
  ASSERT_FALSE(hints.empty());
  EXPECT_EQ(hints[0].recipe, H::sigilBinding);
  EXPECT_EQ(hints[0].resultClassId, 610);
  ASSERT_EQ(hints[0].requirements.size(), 2u);
  EXPECT_EQ(hints[0].requirements[0].labelClassId, 600);
  EXPECT_EQ(hints[0].requirements[0].have, 2);
  EXPECT_EQ(hints[0].requirements[0].needed, 3);
  EXPECT_EQ(hints[0].requirements[1].have, 0);
  EXPECT_EQ(hints[0].strays, (std::vector<int64_t>{1}));  // the gems' row
  // Offered relics leave no room for the piece-missing hints.
  for (const RiteHint& h : hints) EXPECT_NE(h.recipe, H::tempering);
  EXPECT_EQ(HolyForgeHints::suggestedCount(hints, 600, {ing(0, 600, 2)}), 1);
  EXPECT_EQ(HolyForgeHints::suggestedCount(hints, 601, {ing(0, 600, 2)}), 1);
}

TEST_F(HolyForgeHintsTest, SuggestedCountIsTheFirstShortfall) {
  RiteHint tempering;
  tempering.recipe = H::tempering;
  RiteRequirement gems;
  gems.material = RiteMaterial::anyGem;
  gems.needed = 12;
  tempering.requirements.push_back(gems);
  const std::vector<ForgeIngredient> offered{ing(0, 520, 1, 12), ing(1, kSoulGem, 5)};
  EXPECT_EQ(HolyForgeHints::suggestedCount({tempering}, kSoulGem, offered), 7);
  EXPECT_EQ(HolyForgeHints::suggestedCount({tempering}, kBlessedGem, offered), 7);
  EXPECT_EQ(HolyForgeHints::suggestedCount({tempering}, 8536, offered), std::nullopt);
  // Enough offered, or more: nothing to suggest.
  EXPECT_EQ(HolyForgeHints::suggestedCount({tempering}, kSoulGem, {ing(1, kSoulGem, 12)}), std::nullopt);
  EXPECT_EQ(HolyForgeHints::suggestedCount({tempering}, kSoulGem, {ing(1, kSoulGem, 20)}), std::nullopt);
}

}  // namespace
}  // namespace vorthune::build_test::hints_test
