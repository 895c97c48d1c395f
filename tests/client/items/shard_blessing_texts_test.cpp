// The shard texts: blessings of a shard in the bag and in sockets, the
// crucible's preview and the refused-binding messages.
#include <gtest/gtest.h>

#include "components/game/items/shard_blessing_texts.h"
#include "imports/item_balance.h"

namespace vorthune {
namespace {

using D = ShardPassiveDisplay;

// Checks texts built from shard ids, tiers and gold amounts against their exact wording.
// ShardPassiveCopy::linesFor takes the socket contents, a class id and an item kind and returns
// display lines, while ShardForgeUi builds the forge's previews and messages. Sockets and bag take
// different paths: a shard in a socket yields the blessing for the host's kind, a loose shard
// yields both.
TEST(ShardBlessingTexts, BlessingsInSocketsAndInTheBag) {
  EXPECT_EQ(ShardPassiveCopy::linesFor({9602}, 100, ItemKind::weapon),
            (std::vector<D>{{"Awakened shard", "Crimson Thirst III", "The shard drinks every wound. +2.3% life steal."}}));
  // No sockets and no kind: the class id 9610 is itself the shard, so its weapon and armor
  // blessings are both listed.
  EXPECT_EQ(ShardPassiveCopy::linesFor({}, 9610, std::nullopt),
            (std::vector<D>{{"Weapon blessing", "Stormbrand II", "Thunder waits in every strike. 16% chance to stun on hit."},
                            {"Armor blessing", "Stormhide II", "The charge finds no path. +5% lightning resistance."}}));
  // Lines keep the socket order. 9599 stands for a socket without a shard and still yields a line.
  EXPECT_EQ(ShardPassiveCopy::linesFor({9599, 9606}, 200, ItemKind::helmet),
            (std::vector<D>{{"Open socket", "Unbound Socket",
                             "A hollow in the soul of the item. Bind an elemental shard here at the Holy Forge."},
                            {"Awakened shard", "Winter Aegis I", "Cold breaks on this ward. +3% ice resistance."}}));
  // Ice tier II slows less than tier I; cluster shards carry no blessing.
  EXPECT_EQ(ShardPassiveCopy::weaponBlessing(9607, true)->text,
            "Frost clings to the wound. 5% slow on hit for 2 seconds.");
  EXPECT_TRUE(ShardPassiveCopy::linesFor({9620}, 100, ItemKind::weapon).empty());
  EXPECT_TRUE(ShardPassiveCopy::linesFor({9602}, 300, ItemKind::ring).empty()) << "a ring shows no sockets";
  // The next check needs an id without a table entry, so the test stops here if 123456 ever gains
  // one.
  ASSERT_FALSE(ItemBalanceData::entryFor(123456));
  EXPECT_TRUE(ShardForgeUi::passiveLinesFor({9602}, 123456).empty()) << "a class the item table lacks";
}

TEST(ShardBlessingTexts, PreviewAndMessages) {
  EXPECT_EQ(ShardForgeUi::effectPreviewForShardId(9612), "+10.0% healing received");
  EXPECT_EQ(ShardForgeUi::effectPreviewForShardId(9600), "+1.0% life steal");
  EXPECT_EQ(ShardForgeUi::effectPreviewForShardId(9599), "Unavailable");
  // Whole values lose their decimals here, unlike the preview above, which writes "+10.0%".
  EXPECT_EQ(ShardPassiveCopy::pct(3), "3");
  EXPECT_EQ(ShardPassiveCopy::pct(1.7), "1.7");
  // Tier 5 adds no numeral, so the bare name comes back.
  EXPECT_EQ(ShardPassiveCopy::title("Gravecall", 5), "Gravecall");
  EXPECT_EQ(ShardForgeUi::insufficientGoldMessage(1234567, 2000000),
            "You need 2,000,000 gold (you have 1,234,567).");
  EXPECT_EQ(ShardForgeUi::priceChangedMessage(1234567),
            "The forge now asks 1,234,567 gold for this. Nothing was spent; kindle again to pay it.");
}

}  // namespace
}  // namespace vorthune
