// The ward ring of the hallowmere surface in a composed world: a pull never
// carries a monster across the band of glyphs, either way, while it still
// moves monsters on one side of it.
#include <gtest/gtest.h>

#include "composed_world.h"
#include "core/spell_ids.h"
#include "sim/monsters/ward_glyphs.h"
#include "sim/protocol/event_combat.h"

namespace vorthune::world_step_ward_ring_test {

using namespace composed_world;

constexpr int64_t kRingFloor = 400;

// An open floor around the ring (its box spans columns 134..176).
void openRingFloor(ComposedWorld& cw) {
  LayerMatrix ground(190, 140), obstacles(190, 140);
  for (int64_t y = 0; y < 140; ++y)
    for (int64_t x = 0; x < 190; ++x) ground.set(x, y, 1);
  cw.w.ensureFloorMap(kRingFloor, CachedFloorMap(190, 140, {{"ground", ground}, {"obstacles", obstacles}}), {},
                      &cw.table);
}

TEST(WardRingInTheWorld, APullNeverCarriesAMonsterAcrossTheRing) {
  ASSERT_EQ(WardGlyphs::onFloor(kRingFloor).size(), 1u);
  SpellRows rows(R"({"spells": [{"id": 9051, "areaRadius": 4}]})");
  struct Case {
    const char* name;
    int64_t casterX, monsterX;
    int64_t landsX;  // the monster's column after the pull
  };
  const Case cases[] = {
      {"caster inside, monster outside: stays out", 136, 133, 133},
      {"caster outside, monster inside: stays in", 132, 135, 135},
      {"both outside: pulled beside the caster", 128, 131, 129},
      {"both inside: pulled beside the caster", 140, 137, 139},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposedWorld cw;
    openRingFloor(cw);
    cw.w.addActor(HeadlessActor("w", kRingFloor, double(c.casterX * 16), 100.0 * 16));
    cw.w.syncActorOccupancy("w");
    HeadlessActor& caster = *cw.w.actorState("w");
    caster.hunterClassId = "swordsman";
    caster.mana = caster.maxMana = 500;
    caster.skillPoints.set("enemy_pull", 1);
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kRingFloor;
    s.tileX = c.monsterX;
    s.tileY = 100;
    s.hp = 1000;
    s.ai = MonsterAiType::melee;
    const int64_t m = cw.w.spawnMonster(s);
    const SimEvents out = cw.cast("w", spell_ids::kEnemyPull);
    const auto casts = all<SpellCastEvent>(out);
    ASSERT_FALSE(casts.empty());
    ASSERT_TRUE(casts.front()->accepted) << casts.front()->reason;
    EXPECT_EQ(cw.w.monster(m)->tileX(), c.landsX);
    EXPECT_EQ(cw.w.monster(m)->tileY(), 100);
  }
}

}  // namespace vorthune::world_step_ward_ring_test
