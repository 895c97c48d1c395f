// How the welcome page paints: a glow that fades out without an edge, frames
// that redraw only what moved (and match a full paint), and a page above it
// that leaves the screen idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "components/ui/title_scene.h"
#include "components/ui/welcome_background.h"
#include "components/ui/welcome_page.h"
#include "platform/ui/layout.h"
#include "shell_test_support.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

std::filesystem::path shotDir() {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots";
  std::filesystem::create_directories(dir);
  return dir;
}

int channelGap(uint32_t a, uint32_t b) {
  int gap = 0;
  for (int k = 0; k < 32; k += 8) gap = std::max(gap, std::abs(int((a >> k) & 255) - int((b >> k) & 255)));
  return gap;
}

struct PageHost {
  Tester t;
  shelltest::FreshSettings settings;
  std::shared_ptr<shelltest::FakeAccountSession> session = std::make_shared<shelltest::FakeAccountSession>();
  PageHost() {
    setAccountSession(session);
    t.mount(shelltest::hostPage([] {
      return engine::ui::make<WelcomePage>(launchExternalUrl,
                                           [] { return engine::Future<std::string>::value("1.8.18+156"); });
    }));
    t.pump();
  }
  ~PageHost() { setAccountSession(nullptr); }
};

}  // namespace

TEST(WelcomeFrames, TheGlowFadesOutWithoutAnEdgeAtItsPeak) {
  Tester t;
  t.mount(shelltest::hostPage([] { return engine::ui::center(engine::ui::make<VorthuneTitle>(72, 12)); }));
  t.pumpFor(engine::milliseconds(3200));  // forward through the pulse: the brightest glow
  auto img = t.renderImage();
  img.writePng((shotDir() / "title_glow_peak.png").string());
  // The letters' box: where the face colour is.
  int x0 = 1280, y0 = 720, x1 = -1, y1 = -1;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x)
      if (img.pixel(x, y).red() > 230 && img.pixel(x, y).green() > 150) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  ASSERT_LT(x0, x1);
  // Around the letters the glow shows, and falls off smoothly: no step between
  // neighbouring pixels as a cut-off rectangle would leave.
  EXPECT_GT(img.pixel((x0 + x1) / 2, y0 - 16).red(), 20);
  EXPECT_GT(img.pixel(x0 - 16, (y0 + y1) / 2).red(), 20);
  int worst = 0;
  for (int y = 1; y < 720; ++y)
    for (int x = 1; x < 1280; ++x) {
      bool nearLetters = x > x0 - 12 && x < x1 + 12 && y > y0 - 12 && y < y1 + 16;
      if (nearLetters) continue;
      uint32_t p = img.premultipliedPixel(x, y);
      int g = std::max(channelGap(p, img.premultipliedPixel(x - 1, y)), channelGap(p, img.premultipliedPixel(x, y - 1)));
      worst = std::max(worst, g);
    }
  EXPECT_LE(worst, 8);  // a cut-off glow steps by far more
  // And far out it has faded to nothing.
  EXPECT_EQ(img.pixel(x0 - 90, y0 - 90).red(), 0);
}

TEST(WelcomeFrames, FramesRedrawOnlyWhatMovedAndMatchAFullPaint) {
  PageHost h;
  h.t.pumpFor(engine::milliseconds(1500));  // the scene's layers are in and moving
  int before = h.t.framesPainted();
  h.t.pumpFor(engine::milliseconds(2000), engine::milliseconds(16));
  int painted = h.t.framesPainted() - before;
  // The scene advances about 30 times a second and the glow a few; the
  // frames between draw nothing.
  EXPECT_GT(painted, 20);
  EXPECT_LT(painted, 110);
  auto full = h.t.renderImage();
  const auto& incremental = h.t.frameImage();
  int differing = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) differing += full.premultipliedPixel(x, y) != incremental.premultipliedPixel(x, y);
  EXPECT_EQ(differing, 0);
  full.writePng((shotDir() / "welcome_page_frames.png").string());
}

TEST(WelcomeFrames, APageAboveTheWelcomePageLeavesTheScreenIdle) {
  PageHost h;
  h.t.pumpFor(engine::milliseconds(500));
  h.t.tap(find::byKey("welcome-solo-button"));
  h.t.pumpFor(engine::milliseconds(500));
  ASSERT_TRUE(h.t.exists(find::byKey("character-select-placeholder")));
  int before = h.t.framesPainted();
  h.t.pumpFor(engine::milliseconds(1000));
  EXPECT_EQ(h.t.framesPainted(), before);
  EXPECT_FALSE(h.t.root().wantsFrames());
  // Back on the welcome page the scene moves again.
  h.t.tap(find::text("Back"));
  h.t.pumpFor(engine::milliseconds(500));
  before = h.t.framesPainted();
  h.t.pumpFor(engine::milliseconds(500));
  EXPECT_GT(h.t.framesPainted(), before + 5);
}

TEST(WelcomeFrames, TheSceneReadsBesideTheButtonsAtOtherWindowSizes) {
  // At a wider or taller window the art scales around its focus while the
  // column of buttons keeps its size: the crag's braziers and the dragon then
  // stand clear of the buttons, burning in the picture.
  for (engine::ui::Size size : {engine::ui::Size{1920, 1080}, engine::ui::Size{1000, 1000}}) {
    SCOPED_TRACE(std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
    Tester t(size);
    shelltest::FreshSettings settings;
    auto session = std::make_shared<shelltest::FakeAccountSession>();
    setAccountSession(session);
    t.mount(shelltest::hostPage([] {
      return engine::ui::make<WelcomePage>(launchExternalUrl,
                                           [] { return engine::Future<std::string>::value("1.8.18+156"); });
    }));
    t.pumpFor(engine::milliseconds(1500));
    auto img = t.renderImage();
    img.writePng((shotDir() / ("welcome_page_" + std::to_string(int(size.width)) + "x" +
                               std::to_string(int(size.height)) + ".png")).string());
    auto art = TitleSceneGeometry::artRectFor(size);
    const double s = art.width() / TitleSceneGeometry::kWidth;
    auto solo = t.rectOf(find::byKey("welcome-solo-button"));
    // The eye of the dragon glows warm through the veil, outside the buttons.
    const double ex = art.left + 882 * s, ey = art.top + 292 * s;
    EXPECT_FALSE(ex >= solo.left && ex <= solo.right && ey >= solo.top && ey <= solo.bottom);
    int warm = 0;
    for (const TitleTorch& torch : titleTorches()) {
      const int x = int(art.left + torch.position.x * s), y = int(art.top + (torch.position.y - 4) * s);
      auto px = img.pixel(x, y);
      warm += px.red() > px.blue() + 40;
    }
    EXPECT_GE(warm, 2);
    setAccountSession(nullptr);
  }
}
