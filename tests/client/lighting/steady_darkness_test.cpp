// The darkness layer kept between frames: a frame that copies the last
// one's steady part must show exactly what a fresh compositor draws for the
// same state, whatever changed in between, and only a frame with nothing
// changed may copy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/game/sfx/light_disc_cache.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/sfx.h"
#include "platform/gfx/canvas.h"
#include "client/lighting/light_test_support.h"
#include "platform/gfx/image.h"
#include "platform/gfx/image_pixels.h"
#include "client/lighting/sfx_view_of.h"

namespace vorthune {
namespace {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Paint;
using engine::gfx::Rect;

using lighting_test::positionAt;

// A light whose drawing hangs on more than its fields.
struct PulsingLight : LightEffect {
  using LightEffect::LightEffect;
  void render(Canvas& c) const override {
    Paint p = Paint::fill(Color::black());
    p.blendMode = BlendMode::dstOut;
    c.drawRect(Rect::fromLTWH(*size, 4, *size, 4), p);
  }
  std::shared_ptr<double> size = std::make_shared<double>(4);
};

// Everything a frame hangs on, applied alike to the compositor under test
// and to a fresh one.
struct Scene {
  Rect view = Rect::fromLTWH(0, 0, 96, 96);
  bool night = false;
  double darkness = 1, lift = 0.2, nightAlpha = 0.4;
  double lx = 24, ly = 30, radius = 1.5, intensity = 1;
  uint32_t hue = 0xC8FFB060;
  double envX = 60, holeX = 10;
  bool envVersioned = true, pulsing = false;
  std::shared_ptr<double> pulse = std::make_shared<double>(4);
};

struct Compositor final : EnvironmentLights {
  Rect view;
  SfxViewOf sfxView{view};
  Sfx sfx{&sfxView};
  std::shared_ptr<engine::e2d::PositionComponent> anchor = positionAt(0, 0);
  std::shared_ptr<LightEffect> plain = std::make_shared<LightEffect>(positionAt(50, 50), 1, 0xFFFFFFFF);
  std::shared_ptr<LightEffect> hued = std::make_shared<LightEffect>(anchor, 1, 0, true);
  std::shared_ptr<PulsingLight> pulsing = std::make_shared<PulsingLight>(positionAt(0, 0), 8);
  Scene shown;

