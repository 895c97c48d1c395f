// The account stash rules: access to a stash tile, each operation's
// refusals and outcomes, and the joining of split stacks.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdio>
#include <tuple>

#include "item_catalogue_fixture.h"
#include "sim/shops/stash_authority.h"
#include "sim/protocol/intents.h"
#include "sim/world/headless_actor.h"

namespace vorthune {
namespace stash_authority_test {

using Entry = HeadlessInventoryEntry;
namespace bj = boost::json;

// The tests rely on how these classes behave: potions, mana potions and arrows stack, swords and
// axes do not. Arrows count as weapons, coins may not enter the stash, and kUnknown is in no
// catalogue.
constexpr int64_t kSword = 8700, kAxe = 1003, kHelm = 1001, kPotion = 1004, kManaPotion = 1040, kArrow = 1030,
                  kPattern = 1005, kCoins = 2150, kUniqueBlade = 1010, kUnknown = 77777;
constexpr int64_t kFloor = 100;

// The static counter gives each call a new instance id, so rows from separate calls never compare
// equal. Rows copied from one call, as when a bag is filled with 25 axes, share one id.
Entry row(int64_t classId, int64_t count = 1) {
  Entry e;
  static int serial = 0;
  // The id needs 4 characters, 32 hex digits and the end mark, 37 bytes in all.
  char id[40];
  std::snprintf(id, sizeof id, "itm_%032x", ++serial);
  e.itemInstanceId = id;
  e.itemClassId = classId;
  e.count = count;
  return e;
}

// The map lookup handed to the authority: one stash tile at (5, 5) on kFloor, and 0 for all other
// places.
int64_t stashAtFiveFive(int64_t floor, int64_t x, int64_t y) {
  return floor == kFloor && x == 5 && y == 5 ? StashAuthority::kStashGid : 0;
}

// A stash of `tabs` empty 10 by 10 tabs (ids 0, 1, ...) with the given rows.
struct Placed {
  // The tab is matched against tabId, and the slot is an index from 0 to 99.
  int64_t tab, slot;
  Entry row;
};
// Version 4 is the base for the version checks: a stored change must come out as 5. The 9 coins
// are there to show that the rules leave them alone. A row whose tab is not below the number of
// tabs is silently left out, so raise that number when adding rows to higher tabs.
AccountStashSnapshot stashWith(const std::vector<Placed>& rows, int64_t tabs = 1, int64_t gold = 0) {
  bj::array list;
  for (int64_t t = 0; t < tabs; ++t) {
    bj::array slots;
    // Growing the array fills it with JSON null, which is how an empty slot is stored.
    slots.resize(100);
    for (const auto& p : rows)
      if (p.tab == t) slots[size_t(p.slot)] = p.row.toWire();
    list.push_back(bj::object{{"tabId", t}, {"width", 10}, {"height", 10}, {"slots", std::move(slots)}});
  }
  AccountStashSnapshot s;
  s.object = OpaqueJsonObject(bj::object{{"version", 4}, {"gold", gold}, {"vyreCoins", 9}, {"tabs", std::move(list)}});
  return s;
}

// Finds the tab by its id, not by its position. A missing tab and an empty slot both give nullopt,
// so an expectation of emptiness cannot tell the two apart. A slot past the stored array makes
// at() throw.
std::optional<Entry> slotOf(const AccountStashSnapshot& s, int64_t tab, int64_t slot) {
  for (const auto& t : s.object.object().at("tabs").as_array())
    if (t.as_object().at("tabId").to_number<int64_t>() == tab) {
      const bj::value& v = t.as_object().at("slots").as_array().at(size_t(slot));
      if (v.is_null()) return std::nullopt;
      return Entry::fromWire(&v);
    }
  return std::nullopt;
}

// An empty slot counts as 0, which lets count checks fail cleanly where a plain dereference would
// be undefined.
int64_t countOf(const std::optional<Entry>& e) { return e ? e->count : 0; }

class StashAuthorityTest : public items::test::ItemCatalogueTest {
 protected:
  // Tiles are 16 units wide, so 6 x 16 + 4 = 100 lies in tile 6 and the actor stands diagonally
  // next to the stash at (5, 5). The account id matters for rows bound to an account.
  HeadlessActor actor = HeadlessActor("local", kFloor, 6 * 16 + 4, 6 * 16 + 4, HeadlessActorOptions{.accountId = "acc-1"});

