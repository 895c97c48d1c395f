// The held picture of a bloomed scene, kept by the walk that describes each
// frame to the game view's digest: the walk paints into it what the scene's
// calls changed since the walk before and names the pixels that changed, so
// a still view with a few drifting motes repaints the motes and, where one
// passes the glow's bright pass, its glow, not the whole view.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "components/game/sfx/screen/screen_fx.h"
#include "platform/gfx/frame_digest.h"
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

double coveredShare(std::span<const IRect> areas, const Rect& whole) {
  double covered = 0;
  for (const IRect& a : areas) covered += double(a.width) * double(a.height);
  return covered / (whole.width() * whole.height());
}

Path pathOf(std::span<const IRect> areas) {
  Path parts;
  for (const IRect& a : areas) parts.addRect(rectOf(a));
  return parts;
}

// The part the walks inside draw; the whole scene again after.
struct PartScope {
  explicit PartScope(ScenePart part) { ScreenFx::scenePart = part; }
  ~PartScope() { ScreenFx::scenePart = ScenePart::whole; }
  PartScope(const PartScope&) = delete;
  PartScope& operator=(const PartScope&) = delete;
};

// Whether the walks inside draw the weather apart; not after.
struct ApartScope {
  explicit ApartScope(bool apart) { ScreenFx::weatherApart = apart; }
  ~ApartScope() { ScreenFx::weatherApart = false; }
  ApartScope(const ApartScope&) = delete;
  ApartScope& operator=(const ApartScope&) = delete;
};

}  // namespace

int ScreenFx::glowReach(double ratio) const {
  const double z = _scene->cameraZoom() * ratio;
  const int d = bloomDownsample(z);
  return engine::gfx::BloomPass::reach(d, z * 4.8 / d) + 2;
}

bool ScreenFx::heldKeptAs(const Rect& frame, double ratio, RasterSize raster, Vector2 shake) const {
  return _heldWhole && _heldFrame && _heldFrame.width() == raster.width && _heldFrame.height() == raster.height &&
         _heldKey == HeldKey{frame, ratio, raster, shake};
}

void ScreenFx::paintHeld(engine::gfx::Image& into, ScenePart part, const Rect& frame, double ratio, Vector2 shake,
                         const Path* parts) {
  if (&into == &_heldFrame && !_heldPaintNamed) _glowChanges.setWhole();
  Canvas rc(into);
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
  if (part == ScenePart::whole || part == ScenePart::base) rc.drawColor(Color::transparent(), BlendMode::src);
  rc.translate(shake.x, shake.y);
  {
    PartScope scope(part);
    renderWorld(rc);
  }
  rc.restore();
  ++_rasterizations;
}

void ScreenFx::walkScene(engine::gfx::FrameDigest& digest, ScenePart part, const Rect& frame, double ratio,
                         RasterSize raster, Vector2 shake) {
  Canvas dc(digest, raster.width, raster.height);
  dc.scale(ratio);
  dc.translate(-frame.left, -frame.top);
  dc.clipRect(frame);
  dc.translate(shake.x, shake.y);
  PartScope scope(part);
  renderWorld(dc);
}

