// Forge skin lines, their keys and saves, unlock rolls of boss kills and the
// skin a forging may wear.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <deque>

#include "core/json.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "imports/item_services.h"
#include "sim/character_build/forge_authority.h"
#include "sim/forge/forge_skins.h"
#include "sim/sheet/server_sheet_codec.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/world/headless_monster.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {
namespace {

// Swords of gear group 1 (item groups 1 and 2) give the line sword:1 of six
// looks, rising by damage; three daggers give dagger:1; one club stands alone.
constexpr const char* kSkinCatalogue = R"({"items": [
  {"id": 800, "name": "Plain Blade", "kind": "weapon", "damage": 10, "weaponFamily": "sword", "group": 1},
  {"id": 801, "name": "Ember Blade", "kind": "weapon", "damage": 11, "weaponFamily": "sword", "group": 1},
  {"id": 802, "name": "Frost Blade", "kind": "weapon", "damage": 12, "weaponFamily": "sword", "group": 1},
  {"id": 803, "name": "Storm Blade", "kind": "weapon", "damage": 13, "weaponFamily": "sword", "group": 2},
  {"id": 804, "name": "Dusk Blade", "kind": "weapon", "damage": 14, "weaponFamily": "sword", "group": 2},
  {"id": 805, "name": "", "kind": "weapon", "damage": 15, "weaponFamily": "sword", "group": 2},
  {"id": 810, "name": "Knife", "kind": "weapon", "damage": 5, "weaponFamily": "dagger", "group": 1},
  {"id": 811, "name": "Dirk", "kind": "weapon", "damage": 6, "weaponFamily": "dagger", "group": 1},
  {"id": 812, "name": "Kris", "kind": "weapon", "damage": 7, "weaponFamily": "dagger", "group": 1},
  {"id": 820, "name": "Cudgel", "kind": "weapon", "damage": 9, "weaponFamily": "club", "group": 1},
  {"id": 830, "name": "Tall Sword", "kind": "weapon", "damage": 30, "weaponFamily": "sword", "group": 4}
]})";

constexpr int64_t key(int64_t group, int64_t art) { return group * 100000 + art; }

// Scripted draws that count how many were taken.
struct Draws {
  std::deque<double> doubles;
  std::deque<int64_t> ints;
  int taken = 0;
  ForgeSkins::NextDouble nextDouble() {
    return [this] {
      ++taken;
      double d = doubles.empty() ? 0.99 : doubles.front();
      if (!doubles.empty()) doubles.pop_front();
      return d;
    };
  }
  ForgeSkins::NextInt nextInt() {
    return [this](int64_t bound) {
      ++taken;
      int64_t v = ints.empty() ? 0 : ints.front();
      if (!ints.empty()) ints.pop_front();
      return bound > 0 ? v % bound : 0;
    };
  }
};

CreatureBalanceEntry boss(int64_t id, int64_t group, int64_t hp = 1000) {
  CreatureBalanceEntry e;
  e.id = id;
  e.group = group;
  e.hp = hp;
  e.role = CreatureProgressionRole::boss;
  return e;
}

class ForgeSkinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemCatalogLoad::reset();
    ItemBalanceData::ingestDecoded(*json::parse(kSkinCatalogue));
    CreatureBalanceData::byId().clear();
  }
  void TearDown() override {
    CreatureBalanceData::byId().clear();
    ItemCatalogLoad::reset();
  }
  HeadlessActor actor{"p", 100, 0, 0};
};

TEST_F(ForgeSkinsTest, LinesFollowTheCatalogueAndRanksCarryRarities) {
  const ForgeSkinLine* sword = ForgeSkins::lineByKey("sword:1");
  ASSERT_NE(sword, nullptr);
  EXPECT_EQ(sword->arts, (std::vector<int64_t>{800, 801, 802, 803, 804, 805}));
  EXPECT_EQ(ForgeSkins::lineFor(804), sword);
  EXPECT_EQ(ForgeSkins::defaultLook(804), 800);
  // A forging that picked no look wears the line's base look, not the template.
  EXPECT_EQ(ForgeCrucibleCraft::forgedArt(804, 0), 800);
  EXPECT_EQ(ForgeCrucibleCraft::forgedArt(804, 802), 802);
  EXPECT_EQ(ForgeCrucibleCraft::forgedArt(403, 0), 403);
  EXPECT_EQ(ForgeCrucibleCraft::forgedArt(0, 802), 0);
  // Five skins: uncommon, uncommon, rare, epic, legendary.
  const std::vector<ForgeSkinRarity> ranks = {ForgeSkinRarity::common, ForgeSkinRarity::uncommon,
                                              ForgeSkinRarity::uncommon, ForgeSkinRarity::rare,
                                              ForgeSkinRarity::epic, ForgeSkinRarity::legendary};
  for (size_t r = 0; r < ranks.size(); ++r) EXPECT_EQ(sword->rarityAt(int64_t(r)), ranks[r]) << "rank " << r;
  EXPECT_EQ(ForgeSkins::rarityOfKey(key(1, 805)), ForgeSkinRarity::legendary);
  EXPECT_EQ(ForgeSkins::rarityOfKey(key(1, 12)), ForgeSkinRarity::common);
  // The single club has a line of its base look only; a group without looks has none.
  ASSERT_NE(ForgeSkins::lineByKey("club:1"), nullptr);
  EXPECT_EQ(ForgeSkins::lineByKey("club:1")->arts.size(), 1u);
  EXPECT_EQ(ForgeSkins::lineByKey("axe:1"), nullptr);
  EXPECT_EQ(ForgeSkins::defaultLook(403), 0);
}

