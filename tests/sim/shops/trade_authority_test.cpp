// Face-to-face trades: requests and range, offers and their refusals, the
// commit check over the live bags and the commit over the stored sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <set>

#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/item_row.h"
#include "sim/shops/trade_authority.h"

namespace vorthune {
namespace trade_authority_test {

using Entry = HeadlessInventoryEntry;
// Drives TradeAuthority over a small world and TradeCommitLogic over plain JSON sheets. The
// session tests go through request, acceptance, offers and confirmations in that order, with
// offers checked against the actors' live bags and gold and a clock moved by hand. The commit
// tests need no session: they hand over two sides, each with an expected revision, an offer and a
// sheet, and read the resulting sheets or the refusal text. The last test feeds sheets to the id
// migration, which edits them in place and reports whether it replaced an id.
constexpr int64_t kSword = 8700, kPotion = 1004, kPattern = 1005, kCoins = 2150, kFloor = 100;

// Shared setting for the trade tests: "a" and "b" stand exactly two tiles apart on both axes, so a
// plain request() is in range. The helpers fill in fixed request ids and return the authority's
// result code for the test to judge.
struct TradeTest : items::test::ItemCatalogueTest {
  test::WorldFixture world;
  // The authority reads this through the lambda, so a test moves time by changing the field.
  int64_t nowUs = 1'000'000;
  TradeAuthority trades{[this] { return nowUs; }};
  // Accounts are derived as "acc-" plus the actor id, the same names SetUp gives the actors and
  // the stash map uses as keys.
  TradeParticipantLookup participants = [](const std::string& id) -> std::optional<TradeParticipant> {
    return TradeParticipant{"acc-" + id, "chr-" + id, true};
  };

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    world.floor(kFloor, 40);
    world.floor(kFloor + 1, 40);
    world.add("a", kFloor, 10, 10, HeadlessActorOptions{.accountId = "acc-a"});
    world.add("b", kFloor, 12, 12, HeadlessActorOptions{.accountId = "acc-b"});
  }
  HeadlessActor& actor(const std::string& id) { return world.actor(id); }
  static Entry row(int64_t classId, int64_t count = 1) { return Entry::instantiate(classId, {.count = count}); }

