/*
 * Builds small RGBA images from a function and serves them to the appearance code from a temporary
 * bundle folder. The test fixture points the global image loader at that folder before each test
 * and returns it to the build's bundle afterwards. Sheets, masks and texts have to be written
 * before the code under test first asks for them, since results may be cached. Both the loader's
 * bundle and the caches are shared by the whole process.
 */
#pragma once
// A throw-away image bundle for the appearance tests: sheets drawn pixel by
// pixel into a temporary folder, the appearance caches emptied around each
// test, and the drawn bundle of the build for the pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "assets/image_assets.h"
#include "components/game/appearance/layered_character_sheets.h"
#include "platform/gfx/image.h"

namespace appearance_fixture {

namespace fs = std::filesystem;

// Straight RGBA of one pixel.
struct Px {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Calls the function once per pixel, row by row from the top left; alpha is stored as given,
// without premultiplying.
inline engine::gfx::Image imageOf(int w, int h, const std::function<Px(int, int)>& at) {
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Px p = at(x, y);
      uint8_t* d = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      d[0] = p.r, d[1] = p.g, d[2] = p.b, d[3] = p.a;
    }
  return engine::gfx::Image::fromRgba(rgba, w, h);
}

inline Px pixelAt(const std::vector<uint8_t>& rgba, int w, int x, int y) {
  const uint8_t* s = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
  return {s[0], s[1], s[2], s[3]};
}

class TempBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart.
    root = fs::temp_directory_path() / ("vorthune-appearance-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "assets" / "images");
    vorthune::ImageAssets::useBundle(root);
    vorthune::clearAppearanceCaches();
  }
  void TearDown() override {
    // Cached images came from the temporary bundle and must not reach the next test.
    vorthune::clearAppearanceCaches();
    vorthune::ImageAssets::useBundle(fs::path(VORTHUNE_BUILD_DIR));
    fs::remove_all(root);
  }
  void put(const std::string& rel, const engine::gfx::Image& img) {
    const fs::path p = root / "assets" / "images" / rel;
    fs::create_directories(p.parent_path());
    // A failed assertion here leaves put alone; the calling test is marked failed but carries on.
    ASSERT_TRUE(img.writePng(p.string())) << rel;
  }
  void putText(const std::string& rel, const std::string& text) {
    const fs::path p = root / "assets" / "images" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  fs::path root;
};

}  // namespace appearance_fixture
