// The exchange desks and NPC trades as a dialogue answer carries them out,
// and salvage at the Greedy Goblin through the world step: yields, refusals,
// the potion cap on jewels and the client's outcome line.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../content/bundle_support.h"
#include "../dungeon_state/world_fixture.h"
#include "core/codec/wire_time.h"
#include "imports/item_balance.h"
#include "sim/quests/npc_trades.h"
#include "sim/quests/npc_authority.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/quest_catalog.h"
#include "sim/salvage.h"
#include "sim/shops/salvage_authority.h"
#include "sim/step/headless_world_sim_harness.h"
#include "sim/step/world_step_rules.h"

namespace vorthune {
namespace trades_salvage_test {

using test::WorldFixture;

constexpr int64_t kCity = 100;  // the goblin at (92, 109), the rune trader at (94, 90)
// kSword is the weapon row of kItems with group 3, and kJunk is the generic row without a group,
// so salvage takes the first and refuses the second as not gear.
constexpr int64_t kSword = 7703, kJunk = 7709;

const char* kItems = R"({"items":[
  {"id":290,"name":"Greater Health Potion","kind":"healing","healHp":400,"stackSize":100},
  {"id":291,"name":"Greater Mana Potion","kind":"healing","healMana":250,"stackSize":100},
  {"id":8504,"name":"Soul Gem","kind":"generic","stackSize":100},
  {"id":8505,"name":"Blessed Gem","kind":"generic","stackSize":100},
  {"id":8536,"name":"Soul Shard","kind":"generic","stackSize":100},
  {"id":8603,"name":"Earth Rune","kind":"rune","stackSize":1000},
  {"id":8606,"name":"Lightning Rune","kind":"rune","stackSize":1000},
  {"id":9764,"name":"Lioness Fang","kind":"generic","stackSize":100},
  {"id":9765,"name":"Feather","kind":"generic","stackSize":100},
  {"id":7703,"name":"s","kind":"weapon","group":3},
  {"id":7709,"name":"j","kind":"generic"}]})";