  TradeResultCode request(const std::string& from = "a", const std::string& to = "b") {
    RequestTradeIntent r;
    r.actorId = from;
    r.requestId = "r1";
    r.targetActorId = to;
    return trades.requestTrade(r, participants, true, *world.w);
  }
  TradeResultCode accept(const std::string& who = "b") {
    AcceptTradeIntent a;
    a.actorId = who;
    a.requestId = "r2";
    return trades.acceptTrade(a, participants, true, true, *world.w);
  }
  // Returns void because the ASSERT macros need a void function; a failure in here ends this
  // helper, not the calling test.
  void open() {
    ASSERT_EQ(request(), TradeResultCode::ok);
    ASSERT_EQ(accept(), TradeResultCode::ok);
  }
  TradeResultCode offer(const std::string& who, std::vector<TradeOfferLine> lines, int64_t gold = 0,
                        std::optional<int64_t> revision = std::nullopt) {
    UpdateTradeOfferIntent u;
    u.actorId = who;
    u.requestId = "o";
    u.gold = gold;
    u.items = std::move(lines);
    const TradeSession* s = trades.sessionFor(who);
    // Unless a test names a revision, the session's current one is sent, so a refusal comes from
    // the offer itself and not from staleness. Without a session 0 is sent.
    u.expectedRevision = revision.value_or(s ? s->offerRevision : 0);
    return trades.updateOffer(u, *world.w);
  }
  TradeCommitCandidate confirm(const std::string& who, const std::map<std::string, AccountStashSnapshot>& stashes = {}) {
    ConfirmTradeIntent c;
    c.actorId = who;
    c.requestId = "c";
    return trades.buildCommitCandidate(c, {}, stashes, *world.w);
  }
  // Only the id and the quantity are named, as a client would do; the entry must already have an
  // instance id, since it is dereferenced unchecked.
  static TradeOfferLine line(const Entry& e, int64_t quantity) {
    return TradeOfferLine{.itemInstanceId = *e.itemInstanceId, .quantity = quantity};
  }
};

TEST_F(TradeTest, RangeIsTwoTilesAndTheFloorIsTestedAfterIt) {
  struct Case {
    int64_t floor, x, y;
    TradeResultCode want;
  };
  // Each axis is measured by itself: 12,12 is two tiles off both ways and passes, while 13,10 is
  // three off on one axis and fails. The last case is both too far and on another floor and must
  // answer tooFar, which fixes the order of the two tests.
  for (const Case& c : {Case{kFloor, 12, 12, TradeResultCode::ok}, Case{kFloor, 13, 10, TradeResultCode::tooFar},
                        Case{kFloor, 10, 13, TradeResultCode::tooFar},
                        Case{kFloor + 1, 10, 10, TradeResultCode::wrongFloor},
                        Case{kFloor + 1, 20, 20, TradeResultCode::tooFar}}) {
    // A new authority for each case, because the request that succeeds stays pending and would
    // make the next one targetUnavailable.
    TradeAuthority fresh([this] { return nowUs; });
    actor("b").floorId = c.floor;
    // World positions are in pixels, 16 to a tile.
    actor("b").worldX = double(c.x * 16);
    actor("b").worldY = double(c.y * 16);
    RequestTradeIntent r;
    r.actorId = "a";
    r.requestId = "r";
    r.targetActorId = "b";
    EXPECT_EQ(fresh.requestTrade(r, participants, true, *world.w), c.want) << c.floor << " " << c.x << "," << c.y;
  }
  // Pixel 47.9 is still tile 2.
  actor("a").worldX = 10 * 16;
  // The loop left "b" on the other floor, so it is brought back first.
  actor("b").floorId = kFloor;
  // 12 * 16 + 15.9 is 207.9, still inside tile 12 and so two tiles from tile 10; comparing raw
  // pixels would give 47.9 against a limit of 32.
  actor("b").worldX = 12 * 16 + 15.9;
  actor("b").worldY = 10 * 16;
  EXPECT_EQ(request(), TradeResultCode::ok);
  EXPECT_EQ(request(), TradeResultCode::targetUnavailable);  // one pending request per target
  // The two names are sorted, so a pair gets the same trade id whoever asks.
  EXPECT_EQ(trades.tradeIdFor("zeta", "alpha"), "trade:alpha:zeta");
}

TEST_F(TradeTest, RefusedOffersLeaveThePreviousOfferStanding) {
  const Entry potions = row(kPotion, 10), sword = row(kSword), pattern = row(kPattern), coins = row(kCoins, 5);
  actor("a").inventory = {potions, sword, pattern, coins};
  // Only the row in the live bag is bound; the local copy serves for its id. The offer is then
  // refused although the row is bound to the offerer's own account, which shows that the check
  // reads the bag.
  actor("a").inventory[2].boundPlayerName = "acc-a";
  actor("a").gold = 100;
  open();
  ASSERT_EQ(offer("a", {line(potions, 3)}, 50), TradeResultCode::ok);
  // A copy, since the session itself is what the later offers might change.
  const TradeSession before = *trades.sessionFor("a");
  EXPECT_EQ(before.offerRevision, 1);
  // The line sent had no class id; the authority filled it in from the bag row for the partner to
  // see.
  ASSERT_TRUE(before.initiator.items[0].itemClassId);
  EXPECT_EQ(*before.initiator.items[0].itemClassId, kPotion);
  EXPECT_FALSE(before.initiator.items[0].artClassId);

  struct Case {
    std::vector<TradeOfferLine> lines;
    int64_t gold;
    TradeResultCode want;
  };
  // The amounts sit just past what "a" holds: 11 of 10 potions, 101 of 100 gold. Coins are refused
  // even at 1 of 5. In the last case no id repeats and several lines are bad in other ways, so
  // duplicateItem shows that the number of lines is checked before the lines themselves.
  const std::vector<Case> cases = {
      {{line(sword, 1), line(sword, 1)}, 0, TradeResultCode::duplicateItem},
      {{line(pattern, 1)}, 0, TradeResultCode::foreignItem},
      {{line(coins, 1)}, 0, TradeResultCode::invalidQuantity},
      {{line(sword, 0)}, 0, TradeResultCode::invalidQuantity},
      {{line(potions, 11)}, 0, TradeResultCode::invalidQuantity},
      {{TradeOfferLine{.itemInstanceId = "itm_nope", .quantity = 1}}, 0, TradeResultCode::foreignItem},
      {{}, 101, TradeResultCode::insufficientGold},
      // More lines than the bag has rows.
      {{line(sword, 1), line(potions, 1), line(pattern, 1), line(coins, 1), line(row(kSword), 1)},
       0,
       TradeResultCode::duplicateItem},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offer("a", c.lines, c.gold), c.want);
    const TradeSession& now = *trades.sessionFor("a");
    // A refusal must not raise the revision either, or the partner's next message would be stale
    // for no visible change.
    EXPECT_EQ(now.offerRevision, 1);
    EXPECT_EQ(now.initiator.items, before.initiator.items);
    EXPECT_EQ(now.initiator.gold, 50);
  }
  // Revision 7 named against 6 is stale.
  EXPECT_EQ(offer("a", {}, 0, 7), TradeResultCode::staleRevision);
}

