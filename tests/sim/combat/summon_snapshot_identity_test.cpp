// Every snapshot the world sends of a monster names whom it belongs to: a
// client takes the owner and summon id from each one, so a snapshot that
// left them out (a hit, a tick, a push) would turn a player's summon wild
// there.
#include "combat_fixture.h"

#include "sim/combat/entity_combat_authority.h"
#include "sim/monsters/monster_authority_detail.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/spell_ticks.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

// Player o has a summon on tile (2, 2) with a wild monster on the tile beside it, so the two can
// strike each other without moving first.
class SummonSnapshotIdentity : public CombatWorld {
 protected:
  const MonsterDisposition owned{std::string("o"), std::string("goblin_fighter"), std::nullopt};
  int64_t summon = 0;
  int64_t wild = 0;
  void SetUp() override {
    CombatWorld::SetUp();
    player("o", 1, 3);
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = 2;
    s.tileY = 2;
    s.hp = 500;
    s.maxHp = 500;
    s.damage = 30;
    s.disposition = owned;
    summon = w.spawnMonster(s);
    wild = monster(3, 2, 400);
  }
  // The id must belong to a monster still in the world, since the result of the lookup is
  // dereferenced at once.
  HeadlessMonsterSnapshot& record(int64_t id) { return *w.monster(id); }
  // The snapshots of the summon among the events.
  std::vector<std::shared_ptr<const EntitySnapshotEvent>> summonSnapshots(const SimEvents& events) const {
    auto out = all<EntitySnapshotEvent>(events);
    std::erase_if(out, [&](const auto& e) { return e->entityId != summon; });
    return out;
  }
};

TEST_F(SummonSnapshotIdentity, EachKindOfSnapshotNamesTheOwnerAndTheSummon) {
  struct Case {
    const char* what;
    // Filling the table sends nothing: a row's lambda runs in the loop below, after both monsters
    // have been restored.
    std::function<SimEvents()> send;
  };
  // The rows share this generator by reference. The seed makes the rolls repeatable, but adding or
  // moving a row that rolls shifts the rolls of those after it.
  Rng rng(5);
  const Case cases[] = {
      {"its announcement", [&] { return SimEvents{HeadlessDungeonState::entitySnapshotEvent(record(summon))}; }},
      {"its step", [&] { return SimEvents{monster_step::snapshotFor(record(summon), 7, 40, 1, 0, 16.0, 32.0, true)}; }},
      {"its swing at a wild monster",
       [&] {
         SimEvents out;
         EntityCombatAuthority::appendMeleeAttack("o", ports, rng, record(summon), record(wild), &w, out);
         return out;
       }},
      {"a wild monster's bite",
       [&] {
         SimEvents out;
         EntityCombatAuthority::appendMeleeAttack("", ports, rng, record(wild), record(summon), &w, out);
         return out;
       }},
      {"a hit's report", [&] { return SimEvents{CombatAuthority::_hitSnapshotEvent(record(summon))}; }},
      {"a killing blow's report",
       [&] {
         // The rows below still need the summon, so the report of its death is built from its
         // record and no blow is struck.
         return SimEvents{CombatAuthority::_hitSnapshotEvent(CombatAuthority::_deadMonsterSnapshot(record(summon)))};
       }},
      {"a burning tick",
       [&] {
         record(summon).burning = BurningTimer::started(4, "p", 3, 3, 1);
         return DotAuthority::tickAll(w, ports, 1.0);
       }},
      {"the thorns of the player it bit",
       [&] {
         // p joins the world only when this row runs; the rows before it do without that player.
         HeadlessActor& victim = player("p", 2, 3);
         giveUniques().thornsPercent = [](const HeadlessActor& who) { return who.id == "p" ? 50.0 : 0.0; };
         return ThornsReflect::fromActorVictim(40, victim, w, ports, std::nullopt, summon);
       }},
      {"a push off a door tile",
       [&] {
         // The tile is read from the record, so the push finds the summon wherever the earlier
         // rows left it.
         const HeadlessMonsterSnapshot& m = record(summon);
         return w.pushMonstersOffDoorTile(kFloor, m.tileX(), m.tileY(), 1, 3);
       }},
      {"the leash back to its owner",
       [&] {
         HeadlessMonsterSnapshot& m = record(summon);
         // Tile 20 at 16 units a tile is x = 320, far from the owner, who was placed on tile 1.
         m.worldX = 20 * 16;
         // Writing worldX directly goes around the world's own movement, so the occupancy has to
         // be brought in line before the lifecycle tick.
         w.reconcileMonsterOccupancy(summon);
         return SummonAuthority::tickLifecycle(w, m, 0.1).events;
       }},
  };
  for (const Case& c : cases) {
    record(summon).hp = 500;
    record(wild).hp = 400;
    nextSwing();
    // Both monsters strike in some row. A cooldown left over from an earlier one could keep the
    // swing from happening, and the row would have nothing to show.
    record(summon).attackCooldown = record(wild).attackCooldown = 0;
    const SimEvents events = c.send();
    const auto shown = summonSnapshots(events);
    // Without this check a row that sent no snapshot of the summon would pass, as the loop below
    // would have nothing to compare.
    ASSERT_FALSE(shown.empty()) << c.what << ": the summon is reported";
    for (const auto& e : shown) {
      EXPECT_EQ(e->disposition.ownerActorId, owned.ownerActorId) << c.what;
      EXPECT_EQ(e->disposition.summonId, owned.summonId) << c.what;
      EXPECT_EQ(e->disposition.talkNpcId, std::nullopt) << c.what;
    }
  }
}

// A monster in a truce speaks for its NPC in every snapshot while the
// truce runs, a tick's as much as a step's, and no longer after it.
TEST_F(SummonSnapshotIdentity, ATruceNamesItsNpcInTicksAsInSteps) {
  HeadlessMonsterSnapshot& m = record(wild);
  m.talkNpcId = "thornqueen_sylvara";
  m.talkRemainingSeconds = 10;
  // The burn is what gives the tick something to report about this monster.
  m.burning = BurningTimer::started(4, "o", 3, 3, 1);
  auto tickShows = [&] {
    for (const auto& e : all<EntitySnapshotEvent>(DotAuthority::tickAll(w, ports, 1.0)))
      if (e->entityId == wild) return e->disposition.talkNpcId;
    // A marker distinct from nullopt, so the last check, which expects nullopt, cannot pass merely
    // because no snapshot came.
    return std::optional<std::string>("no tick");
  };
  EXPECT_EQ(tickShows(), "thornqueen_sylvara");
  EXPECT_EQ(eventAs<EntitySnapshotEvent>(CombatAuthority::_hitSnapshotEvent(m))->disposition.talkNpcId,
            "thornqueen_sylvara");
  // Only the time is zeroed and talkNpcId stays set, so the snapshot must go by the remaining time
  // and not by the name alone. The burn has to last into this second tick.
  record(wild).talkRemainingSeconds = 0;
  EXPECT_EQ(tickShows(), std::nullopt);
}

}  // namespace
