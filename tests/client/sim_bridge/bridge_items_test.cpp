// Client items, the bag and loot events, the ground loot projection and layer.
#include <gtest/gtest.h>

#include "components/game/ground_loot/ground_loot_layer.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/items/item_ports.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/world/headless_dungeon_state.h"
#include "client/sim_bridge/bridge_fakes.h"

namespace vorthune::bridge_test {
namespace {

// A small catalogue: a sheet weapon, a plain weapon, ammunition of two
// classes, a scroll with two enhancement flags and a plain ring.
struct ItemCatalogue {
  // The catalogue is shared by the whole process, so earlier entries are dropped before these are
  // read. Tests declare this object first: locals die in reverse order, so the entries outlast the
  // rig and its items.
  ItemCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":501,"name":"Sheet Sword","kind":"weapon","damage":10,"group":0,"weaponSheetRow":0,"weaponSheetCol":0},
      {"id":502,"name":"Club","kind":"weapon","damage":10,"group":0},
      {"id":436,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100},
      {"id":437,"name":"Bolt","kind":"ammo","damage":3,"stackSize":100},
      {"id":600,"name":"Jewel","kind":"scroll","godEnhance":true,"enhancesWeapon":true},
      {"id":700,"name":"Ring","kind":"ring"},
      {"id":701,"name":"Amulet","kind":"necklace"}
    ]})",
                                 false);
  }
  // Leaves no entries behind for the next test.
  ~ItemCatalogue() { ItemImport::reset(); }
};

template <class T>
SimEventPtr itemEv(T value) {
  return makeEvent(std::move(value));
}

TEST(ItemFactoryTest, CoinsBecomePilesOfTheirMetalsCanonicalClass) {
  ItemCatalogue catalogue;
  // Three different class ids must all end up as 2151; piles under different ids would otherwise
  // count as different classes.
  for (int64_t id : {2148, 2150, 2151}) {
    auto pile = std::dynamic_pointer_cast<GoldPile>(ItemFactory::create(id, true));
    ASSERT_TRUE(pile) << id;
    EXPECT_EQ(pile->classId, 2151);
    EXPECT_EQ(pile->metal, CurrencyMetal::gold);
  }
  // Class 2152 turns into 2155, and three coins at 100 gold each are worth 300.
  auto platinum = ItemFactory::create(2152, true, {.count = 3});
  EXPECT_EQ(platinum->classId, 2155);
  EXPECT_EQ(std::dynamic_pointer_cast<GoldPile>(platinum)->goldValue(), 300);
  // The call asks for gold but names a crystal class. Two crystals at 10000 gold each give the
  // 20000 below.
  auto crystal = ItemFactory::createCurrencyPile(2, CurrencyMetal::gold, {}, 2157);
  EXPECT_EQ(crystal->metal, CurrencyMetal::crystal) << "the class id wins over the metal";
  EXPECT_EQ(crystal->goldValue(), 20000);
}

TEST(ItemFactoryTest, KindsFlagsAndClampedEnhancement) {
  ItemCatalogue catalogue;
  // The class of the object follows the entry's flags: this one is a scroll by kind, but
  // godEnhance makes it a JewelOfGod.
  EXPECT_TRUE(std::dynamic_pointer_cast<JewelOfGod>(ItemFactory::create(600, false)));
  // Levels are held between 0 and 20, so 25 becomes 20 and -3 becomes 0.
  EXPECT_EQ(ItemFactory::create(700, false, {.enhanceLevel = 25})->enhanceLevel, 20);
  EXPECT_EQ(ItemFactory::create(700, false, {.enhanceLevel = -3})->enhanceLevel, 0);
  auto unknown = ItemFactory::create(99999, false);
  // Compares the exact type, because a cast to Item would also succeed for a subclass.
  EXPECT_EQ(typeid(*unknown), typeid(Item)) << "a class without an entry still becomes an item";
}