TEST_F(TradeTest, ConfirmMarksAndTheCommitCheck) {
  const Entry potions = row(kPotion, 10);
  actor("a").inventory = {potions};
  actor("b").inventory = {row(kPotion, 4)};
  open();
  ASSERT_EQ(offer("a", {line(potions, 3)}), TradeResultCode::ok);
  // The code reports that the other side is still missing, but the mark has been set all the same,
  // as the next check shows.
  EXPECT_EQ(confirm("a").code, TradeResultCode::notConfirmed);
  EXPECT_TRUE(trades.sessionFor("a")->initiator.confirmed);
  // A cancel while committing would report a trade that completes.
  trades.beginTradeCommit(trades.sessionFor("a")->tradeId);
  EXPECT_EQ(trades.cancelTrade("b"), TradeResultCode::notAvailable);
  trades.endTradeCommit(trades.sessionFor("a")->tradeId);
  // The refused cancel left the session and a's mark in place, so b's confirmation completes the
  // pair.
  EXPECT_EQ(confirm("b").code, TradeResultCode::ok);

  // The stash of either account holding an id that would be carried: refused.
  actor("b").inventory.push_back(row(kSword));
  boost::json::array slots;
  // Resizing fills the slots with null, which stands for an empty slot; only slot 3 holds a row.
  slots.resize(100);
  slots[3] = items::inventoryEntryToSheet(actor("b").inventory.back());
  AccountStashSnapshot stash;
  stash.object = OpaqueJsonObject(boost::json::object{
      {"version", 1}, {"tabs", boost::json::array{boost::json::object{{"tabId", 0}, {"slots", slots}}}}});
  // The sword is in no offer. It is refused because b's whole bag is compared with the stash, not
  // just the offered lines.
  EXPECT_EQ(confirm("b", {{"acc-b", stash}}).code, TradeResultCode::duplicateItem);

  // Idle for exactly 300 s survives; a microsecond more ends the trade.
  nowUs += TradeAuthority::kIdleTimeoutUs;
  // No call since the trade opened moved the clock, so the idle time is exactly the limit here;
  // the comparison is strict.
  EXPECT_TRUE(trades.expireTimedOut(nowUs).empty());
  // Both participants are returned, so that each can be told.
  EXPECT_EQ(trades.expireTimedOut(nowUs + 1), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(trades.sessionFor("a"));
}

TEST_F(TradeTest, AnIdOfferedInAnotherTradeIsRefusedUntilThatTradeEnds) {
  const Entry potions = row(kPotion, 5);
  actor("a").inventory = {potions};
  // "c" and "d" stand one tile apart, within range of each other, for a second trade running
  // beside the first.
  world.add("c", kFloor, 20, 20, HeadlessActorOptions{.accountId = "acc-c"});
  world.add("d", kFloor, 21, 20, HeadlessActorOptions{.accountId = "acc-d"});
  actor("c").inventory = {potions};  // the same instance in a second bag
  open();
  ASSERT_EQ(offer("a", {line(potions, 1)}), TradeResultCode::ok);
  ASSERT_EQ(request("c", "d"), TradeResultCode::ok);
  ASSERT_EQ(accept("d"), TradeResultCode::ok);
  // Built by hand so that the very same message can be sent twice: refused now, accepted unchanged
  // at the end. Only the other trade's ending lies between the two outcomes.
  UpdateTradeOfferIntent u;
  u.actorId = "c";
  u.requestId = "o";
  u.items = {line(potions, 1)};
  EXPECT_EQ(trades.updateOffer(u, *world.w), TradeResultCode::duplicateItem);
  EXPECT_EQ(offer("c", {line(potions, 1)}), TradeResultCode::duplicateItem);
  // a's own offer may name it again; once a's trade ends, c may offer it.
  EXPECT_EQ(offer("a", {line(potions, 2)}), TradeResultCode::ok);
  ASSERT_EQ(trades.cancelTrade("a"), TradeResultCode::ok);
  EXPECT_EQ(trades.updateOffer(u, *world.w), TradeResultCode::ok);
}

// The revision stored here is what the commit compares with the side's expectedRevision, which is
// passed separately so that the two can differ.
boost::json::object sheetOf(const std::vector<Entry>& bag, int64_t gold, int64_t revision) {
  return boost::json::object{{"inventory", items::inventoryToSheet(bag)}, {"gold", gold}, {"sheetRevision", revision}};
}

TEST_F(TradeTest, TheCommitMovesStacksAndKeepsIdentities) {
  const Entry ten = row(kPotion, 10), sword = row(kSword);
  const Entry theirs = row(kPotion, 4);
  // A side is given as expected revision, offer (gold, then lines), stored sheet and a last part
  // left empty. Here "a" gives 3 of 10 potions and a whole sword, and "b" gives 40 gold.
  TradeCommitLogic::Side a{6, {0, {line(ten, 3), line(sword, 1)}}, sheetOf({ten, sword}, 100, 6), {}};
  TradeCommitLogic::Side b{2, {40, {}}, sheetOf({theirs}, 40, 2), {}};
  const TradeCommitResult r = TradeCommitLogic::apply(a, b);
  const auto aBag = items::inventoryFromSheet(r.initiatorSheet);
  const auto bBag = items::inventoryFromSheet(r.partnerSheet);
  ASSERT_EQ(aBag.size(), 1u);
  // The 7 potions left behind keep the stack's id; the 3 that leave must not carry it along.
  EXPECT_EQ(aBag[0].itemInstanceId, ten.itemInstanceId);
  EXPECT_EQ(aBag[0].count, 7);
  ASSERT_EQ(bBag.size(), 2u);
  EXPECT_EQ(bBag[0].itemInstanceId, theirs.itemInstanceId);  // 3 joined their stack
  EXPECT_EQ(bBag[0].count, 7);
  EXPECT_EQ(bBag[1].itemInstanceId, sword.itemInstanceId);  // a whole row keeps its id
  // 100 + 40 for the receiver, 40 - 40 for the giver.
  EXPECT_EQ(r.initiatorSheet.at("gold").to_number<int64_t>(), 140);
  EXPECT_EQ(r.partnerSheet.at("gold").to_number<int64_t>(), 0);
  // Each sheet moves up by one from its own revision, 6 to 7 and 2 to 3, so a second commit that
  // expects the old number conflicts.
  EXPECT_EQ(r.initiatorRevision, 7);
  EXPECT_EQ(r.partnerRevision, 3);

  // To a bag without potions: a fresh row of 3 without binding or craft.
  TradeCommitLogic::Side empty{2, {}, sheetOf({}, 0, 2), {}};
  const auto fresh = items::inventoryFromSheet(TradeCommitLogic::apply(a, empty).partnerSheet);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].count, 3);
  // The old id stays with the remaining stack in a's bag, so reusing it would put one id in two
  // bags.
  EXPECT_NE(fresh[0].itemInstanceId, ten.itemInstanceId);
  EXPECT_TRUE(items::ItemInstanceIds::isValid(fresh[0].itemInstanceId));
  EXPECT_FALSE(fresh[0].boundPlayerName);
  EXPECT_FALSE(fresh[0].craft);
}

