#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/asset_bundle.h"

namespace fs = std::filesystem;

class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("bundle-" + std::to_string(::getpid()));
    fs::create_directories(root / "assets/import");
    std::ofstream(root / "assets/import/items.json") << R"({"items":[]})";
    std::ofstream(root / "secret.txt") << "outside";
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
  engine::VirtualExecutor ex;
};

TEST_F(AssetBundleTest, LoadsStringsOnceAndBytes) {
  engine::AssetBundle bundle(root / "");
  auto f = bundle.loadString("assets/import/items.json");
  ASSERT_TRUE(f.isReady());
  EXPECT_EQ(f.get(), R"({"items":[]})");
  // Cached: a change on disk is not seen until the cache is cleared.
  std::ofstream(root / "assets/import/items.json") << "changed";
  EXPECT_EQ(bundle.loadString("assets/import/items.json").get(), R"({"items":[]})");
  EXPECT_EQ(bundle.loadBytes("assets/import/items.json").get().size(), 7u);
  EXPECT_EQ(bundle.list("assets/import"), (std::vector<std::string>{"assets/import/items.json"}));
}

// A text read for a reader that keeps what it makes of it (a map, a
// catalogue) is not kept: the next read sees the file as it is now, until a
// cached read keeps one, which every later read then gives.
TEST_F(AssetBundleTest, TextsReadAfreshAreNotKept) {
  engine::AssetBundle bundle(root / "");
  const std::string key = "assets/import/items.json";
  EXPECT_EQ(bundle.loadText(key).get(), R"({"items":[]})");
  std::ofstream(root / key) << "changed";
  EXPECT_EQ(bundle.readText(key), "changed");
  EXPECT_EQ(bundle.loadString(key).get(), "changed");
  std::ofstream(root / key) << "again";
  EXPECT_EQ(bundle.loadText(key).get(), "changed");
  for (const char* missing : {"assets/import/none.json", "../secret.txt", "assets/import"}) {
    SCOPED_TRACE(missing);
    EXPECT_THROW(bundle.loadText(missing).get(), engine::AssetNotFound);
  }
}

TEST_F(AssetBundleTest, MissingAndEscapingKeysAreAssetNotFound) {
  engine::AssetBundle bundle(root / "assets");
  for (const char* key : {"import/none.json", "../secret.txt", "/etc/passwd", "", "import"}) {
    SCOPED_TRACE(key);
    auto f = bundle.loadString(key);
    ASSERT_TRUE(f.isReady());
    EXPECT_THROW(f.get(), engine::AssetNotFound);
    EXPECT_FALSE(bundle.exists(key));
  }
}

#include "platform/gfx/image_cache.h"

// The shared image cache must never keep a bundle that was replaced.
TEST_F(AssetBundleTest, SharedImageCacheFollowsTheReplacedBundle) {
  engine::AssetBundle::setRoot(root);
  auto* first = &engine::gfx::ImageCache::instance();
  EXPECT_EQ(&engine::gfx::ImageCache::instance(), first);
  engine::AssetBundle::setRoot(root);
  auto& second = engine::gfx::ImageCache::instance();
  EXPECT_THROW(second.loadSync("missing.png"), engine::AssetNotFound);  // reads the live bundle, no dangling use
}

// A loader that took `root()` before a move reads the new folder, not a freed bundle.
TEST_F(AssetBundleTest, AHeldRootFollowsAMoveOfTheBundle) {
  engine::AssetBundle& held = engine::AssetBundle::root();
  const std::filesystem::path before = held.folder();
  engine::AssetBundle::setRoot(root / "assets");
  EXPECT_EQ(&engine::AssetBundle::root(), &held);
  EXPECT_EQ(held.folder(), root / "assets");
  EXPECT_FALSE(held.exists("import/none.json"));
  // Nothing read from the old folder is answered from the new one.
  std::filesystem::create_directories(root / "a");
  std::filesystem::create_directories(root / "b");
  std::ofstream(root / "a/k.txt") << "from a";
  std::ofstream(root / "b/k.txt") << "from b";
  engine::AssetBundle::setRoot(root / "a");
  EXPECT_EQ(held.readString("k.txt"), "from a");
  engine::AssetBundle::setRoot(root / "b");
  EXPECT_EQ(held.readString("k.txt"), "from b");
  engine::AssetBundle::setRoot(before);
}