TEST(WeaponTest, EnhancementScalesOnlySheetWeapons) {
  ItemCatalogue catalogue;
  // Both weapons have damage 10 and level 3; only the first has a sheet row and column. It rises
  // to 16 while the other stays at 10.
  auto sheet = std::dynamic_pointer_cast<Weapon>(ItemFactory::create(501, false, {.enhanceLevel = 3}));
  auto plain = std::dynamic_pointer_cast<Weapon>(ItemFactory::create(502, false, {.enhanceLevel = 3}));
  ASSERT_TRUE(sheet && plain);
  EXPECT_EQ(sheet->effectiveDamage(), 16);
  EXPECT_EQ(plain->effectiveDamage(), 10);
  EXPECT_FALSE(plain->canEnhance());
  // At level 6 ordinary enhancement ends, but the blessed gem can still be applied.
  sheet->enhanceLevel = 6;
  EXPECT_FALSE(sheet->canEnhance());
  EXPECT_TRUE(sheet->canApplyBlessedGem());
  EXPECT_FALSE(sheet->canShareHandsWith(*sheet));
  // Both 12 and -1 have to yield a weapon, 435, instead of failing.
  EXPECT_EQ(StartingWeapon::byIndex(12).itemId, 435);
  EXPECT_EQ(StartingWeapon::byIndex(-1).itemId, 435);
}

TEST(ItemStacks, MergeOnlyTheSameKindAndClass) {
  auto a = std::make_shared<HealingItem>(10, 2, 5, 0, "P", false, engine::e2d::Vector2{}, nullptr);
  auto b = std::make_shared<HealingItem>(10, 3, 5, 0, "P", false, engine::e2d::Vector2{}, nullptr);
  auto shard = std::make_shared<MonsterMaterial>("M", 4, 10, false, engine::e2d::Vector2{}, nullptr);
  // A merge moves the count: 2 and 3 become 5 and 0, so nothing is duplicated.
  a->mergeFrom(*b);
  EXPECT_EQ(a->count(), 5);
  EXPECT_EQ(b->count(), 0);
  a->mergeFrom(*shard);
  // Merging a stack into itself must neither double it to 10 nor empty it.
  a->mergeFrom(*a);
  EXPECT_EQ(a->count(), 5);
  EXPECT_EQ(shard->count(), 4);
}

// ---- inventory events ----------------------------------------------------------------

TEST(BridgeInventory, RebuildReusesTheSameItemObjectUnlessItsClassChanged) {
  ItemCatalogue catalogue;
  BridgeRig r;
  r.b().applyEvents({itemEv(EquipmentChangedEvent{
      .actorId = "local",
      .inventory = {HeadlessInventoryEntry{.itemInstanceId = "itm_a", .itemClassId = 700},
                    HeadlessInventoryEntry{.itemInstanceId = "itm_b", .itemClassId = 700}}})});
  // Asserted rather than expected, because the lines below index the bag.
  ASSERT_EQ(r.character.bag.items.size(), 2u);
  // The addresses serve as identities: the checks below ask whether the bag still holds the same
  // object, not merely an equal one.
  const Item* a = r.character.bag.items[0].get();
  const Item* b = r.character.bag.items[1].get();
  // Both instance ids stay the same; only the class of itm_b goes from 700 to 701. So the instance
  // id alone is not enough to keep an object.
  r.b().applyEvents({itemEv(EquipmentChangedEvent{
      .actorId = "local",
      .inventory = {HeadlessInventoryEntry{.itemInstanceId = "itm_a", .itemClassId = 700},
                    HeadlessInventoryEntry{.itemInstanceId = "itm_b", .itemClassId = 701}}})});
  EXPECT_EQ(r.character.bag.items[0].get(), a);
  EXPECT_NE(r.character.bag.items[1].get(), b) << "a reforged class is a new object";
  EXPECT_EQ(r.character.bag.items[1]->classId, 701);
}

