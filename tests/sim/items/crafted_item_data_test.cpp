/*
 * Covers the data that a crafted piece carries: its stat roll and skin, its JSON form, its
 * borrowed art and its ring attribute. Roll and skin combine into one percentage, which scales
 * both item stats and the ring's own percentage. The ring result is packed into a negative ability
 * id that can be looked up again without the item. Reading JSON is strict about the name but
 * lenient about the other fields.
 */
#include "sim/protocol/crafted_item_data.h"

#include <gtest/gtest.h>

#include "item_catalogue_fixture.h"

namespace vorthune::items {
namespace {
using test::ItemCatalogueTest;

// The piece has no passives and no look, so tests of roll and skin are not affected by them.
CraftedItemData crafted(int64_t roll, int64_t skin, std::optional<CraftedRingAttribute> ring = std::nullopt) {
  return CraftedItemData{"Made", {}, 0, roll, skin, ring};
}

TEST(CraftedItemData, StatPercentAndRolledStats) {
  // A roll of 0 means unrolled and counts as 100. The skin adds to the roll: 80 with skin 1 gives
  // 85, and 120 with skin 4 gives 150.
  EXPECT_EQ(crafted(0, 0).statPercent(), 100);
  EXPECT_EQ(crafted(120, 4).statPercent(), 150);
  EXPECT_EQ(crafted(80, 1).statPercent(), 85);
  struct Case { int64_t base, roll; int64_t want; };
  // Results are rounded to the nearest whole number: 5 at 110 is 5.5 and gives 6, 7 at 105 is 7.35
  // and gives 7. A base of 1 at 80 stays 1, and a base of 0 stays 0.
  for (auto c : {Case{10, 80, 8}, Case{1, 80, 1}, Case{0, 120, 0}, Case{7, 105, 7}, Case{5, 110, 6},
                 Case{33, 100, 33}}) {
    auto d = crafted(c.roll, 0);
    EXPECT_EQ(CraftedItemData::rolledStat(c.base, &d), c.want) << c.base << " @" << c.roll;
  }
  EXPECT_EQ(CraftedItemData::rolledStat(33, nullptr), 33);
  // The two ends are 80 and 120 percent of the base.
  EXPECT_EQ(CraftedItemData::rollRange(50), (std::pair<int64_t, int64_t>(40, 60)));
  auto r = crafted(110, 0);
  EXPECT_DOUBLE_EQ(CraftedItemData::rolledRate(&r, 2.0), 2.2);
}

TEST(CraftedItemData, JsonOmitsUnsetKeysAndReaderRejectsOutOfRange) {
  EXPECT_EQ(json::serialize(crafted(0, 0).toJson()), R"({"name":"Made"})");
  CraftedItemData full{"Ring", {11, 12}, 9001, 95, 2, CraftedRingAttribute::healingReceived};
  EXPECT_EQ(json::serialize(full.toJson()),
            R"({"name":"Ring","passives":[11,12],"look":9001,"roll":95,"skin":2,"ringAttr":"healingReceived"})");
  EXPECT_EQ(CraftedItemData::fromJson(full.toJson()), full);

  // Without a usable name, or when the value is not an object, there is no item at all.
  EXPECT_FALSE(CraftedItemData::fromJson(*json::parse(R"({"roll": 90})")));
  EXPECT_FALSE(CraftedItemData::fromJson(*json::parse(R"({"name": ""})")));
  EXPECT_FALSE(CraftedItemData::fromJson(*json::parse(R"([1])")));
  // A bad field falls back to its unset value and the item survives. Among the passives 8501, 0
  // and the text are dropped, and 40.7 is cut to 40.
  auto d = CraftedItemData::fromJson(*json::parse(
      R"({"name": "x", "roll": 121, "skin": 5, "look": -4, "ringAttr": "speed", "passives": [8501, 0, "a", 40.7]})"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->roll, 0);
  EXPECT_EQ(d->skin, 0);
  EXPECT_EQ(d->look, 0);
  EXPECT_FALSE(d->ringAttr);
  EXPECT_EQ(d->passives, std::vector<int64_t>{40});
  EXPECT_EQ(CraftedItemData::fromJson(*json::parse(R"({"name": "x", "roll": 79})"))->roll, 0);
}

TEST(CraftedItemData, EqualityFollowsPassiveOrder) {
  CraftedItemData a{"x", {1, 2}, 0, 0, 0, std::nullopt};
  CraftedItemData b{"x", {2, 1}, 0, 0, 0, std::nullopt};
  EXPECT_NE(a, b);
  EXPECT_EQ(a, a.copy());
  // withPassive returns a changed copy; the original still has two passives.
  EXPECT_EQ(a.withPassive(3).passives, (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(a.passives.size(), 2u);
}

TEST(CraftedItemData, ArtComesFromLookUntilTheHookIsInstalled) {
  CraftedItemData look{"x", {}, 9001, 0, 0, std::nullopt};
  CraftedItemData none{"x", {}, 0, 0, 0, std::nullopt};
  EXPECT_EQ(CraftedItemData::artOf(8700, &look), 9001);
  EXPECT_EQ(CraftedItemData::artOf(8700, &none), 8700);
  EXPECT_EQ(CraftedItemData::artOf(8700, nullptr), 8700);
  // Once installed, the hook decides alone: it gets 8700 and returns 8701, and the look 9001 is no
  // longer used.
  CraftedItemData::installOwnedArt([](int64_t id, const CraftedItemData&) { return id + 1; });
  EXPECT_EQ(CraftedItemData::artOf(8700, &look), 8701);
  // The hook is static, so it must be removed or later tests would see altered art.
  CraftedItemData::installOwnedArt(nullptr);
}

TEST(CraftedRingAttributes, BasePercentsInterpolate) {
  using A = CraftedRingAttribute;
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentFor(A::attackSpeed, 0, 1), 2.0);
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentFor(A::attackSpeed, 20, 8), 40.0);
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentFor(A::attackSpeed, 10, 8), 25.0);
  // Values outside the table are held at its ends: 0, 0 equals 0, 1, and 25, 11 equals 20, 8.
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentFor(A::attackSpeed, 0, 0), 2.0);
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentFor(A::attackSpeed, 25, 11), 40.0);
}

