// Final traps, taunts, summons and the damage tuning rules.
#include <gtest/gtest.h>

#include <set>

#include "core/spell_ids.h"
#include "imports/creature_balance.h"
#include "sim/items/bag_rules.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/spell_tuning.h"
#include "spell_fixture.h"
#include "sim/listed_party.h"

namespace vorthune::spell_test {
namespace {

using namespace spell_ids;

// Works by casting through the real authorities on the arena floor and then reading both sides of
// the result: the events handed back and the state left in the world. The two helpers reach what a
// cast intent can't set up directly, a trap's stored charges and a summon that already stands at a
// chosen tile.
class SpellEffects : public SpellWorld {
 protected:
  // Dereferences the lookup unchecked, so call it only while the owner's trap stands.
  FinalTrapState& trapOf(const std::string& owner) { return *w.spells.finalTraps.find(owner); }
  // The owner's goblin fighter, standing at (x, y) on the arena floor.
  int64_t goblinOf(const std::string& owner, int64_t x, int64_t y) {
    HeadlessDungeonState::MonsterSpawn s;
    s.floorId = kFloor;
    s.tileX = x;
    s.tileY = y;
    s.disposition.ownerActorId = owner;
    s.disposition.summonId = "goblin_fighter";
    const int64_t id = w.spawnMonster(s);
    // Ownership is kept in two places: the monster's disposition names its owner, and this map
    // leads from the owner to the monster. Revoking starts from the owner's id alone, so a summon
    // spawned without this entry could not be found that way.
    w.summons.set(owner, id);
    return id;
  }
};

// The victim with 12 charges is billed first. At 50 mana a charge, 500 mana pays for ten of them
// and nothing remains for the victim with 4. That one is still hit, so an empty mana pool does not
// take a victim off the list.
TEST_F(SpellEffects, AFinalTrapSpendsManaVictimByVictimMostChargesFirst) {
  HeadlessActor& owner = caster("hunter", "archer", 6, 2);
  owner.mana = owner.maxMana = 500;
  FinalTrapAuthority::place(w, owner, cast("hunter", kFinalTrap));
  // The one with few charges is spawned first, so spawn order would give the opposite sequence of
  // hits. The large hit points keep both alive through the blast.
  const int64_t few = monster(6, 3, 100000), many = monster(7, 2, 100000);
  // Charges are keyed by "monster:" and the entity id, the same form that registerHit takes as its
  // last argument.
  trapOf("hunter").charges.set("monster:" + std::to_string(few), 4);
  trapOf("hunter").charges.set("monster:" + std::to_string(many), 12);
  // One short tick is enough, because both monsters already stand next to the tile the trap was
  // placed from.
  const SimEvents out = DotAuthority::tickAll(w, ports, 0.05);
  EXPECT_EQ(actor("hunter").mana, 0) << "ten charges of 50 for the first victim, none left for the second";
  const auto hits = all<EntityDamagedEvent>(out);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]->entityId, many);
  EXPECT_EQ(hits[1]->entityId, few);
  EXPECT_FALSE(FinalTrapAuthority::isActive(w, "hunter"));
  auto ended = first<SpellCastEvent>(out);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(ended->buffActive);
  EXPECT_DOUBLE_EQ(ended->cooldownRemainingSeconds, 2.0) << "the cooldown starts when the trap ends";
  EXPECT_EQ(first<FinalTrapStatusEvent>(out)->active, false);
}