TEST_F(ForgeSkinsTest, RarityCountsByLineLength) {
  const std::vector<std::pair<int64_t, std::string>> table = {
      {1, "R"},   {2, "UL"},     {3, "URL"},      {4, "UURL"},        {5, "UUREL"},
      {6, "UUUREL"}, {7, "UUURREL"}, {8, "UUURRELL"}, {10, "UUUURRRELL"}, {12, "UUUUURRREELL"}};
  const char letter[] = {'C', 'U', 'R', 'E', 'L'};
  for (const auto& [n, want] : table) {
    std::string got;
    for (int64_t r = 1; r <= n; ++r) got += letter[size_t(ForgeSkins::rarityFor(r, n))];
    EXPECT_EQ(got, want) << n << " skins";
  }
  EXPECT_EQ(ForgeSkins::rarityFor(0, 5), ForgeSkinRarity::common);
}

TEST_F(ForgeSkinsTest, KeysCountRanksAndSavesKeepOnlyValidKeys) {
  const ForgeSkinLine& sword = *ForgeSkins::lineByKey("sword:1");
  // Two keys of the line unlock ranks 1 and 2, whatever arts they name.
  const SkinKeys two = {key(1, 805), key(1, 803)};
  EXPECT_EQ(ForgeSkins::unlockedIn(sword, two), 2);
  EXPECT_TRUE(ForgeSkins::isUnlocked(two, sword, 800));
  EXPECT_TRUE(ForgeSkins::isUnlocked(two, sword, 802));
  EXPECT_FALSE(ForgeSkins::isUnlocked(two, sword, 803));
  EXPECT_FALSE(ForgeSkins::isUnlocked(two, sword, 999));

  EXPECT_EQ(ForgeSkins::sanitize({key(3, 12), key(9, 1), 12, -300012, key(2, 0)}), (SkinKeys{key(3, 12)}));
  // A stored sheet read back drops the same keys, and text among them.
  const auto saved = boost::json::parse(R"({"forgeSkins": [300012, 900001, 12, -300012, "300013", 300014.0]})");
  const HeadlessActor a = ServerSheetCodec::actorFromSheet("chr-1", "Hero", saved.as_object());
  EXPECT_EQ(a.forgeSkins, (SkinKeys{300012, 300014}));
}

TEST_F(ForgeSkinsTest, BossMultipliers) {
  CreatureBalanceData::byId().set(50, boss(50, 3, 10000));
  CreatureBalanceData::byId().set(51, boss(51, 3, 8000));
  CreatureBalanceData::byId().set(52, boss(52, 3, 12000));
  EXPECT_DOUBLE_EQ(ForgeSkins::medianBossHp(3), 10000);
  EXPECT_DOUBLE_EQ(ForgeSkins::medianBossHp(4), 0);

  CreatureBalanceEntry plain = boss(60, 3, 1000), big = boss(61, 3, 15000), champion = boss(1231, 3);
  champion.champion = true;
  champion.riteGroups = {4};
  CreatureBalanceEntry otherChampion = boss(62, 3);
  otherChampion.champion = true;
  CreatureBalanceEntry sigil = boss(63, 3), named = boss(64, 3), groupless = boss(65, 0);
  sigil.riteGroups = {4, 4, 6};
  named.namedBoss = true;
  groupless.group.reset();
  struct Case {
    const CreatureBalanceEntry* row;
    bool summoned;
    double want;
  };
  for (const Case& c : std::vector<Case>{{nullptr, true, 1.0},
                                         {&groupless, true, 1.0},
                                         {&plain, false, 1.0},
                                         {&plain, true, 2.5},
                                         {&big, false, 2.0},
                                         {&champion, true, 3.0},
                                         {&otherChampion, true, 1.0},
                                         {&sigil, false, 2.5},
                                         {&named, false, 2.0}})
    EXPECT_DOUBLE_EQ(ForgeSkins::bossMultiplier(c.row, c.summoned), c.want) << (c.row ? c.row->id : 0);
  EXPECT_DOUBLE_EQ(ForgeSkins::chanceFor(ForgeSkinRarity::uncommon, 2.5), 1.0);
  EXPECT_DOUBLE_EQ(ForgeSkins::chanceFor(ForgeSkinRarity::legendary, 2.5), 0.15);
  EXPECT_DOUBLE_EQ(ForgeSkins::chanceFor(ForgeSkinRarity::common, 3.0), 0.0);
}

