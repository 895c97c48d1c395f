// The client bag, the worn gear and their synchronisation with the
// simulation's inventory rows.
#include <gtest/gtest.h>

#include "client/items/item_catalogue_fixture.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/client_bag.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/scheduler/inventory_notifier.h"
#include "platform/runtime/executor.h"
#include "sim/character_build/gear_defense.h"
#include "sim/items/item_row.h"

namespace vorthune::items_test {
namespace inventory_models_test {

// ---- equipment: the hands --------------------------------------------------------------------

TEST(EquipmentHandsTest, TwoHandersAndOneHandersDisplaceEachOther) {
  ItemCatalogueFixture catalogue;
  struct Case {
    const char* name;
    // slot3TwoHanded is read only when the new item goes into slot 1; otherwise slot 3 starts
    // empty.
    bool slot1TwoHanded, slot3TwoHanded;  // what is held before
    int64_t into;
    bool newTwoHanded;
    // Only the hand opposite to `into` is compared, so the flag for the receiving hand is not
    // read.
    bool slot1After, slot3After;  // whether the old holder of each hand is still there
    size_t displaced;
  };
  const Case cases[] = {
      {"two-hander into 1 pushes the one-hander out of 3", false, false, 1, true, false, false, 1},
      {"one-hander into 3 pushes the two-hander out of 1", true, false, 3, false, false, false, 1},
      {"one-hander beside a one-hander stays", false, false, 3, false, true, false, 0},
  };
  for (const auto& c : cases) {
    Equipment e;
    auto left = weapon(kSword, c.slot1TwoHanded);
    e.slots[1] = left;
    // The receiving hand is empty in each case, so the displaced list can only hold what the
    // opposite hand gave up. In the second case the two-hander leaves slot 1 for a one-hander
    // entering slot 3, which gives one displaced item.
    if (c.into == 1) e.slots[3] = weapon(kSwordB, c.slot3TwoHanded);
    auto incoming = weapon(kAxe2h, c.newTwoHanded);
    std::vector<ItemPtr> displaced;
    ASSERT_TRUE(e.addItem(c.into, incoming, &displaced)) << c.name;
    EXPECT_EQ(e.at(c.into), incoming) << c.name;
    EXPECT_EQ(displaced.size(), c.displaced) << c.name;
    const int64_t other = c.into == 1 ? 3 : 1;
    EXPECT_EQ(e.at(other) != nullptr, c.into == 1 ? c.slot3After : c.slot1After) << c.name;
  }
}

TEST(EquipmentHandsTest, MovingATwoHanderIntoAnEmptyMainHandDisplacesNothing) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  auto axe = weapon(kAxe2h, true);
  e.slots[3] = axe;
  // The axe is itself the holder of the other hand here. A move that treated it as an obstacle
  // would report it as displaced; null means that nothing was pushed out.
  EXPECT_EQ(e.moveItem(3, 1), nullptr);
  EXPECT_EQ(e.at(1), axe);
  EXPECT_FALSE(e.at(3));
}

TEST(EquipmentSlotsTest, AmmunitionOfOneClassMergesIntoTheSlotsObject) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  ItemPtr held = item(kArrow, 30);
  ASSERT_TRUE(e.addItem(6, held));
  ItemPtr more = item(kArrow, 20);
  ASSERT_TRUE(e.addItem(6, more));
  EXPECT_EQ(e.at(6), held) << "the slot keeps its own object";
  // 30 + 20 arrows end up in the held object and the incoming one is drained to 0, so the arrows
  // are not counted twice by whoever still holds `more`.
  EXPECT_EQ(held->count(), 50);
  EXPECT_EQ(more->count(), 0);
  ItemPtr bolts = item(kBolt, 5);
  ASSERT_TRUE(e.addItem(6, bolts));
  EXPECT_EQ(e.at(6), bolts) << "another class replaces the stack";
}