// The friend stands on the very tile from which a monster sets the trap off in the test above, so
// party membership is what keeps it quiet over the ten ticks.
TEST_F(SpellEffects, APartyMemberNeverTripsTheTrapAndHitsCharge) {
  caster("hunter", "archer", 6, 2);
  player("friend", 6, 3);
  test::ListedParty party(std::vector<std::string>{"hunter", "friend"});
  // The world keeps a bare pointer to this local, so the party has to outlive the calls below.
  w.parties = &party;
  FinalTrapAuthority::place(w, actor("hunter"), cast("hunter", kFinalTrap));
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(all<EntityDamagedEvent>(DotAuthority::tickAll(w, ports, 0.05)).empty());
  EXPECT_TRUE(FinalTrapAuthority::isActive(w, "hunter"));
  struct Case {
    const char* kind;
    bool paid;
    std::optional<int64_t> spell;
    bool charges;
  };
  // A ranged hit charges even though it is unpaid, while a melee hit does not. The last two rows
  // are both paid spells and differ only in the spell id: the trap's own spell adds no charge, so
  // its blast can't feed a trap.
  const Case cases[] = {{"melee", false, {}, false}, {"ranged", false, {}, true}, {"spell", true, 9002, true},
                        {"spell", true, kFinalTrap, false}};
  for (const Case& c : cases) {
    // A non-null result means the hit added a charge. The victim is only a key here; no monster
    // with that id has to exist.
    const bool charged =
        FinalTrapAuthority::registerHit(&w, c.kind, "hunter", c.paid, c.spell, "monster:7") != nullptr;
    EXPECT_EQ(charged, c.charges) << c.kind;
  }
  // Twenty is the ceiling for one victim. The ranged hit that charged in the table above now
  // returns null.
  trapOf("hunter").charges.set("monster:7", 20);
  EXPECT_EQ(FinalTrapAuthority::registerHit(&w, "ranged", "hunter", false, {}, "monster:7"), nullptr);
  // A recast ends it without damage.
  const SimEvents recast = apply(cast("hunter", kFinalTrap));
  EXPECT_FALSE(FinalTrapAuthority::isActive(w, "hunter"));
  // The 20 stored charges are dropped, not paid out.
  EXPECT_TRUE(all<EntityDamagedEvent>(recast).empty());
  EXPECT_EQ(first<SpellCastEvent>(recast)->buffActive, false);
}

// A monster holds one taunt at a time. The second taunt replaces the first, so when its taunter
// becomes invalid the monster is free and does not go back to the first player.
TEST_F(SpellEffects, ALaterTauntWinsAndAnInvalidTaunterReleases) {
  player("first", 2, 2);
  player("second", 3, 3);
  const int64_t m = monster(4, 2);
  w.monster(m)->ai = MonsterAiType::melee;
  EXPECT_EQ(ChallengeTaunt::apply(w, actor("first"), 4, 5.0), std::vector<int64_t>{m});
  EXPECT_EQ(ChallengeTaunt::apply(w, actor("second"), 4, 5.0), std::vector<int64_t>{m});
  EXPECT_EQ(ChallengeTaunt::forcedTarget(w, *w.monster(m)), "second");
  actor("second").connectionLost = true;
  // The read does the cleaning up: forcedTarget finds that the taunter has lost the connection,
  // returns nothing and removes the entry, which is why the map is empty straight after.
  EXPECT_EQ(ChallengeTaunt::forcedTarget(w, *w.monster(m)), std::nullopt);
  EXPECT_TRUE(w.spells.taunts.empty());
  // A stunned monster, or one behind the wall, is left alone.
  w.monster(m)->stunRemainingSeconds = 1;
  EXPECT_TRUE(ChallengeTaunt::apply(w, actor("first"), 4, 5.0).empty());
  player("walled", 3, 1);
  // Only two tiles apart, well inside the reach of 4, but the map's wall at (4, 1) lies between
  // them. The first monster is still stunned, so it can't show up in this result either.
  const int64_t hidden = monster(5, 1);
  w.monster(hidden)->ai = MonsterAiType::melee;
  EXPECT_TRUE(ChallengeTaunt::apply(w, actor("walled"), 4, 5.0).empty());
}