// The item table, the dialogue and quest catalogues and the season clock are shared by the whole
// process. The constructor replaces what it needs and the destructor clears it again, so a new
// test that fills another catalogue has to clear it there too.
struct TradeSalvageTest : ::testing::Test {
  TradeSalvageTest() {
    ItemBalanceData::byId().clear();
    ItemBalanceData::ingestDecoded(boost::json::parse(kItems));
    // A fixed June day keeps the season out of chance: Lantern Night is over, and its trades
    // answer that the offer has ended.
    SeasonalEvents::setClock([] { return *codec::parseWireTime("2026-06-03T12:00:00Z"); });
    // An empty written graph for a desk NPC. A node such as give_8505 found in it later can only
    // come from the desk.
    DialogueCatalog::loadFromJsonString(R"({"npcs":{"jewel_broker_vyre_watch":{"nodes":{}}}})");
    world.floor(kCity, 130);
    // Runs once the floor exists. Tests that add a floor or load other dialogues call it again
    // before the player talks to an NPC there.
    NpcAuthority::ensureCatalogRegistered(*world.w);
    // The player stands two tiles above the goblin and holds its grant. Salvage needs both the
    // place and the grant, as SalvageRefusals shows by taking away one at a time.
    world.add("a", kCity, 92, 107).npcAccessRemaining.set("salvage_goblin", NpcAuthority::kGrantSeconds);
  }
  ~TradeSalvageTest() override {
    SeasonalEvents::setClock(nullptr);
    DialogueCatalog::clear();
    QuestCatalog::clear();
    ItemBalanceData::byId().clear();
  }
  HeadlessActor& actor() { return world.actor("a"); }
  // Ipuwer's whole band done, and the player beside it with an open talk.
  void swearToIpuwer() {
    QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "qm_ipuwer_the_priest_who_stayed", "board": "quest", "giver": "ipuwer"},
      {"id": "qm_ipuwer_the_scales_still_balance", "board": "quest", "giver": "ipuwer"},
      {"id": "qm_ipuwer_senmuts_other_letter", "board": "quest", "giver": "ipuwer"},
      {"id": "qm_ipuwer_the_blue_lamp", "board": "quest", "giver": "ipuwer"}]})");
    // The log is filled from the loaded catalogue and not from a second list of ids, so a quest
    // added to the JSON above is marked done as well.
    for (const auto& [id, q] : QuestCatalog::byId())
      actor().questLog.set(id, QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
    // The floor has to be there before its NPCs are registered and before the player is moved onto
    // it.
    world.floor(-102, 200);
    NpcAuthority::ensureCatalogRegistered(*world.w);
    world.w->relocateActorTo("a", -102, 151, 166);
    actor().npcAccessRemaining.set("ipuwer", NpcAuthority::kGrantSeconds);
  }
  // Adds a new row at the end on each call and never merges into an earlier one. Tests count on
  // this: the order of the calls gives the inventory index that salvage() takes.
  void give(int64_t classId, int64_t count, int64_t enhance = 0) {
    actor().inventory.push_back(
        HeadlessInventoryEntry::instantiate(classId, {.count = count, .enhanceLevel = enhance}));
  }
  // Counts units and not rows, so a check holds however the bag splits an amount into stacks.
  int64_t units(int64_t classId) { return items::InventoryRowLookup::heldUnits(actor().inventory, classId); }
  SimEvents salvage(int64_t index, bool all = false) {
    SalvageItemIntent s;
    s.actorId = "a";
    s.inventoryIndex = index;
    s.salvageAll = all;
    s.batchId = "salvage-1";
    return harness.submit(makeIntent(s));
  }
  // Looks only at the first event, so it also pins that the outcome line comes before any
  // equipment event. The reference may point into out, which has to outlive it; the static empty
  // event lets a failed check go on without a null access.
  static const ItemSalvagedEvent& outcome(const SimEvents& out) {
    static const ItemSalvagedEvent none;
    auto e = out.empty() ? nullptr : eventAs<ItemSalvagedEvent>(out[0]);
    EXPECT_TRUE(e);
    return e ? *e : none;
  }
  // Reads the first event as the answer to the player. "no answer" covers both an empty list and a
  // first event of another type.
  static std::string message(const SimEvents& out) {
    auto e = out.empty() ? nullptr : eventAs<StoryFlagsEvent>(out[0]);
    return e ? e->message : "no answer";
  }
  WorldFixture world;
  BuiltWorldStepRules rules;
  // Built from world and rules, so it has to stay declared after both: members are constructed in
  // the order of declaration.
  HeadlessWorldSimHarness harness{*world.w, rules.families()};
};