TEST(EquipmentSlotsTest, SlotRulesByKindAndWearer) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  const EquipWearer mage{std::string("fireMage")};
  const EquipWearer knight{std::string("swordsman")};
  ItemPtr plate = item(kHeavyChest);
  EXPECT_FALSE(e.canEquip(2, *plate, &mage)) << "a mage may not wear heavy armour";
  // A refused item leaves the slot as it was, and the list of displaced items may be null.
  EXPECT_FALSE(e.addItem(2, plate, nullptr, &mage));
  EXPECT_FALSE(e.at(2));
  EXPECT_TRUE(e.canEquip(2, *plate, &knight));
  EXPECT_TRUE(e.canEquip(2, *plate)) << "without a wearer the weight rule passes";
  struct Case {
    int64_t classId;
    int64_t slot;
    bool fits;
  };
  // A charm fits a ring slot. The last rows cover slots on either side of the valid range and a
  // class id that fits nowhere.
  const Case cases[] = {
      {kHelmet, 8, true}, {kHelmet, 10, false}, {kBoots, 10, true}, {kNecklace, 0, true}, {kRing, 4, true},
      {kExpCharm, 5, true}, {kWings, 11, true}, {kBat, 7, true}, {kPotion, 4, false}, {kRing, 12, false},
      {kRing, -1, false}, {99999, 4, false},
  };
  for (const auto& c : cases) {
    // The result is dereferenced without a check, so the factory has to return an object even for
    // 99999.
    ItemPtr i = ItemFactory::create(c.classId, false);
    EXPECT_EQ(e.canEquip(c.slot, *i), c.fits) << c.classId << " in " << c.slot;
  }
}

TEST(EquipmentQuickEquipTest, RingsRotateOnlyWhenAdvancing) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  e.slots[4] = item(kRing);
  e.slots[5] = item(kRing);
  ItemPtr ring = item(kRing);
  // Both ring slots are taken, so the answer comes from the rotation and not from a free place.
  EXPECT_EQ(e.destinedSlot(*ring, false), 4);
  EXPECT_EQ(e.destinedSlot(*ring, false), 4) << "without advancing the answer stays";
  std::vector<int64_t> seen;
  // An advancing call returns the current slot and then steps on: 4, 5, 4. The rotation is left at
  // 5, which is what the charm is given below.
  for (int k = 0; k < 3; ++k) seen.push_back(*e.destinedSlot(*ring, true));
  EXPECT_EQ(seen, (std::vector<int64_t>{4, 5, 4}));
  EXPECT_EQ(e.destinedSlot(*item(kExpCharm), false), 5) << "an experience charm counts as a ring";
  EXPECT_EQ(e.destinedSlot(*item(kPotion)), std::nullopt);
  EXPECT_EQ(e.destinedSlot(*item(kArrow)), 6);
}

