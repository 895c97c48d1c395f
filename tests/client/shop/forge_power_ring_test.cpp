// The forge's strength ring: which tier an offering's mineral stands for,
// how far the offering covers the forging, and how the eight runes light.
#include <gtest/gtest.h>

#include "components/ui/forge/forge_power_ring.h"
#include "platform/testing/tester.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"

namespace vorthune::forge_power_ring_test {
namespace {

// The base sword's first material at group 1, as the ASSERT in the last test confirms; that test
// also takes the id after it as a second kind of mineral.
constexpr int64_t kCopper = 10021;

InsertionOrderedMap<int64_t, int64_t> offering(std::initializer_list<std::pair<int64_t, int64_t>> rows) {
  InsertionOrderedMap<int64_t, int64_t> out;
  for (const auto& [id, n] : rows) out.set(id, n);
  return out;
}

TEST(ForgePowerRing, RunesLightUpToTheTierAndTheLastByTheFill) {
  struct Case {
    int64_t group;
    double fill;
    std::array<double, 8> lit;
    double progress;
  };
  // Runes below the tier burn full, the tier's own rune burns by the fill, and later ones stay
  // dark. Group 3 at fill 0.5 lights 1, 1, 0.5, so progress is 2 + 0.5 = 2.5. Group 0 stays at 0
  // even with a full fill.
  for (const Case& c : {Case{0, 1.0, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
                        Case{3, 0.5, {1, 1, 0.5, 0, 0, 0, 0, 0}, 2.5},
                        Case{8, 1.0, {1, 1, 1, 1, 1, 1, 1, 1}, 8},
                        Case{1, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}, 0}}) {
    SCOPED_TRACE(c.group);
    const ForgePower p{c.group, 1, c.fill};
    for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(p.litShare(i), c.lit[size_t(i)]) << "rune " << i;
    EXPECT_DOUBLE_EQ(p.progress(), c.progress);
  }
  // Tiers share a colour in pairs, so the colour changes at 3, 5 and 7.
  const std::pair<int64_t, uint32_t> bands[] = {{1, 0xFFFF8A3D}, {2, 0xFFFF8A3D}, {3, 0xFFFFD98A}, {4, 0xFFFFD98A},
                                                {5, 0xFF9FD8FF}, {6, 0xFF9FD8FF}, {7, 0xFFC79BFF}, {8, 0xFFC79BFF}};
  for (auto [g, colour] : bands) EXPECT_EQ(ForgePowerRing::stepColor(g).value, colour) << "group " << g;
}

// For the blind the ring is "Forge strength", its value the tier of 8:
// no tier reads 0 of 8, a group past the ring's eight still reads 8.
TEST(ForgePowerRing, IsNamedForgeStrengthWithItsTierOfEight) {
  for (const auto& [group, value] :
       {std::pair<int64_t, const char*>{0, "0 of 8"}, {3, "3 of 8"}, {8, "8 of 8"}, {11, "8 of 8"}}) {
    SCOPED_TRACE(group);
    engine::testing::Tester t;
    t.mount(engine::ui::center(
        ForgePowerRing::view(ForgePower{group, 1, 0.5}, ForgePowerRing::kSize, engine::ui::emptyBox())));
    t.pump();
    const auto finder = engine::testing::find::text("Forge strength");
    ASSERT_TRUE(t.exists(finder));
    // The cast gives null if the label was matched on another kind of view, so the ASSERT must
    // come before the value is read.
    const auto* s = dynamic_cast<const engine::ui::Semantics*>(&t.find(finder).view());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->value, value);
    const engine::ui::Rect r = t.rectOf(finder);
    EXPECT_DOUBLE_EQ(r.width(), ForgePowerRing::kSize);
  }
}

// The fill is the worst-covered material; more than asked counts as all.
TEST(ForgePowerRing, TheFillIsTheLeastCoveredMaterial) {
  const ForgeCraftClass& sword = *ForgeCraftClass::byKey("sword");
  const ForgeCost need = ForgeCrafting::baseCraftCost(sword, 1, std::nullopt);
  // Stops here if copper is not in the cost, since the lookup of kCopper below is dereferenced
  // unchecked.
  ASSERT_EQ(need.materials.begin().key(), kCopper);
  InsertionOrderedMap<int64_t, int64_t> all;
  // Offers exactly what is asked, so each material is covered in full.
  for (const auto& [id, n] : need.materials) all.set(id, n);
  ForgePower p = ForgePower::of(sword, all, need);
  EXPECT_EQ(p.gearGroup, 1);
  EXPECT_EQ(p.minerals, 1);
  EXPECT_DOUBLE_EQ(p.fill, 1.0);

  // Copper at three times its need must not make up for the material set to 0 below.
  all.set(kCopper, *need.materials.find(kCopper) * 3);
  int64_t last = 0;
  // Leaves the id of the cost's final material, which must not be copper or the surplus would be
  // overwritten.
  for (const auto& [id, n] : need.materials) last = id;
  all.set(last, 0);
  p = ForgePower::of(sword, all, need);
  EXPECT_DOUBLE_EQ(p.fill, 0.0) << "a material left out leaves the last rune dark";

  // Both ids count as minerals, so the group falls to 0 and progress with it, whatever the fill.
  p = ForgePower::of(sword, offering({{kCopper, 1}, {kCopper + 1, 1}}), need);
  EXPECT_EQ(p.gearGroup, 0) << "two kinds of mineral name no tier";
  EXPECT_EQ(p.minerals, 2);
  EXPECT_DOUBLE_EQ(p.progress(), 0);
}

}  // namespace
}  // namespace vorthune::forge_power_ring_test
