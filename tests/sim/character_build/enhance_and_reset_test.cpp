// Enhancing items with gems, and resetting skill trees at a trainer or with a tome.
#include "sim/character_build/build_authorities.h"
#include "sim/character_build/enhance_authority.h"
#include "sim/items/item_ports.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_items.h"
#include "sim/character_build/build_fixture.h"

namespace vorthune::build_test {
namespace {

// Hands out the given numbers and counts the draws.
struct Script {
  std::vector<double> values;
  size_t drawn = 0;
  weapon_upgrade::DoubleDraw draw() {
    return [this] { return drawn < values.size() ? values[drawn++] : (++drawn, 0.0); };
  }
};

TEST(EnhanceRollTest, ScrollAndBlessedGemRolls) {
  struct Case {
    const char* name;
    bool blessed;
    int64_t level;
    double draw;
    int64_t after;
    bool success;
    size_t draws;
  } cases[] = {
      {"scroll at +5, 0.74", false, 5, 0.74, 6, true, 1},  {"scroll at +5, 0.75", false, 5, 0.75, 5, false, 1},
      {"scroll at +6", false, 6, 0.0, 6, false, 0},         {"gem at +6, 0.66", true, 6, 0.66, 5, false, 1},
      {"gem at +5, 0.69", true, 5, 0.69, 6, true, 1},       {"gem at +0 fails to 0", true, 0, 0.9, 0, false, 1},
      {"gem at +9", true, 9, 0.0, 9, false, 0},
  };
  for (const Case& c : cases) {
    Script s{{c.draw}};
    const auto r = c.blessed ? weapon_upgrade::rollBlessedGem(c.level, s.draw())
                             : weapon_upgrade::rollJewelOfBless(c.level, s.draw());
    EXPECT_EQ(r, (weapon_upgrade::EnhanceRoll{c.after, c.success})) << c.name;
    EXPECT_EQ(s.drawn, c.draws) << c.name;
  }
  EXPECT_EQ(weapon_upgrade::blessedFailureBanner("Axe", 6, 5), "Axe blessing failed \u2014 now +5");
  EXPECT_EQ(weapon_upgrade::blessedFailureBanner("Axe", 0, 0), "Axe blessing failed");
  EXPECT_EQ(weapon_upgrade::materialLabelFor(ItemKind::boots, 9), "Adamantine");
  EXPECT_EQ(weapon_upgrade::materialLabelFor(ItemKind::ring, -1), "Wooden");
}

class EnhanceTest : public BuildTest {
 protected:
  HeadlessActor& geared() {
    HeadlessActor& a = player();
    a.inventory = {item(400, 2), item(401, 1), item(402, 1), item(403, 3)};
    a.equipment[2] = item(200, 1, 5);
    a.equipment[1] = item(100, 1, 0);  // a weapon off the sheet, not enhance-only
    a.equipment[10] = item(205);       // timed boots
    return a;
  }
  SimEvents enhance(int64_t gemIndex, std::string kind, int64_t slot, double draw = 0.1) {
    EnhanceItemIntent i;
    i.actorId = "p";
    i.gemInventoryIndex = gemIndex;
    i.targetSlotIndex = slot;
    i.gemKind = std::move(kind);
    Script s{{draw}};
    return EnhanceAuthority::applyEnhanceItem(i, world, s.draw());
  }
};

TEST_F(EnhanceTest, AScrollRaisesArmourAndTheLastGemLeavesTheBag) {
  HeadlessActor& a = geared();
  const SimEvents first = enhance(0, "blessed", 2, 0.74);
  const auto e = eventsOf<ItemEnhancedEvent>(first);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(e[0]->success);
  EXPECT_EQ(e[0]->enhanceLevelBefore, 5);
  EXPECT_EQ(e[0]->enhanceLevelAfter, 6);
  EXPECT_FALSE(e[0]->gemConsumed);
  EXPECT_EQ(a.inventory[0].count, 1);
  EXPECT_EQ(eventsOf<EquipmentChangedEvent>(first).size(), 1u);

  a.equipment[2].enhanceLevel = 19;
  const auto god = eventsOf<ItemEnhancedEvent>(enhance(2, "god", 2));
  ASSERT_EQ(god.size(), 1u);
  EXPECT_EQ(god[0]->enhanceLevelAfter, 20);
  EXPECT_TRUE(god[0]->gemConsumed);
  EXPECT_EQ(a.inventory.size(), 3u);
}

TEST_F(EnhanceTest, RefusalsChangeNothingAndAnswerTheUnchangedEquipment) {
  HeadlessActor& a = geared();
  a.equipment[2].enhanceLevel = 20;
  struct Case {
    const char* name;
    int64_t gem;
    const char* kind;
    int64_t slot;
  } cases[] = {
      {"god jewel on +20", 2, "god", 2},
      {"god request whose gem row is a potion", 3, "god", 2},
      {"scroll named as a blessed gem", 0, "soul", 1},
      {"scroll on a weapon off the sheet", 0, "blessed", 1},
      {"timed boots", 2, "god", 10},
      {"unknown gem kind", 0, "ruby", 2},
      {"no such gem row", 9, "blessed", 2},
      {"no such slot", 0, "blessed", 7},
  };
  const auto bag = a.inventory;
  const auto worn = a.equipment;
  for (const Case& c : cases) {
    const SimEvents out = enhance(c.gem, c.kind, c.slot);
    EXPECT_TRUE(eventsOf<ItemEnhancedEvent>(out).empty()) << c.name;
    EXPECT_EQ(eventsOf<EquipmentChangedEvent>(out).size(), 1u) << c.name;
    EXPECT_EQ(a.inventory, bag) << c.name;
    EXPECT_EQ(a.equipment, worn) << c.name;
  }
}

// What the high forge takes: the weapon sheet's weapons and those that
// support enhancement only, and every wearable that takes enhancement.
TEST_F(EnhanceTest, TheHighForgeTakesSheetWeaponsAndEnhanceableWear) {
  const struct {
    int64_t classId;
    bool taken;
  } cases[] = {{105, true},  {106, true},  {103, true},   {100, false}, {102, false}, {200, true},
               {204, true},  {300, true},  {205, false},  {403, false}, {404, false}, {999, false}};
  for (const auto& c : cases) EXPECT_EQ(HighForge::supportsItem(item(c.classId)), c.taken) << c.classId;
}

// The high forge keeps its own list of what a god jewel may raise: a sword
// off the sheet takes enhancement, but not at the high forge.
TEST_F(EnhanceTest, AGodJewelNeedsTheHighForge) {
  HeadlessActor& a = geared();
  ASSERT_TRUE(EnhanceAuthority::acceptsEnhancement(a.equipment[1].itemClassId));
  ASSERT_FALSE(HighForge::supportsItem(a.equipment[1]));
  const auto bag = a.inventory;
  const auto worn = a.equipment;
  const SimEvents out = enhance(2, "god", 1);
  EXPECT_TRUE(eventsOf<ItemEnhancedEvent>(out).empty());
  EXPECT_EQ(eventsOf<EquipmentChangedEvent>(out).size(), 1u);
  EXPECT_EQ(a.equipment, worn);
  EXPECT_EQ(a.inventory, bag);
}

// The wire names swap: the scroll ("blessed") rolls the jewel-of-bless rule
// (below +6, a failure keeps the level), the blessed gem ("soul") the
// blessed-gem rule (below +9, a failure costs a level), the god jewel is a
// sure +1 whatever the draw.
TEST_F(EnhanceTest, EachGemRowRollsItsOwnRule) {
  struct Case {
    const char* name;
    int64_t gem;
    const char* kind;
    int64_t before;
    double draw;
    int64_t after;
    bool success;
  } cases[] = {
      {"scroll at +5 fails and keeps +5", 0, "blessed", 5, 0.9, 5, false},
      {"scroll at +6 is refused", 0, "blessed", 6, 0.0, 6, false},
      {"blessed gem at +6 fails to +5", 1, "soul", 6, 0.9, 5, false},
      {"blessed gem at +8 may succeed", 1, "soul", 8, 0.0, 9, true},
      {"god jewel with the worst draw", 2, "god", 3, 0.999, 4, true},
  };
  for (const Case& c : cases) {
    HeadlessActor& a = geared();
    a.equipment[2].enhanceLevel = c.before;
    const auto e = eventsOf<ItemEnhancedEvent>(enhance(c.gem, c.kind, 2, c.draw));
    EXPECT_EQ(a.equipment[2].enhanceLevel, c.after) << c.name;
    if (c.before == c.after && !c.success && e.empty()) continue;  // refused outright
    ASSERT_EQ(e.size(), 1u) << c.name;
    EXPECT_EQ(e[0]->success, c.success) << c.name;
    EXPECT_EQ(e[0]->gemKind, c.kind) << c.name;
  }
}

TEST_F(EnhanceTest, ASheetWeaponTakesTheScroll) {
  HeadlessActor& a = geared();
  a.equipment[1] = item(105);
  const auto e = eventsOf<ItemEnhancedEvent>(enhance(0, "blessed", 1, 0.2));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(a.equipment[1].enhanceLevel, 1);
}

class ResetTest : public BuildTest {
 protected:
  void SetUp() override {
    BuildTest::SetUp();
    // A respec master stands by every NPC.
    giveQuests().respecRejection = [](const HeadlessDungeonState&, const HeadlessActor&, const std::string&) {
      return std::optional<std::string>();
    };
  }
  std::shared_ptr<const SkillTreeEvent> treeOf(const SimEvents& events) {
    const auto t = eventsOf<SkillTreeEvent>(events);
    return t.empty() ? nullptr : t.front();
  }
};

TEST_F(ResetTest, TrainerResetCostsTenThousandAPoint) {
  HeadlessActor& a = player();
  a.skillPoints.set("a", 7);
  a.skillPoints.set("b", 5);
  a.gold = 130'000;
  const SimEvents out = SkillTreeAuthority::reset(ResetSkillTreeIntent{.actorId = "p", .npcId = "trainer"}, world);
  const auto t = treeOf(out);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->reset);
  EXPECT_EQ(t->goldAfter, 10'000);
  EXPECT_EQ(a.gold, 10'000);
  EXPECT_TRUE(a.skillPoints.empty());
}

TEST_F(ResetTest, TrainerRefusals) {
  HeadlessActor& a = player();
  a.gold = 5;
  EXPECT_EQ(treeOf(SkillTreeAuthority::reset(ResetSkillTreeIntent{.actorId = "p"}, world))->notice,
            "You have no skill points spent.");
  a.skillPoints.set("a", 12);
  a.gold = 119'999;
  const SimEvents poor = SkillTreeAuthority::reset(ResetSkillTreeIntent{.actorId = "p"}, world);
  EXPECT_EQ(poor.size(), 1u);
  EXPECT_EQ(treeOf(poor)->notice, "You cannot afford that.");
  EXPECT_EQ(treeOf(poor)->points.at("a"), 12);
  EXPECT_EQ(a.gold, 119'999);
  // Without quest rules no NPC is a respec master.
  BuildQuestPort::current() = {};
  a.gold = 500'000;
  EXPECT_EQ(treeOf(SkillTreeAuthority::reset(ResetSkillTreeIntent{.actorId = "p"}, world))->notice,
            "Nothing happens.");
  EXPECT_EQ(a.gold, 500'000);
}

TEST_F(ResetTest, TomeOfUnlearning) {
  HeadlessActor& a = player();
  a.accountId = "acct-1";
  a.skillPoints.set("a", 4);
  HeadlessInventoryEntry foreign = item(11460, 1);
  foreign.boundPlayerName = "acct-2";
  a.inventory = {foreign};
  // Tomes bind here like chart items, so a key of another account counts.
  struct TomeBinds final : items::ChartItems {
    bool isChartItem(int64_t id) const override { return id == SkillTreeAuthority::kTomeOfUnlearningId; }
  } tomes;
  items::ItemPorts& ports = items::ItemPorts::current();
  struct Restore {
    items::ItemPorts& p;
    const items::ChartItems* kept;
    ~Restore() { p.charts = kept; }
  } restore{ports, std::exchange(ports.charts, &tomes)};
  EXPECT_EQ(treeOf(SkillTreeAuthority::useTome(UseUnlearningTomeIntent{.actorId = "p"}, world))->notice,
            "You have no Tome of Unlearning.");
  a.inventory.push_back(item(11460, 3));
  const SimEvents out = SkillTreeAuthority::useTome(UseUnlearningTomeIntent{.actorId = "p"}, world);
  EXPECT_TRUE(treeOf(out)->reset);
  EXPECT_EQ(a.inventory.size(), 2u);
  EXPECT_EQ(a.inventory[1].count, 2);
  EXPECT_EQ(eventsOf<EquipmentChangedEvent>(out).size(), 1u);
  a.hp = 0;
  EXPECT_EQ(treeOf(SkillTreeAuthority::useTome(UseUnlearningTomeIntent{.actorId = "p"}, world))->notice,
            "You cannot read the tome right now.");
}

}  // namespace
}  // namespace vorthune::build_test