TEST_F(SpellEffects, ASummonNineTilesAwayStaysAtTenItJoinsItsOwner) {
  EXPECT_EQ(SummonDefinitions::summonIdFor(1148), "goblin_fighter");
  EXPECT_EQ(SummonDefinitions::summonIdFor(77), "creature_77");
  // The way back from the name takes a positive number only: "creature_77" gives 77, while a zero
  // or a letter after the prefix gives nothing.
  EXPECT_EQ(SummonDefinitions::creatureFor("creature_77"), 77);
  EXPECT_EQ(SummonDefinitions::creatureFor("creature_0"), std::nullopt);
  EXPECT_EQ(SummonDefinitions::creatureFor("creature_x"), std::nullopt);
  player("owner", 2, 3);
  const int64_t id = goblinOf("owner", 11, 3);
  // At nine tiles the tick does not move the goblin. It sets follow and leaves the walking to the
  // ordinary movement; from ten tiles on it moves the goblin itself and reports finished with one
  // snapshot.
  auto life = SummonAuthority::tickLifecycle(w, *w.monster(id), 0.05);
  EXPECT_FALSE(life.finished);
  EXPECT_TRUE(life.follow);
  EXPECT_EQ(w.monster(id)->tileX(), 11);
  // A tile is 16 world units wide, so the owner goes from tile 2 to tile 1 and the gap to tile 11
  // grows from nine to ten.
  actor("owner").worldX = 1 * 16;
  life = SummonAuthority::tickLifecycle(w, *w.monster(id), 0.05);
  EXPECT_TRUE(life.finished);
  ASSERT_EQ(life.events.size(), 1u);
  EXPECT_EQ(w.monster(id)->tileX(), 2) << "the neighbour at (1, -1) first";
  EXPECT_EQ(w.monster(id)->tileY(), 2);
  auto snap = first<EntitySnapshotEvent>(life.events);
  EXPECT_EQ(snap->disposition.ownerActorId, "owner");
  // The owner leaves the world: the summon goes with it.
  const SimEvents revoked = SummonAuthority::revokeSummon("owner", w);
  // Revoking undoes both links that goblinOf made, the monster and the owner's entry, and tells of
  // it in a single event.
  EXPECT_EQ(revoked.size(), 1u);
  EXPECT_EQ(w.monster(id), nullptr);
  EXPECT_EQ(w.summons.find("owner"), nullptr);
}

// A summon that joins its owner on another floor leaves the old floor's
// lists and is found on the new one, by floor and by the tiles around it.
TEST_F(SpellEffects, ASummonJoiningItsOwnerUpstairsIsListedOnlyOnTheNewFloor) {
  LayerMap layers{{"ground", matrix(12, 6, 1)}, {"obstacles", matrix(12, 6, 0)}};
  w.ensureFloorMap(kFloor + 1, CachedFloorMap(12, 6, layers), {}, &table);
  player("owner", 2, 3);
  // Three tiles would only make the goblin follow, so it is the change of floor and not the
  // distance that makes it join.
  const int64_t id = goblinOf("owner", 5, 3);
  // The owner keeps tile (2, 3) on the new floor, which is why the tile search below is centred
  // there.
  actor("owner").floorId = kFloor + 1;
  ASSERT_TRUE(SummonAuthority::tickLifecycle(w, *w.monster(id), 0.05).finished);
  ASSERT_EQ(w.monster(id)->floorId, kFloor + 1);
  // The two lookups go by different routes, the world's list for a floor and the ports' search by
  // tile box. A move between floors has to keep both in step, or a monster would be listed on one
  // floor and found on another.
  auto ids = [&](int64_t floorId) {
    std::vector<int64_t> out;
    w.monsters.forEachOnFloor(floorId, [&](const HeadlessMonsterSnapshot& m) { out.push_back(m.entityId); });
    return out;
  };
  auto near = [&](int64_t floorId) {
    std::vector<int64_t> out;
    ports.forEachMonsterOnFloorIn(floorId, ProcTileBox::around(2, 3, 2),
                                  [&](HeadlessMonsterSnapshot& m) { out.push_back(m.entityId); });
    return out;
  };
  EXPECT_EQ(ids(kFloor), std::vector<int64_t>{});
  EXPECT_EQ(ids(kFloor + 1), std::vector<int64_t>{id});
  EXPECT_EQ(near(kFloor + 1), std::vector<int64_t>{id});
  EXPECT_EQ(near(kFloor), std::vector<int64_t>{});
}

// The room in the bag is checked before anything is charged. After the refusal the mana is still
// 500, and the same cast passes as soon as one slot is free, so no cooldown was started either.
TEST_F(SpellEffects, ConjuredArrowsWithoutRoomAreRefusedBeforePayment) {
  ItemBalanceEntry arrows;
  arrows.id = 436;
  arrows.kind = ItemKind::ammo;
  ItemBalanceData::byId().set(436, arrows);
  // The item table is shared beyond this test. A destructor removes the row even when a failing
  // ASSERT leaves the function early.
  struct Forget {
    ~Forget() { ItemBalanceData::byId().erase(436); }
  } forget;
  HeadlessActor& a = caster("archer", "archer");
  equip(a, items::kAmmoSlot, kArrow, 5);  // other arrows: the conjured ones go to the bag
  // Fills the bag to its last slot, each sword with an instance id of its own.
  for (int64_t i = 0; i < a.inventorySize(); ++i) {
    HeadlessInventoryEntry e;
    e.itemClassId = kSword;
    e.itemInstanceId = "itm_s" + std::to_string(i);
    a.inventory.push_back(e);
  }
  EXPECT_EQ(reasonOf(apply(cast("archer", kConjureArrows))), "bag_full");
  EXPECT_EQ(actor("archer").mana, 500);
  actor("archer").inventory.pop_back();
  const SimEvents out = apply(cast("archer", kConjureArrows));
  ASSERT_EQ(reasonOf(out), "");
  auto grant = first<LootGrantedEvent>(out);
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->itemClassId, 436);
  EXPECT_EQ(grant->count, 30);
  // The one freed slot takes all 30 arrows, and only now is the cost of 20 taken from 500.
  EXPECT_EQ(actor("archer").mana, 480);
}

