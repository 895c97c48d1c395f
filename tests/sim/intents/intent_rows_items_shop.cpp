/*
 * Supplies the expected results for the item, setting, shop and forge intents, which allIntentRows
 * joins with the other families and IntentTable checks row by row. In each row the golden text and
 * the value describe the same intent: the writer must turn the value into that text, and the
 * reader must turn the text back into the value for actor "A". Golden keys follow the writer's
 * order, which is compared, while the value's fields follow the struct's declaration order, as C++
 * requires of designated initializers. The defaults text must read the same as an object holding
 * just the type.
 */
#include "intent_rows.h"

namespace vorthune::test {

// Loot, gear, hotbar, loot filter, pet, look, virtual player and offline hunt intents.
std::vector<IntentRow> itemAndSettingRows() {
  // Expected settings of the start_offline_auto_hunt row, passed to it as one nested object. Each
  // assignment must match the same key under "settings" in that row's golden text; changing a
  // number in one place alone fails both the write and the read test. Keys inside settings get no
  // wrong-kind values of their own, since that test walks the top level, where it finds "settings"
  // and "base", both lenient.
  AutoHuntSettings hunt;
  // 3 differs from the 5 in the defaults row, so a reader that skipped this key and kept 5 would
  // fail the golden comparison. The other settings that the defaults row spells out differ from it
  // in the same way, and a new one should too.
  hunt.targetRangeTiles = 3;
  // False because the default is true; a golden true would read the same whether or not the key
  // was decoded.
  hunt.followTargets = false;
  // 10 against a default of 20. The golden text holds the same 10, so the field and the key share
  // one unit and nothing is converted on the way.
  hunt.returnAfterSeconds = 10;
  // Percentages are whole numbers on the wire, 40 and not 0.4. The default is 50.
  hunt.hpPotionPercent = 40;
  // 20 is unlike the 40 above, so a reader or writer that crossed the health and mana keys would
  // give a mismatch.
  hunt.mpPotionPercent = 20;
  // The defaults row has no healSpellId, so the key is absent on both sides of that comparison and
  // the golden row is what checks its decoding.
  hunt.healSpellId = 9010;
  // Written as [9035]. The five spell lists in these settings hold different ids (9035, 9030,
  // 9055, 9040 and 9034), so a list stored under the wrong key can't compare equal.
  hunt.selfHealFallbackSpellIds = {9035};
  // Separate from hpPotionPercent: 50 here and 40 there, so mixing up the two keys changes the
  // result. The default is 60.
  hunt.healHpPercent = 50;
  // The three single-spell keys carry 9010, 9003 and 9014, each written as a bare number and not
  // as a list.
  hunt.singleTargetSpellId = 9003;
  // Must stay unlike singleTargetSpellId, or the golden row could no longer tell the two keys
  // apart.
  hunt.areaSpellId = 9014;
  // Stays an array on the wire even with one id: the writer has to give [9030], and a bare 9030
  // would not compare equal.
  hunt.singleTargetFallbackSpellIds = {9030};
  // Keep this unlike the 9030 above; with equal ids, swapping the two fallback lists would go
  // unnoticed.
  hunt.areaFallbackSpellIds = {9055};
  // The threshold is 4 and countRangeTiles is 2, while both default to 3. The defaults comparison
  // can't tell these two keys apart, so the golden row has to.
  hunt.areaEnemyThreshold = 4;
  // Differs from targetRangeTiles as well, 2 against 3, so neither tile range can stand in for the
  // other.
  hunt.countRangeTiles = 2;
  // Like the other spell lists, this one is missing from the defaults row, so settings without the
  // key must read the same as an intent without settings.
  hunt.keepActiveSpellIds = {9040};
  // The defaults row names none of the keys from here to the end of these settings; the golden row
  // is where they get a value from the wire.
  hunt.autoAcceptPartyInvites = true;
  hunt.healPartyMembers = true;
  // One digit away from the 9035 in selfHealFallbackSpellIds. Keep them different, as that is what
  // tells the party list from the self-heal list.
  hunt.healPartySpellIds = {9034};
  // 70 is unlike the 50 of healHpPercent, so a reader that filled the party limit from the
  // self-heal key would give a mismatch.
  hunt.healPartyHpPercent = 70;
  // Expected filter of the set_loot_filter row. Unlike the hunt settings, these fields have no
  // object of their own on the wire: the golden text puts them beside "type", and the reader must
  // gather them into one filter. Being top-level keys, they are also tried with wrong-kind values,
  // and their order is compared.
  LootFilterConfig filter;
  // 4 against a default of 0. The key is not in the row's lenient list, so "text" in its place
  // must raise a WireError, while 7 is also a number and is skipped.
  filter.minGroup = 4;
  // 3 rather than 4, so the two minimums can't be swapped unseen; both default to 0, which would
  // hide it.
  filter.minMaterialTier = 3;
  // The pick switches default to true, so the golden row turns them off; a reader that ignored the
  // key would leave true and fail the comparison.
  filter.pickConsumables = false;
  // Lenient, as are the other four switches: the test puts "text", 7, [1,2] and {"k":1} here,
  // skips true as the same kind, and asks that none of them throws.
  filter.pickGold = false;
  // A missing key must not read as false: a bare set_loot_filter has to give the same filter as
  // one with true spelled out for the three pick switches.
  filter.pickUniques = false;
  // JSON arrays compare by position, so the writer has to emit fire before ice. The key is strict,
  // unlike the switches around it: a string or a number in place of the array must fail the
  // decoding. The default is an empty list.
  filter.excludedWandElements = {"fire", "ice"};
  // The recipe switches default to false, the reverse of the pick switches, so true is the value
  // that shows the key was read.
  filter.autoReadRecipes = true;
  // Last key in the golden text. A new filter field needs its key there in the writer's position,
  // an assignment here that differs from its default, an entry in the defaults text, and a place
  // in the lenient list if a wrong kind must not fail.
  filter.skipKnownRecipes = true;
  // clang-format off
  return {
      {"pickup_loot", R"({"type":"pickup_loot","tileX":3,"tileY":4,"lootKey":"loot-9"})",
       makeIntent(PickupLootIntent{.actorId = "A", .tileX = 3, .tileY = 4, .lootKey = "loot-9"}),
       R"({"type":"pickup_loot","tileX":0,"tileY":0,"lootKey":null})", {}},
      {"pickup_nearby_loot", R"({"type":"pickup_nearby_loot"})", makeIntent(PickupNearbyLootIntent{.actorId = "A"}),
       R"({"type":"pickup_nearby_loot"})", {}},
      {"pull_loot", R"({"type":"pull_loot"})", makeIntent(PullLootIntent{.actorId = "A"}), R"({"type":"pull_loot"})",
       {}},
      {"drop_item", R"({"type":"drop_item","itemClassId":2001,"count":5,"itemInstanceId":"itm_1","inventoryIndex":3})",
       makeIntent(DropItemIntent{.actorId = "A", .itemClassId = 2001, .itemInstanceId = "itm_1", .inventoryIndex = 3,
                                 .count = 5}),
       R"({"type":"drop_item","itemClassId":0,"count":1,"itemInstanceId":null,"inventoryIndex":-1})", {}},
      {"drop_equipped_item", R"({"type":"drop_equipped_item","slotIndex":4,"itemClassId":1200,"itemInstanceId":"itm_2"})",
       makeIntent(DropEquippedItemIntent{.actorId = "A", .slotIndex = 4, .itemClassId = 1200, .itemInstanceId = "itm_2"}),
       R"({"type":"drop_equipped_item","slotIndex":-1,"itemClassId":0,"itemInstanceId":null})", {}},
      {"equip_item", R"({"type":"equip_item","inventoryIndex":2,"slotIndex":4,"itemInstanceId":"itm_3"})",
       makeIntent(EquipItemIntent{.actorId = "A", .inventoryIndex = 2, .slotIndex = 4, .itemInstanceId = "itm_3"}),
       R"({"type":"equip_item","inventoryIndex":-1,"slotIndex":-1,"itemInstanceId":null})", {}},
      {"unequip_item", R"({"type":"unequip_item","slotIndex":5})",
       makeIntent(UnequipItemIntent{.actorId = "A", .slotIndex = 5}), R"({"type":"unequip_item","slotIndex":-1})", {}},
      {"move_equipment", R"({"type":"move_equipment","fromSlot":1,"toSlot":2})",
       makeIntent(MoveEquipmentIntent{.actorId = "A", .fromSlot = 1, .toSlot = 2}),
       R"({"type":"move_equipment","fromSlot":-1,"toSlot":-1})", {}},
      {"reorder_inventory", R"({"type":"reorder_inventory","fromIndex":3,"toIndex":9})",
       makeIntent(ReorderInventoryIntent{.actorId = "A", .fromIndex = 3, .toIndex = 9}),
       R"({"type":"reorder_inventory","fromIndex":-1,"toIndex":-1})", {}},
      {"set_hotbar",
       R"({"type":"set_hotbar","slots":[101,null,9003],"healthPotionItemId":2001,"manaPotionItemId":2002})",
       makeIntent(SetHotbarIntent{.actorId = "A", .slots = {101, std::nullopt, 9003}, .healthPotionItemId = 2001,
                                  .manaPotionItemId = 2002, .includesPotionBinds = true}),
       R"({"type":"set_hotbar","slots":[]})", {"slots", "healthPotionItemId", "manaPotionItemId"}},
      {"set_loot_filter",
       R"({"type":"set_loot_filter","minGroup":4,"minMaterialTier":3,"pickConsumables":false,"pickGold":false,"pickUniques":false,"excludedWandElements":["fire","ice"],"autoReadRecipes":true,"skipKnownRecipes":true})",
       makeIntent(SetLootFilterIntent{.actorId = "A", .filter = filter}),
       R"({"type":"set_loot_filter","minGroup":0,"minMaterialTier":0,"pickConsumables":true,"pickGold":true,"pickUniques":true,"excludedWandElements":[],"autoReadRecipes":false,"skipKnownRecipes":false})",
       {"pickConsumables", "pickGold", "pickUniques", "autoReadRecipes", "skipKnownRecipes"}},
      {"feed_pet",
       R"({"type":"feed_pet","foodInventoryIndex":2,"foodItemInstanceId":"itm_f","targetInventoryIndex":5,"targetSlotIndex":10,"targetItemInstanceId":"itm_p"})",
       makeIntent(FeedPetIntent{.actorId = "A", .foodInventoryIndex = 2, .targetInventoryIndex = 5,
                                .targetSlotIndex = 10, .foodItemInstanceId = "itm_f", .targetItemInstanceId = "itm_p"}),
       R"({"type":"feed_pet","foodInventoryIndex":-1,"foodItemInstanceId":null,"targetInventoryIndex":null,"targetSlotIndex":null,"targetItemInstanceId":null})",
       {}},
      {"apply_shard",
       R"({"type":"apply_shard","shardInventoryIndex":6,"shardItemInstanceId":"itm_s","targetItemInstanceId":"itm_t","targetInventoryIndex":7,"targetSlotIndex":3})",
       makeIntent(ApplyShardIntent{.actorId = "A", .shardInventoryIndex = 6, .shardItemInstanceId = "itm_s",
                                   .targetItemInstanceId = "itm_t", .targetInventoryIndex = 7, .targetSlotIndex = 3}),
       R"({"type":"apply_shard","shardInventoryIndex":-1,"shardItemInstanceId":"","targetItemInstanceId":"","targetInventoryIndex":null,"targetSlotIndex":null})",
       {}},
      {"set_appearance",
       R"({"type":"set_appearance","bodyId":"girl","faceId":"elf","hairId":"long","hairColor":16711680,"skinColor":16777215,"decalColor":0,"robeColor":255,"eyeColor":65280,"shoeColor":1234,"hairStyle":3,"faceStyle":15})",
       makeIntent(SetAppearanceIntent{.actorId = "A", .bodyId = "girl", .faceId = "elf", .hairId = "long",
                                      .hairColor = 16711680, .skinColor = 16777215, .decalColor = 0,
                                      .robeColor = 255, .eyeColor = 65280, .shoeColor = 1234, .hairStyle = 3,
                                      .faceStyle = 15}),
       R"({"type":"set_appearance","bodyId":"boy","faceId":"boy","hairId":"boy","hairColor":null,"skinColor":null,"decalColor":null,"robeColor":null,"eyeColor":null,"shoeColor":null,"hairStyle":null,"faceStyle":null})",
       {"hairColor", "skinColor", "decalColor", "robeColor", "eyeColor", "shoeColor", "hairStyle", "faceStyle"}},
      {"spawn_virtual_player",
       R"({"type":"spawn_virtual_player","classId":"brawler","level":50,"weaponProficiency":1000,"equipmentGroup":3,"summonCreatureId":12})",
       makeIntent(SpawnVirtualPlayerIntent{.actorId = "A", .classId = "brawler", .level = 50,
                                           .weaponProficiency = 1000, .equipmentGroup = 3, .summonCreatureId = 12}),
       R"({"type":"spawn_virtual_player","classId":"","level":null,"weaponProficiency":null,"equipmentGroup":null,"summonCreatureId":null})",
       {}},
      {"despawn_virtual_player", R"({"type":"despawn_virtual_player","actorId":"bot-1"})",
       makeIntent(DespawnVirtualPlayerIntent{.actorId = "bot-1", .requestingActorId = "A"}),
       R"({"type":"despawn_virtual_player","actorId":""})", {}},
      {"start_offline_auto_hunt",
       R"({"type":"start_offline_auto_hunt","settings":{"targetRangeTiles":3,"followTargets":false,"returnAfterSeconds":10,"hpPotionPercent":40,"mpPotionPercent":20,"healSpellId":9010,"selfHealFallbackSpellIds":[9035],"healHpPercent":50,"singleTargetSpellId":9003,"areaSpellId":9014,"singleTargetFallbackSpellIds":[9030],"areaFallbackSpellIds":[9055],"areaEnemyThreshold":4,"countRangeTiles":2,"keepActiveSpellIds":[9040],"autoAcceptPartyInvites":true,"healPartyMembers":true,"healPartySpellIds":[9034],"healPartyHpPercent":70},"base":{"floorId":101,"tileX":5,"tileY":6}})",
       makeIntent(StartOfflineAutoHuntIntent{.actorId = "A", .settings = hunt,
                                             .base = AutoHuntBasePoint{.floorId = 101, .tileX = 5, .tileY = 6}}),
       R"({"type":"start_offline_auto_hunt","settings":{"targetRangeTiles":5,"followTargets":true,"returnAfterSeconds":20,"hpPotionPercent":50,"mpPotionPercent":30,"healHpPercent":60,"areaEnemyThreshold":3,"countRangeTiles":3},"base":null})",
       {"settings", "base"}},
  };
  // clang-format on
}

// Shop and forge intents.
std::vector<IntentRow> shopAndForgeRows() {
  // clang-format off
  return {
      {"shop_buy_cart",
       R"({"type":"shop_buy_cart","vendorId":"personal","requestId":"shop-1700000000000000-1","quantities":{"101":2,"102":1},"wandElements":{"101":"fire"}})",
       makeIntent(ShopBuyCartIntent{.actorId = "A", .quantities = {{101, 2}, {102, 1}}, .vendorId = "personal",
                                    .requestId = "shop-1700000000000000-1", .wandElements = {{101, "fire"}}}),
       R"({"type":"shop_buy_cart","vendorId":"ulf","requestId":"","quantities":{},"wandElements":{}})",
       {"quantities", "wandElements"}},
      {"sell_inventory_slot",
       R"({"type":"sell_inventory_slot","inventoryIndex":4,"sellAll":true,"itemInstanceId":"itm_4","itemClassId":1200})",
       makeIntent(SellInventorySlotIntent{.actorId = "A", .inventoryIndex = 4, .sellAll = true,
                                          .itemInstanceId = "itm_4", .itemClassId = 1200}),
       R"({"type":"sell_inventory_slot","inventoryIndex":0,"sellAll":false,"itemInstanceId":null,"itemClassId":null})",
       {"sellAll"}},
      {"buy_night_reign", R"({"type":"buy_night_reign","requestId":"shop-1-2"})",
       makeIntent(BuyNightReignIntent{.actorId = "A", .requestId = "shop-1-2"}),
       R"({"type":"buy_night_reign","requestId":""})", {}},
      {"forge_craft",
       R"({"type":"forge_craft","recipeItemId":8501,"templateClassId":1200,"name":"Ember Blade","lookClassId":1300,"element":"fire"})",
       makeIntent(ForgeCraftIntent{.actorId = "A", .recipeItemId = 8501, .templateClassId = 1200,
                                   .name = "Ember Blade", .lookClassId = 1300, .element = "fire"}),
       R"({"type":"forge_craft","recipeItemId":0,"templateClassId":0,"name":"","lookClassId":0,"element":null})",
       {"name", "element"}},
      {"forge_infuse",
       R"({"type":"forge_infuse","itemInstanceId":"itm_5","recipeItemId":8502,"uniqueTemplateClassId":1400})",
       makeIntent(ForgeInfuseIntent{.actorId = "A", .itemInstanceId = "itm_5", .recipeItemId = 8502,
                                    .uniqueTemplateClassId = 1400}),
       R"({"type":"forge_infuse","itemInstanceId":"","recipeItemId":0,"uniqueTemplateClassId":0})", {}},
      {"forge_learn_recipe", R"({"type":"forge_learn_recipe","inventoryIndex":3,"itemInstanceId":"itm_r"})",
       makeIntent(ForgeLearnRecipeIntent{.actorId = "A", .inventoryIndex = 3, .itemInstanceId = "itm_r"}),
       R"({"type":"forge_learn_recipe","inventoryIndex":-1,"itemInstanceId":""})", {}},
      {"holy_forge_cook",
       R"({"type":"holy_forge_cook","inventoryIndices":[1,2],"itemInstanceIds":["itm_a","itm_b"],"counts":[1,3],"expectedGoldCost":500,"craft":{"classKey":"sword","templateClassId":1200,"name":"Dawn","lookClassId":1300,"amount":2}})",
       makeIntent(HolyForgeCookIntent{.craft = ForgeCraftChoice{.amount = 2, .classKey = "sword",
                                                                .templateClassId = 1200, .name = "Dawn",
                                                                .lookClassId = 1300},
                                      .expectedGoldCost = 500, .actorId = "A", .inventoryIndices = {1, 2},
                                      .itemInstanceIds = {"itm_a", "itm_b"}, .counts = {1, 3}}),
       R"({"type":"holy_forge_cook","inventoryIndices":[],"itemInstanceIds":[],"counts":[],"expectedGoldCost":null,"craft":null})",
       {"inventoryIndices", "itemInstanceIds", "counts", "craft"}},
      {"holy_forge_life_rings",
       R"({"type":"holy_forge_life_rings","inventoryIndexA":1,"inventoryIndexB":2,"itemInstanceIdA":"itm_a","itemInstanceIdB":"itm_b"})",
       makeIntent(HolyForgeLifeRingIntent{.actorId = "A", .inventoryIndexA = 1, .inventoryIndexB = 2,
                                          .itemInstanceIdA = "itm_a", .itemInstanceIdB = "itm_b"}),
       R"({"type":"holy_forge_life_rings","inventoryIndexA":-1,"inventoryIndexB":-1,"itemInstanceIdA":"","itemInstanceIdB":""})",
       {}},
      {"high_forge_combine", R"({"type":"high_forge_combine","inventoryIndexA":1,"inventoryIndexB":2})",
       makeIntent(HighForgeCombineIntent{.actorId = "A", .inventoryIndexA = 1, .inventoryIndexB = 2}),
       R"({"type":"high_forge_combine","inventoryIndexA":-1,"inventoryIndexB":-1})", {}},
      {"enhance_item",
       R"({"type":"enhance_item","gemInventoryIndex":3,"targetInventoryIndex":4,"targetSlotIndex":5,"gemKind":"soul","gemItemInstanceId":"itm_g","targetItemInstanceId":"itm_t"})",
       makeIntent(EnhanceItemIntent{.actorId = "A", .gemInventoryIndex = 3, .targetInventoryIndex = 4,
                                    .targetSlotIndex = 5, .gemItemInstanceId = "itm_g",
                                    .targetItemInstanceId = "itm_t", .gemKind = "soul"}),
       R"({"type":"enhance_item","gemInventoryIndex":-1,"targetInventoryIndex":null,"targetSlotIndex":null,"gemKind":"","gemItemInstanceId":null,"targetItemInstanceId":null})",
       {}},
      {"salvage_item",
       R"({"type":"salvage_item","inventoryIndex":6,"batchId":"salvage-1-2","salvageAll":true,"itemInstanceId":"itm_s","itemClassId":1500})",
       makeIntent(SalvageItemIntent{.actorId = "A", .inventoryIndex = 6, .batchId = "salvage-1-2",
                                    .itemInstanceId = "itm_s", .itemClassId = 1500, .salvageAll = true}),
       R"({"type":"salvage_item","inventoryIndex":-1,"batchId":null,"salvageAll":false,"itemInstanceId":null,"itemClassId":null})",
       {"salvageAll"}},
      {"temper", R"({"type":"temper","itemInstanceId":"itm_x"})",
       makeIntent(TemperIntent{.actorId = "A", .itemInstanceId = "itm_x"}),
       R"({"type":"temper","itemInstanceId":""})", {"itemInstanceId"}},
      {"temper_up", R"({"type":"temper_up","itemInstanceId":"itm_x"})",
       makeIntent(TemperUpIntent{.actorId = "A", .itemInstanceId = "itm_x"}),
       R"({"type":"temper_up","itemInstanceId":""})", {"itemInstanceId"}},
      {"rite_unbind", R"({"type":"rite_unbind","itemInstanceId":"itm_y","recipeItemId":8503})",
       makeIntent(RiteUnbindIntent{.actorId = "A", .itemInstanceId = "itm_y", .recipeItemId = 8503}),
       R"({"type":"rite_unbind","itemInstanceId":"","recipeItemId":0})", {"itemInstanceId"}},
  };
  // clang-format on
}

}  // namespace vorthune::test