  Compositor() {
    sfx.registerLightSource(plain);
    sfx.registerLightSource(hued);
  }
  void apply(const Scene& s) {
    shown = s;
    view = s.view;
    if (s.night) sfx.setFloorLighting(0);
    else sfx.setFloorLighting(s.darkness);
    sfx.setNightOverlay(s.nightAlpha, true);
    sfx.shadowLift = s.lift;
    anchor->position = {s.lx, s.ly};
    hued->radius = s.radius;
    hued->intensity = s.intensity;
    hued->baseColor = s.hue;
    pulsing->size = s.pulse;
    if (s.pulsing && sfx.lights().size() == 2) sfx.registerLightSource(pulsing);
    if (!s.pulsing && sfx.lights().size() == 3) sfx.removeLightSource(pulsing);
    sfx.environmentLights = this;
    // Drawn after the steady part every frame, never kept.
    sfx.paintHolePiercingLights = [this](Canvas& c, const Rect&) {
      Paint p = Paint::fill(Color::black());
      p.blendMode = BlendMode::dstOut;
      c.drawRect(Rect::fromLTWH(shown.holeX, 80, 6, 6), p);
    };
  }
  void paintEnvironmentLights(Canvas& c, const Rect&) override {
    Paint p = Paint::fill(Color(0x80FFFFFF));
    p.blendMode = BlendMode::dstOut;
    c.drawRect(Rect::fromLTWH(shown.envX, 60, 12, 12), p);
  }
  std::optional<int64_t> environmentLightVersion() const override {
    return shown.envVersioned ? std::optional(int64_t(shown.envX)) : std::nullopt;
  }
  std::vector<uint32_t> draw() {
    sfx.update(1.0 / 60);
    Image img = Image::create(96, 96);
    Canvas c(img);
    sfx.renderForView(c, view);
    return engine::gfx::premultipliedPixels(img);
  }
};

struct Change {
  std::string name;
  std::function<void(Scene&)> apply;
  bool kept;  // whether the second frame may copy the first one's
  bool atNight = false;  // a surface floor's night instead of a dark floor
};

TEST(SteadyDarkness, ACopiedFrameIsTheFreshOneAndOnlyAStillOneIsCopied) {
  const std::vector<Change> changes = {
      {"nothing", [](Scene&) {}, true},
      {"nothing, at night", [](Scene&) {}, true, true},
      {"the night deepens, at night", [](Scene& s) { s.nightAlpha = 0.7; }, false, true},
      {"a light moves a pixel", [](Scene& s) { s.lx += 1; }, false},
      {"a light grows", [](Scene& s) { s.radius = 2; }, false},
      {"a light dims", [](Scene& s) { s.intensity = 0.5; }, false},
      {"a light changes colour", [](Scene& s) { s.hue = 0xC860B0FF; }, false},
      {"the floor lightens", [](Scene& s) { s.darkness = 0.6; }, false},
      {"the lift", [](Scene& s) { s.lift = 0.5; }, false},
      {"the night deepens", [](Scene& s) { s.nightAlpha = 0.7; }, false},
      {"the view pans", [](Scene& s) { s.view = Rect::fromLTWH(5, 3, 96, 96); }, false},
      {"the enhanced holes move", [](Scene& s) { s.envX = 40; }, false},
      {"a hole outside the steady part moves", [](Scene& s) { s.holeX = 30; }, true},
  };
  for (const Change& change : changes) {
    Scene first;
    first.night = change.atNight;
    Scene second = first;
    change.apply(second);
    Compositor kept;
    kept.apply(first);
    kept.draw();
    kept.apply(second);
    const std::vector<uint32_t> shown = kept.draw();
    Compositor fresh;
    fresh.apply(second);
    EXPECT_EQ(shown, fresh.draw()) << change.name;
    EXPECT_EQ(kept.sfx.darknessPaints(), change.kept ? 1 : 2) << change.name;
  }
}

TEST(SteadyDarkness, PaintersWhosePixelsAreNotKnownPaintEveryFrame) {
  for (const bool pulsing : {false, true}) {
    Scene s;
    s.envVersioned = pulsing;  // one case without a version, one with a light of its own kind
    s.pulsing = pulsing;
    Compositor kept;
    kept.apply(s);
    kept.draw();
    s.envX = pulsing ? s.envX : 44;
    *s.pulse = 12;
    kept.apply(s);
    const std::vector<uint32_t> shown = kept.draw();
    Compositor fresh;
    fresh.apply(s);
    EXPECT_EQ(shown, fresh.draw()) << pulsing;
    EXPECT_EQ(kept.sfx.darknessPaints(), 0) << pulsing;
  }
}

TEST(SteadyDarkness, AFrameWithADiscNotYetBakedIsNotKept) {
  auto& cache = LightDiscCache::instance();
  cache.clear();
  // More new sizes than a frame may bake (each light's hole and tint a
  // cover of its own, two more bakes for the discs they are scaled from,
  // within two frames' budget): the last ones fall back to their general
  // draw, which the next frame must not keep showing.
  Compositor kept;
  kept.apply(Scene{});
  std::vector<std::shared_ptr<LightEffect>> many;
  for (int i = 0; i < LightDiscCache::kBakesPerFrame * 3 / 4 + 2; ++i) {
    many.push_back(std::make_shared<LightEffect>(positionAt(4 + 3 * i, 40), 1.5 + 0.15 * i,
                                                 0xC8100000u + uint32_t(i) * 0x0800u, true));
    kept.sfx.registerLightSource(many.back());
  }
  const std::vector<uint32_t> firstFrame = kept.draw();
  const std::vector<uint32_t> secondFrame = kept.draw();
  EXPECT_EQ(kept.sfx.darknessPaints(), 2);
  EXPECT_NE(firstFrame, secondFrame);  // the fallback shows in the first
  Compositor fresh;
  fresh.apply(Scene{});
  for (const auto& l : many) fresh.sfx.registerLightSource(l);
  EXPECT_EQ(secondFrame, fresh.draw());
  EXPECT_EQ(kept.draw(), secondFrame);
  EXPECT_EQ(kept.sfx.darknessPaints(), 2);  // all baked now: kept
  cache.clear();
}

}  // namespace
}  // namespace vorthune