template <class PaintAreas>
void ScreenFx::repaintHeld(std::span<const IRect> areas, double ratio, const ScreenGrade& grade, PaintAreas&& paint) {
  std::vector<Rect>& changed = _heldChanges.changed;
  if (areas.empty()) return;
  const Rect whole = Rect::fromLTWH(0, 0, _heldFrame.width(), _heldFrame.height());
  if (coveredShare(areas, whole) > kWholeShare) {
    // Most of the picture: one plain paint costs less than the same
    // pixels under a clip of many areas (which turns direct pixel paths
    // off), and the frame is shown whole.
    paint(nullptr);
    changed.push_back(whole);
    return;
  }
  std::vector<IRect>& drawn = _heldChanges.drawn;
  std::vector<IRect>& bright = _heldChanges.bright;
  std::vector<uint32_t>& before = _heldChanges.before;
  engine::gfx::copyAreas(_heldFrame, areas, before);
  const Path parts = pathOf(areas);
  _heldPaintNamed = true;
  paint(&parts);
  _heldPaintNamed = false;
  // The frame shows the held pixels and their glow: through the one pass,
  // that of their bright pass alone, else of the pixels.
  if (_glowByBrightPass) {
    const ColorFilter brightPass = ColorFilter::matrix(grade.brightPassMatrix());
    engine::gfx::changedBounds(_heldFrame, areas, before, brightPass, drawn, bright);
  } else {
    engine::gfx::changedBounds(_heldFrame, areas, before, nullptr, drawn);
    bright = drawn;
  }
  const double reach = glowReach(ratio);
  for (const IRect& a : drawn) {
    // The clip held the paint to the areas, so their changed pixels are all.
    _glowChanges.add(a);
    changed.push_back(rectOf(a));
  }
  for (const IRect& a : bright) {
    const Rect r = rectOf(a).inflate(reach).intersect(whole);
    if (r.width() > 0 && r.height() > 0) changed.push_back(r);
  }
}

void ScreenFx::layWeather(const engine::gfx::FrameDigest& weather, bool layered, const Rect& frame, double ratio,
                          RasterSize raster, Vector2 shake) {
  std::vector<Rect>& changed = _heldChanges.changed;
  const bool over = layered && !_weatherCallsNext.empty();
  const bool sized = _weatherFrame && _weatherFrame.width() == raster.width &&
                     _weatherFrame.height() == raster.height && _weatherFrame.data().use_count() == 1;
  const bool same = over == _weatherShown && (!over || (sized && weather.value() == _weatherValue && changed.empty()));
  _weatherValue = weather.value();
  if (same) return;
  // Drops fall over all of the view on each step: the copy, the weather
  // over it and the glow that reads them are whole, and so is the change.
  const Rect all = Rect::fromLTWH(0, 0, raster.width, raster.height);
  changed.assign(1, all);
  _glowChanges.setWhole();
  _weatherShown = over;
  if (!over) return;
  _weatherFrame = reusableImage(std::move(_weatherFrame), raster.width, raster.height);
  const IRect whole{0, 0, raster.width, raster.height};
  Canvas(_weatherFrame).writeTargetPixels(_heldFrame, std::span(&whole, 1));
  paintHeld(_weatherFrame, ScenePart::weather, frame, ratio, shake, nullptr);
}