// Focus grows while the mark is exactly three tiles away, where the distance is the larger of the
// two axis gaps.
TEST_F(SpellEffects, StalkFocusBuildsOnlyAtExactlyThreeTiles) {
  struct Case {
    int64_t markX, markY;
    bool builds;
  };
  // From the stalker at (2, 2), the mark at (5, 4) is 3 across and 2 down, which counts as 3 and
  // builds. The marks at (4, 2) and (6, 2) are 2 and 4 away and do not.
  const Case cases[] = {{5, 2, true}, {5, 4, true}, {4, 2, false}, {6, 2, false}};
  for (const Case& c : cases) {
    HeadlessActor& s = caster("s", "stalker");
    s.stalk = true;
    s.stalkFocusBonus = 0;
    const int64_t m = monster(c.markX, c.markY);
    s.stalkMarkEntityId = m;
    s.stalkMarkActorId.reset();
    w.tickSpellBuffs(1.0);
    EXPECT_EQ(actor("s").stalkFocusBonus > 0, c.builds) << c.markX << "," << c.markY;
    // The next case uses the same actor id again and must not meet the old mark, so both go.
    w.removeActor("s");
    w.unregisterMonster(m);
  }
  HeadlessActor& s = caster("s", "stalker");
  s.stalk = true;
  s.stalkMarkEntityId = monster(5, 2);
  for (int i = 0; i < 3; ++i) w.tickSpellBuffs(1.0);
  // Three ticks of one second bring 1.8, or 0.6 a second.
  EXPECT_NEAR(actor("s").stalkFocusBonus, 1.8, 1e-9);
  // Ending it alive keeps the bonus four seconds.
  CombatAuthority::breakStealth(actor("s"));
  EXPECT_NEAR(actor("s").stalkFocusBonus, 1.8, 1e-9);
  EXPECT_DOUBLE_EQ(actor("s").stalkFocusLinger, 4.0);
  // The two ticks fall on either side of the four seconds: after 3.9 the bonus still holds, and
  // 0.2 more takes it to zero at once instead of fading it.
  w.tickSpellBuffs(3.9);
  EXPECT_GT(actor("s").stalkFocusBonus, 0);
  w.tickSpellBuffs(0.2);
  EXPECT_EQ(actor("s").stalkFocusBonus, 0);
}

// A leap has two halves. The cast moves the caster to the landing tile at once, while the strike
// waits as a pending impact that step brings in later and that looks at the target again when it
// lands.
TEST_F(SpellEffects, ALeapLandsBesideItsTargetAndStrikesAfterTheArc) {
  HeadlessActor& a = caster("w", "swordsman");
  a.skillPoints.set("leap", 1);
  const int64_t target = monster(7, 2, 100000);
  CastSpellIntent i = cast("w", kLeap);
  i.entityId = target;
  const SimEvents out = apply(i);
  ASSERT_EQ(reasonOf(out), "");
  auto travel = first<TravelEvent>(out);
  ASSERT_TRUE(travel);
  EXPECT_EQ(travel->toX, 6) << "the neighbour nearest the caster";
  EXPECT_EQ(actor("w").tileX(), 6);
  int strikes = 0;
  // Twelve steps of 0.05 make 0.6 seconds, long enough for the strike to land and for a second one
  // to show up if there were any.
  for (int t = 0; t < 12; ++t) strikes += int(all<EntityDamagedEvent>(step()).size());
  EXPECT_EQ(strikes, 1);
  // A target that dies before the strike takes nothing.
  actor("w").spellCooldowns.clear();
  // The spell's own cooldown and the shared offensive lockout are separate timers, and either one
  // would refuse the next leap.
  actor("w").offensiveCooldownRemaining = 0;
  // With the splash learned and a monster beside the landing, a target
  // dead before the strike still brings neither a hit nor a splash...
  actor("w").skillPoints.set("crater_1", 1);
  actor("w").worldX = 2 * 16;
  const int64_t beside = monster(6, 3, 100000);
  ASSERT_EQ(reasonOf(apply(i)), "");
  // Killed after the cast was accepted, so it is the pending strike that has to notice the death.
  w.monster(target)->alive = false;
  for (int t = 0; t < 12; ++t) EXPECT_TRUE(all<EntityDamagedEvent>(step()).empty());
  EXPECT_EQ(w.monster(beside)->hp, 100000);
  // ...where a living one is struck and splashes its neighbour.
  actor("w").spellCooldowns.clear();
  actor("w").offensiveCooldownRemaining = 0;
  actor("w").worldX = 2 * 16;
  w.monster(target)->alive = true;
  ASSERT_EQ(reasonOf(apply(i)), "");
  // A set, because the order in which the target and its neighbour are struck does not matter
  // here.
  std::set<int64_t> struck;
  for (int t = 0; t < 12; ++t) {
    for (const auto& e : all<EntityDamagedEvent>(step())) struck.insert(e->entityId);
  }
  EXPECT_EQ(struck, (std::set<int64_t>{target, beside}));
}