TEST(EquipmentSavedSlotTest, SchemaVersionsMapSavedKeys) {
  struct Case {
    const char* saved;
    int64_t schema;
    std::optional<int64_t> slot;
  };
  // Under schema 0 the saved keys follow another numbering: "6" means slot 4 and "9" means slot 6,
  // while "1" and "7" have no slot. Under schema 1 the key is the slot number itself, up to 11.
  // The whole text must be a number, so "3a" is refused and not read as 3.
  const Case cases[] = {
      {"6", 0, 4}, {"6", 1, 6}, {"0", 0, 0}, {"3", 0, 1}, {"4", 0, 2}, {"5", 0, 3}, {"8", 0, 5}, {"9", 0, 6},
      {"11", 0, 7}, {"7", 0, std::nullopt}, {"1", 0, std::nullopt}, {"12", 1, std::nullopt}, {"-1", 0, std::nullopt},
      {"11", 1, 11}, {"x", 0, std::nullopt}, {"x", 1, std::nullopt}, {"", 1, std::nullopt}, {"3a", 1, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Equipment::resolveSavedSlot(c.saved, c.schema), c.slot) << c.saved << " v" << c.schema;
}

// ---- equipment: derived numbers --------------------------------------------------------------

TEST(EquipmentNumbersTest, UniqueGearGivesVitalsByWeight) {
  ItemCatalogueFixture catalogue;
  struct Case {
    int64_t classId;
    const char* hunterClass;
    int64_t hp, mana;
  };
  // Unique heavy armour gives hit points only and unique medium armour gives both vitals. The
  // plain chest is heavy too but not unique, so it gives nothing.
  const Case cases[] = {{kHeavyChest, "brawler", 7, 0},
                        {kMediumChest, "brawler", 4, 4},
                        {kPlainChest, "brawler", 0, 0},
                        {kHeavyChest, "fireMage", 0, 0}};  // a weight the class may not wear
  // As the hero's maximum reads a worn piece: the rule the world applies.
  for (const auto& c : cases) {
    const ItemPtr worn = item(c.classId);
    // The rule takes a snapshot entry, the catalogue row and the wearer's class, so the worn item
    // is converted first. The row lookup is dereferenced and needs a class id the catalogue holds.
    const auto vitals = EquippedDefense::wornVitalBonus(headlessInventoryEntryFromItem(*worn),
                                                        ItemImport::byId(c.classId)->row, std::string(c.hunterClass));
    EXPECT_EQ(vitals, std::make_pair(c.hp, c.mana)) << c.classId << " " << c.hunterClass;
  }
}

TEST(EquipmentNumbersTest, ArmourSumsSplitLightFromPhysical) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  e.slots[2] = item(kLightChest);  // light 12
  e.slots[4] = item(kRing);        // ring 1
  // Light armour counts towards elemental resistance and not towards physical armour. The total
  // adds the two sides, 12 + 1 = 13.
  EXPECT_EQ(e.equippedLightArmor(), 12);
  EXPECT_EQ(e.equippedElementalResistanceArmor(), 12);
  EXPECT_EQ(e.equippedPhysicalArmor(), 1) << "light body armour is not physical";
  EXPECT_EQ(e.equippedArmor(), 13);
}

TEST(EquipmentNumbersTest, BootsSpeedFollowsTierAndEnhance) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  // The arguments after the class are the count, 1, and the enhance level, 4.
  e.slots[10] = item(kBoots, 1, 4);
  EXPECT_DOUBLE_EQ(e.equippedSpeedBonus(), 9) << "1 + 2 x tier 3 + 0.5 x 4";
  // The boots go first, so that the next reading can only come from the ring.
  e.slots[10] = nullptr;
  e.slots[4] = item(kSpeedRing);
  EXPECT_DOUBLE_EQ(e.equippedSpeedBonus(), 0) << "a ring without a wear time gives no speed";
}

TEST(EquipmentNumbersTest, DamageAddsAmmunitionOnlyToRangedWeapons) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  e.slots[1] = weapon(kBow, false, true);  // the catalogue's damage 6
  EXPECT_EQ(e.equippedDamage(), 6);
  // The bonus is added once and not per arrow: 6 + 3 = 9 with ten arrows in the slot.
  e.slots[6] = item(kArrow, 10);
  EXPECT_EQ(e.equippedDamage(), 9) << "the arrows' damage bonus 3";
  // The arrows stay in slot 6 while the swords are held. The sum below is 10 + 8 = 18 and not 21,
  // so ammunition is left out for melee weapons.
  e.slots[1] = weapon(kSword);
  e.slots[3] = weapon(kSwordB);
  EXPECT_EQ(e.equippedDamage(), 18) << "both hands: 10 and 8";
  EXPECT_EQ(e.dualWieldDisplay().first, e.at(3).get());
}