TEST_F(ItemCatalogueTest, RingAbilityIdsEncodeAndDecode) {
  auto best = crafted(120, 4, CraftedRingAttribute::attackSpeed);
  // The base of 40 is scaled by the piece's 150 percent to 60.
  EXPECT_DOUBLE_EQ(CraftedRingAttributes::percentOf(&best, 20, 1006), 60.0);
  // The id holds hundredths of a percent below a base for each attribute: 60 becomes 6000, giving
  // -606000. In the same way -610250 is 2.5 percent of the attribute based at -610000.
  EXPECT_EQ(CraftedRingAttributes::abilityIdOf(&best, 20, 1006), -606000);
  const auto* a = CraftedRingAttributes::abilityOf(&best, 20, 1006);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, CraftedRingAttributes::lookup(-606000));  // one cached ability
  EXPECT_EQ(a->lines, std::vector<std::string>{"+60% attack speed"});

  const auto* cdr = CraftedRingAttributes::lookup(-610250);
  ASSERT_TRUE(cdr);
  EXPECT_EQ(cdr->attribute, CraftedRingAttribute::cooldownReduction);
  EXPECT_DOUBLE_EQ(cdr->cooldownReductionPercent, 2.5);
  EXPECT_EQ(cdr->text, "+2.5% cooldown reduction to all spells");
  // An id with a zero percentage is no ability. INT64_MIN is included because its negation does
  // not fit in 64 bits.
  for (int64_t id : {int64_t(-600000), int64_t(-620000), int64_t(-630001), int64_t(5), INT64_MIN})
    EXPECT_FALSE(CraftedRingAttributes::lookup(id)) << id;

  auto plain = crafted(0, 0);
  EXPECT_EQ(CraftedRingAttributes::percentOf(&plain, 20, 1006), 0);
  EXPECT_FALSE(CraftedRingAttributes::abilityIdOf(&plain, 20, 1006));
}

}  // namespace
}  // namespace vorthune::items
