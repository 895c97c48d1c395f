#pragma once
// What the screen post-process tests share: the six sources a test sets,
// a screen pass over them and a frame to draw into, and stand-in worlds for
// the bloom (a white square on a dark floor) and for a scene in parts.
#include <gtest/gtest.h>

#include "components/game/animation/damage_numbers.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/screen/screen_scene_recorder.h"
#include "components/game/sfx/screen/screen_fx.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/image.h"

namespace vorthune::screen_fx_test {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Image;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;

// The scene's answers, set by each test.
using Inputs = ScreenSceneRecorder;

// A post-process over a stand-in world: a grey scene and a white HUD
// square, each drawn only in its pass; every render is noted.
class TestScreenFx : public ScreenFx {
 public:
  explicit TestScreenFx(Inputs& in) : ScreenFx(borrowedScene(in)) {}
  std::vector<ScreenPass> passes;
  bool throwInScene = false;

 protected:
  void renderWorld(Canvas& canvas) override {
    passes.push_back(ScreenFx::pass);
    if (ScreenFx::pass != ScreenPass::hud) {
      if (throwInScene) throw std::runtime_error("scene");
      canvas.drawRect(Rect::fromLTWH(0, 0, 64, 48), Paint::fill(Color(0xFF808080)));
    }
    if (ScreenFx::pass != ScreenPass::scene) canvas.drawRect(Rect::fromLTWH(0, 0, 4, 4), Paint::fill(Color::white()));
  }
};

struct Frame {
  Inputs in;
  TestScreenFx fx{in};
  Image target = Image::create(64, 48);
  void draw(engine::e2d::Vector2 size = {64, 48}) {
    Canvas canvas(target);
    fx.postProcess(size, canvas);
  }
};

// A stand-in world for the bloom: a dark floor with a white square the
// scene pass may move, and nothing in the HUD pass.
class SquareScreenFx : public ScreenFx {
 public:
  explicit SquareScreenFx(Inputs& in) : ScreenFx(borrowedScene(in)) {}
  Rect square = Rect::fromLTWH(76, 52, 40, 40);
  Color color = Color::white();
  bool floor = true;

  void drawScene(Canvas& canvas) const {
    if (floor) canvas.drawRect(Rect::fromLTWH(0, 0, 192, 144), Paint::fill(Color(0xFF101418)));
    canvas.drawRect(square, Paint::fill(color));
  }

 protected:
  void renderWorld(Canvas& canvas) override {
    if (ScreenFx::pass != ScreenPass::hud) drawScene(canvas);
  }
};

// `fx`'s frame described into a digest that lists its calls, as the game
// view asks before each paint.
inline void describeFrame(ScreenFx& fx, std::vector<engine::gfx::DigestCall>& calls) {
  engine::gfx::FrameDigest d;
  d.trackCalls(&calls);
  Canvas c(d, 192, 144);
  fx.postProcess({192, 144}, c);
}

// `fx`'s frame painted whole into `img`.
inline void paintWhole(ScreenFx& fx, Image& img) {
  Canvas c(img);
  fx.postProcess({192, 144}, c);
}

// `fx`'s frame painted over `shown` clipped to `damage`, as the window does.
inline void paintOver(ScreenFx& fx, Image& shown, const std::vector<engine::gfx::IRect>& damage) {
  Canvas c(shown);
  Path p;
  for (const auto& a : damage) p.addRect(Rect::fromLTWH(a.left, a.top, a.width, a.height));
  c.clipPath(p, false);
  fx.postProcess({192, 144}, c);
}

// The pixels of `shown` off the frame a fresh post-process paints whole for
// `fx`'s square.
inline int differingFromWhole(const SquareScreenFx& fx, Inputs& in, const Image& shown) {
  SquareScreenFx fresh(in);
  fresh.color = fx.color;
  fresh.square = fx.square;
  Image whole = Image::create(192, 144);
  {
    Canvas c(whole);
    fresh.postProcess({192, 144}, c);
  }
  int differing = 0;
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 192; ++x) differing += shown.pixel(x, y) != whole.pixel(x, y);
  return differing;
}

// A stand-in world that draws the scene's parts as asked: a floor and a
// lamp as the base, a mote and a wash over the whole view as the top.
class PartsScreenFx : public ScreenFx {
 public:
  // The test's inputs, with weather falling while the world drops rain.
  class Scene final : public ScreenFxScene {
   public:
    Scene(const Inputs& in, const int& drops) : _in(in), _drops(drops) {}
    bool enhancedLighting() const override { return _in.enhancedLighting(); }
    int watchdogLevel() const override { return _in.watchdogLevel(); }
    double cameraZoom() const override { return _in.cameraZoom(); }
    std::optional<Rect> screenWindow() const override { return _in.screenWindow(); }
    bool gradeShown() const override { return _in.gradeShown(); }
    double nearDeath() const override { return _in.nearDeath(); }
    bool weatherFalls() const override { return _drops > 0; }
    bool impactFelt() const override { return true; }

   private:
    const Inputs& _in;
    const int& _drops;
  };
  PartsScreenFx(Inputs& in, bool inParts) : ScreenFx(std::make_shared<Scene>(in, drops), inParts) {}
  Rect lamp = Rect::fromLTWH(40, 30, 16, 16);
  Rect mote = Rect::fromLTWH(120, 90, 4, 4);
  double wash = 0.25;
  bool top = true;
  // Streaks of rain over all, `drops` apart, `fall` down; none at 0.
  int drops = 0;
  double fall = 0;
  uint32_t dropArgb = 0xC0D0E0FF;
  int basePaints = 0;  // walks of the base onto pixels
  int topPaints = 0;   // walks of the top onto pixels

  void copyState(const PartsScreenFx& o) {
    lamp = o.lamp, mote = o.mote, wash = o.wash, top = o.top, drops = o.drops, fall = o.fall, dropArgb = o.dropArgb;
  }

 protected:
  void renderWorld(Canvas& canvas) override {
    if (ScreenFx::pass == ScreenPass::hud) return;
    const ScenePart part = ScreenFx::scenePart;
    if (part == ScenePart::whole || part == ScenePart::base) {
      canvas.drawRect(Rect::fromLTWH(0, 0, 192, 144), Paint::fill(Color(0xFF203040)));
      canvas.drawRect(lamp, Paint::fill(Color(0xFFFFE0A0)));
      if (!canvas.isDigesting()) ++basePaints;
    }
    if ((part == ScenePart::whole || part == ScenePart::top) && top) {
      Paint plus = Paint::fill(Color(0xC0FFFFFF));
      plus.blendMode = engine::gfx::BlendMode::plus;
      canvas.drawRect(mote, plus);
      canvas.drawRect(Rect::fromLTWH(0, 0, 192, 144), Paint::fill(Color(0xFFE09050).withOpacity(wash)));
      if (!canvas.isDigesting()) ++topPaints;
    }
    const bool rainInTop = part == ScenePart::top && !ScreenFx::weatherApart;
    if ((part == ScenePart::whole || part == ScenePart::weather || rainInTop) && drops > 0) {
      for (int x = 3; x < 192; x += drops)
        for (double y = std::fmod(fall + 7 * x, 40) - 40; y < 144; y += 40)
          canvas.drawRect(Rect::fromLTWH(x, y, 1, 9), Paint::fill(Color(dropArgb)));
    }
  }
};

}  // namespace vorthune::screen_fx_test
