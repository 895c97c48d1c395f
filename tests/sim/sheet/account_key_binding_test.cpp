// The account key of an actor without an account id, and saves whose
// bindings name such an actor plainly.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "../items/item_catalogue_fixture.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/items/ground_loot.h"
#include "sim/items/item_ports.h"
#include "sim/items/item_row.h"
#include "sim/items/loot_authority.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/world/headless_actor.h"

// Named: batched with other tests in one unit, its catalogue ids must not meet theirs.
namespace vorthune::account_key_binding_test {

constexpr int64_t kRecipe = 1005;  // a forge pattern: binds to its owner's account
constexpr int64_t kSword = 8700;   // one crystal socket, binds to nobody

boost::json::object parse(const char* text) { return boost::json::parse(text).as_object(); }

HeadlessActor actorNamed(const std::string& name, std::optional<std::string> accountId) {
  HeadlessActorOptions o;
  o.name = name;
  o.accountId = std::move(accountId);
  return HeadlessActor("chr-" + name, 101, 0, 0, std::move(o));
}

HeadlessInventoryEntry recipeBoundTo(const std::string& key) {
  HeadlessInventoryEntry e;
  e.itemClassId = kRecipe;
  e.boundPlayerName = key;
  return e;
}

class AccountKeyBindingTest : public items::test::ItemCatalogueTest {
 protected:
  void SetUp() override {
    ItemCatalogueTest::SetUp();
    ItemBalanceData::byId().find(1002)->manaPerShot = 4;  // a wand that rolls its element
  }
};

TEST_F(AccountKeyBindingTest, ANameEqualToAnAccountIdOwnsNothingOfThatAccount) {
  const HeadlessActor owner = actorNamed("Ann", "acct-1");
  struct Case {
    const char* what;
    HeadlessActor actor;
    bool owns;
  };
  const Case cases[] = {
      {"the account itself", owner, true},
      {"its id with white space around it", actorNamed("Zed", "  acct-1\t"), true},
      {"a name equal to the id", actorNamed("acct-1", std::nullopt), false},
      {"a name equal to the id, id blank", actorNamed("acct-1", "   "), false},
      {"a name equal to the id, id empty", actorNamed("acct-1", ""), false},
      {"a name that is the id behind a space", actorNamed(" acct-1", std::nullopt), false},
  };
  const std::string key = UniqueItemRules::accountKey(owner);
  ASSERT_EQ(key, "acct-1");
  const HeadlessInventoryEntry item = recipeBoundTo(key);
  for (const Case& c : cases) {
    const std::string mine = UniqueItemRules::accountKey(c.actor);
    EXPECT_EQ(UniqueItemRules::actorOwnsBinding(c.actor, item), c.owns) << c.what;
    // Ground loot reserved for, or owned by, the account after a kill.
    EXPECT_EQ(items::LootAuthority::reservedForAnother(key, {mine}), !c.owns) << c.what;
    EXPECT_EQ(items::LootOwnership::ownedByAnother({mine}, {key}, 0, std::nullopt), !c.owns) << c.what;
  }

  // Two actors without an account id keep apart by name, and each owns what
  // the bag bound to it.
  HeadlessActor ann = actorNamed("Ann", std::nullopt), bob = actorNamed("Bob", std::nullopt);
  HeadlessInventoryEntry annsRecipe = recipeBoundTo("");
  UniqueItemRules::ensureBinding(annsRecipe, ann);
  EXPECT_EQ(annsRecipe.boundPlayerName, UniqueItemRules::accountKey(ann));
  EXPECT_NE(annsRecipe.boundPlayerName, "Ann");
  EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(ann, annsRecipe));
  EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(bob, annsRecipe));
  EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(owner, recipeBoundTo(UniqueItemRules::accountKey(actorNamed("Ann", {})))))
      << "an account named like an unbound actor owns none of its items either";
}

// A bag row and a gear row bound to the plain name, one bound to another
// name, one bound to an account, and a sword that carries a stray key.
constexpr const char* kOldSave = R"({"inventory": [
    {"itemClassId": 1005, "itemInstanceId": "itm_00000000000000000000000000000001", "boundAccountId": "Ann"},
    {"itemClassId": 1005, "itemInstanceId": "itm_00000000000000000000000000000002", "boundAccountId": "Bob"},
    {"itemClassId": 1005, "itemInstanceId": "itm_00000000000000000000000000000003", "boundAccountId": "acct-1"},
    {"itemClassId": 8700, "itemInstanceId": "itm_00000000000000000000000000000004", "boundAccountId": "Ann"}],
    "equipment": {"6": {"itemClassId": 1005, "itemInstanceId": "itm_00000000000000000000000000000005", "boundAccountId": "Ann"}}})";

