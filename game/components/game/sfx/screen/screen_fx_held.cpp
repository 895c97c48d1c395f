// The held picture of a bloomed scene, kept by the walk that describes each
// frame to the game view's digest: the walk paints into it what the scene's
// calls changed since the walk before and names the pixels that changed, so
// a still view with a few drifting motes repaints the motes and, where one
// passes the glow's bright pass, its glow, not the whole view.
#include <algorithm>
#include <cmath>
#include <vector>

#include "components/game/sfx/screen/screen_fx.h"
#include "platform/gfx/frame_damage.h"
#include "platform/gfx/pixel_changes.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::ColorFilter;
using engine::gfx::IRect;
using engine::gfx::Paint;
using engine::gfx::Path;
using engine::gfx::Rect;

namespace {

// Areas a step of the scene keeps apart (a few dozen motes) before they
// merge into their bounds.
constexpr size_t kSceneAreas = 48;
// The share of the picture past which its changed areas are painted whole.
constexpr double kWholeShare = 0.5;

Rect rectOf(const IRect& a) { return Rect::fromLTWH(a.left, a.top, a.width, a.height); }

}  // namespace

int ScreenFx::glowReach(double ratio) const {
  const double z = (_sources.zoom ? _sources.zoom() : 1) * ratio;
  const int d = bloomDownsample(z);
  return engine::gfx::BloomPass::reach(d, z * 4.8 / d) + 2;
}

bool ScreenFx::heldKeptAs(const Rect& frame, double ratio, RasterSize raster, Vector2 shake) const {
  return _heldWhole && _heldFrame && _heldFrame.width() == raster.width && _heldFrame.height() == raster.height &&
         _heldKey == HeldKey{frame, ratio, raster, shake};
}

void ScreenFx::paintHeld(const Rect& frame, double ratio, Vector2 shake, const Path* parts) {
  Canvas rc(_heldFrame);
  rc.save();
  if (parts) {
    if (parts->isEmpty())
      rc.clipRect(Rect{});
    else
      rc.clipPath(*parts, false);
  }
  rc.scale(ratio);
  rc.translate(-frame.left, -frame.top);
  rc.clipRect(frame);
  rc.drawColor(Color::transparent(), BlendMode::src);
  rc.translate(shake.x, shake.y);
  renderWorld(rc);
  rc.restore();
  ++_rasterizations;
}

void ScreenFx::describeHeldScene(Canvas& canvas, const Rect& frame, double ratio, RasterSize raster, Vector2 shake,
                                 const ScreenGrade& grade, const Paint& standIn) {
  // The grade and the glow's settings over the frame: other ones make every
  // pixel new.
  canvas.saveLayer(frame, standIn);
  canvas.restore();
  // The scene's calls as they land on the held pixels.
  engine::gfx::FrameDigest scene;
  scene.trackCalls(&_sceneCallsNext);
  {
    Canvas dc(scene, raster.width, raster.height);
    dc.scale(ratio);
    dc.translate(-frame.left, -frame.top);
    dc.clipRect(frame);
    dc.translate(shake.x, shake.y);
    renderWorld(dc);
  }
  // Kept per effect, not per thread: the scene's walk may describe another.
  std::vector<Rect>& changed = _heldChanges.changed;
  std::vector<IRect>& areas = _heldChanges.areas;
  std::vector<IRect>& drawn = _heldChanges.drawn;
  std::vector<IRect>& bright = _heldChanges.bright;
  std::vector<uint32_t>& before = _heldChanges.before;
  changed.clear();
  const Rect whole = Rect::fromLTWH(0, 0, raster.width, raster.height);
  // Pixels the walk before left are this scene's but where its calls changed.
  const bool kept = heldKeptAs(frame, ratio, raster, shake) && _heldFrame.data().use_count() == 1 && _sceneKnown &&
                    !scene.sawUnknown();
  if (kept && scene.value() != _sceneValue) {
    engine::gfx::frameDamage(_sceneCalls, _sceneCallsNext, areas, kSceneAreas);
    double covered = 0;
    for (const IRect& a : areas) covered += double(a.width) * double(a.height);
    if (covered > kWholeShare * whole.width() * whole.height()) {
      // Most of the picture: one plain paint costs less than the same
      // pixels under a clip of many areas (which turns direct pixel paths
      // off), and the frame is shown whole.
      paintHeld(frame, ratio, shake, nullptr);
      changed.push_back(whole);
    } else if (!areas.empty()) {
      engine::gfx::copyAreas(_heldFrame, areas, before);
      Path parts;
      for (const IRect& a : areas) parts.addRect(rectOf(a));
      paintHeld(frame, ratio, shake, &parts);
      // The frame shows the held pixels and their glow: through the one
      // pass, that of their bright pass alone, else of the pixels.
      if (_glowByBrightPass) {
        const ColorFilter brightPass = ColorFilter::matrix(grade.brightPassMatrix());
        engine::gfx::changedBounds(_heldFrame, areas, before, brightPass, drawn, bright);
      } else {
        engine::gfx::changedBounds(_heldFrame, areas, before, nullptr, drawn);
        bright = drawn;
      }
      const double reach = glowReach(ratio);
      for (const IRect& a : drawn) changed.push_back(rectOf(a));
      for (const IRect& a : bright) {
        const Rect r = rectOf(a).inflate(reach).intersect(whole);
        if (r.width() > 0 && r.height() > 0) changed.push_back(r);
      }
    }
  } else if (!kept) {
    _heldFrame = reusableImage(std::move(_heldFrame), raster.width, raster.height);
    paintHeld(frame, ratio, shake, nullptr);
    changed.push_back(whole);
  }
  _heldWhole = _heldFresh = true;
  _heldKey = HeldKey{frame, ratio, raster, shake};
  _sceneValue = scene.value();
  _sceneKnown = !scene.sawUnknown();
  std::swap(_sceneCalls, _sceneCallsNext);
  canvas.save();
  canvas.clipRect(frame);
  canvas.translate(frame.left, frame.top);
  canvas.scale(1 / ratio);
  canvas.digestChange(scene.value(), changed);
  canvas.restore();
}

}  // namespace vorthune