// Needs no fixture: the desks, their trades and their graphs are there without a loaded catalogue
// or a world.
TEST(ExchangeDesks, TheTablesTheirTradesAndTheirDialogues) {
  const ExchangeDesk* kemet = NpcExchange::deskFor("material_factor_waset");
  ASSERT_TRUE(kemet);
  EXPECT_EQ(kemet->summary, "3 forge materials of Vyre Watch or Niflheim for 1 of the same tier from Kemet");
  ASSERT_EQ(kemet->offers.size(), 12u);
  EXPECT_EQ(kemet->offers[0].giveItemId, 10001);
  EXPECT_EQ(kemet->offers[0].getItemIds, std::vector<int64_t>{10004});
  EXPECT_EQ(kemet->offers[1].giveItemId, 10007);
  EXPECT_EQ(kemet->offers[6].giveItemId, 10011);
  EXPECT_EQ(kemet->offers[6].getItemIds, std::vector<int64_t>{10014});
  EXPECT_EQ(kemet->nameOf(10001), "Vyre Ore");
  // An id the desk does not know falls back to "item " and the number, so a text never has a gap.
  EXPECT_EQ(kemet->nameOf(1), "item 1");
  const ExchangeDesk* essences = NpcExchange::deskFor("essence_reckoner_underground");
  // One offer can have several rewards: 11004 is exchanged for either 11003 or 11005.
  EXPECT_EQ(essences->offerFor(11004)->getItemIds, (std::vector<int64_t>{11003, 11005}));
  // trades() counts pairs of a given and a received item, so the offer for 11004 alone makes two
  // of the 24.
  EXPECT_EQ(essences->trades().size(), 24u);
  EXPECT_EQ(NpcExchange::deskFor("jewel_broker_vyre_watch")->offerFor(8601), nullptr);
  EXPECT_EQ(NpcExchange::deskFor("rune_trader_kaldvik")->trades().size(), 30u);

  // A desk trade's id is put together from "exchange", the desk, the item given and the item
  // received.
  const NpcTrade* earth = NpcTradeCatalog::trade("exchange.rune_trader_kaldvik.8603.8606");
  ASSERT_TRUE(earth);
  // The cost is that of a single trade. The text multiplies it by the count: 4 trades at 3 runes
  // each read as 12.
  EXPECT_EQ(earth->cost.find(8603) ? *earth->cost.find(8603) : 0, 3);
  EXPECT_EQ(earth->textFor(earth->doneText, 4), "You trade 12 Earth Rune for 4 Lightning Rune.");
  EXPECT_EQ(NpcTradeCatalog::countingToward().size(), 3u);

  // The graph has a node for the item given and on it a choice for the item received. The effect
  // of the choice carries the trade id, which is how a dialogue answer finds its trade.
  const DialogueGraph g = NpcExchange::deskFor("jewel_broker_vyre_watch")->graph();
  const DialogueChoice* get = g.nodes.find("give_8505")->choice("get_8504");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->next, "give_8505") << "the player stays on the desk's node";
  EXPECT_EQ(get->effects.at(0).value, "exchange.jewel_broker_vyre_watch.8505.8504");
}

TEST_F(TradeSalvageTest, ADeskTradeThroughTheDialogue) {
  // The written graph of the jewel broker gave way to the desk's own.
  ASSERT_TRUE(DialogueCatalog::graphFor("jewel_broker_vyre_watch")->nodes.find("give_8505"));
  HeadlessActor& a = actor();
  // World positions count 16 to a tile. This puts the player on (94, 91), one tile below the rune
  // trader.
  a.worldX = 94 * 16;
  a.worldY = 91 * 16;
  a.npcAccessRemaining.set("rune_trader_vyre_watch", NpcAuthority::kGrantSeconds);
  // 13 runes pay for four trades at 3 each and leave 1, so the same answer given once more is
  // short.
  give(8603, 13);
  StoryChoiceIntent c;
  c.actorId = "a";
  c.npcId = "rune_trader_vyre_watch";
  c.nodeId = ExchangeDesk::nodeIdFor(8603);
  c.choiceId = ExchangeDesk::choiceIdFor(8606);
  c.times = 4;
  const SimEvents out = harness.submit(makeIntent(c));
  EXPECT_EQ(message(out), "You trade 12 Earth Rune for 4 Lightning Rune.");
  EXPECT_EQ(units(8603), 1);
  EXPECT_EQ(units(8606), 4);
  c.times = 1;
  EXPECT_EQ(message(harness.submit(makeIntent(c))), "You need 3 Earth Rune.");
}

