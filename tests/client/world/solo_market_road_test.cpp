// The Auction House in solo play, end to end: the real application, the
// Auctioneer on the Heights, the panel's own buttons, the world step's
// market rules, the save on disk and a second start over the same files.
// Pictures go to build/screenshots/road_market_*.png (the order book, the
// sell dialog, My Offers, the Mailbox and My Offers after the restart).
#include "solo_play_road.h"

#include <chrono>

#include "components/game/items/item_factory.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/ingame/ingame_states.h"

namespace solo_market_road_test {

using solo_play_road_test::RoadDisk;
using solo_play_road_test::RoadProcess;

constexpr int64_t kPotion = 288;  // Small Health Potion
constexpr TileXY kAuctioneer{100, 100};

int64_t potionsIn(Character& hero) {
  int64_t n = 0;
  for (const auto& i : hero.inventory.items)
    if (i && i->classId == kPotion) n += i->count();
  return n;
}

const MarketplaceState& market(RoadProcess& p) { return p.solo().bridge()->world().marketplace(); }

std::vector<const MarketplaceOffer*> activeOffersOf(const MarketplaceState& m, const std::string& owner) {
  std::vector<const MarketplaceOffer*> out;
  for (const auto& [id, o] : m.offers)
    if (o.ownerId == owner && o.status == MarketplaceOfferStatus::active) out.push_back(&o);
  return out;
}

// Walks beside the Auctioneer and taps him where he strolls; a greeting
// first is answered with the line that opens his service, the panel.
void openAuctionHouse(RoadProcess& p) {
  ASSERT_EQ(p.solo().floorId(), 101);
  ASSERT_TRUE(p.walkTo({kAuctioneer.x - 1, kAuctioneer.y + 1}, 1));
  int sinceTap = 1000;
  ASSERT_TRUE(p.until([&] {
    if (p.shown("market-panel") && marketplaceOverlayStateManager().lastSnapshot()) return true;
    DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
    if (talk.isOpen()) {
      for (const DialogueChoice& c : talk.choices())
        if (c.action == DialogueAction::open) {
          talk.choose(c);
          break;
        }
    } else if (++sinceTap > 30 && !p.hero().moving()) {
      // He may have strolled on while the tap walked the hero: tap again.
      const GridPosition at = p.solo().cityNpcProxy("auctioneer")->gridPosition;
      p.clickTile({at.x(), at.y()});
      sinceTap = 0;
    }
    return false;
  }, 300)) << "hero at " << p.tile().x << "," << p.tile().y;
  p.settle(2);
}

// A sell offer of another player's: three potions at 10 gold each.
MarketplaceOffer foreignAsk() {
  MarketplaceOffer o;
  o.id = "mkt_foreign";
  o.ownerId = "trader";
  o.ownerAccountId = "trader-account";
  o.side = MarketplaceSide::sell;
  o.key = MarketplaceItemKey::item(kPotion);
  o.unitPriceGold = 10;
  o.remainingQuantity = o.originalQuantity = 3;
  HeadlessInventoryEntry row;
  row.itemInstanceId = "foreign-potions";
  row.itemClassId = kPotion;
  row.count = 3;
  o.escrowItems.push_back(row);
  const int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  o.createdAt.epochMicros = now;
  o.expiresAt.epochMicros = now + kMarketplaceOfferLifetimeMicros;
  return o;
}

// The potions' row of the ledger, found through the search box.
void choosePotions(RoadProcess& p) {
  p.tapKey("market-tab-0");
  p.t.enterText(find::byKey("market-search"), "small health");
  p.settle(2);
  ASSERT_TRUE(p.t.exists(find::text("Small Health Potion")));
  p.tapKey("market-row-0");
  EXPECT_FALSE(p.shown("market-row-1")) << "one row matches";
}

// Sells every potion in the bag at `price` from the goods' detail.
void listPotions(RoadProcess& p, const std::string& price) {
  choosePotions(p);
  p.tapKey("market-detail-sell");
  ASSERT_TRUE(p.shown("market-create-price"));
  p.t.enterText(find::byKey("market-create-price"), price);
  p.settle(1);
  p.tapKey("market-qty-max");
  p.shot("sell_dialog");
  p.tapKey("market-create-confirm");
  p.settle(4);
}

}  // namespace solo_market_road_test