TEST_F(ForgeSkinsTest, BossKillRollsUnlockRankByRank) {
  const CreatureBalanceEntry b = boss(70, 1);
  // Both rolls pick the sword line and succeed: ranks 1 and 2, two events.
  Draws d{{0.1, 0.1}, {0, 0}};
  const auto events = ForgeSkinAuthority::rollBossKill(actor.id, actor.forgeSkins, &b, d.nextDouble(), d.nextInt(), false);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].unlocked, key(1, 801));
  EXPECT_EQ(events[0].skins, (std::vector<int64_t>{key(1, 801)}));
  EXPECT_EQ(events[0].notice, "Forge skin unlocked: Ember Blade (Uncommon, tier 1)");
  EXPECT_EQ(events[1].unlocked, key(1, 802));
  EXPECT_EQ(events[1].skins, (std::vector<int64_t>{key(1, 801), key(1, 802)}));
  EXPECT_EQ(events[1].actorId, "p");

  // A failed roll unlocks nothing; the second roll may still land (dagger line).
  Draws miss{{0.6, 0.2}, {0, 1}};
  const auto one = ForgeSkinAuthority::rollBossKill(actor.id, actor.forgeSkins, &b, miss.nextDouble(), miss.nextInt(), false);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].unlocked, key(1, 811));

  // The legendary rank of an unnamed art names it by id.
  actor.forgeSkins.insert({key(1, 803), key(1, 804)});
  EXPECT_EQ(ForgeSkins::unlockNotice(key(1, 805)), "Forge skin unlocked: Item 805 (Legendary, tier 1)");

  // Complete lines draw nothing at all.
  actor.forgeSkins.insert({key(1, 805), key(1, 812)});
  Draws none;
  EXPECT_TRUE(ForgeSkinAuthority::rollBossKill(actor.id, actor.forgeSkins, &b, none.nextDouble(), none.nextInt(), true).empty());
  EXPECT_EQ(none.taken, 0);
  // A boss without a loot group rolls nothing either.
  CreatureBalanceEntry groupless = boss(71, 1);
  groupless.group.reset();
  EXPECT_TRUE(ForgeSkinAuthority::rollBossKill(actor.id, actor.forgeSkins, &groupless, none.nextDouble(), none.nextInt(), true).empty());
}

TEST_F(ForgeSkinsTest, ABossSharesSkinRollsRunInTheWorldsLootRules) {
  // A sigil boss (x2.5): uncommon next ranks unlock with certainty, twice.
  // The dagger line is complete, so both rolls land on the sword line: the
  // dagger's last rank is rarer and would make the second roll a gamble.
  CreatureBalanceEntry row = boss(90, 1);
  row.riteGroups = {1};
  CreatureBalanceData::byId().set(90, row);
  HeadlessDungeonState world;
  world.rollForgeSkinUnlocks = ForgeCraftingAuthority::rollSkinUnlocks;
  HeadlessActor hunter("p", 100, 0, 0);
  hunter.forgeSkins = {key(1, 811), key(1, 812)};
  world.addActor(std::move(hunter));
  HeadlessMonsterSnapshot m;
  m.spriteId = 90;
  m.floorId = 100;
  SimEvents events;
  world.rollBossLootFor(*world.actorState("p"), m, events, nullptr, 0, 0);
  std::vector<const ForgeSkinsEvent*> skins;
  for (const SimEventPtr& e : events)
    if (e->kind() == SimEventKind::forgeSkins) skins.push_back(static_cast<const ForgeSkinsEvent*>(e.get()));
  ASSERT_EQ(skins.size(), 2u);
  EXPECT_EQ(skins[0]->unlocked, key(1, 801));
  EXPECT_EQ(skins[1]->unlocked, key(1, 802));
  EXPECT_EQ(world.actorState("p")->forgeSkins.size(), 4u);
  EXPECT_EQ(skins[1]->skins.size(), 4u);
  for (const ForgeSkinsEvent* e : skins) EXPECT_EQ(ForgeSkins::rarityOfKey(e->unlocked), ForgeSkinRarity::uncommon);
}