// The shipped echo carves its three lanterns in order and trades its gifts,
// each through an answer of its shipped dialogue, while Lantern Night lasts.
TEST_F(TradeSalvageTest, TheLamplightersEchoTradesThroughItsShippedDialogue) {
  // Cleared first, so that no row of the small test table stays among the shipped ones.
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(content_test::readJson("assets/import/items.json"));
  DialogueCatalog::loadFromJsonString(content_test::readRepoFile("assets/import/dialogues.json").value());
  // The clock moves into Lantern Night before the NPCs are registered again and before the first
  // answer is given.
  SeasonalEvents::setClock([] { return *codec::parseWireTime("2026-10-30T20:00:00Z"); });
  NpcAuthority::ensureCatalogRegistered(*world.w);
  world.w->relocateActorTo("a", kCity, 60, 111);
  actor().npcAccessRemaining.set("lamplighter_echo", NpcAuthority::kGrantSeconds);
  // The three carvings take 105 of the 120 candles. The ring and the health potions then use more
  // than 10 of the 15 left, so the mana potions at 5 are refused.
  give(11450, 120);
  const auto answer = [&](const char* node, const char* choice) {
    StoryChoiceIntent c;
    c.actorId = "a";
    c.npcId = "lamplighter_echo";
    c.nodeId = node;
    c.choiceId = choice;
    return message(harness.submit(makeIntent(c)));
  };
  // The text of this refusal is left open. What counts is that no lantern came and no candle went.
  answer("carve", "carve_weeping");
  EXPECT_EQ(units(11452), 0) << "the weeping lantern waits for the grinning one";
  EXPECT_EQ(units(11450), 120);
  EXPECT_EQ(answer("carve", "carve_grinning"), "You carved a Grinning Hollow Lantern.");
  EXPECT_EQ(answer("carve", "carve_weeping"), "You carved a Weeping Hollow Lantern.");
  EXPECT_EQ(answer("carve", "carve_hollow_king"), "You carved the Hollow King's Lantern.");
  EXPECT_EQ(units(11450), 15);
  for (int64_t lantern : {11451, 11452, 11453}) EXPECT_EQ(units(lantern), 1) << lantern;
  EXPECT_EQ(answer("gifts", "life_ring"), "The echo gives you a Life Ring.");
  EXPECT_EQ(answer("gifts", "health_potions"), "The echo gives you 10 Greater Health Potions.");
  EXPECT_EQ(answer("gifts", "mana_potions"), "The echo needs 5 Wisp Candles.");
  EXPECT_EQ(units(523), 1);
  EXPECT_EQ(units(290), 10);
}

TEST_F(TradeSalvageTest, TradeLimitsTheCostAndAFullBag) {
  const std::string jewels = "exchange.jewel_broker_vyre_watch.8505.8504";
  // 1998 gems are exactly 999 trades at 2 each, the highest count that goes through here.
  give(8505, 1998);
  // One trade above the limit gets no event at all, while a missing cost is answered with a
  // message.
  EXPECT_TRUE(NpcTradeAuthority::apply(*world.w, "a", "jewel_broker_vyre_watch", 1000, jewels).empty());
  EXPECT_TRUE(NpcTradeAuthority::apply(*world.w, "a", "rune_trader_waset", 1, jewels).empty()) << "another NPC";
  // A count of 2 is dropped in silence for this gift, where a desk takes many. With a count of 1
  // the request gets as far as the season check below.
  EXPECT_TRUE(NpcTradeAuthority::apply(*world.w, "a", "lamplighter_echo", 2, "lantern_night.health_potions").empty());
  EXPECT_EQ(message(NpcTradeAuthority::apply(*world.w, "a", "lamplighter_echo", 1, "lantern_night.health_potions")),
            "This offer has ended for the season.");
  SimEvents out = NpcTradeAuthority::apply(*world.w, "a", "jewel_broker_vyre_watch", 999, jewels);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(units(8505), 0);
  EXPECT_EQ(units(8504), 999);

  // The last row pays first. Ipuwer trades only with the sworn who stand by it.
  actor().inventory.clear();
  give(9764, 3);
  give(9764, 2);
  // The player is still in the city without Ipuwer's grant, so the distance is what the answer
  // speaks of, although the fangs are in the bag.
  EXPECT_EQ(message(NpcTradeAuthority::apply(*world.w, "a", "ipuwer", 1, "qm_exchange_fangs_for_feather")),
            "Move closer to talk.");
  swearToIpuwer();
  out = NpcTradeAuthority::apply(*world.w, "a", "ipuwer", 1, "qm_exchange_fangs_for_feather");
  EXPECT_EQ(message(out), "Ipuwer weighs them, sighs, and makes the trade. 4 more this week.");
  // The trade costs 4 of the 5 fangs: the last row gives its 2 and disappears, the first gives 2
  // and keeps 1. The second row left is the reward.
  ASSERT_EQ(actor().inventory.size(), 2u);
  EXPECT_EQ(actor().inventory[0].itemClassId, 9764);
  EXPECT_EQ(actor().inventory[0].count, 1);

  // A reward that does not fit leaves the bag exactly as it was.
  actor().inventory.clear();
  // 24 swords and two rows of fangs. Paying empties one fang row, but the 25 rows that remain
  // still leave no place for the reward.
  for (int i = 0; i < 24; ++i) give(kSword, 1);
  give(9764, 3);
  give(9764, 2);
  const items::Bag before = actor().inventory;
  EXPECT_EQ(message(NpcTradeAuthority::apply(*world.w, "a", "ipuwer", 1, "qm_exchange_fangs_for_feather")),
            "Your bag is too full to take it.");
  // Compares the whole bag, so the fangs already counted as payment have to be back in the same
  // rows with the same counts.
  EXPECT_EQ(actor().inventory, before);
}