using namespace solo_market_road_test;

// Buy another player's potions, collect them from the Mailbox, list them
// all, withdraw and collect them, list them again: each step through the
// panel's buttons and the world step's rules. Each answered request is on
// disk without a leave, and the listed potions are in the market, not the
// bag, after a second start.
TEST(SoloMarketRoad, BuyCollectListWithdrawAndTheListingOutlivesARestart) {
  RoadDisk disk;
  int64_t goldLeft = 0;
  {
    RoadProcess a(disk);
    if (!a.bundle) GTEST_SKIP() << "no drawn bundle";
    a.shotPrefix = "market_";
    solo_play_road_test::enterAsNewHunter(a);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const int64_t kitPotions = potionsIn(a.hero());
    a.hero().addGold(500);
    MarketplaceState seeded;
    seeded.offers.set("mkt_foreign", foreignAsk());
    a.solo().bridge()->world().restoreMarketplace(std::move(seeded));
    openAuctionHouse(a);
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    // Fill: the three potions at 10 wait in the Mailbox as a purchase.
    choosePotions(a);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    a.shot("book");
    a.tapKey("market-book-mkt_foreign");
    ASSERT_TRUE(a.shown("market-fill-confirm"));
    a.tapKey("market-qty-max");
    a.tapKey("market-fill-confirm");
    ASSERT_TRUE(a.until([&] { return market(a).offers.at("mkt_foreign").status == MarketplaceOfferStatus::filled; }, 40));
    EXPECT_EQ(a.hero().gold, 470);
    ASSERT_EQ(market(a).inbox.size(), 2u) << "the purchase for the hero, the proceeds for the trader";
    EXPECT_EQ(potionsIn(a.hero()), kitPotions) << "bought goods wait in the Mailbox";

    // Collect: the bag takes them.
    a.tapKey("market-tab-2");
    a.shot("mailbox");
    a.tapKey("market-collect-all");
    ASSERT_TRUE(a.until([&] { return potionsIn(a.hero()) == kitPotions + 3; }, 40));
    ASSERT_EQ(market(a).inbox.size(), 1u);
    for (const auto& [id, parcel] : market(a).inbox) EXPECT_EQ(parcel.ownerId, "trader");

    // List every potion at 40: they leave the bag for the offer's escrow.
    const int64_t held = potionsIn(a.hero());
    listPotions(a, "40");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(a.until([&] { return activeOffersOf(market(a), "local").size() == 1; }, 40));
    const MarketplaceOffer first = *activeOffersOf(market(a), "local")[0];
    EXPECT_EQ(first.unitPriceGold, 40);
    EXPECT_EQ(first.remainingQuantity, held);
    EXPECT_EQ(potionsIn(a.hero()), 0);

    // The answered request is written with the bag it emptied, before any
    // leave or autosave.
    bool written = false;
    for (int i = 0; i < 100 && !written; ++i) {
      auto saved = a.await(a.repo->listSaves());
      written = saved.size() == 1 && saved[0].world.soloMarket.offers.find(first.id) &&
                saved[0].world.soloMarket.offers.at(first.id).status == MarketplaceOfferStatus::active;
      if (!written) a.settle(1);
    }
    ASSERT_TRUE(written) << "the listing is on disk";

    // Withdraw: the potions come back as a "cancelled" parcel, then to the bag.
    a.tapKey("market-tab-1");
    a.shot("my_offers");
    a.tapKey("market-withdraw-" + first.id);
    a.tapKey("market-cancel-confirm");
    ASSERT_TRUE(a.until([&] { return activeOffersOf(market(a), "local").empty(); }, 40));
    a.tapKey("market-tab-2");
    a.tapKey("market-collect-all");
    ASSERT_TRUE(a.until([&] { return potionsIn(a.hero()) == held; }, 40));

    // List them again and close the window: that listing stays.
    listPotions(a, "40");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(a.until([&] { return activeOffersOf(market(a), "local").size() == 1; }, 40));
    EXPECT_EQ(potionsIn(a.hero()), 0);
    goldLeft = a.hero().gold;
    auto closing = engine::WindowCloseHooks::run();
    ASSERT_TRUE(a.until([&] { return closing.isReady(); }, 60));
    EXPECT_FALSE(closing.hasError());
  }
  RoadProcess b(disk);
  b.shotPrefix = "market_";
  b.tapKey("welcome-solo-button");
  ASSERT_TRUE(b.until([&] { return b.shown("character-select-page") && !b.shown("character-select-loading"); }));
  auto saves = b.await(b.repo->listSaves());
  ASSERT_EQ(saves.size(), 1u);
  b.tapKey("character-card-enter-" + saves[0].id);
  ASSERT_TRUE(b.until([&] { return b.inWorld() && !gameBootState().active(); }, 2000));
  b.settle(4);
  EXPECT_EQ(potionsIn(b.hero()), 0) << "the listed potions are not back in the bag";
  EXPECT_EQ(b.hero().gold, goldLeft);
  const auto mine = activeOffersOf(market(b), "local");
  ASSERT_EQ(mine.size(), 1u) << "the listing survived the restart";
  ASSERT_EQ(mine[0]->escrowItems.size(), 1u);
  EXPECT_EQ(mine[0]->escrowItems[0].itemClassId, kPotion);
  EXPECT_EQ(mine[0]->escrowItems[0].count, mine[0]->remainingQuantity);
  ASSERT_EQ(market(b).inbox.size(), 1u) << "the trader's proceeds stay too";
  openAuctionHouse(b);
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  EXPECT_TRUE(b.t.exists(find::text("My Offers (1)")));
  b.tapKey("market-tab-1");
  EXPECT_TRUE(b.shown("market-withdraw-" + mine[0]->id));
  b.shot("after_restart");
}