TEST_F(ForgeSkinsTest, ARolledKeyAlreadyHeldFillsTheLowestMissingRank) {
  // 801 was unlocked as rank 1; the order has since put 802 first and 801 second.
  ForgeSkinOrder::current().lines["sword:1"] = {800, 802, 801, 803, 804, 805};
  SkinKeys keys = {key(1, 801)};
  const ForgeSkinLine& line = *ForgeSkins::lineByKey("sword:1");
  ASSERT_EQ(line.arts[2], 801);
  EXPECT_EQ(ForgeSkins::nextLocked(line, keys), 2);
  // The roll lands on rank 2, whose key is held: rank 1 fills in, the count rises by one.
  Draws d{{0.1}, {0}};
  const std::optional<int64_t> rolled = ForgeSkins::rollUnlock(1, d.nextDouble(), d.nextInt(), keys, 1.0);
  ASSERT_EQ(rolled, key(1, 801));
  ForgeSkins::unlock(keys, *rolled);
  EXPECT_EQ(keys, (SkinKeys{key(1, 801), key(1, 802)}));
  EXPECT_EQ(ForgeSkins::unlockedIn(line, keys), 2);
  ForgeSkinOrder::current() = ForgeSkinOrder{};
}

TEST_F(ForgeSkinsTest, SkinCostsAndThePlannerGate) {
  ForgeCost base;
  base.gold = 250;
  base.materials.set(10021, 7);
  base.materials.set(10001, 7);
  base.materials.set(9000, 3);  // neither mineral nor land material: unchanged
  EXPECT_EQ(ForgeSkins::cost(base, 1, ForgeSkinRarity::common), base);
  const ForgeCost legendary = ForgeSkins::cost(base, 1, ForgeSkinRarity::legendary);
  EXPECT_EQ(legendary.gold, 1000);
  EXPECT_EQ(*legendary.materials.find(10021), 18);  // 17.5 rounded up
  EXPECT_EQ(*legendary.materials.find(10001), 18);
  EXPECT_EQ(*legendary.materials.find(9000), 3);
  for (int64_t essence : {10011, 10014, 10017}) EXPECT_EQ(*legendary.materials.find(essence), 5) << essence;
  EXPECT_EQ(legendary.soulShards, 0);
  const ForgeCost uncommon = ForgeSkins::cost(base, 1, ForgeSkinRarity::uncommon);
  EXPECT_EQ(uncommon.gold, 375);
  EXPECT_EQ(*uncommon.materials.find(10021), 9);  // 8.75 rounded up
  EXPECT_EQ(uncommon.materials.find(ForgeCost::kSoulShardItemId), nullptr);

  // The planner: a locked skin refuses, the unlocked one is worn and priced.
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(804, 0, {}), 800);
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(804, 801, {}), std::nullopt);
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(804, 801, {key(1, 801)}), 801);
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(830, 0, {}), 830);
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(999, 0, {}), 0);
  EXPECT_EQ(ForgeCrucibleCraft::resolveLook(999, 801, {}), std::nullopt);
}

TEST_F(ForgeSkinsTest, AForgedPieceShowsTheArtOfItsRarity) {
  items::CraftedItemData data;
  data.look = 801;  // stored look, an uncommon rank
  data.skin = int64_t(ForgeSkinRarity::uncommon);
  EXPECT_EQ(ForgeSkins::ownedArt(804, data), 801);
  // Skin 4 on an uncommon rank: the nearest legendary art.
  data.skin = 4;
  EXPECT_EQ(ForgeSkins::ownedArt(804, data), 805);
  data.skin = int64_t(ForgeSkinRarity::rare);
  EXPECT_EQ(ForgeSkins::ownedArt(804, data), 803);
  // A moved entry leads to the art that now carries the rarity.
  ForgeSkinOrder::current().moved["sword:1"][801][3] = 804;
  data.skin = int64_t(ForgeSkinRarity::epic);
  EXPECT_EQ(ForgeSkins::ownedArt(804, data), 804);
  ForgeSkinOrder::current().moved["sword:1"][801][0] = 803;
  data.skin = 0;
  EXPECT_EQ(ForgeSkins::ownedArt(804, data), 800);  // common goes home to the base look
  ForgeSkinOrder::current() = ForgeSkinOrder{};
  // No line: the stored look as it is.
  data.look = 0;
  EXPECT_EQ(ForgeSkins::ownedArt(999, data), 999);
}

}  // namespace
}  // namespace vorthune
