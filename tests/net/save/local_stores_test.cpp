// The per-character hotbar and auto-hunt records in a preferences file of the
// test's own: values out of the dialog's ranges come back clamped, and a
// character id is only ever a part of a key, never of a path.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"
#include "save/local_stores.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace local_stores_test {

std::string settingsDoc(const std::string& members) { return R"({"settings":{)" + members + "}}"; }

TEST(AutoHuntLocalStore, StoredValuesAreClampedToTheDialogsRanges) {
  struct Case {
    const char* stored;
    int64_t AutoHuntSettings::*field;
    int64_t loaded;
  };
  // Each slider's range: below its minimum, above its maximum, a fraction, text.
  const Case cases[] = {
      {R"("targetRangeTiles":0)", &AutoHuntSettings::targetRangeTiles, 1},
      {R"("targetRangeTiles":9)", &AutoHuntSettings::targetRangeTiles, 5},
      {R"("targetRangeTiles":"3")", &AutoHuntSettings::targetRangeTiles, 5},
      {R"("returnAfterSeconds":-4)", &AutoHuntSettings::returnAfterSeconds, 0},
      {R"("returnAfterSeconds":41)", &AutoHuntSettings::returnAfterSeconds, 40},
      {R"("hpPotionPercent":96)", &AutoHuntSettings::hpPotionPercent, 95},
      {R"("hpPotionPercent":-1)", &AutoHuntSettings::hpPotionPercent, 0},
      {R"("mpPotionPercent":1e300)", &AutoHuntSettings::mpPotionPercent, 95},
      {R"("healHpPercent":200)", &AutoHuntSettings::healHpPercent, 95},
      {R"("healPartyHpPercent":0)", &AutoHuntSettings::healPartyHpPercent, 5},
      {R"("healPartyHpPercent":99)", &AutoHuntSettings::healPartyHpPercent, 95},
      {R"("areaEnemyThreshold":1)", &AutoHuntSettings::areaEnemyThreshold, 2},
      {R"("areaEnemyThreshold":11)", &AutoHuntSettings::areaEnemyThreshold, 10},
      {R"("countRangeTiles":0)", &AutoHuntSettings::countRangeTiles, 1},
      {R"("countRangeTiles":6)", &AutoHuntSettings::countRangeTiles, 5},
  };
  for (const Case& c : cases) {
    const AutoHuntLocalSnapshot s = AutoHuntLocalStore::decode(settingsDoc(c.stored));
    ASSERT_TRUE(s.settings) << c.stored;
    EXPECT_EQ((*s.settings).*(c.field), c.loaded) << c.stored;
  }
  // Lists keep their caps: a main spell and four more, ten to keep active.
  const AutoHuntLocalSnapshot lists = AutoHuntLocalStore::decode(settingsDoc(
      R"("areaSpellId":9003,"areaFallbackSpellIds":[9003,9004,9005,9006,9007,9008],)"
      R"("keepActiveSpellIds":[1,2,3,4,5,6,7,8,9,10,11,12],"healPartySpellIds":[1,2,3,4,5,6,7])"));
  ASSERT_TRUE(lists.settings);
  EXPECT_EQ(lists.settings->areaFallbackSpellIds, (std::vector<int64_t>{9004, 9005, 9006, 9007}));
  EXPECT_EQ(lists.settings->keepActiveSpellIds.size(), 10u);
  EXPECT_EQ(lists.settings->healPartySpellIds.size(), 5u);
  // An unknown spell id is no range fault: it loads as it was stored.
  EXPECT_EQ(AutoHuntLocalStore::decode(settingsDoc(R"("singleTargetSpellId":777001)")).settings->singleTargetSpellId,
            777001);
  // A record that is not one loads as never saved, flags off.
  for (const char* bad : {"", "[]", "not json", R"({"settings":7,"showExpPerHour":"yes"})"}) {
    EXPECT_EQ(AutoHuntLocalStore::decode(bad), AutoHuntLocalSnapshot{}) << bad;
  }
}

class LocalStoresFile : public ::testing::Test {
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
    prefs->flush();
    ex.runUntilIdle();
    return f.get();
  }
  std::vector<std::string> filesUnder() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string name = fs::relative(e.path(), dir).string();
      if (name != "prefs.json.lock") out.push_back(name);  // the writer's own lock
    }
    return out;
  }

  engine::VirtualExecutor ex;
  fs::path dir;
  std::unique_ptr<engine::Preferences> prefs;
};

TEST_F(LocalStoresFile, ACharacterIdIsKeyDataAndNeverAPath) {
  HotbarLocalStore hotbars(*prefs);
  AutoHuntLocalStore hunts(*prefs);
  const std::vector<std::string> ids = {"../../escape", "/etc/passwd", "a/b\\c", "chr 1\n\"quoted\""};
  AutoHuntSettings s;
  s.targetRangeTiles = 2;
  for (const std::string& id : ids) {
    await(hotbars.saveSnapshot(id, {{9001, std::nullopt, 9003}}));
    await(hunts.save(id, {s, true, true}));
  }
  // The one file of the store, and nothing beside or above it.
  EXPECT_EQ(filesUnder(), std::vector<std::string>{"prefs.json"});
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape"));
  // Another reader of that file finds every record under its own key.
  engine::Preferences again(dir / "prefs.json");
  HotbarLocalStore hotbarsAgain(again);
  AutoHuntLocalStore huntsAgain(again);
  for (const std::string& id : ids) {
    EXPECT_TRUE(again.containsKey("hotbar_v1_" + id)) << id;
    EXPECT_TRUE(again.containsKey("auto_hunt_v1_" + id)) << id;
    auto bar = await(hotbarsAgain.loadSnapshot(id));
    ASSERT_TRUE(bar) << id;
    EXPECT_EQ(bar->slots[2], 9003) << id;
    EXPECT_EQ(await(huntsAgain.load(id)), (AutoHuntLocalSnapshot{s, true, true})) << id;
  }
  // The empty id names no character: nothing is written for it.
  await(hunts.save("", {s, true, true}));
  EXPECT_FALSE(again.containsKey("auto_hunt_v1_"));
  EXPECT_FALSE(prefs->containsKey("auto_hunt_v1_"));
}

}  // namespace local_stores_test
