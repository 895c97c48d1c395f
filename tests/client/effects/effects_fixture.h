#pragma once
// A game with a combat effect layer whose glow port counts what the effects
// ask of it, and small drawing helpers, shared by the effect tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

namespace vorthune::fx_test {

struct CountingGlow : GlowHandle {
  int stops = 0;
  bool shown = true;
  void stop() override { ++stops; }
  void setShown(bool s) override { shown = s; }
};

// The enhanced lighting, as far as the effects see it: it may be switched
// and counts every glow it starts.
struct CountingGlows : GlowSpawners {
  bool exists = true, on = true;
  int blasts = 0, hops = 0;
  std::vector<BlastShape> blastShapes;
  std::vector<std::shared_ptr<CountingGlow>> glows;
  std::function<BoltProgress(int64_t)> boltProgress;
  std::function<const std::vector<WaveRayView>&()> waveViews;

  bool lightingLayerExists() const override { return exists; }
  bool enhancedActive() const override { return exists && on; }
  GlowPtr make() {
    auto g = std::make_shared<CountingGlow>();
    glows.push_back(g);
    return g;
  }
  bool blast(engine::e2d::Vector2, DamageElement, double, std::optional<BlastShape> s, std::optional<double>) override {
    ++blasts;
    blastShapes.push_back(s.value_or(BlastShape::burst));
    return true;
  }
  GlowPtr buffBloom(GlowAnchor, BloomKind k, const GlowPalette& p, double, bool) override {
    blooms.push_back(k);
    bloomPalettes.push_back(p);
    return make();
  }
  GlowPtr bolt(GlowAlive, const GlowPalette&, std::function<BoltProgress(int64_t)> p,
               const std::vector<std::vector<engine::e2d::Vector2>>&) override {
    boltProgress = std::move(p);
    return make();
  }
  GlowPtr trail(std::weak_ptr<engine::e2d::PositionComponent>, DamageElement, double,
                const std::vector<uint32_t>&) override {
    return make();
  }
  GlowPtr statusMark(GlowAlive, GlowAnchor, StatusMarkStyle) override { return make(); }
  GlowPtr orbitAura(GlowAlive, GlowAnchor, int64_t, OrbitAuraStyle s, std::function<double()>) override {
    orbitStyles.push_back(s);
    return make();
  }
  GlowPtr radialWave(GlowAlive, engine::e2d::Vector2, const GlowPalette&,
                     std::function<const std::vector<WaveRayView>&()> v) override {
    waveViews = std::move(v);
    return make();
  }
  GlowPtr impactBurst(ImpactBurstStyle, double, double, std::optional<int64_t>) override { return make(); }
  void lightningHop(engine::gfx::Color, engine::e2d::Vector2) override { ++hops; }
  int iceShatters = 0;
  std::vector<RuneFieldStyle> runeFields;
  std::vector<BloomKind> blooms;
  std::vector<GlowPalette> bloomPalettes;
  std::vector<OrbitAuraStyle> orbitStyles;
  GlowPtr runeField(int64_t, RuneFieldStyle s, double, double, engine::e2d::Vector2, double) override {
    runeFields.push_back(s);
    return make();
  }
  bool iceShatter(engine::e2d::Vector2) override { return ++iceShatters > 0; }
  GlowPtr cone(engine::e2d::Vector2, const GlowPalette&, double, double, double, double) override { return make(); }
  GlowPtr channel(GlowAlive, GlowAnchor, const GlowPalette&, GlowAnchor) override { return make(); }
  GlowPtr wardChannel(GlowAlive, GlowAnchor, std::function<double()>) override { return make(); }
  GlowPtr revive(GlowAlive, GlowAnchor, GlowAnchor) override { return make(); }
  GlowPtr holyPillar(bool, engine::e2d::Vector2) override { return make(); }
  GlowPtr footstepRipple(engine::e2d::Vector2) override { return make(); }
  GlowPtr afterimage(GlowAlive, std::weak_ptr<engine::e2d::PositionComponent>) override { return make(); }
};

struct FxStage {
  engine::VirtualExecutor ex;
  CountingGlows glows;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::shared_ptr<CombatFxLayer> layer = std::make_shared<CombatFxLayer>(&glows);
  FxStage() {
    game->world().add(layer);
    game->attach({1280, 720});
    pump(0);
  }
  ~FxStage() { game->detach(); }
  // One frame: pending work, then the update with dt.
  void pump(double dt) {
    ex.runUntilIdle();
    game->tick(dt);
    ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // Mounts without an update.
  void mount(const std::shared_ptr<engine::e2d::Component>& c) {
    layer->add(c);
    ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  void add(const std::shared_ptr<engine::e2d::Component>& c) {
    layer->add(c);
    pump(0);
  }
};

inline bool fxAnyInk(const engine::gfx::Image& img) {
  const auto px = img.toRgba();
  for (size_t i = 3; i < px.size(); i += 4)
    if (px[i] != 0) return true;
  return false;
}

inline int64_t fxInkCount(const engine::gfx::Image& img) {
  const auto px = img.toRgba();
  int64_t n = 0;
  for (size_t i = 3; i < px.size(); i += 4)
    if (px[i] != 0) ++n;
  return n;
}

// Draws a component's own render step at a scale into a fresh image.
template <class T>
engine::gfx::Image fxDraw(T& c, int w = 160, int h = 160, double scale = 1) {
  auto img = engine::gfx::Image::create(w, h);
  engine::gfx::Canvas canvas(img);
  canvas.scale(scale);
  c.render(canvas);
  return img;
}

// An opaque ground with soft discs on it, for comparing two drawings.
inline engine::gfx::Image fxGround(int w, int h) {
  auto img = engine::gfx::Image::create(w, h);
  engine::gfx::Canvas c(img);
  c.drawColor(engine::gfx::Color(0xFF2E3A4A));
  engine::gfx::Paint p;
  p.color = engine::gfx::Color(0x90C0A060);
  for (int i = 0; i < 14; ++i) c.drawCircle({double(i * 23 % w), double(i * 31 % h)}, 11, p);
  return img;
}

// A canvas's scale and device origin, for drawing a kept part at whole and
// fractional pixels.
struct FxOrigin {
  double scale, x, y;
  engine::gfx::Matrix matrix() const { return {scale, 0, 0, scale, x, y}; }
  friend std::ostream& operator<<(std::ostream& o, const FxOrigin& k) {
    return o << "scale " << k.scale << " at " << k.x << "," << k.y;
  }
};

// Draws `draw` onto a ground under `transform`, as the frames did before
// parts were kept as images: recorded (so nothing is kept) and played back.
template <class Draw>
engine::gfx::Image fxDrawnInPlace(int w, int h, const engine::gfx::Matrix& transform, Draw&& draw) {
  engine::gfx::PictureRecorder rec;
  draw(rec.beginRecording());
  const engine::gfx::Picture picture = rec.endRecording();
  auto img = fxGround(w, h);
  engine::gfx::Canvas c(img);
  c.setTransform(transform);
  picture.playback(c);
  return img;
}

// Draws `draw` onto a ground under `transform` as a frame does now.
template <class Draw>
engine::gfx::Image fxDrawnNow(int w, int h, const engine::gfx::Matrix& transform, Draw&& draw) {
  auto img = fxGround(w, h);
  engine::gfx::Canvas c(img);
  c.setTransform(transform);
  draw(c);
  return img;
}

}  // namespace vorthune::fx_test