TEST_F(TradeTest, TheCommitRepeatsTheChecksOnTheStoredSheets) {
  const Entry hundred = row(kPotion, 100), one = row(kPotion, 1);
  // Turns the outcome into text, so one comparison covers both success and the reason for refusal.
  // Other exception types pass through and fail the test.
  const auto messageOf = [](const TradeCommitLogic::Side& a, const TradeCommitLogic::Side& b) -> std::string {
    try {
      TradeCommitLogic::apply(a, b);
      return "committed";
    } catch (const TradeCommitValidationException& e) {
      return e.what();
    }
  };
  const TradeCommitLogic::Side a{6, {0, {line(one, 1)}}, sheetOf({one}, 0, 6), {}};
  const TradeCommitLogic::Side full{1, {}, sheetOf({hundred}, 0, 1), {}};
  // The partner holds 100 potions and would end at 101.
  EXPECT_EQ(messageOf(a, full), "partner potion cap");
  // The same clash with the roles swapped; the prefix names the side whose bag would overflow.
  EXPECT_EQ(messageOf(full, TradeCommitLogic::Side{1, {0, {line(one, 1)}}, sheetOf({one}, 0, 1), {}}),
            "initiator potion cap");
  TradeCommitLogic::Side stale = a;
  // The sheet is at 6. The partner is still full in this case and the next two, so their messages
  // also show that these checks come before the potion cap.
  stale.expectedRevision = 7;
  EXPECT_EQ(messageOf(stale, full), "initiator revision conflict");
  TradeCommitLogic::Side greedy = a;
  greedy.offer.gold = 1;
  EXPECT_EQ(messageOf(greedy, full), "initiator gold offer invalid");
  TradeCommitLogic::Side twice = a;
  // Each line is valid alone; together they would hand over the single potion twice.
  twice.offer.items = {line(one, 1), line(one, 1)};
  EXPECT_EQ(messageOf(twice, full), "initiator duplicate item");
  // The same instance in both bags: it would exist twice.
  const TradeCommitLogic::Side copy{1, {}, sheetOf({one}, 0, 1), {}};
  // Nothing is offered by either side, so the bags are compared as a whole even when no row moves.
  EXPECT_EQ(messageOf(TradeCommitLogic::Side{6, {}, sheetOf({one}, 0, 6), {}}, copy), "duplicate item instance id");
}