TEST(EquipmentNumbersTest, HungryPetsGrantNoAbilities) {
  ItemCatalogueFixture catalogue;
  Equipment e;
  e.slots[7] = item(kBat);
  // No wear time left is what makes the pet hungry. The extra ids do not depend on it and are
  // listed either way, after those of the worn gear.
  e.slots[7]->wearRemainingSeconds = 0;
  e.extraAbilityClassIds = {900};
  EXPECT_EQ(e.equippedAbilityClassIds(), (std::vector<int64_t>{900}));
  e.slots[7]->wearRemainingSeconds = 100;
  EXPECT_EQ(e.equippedAbilityClassIds(), (std::vector<int64_t>{kBat, 900}));
}

// ---- the bag ---------------------------------------------------------------------------------

TEST(BagTest, AFullBagStillTakesAStackItHolds) {
  ItemCatalogueFixture catalogue;
  Inventory bag(25);
  bag.addItem(item(kPotion, 3));
  // Rings do not stack, so 24 of them and the one potion stack fill all 25 places.
  for (int k = 0; k < 24; ++k) ASSERT_TRUE(bag.addItem(item(kRing)));
  EXPECT_FALSE(bag.addItem(weapon(kSword)));
  ItemPtr potion = item(kPotion, 2);
  // The merge is tried before the bag is refused as full: 3 + 2 = 5 potions in the first place,
  // and no new row.
  EXPECT_TRUE(bag.addItem(potion));
  EXPECT_EQ(bag.len(), 25);
  EXPECT_EQ(bag.at(0)->count(), 5);
  EXPECT_EQ(bag.indexOf(potion.get()), -1) << "the merged object is not stored";
}

TEST(BagTest, MergesAdoptAnIdOnlyWhenTheStackHasNone) {
  ItemCatalogueFixture catalogue;
  Inventory bag;
  ItemPtr held = item(kPotion, 1);
  bag.addItem(held);
  ItemPtr incoming = item(kPotion, 1);
  incoming->instanceId = "itm_a";
  bag.addItem(incoming);
  // A stack without an id takes over the incoming one. Once it has an id, later merges leave it
  // alone, so the stack stays recognisable by the same id.
  EXPECT_EQ(held->instanceId, "itm_a");
  ItemPtr next = item(kPotion, 1);
  next->instanceId = "itm_b";
  bag.addItem(next);
  EXPECT_EQ(held->instanceId, "itm_a");
}

TEST(BagTest, StackableKindsMergeOnlyWithTheSameConcreteClass) {
  SoulShard a("Shard", 2, false, {}, nullptr), b("Shard", 3, false, {}, nullptr);
  // This shard has the same name and is given SoulShard's own class id, so comparing names and ids
  // would not tell it apart; the concrete type does.
  ElementalCrystalShard c("Shard", 1, SoulShard::kClassId, false, {}, nullptr);
  EXPECT_TRUE(sameStackKind(a, b));
  EXPECT_FALSE(sameStackKind(a, c));
  // An object is not the same stack as itself, which keeps a stack from being picked as its own
  // merge target.
  EXPECT_FALSE(sameStackKind(a, a));
}

TEST(BagTest, ConsumingTakesOnePotionOrTheWholeItem) {
  ItemCatalogueFixture catalogue;
  Inventory bag;
  bag.addItem(item(kPotion, 3));
  bag.addItem(weapon(kSword));
  bag.addItem(item(kArrow, 40));
  bag.consumeStackAt(0);
  EXPECT_EQ(bag.at(0)->count(), 2);
  // The rows are potion, sword, arrows. Taking the arrows at 2 before the sword at 1 keeps the
  // remaining indices valid.
  bag.consumeStackAt(2);
  EXPECT_EQ(bag.len(), 2) << "a stack that is no potion leaves whole";
  bag.consumeStackAt(1);
  EXPECT_EQ(bag.len(), 1);
  bag.at(0)->setCount(1);
  // Using the last potion removes the row and does not leave a stack of 0.
  bag.consumeStackAt(0);
  EXPECT_EQ(bag.len(), 0);
  bag.consumeStackAt(0);  // nothing there: nothing happens
}

