// The post-process's flashes and vignettes laid in one walk of the frame's
// rows (with the glow, in the glow's own walk) against the same frame drawn
// with them as separate draws: the pixels must be the same to the bit, for
// any mix of flashes, grade vignette and heartbeat alpha, letterboxed
// frames and a device ratio of 2.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "components/game/animation/damage_numbers.h"
#include "client/screen/screen_scene_recorder.h"
#include "components/game/sfx/screen/screen_fx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "platform/gfx/shade_planes.h"

namespace vorthune::screen_tint_test_detail {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Paint;
using engine::gfx::Rect;

// A scene of stripes in many colours, some translucent, some white (where
// a flash saturates), drawn in the scene pass only.
class StripedScreenFx : public ScreenFx {
 public:
  explicit StripedScreenFx(ScreenSceneRecorder& in) : ScreenFx(borrowedScene(in)) {}

 protected:
  void renderWorld(Canvas& canvas) override {
    if (ScreenFx::pass == ScreenPass::hud) return;
    static const uint32_t colours[] = {0xFF808080, 0xFFFFFFFF, 0x80402010, 0xFF103050, 0x00000000, 0xC0F0E0D0};
    for (int i = 0; i < 16; ++i)
      canvas.drawRect(Rect::fromLTWH(i * 5, 0, 5, 70), Paint::fill(Color(colours[i % 6])));
  }
};

struct Case {
  const char* name;
  double w, h;  // the view, logical pixels
  double ratio;
  std::optional<Rect> window;
  std::vector<uint32_t> flashes;  // each at strength 0.4 for a second
  double lowHealth;
  bool grade;
  int quality = 0;
  bool oneWalk = true;  // whether the frame is on whole device pixels
};

struct Ratio {
  double before = DamageLabelCache::firstViewPixelRatio();
  explicit Ratio(double r) { DamageLabelCache::firstViewPixelRatio() = r; }
  ~Ratio() { DamageLabelCache::firstViewPixelRatio() = before; }
};

TEST(ScreenTint, OneWalkOfTheRowsLaysWhatTheSeparateDrawsLay) {
  const std::vector<Case> cases = {
      {"flashes and both vignettes", 64, 48, 1, std::nullopt, {0xFFFF2A1A, 0xFFDDE6FF}, 0.8, true},
      {"heartbeat alone", 61, 37, 1, std::nullopt, {}, 0.5, false},
      {"grade vignette alone", 61, 37, 1, std::nullopt, {}, 0, true},
      {"flash alone", 33, 20, 1, std::nullopt, {0xFF0000FF}, 0, false},
      {"flash and heartbeat, coloured grade", 64, 48, 1, std::nullopt, {0xFFFF2A1A}, 0.7, true, 1},
      {"letterboxed", 64, 48, 1, Rect::fromLTWH(13, 3, 37, 41), {0xFFDDE6FF}, 0.9, true},
      {"device ratio 2", 45, 31, 2, std::nullopt, {0xFFFF2A1A, 0xFFDDE6FF}, 0.6, true},
      {"letterboxed at ratio 2, half pixels", 64, 48, 2, Rect::fromLTWH(10.5, 2.5, 40, 33), {0xFF00FF00}, 0.4, true},
      {"letterboxed off whole pixels", 64, 48, 1, Rect::fromLTWH(10.5, 2, 40, 33), {0xFF00FF00}, 0.4, true, 0, false},
      // With the glow, the walk goes with the glow's own over the frame's
      // rows: the rows are graded, glowed and then tinted as before.
      {"glow, flashes and both vignettes", 64, 48, 1, std::nullopt, {0xFFFF2A1A, 0xFFDDE6FF}, 0.8, true, 3},
      {"glow and grade vignette", 61, 37, 1, std::nullopt, {}, 0, true, 3},
      {"glow, letterboxed", 64, 48, 1, Rect::fromLTWH(13, 3, 37, 41), {0xFFDDE6FF}, 0.9, true, 3},
      {"glow at ratio 2", 45, 31, 2, std::nullopt, {0xFFFF2A1A}, 0.6, true, 3},
      {"glow off whole pixels", 64, 48, 1, Rect::fromLTWH(10.5, 2, 40, 33), {0xFF00FF00}, 0.4, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ratio ratio(c.ratio);
    ScreenSceneRecorder in;
    in.quality = c.quality;
    in.grade = c.grade;
    in.lowHealth = c.lowHealth;
    in.window = c.window;
    StripedScreenFx fx(in);
    for (uint32_t f : c.flashes) fx.flash(f, 0.4, 1);
    const int tw = int(c.w * c.ratio), th = int(c.h * c.ratio);
    auto draw = [&] {
      Image target = Image::create(tw, th);
      {
        Canvas canvas(target);
        canvas.scale(c.ratio);
        fx.postProcess({c.w, c.h}, canvas);
      }
      return engine::gfx::premultipliedPixels(target);
    };
    // Several frames: the heartbeat's alpha and the flashes' fade move on.
    for (int frame = 0; frame < 4; ++frame) {
      fx.update(0.07);
      engine::gfx::detail::tintRowsEnabled() = false;
      const std::vector<uint32_t> separate = draw();
      engine::gfx::detail::tintRowsEnabled() = true;
      const long before = engine::gfx::detail::tintsTaken();
      const std::vector<uint32_t> walked = draw();
      EXPECT_EQ(engine::gfx::detail::tintsTaken() - before, c.oneWalk ? 1 : 0);
      int differing = 0;
      for (size_t i = 0; i < walked.size(); ++i) differing += walked[i] != separate[i];
      EXPECT_EQ(differing, 0) << "frame " << frame;
    }
  }
}

}  // namespace vorthune::screen_tint_test_detail
