/*
 * Gives tests a known item catalogue, an optional 12 by 12 floor and short helpers for making
 * items. The catalogue is shared static state behind ItemImport, filled when ItemCatalogueFixture
 * is constructed and reset when it is destroyed, so keep the fixture alive for as long as a test
 * looks up items. OpenFloorFixture is independent of it, and its floor, map and world exist only
 * after buildFloor().
 */
#pragma once
// A small item catalogue for the bag, gear and panel tests: weapons, armour
// of each weight, rings, boots with a forged tier, potions, ammunition,
// gems, a pet with its food and a wing.
#include <memory>

#include "assets/tile_set.h"
#include "components/game/items/item_factory.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/game_map.h"
#include "components/game/map/world_manager.h"
#include "components/game/items/weapon.h"
#include "components/catalogs/item_import.h"

namespace vorthune::items_test {

// These ids are tied to the JSON below only by value, so change both together. kRune and
// kShardStack have no entry there. The enum is unscoped, so its constants pass directly as int64_t
// class ids.
enum : int64_t {
  kSword = 7101, kSwordB = 7102, kAxe2h = 7103, kBow = 7104, kSheetSword = 7105,
  kHeavyChest = 7201, kMediumChest = 7202, kLightChest = 7203, kPlainChest = 7204, kHelmet = 7205, kBoots = 7206,
  kRing = 7301, kExpCharm = 7302, kSpeedRing = 7303, kNecklace = 7304, kWings = 7305,
  kPotion = 7401, kArrow = 7402, kBolt = 7403, kRune = 7404,
  kEnhanceScroll = 7501, kBlessedGem = 7502, kGodJewel = 7503, kRankScroll = 7504,
  kShardStack = 7601,
  kBat = 11461, kBatFood = 11465,
};

struct ItemCatalogueFixture {
  ItemCatalogueFixture() {
    // Clears entries left by earlier code, so a test starts from this list alone. A derived
    // fixture can then ingest further entries on top, as CardCatalogue does.
    ItemImport::reset();
    // The Great Axe entry carries no two-handed mark, so tests pass that to weapon() themselves.
    // Plate and Vest share armour 7 and the heavy subclass but differ in the unique flag.
    ItemImport::ingestJsonString(R"({"items":[
      {"id":7101,"name":"Sword","kind":"weapon","damage":10},
      {"id":7102,"name":"Short Sword","kind":"weapon","damage":8},
      {"id":7103,"name":"Great Axe","kind":"weapon","damage":20},
      {"id":7104,"name":"Bow","kind":"weapon","damage":6,"usesAmmo":true},
      {"id":7105,"name":"Sheet Sword","kind":"weapon","damage":12,"group":0,"weaponSheetRow":0,"weaponSheetCol":0},
      {"id":7201,"name":"Plate","kind":"armor","armorSubclass":"heavy","armor":7,"unique":true},
      {"id":7202,"name":"Mail","kind":"armor","armorSubclass":"armor","armor":7,"unique":true},
      {"id":7203,"name":"Robe","kind":"armor","armorSubclass":"light","armor":12},
      {"id":7204,"name":"Vest","kind":"armor","armorSubclass":"heavy","armor":7},
      {"id":7205,"name":"Cap","kind":"helmet","armorSubclass":"light","armor":2},
      {"id":7206,"name":"Boots","kind":"boots","armorSubclass":"light","armor":1,"group":6,"speedBonus":1},
      {"id":7301,"name":"Ring","kind":"ring","armor":1},
      {"id":7302,"name":"Charm","kind":"generic","expMultiplier":2},
      {"id":7303,"name":"Swift Ring","kind":"ring","speedBonus":2},
      {"id":7304,"name":"Amulet","kind":"necklace"},
      {"id":7305,"name":"Wings","kind":"wings"},
      {"id":7401,"name":"Health Potion","kind":"healing","healHp":50},
      {"id":7402,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100,"damageBonus":3},
      {"id":7403,"name":"Bolt","kind":"ammo","damage":3,"stackSize":100},
      {"id":7501,"name":"Enhance Scroll","kind":"scroll","enhancesWeapon":true},
      {"id":7502,"name":"Blessed Gem","kind":"scroll","blessedEnhance":true},
      {"id":7503,"name":"God Jewel","kind":"scroll","godEnhance":true},
      {"id":7504,"name":"Rank Scroll","kind":"scroll","revealsHunterRank":true},
      {"id":11461,"name":"Bat","kind":"pet"},
      {"id":11465,"name":"Bat Treat","kind":"generic"}
    ]})",
                                 false);
  }
  ~ItemCatalogueFixture() { ItemImport::reset(); }
};

// An open 12 by 12 floor and its world manager, built once the test's
// executor exists. Unpaved, no tile takes an item put down nearby.
struct OpenFloorFixture {
  // Call it once per fixture, since a second call would replace map while the earlier world still
  // exists.
  void buildFloor(bool paved = false) {
    LayerMap l;
    for (const char* n : {"ground", "obstacles", "items", "overlay"}) l.emplace(n, LayerMatrix(12, 12));
    if (paved)
      for (auto& c : l["ground"].cells()) c = 3900;
    map = std::make_unique<GameMap>(std::make_shared<TileSet>(SpriteSheet{}));
    // The map has to exist by now because its tile set is an argument here.
    runtime.materializeFromCached(CachedFloorMap(12, 12, l), nullptr, map->tileSet(),
                                  std::make_shared<const TileCollision>());
    map->bindRuntime(runtime);
    world = std::make_unique<WorldManager>(*map, &sfx, nullptr);
  }
  // Members are destroyed in reverse order, so world goes first, then map, then the sfx and
  // runtime they were given.
  ClientFloorRuntime runtime{{1, "m"}};
  LightSources sfx;
  std::unique_ptr<GameMap> map;
  std::unique_ptr<WorldManager> world;
};

// Every weapon made here has damage 10, whatever its class. The card tests still expect "Atk 6"
// for kBow, which is the catalogue's figure.
inline std::shared_ptr<Weapon> weapon(int64_t classId, bool twoHanded = false, bool usesAmmo = false) {
  Weapon::Options o;
  o.twoHanded = twoHanded;
  o.usesAmmo = usesAmmo;
  return std::make_shared<Weapon>(classId, 10, false, engine::e2d::Vector2{}, nullptr, o);
}
inline ItemPtr item(int64_t classId, int64_t count = 1, int64_t enhance = 0) {
  return ItemFactory::create(classId, false, {.count = count, .enhanceLevel = enhance});
}

}  // namespace vorthune::items_test
