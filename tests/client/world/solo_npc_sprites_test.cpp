// Every catalogue NPC whose sheet ships is drawn from it in the composed solo
// world: the world alone (no program start-up before it) cuts the looks from
// the bundle, so no figure falls back to the magenta box.

#include "solo_run.h"

#include <map>

#include "assets/image_assets.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/sylvara_truce.h"

using solo_world_test::SoloRun;
using solo_world_test::settledOn;

namespace solo_npc_sprites_test {

bool drawnFromSheet(const Creature& c) { return c.sprite && c.sprite->sheet; }

// The sheet the bundle ships for a creature id, "" when it ships none.
std::string shippedSheetOf(int64_t creatureId) {
  const CreatureData* d = CreatureImport::byId(creatureId);
  if (!d || !d->row.animationMetadata || !d->row.animationMetadata->asset) return "";
  const std::string& asset = *d->row.animationMetadata->asset;
  return engine::AssetBundle::root().exists(ImageAssets::bundle(asset)) ? asset : "";
}

TEST(SoloNpcSprites, EveryNpcWhoseSheetShipsIsDrawnFromIt) {
  // As a world composed without the program's start-up finds the catalogue.
  CreatureImport::setImageLoader(nullptr);
  CreatureImport::reset();
  SoloRun r;
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";

  // The shown NPCs with a shipped sheet, by the floor they stand on.
  std::map<int64_t, std::vector<const NpcCatalogEntry*>> byFloor;
  std::vector<std::string> sheetless;
  for (const NpcCatalogEntry& e : NpcCatalog::entries()) {
    if (!e.isPresent() || !DungeonFloors::byId(e.floorId)) continue;
    if (shippedSheetOf(e.spriteId).empty()) sheetless.push_back(e.id);
    else byFloor[e.floorId].push_back(&e);
  }
  EXPECT_TRUE(sheetless.empty()) << "NPCs on shipped floors without a sheet: " << ::testing::PrintToString(sheetless);
  ASSERT_FALSE(byFloor.empty());

  for (const auto& [floorId, npcs] : byFloor) {
    const TileXY approach = npcs.front()->approachTile();
    r.session->world->travel().changeFloor(floorId, approach.x, approach.y);
    ASSERT_TRUE(settledOn(r, floorId)) << "floor " << floorId;
    r.frames(2);
    for (const NpcCatalogEntry* npc : npcs) {
      SCOPED_TRACE(npc->id + " (" + shippedSheetOf(npc->spriteId) + ")");
      const NpcPresentationProxy* proxy = r.solo().cityNpcProxy(npc->id);
      ASSERT_TRUE(proxy) << "floor " << floorId;
      EXPECT_TRUE(drawnFromSheet(*proxy));
    }
  }

  // The hidden Thornqueen stands as the monster of her cellar spawn.
  const NpcCatalogEntry* queen = NpcCatalog::byId(SylvaraTruce::kNpcId);
  ASSERT_TRUE(queen);
  ASSERT_FALSE(shippedSheetOf(queen->spriteId).empty());
  const TileXY at = queen->approachTile();
  r.session->world->travel().changeFloor(queen->floorId, at.x, at.y);
  ASSERT_TRUE(settledOn(r, queen->floorId));
  const Monster* figure = nullptr;
  ASSERT_TRUE(r.until([&] {
    for (const Monster* m : r.liveMonsters())
      if (m->creatureId == queen->spriteId) figure = m;
    return figure != nullptr;
  }, 600)) << "her spawn fills";
  EXPECT_TRUE(drawnFromSheet(*figure)) << SylvaraTruce::kNpcId;
}

}  // namespace solo_npc_sprites_test