// All eight tiles around the target are occupied, so the leap has nowhere to land. The refusal
// comes before payment and leaves no cooldown behind.
TEST_F(SpellEffects, ALeapWithoutAFreeTileByItsTargetIsRefused) {
  HeadlessActor& a = caster("w", "swordsman");
  a.skillPoints.set("leap", 1);
  const int64_t target = monster(8, 3, 100000);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) monster(8 + dx, 3 + dy, 100000);
    }
  }
  CastSpellIntent i = cast("w", kLeap);
  i.entityId = target;
  EXPECT_EQ(reasonOf(apply(i)), "no_landing");
  EXPECT_TRUE(actor("w").spellCooldowns.empty());
}

// Targets are handled nearest first, and each takes a free tile next to the caster. The nearer one
// gets (11, 3), straight in line, so the farther one has to settle for (11, 2).
TEST_F(SpellEffects, APullLandsTargetsOnDistinctTilesNearestFirst) {
  HeadlessActor& a = caster("w", "swordsman", 10, 3);
  a.skillPoints.set("enemy_pull", 1);
  // The farther one is spawned first, so spawn order can't explain the sequence of the moves.
  const int64_t far = monster(14, 3), near = monster(13, 3);
  const int64_t adjacent = monster(9, 3);
  const SimEvents out = apply(cast("w", kEnemyPull));
  ASSERT_EQ(reasonOf(out), "");
  const auto moved = all<EntitySnapshotEvent>(out);
  ASSERT_EQ(moved.size(), 2u) << "the adjacent monster stays";
  EXPECT_EQ(moved[0]->entityId, near);
  EXPECT_EQ(w.monster(near)->tileX(), 11);
  EXPECT_EQ(w.monster(near)->tileY(), 3);
  EXPECT_EQ(w.monster(far)->tileX(), 11);
  EXPECT_EQ(w.monster(far)->tileY(), 2) << "the straight landing is taken: the next one by offset order";
  EXPECT_EQ(w.monster(adjacent)->tileX(), 9);
  EXPECT_TRUE(moved[0]->forceLongSlide);
}

// With every tile around the caster taken, a pulled target comes one step
// closer instead, the straight step before the diagonal ones.
TEST_F(SpellEffects, APullIntoAFullRingTakesOneStepCloserStraightFirst) {
  HeadlessActor& a = caster("w", "swordsman", 10, 3);
  a.skillPoints.set("enemy_pull", 1);
  // These eight are adjacent to the caster, so the pull leaves them where they are and the ring
  // stays full.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) monster(10 + dx, 3 + dy);
    }
  }
  const int64_t far = monster(14, 3);
  ASSERT_EQ(reasonOf(apply(cast("w", kEnemyPull))), "");
  // From (14, 3) the steps closer are (13, 3), (13, 2) and (13, 4); the one that keeps the row
  // wins.
  EXPECT_EQ(w.monster(far)->tileX(), 13);
  EXPECT_EQ(w.monster(far)->tileY(), 3);
}

