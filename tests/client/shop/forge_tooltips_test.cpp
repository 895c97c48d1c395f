// The high forge's tile tooltips, headless: what each satchel tile and
// crucible slot says after its 500 ms wait, and a long press that opens the
// tooltip only where it holds nothing else.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "client/shop/high_forge_world.h"
#include "components/ui/forge/forge_tooltips.h"
#include "l10n/l10n.h"

namespace vorthune::forge_tooltips_test {
namespace {

using engine::ui::Offset;
using high_forge_panel_test::ForgeWorld;
namespace find = engine::testing::find;

std::optional<std::string> tooltipShown(ForgeWorld& f) {
  if (!f.t.exists(find::byKey("tooltip"))) return std::nullopt;
  return f.t.textOf(find::byKey("tooltip"));
}

// Row 0 a sword, row 1 five Copper Ore, row 2 a sword; the ore stack and
// then the first sword lie in the crucible.
struct OfferedWorld : ForgeWorld {
  // Offered through the draft: a press would keep a tile's tooltip shut
  // until the pointer left it.
  OfferedWorld() : ForgeWorld(1) {
    EXPECT_FALSE(highForgeDraft().offering.offerStack(hero.bag, 1));
    EXPECT_FALSE(highForgeDraft().offering.toggle(hero.bag, 0));
    redraw();
    EXPECT_EQ(count(), "2 / 12");
  }
  std::string sword = ItemDisplay::nameForId(items_test::kSword);
  std::string ore = ItemDisplay::nameForId(high_forge_panel_test::kCopper);
};

TEST(ForgeTooltipTest, TilesNameTheirItemAndWhatTheirGesturesDo) {
  OfferedWorld f;
  struct Case {
    const char* key;
    std::optional<std::string> says;
  };
  const std::vector<Case> cases{
      {"holy-forge-bag-0", f.sword},
      {"holy-forge-bag-1", f.ore + " \u00b7 hold for the whole stack \u00b7 drag for an amount"},
      {"holy-forge-slot-0", "Return one " + f.ore + " \u00b7 hold for all \u00b7 drag for an amount"},
      {"holy-forge-slot-1", "Return " + f.sword + " to satchel"},
      {"holy-forge-bag-5", std::nullopt},  // an empty cell says nothing
      {"holy-forge-slot-2", std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    f.t.hover(f.t.centerOf(find::byKey(k.key)));
    f.t.pump(engine::milliseconds(ForgeTooltips::kWaitMs - 1));
    EXPECT_FALSE(tooltipShown(f)) << "it waits its 500 ms";
    f.t.pump(engine::milliseconds(1));
    EXPECT_EQ(tooltipShown(f), k.says);
    if (k.key == std::string("holy-forge-slot-0")) f.shot("high_forge_slot_tooltip.png");
    f.t.hover({2, 2});
    f.t.pump();
    EXPECT_FALSE(tooltipShown(f)) << "it goes when the pointer leaves";
  }
}

// A long press holds the whole where there is a whole to hold; elsewhere it
// opens the tooltip and takes or gives back nothing.
TEST(ForgeTooltipTest, ALongPressOpensTheTooltipOnlyWhereItHoldsNothing) {
  OfferedWorld f;
  struct Case {
    const char* key;
    std::optional<std::string> says;
    const char* count;
  };
  const std::vector<Case> cases{
      {"holy-forge-bag-2", f.sword, "2 / 12"},                             // a single sword offers nothing
      {"holy-forge-slot-1", "Return " + f.sword + " to satchel", "2 / 12"},  // nor comes back
      {"holy-forge-slot-0", std::nullopt, "1 / 12"},                       // the ore stack comes back whole
      {"holy-forge-bag-1", std::nullopt, "2 / 12"},                        // and goes in whole again
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.key);
    f.t.longPress(find::byKey(k.key));
    f.t.pump();
    EXPECT_EQ(tooltipShown(f), k.says);
    EXPECT_EQ(f.count(), k.count);
    // Opened by a press, it goes by itself.
    f.t.pump(engine::milliseconds(1600));
    EXPECT_FALSE(tooltipShown(f));
  }
  EXPECT_TRUE(f.sent.empty());
}

TEST(ForgeTooltipTest, TheTextsFollowTheLanguage) {
  ForgeWorld f;
  const ItemPtr ore = f.hero.bag.items[1];
  const std::string name = ItemDisplay::nameForId(high_forge_panel_test::kCopper);
  L10n::install("de", {{"Return {name} to satchel", "{name} in den Ranzen zur\u00fccklegen"},
                       {"{name} \u00b7 hold for the whole stack \u00b7 drag for an amount",
                        "{name} \u00b7 halten f\u00fcr den ganzen Stapel \u00b7 ziehen f\u00fcr eine Menge"}});
  EXPECT_EQ(ForgeTooltips::crucibleSlot(*ore, 1), name + " in den Ranzen zur\u00fccklegen");
  EXPECT_EQ(ForgeTooltips::satchel(*ore, true),
            name + " \u00b7 halten f\u00fcr den ganzen Stapel \u00b7 ziehen f\u00fcr eine Menge");
  EXPECT_EQ(ForgeTooltips::satchel(*ore, false), name);
  L10n::install("en", {});
}

}  // namespace
}  // namespace vorthune::forge_tooltips_test