// Every row of a sheet ends with a valid id of its own; what changes is
// reported, and a sheet that needs nothing new is left as it was.
TEST(MigrateItemInstanceIds, RepeatedMissingAndMalformedIdsGetNewOnes) {
  const std::string a = "itm_" + std::string(32, 'a'), b = "itm_" + std::string(32, 'b');
  // Collects ids bag first, then equipment, the order the kept indexes count in. as_object and
  // as_string throw on anything else, so an element that should have been dropped cannot slip by.
  const auto ids = [](const boost::json::object& sheet) {
    std::vector<std::string> out;
    for (const auto& r : sheet.at("inventory").as_array()) out.emplace_back(r.at("itemInstanceId").as_string());
    for (const auto& [slot, r] : sheet.at("equipment").as_object()) out.emplace_back(r.at("itemInstanceId").as_string());
    return out;
  };
  struct Case {
    const char* what;
    boost::json::object sheet;
    bool replaced;
    std::vector<int> kept;  // the rows (bag first, then equipment) whose id stays
  };
  // In the first case the earliest holder, bag row 0, keeps the shared id, and the second bag row
  // and the equipped one get new ones. In the second, rows 0 to 3 are replaced and only the
  // equipped row, index 4, stays. In the third, elements are dropped but no id changes, so the
  // result is false.
  const std::vector<Case> cases = {
      {"two bag rows share an id; the equipped one too",
       {{"inventory", {{{"itemClassId", 1004}, {"itemInstanceId", a}}, {{"itemClassId", 1004}, {"itemInstanceId", a}}}},
        {"equipment", {{"1", {{"itemClassId", 8700}, {"itemInstanceId", a}}}}}},
       true,
       {0}},
      {"no id, a null id, an empty and a malformed one",
       {{"sheetRevision", 4},
        {"inventory", {{{"itemClassId", 1}}, {{"itemClassId", 2}, {"itemInstanceId", nullptr}},
                       {{"itemClassId", 3}, {"itemInstanceId", ""}}, {{"itemClassId", 4}, {"itemInstanceId", "itm_XYZ"}}}},
        {"equipment", {{"2", {{"itemClassId", 8700}, {"itemInstanceId", b}}}}}},
       true,
       {4}},
      {"all valid and distinct; elements that are no objects go all the same",
       {{"inventory", {{{"itemClassId", 1004}, {"itemInstanceId", a}}, 7, "x"}},
        {"equipment", {{"1", {{"itemClassId", 8700}, {"itemInstanceId", b}}}, {"3", nullptr}}}},
       false,
       {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boost::json::object sheet = c.sheet;
    // Skips elements that are no objects, as the migration drops them; otherwise the indexes of
    // before and after would not line up. A missing or null id is noted as "", which no valid id
    // equals.
    const std::vector<std::string> before = [&] {
      std::vector<std::string> out;
      for (const auto& r : c.sheet.at("inventory").as_array())
        if (r.is_object()) {
          const auto* id = r.as_object().if_contains("itemInstanceId");
          out.push_back(id && id->is_string() ? std::string(id->get_string()) : "");
        }
      for (const auto& [slot, r] : c.sheet.at("equipment").as_object())
        if (r.is_object()) out.emplace_back(r.at("itemInstanceId").as_string());
      return out;
    }();
    EXPECT_EQ(migrateMissingItemInstanceIds(sheet), c.replaced);
    const std::vector<std::string> after = ids(sheet);
    ASSERT_EQ(after.size(), before.size());
    // A set drops repeats, so equal sizes mean that no id occurs twice across bag and equipment
    // together.
    std::set<std::string> distinct(after.begin(), after.end());
    EXPECT_EQ(distinct.size(), after.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_TRUE(items::ItemInstanceIds::isValid(after[i])) << after[i];
      const bool kept = std::find(c.kept.begin(), c.kept.end(), int(i)) != c.kept.end();
      // Tested in both directions: a row listed as kept must be unchanged, and one not listed must
      // have changed.
      EXPECT_EQ(after[i] == before[i], kept) << "row " << i;
    }
    // A sheet without a revision gets the one it reads as when absent.
    if (c.sheet.contains("sheetRevision")) {
      // A revision already present stays as it is, even when ids were replaced: 4 remains 4.
      EXPECT_EQ(sheet.at("sheetRevision"), c.sheet.at("sheetRevision"));
    } else {
      EXPECT_EQ(sheet.contains("sheetRevision"), c.replaced);
      if (c.replaced) {
        EXPECT_EQ(sheet.at("sheetRevision"), 0);
      }
    }
  }
  // An id that is neither text nor null is the caller's error.
  boost::json::object typed{{"inventory", {{{"itemClassId", 1}, {"itemInstanceId", 5}}}}};
  // A null id is replaced like a missing one, as in the second case above, but a number throws
  // instead of being overwritten.
  EXPECT_THROW(migrateMissingItemInstanceIds(typed), items::ItemRowTypeError);
}

}  // namespace trade_authority_test
}  // namespace vorthune