TEST(BridgeInventory, AmmunitionOfTheEquippedClassGoesToTheAmmoSlot) {
  ItemCatalogue catalogue;
  BridgeRig r;
  // Slot 6 is the ammunition slot. It starts with 10 arrows, so the grant of 5 must give 15 and
  // leave the bag empty.
  r.character.gear.addItem(6, ItemFactory::create(436, false, {.count = 10}));
  r.b().applyEvents({itemEv(LootGrantedEvent{.actorId = "local", .itemClassId = 436, .count = 5})});
  EXPECT_EQ(r.character.gear.at(6)->count(), 15);
  EXPECT_TRUE(r.character.bag.items.empty());
  r.b().applyEvents({itemEv(LootGrantedEvent{.actorId = "local", .itemClassId = 437, .count = 5})});
  ASSERT_EQ(r.character.bag.items.size(), 1u) << "another ammunition class goes to the bag";
  EXPECT_EQ(r.character.bag.items[0]->classId, 437);
}

TEST(BridgeInventory, CurrencyGrantsAddTheirWorthInGold) {
  BridgeRig r;
  // Five coins of class 2153 at 100 gold each give 500.
  r.b().applyEvents(
      {itemEv(LootGrantedEvent{.actorId = "local", .currencyItemClassId = 2153, .currencyAmount = 5})});
  EXPECT_EQ(r.character.goldCount, 500);
  r.b().applyEvents({itemEv(LootGrantedEvent{.actorId = "someone", .currencyItemClassId = 2159, .currencyAmount = 1})});
  EXPECT_EQ(r.character.goldCount, 500) << "another actor's grant is not ours";
}

TEST(BridgeInventory, ALegacyPurchaseWhoseLastLineDoesNotFitAddsAndChargesNothing) {
  ItemCatalogue catalogue;
  BridgeRig r;
  // There is room for two of the three lines, so adding them one by one would only fail at the
  // last. The bag has to stay empty and the gold at 100, which means the fit is settled before
  // anything changes.
  r.character.bag.capacity = 2;
  r.character.goldCount = 100;
  ShopPurchaseEvent e;
  e.actorId = "local";
  e.goldSpent = 30;
  e.items = {{.itemClassId = 700}, {.itemClassId = 701}, {.itemClassId = 700}};
  r.b().applyEvents({itemEv(e)});
  EXPECT_TRUE(r.character.bag.items.empty());
  EXPECT_EQ(r.character.goldCount, 100);
  // Without the third line the same purchase fits: two items are added, and 100 less 30 leaves 70
  // gold.
  e.items.pop_back();
  r.b().applyEvents({itemEv(e)});
  EXPECT_EQ(r.character.bag.items.size(), 2u);
  EXPECT_EQ(r.character.goldCount, 70);
}

TEST(BridgeInventory, AGrantTheBagRefusesIsStillInTheWorldsBagAfterTheNextSync) {
  ItemCatalogue catalogue;
  BridgeRig r;
  r.character.bag.capacity = 1;
  // Fills the single place, so that the grant below is refused.
  r.character.bag.addItem(ItemFactory::create(700, false));
  // Gives the world the ring before the grant arrives, so both bags start out equal.
  r.b().syncLocalActorFromCharacter();
  r.b().applyEvents(
      {itemEv(LootGrantedEvent{.actorId = "local", .itemClassId = 701, .itemInstanceId = "itm_kept"})});
  EXPECT_EQ(r.character.bag.items.size(), 1u) << "the full bag refused it";
  // This sync is the critical step: the client bag lacks the refused item, and a plain copy of it
  // would wipe the item from the world's bag.
  r.b().syncLocalActorFromCharacter();
  const HeadlessActor* a = r.b().world().state().actorState("local");
  ASSERT_TRUE(a);
  // Checks the instance id as well as the class, so a newly made amulet would not pass for the
  // granted one.
  const bool kept = std::any_of(a->inventory.begin(), a->inventory.end(), [](const HeadlessInventoryEntry& e) {
    return e.itemClassId == 701 && e.itemInstanceId == "itm_kept";
  });
  EXPECT_TRUE(kept);
}