// Both are pushed three tiles, from 12 to 15 and from 11 to 14. The nearer one's way leads through
// tile 12, so the farther one has to clear it first.
TEST_F(SpellEffects, APushMovesTheFarthestFirstIntoTheTileItLeft) {
  caster("a", "archer", 10, 3);
  const int64_t near = monster(11, 3), far = monster(12, 3);
  const SimEvents out = apply(cast("a", kEnemyPush));
  ASSERT_EQ(reasonOf(out), "");
  const auto moved = all<EntitySnapshotEvent>(out);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0]->entityId, far);
  EXPECT_EQ(w.monster(far)->tileX(), 15);
  EXPECT_EQ(w.monster(near)->tileX(), 14);
}

TEST_F(SpellEffects, AKnockbackLeavesAnotherPlayersSummonItMayNotHarm) {
  caster("a", "archer", 10, 3);
  actor("a").pvpEnabled = false;
  player("owner", 20, 3);
  // Spawned by hand without an entry in the owner's summon map, so the disposition is what marks
  // this monster as another player's.
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 12;
  s.tileY = 3;
  s.disposition.ownerActorId = "owner";
  s.disposition.summonId = "goblin_fighter";
  const int64_t summon = w.spawnMonster(s);
  const SimEvents out = apply(cast("a", kEnemyPush));
  EXPECT_TRUE(all<EntitySnapshotEvent>(out).empty());
  EXPECT_EQ(w.monster(summon)->tileX(), 12);
  // A summon it may harm is pushed, and its snapshot still names its owner
  // and kind (clients keep drawing it as that player's summon).
  actor("a").pvpEnabled = true;
  // With both timers cleared, the PvP switch is what makes the second push differ from the first.
  actor("a").spellCooldowns.clear();
  actor("a").offensiveCooldownRemaining = 0;
  const SimEvents pushed = apply(cast("a", kEnemyPush));
  const auto shown = all<EntitySnapshotEvent>(pushed);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->entityId, summon);
  EXPECT_EQ(shown[0]->disposition.ownerActorId, std::optional<std::string>("owner"));
  EXPECT_EQ(shown[0]->disposition.summonId, std::optional<std::string>("goblin_fighter"));
  EXPECT_GT(w.monster(summon)->tileX(), 12);
}

// Night Dash's smoke bomb confuses the monsters within two tiles for the
// tree's seconds, never the caster's own summon nor one three tiles off;
// without the tree's node the dash throws no smoke.
TEST_F(SpellEffects, ASmokeBombConfusesTheMonstersWithinTwoTilesOnlyWithItsNode) {
  for (const bool learned : {false, true}) {
    SCOPED_TRACE(learned);
    // Each case on its own stretch of the floor.
    const int64_t x = learned ? 14 : 2;
    HeadlessActor& rogue = caster(learned ? "rogue" : "plain", "stalker", x, 2);
    if (learned) rogue.skillPoints.set("smoke_bomb_1", 1);
    const std::string id = rogue.id;
    // Offsets from the caster: (2, 1) counts as two tiles and is in reach, (3, 0) is just outside,
    // and the caster's own goblin is the closest of all, so only its owner can be what spares it.
    const int64_t near = monster(x + 2, 3), far = monster(x + 3, 2), own = goblinOf(id, x + 1, 2);
    const SimEvents events = apply(cast(id, kNightDash));
    EXPECT_EQ(reasonOf(events), "");
    std::vector<int64_t> confused;
    for (const auto& e : events)
      if (e->kind() == EntityDamagedEvent::kKind) {
        // The kind was compared just above, which is what makes this cast valid.
        const auto& d = static_cast<const EntityDamagedEvent&>(*e);
        EXPECT_EQ(d.statusKind, std::optional<std::string>("confusion"));
        EXPECT_EQ(d.spellId, std::optional<int64_t>(kNightDash));
        // Confusion is reported through a damage event with a status and zero damage, so such an
        // event alone does not mean that hit points were lost.
        EXPECT_EQ(d.damageDealt, 0);
        confused.push_back(d.entityId);
      }
    if (learned) {
      EXPECT_EQ(confused, std::vector<int64_t>{near});
      // Confusion runs on the stun timer; the separate lock flag is what tells it from a plain
      // stun.
      EXPECT_DOUBLE_EQ(w.monster(near)->stunRemainingSeconds, 1);
      EXPECT_TRUE(w.monster(near)->confusionLocked);
    } else {
      EXPECT_TRUE(confused.empty());
      EXPECT_EQ(w.monster(near)->stunRemainingSeconds, 0);
    }
    EXPECT_EQ(w.monster(far)->stunRemainingSeconds, 0);
    EXPECT_EQ(w.monster(own)->stunRemainingSeconds, 0);
  }
}