// The market's save form: offers and parcels come back whole; an entry that
// no longer reads (here an offer without an id, and a second offer under a
// taken id) is kept aside and written back unchanged, never dropped with
// the escrow it may hold.
TEST(SoloMarketSave, EntriesThatNoLongerReadAreKeptAndWrittenBack) {
  MarketplaceOffer good = foreignAsk();
  good.escrowItems[0].boundPlayerName = "Ada";  // a field only the full row form keeps
  MarketplaceInboxEntry parcel;
  parcel.id = "ibx_1";
  parcel.ownerId = "local";
  parcel.gold = 291;
  parcel.reason = "sale_proceeds";
  boost::json::object json = CharacterWorldState::fresh().toJson();
  boost::json::object broken;
  broken["unitPriceGold"] = 5;
  boost::json::object twin = good.toJson();
  twin["unitPriceGold"] = 99;
  json["soloMarket"] = boost::json::object{
      {"offers", boost::json::array{good.toJson(), broken, twin}},
      {"inbox", boost::json::array{parcel.toJson()}},
      {"goldBurned", 7},
  };
  const CharacterWorldState read = CharacterWorldState::fromJson(json);
  ASSERT_EQ(read.soloMarket.offers.size(), 1u);
  EXPECT_EQ(read.soloMarket.offers.at(good.id), good);
  ASSERT_EQ(read.soloMarket.inbox.size(), 1u);
  EXPECT_EQ(read.soloMarket.inbox.at("ibx_1"), parcel);
  EXPECT_EQ(read.soloMarket.goldBurned, 7);
  ASSERT_EQ(read.soloMarketUnread.size(), 2u);
  EXPECT_EQ(read.soloMarketUnread[1].at("unitPriceGold").as_int64(), 99) << "the twin is kept as it was";

  // Written and read again: nothing lost, nothing doubled.
  const CharacterWorldState again = CharacterWorldState::fromJson(read.toJson());
  EXPECT_EQ(again.soloMarket.offers.at(good.id), good);
  EXPECT_EQ(again.soloMarket.goldBurned, 7);
  EXPECT_EQ(again.soloMarketUnread, read.soloMarketUnread);

  // An empty market writes nothing.
  EXPECT_FALSE(CharacterWorldState::fresh().toJson().contains("soloMarket"));
}