TEST(BridgeLootPorts, PilesOfTheShownMapArePickedUpOnlyByWhoStandsNextToThem) {
  ItemCatalogue catalogue;
  BridgeRig r;
  // The character stands on tile (10, 12) of floor 200; a ring lies on the
  // next tile and a chest and a door fixture beside it, none of them known
  // to the world's store.
  r.character.x = 10 * 16 + 4;
  // The 4 extra units put the character inside the tile instead of on its edge: 196 divided by 16
  // still gives 12.
  r.character.y = 12 * 16 + 4;
  auto ring = ItemFactory::create(700, true);
  ring->position = {11 * 16, 12 * 16};
  // Class 6101 is the fixture here. It lies next to the character too, so only its class can keep
  // it out of the loot.
  auto door = ItemFactory::create(6101, true);
  door->position = {10 * 16, 13 * 16};
  r.ground.shown = {ring, door};
  const auto legacy = r.b().shownLegacyLoot();
  ASSERT_EQ(legacy.size(), 1u) << "map fixtures are never loot";
  // The key is made of floor, tile and class, here floor 200, tile (11, 12) and class 700.
  EXPECT_EQ(legacy[0].lootKey, "legacy_200_11_12_700");

  // A bot far away cannot take it: the rules ask for the asking actor's tile.
  r.b().syncLocalActorFromCharacter();
  // The bot stands on tile (40, 40) while the local character is beside the ring. If the local
  // position were used for the bot's request, the ring would be taken.
  r.b().world().state().upsertActorPose("vp-1", 200, 40 * 16, 40 * 16);
  r.b().submitAndApply(makeIntent(PickupNearbyLootIntent{.actorId = "vp-1"}));
  EXPECT_EQ(r.ground.shown.size(), 2u);

  r.b().submitAndApply(makeIntent(PickupNearbyLootIntent{.actorId = "local"}));
  ASSERT_EQ(r.character.bag.items.size(), 1u);
  EXPECT_EQ(r.character.bag.items[0]->classId, 700);
  // The one item left is the door.
  EXPECT_EQ(r.ground.shown.size(), 1u) << "the picked pile left the shown map";
}

// ---- ground loot ---------------------------------------------------------------------

GroundLootSpawnedEvent spawnAt(std::string key, int64_t floor, int64_t x, int64_t y, int64_t classId = 700) {
  // Reservation, owners and currency fields keep their defaults; tests fill in what their case
  // needs.
  GroundLootSpawnedEvent e;
  e.lootKey = std::move(key);
  e.floorId = floor;
  e.tileX = x;
  e.tileY = y;
  e.itemClassId = classId;
  return e;
}

// Runs the projection without a bridge. Changing floor or ids takes effect at the next call, since
// the closures read the fields each time.
struct LootRig {
  FakeGround ground;
  int64_t floor = 3;
  // The local player's keys: a reservation or an owner entry that matches either of them leaves
  // the pile unlocked.
  std::vector<std::string> ids{"acct-1", "Hero"};
  // Comes last because it is built with the ground and reads the other fields through this.
  GroundLootProjection p{[this] { return ids; }, [this] { return floor; }, ground};
};

TEST(GroundLootProjectionTest, AnotherFloorsLootWaitsInItsVault) {
  ItemCatalogue catalogue;
  LootRig r;
  // Floor 3 is shown and the pile lies on floor 4, so it is stored and not placed.
  r.p.applySpawn(spawnAt("k1", 4, 2, 2));
  EXPECT_TRUE(r.ground.onGround.empty());
  EXPECT_EQ(r.p.vaultKeys(4), std::vector<std::string>{"k1"});
  r.floor = 4;
  EXPECT_TRUE(r.ground.onGround.empty()) << "nothing moves until the vault is taken";
  // Taking the vault does both halves: the piles are placed on the ground and the vault is left
  // empty.
  auto taken = r.p.takeVaultForFloor(4);
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_EQ(r.ground.onGround.count("k1"), 1u);
  EXPECT_TRUE(r.p.vaultKeys(4).empty());
}

