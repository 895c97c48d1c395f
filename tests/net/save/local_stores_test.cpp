// The per-character hotbar and auto-hunt stores: a character's id is a key
// inside the test's own preferences file, never a path, and what a stored
// entry holds is brought back into the dialog's ranges on load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/executor.h"
#include "platform/store/preferences.h"
#include "save/local_stores.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace local_stores_test {

class LocalStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-local-stores-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
  }
  void TearDown() override {
    prefs.reset();
    fs::remove_all(dir);
  }
  template <class T>
  T await(engine::Future<T> f) {
    ex.runUntilIdle();
    return f.get();
  }
  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
};

TEST_F(LocalStoresTest, AHostileIdIsOnlyAKeyInThePreferences) {
  const std::string id = "../../escape/..\\x\n";
  HotbarLocalStore hotbars(*prefs);
  AutoHuntLocalStore autoHunt(*prefs);
  HotbarLocalSnapshot bar;
  bar.slots = std::vector<std::optional<int64_t>>(10);
  bar.slots[0] = 9001;
  hotbars.saveSnapshot(id, bar);
  AutoHuntLocalSnapshot hunt;
  hunt.showExpPerHour = true;
  autoHunt.save(id, hunt);
  ex.runUntilIdle();
  EXPECT_TRUE(prefs->containsKey("hotbar_v1_" + id));
  EXPECT_TRUE(prefs->containsKey("auto_hunt_v1_" + id));
  // The store wrote its one file and nothing beside or above it.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) files.push_back(e.path().filename().string());
  for (const auto& f : files) EXPECT_EQ(f.rfind("prefs.json", 0), 0u) << f;
  EXPECT_FALSE(fs::exists(dir.parent_path().parent_path() / "escape"));
  // Read back through a fresh store over the same file.
  prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
  HotbarLocalStore again(*prefs);
  auto loaded = await(again.loadSnapshot(id));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->slots[0], 9001);
  EXPECT_TRUE(await(AutoHuntLocalStore(*prefs).load(id)).showExpPerHour);
}

TEST(AutoHuntLocalDecode, StoredValuesAreClampedToTheDialogsRanges) {
  const auto s = AutoHuntLocalStore::decode(
      R"({"settings":{"targetRangeTiles":99,"returnAfterSeconds":-4,"hpPotionPercent":100,"mpPotionPercent":-1,)"
      R"("healHpPercent":1e9,"areaEnemyThreshold":1,"countRangeTiles":0,"healPartyHpPercent":0,)"
      R"("areaSpellId":9077,"areaFallbackSpellIds":[9078,"x",9079]},"setupOffered":true})");
  ASSERT_TRUE(s.settings);
  EXPECT_EQ(s.settings->targetRangeTiles, 5);
  EXPECT_EQ(s.settings->returnAfterSeconds, 0);
  EXPECT_EQ(s.settings->hpPotionPercent, 95);
  EXPECT_EQ(s.settings->mpPotionPercent, 0);
  EXPECT_EQ(s.settings->healHpPercent, 95);
  EXPECT_EQ(s.settings->areaEnemyThreshold, 2);
  EXPECT_EQ(s.settings->countRangeTiles, 1);
  EXPECT_EQ(s.settings->healPartyHpPercent, 5);
  // Spells are kept as stored, offered or not: the dialog shows them as
  // unavailable and saves them unchanged.
  EXPECT_EQ(s.settings->areaSpellId, 9077);
  EXPECT_EQ(s.settings->areaFallbackSpellIds, (std::vector<int64_t>{9078, 9079}));
  EXPECT_TRUE(s.setupOffered);
  EXPECT_FALSE(s.showExpPerHour);
  for (const char* bad : {"", "not json", "[1]", R"({"settings":7})"}) {
    const auto b = AutoHuntLocalStore::decode(bad);
    EXPECT_FALSE(b.settings) << bad;
    EXPECT_FALSE(b.setupOffered) << bad;
  }
}

}  // namespace local_stores_test
