// Which bag items the salvage panel offers: the jewels, the shards, gear of
// an accepted kind; nothing else.
#include "components/game/items/local_salvage.h"

#include <gtest/gtest.h>

#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"

namespace vorthune {
namespace local_salvage_test {

// Fills the item catalog from a small JSON list, builds an Item for each class id in a table and
// compares the answer of LocalSalvage::canSalvage with the expected one. The catalog is reached
// through static calls and outlives the test, so it is reset before the import and again at the
// end.
TEST(LocalSalvage, ThePanelOffersJewelsShardsAndGearOnly) {
  ItemImport::reset();
  ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Soul Gem","kind":"scroll","blessedEnhance":true,"stackSize":100},
      {"id":8505,"name":"Blessed Gem","kind":"scroll","enhancesWeapon":true,"stackSize":100},
      {"id":8536,"name":"Soul Shard","kind":"scroll","stackSize":1000},
      {"id":290,"name":"Greater Health Potion","kind":"healing","healHp":50,"stackSize":100},
      {"id":291,"name":"Greater Mana Potion","kind":"healing","healMana":50,"stackSize":100},
      {"id":7703,"name":"Sword","kind":"weapon","damage":10,"group":3},
      {"id":7707,"name":"Crown Sword","kind":"weapon","damage":30,"group":3,"unique":true},
      {"id":1301,"name":"Pebble","kind":"generic"},
      {"id":1302,"name":"Stone","kind":"generic"}
    ]})",
                               false);
  // Both gems are imported with kind scroll and 9600 has no entry in the JSON above, yet the three
  // must be offered. The unique 7707 gets the same answer as the plain 7703.
  const struct {
    int64_t classId;
    bool offered;
  } cases[] = {{8504, true}, {8505, true}, {9600, true}, {7703, true}, {7707, true}, {1301, false}, {290, false}};
  for (const auto& c : cases) {
    const Item item(c.classId, false, engine::e2d::Vector2{}, SpriteBytes{});
    EXPECT_EQ(LocalSalvage::canSalvage(item), c.offered) << c.classId;
  }
  ItemImport::reset();
}

}  // namespace local_salvage_test
}  // namespace vorthune