TEST(GroundLootProjectionTest, LocksFollowReservationsAndOwners) {
  ItemCatalogue catalogue;
  // The field byOwnership tells whether the lock comes from the owners list rather than from a
  // reservation.
  struct Case {
    std::optional<std::string> reservedFor;
    std::vector<std::string> owners;
    bool locked, byOwnership;
  };
  // In the fourth row both the reservation and the owners shut the player out, and the reservation
  // takes precedence: the pile is locked, but not by ownership. In the last row one matching owner
  // among several is enough to unlock.
  const Case cases[] = {
      {"Hero", {}, false, false},
      {"Other", {}, true, false},
      {std::nullopt, {"Other"}, true, true},
      {"Other", {"Other"}, true, false},
      {std::nullopt, {"acct-1", "Other"}, false, false},
  };
  for (const auto& c : cases) {
    // A new rig for each case, so a pile from the previous row cannot affect the result.
    LootRig r;
    auto e = spawnAt("k", 3, 1, 1);
    e.reservedFor = c.reservedFor;
    e.owners = c.owners;
    r.p.applySpawn(e);
    const ItemPtr item = r.p.itemForKey("k");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->locked, c.locked) << c.reservedFor.value_or("-");
    EXPECT_EQ(item->lockedByOwnership, c.byOwnership) << c.reservedFor.value_or("-");
  }
}

// The world keys owners and reservations by account key; the bridge builds
// the local player's by the same rule, so a name never passes for an id.
TEST(GroundLootProjectionTest, TheBridgeUnlocksPilesOfTheLocalAccountKeyOnly) {
  ItemCatalogue catalogue;
  // The key for a player with a name but no account. The rows below show that it differs from the
  // bare name.
  const std::string heroKey = items::accountKey(std::nullopt, "Hero");
  struct Case {
    const char* what;
    std::optional<std::string> account;
    std::string key;
    bool locked;
  };
  // A blank id counts as no account, and the spaces around an id are removed before comparing.
  // Once there is an account, the key made from the name no longer unlocks anything.
  const Case cases[] = {
      {"no account: the name key", std::nullopt, heroKey, false},
      {"no account: a bare name is no key", std::nullopt, "Hero", true},
      {"a blank account id is none", "   ", heroKey, false},
      {"the account, trimmed", " acct-1 ", "acct-1", false},
      {"an account does not own its name's key", "acct-1", heroKey, true},
      {"no account, a name like another's id", std::nullopt, "acct-1", true},
  };
  for (const Case& c : cases) {
    BridgeRig r;
    r.account.id = c.account;
    GroundLootProjection& p = r.b().groundLootProjection();
    auto reserved = spawnAt("r", 200, 1, 1);
    reserved.reservedFor = c.key;
    p.applySpawn(reserved);
    // The second pile lies on another tile and names the same key as owner, so both kinds of lock
    // are checked against one key.
    auto owned = spawnAt("o", 200, 1, 2);
    owned.owners = {c.key};
    p.applySpawn(owned);
    ASSERT_TRUE(p.itemForKey("r") && p.itemForKey("o")) << c.what;
    EXPECT_EQ(p.itemForKey("r")->locked, c.locked) << c.what;
    EXPECT_EQ(p.itemForKey("o")->lockedByOwnership, c.locked) << c.what;
  }
}