TEST(BagTest, MovesSwapMergeOrTakeTheLastRow) {
  ItemCatalogueFixture catalogue;
  Inventory bag;
  ItemPtr a = weapon(kSword), b = item(kRing), c = item(kNecklace);
  bag.items = {a, b, c};
  // Target 5 is cut to the last index, 2, and the two rows trade places. The result is c, b, a; a
  // shifting insert would give b, c, a.
  bag.moveItem(a, 0, 5);
  EXPECT_EQ(bag.items, (std::vector<ItemPtr>{c, b, a})) << "past the end swaps with the last row";
  ItemPtr arrows = item(kArrow, 10), more = item(kArrow, 5);
  bag.items = {arrows, a, more};
  // Dropping a stack on one of its own kind merges instead of swapping: the target grows to 10 + 5
  // = 15 and the source row disappears.
  bag.moveItem(more, 2, 0);
  EXPECT_EQ(bag.len(), 2);
  EXPECT_EQ(arrows->count(), 15);
  bag.addItemAt(item(kRing), -4);
  EXPECT_EQ(bag.at(0)->classId, kRing) << "a position before the start clamps to 0";
}

TEST(InventoryNotifierTest, ManyNotifiesInOneFrameReachAListenerOnce) {
  engine::VirtualExecutor ex;
  InventoryNotifier n;
  int heard = 0;
  bool renotified = false;
  n.addListener([&] {
    ++heard;
    // Without this guard the listener would ask for another frame each time it is called, and the
    // count would never settle.
    if (!renotified) {
      renotified = true;
      n.notify();
    }
  });
  n.notify();
  n.notify();
  n.notify();
  EXPECT_EQ(heard, 0) << "nothing before the frame";
  // The three calls to notify share one pending callback, so a single frame delivers them
  // together.
  ex.runPostFrameCallbacks(engine::Duration{0});
  EXPECT_EQ(heard, 1);
  ex.runPostFrameCallbacks(engine::Duration{0});
  EXPECT_EQ(heard, 2) << "a notify from the listener reaches it after the next frame";
  ex.runPostFrameCallbacks(engine::Duration{0});
  EXPECT_EQ(heard, 2);
}

TEST(InventoryNotifierTest, ANotifyLeftPendingOnAClosedExecutorIsPostedAgain) {
  // The notifier is declared outside the block because it has to outlive the first executor.
  InventoryNotifier n;
  int heard = 0;
  n.addListener([&] { ++heard; });
  {
    // A world whose loop ends before its next frame.
    engine::VirtualExecutor closed;
    n.notify();
    EXPECT_TRUE(n.pending());
  }
  // If the pending mark outlived the executor, the next notify would count as already posted and
  // wait for a frame that never comes.
  EXPECT_FALSE(n.pending()) << "the dropped callback takes the pending notification with it";
  engine::VirtualExecutor ex;
  n.notify();
  ex.runPostFrameCallbacks(engine::Duration{0});
  // One call and not two: the notification dropped with the first executor is not delivered later.
  EXPECT_EQ(heard, 1) << "the next world's change reaches the listener";
}

// ---- sync ------------------------------------------------------------------------------------

TEST(InventorySyncTest, ReuseByIdElseByFieldsInOrder) {
  ItemCatalogueFixture catalogue;
  ItemPtr ring = item(kRing, 1, 2);
  ring->instanceId = "itm_ring";
  ring->appliedShardClassIds = {9601, 9603};
  struct Case {
    const char* name;
    std::optional<std::string> id;
    int64_t enhance;
    std::vector<int64_t> shards;
    bool matches;
  };
  // In the first row the enhance level and the shards differ from the ring's, yet the equal id
  // settles it. In the second all the fields agree and the different id still refuses. Fields are
  // compared only when the entry has no usable id.
  const Case cases[] = {
      {"the same id", std::string("itm_ring"), 0, {}, true},
      {"another id, equal fields", std::string("itm_other"), 2, {9601, 9603}, false},
      {"blanks are no id: fields decide", std::string("   "), 2, {9601, 9603}, true},
      {"shard order counts", std::nullopt, 2, {9603, 9601}, false},
      {"enhance level counts", std::nullopt, 3, {9601, 9603}, false},
  };
  for (const auto& c : cases) {
    HeadlessInventoryEntry e;
    e.itemClassId = kRing;
    e.itemInstanceId = c.id;
    e.enhanceLevel = c.enhance;
    e.appliedShardClassIds = c.shards;
    EXPECT_EQ(matchesInventorySnapshotForReuse(*ring, e), c.matches) << c.name;
  }
}

