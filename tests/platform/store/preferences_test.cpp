#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/store/preferences.h"

namespace fs = std::filesystem;
using engine::Preferences;

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("prefs-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  engine::VirtualExecutor ex;
};

TEST_F(PreferencesTest, ValuesKeepTheirKindAcrossReload) {
  {
    Preferences p(dir / "preferences.json");
    EXPECT_TRUE(p.setString("ui_language_v1", "de").get());
    EXPECT_TRUE(p.setInt("view_zoom_v1", 120).get());
    EXPECT_TRUE(p.setDouble("music_volume_v1", 0.5).get());
    EXPECT_TRUE(p.setDouble("whole_v1", 2.0).get());
    EXPECT_TRUE(p.setBool("hide_status_bar_v1", true).get());
    EXPECT_TRUE(p.setStringList("friends_v1", {"a", "b"}).get());
    EXPECT_FALSE(p.setDouble("nan_v1", std::nan("")).get());
  }
  Preferences q(dir / "preferences.json");
  EXPECT_EQ(q.getString("ui_language_v1"), "de");
  EXPECT_EQ(q.getInt("view_zoom_v1"), 120);
  EXPECT_EQ(q.getDouble("view_zoom_v1"), 120.0);  // an integer reads as a double
  EXPECT_EQ(q.getDouble("music_volume_v1"), 0.5);
  EXPECT_EQ(q.getDouble("whole_v1"), 2.0);
  EXPECT_FALSE(q.getInt("whole_v1").has_value());  // a double stays a double
  EXPECT_EQ(q.getBool("hide_status_bar_v1"), true);
  EXPECT_EQ(q.getStringList("friends_v1"), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(q.getString("view_zoom_v1").has_value());  // wrong kind is absent
  EXPECT_FALSE(q.containsKey("nan_v1"));
  EXPECT_TRUE(q.remove("ui_language_v1").get());
  Preferences r(dir / "preferences.json");
  EXPECT_FALSE(r.containsKey("ui_language_v1"));
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
}

TEST_F(PreferencesTest, UnreadableFileIsMovedAsideNotOverwritten) {
  std::ofstream(dir / "preferences.json") << "{not json";
  Preferences p(dir / "preferences.json");
  EXPECT_TRUE(p.getKeys().empty());
  ASSERT_TRUE(p.quarantined().has_value());
  std::ifstream aside(*p.quarantined());
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "{not json");
  EXPECT_TRUE(p.setBool("x_v1", true).get());
  EXPECT_EQ(Preferences(dir / "preferences.json").getBool("x_v1"), true);
}

TEST_F(PreferencesTest, UnwritableFolderReportsFailure) {
  Preferences p("/proc/vorthune-nowhere/preferences.json");
  EXPECT_FALSE(p.setInt("k_v1", 1).get());
  EXPECT_EQ(p.getInt("k_v1"), 1);  // still set for this run
}