  // Fills in the place of the stash for whichever intent is given, so that a refusal comes from
  // the operation under test and not from the access check.
  template <class I>
  I at(I intent) {
    intent.floorId = kFloor;
    intent.tileX = 5;
    intent.tileY = 5;
    return intent;
  }
  // The outcome comes back as a candidate, and neither the actor nor the given stash is changed.
  // Calls in one test therefore do not build on each other unless the test copies a result over.
  StashMutationCandidate apply(const StashIntent& intent, const AccountStashSnapshot& stash, int64_t bagSize = 25) {
    return StashAuthority::applyIntent(actor, intent, bagSize, stash, stashAtFiveFive);
  }
};

TEST_F(StashAuthorityTest, AccessNeedsALivingNeighbourOnTheStashFloor) {
  struct Case {
    const char* name;
    double x, y;
    int64_t hp, floor, tileX;
    bool allowed;
  };
  // Positions are world units: 4 x 16 and 5 x 16 give tile (4, 5), directly beside the stash,
  // while 5 x 16 + 8 is the middle of the stash tile. Standing on that tile is refused like
  // standing too far away. The last row points at tile (6, 5), where the lookup returns 0.
  const Case cases[] = {
      {"diagonal neighbour", 6 * 16 + 4, 6 * 16 + 4, 10, kFloor, 5, true},
      {"beside it", 4 * 16, 5 * 16, 10, kFloor, 5, true},
      {"on the stash tile itself", 5 * 16 + 8, 5 * 16 + 8, 10, kFloor, 5, false},
      {"two tiles away", 7 * 16, 5 * 16, 10, kFloor, 5, false},
      {"dead", 6 * 16, 6 * 16, 0, kFloor, 5, false},
      {"another floor", 6 * 16, 6 * 16, 10, kFloor + 1, 5, false},
      {"not a stash tile", 6 * 16, 6 * 16, 10, kFloor, 6, false},
  };
  for (const auto& c : cases) {
    actor.worldX = c.x;
    actor.worldY = c.y;
    actor.hp = c.hp;
    // Built by hand instead of through at(), because floor and tile vary from case to case.
    OpenStashIntent open;
    open.floorId = c.floor;
    open.tileX = c.tileX;
    open.tileY = 5;
    const StashMutationCandidate r = apply(open, stashWith({}));
    // All the refusals share one code, so the answer does not tell a client which condition
    // failed.
    EXPECT_EQ(r.code, c.allowed ? StashResultCode::ok : StashResultCode::notNearStash) << c.name;
    EXPECT_FALSE(r.nextVersion) << c.name << ": opening stores nothing";
  }
  // Hostile tile coordinates neither overflow nor pass.
  EXPECT_FALSE(StashAuthority::isPlayerNearStash(INT64_MIN, 0, INT64_MAX, 0));
}

TEST_F(StashAuthorityTest, GoldMovesAndNewTabs) {
  // Each call below starts again from 60,000 carried and 30 stored gold, which is why the
  // withdrawal ends at 60,030 and does not include the earlier deposit of 50.
  actor.gold = 60'000;
  const AccountStashSnapshot stash = stashWith({}, 1, 30);
  StashGoldDepositIntent deposit = at(StashGoldDepositIntent{});
  deposit.amount = 0;
  // An amount of 0 gets the same code as an amount above what is carried.
  EXPECT_EQ(apply(deposit, stash).code, StashResultCode::insufficientGold);
  deposit.amount = 60'001;
  EXPECT_EQ(apply(deposit, stash).code, StashResultCode::insufficientGold);
  deposit.amount = 50;
  StashMutationCandidate r = apply(deposit, stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  EXPECT_EQ(r.gold, 59'950);
  EXPECT_EQ(r.snapshot.object.object().at("gold").to_number<int64_t>(), 80);
  // The stored version was 4. The candidate names the next version, and the snapshot already
  // carries the same number.
  EXPECT_EQ(r.nextVersion, 5);
  EXPECT_EQ(r.snapshot.object.object().at("version").to_number<int64_t>(), 5) << "written at its next version";
  EXPECT_EQ(r.snapshot.object.object().at("vyreCoins").to_number<int64_t>(), 9) << "coins are not the rules' to move";

  StashGoldWithdrawIntent withdraw = at(StashGoldWithdrawIntent{});
  // One more than the 30 in the stash; the next amount empties it exactly, which is allowed.
  withdraw.amount = 31;
  EXPECT_EQ(apply(withdraw, stash).code, StashResultCode::insufficientGold);
  withdraw.amount = 30;
  r = apply(withdraw, stash);
  EXPECT_EQ(r.gold, 60'030);
  EXPECT_EQ(r.snapshot.object.object().at("gold").to_number<int64_t>(), 0);

  // The price of a tab comes from the carried gold, never the stash's.
  r = apply(at(StashExpandIntent{}), stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // A tab costs 50,000: 60,000 - 50,000 = 10,000. The 30 gold in the stash stay where they are.
  EXPECT_EQ(r.gold, 10'000);
  EXPECT_EQ(r.snapshot.object.object().at("tabs").as_array().size(), 2u);
  EXPECT_EQ(r.snapshot.object.object().at("gold").to_number<int64_t>(), 30);
  EXPECT_EQ(r.snapshot.object.object().at("tabs").as_array()[1].as_object().at("slots").as_array().size(), 100u);
  // The actor can still pay here, so the refusal comes from the limit of six tabs.
  EXPECT_EQ(apply(at(StashExpandIntent{}), stashWith({}, 6)).code, StashResultCode::maxTabsReached);
  // One gold short of the price.
  actor.gold = 49'999;
  EXPECT_EQ(apply(at(StashExpandIntent{}), stash).code, StashResultCode::insufficientGold);
  AccountStashSnapshot gap = stashWith({}, 3);
  bj::object gapped = gap.object.object();
  // Removes the middle tab and leaves ids 0 and 2. A new tab numbered by the count of tabs would
  // get id 2 a second time.
  gapped["tabs"].as_array().erase(gapped["tabs"].as_array().begin() + 1);
  gap.object = OpaqueJsonObject(std::move(gapped));
  // Far more than the price, so a lack of gold cannot be the cause of the refusal.
  actor.gold = 1'000'000;
  EXPECT_EQ(apply(at(StashExpandIntent{}), gap).code, StashResultCode::invalidTab) << "tabs 0 and 2";
}

TEST_F(StashAuthorityTest, MovesInsideATab) {
  const AccountStashSnapshot stash =
      stashWith({{0, 0, row(kArrow, 20)}, {0, 1, row(kArrow, 30)}, {0, 2, row(kSword)}, {0, 3, row(kAxe)}});
  // Every move starts from the same stash, so slots 0 to 3 are filled again each time.
  auto move = [&](int64_t tab, int64_t from, int64_t to) {
    StashMoveIntent m = at(StashMoveIntent{});
    m.tabId = tab;
    m.fromSlot = from;
    m.toSlot = to;
    return apply(m, stash);
  };
  StashMutationCandidate r = move(0, 0, 1);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // Equal stacks merge into the target, 20 + 30 = 50, and the source slot is left empty.
  EXPECT_FALSE(slotOf(r.snapshot, 0, 0));
  EXPECT_EQ(countOf(slotOf(r.snapshot, 0, 1)), 50);
  // Rows that cannot stack trade places, so nothing is overwritten.
  r = move(0, 2, 3);
  EXPECT_EQ(slotOf(r.snapshot, 0, 2)->itemClassId, kAxe);
  EXPECT_EQ(slotOf(r.snapshot, 0, 3)->itemClassId, kSword);
  r = move(0, 2, 40);
  EXPECT_EQ(slotOf(r.snapshot, 0, 40)->itemClassId, kSword);
  EXPECT_FALSE(slotOf(r.snapshot, 0, 2));
  r = move(0, 3, 3);
  EXPECT_EQ(r.code, StashResultCode::ok);
  EXPECT_FALSE(r.nextVersion) << "a move onto its own slot stores nothing";
  EXPECT_EQ(r.snapshot.object.object().at("version").to_number<int64_t>(), 4) << "and keeps the stored version";
  // The stash has tab 0 alone.
  EXPECT_EQ(move(1, 0, 1).code, StashResultCode::invalidTab);
  EXPECT_EQ(move(0, 0, 100).code, StashResultCode::invalidSlot);
  EXPECT_EQ(move(0, -1, 1).code, StashResultCode::invalidSlot);
  // Slot 50 is a valid slot with nothing in it, which gets its own code, apart from a slot outside
  // the tab.
  EXPECT_EQ(move(0, 50, 1).code, StashResultCode::emptySource);

  // A stored tab claiming more than 10 by 10 (or nothing) is read as at
  // most 10 by 10, at least 1 by 1: its further slots are never reached.
  for (const auto& [w, h, last] : {std::tuple{500, 500, 99}, std::tuple{0, -3, 0}}) {
    // 500 by 500 is read as 10 by 10, so slot 99 is the last and 100 is refused. 0 by -3 is read
    // as 1 by 1, so slot 1 is refused and slot 0 remains as both source and target.
    bj::object o = stash.object.object();
    bj::object& tab = o["tabs"].as_array()[0].as_object();
    tab["width"] = w;
    tab["height"] = h;
    AccountStashSnapshot odd;
    odd.object = OpaqueJsonObject(o);
    StashMoveIntent m = at(StashMoveIntent{});
    m.fromSlot = 0;
    m.toSlot = last + 1;
    EXPECT_EQ(apply(m, odd).code, StashResultCode::invalidSlot) << w;
    m.toSlot = last;
    EXPECT_EQ(apply(m, odd).code, StashResultCode::ok) << w;
  }
}

TEST_F(StashAuthorityTest, DepositsFindTheirStackAndRefuseWhatMayNotEnter) {
  // The deposits below refer to these rows by index, 0 for the potions up to 5 for the helm.
  actor.inventory = {row(kPotion, 5), row(kSword), row(kCoins, 100), row(kUnknown), row(kPattern), row(kHelm)};
  actor.inventory[4].boundPlayerName = "someone-else";
  const AccountStashSnapshot stash = stashWith({{1, 7, row(kPotion, 10)}, {0, 3, row(kAxe)}}, 2);
  auto deposit = [&](int64_t index, int64_t tab, int64_t slot) {
    StashDepositIntent d = at(StashDepositIntent{});
    d.inventoryIndex = index;
    d.tabId = tab;
    d.stashSlot = slot;
    return apply(d, stash);
  };
  // Potions aimed at an empty slot join the equal stack in the other tab.
  StashMutationCandidate r = deposit(0, 0, 0);
  ASSERT_EQ(r.code, StashResultCode::ok);
  EXPECT_FALSE(slotOf(r.snapshot, 0, 0));
  // 10 stored plus 5 deposited. An equal stack takes priority over the slot the player chose, even
  // if it lies in another tab.
  EXPECT_EQ(countOf(slotOf(r.snapshot, 1, 7)), 15);
  // The whole row moved, so it is gone from the bag and the rows behind it moved up: the sword is
  // now first.
  EXPECT_EQ(r.inventory.size(), 5u);
  EXPECT_EQ(r.inventory.front().itemClassId, kSword);
  // A sword on an empty slot lands there; on an occupied one it is refused.
  r = deposit(1, 0, 9);
  EXPECT_EQ(slotOf(r.snapshot, 0, 9)->itemClassId, kSword);
  // The axe in slot 3 is not swapped out, and the sword is not put elsewhere although the tab has
  // free slots.
  EXPECT_EQ(deposit(1, 0, 3).code, StashResultCode::stashFull);
  struct Case {
    const char* name;
    int64_t index, tab, slot;
    StashResultCode code;
  };
  // The first three cases break an index, a tab or a slot; the two about the stash use the sword,
  // which is fit to enter. The other three have a valid place and fail because of the item.
  const Case refusals[] = {
      {"no such bag row", 6, 0, 0, StashResultCode::invalidInventoryIndex},
      {"no such tab", 1, 5, 0, StashResultCode::invalidTab},
      {"slot past the tab", 1, 0, 100, StashResultCode::invalidSlot},
      {"coins", 2, 0, 0, StashResultCode::invalidItem},
      {"a class the catalogue lacks", 3, 0, 0, StashResultCode::invalidItem},
      {"bound to another account", 4, 0, 0, StashResultCode::invalidItem},
  };
  for (const auto& c : refusals) {
    r = deposit(c.index, c.tab, c.slot);
    EXPECT_EQ(r.code, c.code) << c.name;
    // A refused candidate still carries the full bag and stash, equal to what went in, and no next
    // version.
    EXPECT_EQ(r.inventory, actor.inventory) << c.name << ": a refusal changes nothing";
    EXPECT_EQ(r.snapshot, stash) << c.name;
    EXPECT_FALSE(r.nextVersion) << c.name;
  }
  // The instance id wins over a stale index.
  StashDepositIntent byId = at(StashDepositIntent{});
  // Index 0 names the potions while the id names the helm in row 5. The helm arriving in the stash
  // shows which of the two was followed.
  byId.inventoryIndex = 0;
  byId.itemInstanceId = actor.inventory[5].itemInstanceId;
  byId.stashSlot = 0;
  r = apply(byId, stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  ASSERT_TRUE(slotOf(r.snapshot, 0, 0));
  EXPECT_EQ(slotOf(r.snapshot, 0, 0)->itemClassId, kHelm);
  EXPECT_EQ(r.inventory.size(), 5u);
  // An empty row is refused before its binding is looked at.
  Entry empty = row(kPattern, 0);
  empty.boundPlayerName = "someone-else";
  EXPECT_EQ(StashAuthority::depositRejection(actor, empty), StashResultCode::emptySource);
}

TEST_F(StashAuthorityTest, WithdrawalsHonourStacksRowsAndThePotionCap) {
  // One sword and 19 axes fill 20 of the 25 bag rows, none of which stacks with what is withdrawn
  // below.
  actor.inventory = {row(kSword)};
  for (int i = 0; i < 19; ++i) actor.inventory.push_back(row(kAxe));
  const AccountStashSnapshot stash =
      stashWith({{0, 0, row(kPotion, 12)}, {0, 1, row(kSword)}, {0, 2, row(kArrow, 8)}, {0, 3, row(kManaPotion, 90)}});
  // Without a count the whole stack is meant, and without an index the rules choose the bag row.
  auto withdraw = [&](int64_t slot, std::optional<int64_t> count, std::optional<int64_t> index) {
    StashWithdrawIntent w = at(StashWithdrawIntent{});
    w.stashSlot = slot;
    w.count = count;
    w.inventoryIndex = index;
    return apply(w, stash);
  };
  StashMutationCandidate r = withdraw(0, 5, std::nullopt);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // 12 - 5 = 7 stay in the slot. No potion row exists in the bag, so the 5 form a new row at the
  // end.
  EXPECT_EQ(countOf(slotOf(r.snapshot, 0, 0)), 7);
  EXPECT_EQ(r.inventory.back().itemClassId, kPotion);
  EXPECT_EQ(r.inventory.back().count, 5);
  EXPECT_EQ(withdraw(1, 1, std::nullopt).code, StashResultCode::ok);
  // Into bag row 24 of a 20-row bag of size 25: appended as row 21.
  r = withdraw(2, std::nullopt, 24);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // The bag has no gaps, so an index beyond its rows but below the bag size means the next free
  // row, here index 20.
  ASSERT_EQ(r.inventory.size(), 21u);
  EXPECT_EQ(r.inventory[20].itemClassId, kArrow);
  EXPECT_FALSE(slotOf(r.snapshot, 0, 2));
  struct Case {
    const char* name;
    int64_t slot;
    std::optional<int64_t> count, index;
    StashResultCode code;
  };
  // The sword is a single item and the potions number 12, so counts of 5 and 13 ask for more than
  // is there. The bag indices end at 24, which makes 25 invalid. Row 3 holds an axe, with which
  // potions cannot merge.
  const Case refusals[] = {
      {"five of a single sword", 1, 5, std::nullopt, StashResultCode::invalidItem},
      {"more than the stack", 0, 13, std::nullopt, StashResultCode::invalidItem},
      {"an empty slot", 9, std::nullopt, std::nullopt, StashResultCode::emptySource},
      {"slot past the tab", 100, std::nullopt, std::nullopt, StashResultCode::invalidSlot},
      {"bag row past the bag size", 0, std::nullopt, 25, StashResultCode::invalidInventoryIndex},
      {"onto a row of another class", 0, std::nullopt, 3, StashResultCode::mergeFailed},
  };
  for (const auto& c : refusals) EXPECT_EQ(withdraw(c.slot, c.count, c.index).code, c.code) << c.name;
  // Over the carry cap: 90 mana potions in the stash, 20 in the bag.
  actor.inventory = {row(kManaPotion, 20)};
  // 20 + 90 = 110 passes the cap of 100. A single withdrawal is then refused as a whole instead of
  // moving the 80 that would fit.
  EXPECT_EQ(withdraw(3, std::nullopt, std::nullopt).code, StashResultCode::inventoryFull);
  // Exactly at the cap: 20 + 80 = 100.
  EXPECT_EQ(withdraw(3, 80, std::nullopt).inventory.front().count, 100);
  // A full bag takes no new row.
  actor.inventory.assign(25, row(kAxe));
  EXPECT_EQ(withdraw(1, std::nullopt, std::nullopt).code, StashResultCode::inventoryFull);
  // The bag is full as well, but the index is checked first and decides the code.
  EXPECT_EQ(withdraw(1, std::nullopt, 25).code, StashResultCode::invalidInventoryIndex);
}

TEST_F(StashAuthorityTest, BulkMovesTakeTheirCategoryAndStopAtRoom) {
  actor.inventory = {row(kSword), row(kHelm), row(kCoins, 40), row(kPattern), row(kArrow, 10), row(kPotion, 30)};
  actor.inventory[3].boundPlayerName = "someone-else";
  StashDepositAllIntent all = at(StashDepositAllIntent{});
  // Arrows belong to the weapons category, so they leave the bag together with the sword.
  all.category = ItemCategory::weapons;
  StashMutationCandidate r = apply(all, stashWith({}));
  ASSERT_EQ(r.code, StashResultCode::ok);
  // The tab was empty, so the rows take the first free slots in bag order.
  EXPECT_EQ(slotOf(r.snapshot, 0, 0)->itemClassId, kSword);
  EXPECT_EQ(slotOf(r.snapshot, 0, 1)->itemClassId, kArrow);
  ASSERT_EQ(r.inventory.size(), 4u) << "armour, coins and a row bound elsewhere stay";
  EXPECT_EQ(r.inventory[0].itemClassId, kHelm);
  all.category = ItemCategory::all;
  std::vector<Placed> full;
  // Axes do not stack, so with all 100 slots taken there is neither a free slot nor a stack to
  // join.
  for (int64_t i = 0; i < 100; ++i) full.push_back({0, i, row(kAxe)});
  EXPECT_EQ(apply(all, stashWith(full)).code, StashResultCode::stashFull);
  actor.inventory = {row(kCoins, 40)};
  // Coins may not be deposited, so nothing in the bag qualifies. That is reported as an empty
  // source, although the stash has plenty of room.
  EXPECT_EQ(apply(all, stashWith({})).code, StashResultCode::emptySource);

  // 150 health potions in the tab, 30 in the bag: 70 move, 80 stay.
  actor.inventory = {row(kPotion, 30)};
  StashWithdrawAllIntent out = at(StashWithdrawAllIntent{});
  out.category = ItemCategory::consumables;
  const AccountStashSnapshot stash = stashWith({{0, 0, row(kPotion, 150)}, {0, 1, row(kSword)}});
  r = apply(out, stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // The bulk withdrawal moves what fits: 100 - 30 = 70, which leaves 150 - 70 = 80. This differs
  // from the single withdrawal, which refuses an amount that does not fit.
  EXPECT_EQ(countOf(slotOf(r.snapshot, 0, 0)), 80);
  ASSERT_EQ(r.inventory.size(), 1u);
  EXPECT_EQ(r.inventory[0].count, 100);
  EXPECT_TRUE(slotOf(r.snapshot, 0, 1)) << "the sword is no consumable";
  actor.inventory = {row(kPotion, 100)};
  // The bag already holds 100 potions, so not one unit can move, and the answer is a refusal
  // instead of a success without effect.
  EXPECT_EQ(apply(out, stash).code, StashResultCode::inventoryFull);
  out.category = ItemCategory::materials;
  // The tab holds no materials, so the code is about the source, not about the potions at their
  // cap.
  EXPECT_EQ(apply(out, stash).code, StashResultCode::emptySource);
}

TEST_F(StashAuthorityTest, SplitStacksJoinAfterAChange) {
  // Equal stacks in tab 1 slot 7 and tab 0 slot 40 join in tab 0 slot 40;
  // a crafted row, a bound row and a row of another tier stay apart.
  Entry crafted = row(kArrow, 3);
  // An otherwise equal arrow row with craft data must not join, or the data would be lost or
  // spread to plain arrows.
  crafted.craft = items::CraftedItemData{};
  crafted.craft->name = "Forged Arrows";
  crafted.craft->roll = 100;
  Entry bound = row(kArrow, 4);
  // Bound to the actor's own account, and still kept apart from arrows that are not bound.
  bound.boundPlayerName = "acc-1";
  Entry tier = row(kArrow, 5);
  tier.materialTier = 2;
  Entry shards = row(kArrow, 6);
  // Unlike the rows before it, this one does join: applied shards and remaining wear do not keep
  // arrows apart, so its 6 units end up in slot 40.
  shards.appliedShardClassIds = {9600};
  shards.wearRemainingSeconds = 12;
  AccountStashSnapshot stash =
      stashWith({{1, 7, row(kArrow, 2)}, {0, 40, row(kArrow, 1)}, {0, 41, crafted}, {0, 42, bound}, {0, 43, tier},
                 {0, 44, shards}},
                2);
  actor.inventory = {row(kPotion, 5), row(kSword), row(kPotion, 5), row(kSword)};
  // A move onto its own slot moves nothing, but the join still runs.
  StashMoveIntent still = at(StashMoveIntent{});
  still.fromSlot = 40;
  still.toSlot = 40;
  const StashMutationCandidate joined = apply(still, stash);
  ASSERT_EQ(joined.code, StashResultCode::ok);
  const items::Bag& bag = joined.inventory;
  ASSERT_EQ(bag.size(), 3u);
  // The bag is joined too: 5 + 5 potions end in the first of the two rows, while the two swords
  // stay separate.
  EXPECT_EQ(bag[0].count, 10);
  EXPECT_EQ(bag[1].itemClassId, kSword);
  EXPECT_EQ(bag[2].itemClassId, kSword);
  const AccountStashSnapshot& after = joined.snapshot;
  // The stack in tab 0 receives the units although the tab 1 row was listed first in the set-up;
  // the search goes by tab and slot.
  EXPECT_EQ(countOf(slotOf(after, 0, 40)), 1 + 2 + 6);
  EXPECT_FALSE(slotOf(after, 1, 7));
  EXPECT_FALSE(slotOf(after, 0, 44));
  EXPECT_EQ(countOf(slotOf(after, 0, 41)), 3);
  EXPECT_EQ(countOf(slotOf(after, 0, 42)), 4);
  EXPECT_EQ(countOf(slotOf(after, 0, 43)), 5);
  // A withdrawal that makes a second equal bag stack returns one.
  actor.inventory = {row(kArrow, 1), row(kSword)};
  StashWithdrawIntent w = at(StashWithdrawIntent{});
  w.stashSlot = 0;
  // The index points past the two rows, so the 9 arrows would form a third one. The join folds it
  // into row 0, 1 + 9 = 10, and the bag is back at two rows.
  w.inventoryIndex = 2;
  const StashMutationCandidate r = apply(w, stashWith({{0, 0, row(kArrow, 9)}}));
  ASSERT_EQ(r.code, StashResultCode::ok);
  ASSERT_EQ(r.inventory.size(), 2u);
  EXPECT_EQ(r.inventory[0].count, 10);
}

// A deposit that leaves split stacks behind joins them in the same answer:
// the deposit, the join and the keys the rules do not know all show in one
// snapshot, and the snapshot asked about stays as it was.
TEST_F(StashAuthorityTest, ADepositJoinsSplitStacksAndKeepsUnknownKeys) {
  // The two arrow stacks have nothing to do with the sword that is deposited, so a change to them
  // can only come from the join.
  AccountStashSnapshot stash = stashWith({{1, 7, row(kArrow, 2)}, {0, 40, row(kArrow, 1)}}, 2);
  bj::object extra = stash.object.object();
  // A key unknown to the rules. An implementation that rebuilt the object from its known fields
  // would lose it.
  extra["note"] = "kept";
  stash.object = OpaqueJsonObject(std::move(extra));
  const AccountStashSnapshot before = stash;
  actor.inventory = {row(kSword)};
  StashDepositIntent d = at(StashDepositIntent{});
  d.inventoryIndex = 0;
  d.stashSlot = 3;
  const StashMutationCandidate r = apply(d, stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // Deposit and join count as one change, so the version rises from 4 to 5 and not to 6.
  EXPECT_EQ(r.nextVersion, 5);
  EXPECT_TRUE(r.inventory.empty());
  EXPECT_EQ(slotOf(r.snapshot, 0, 3)->itemClassId, kSword);
  EXPECT_EQ(countOf(slotOf(r.snapshot, 0, 40)), 3) << "the split arrows joined";
  EXPECT_FALSE(slotOf(r.snapshot, 1, 7));
  EXPECT_EQ(r.snapshot.object.object().at("note"), bj::value("kept"));
  // The written stash sits in an arena that keeps every block it is given
  // until the stash goes: what is sent or stored is copied out of it, else
  // each send would grow the stash kept in memory by a copy of itself.
  const bj::value wire = r.snapshot.toWire();
  // A default storage_ptr refers to the default memory resource of Boost.JSON, so equal pointers
  // show that the copy does not live in the arena of the stash.
  EXPECT_EQ(wire.storage().get(), bj::storage_ptr().get());
  EXPECT_EQ(wire.as_object(), r.snapshot.object.object());
  EXPECT_EQ(stash, before);
  // The comparison above would miss a change that reached both snapshots; the 2 is fixed by the
  // set-up.
  EXPECT_EQ(countOf(slotOf(stash, 1, 7)), 2);
}

TEST_F(StashAuthorityTest, StackTargetsAndPlacementRules) {
  // Four tabs, so that tab 3 exists. Slot 0 holds a potion row with count 0, which comes first in
  // the search order and has to be passed over.
  const AccountStashSnapshot stash =
      stashWith({{0, 0, row(kPotion, 0)}, {0, 5, row(kPotion, 2)}, {3, 1, row(kPotion, 4)}, {1, 2, row(kUniqueBlade)}},
                4);
  // The optional argument names the tab to search first.
  auto target = [&](std::optional<int64_t> preferred) {
    return StashAuthority::findStackTarget(items::headlessStackableItem, row(kPotion), stash, preferred);
  };
  EXPECT_EQ(target(std::nullopt), (StashSlotRef{0, 5})) << "a stack of 0 is never a target";
  // Without a preference the stack in tab 0 wins. Preferring tab 3 finds the stack there, though
  // it comes later.
  EXPECT_EQ(target(3), (StashSlotRef{3, 1}));
  // The stash does hold this blade in tab 1, but the class does not stack, so an equal row is no
  // target.
  EXPECT_FALSE(StashAuthority::findStackTarget(items::headlessStackableItem, row(kUniqueBlade), stash));
  // Units the bag can take.
  items::Bag bag = {row(kPotion, 50)};
  // Limited by the cap: 100 - 50 = 50 of the 80 fit, although the bag has 24 free rows.
  EXPECT_EQ(StashAuthority::maxWithdrawCount(bag, 25, row(kPotion, 80)), 50);
  bag[0].count = 100;
  EXPECT_EQ(StashAuthority::maxWithdrawCount(bag, 25, row(kPotion, 80)), 0);
  items::Bag full(25, row(kAxe));
  // All 25 rows are taken and index 25 lies past the bag, so nothing fits.
  EXPECT_EQ(StashAuthority::maxWithdrawCount(full, 25, row(kSword), 25), 0);
  // Index 1 is the first free row behind the single axe, which leaves room for the one sword.
  EXPECT_EQ(StashAuthority::maxWithdrawCount({row(kAxe)}, 25, row(kSword), 1), 1);
  // A full stash with no matching stack takes nothing and stays as it was.
  std::vector<Placed> rows;
  for (int64_t i = 0; i < 100; ++i) rows.push_back({0, i, row(kAxe)});
  AccountStashSnapshot packed = stashWith(rows);
  const AccountStashSnapshot before = packed;
  // placeInStash changes the snapshot it is given, so a failure has to leave that snapshot as it
  // was.
  EXPECT_FALSE(StashAuthority::placeInStash(packed, row(kSword)));
  EXPECT_EQ(packed, before);
  // Equal class ids do not help, as axes never stack.
  EXPECT_FALSE(StashAuthority::placeInStash(packed, row(kAxe)));
  AccountStashSnapshot open = stashWith({{0, 0, row(kSword)}});
  EXPECT_TRUE(StashAuthority::placeInStash(open, row(kSword)));
  // The sword in slot 0 does not stack, so the new one goes to the next free slot.
  EXPECT_EQ(slotOf(open, 0, 1)->itemClassId, kSword);
}

// A stored row that no longer reads is kept where it is and never written over.
TEST_F(StashAuthorityTest, AnUnreadableRowSurvivesChanges) {
  AccountStashSnapshot stash = stashWith({{0, 1, row(kSword)}});
  bj::object broken = stash.object.object();
  // A string where a row object or null is expected, so the slot is neither readable nor empty.
  broken["tabs"].as_array()[0].as_object()["slots"].as_array()[0] = bj::string("broken");
  stash.object = OpaqueJsonObject(std::move(broken));
  StashMoveIntent m = at(StashMoveIntent{});
  m.fromSlot = 1;
  m.toSlot = 0;
  // Swapping would need to read the row and overwriting would destroy it, so the slot is refused
  // as a target.
  EXPECT_EQ(apply(m, stash).code, StashResultCode::invalidSlot);
  m.toSlot = 2;
  const StashMutationCandidate r = apply(m, stash);
  ASSERT_EQ(r.code, StashResultCode::ok);
  // Compares the raw JSON, because slotOf would try to read the string as a row.
  EXPECT_EQ(r.snapshot.object.object().at("tabs").as_array()[0].as_object().at("slots").as_array()[0],
            bj::value("broken"));
  actor.inventory = {row(kHelm)};
  StashDepositIntent d = at(StashDepositIntent{});
  d.inventoryIndex = 0;
  d.stashSlot = 0;
  // A deposit treats the unreadable slot like an occupied one, so its code differs from that of
  // the move above.
  EXPECT_EQ(apply(d, stash).code, StashResultCode::stashFull);
}

}  // namespace stash_authority_test
}  // namespace vorthune