TEST(SalvageYields, GemsShardsPotionsAndTheOutcomeLine) {
  // A roll of 0 wins each chance below, and n - 1, the highest roll, misses. The yields are thus
  // tested at both ends without randomness.
  const salvage::SalvageRoll zero = [](int64_t) { return int64_t(0); };
  for (int64_t level : {7, 12, 20}) {
    SCOPED_TRACE(level);
    const auto grants = salvage::salvageGemRefunds(level, 0, zero, false);
    // Three separate grants of one gem each, not one grant of three. Level 20 gives no more than
    // level 7.
    EXPECT_EQ(grants, (std::vector<salvage::SalvageGrant>(3, {salvage::kSoulGem, 1})));
  }
  EXPECT_EQ(salvage::outputsForGroup(10, zero).size(), 3u);
  EXPECT_EQ(salvage::outputsForGroup(1, [](int64_t n) { return n - 1; }).size(), 0u) << "30 % missed";
  EXPECT_EQ(salvage::salvageGemRefunds(0, 2, zero, true).back(), (salvage::SalvageGrant{salvage::kSoulShard, 2}));
  // Each jewel makes 5 potions, so 2 gems give 10. The summary below does the same for each kind
  // of jewel and leaves out the sword; with no jewel at all there is no summary.
  EXPECT_EQ(salvage::salvageJewelPotionGrants(8504, 2),
            (std::vector<salvage::SalvageGrant>{{salvage::kGreaterManaPotion, 10}}));
  EXPECT_EQ(salvage::salvageJewelSelectionSummary({{8504, 2}, {8505, 1}, {7703, 4}}),
            "10 Greater Mana Potions, 5 Greater Health Potions");
  EXPECT_EQ(salvage::salvageJewelSelectionSummary({{7703, 4}}), std::nullopt);
  // Equal grants are added up for the line: two grants of one Soul Gem read as "2 Soul Gem".
  EXPECT_EQ(salvage::salvageSuccessMessage(3, {{8504, 1}, {8504, 1}, {8536, 1}}, 300),
            "Salvaged for 300 gold and 2 Soul Gem, 1 Soul Shard");
  // Success without gold or materials has no text when the third argument is 2, but says so when
  // it is 4.
  EXPECT_EQ(salvage::salvageClientResult(0, {}, 2, true), (salvage::SalvageClientResult{true, std::nullopt}));
  EXPECT_EQ(salvage::salvageClientResult(0, {}, 4, true).message, "Salvaged \u2014 no materials");
  EXPECT_EQ(salvage::salvageClientResult(0, {}, 4, false).message, "Salvage failed");
}