void ScreenFx::describeHeldScene(Canvas& canvas, const Rect& frame, double ratio, RasterSize raster, Vector2 shake,
                                 const ScreenGrade& grade, const Paint& standIn) {
  // The grade and the glow's settings over the frame: other ones make every
  // pixel new.
  canvas.saveLayer(frame, standIn);
  canvas.restore();
  // The scene's calls as they land on the held pixels: its base's and its
  // top's apart where the world draws them apart.
  const bool inParts = _scenesInParts;
  const bool apart = inParts && _scene->weatherFalls();
  ApartScope apartScope(apart);
  engine::gfx::FrameDigest scene, top;
  scene.trackCalls(&_sceneCallsNext);
  walkScene(scene, inParts ? ScenePart::base : ScenePart::whole, frame, ratio, raster, shake);
  engine::gfx::FrameDigest weather;
  top.trackCalls(&_topCallsNext);
  weather.trackCalls(&_weatherCallsNext);
  if (inParts) walkScene(top, ScenePart::top, frame, ratio, raster, shake);
  if (apart) walkScene(weather, ScenePart::weather, frame, ratio, raster, shake);
  // A top that draws nothing leaves the base the whole scene, held alone.
  const bool layered = inParts && !(_topCallsNext.empty() && _weatherCallsNext.empty());
  const bool known = !scene.sawUnknown() && !top.sawUnknown() && !weather.sawUnknown();
  // Kept per effect, not per thread: the scene's walk may describe another.
  std::vector<Rect>& changed = _heldChanges.changed;
  std::vector<IRect>& areas = _heldChanges.areas;
  std::vector<IRect>& topAreas = _heldChanges.topAreas;
  changed.clear();
  areas.clear();
  topAreas.clear();
  const IRect whole{0, 0, raster.width, raster.height};
  const auto sized = [&](const engine::gfx::Image& img) {
    return img && img.width() == raster.width && img.height() == raster.height && img.data().use_count() == 1;
  };
  // Pixels the walk before left are this scene's but where its calls changed.
  const bool kept = heldKeptAs(frame, ratio, raster, shake) && sized(_heldFrame) && _sceneKnown && known &&
                    layered == _heldInParts && apart == _heldApart && (!layered || sized(_baseFrame));
  // The base's pixels of `areas` (all of them with no parts) copied back
  // into the held picture and the top laid over them.
  const auto layTop = [&](const Path* parts) {
    Canvas(_heldFrame).writeTargetPixels(_baseFrame, parts ? std::span<const IRect>(areas) : std::span(&whole, 1));
    paintHeld(_heldFrame, ScenePart::top, frame, ratio, shake, parts);
  };
  if (!kept) {
    _heldFrame = reusableImage(std::move(_heldFrame), raster.width, raster.height);
    if (layered) {
      _baseFrame = reusableImage(std::move(_baseFrame), raster.width, raster.height);
      paintHeld(_baseFrame, ScenePart::base, frame, ratio, shake, nullptr);
      layTop(nullptr);
    } else {
      _baseFrame = engine::gfx::Image();
      paintHeld(_heldFrame, ScenePart::whole, frame, ratio, shake, nullptr);
    }
    changed.push_back(rectOf(whole));
  } else if (!layered) {
    if (scene.value() != _sceneValue) engine::gfx::frameDamage(_sceneCalls, _sceneCallsNext, areas, kSceneAreas);
    repaintHeld(areas, ratio, grade, [&](const Path* parts) {
      paintHeld(_heldFrame, ScenePart::whole, frame, ratio, shake, parts);
    });
  } else {
    // The base where its calls changed, then the top laid again over the
    // base wherever either changed.
    if (scene.value() != _sceneValue) engine::gfx::frameDamage(_sceneCalls, _sceneCallsNext, areas, kSceneAreas);
    if (top.value() != _topValue) engine::gfx::frameDamage(_topCalls, _topCallsNext, topAreas, kSceneAreas);
    if (!areas.empty()) {
      const Rect all = rectOf(whole);
      if (coveredShare(areas, all) > kWholeShare) {
        paintHeld(_baseFrame, ScenePart::base, frame, ratio, shake, nullptr);
      } else {
        const Path parts = pathOf(areas);
        paintHeld(_baseFrame, ScenePart::base, frame, ratio, shake, &parts);
      }
    }
    areas.insert(areas.end(), topAreas.begin(), topAreas.end());
    repaintHeld(areas, ratio, grade, layTop);
  }
  layWeather(weather, layered, frame, ratio, raster, shake);
  _heldWhole = _heldFresh = true;
  _heldKey = HeldKey{frame, ratio, raster, shake};
  _heldInParts = layered;
  _heldApart = apart;
  _sceneValue = scene.value();
  _topValue = top.value();
  _sceneKnown = known;
  std::swap(_sceneCalls, _sceneCallsNext);
  std::swap(_topCalls, _topCallsNext);
  std::swap(_weatherCalls, _weatherCallsNext);
  engine::gfx::FrameDigest value;
  value.add(scene.value());
  if (layered) value.add(top.value()), value.add(weather.value());
  canvas.save();
  canvas.clipRect(frame);
  canvas.translate(frame.left, frame.top);
  canvas.scale(1 / ratio);
  canvas.digestChange(value.value(), changed);
  canvas.restore();
}

}  // namespace vorthune