TEST(InventorySyncTest, EntriesCarryCountsElementsAndKeepCraftedData) {
  ItemCatalogueFixture catalogue;
  HeadlessInventoryEntry e;
  e.itemClassId = kPotion;
  e.count = 7;
  ItemPtr sword = weapon(kSword);
  applyInventorySnapshotToItem(*sword, e);
  // A sword does not stack, so the entry's count of 7 is not taken over; the potion below does
  // take it.
  EXPECT_EQ(sword->count(), 1);
  ItemPtr potion = item(kPotion, 3);
  applyInventorySnapshotToItem(*potion, e);
  EXPECT_EQ(potion->count(), 7);
  auto wand = weapon(kSword);
  wand->attackElement = DamageElement::fire;
  // The entry carries the element as text, and an item without one leaves the field unset instead
  // of writing an empty name.
  EXPECT_EQ(headlessInventoryEntryFromItem(*wand).attackElement, "fire");
  EXPECT_EQ(headlessInventoryEntryFromItem(*item(kRing)).attackElement, std::nullopt);
  ItemPtr made = itemFromInventorySnapshot(e);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->count(), 7);
}

TEST(InventorySyncTest, TakingFromThePoolIgnoresAnIdOnAnotherClass) {
  ItemCatalogueFixture catalogue;
  ItemPtr ring = item(kRing);
  ring->instanceId = "itm_x";
  std::vector<ItemPtr> pool{ring};
  HeadlessInventoryEntry e;
  e.itemClassId = kNecklace;
  e.itemInstanceId = "itm_x";
  // The class has to agree even when the ids do. The refused ring stays in the pool, which the
  // next call relies on.
  EXPECT_EQ(takeReusableItem(pool, e), nullptr);
  e.itemClassId = kRing;
  EXPECT_EQ(takeReusableItem(pool, e), ring);
  // A match is taken out of the pool, so one object cannot serve two entries.
  EXPECT_TRUE(pool.empty());
}

TEST(InventorySyncTest, RepeatedIdsAreBackfilledAndTheFirstHolderKeepsItsOwn) {
  ItemCatalogueFixture catalogue;
  // The shared id has to be a valid one, since an invalid id is replaced even on its first holder,
  // as `c` shows.
  const std::string id = items::ItemInstanceIds::generate();
  ItemPtr a = item(kRing), b = item(kRing), c = item(kSword);
  a->instanceId = id;
  b->instanceId = id;
  c->instanceId = "not-an-id";
  // True reports that at least one id was written. Items are handled in list order, so `a` keeps
  // the shared id and `b` gets a new one.
  EXPECT_TRUE(backfillItemInstanceIds({a, b, c}));
  EXPECT_EQ(a->instanceId, id);
  EXPECT_NE(b->instanceId, id);
  EXPECT_TRUE(items::ItemInstanceIds::isValid(b->instanceId));
  EXPECT_TRUE(items::ItemInstanceIds::isValid(c->instanceId));
  const auto before = std::vector{a->instanceId, b->instanceId, c->instanceId};
  // A second run finds valid and distinct ids, changes nothing and returns false, so repeating the
  // backfill does not give items new identities.
  EXPECT_FALSE(backfillItemInstanceIds({a, b, c}));
  EXPECT_EQ((std::vector{a->instanceId, b->instanceId, c->instanceId}), before);
}

}  // namespace inventory_models_test
}  // namespace vorthune::items_test