TEST_F(AccountKeyBindingTest, AnOldSaveKeepsWhatItsNameOwnedAndNothingElse) {
  const HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", " Ann ", parse(kOldSave));
  const std::string key = UniqueItemRules::accountKey(a);
  ASSERT_EQ(a.inventory.size(), 4u);
  EXPECT_EQ(a.inventory[0].boundPlayerName, key);
  EXPECT_EQ(a.equipment.at(6).boundPlayerName, key);
  EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(a, a.inventory[0]));
  EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(a, a.equipment.at(6)));
  EXPECT_EQ(a.inventory[1].boundPlayerName, "Bob");
  EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(a, a.inventory[1]));
  EXPECT_EQ(a.inventory[2].boundPlayerName, "acct-1");
  EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(a, a.inventory[2]));
  EXPECT_FALSE(a.inventory[3].boundPlayerName) << "a sword binds to nobody";

  // With an account id, given or stored, a plain name is no binding of its own.
  for (const HeadlessActor& withId :
       {ServerSheetCodec::actorFromSheet("chr-1", "Ann", parse(kOldSave), std::string("acct-1")),
        [] {
          boost::json::object stored = parse(kOldSave);
          stored["accountId"] = "acct-1";
          return ServerSheetCodec::actorFromSheet("chr-1", "Ann", stored);
        }()}) {
    EXPECT_EQ(withId.inventory[0].boundPlayerName, "Ann");
    EXPECT_FALSE(UniqueItemRules::actorOwnsBinding(withId, withId.inventory[0]));
    EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(withId, withId.inventory[2]));
  }
}

TEST_F(AccountKeyBindingTest, ASaveWrittenAfterTheMoveLoadsUnchanged) {
  const HeadlessActor first = ServerSheetCodec::actorFromSheet("chr-1", "Ann", parse(kOldSave));
  const boost::json::object saved = ServerSheetCodec::sheetFromActor(first);
  const HeadlessActor second = ServerSheetCodec::actorFromSheet("chr-1", "Ann", saved);
  EXPECT_EQ(second.inventory, first.inventory);
  EXPECT_EQ(second.equipment, first.equipment);
  EXPECT_EQ(ServerSheetCodec::sheetFromActor(second), saved);

  std::vector<HeadlessInventoryEntry> bag = second.inventory;
  EquipmentMap gear = second.equipment;
  EXPECT_FALSE(items::adoptPlainNameBindings(std::nullopt, "Ann", bag, gear)) << "nothing left to move";
  EXPECT_EQ(bag, second.inventory);
}

TEST_F(AccountKeyBindingTest, SheetMigrationsKeyBindingsByTheJoiningAccount) {
  // The account's id is also its character's name; the crystal beyond the
  // socket makes the migration write the bag back.
  const char* sheetText = R"({"inventory": [
      {"itemClassId": 1005, "itemInstanceId": "itm_00000000000000000000000000000001", "boundAccountId": "acct-1"}],
      "equipment": {"1": {"itemClassId": 8700, "itemInstanceId": "s1", "appliedShardClassIds": [9600, 9603]}}})";
  for (bool wands : {false, true}) {
    boost::json::object sheet = parse(sheetText);
    if (wands) sheet["inventory"].as_array().push_back(parse(R"({"itemClassId": 1002, "itemInstanceId": "w1"})"));
    const bool changed = wands ? ServerSheetCodec::migrateMissingWandInfusions(sheet, "chr-1", "acct-1", "acct-1")
                               : ServerSheetCodec::migrateCrystalSlots(sheet, "chr-1", "acct-1", nullptr, "acct-1");
    ASSERT_TRUE(changed) << wands;
    const HeadlessActor joined = ServerSheetCodec::actorFromSheet("chr-1", "acct-1", sheet, std::string("acct-1"));
    ASSERT_FALSE(joined.inventory.empty());
    EXPECT_EQ(joined.inventory[0].boundPlayerName, "acct-1") << wands;
    EXPECT_TRUE(UniqueItemRules::actorOwnsBinding(joined, joined.inventory[0])) << wands;
  }
}

}  // namespace vorthune::account_key_binding_test