TEST(GroundLootProjectionTest, PilesHoldTheFirstPositiveAmountAndRelocationReplacesTheItem) {
  ItemCatalogue catalogue;
  LootRig r;
  auto pile = spawnAt("g", 3, 1, 1, 2151);
  pile.isCurrency = true;
  // A currency amount of 0 is passed over, and the pile takes its size from count, which is 5.
  pile.currencyAmount = 0;
  pile.count = 5;
  r.p.applySpawn(pile);
  EXPECT_EQ(std::dynamic_pointer_cast<GoldPile>(r.p.itemForKey("g"))->amount, 5);
  auto e = spawnAt("k", 3, 1, 2);
  e.reservedFor = "Other";
  r.p.applySpawn(e);
  // Held on purpose, so the replaced object can still be examined after the move.
  const ItemPtr old = r.p.itemForKey("k");
  // The move event is sent without a reservation, so the lock on the new item can only come from
  // what the projection remembered.
  GroundLootRelocatedEvent moved;
  moved.lootKey = "k";
  moved.floorId = 3;
  moved.tileX = 5;
  moved.tileY = 5;
  moved.itemClassId = 700;
  r.p.applyRelocated(moved);
  const ItemPtr now = r.p.itemForKey("k");
  ASSERT_TRUE(now);
  EXPECT_NE(now, old);
  EXPECT_TRUE(now->locked) << "the reservation survives the move";
  // The old object loses its key and its lock, so whoever still holds it does not take it for the
  // pile on the ground.
  EXPECT_FALSE(old->lootKey);
  EXPECT_FALSE(old->locked);
}

// Records which tiles drew.
struct TileProbe : ClientItem {
  // The log is kept by reference, so the vector has to outlive the probe. In log(log) the outer
  // name is the member and the inner one the parameter.
  TileProbe(std::vector<std::string>& log, std::string name) : ClientItem(1), log(log), name(std::move(name)) {}
  void render(engine::gfx::Canvas&, const TileSet*) override { log.push_back(name); }
  std::vector<std::string>& log;
  std::string name;
};

TEST(GroundLootLayerTest, DrawsTheViewWithAOneTileMarginAndOnlyTheLastItemOfATile) {
  std::vector<std::string> drawn;
  GroundLootLayer layer;
  auto put = [&](const char* name, int64_t x, int64_t y) {
    auto item = std::make_shared<TileProbe>(drawn, name);
    layer.attach(item, x, y);
    return item;
  };
  auto a = put("1,1", 1, 1);
  auto b = put("10,10", 10, 10);
  auto c = put("0,5", 0, 5);
  auto d = put("11,5", 11, 5);
  // Three items on one tile; only the one attached last may draw.
  auto first = put("first", 4, 4);
  auto second = put("second", 4, 4);
  auto third = put("third", 4, 4);
  // The view runs from 32 to 160 on both axes, which is tiles 2 to 9. One more tile on each side
  // gives 1 to 10, so (0,5) and (11,5) just miss it.
  layer.visibleWorldRect = [] { return engine::gfx::Rect{32, 32, 160, 160}; };
  // The size is irrelevant, since the probes paint nothing; a canvas merely needs an image.
  engine::gfx::Image image = engine::gfx::Image::create(8, 8);
  engine::gfx::Canvas canvas(image);
  layer.render(canvas);
  // Sorted because the test is about which tiles draw, not in what order.
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"1,1", "10,10", "third"}));
  drawn.clear();
  EXPECT_TRUE(layer.detach(*third));
  // If this attach moved the item to the top, "first" would draw instead of "second".
  layer.attach(first, 4, 4);  // already there: keeps its place
  layer.render(canvas);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"1,1", "10,10", "second"}));
  // Never attached, so detach has to answer false and change nothing.
  TileProbe stranger(drawn, "x");
  EXPECT_FALSE(layer.detach(stranger));
  drawn.clear();
  // Without a view the two tiles outside it draw as well: four single tiles and the shared one
  // make five.
  layer.visibleWorldRect = nullptr;
  layer.render(canvas);
  EXPECT_EQ(drawn.size(), 5u) << "without a view every filled tile draws its last item";
}

}  // namespace
}  // namespace vorthune::bridge_test