TEST_F(TradeSalvageTest, SalvagingAtTheGoblin) {
  give(kSword, 3, 2);  // a row of three swords at +2 is one item
  const int64_t gold = actor().gold;
  SimEvents out = salvage(0);
  EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 1u);
  const ItemSalvagedEvent& e = outcome(out);
  EXPECT_TRUE(e.success);
  EXPECT_EQ(e.group, 3);
  EXPECT_EQ(e.goldGained, 600);
  EXPECT_EQ(e.batchId, "salvage-1");
  EXPECT_EQ(e.itemClassId, kSword);
  EXPECT_TRUE(actor().inventory.size() >= 1u) << "at least the refunded Soul Gem";
  EXPECT_EQ(units(kSword), 0);
  EXPECT_EQ(actor().gold, gold + 600);

  // Jewels stop at the potion cap: 90 carried leave room for two gems.
  actor().inventory.clear();
  // Each gem makes 5 potions: 90 + 2 x 5 reaches 100, and a third gem would make 105. Salvaging
  // all therefore takes 2 of the 30 gems and leaves 28.
  give(291, 90);
  give(8504, 30);
  out = salvage(1, true);
  EXPECT_EQ(outcome(out).consumedCount, 2);
  EXPECT_EQ(units(8504), 28);
  EXPECT_EQ(units(291), 100);
  // With 100 potions carried even a single gem no longer fits, and the refusal must not use it up.
  out = salvage(1);
  EXPECT_EQ(outcome(out).failureReason, "potion_cap");
  EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 0u) << "a refusal says nothing of the bag";
  EXPECT_EQ(units(8504), 28);
}

TEST_F(TradeSalvageTest, SalvageRefusals) {
  give(kJunk, 1);
  give(kSword, 1);
  struct Case {
    const char* what;
    std::function<void(TradeSalvageTest&)> setUp;
    int64_t index;
    const char* reason;
  };
  // Index 1 is the sword, which could be salvaged, so the first two cases fail only for the place
  // or the grant. The bag has two rows, which puts index 7 past its end.
  const std::vector<Case> cases = {
      {"away from the goblin", [](TradeSalvageTest& t) { t.actor().worldX = 50 * 16; }, 1, "not_at_salvager"},
      {"no grant", [](TradeSalvageTest& t) { t.actor().npcAccessRemaining.erase("salvage_goblin"); }, 1,
       "not_at_salvager"},
      {"past the bag", [](TradeSalvageTest&) {}, 7, "item_not_found"},
      {"not gear", [](TradeSalvageTest&) {}, 0, "not_salvageable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TradeSalvageTest& t = *this;
    // Taken before setUp, which may change the position and the grant but not the bag.
    const items::Bag before = actor().inventory;
    c.setUp(t);
    const SimEvents out = salvage(c.index);
    EXPECT_EQ(test::countOf<EquipmentChangedEvent>(out), 0u);
    EXPECT_FALSE(outcome(out).success);
    EXPECT_EQ(outcome(out).failureReason, c.reason);
    EXPECT_EQ(actor().inventory, before);
    // Puts back what setUp took away, so that each case differs from a valid request in one point
    // only.
    actor().worldX = 92 * 16;
    actor().npcAccessRemaining.set("salvage_goblin", NpcAuthority::kGrantSeconds);
  }
  // Line breaks are written out as visible characters, so a text sent by a client stays on one log
  // line. Long texts are cut to 64 characters plus a mark of 3.
  EXPECT_EQ(SalvageAuthority::loggable("itm\r\nreason=ok"), "itm\\r\\nreason=ok");
  EXPECT_EQ(SalvageAuthority::loggable(std::string(100, 'x')).size(), 64u + 3u);
}

}  // namespace trades_salvage_test
}  // namespace vorthune