// A magic wall blocks its one tile for walkers and shots for its seconds;
// a wall already standing longer keeps its time, and a wall aimed at a
// wall of the map is refused.
TEST_F(SpellEffects, AMagicWallStandsOnAFreeTileAndKeepsALongerTime) {
  caster("mage", "deathMage", 2, 2);
  auto wallAt = [&](int64_t x, int64_t y) {
    actor("mage").spellCooldowns.clear();
    CastSpellIntent i = cast("mage", kMagicWall);
    i.centerTileX = x;
    i.centerTileY = y;
    return apply(i);
  };
  const FloorTile tile{kFloor, 6, 2};
  EXPECT_EQ(reasonOf(wallAt(6, 2)), "");
  ASSERT_TRUE(w.magicWallOverlays.find(tile));
  // The 15 seconds are the buffDurationSeconds of the wall's catalogue row.
  EXPECT_DOUBLE_EQ(*w.magicWallOverlays.find(tile), 15);
  EXPECT_TRUE(w.magicWallAt(kFloor, 6, 2));
  *w.magicWallOverlays.find(tile) = 40;
  // A magic wall already on the tile does not make it a bad target. The cast is accepted, and the
  // larger of 40 and 15 seconds remains.
  EXPECT_EQ(reasonOf(wallAt(6, 2)), "");
  EXPECT_DOUBLE_EQ(*w.magicWallOverlays.find(tile), 40) << "the longer time stays";
  EXPECT_EQ(reasonOf(wallAt(4, 1)), "target") << "the map's own wall";
  EXPECT_FALSE(w.magicWallAt(kFloor, 4, 1));
}

TEST(SpellTuning, SpellAndClassMultipliers) {
  struct Case {
    int64_t damage;
    std::optional<int64_t> spell;
    const char* classId;
    int64_t expected;
  };
  // Both the spell and the class count: 100 damage of spell 9004 becomes 78 for an archer and 54
  // for a necromancer. A hit of 1 is not tuned down to nothing, zero and negative amounts come
  // back unchanged, and so does damage without a spell.
  const Case cases[] = {{100, 9004, "necromancer", 54}, {100, 9004, "archer", 78}, {10, 9058, "archer", 2},
                        {1, 9069, "archer", 1},          {0, 9069, "fireMage", 0},  {-5, 9003, "fireMage", -5},
                        {100, 9003, "fireMage", 32},     {77, 9001, "stalker", 77}, {77, std::nullopt, "", 77}};
  for (const Case& c : cases) {
    EXPECT_EQ(SpellDamageTuning::apply(c.damage, c.spell, c.classId), c.expected) << c.damage << " " << c.classId;
  }
  // The flag decides: with it the full 500 comes through, without it the same numbers give 90.
  EXPECT_EQ(frost_math::frostShatterDamage(500, false, 1000), 90);
  EXPECT_EQ(frost_math::frostShatterDamage(500, true, 1000), 500);
  EXPECT_EQ(frost_math::frostShatterDamageForMaxHp(100), 28);
  // Small values do not shrink in proportion: 100 gives 28, yet 5 still gives 12, more than the
  // maximum itself.
  EXPECT_EQ(frost_math::frostShatterDamageForMaxHp(5), 12);
  // The second number is a percentage taken off: 3 less 25 % is 2.25. A reduction above 100 % and
  // a negative duration both end at zero, not below it.
  EXPECT_DOUBLE_EQ(spell_crowd_control::reducedStunDuration(3, 25), 2.25);
  EXPECT_DOUBLE_EQ(spell_crowd_control::reducedStunDuration(3, 150), 0);
  EXPECT_DOUBLE_EQ(spell_crowd_control::reducedStunDuration(-1, 0), 0);
  EXPECT_EQ(BloodAura::healForDamage(3), 1);
  EXPECT_EQ(BloodAura::healForDamage(10), 3);
  EXPECT_EQ(DotAuthority::spellBleedTotalForHit(3), 2);
  // Even the smallest hit leaves a bleed of 1.
  EXPECT_EQ(DotAuthority::spellBleedTotalForHit(1), 1);
}

}  // namespace
}  // namespace vorthune::spell_test
