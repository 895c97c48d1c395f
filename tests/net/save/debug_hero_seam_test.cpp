// The screenshot drivers' seam: VORTHUNE_DEBUG_HERO gives a new character a
// level, a bar of spells and a class in builds with test seams; malformed values
// leave the new character as it is made.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/json.h"
#include "imports/item_balance.h"
#include "imports/item_catalog_load.h"
#include "save/character_save.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"

using namespace vorthune;

#ifdef VORTHUNE_TEST_SEAMS
TEST(DebugHeroSeam, NewCharactersTakeTheLevelAndBar) {
  struct Case {
    const char* value;
    int64_t level;
    std::vector<std::optional<int64_t>> bar;  // empty: the default bar
    std::optional<std::string> cls = std::nullopt;
  };
  const std::vector<std::optional<int64_t>> none;
  const Case cases[] = {
      {"40:9058,9048,9001", 40, {9058, 9048, 9001}},
      {"12", 12, none},
      {"0:9001", 1, none},       // level out of range: ignored
      {"30:90x1", 1, none},      // a bad id: ignored
      {"abc", 1, none},
      {"40:9051,9050:swordsman", 40, {9051, 9050}, "swordsman"},
      {"40:9051:wizard", 1, none},  // an unknown class: ignored
      {"40:9051,9050:swordsman:ground_slam,enemy_pull", 40, {9051, 9050}, "swordsman"},
      {"40:9049:swordsman:no_such_node", 1, none},  // a node the tree lacks: ignored
  };
  const CharacterSave plain = CharacterSave::createNew("Plain", {}, codec::WireTime{1734100000000000});
  for (const Case& c : cases) {
    ::setenv("VORTHUNE_DEBUG_HERO", c.value, 1);
    const CharacterSave s = CharacterSave::createNew("Hero", {}, codec::WireTime{1734100000000000});
    EXPECT_EQ(s.world.experience, CharacterProgress::experienceForLevel(c.level)) << c.value;
    EXPECT_EQ(s.world.hunterClassId, c.cls ? c.cls : plain.world.hunterClassId) << c.value;
    const bool learns = std::string_view(c.value).find("enemy_pull") != std::string_view::npos;
    const SkillLoadout loadout = *SkillTrees::loadout(s.world.hunterClassId, s.world.skillPoints);
    EXPECT_EQ(SkillSpellMods::spellLearned(9051, loadout), learns) << c.value;
    EXPECT_EQ(SkillSpellMods::spellLearned(9050, loadout), learns) << c.value;
    if (c.bar.empty()) {
      EXPECT_EQ(s.world.hotbarItemIds, plain.world.hotbarItemIds) << c.value;
    } else {
      ASSERT_EQ(s.world.hotbarItemIds.size(), 10u);
      for (size_t i = 0; i < c.bar.size(); ++i) EXPECT_EQ(s.world.hotbarItemIds[i], c.bar[i]) << c.value;
      EXPECT_FALSE(s.world.hotbarItemIds[9].has_value());
    }
  }
  ::unsetenv("VORTHUNE_DEBUG_HERO");
}

TEST(DebugHeroSeam, NewCharactersCarryTheBagRows) {
  struct Row {
    int64_t id, count, enhance = 0, rite = 0;
    bool forged = false;
  };
  struct Case {
    const char* value;
    std::vector<Row> rows;  // empty: the bag as made
  };
  const Case cases[] = {
      {"288x5", {{288, 5}}},
      {"288x5,8700", {{288, 5}, {8700, 1}}},
      {"288x0", {}},   // no units: ignored
      {"288x", {}},    // no count: ignored
      {"x5", {}},
      {"288x5,", {{288, 5}}},
      {"8504x13,8505x11,7832+8", {{8504, 13}, {8505, 11}, {7832, 1, 8}}},
      {"7836r10200", {{7836, 1, 0, 10200}}},
      {"7836+3r10200x1", {{7836, 1, 3, 10200}}},  // the parts in any order
      {"7832+", {}},       // no level: ignored
      {"7832+-1", {}},     // a negative level: ignored
      {"7836r0", {}},      // no rite: ignored
      {"288x5,7832+8q", {}},  // one bad row spoils the lot
      // Forged, with no rite yet; f takes no number.
      {"7836f", {{7836, 1, 0, 0, true}}},
      {"7836+2f", {{7836, 1, 2, 0, true}}},
      {"7836f3", {}},
  };
  // A forged piece is named after its class.
  ItemCatalogLoad::reset();
  ItemBalanceData::ingestDecoded(*vorthune::json::parse(R"({"items": [{"id": 7836, "name": "Leather Boots", "kind": "boots"}]})"));
  const CharacterSave plain = CharacterSave::createNew("Plain", {}, codec::WireTime{1734100000000000});
  for (const Case& c : cases) {
    ::setenv("VORTHUNE_DEBUG_BAG", c.value, 1);
    const CharacterSave s = CharacterSave::createNew("Hero", {}, codec::WireTime{1734100000000000});
    if (c.rows.empty()) {
      EXPECT_EQ(s.world.inventoryItemIds, plain.world.inventoryItemIds) << c.value;
      continue;
    }
    ASSERT_EQ(s.world.inventoryItemIds.size(), plain.world.inventoryItemIds.size() + c.rows.size()) << c.value;
    ASSERT_EQ(s.world.inventoryCrafted.size(), s.world.inventoryItemIds.size()) << c.value;
    const size_t from = plain.world.inventoryItemIds.size();
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const Row& r = c.rows[i];
      EXPECT_EQ(s.world.inventoryItemIds[from + i], r.id) << c.value;
      EXPECT_EQ(s.world.inventoryCounts[from + i], r.count) << c.value;
      EXPECT_EQ(s.world.inventoryEnhanceLevels[from + i], r.enhance) << c.value;
      const auto& craft = s.world.inventoryCrafted[from + i];
      EXPECT_EQ(craft.has_value(), r.rite > 0 || r.forged) << c.value;
      if (craft) {
        // A forged piece named after its class, with the one rite bound (or none yet).
        EXPECT_EQ(craft->at("name").as_string(), "Leather Boots") << c.value;
        EXPECT_EQ(craft->at("passives"), r.rite > 0 ? boost::json::array{r.rite} : boost::json::array{}) << c.value;
      }
    }
  }
  ::unsetenv("VORTHUNE_DEBUG_BAG");
  ItemCatalogLoad::reset();
}

TEST(DebugHeroSeam, NewCharactersCarryTheGold) {
  const int64_t plain = CharacterSave::createNew("Plain", {}, codec::WireTime{1734100000000000}).world.gold;
  struct Case {
    const char* value;
    int64_t gold;
  };
  for (const Case& c : {Case{"250", 250}, Case{"0", 0}, Case{"-5", plain}, Case{"25x", plain}, Case{"12k", plain}, Case{"", plain},
                        Case{"99999999999999999999", plain}}) {
    ::setenv("VORTHUNE_DEBUG_GOLD", c.value, 1);
    EXPECT_EQ(CharacterSave::createNew("Hero", {}, codec::WireTime{1734100000000000}).world.gold, c.gold) << c.value;
  }
  ::unsetenv("VORTHUNE_DEBUG_GOLD");
}
#endif
