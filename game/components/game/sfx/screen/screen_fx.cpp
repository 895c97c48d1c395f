#include "components/game/sfx/screen/screen_fx.h"

#include <algorithm>
#include <cmath>

#include "components/game/animation/damage_numbers.h"
#include "platform/gfx/clip_rects.h"
#include "platform/gfx/solid_fills.h"
#include "platform/gfx/tint_rows.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::ColorFilter;
using engine::gfx::FilterQuality;
using engine::gfx::Image;
using engine::gfx::ImageFilter;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;
using engine::gfx::Shader;
using engine::gfx::TintRows;

ScreenPass ScreenFx::pass = ScreenPass::all;
ScenePart ScreenFx::scenePart = ScenePart::whole;
bool ScreenFx::weatherApart = false;

namespace {

std::weak_ptr<ScreenFx>& liveSlot() {
  static std::weak_ptr<ScreenFx> slot;
  return slot;
}

// Sets the pass back to `all` however the drawing ends.
struct PassReset {
  ~PassReset() { ScreenFx::pass = ScreenPass::all; }
};

Rect frameRectOf(Vector2 size, const std::optional<Rect>& window) {
  Rect r = Rect::fromLTWH(0, 0, size.x, size.y);
  if (window) r = r.intersect(*window);
  return r;
}

}  // namespace

ScreenFx::ScreenFx(std::shared_ptr<const ScreenFxScene> scene, bool scenesInParts)
    : _scene(std::move(scene)), _scenesInParts(scenesInParts) {
  _gradeLayerPaint.blendMode = BlendMode::srcOver;
  _framePaint.blendMode = BlendMode::srcOver;
  _framePaint.filterQuality = FilterQuality::none;
  _bloomPaint.blendMode = BlendMode::plus;
  _bloomPaint.filterQuality = FilterQuality::low;
  _bloomDownsamplePaint.blendMode = BlendMode::srcOver;
  _bloomDownsamplePaint.filterQuality = FilterQuality::low;
  _bloomBlurPaint.blendMode = BlendMode::srcOver;
  _bloomUpscalePaint.blendMode = BlendMode::srcOver;
  _bloomUpscalePaint.filterQuality = FilterQuality::low;
  _flashPaint.blendMode = BlendMode::plus;
  _blackPaint.color = Color::black();
  // One image pixel on one device pixel: the blit skips the vignette's
  // clear middle eight pixels a step.
  _vignetteBlitPaint.filterQuality = FilterQuality::none;
}

ScreenFx::~ScreenFx() = default;

std::shared_ptr<ScreenFx> ScreenFx::live() { return liveSlot().lock(); }
void ScreenFx::setLive(const std::shared_ptr<ScreenFx>& fx) { liveSlot() = fx; }

void ScreenFx::flash(uint32_t argb, double strength, double duration) {
  _flashes.push_back({argb, strength, duration, 0});
}

void ScreenFx::shake(double amount) { _shake = std::clamp(_shake + amount, 0.0, 1.0); }

void ScreenFx::freeze(double seconds) {
  // A running freeze keeps its picture and is never shortened.
  if (_freeze <= 0) _frameHeld = false;
  _freeze = std::max(_freeze, seconds);
}

void ScreenFx::setGrade(const ScreenGrade& grade, bool snap) {
  _target = grade;
  if (snap) _current = grade;
}

void ScreenFx::update(double dt) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  _clock = std::fmod(_clock + dt, 3600.0);
  _current = ScreenGrade::lerp(_current, _target, 1 - std::exp(-dt / (4.0 / 15.0)));
  // An ease never quite arrives: once no field is a visible step away the
  // grade lands, so a still world stops describing a new frame each frame.
  if (ScreenGrade::closeTo(_current, _target, 1e-4)) _current = _target;
  // Frame times that add up to a shake's or freeze's length end it, whatever
  // rounding the sum of the steps leaves behind.
  constexpr double kResidue = 1e-9;
  _shake = std::max(0.0, _shake - 2.4 * dt);
  if (_shake < kResidue) _shake = 0;
  _freeze = std::max(0.0, _freeze - dt);
  if (_freeze < kResidue) _freeze = 0;
  if (_freeze == 0) _frameHeld = false;
  for (Flash& f : _flashes) f.age += dt;
  std::erase_if(_flashes, [](const Flash& f) { return f.age >= f.duration; });
  double source = _scene->nearDeath();
  if (!std::isfinite(source)) source = 0;
  _lowHealth += (std::clamp(source, 0.0, 1.0) - _lowHealth) * (1 - std::exp(-dt / 0.35));
  if (_lowHealth < 0.002) _lowHealth = 0;
  _heartbeatPhase = std::fmod(_heartbeatPhase + dt * (1.1 + 0.6 * _lowHealth), 1.0);
}

double ScreenFx::liveDevicePixelRatio() {
  const double r = DamageLabelCache::firstViewPixelRatio();
  return std::isfinite(r) && r > 0 ? r : 1;
}

std::optional<ScreenFx::RasterSize> ScreenFx::rasterSize(const Rect& rect, double ratio) {
  const double w = std::ceil(rect.width() * ratio), h = std::ceil(rect.height() * ratio);
  if (!std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  if (w < 1 || h < 1 || w > 8192 || h > 8192) return std::nullopt;
  return RasterSize{int(w), int(h)};
}

int ScreenFx::bloomDownsample(double x) {
  if (!std::isfinite(x)) return x > 0 ? 4 : 1;
  return int(std::clamp(std::floor(x), 1.0, 4.0));
}

double ScreenFx::heartbeat(double p) {
  const double a = (p - 0.08) / 0.07, b = (p - 0.3) / 0.07;
  return std::min(1.0, std::exp(-a * a) + 0.6 * std::exp(-b * b));
}

Vector2 ScreenFx::shakeOffset() const {
  if (_shake <= 0) return {0, 0};
  const double zoom = _scene->cameraZoom();
  const double a = 1.8 * zoom * _shake * _shake;
  const double t = _clock * 50;
  const double dx = (0.6 * std::sin(t) + 0.4 * std::sin(2.3 * t + 1.7)) * a;
  const double dy = (0.6 * std::sin(1.3 * t + 4.1) + 0.4 * std::sin(2.9 * t + 0.4)) * a;
  const double ratio = pixelRatio();
  auto snap = [ratio](double v) { return std::isfinite(v) ? std::round(v * ratio) / ratio : 0.0; };
  return {snap(dx), snap(dy)};
}

void ScreenFx::renderAll(Canvas& canvas) {
  pass = ScreenPass::all;
  renderWorld(canvas);
  _lastRoute = FrameRoute::plain;
}

void ScreenFx::dropHeldFrame() {
  _glowChanges.setWhole();
  _heldFrame = Image();
  _baseFrame = Image();
  _weatherFrame = Image();
  _weatherShown = false;
  _gradedFrame = Image();
  _frameHeld = false;
  _heldWhole = _heldFresh = false;
}

void ScreenFx::postProcess(Vector2 size, Canvas& canvas) {
  // The game view first asks whether the frame changed by drawing it into a
  // digest: that walk describes the frame and keeps every state as it is.
  const bool describing = canvas.isDigesting();
  const bool active = _scene->enhancedLighting();
  if (!active) {
    if (!describing) dropHeldFrame();
    renderAll(canvas);
    return;
  }
  const Rect frame = frameRectOf(size, _scene->screenWindow());
  if (!(frame.left < frame.right) || !(frame.top < frame.bottom)) {
    renderAll(canvas);  // the held frame stays
    return;
  }
  const double ratio = pixelRatio();
  const std::optional<RasterSize> raster = rasterSize(frame, ratio);
  if (!raster) {
    if (!describing) dropHeldFrame();
    renderAll(canvas);
    return;
  }
  const int quality = _scene->watchdogLevel();
  ScreenGrade grade = _scene->gradeShown() ? _current : ScreenGrade::neutral();
  if (_lowHealth > 0) grade = grade.desaturated(_lowHealth * 0.6);
  const Vector2 shake = shakeOffset();
  const bool applyGrade = quality >= 1 && !grade.colourIsIdentity();
  const bool bloom = quality >= 2 && grade.bloom > 0.01;
  const bool frozen = _freeze > 0;

  // Nothing to lay between the scene and the HUD: one plain walk of the
  // world draws the same pixels (the camera clips to the viewport already).
  const bool overlays = !_flashes.empty() || grade.vignette > 0.01 || _lowHealth > 0.01;
  if (!applyGrade && !bloom && !frozen && !overlays && frame == Rect::fromLTWH(0, 0, size.x, size.y)) {
    if (!describing) dropHeldFrame();
    pass = ScreenPass::all;
    canvas.save();
    canvas.translate(shake.x, shake.y);
    renderWorld(canvas);
    canvas.restore();
    _lastRoute = FrameRoute::direct;
    return;
  }

  PassReset reset;
  pass = ScreenPass::scene;
  if (describing) {
    const bool reuse = frozen && _frameHeld && _heldFrame && _heldFrame.width() == raster->width &&
                       _heldFrame.height() == raster->height;
    describeScene(canvas, frame, ratio, *raster, grade, applyGrade, bloom, reuse, shake);
  } else if (bloom || frozen) {
    const bool reuse = frozen && _frameHeld && _heldFrame && _heldFrame.width() == raster->width &&
                       _heldFrame.height() == raster->height;
    // The describing walk of this frame left the scene in the held picture.
    const bool held = !reuse && _heldFresh && heldKeptAs(frame, ratio, *raster, shake);
    if (!reuse && !held) rasterize(frame, ratio, *raster, shake, canvas);
    _heldFresh = false;
    if (frozen) _frameHeld = true;
    // The overlays go over the frame's rows in the glow's own walk of them
    // where both take the one walk: each row is then read and written once.
    engine::gfx::TintRows tint;
    const bool walked = prepareOverlays(canvas, frame, grade.vignette, tint);
    drawFrame(canvas, frame, ratio, grade, applyGrade, bloom, walked ? &tint : nullptr);
    if (walked && !_tintLaid) engine::gfx::layTint(canvas, tint);
    else if (!walked) drawOverlayDraws(canvas, frame, grade.vignette);
    _lastRoute = reuse ? FrameRoute::reused : held ? FrameRoute::held : FrameRoute::rasterized;
  } else {
    dropHeldFrame();
    if (applyGrade) {
      _gradeLayerPaint.colorFilter = ColorFilter::matrix(grade.colorMatrix());
      canvas.saveLayer(frame, _gradeLayerPaint);
    } else {
      canvas.save();
    }
    // The whole view needs no clip (the camera clips to it already, as
    // above); a clip would cost its path and node every frame.
    if (!(frame == Rect::fromLTWH(0, 0, size.x, size.y))) canvas.clipRect(frame);
    canvas.translate(shake.x, shake.y);
    renderWorld(canvas);
    canvas.restore();
    _lastRoute = applyGrade ? FrameRoute::gradedLayer : FrameRoute::direct;
  }
  if (describing || !(bloom || frozen)) drawOverlays(canvas, frame, grade.vignette);

  pass = ScreenPass::hud;
  canvas.save();
  canvas.translate(shake.x, shake.y);
  renderWorld(canvas);
  canvas.restore();
}

void ScreenFx::describeScene(Canvas& canvas, const Rect& frame, double ratio, RasterSize raster,
                             const ScreenGrade& grade, bool applyGrade, bool bloom, bool reuse, Vector2 shake) {
  // Stands for the image the paint would make: the scene's own calls (or the
  // held picture) under a layer whose paint names the grade and the bloom,
  // so that the digest changes exactly when the painted frame would.
  Paint p;
  if (applyGrade) p.colorFilter = ColorFilter::matrix(grade.colorMatrix());
  if (bloom) {
    const double zoom = _scene->cameraZoom();
    // The blur's spread names how far a change reaches; the one-pass glow
    // reads a little past three sigmas (its boxes, blocks and the mix of
    // two small pixels), so the stand-in spreads as far as it reads.
    const double z = zoom * ratio, glowSigma = z * 4.8;
    const int d = bloomDownsample(z);
    const double sigma = std::max(glowSigma, engine::gfx::BloomPass::reach(d, glowSigma / d) / 3.0);
    p.imageFilter = ImageFilter::compose(ImageFilter::blur(sigma, sigma, engine::gfx::TileMode::decal),
                                         ImageFilter::colorFilter(ColorFilter::matrix(grade.brightPassMatrix())));
    if (!reuse) {
      describeHeldScene(canvas, frame, ratio, raster, shake, grade, p);
      return;
    }
  }
  if (applyGrade || bloom)
    canvas.saveLayer(frame, p);
  else
    canvas.save();
  canvas.clipRect(frame);
  if (reuse) {
    canvas.translate(frame.left, frame.top);
    canvas.scale(1 / ratio);
    canvas.drawImage(_heldFrame, Offset{0, 0}, _framePaint);
  } else {
    canvas.translate(shake.x, shake.y);
    renderWorld(canvas);
  }
  canvas.restore();
}

// The scene is painted straight into the held image, not recorded and
// played back: a recording canvas turns off the drawing's fast paths (the
// lighting's half-resolution layers, fused fills, baked sprites), so the
// recorded frame cost several times the one drawn to the screen. The image
// is reused while nothing else holds it.
// A frame painted in parts (the target clipped to its damage) paints the
// scene again only about it, as far around as the glow reads; the held
// pixels beyond are neither shown nor read this frame, and no longer the
// scene's, until a describing walk paints them whole.
void ScreenFx::rasterize(const Rect& frame, double ratio, RasterSize raster, Vector2 shake, Canvas& target) {
  const bool kept = _heldFrame && _heldFrame.width() == raster.width && _heldFrame.height() == raster.height &&
                    _heldFrame.data().use_count() == 1;
  _heldFrame = reusableImage(std::move(_heldFrame), raster.width, raster.height);
  _heldWhole = false;
  _weatherShown = false;  // the whole scene's paint lays the weather in it
  const engine::gfx::Matrix m = target.getTransform();
  const Rect dev = target.getDeviceClipBounds();
  if (kept && m.isScaleTranslate() && m.a > 0 && m.d > 0 && std::isfinite(dev.width()) &&
      std::isfinite(dev.height())) {
    // Each shown area grown by the glow's reach, in whole held pixels;
    // areas apart stay apart.
    const double reach = glowReach(ratio);
    const Rect held = Rect::fromLTWH(0, 0, raster.width, raster.height);
    static thread_local std::vector<engine::gfx::IRect> shownRects;
    if (!engine::gfx::deviceClipRects(target, shownRects))
      shownRects.assign(1, engine::gfx::IRect{int(dev.left), int(dev.top), int(dev.width()), int(dev.height())});
    // Kept with its room, as the rectangles above.
    static thread_local engine::gfx::Path parts;
    parts.reset();
    double covered = 0;
    for (const engine::gfx::IRect& q : shownRects) {
      const double l = (q.left - m.e) / m.a, t = (q.top - m.f) / m.d;
      const double r = (q.left + q.width - m.e) / m.a, b = (q.top + q.height - m.f) / m.d;
      const Rect part = Rect{std::floor((l - frame.left) * ratio - reach), std::floor((t - frame.top) * ratio - reach),
                             std::ceil((r - frame.left) * ratio + reach), std::ceil((b - frame.top) * ratio + reach)}
                            .intersect(held);
      if (!(part.width() > 0 && part.height() > 0)) continue;
      covered += part.width() * part.height();
      parts.addRect(part);
    }
    // Grown areas that add up to the frame paint it whole.
    if (covered < held.width() * held.height()) {
      paintHeld(_heldFrame, ScenePart::whole, frame, ratio, shake, &parts);
      return;
    }
  }
  paintHeld(_heldFrame, ScenePart::whole, frame, ratio, shake, nullptr);
}

Image ScreenFx::reusableImage(Image image, int width, int height) {
  if (image && image.width() == width && image.height() == height && image.data().use_count() == 1) return image;
  return Image::create(width, height);
}

void ScreenFx::drawFrame(Canvas& canvas, const Rect& frame, double ratio, const ScreenGrade& grade, bool applyGrade,
                         bool bloom, const TintRows* tint) {
  _tintLaid = false;
  if (!_heldFrame) return;
  const Image& shown = shownFrame();
  canvas.save();
  canvas.clipRect(frame);
  canvas.translate(frame.left, frame.top);
  canvas.scale(1 / ratio);
  _framePaint.colorFilter.reset();
  if (applyGrade && _freeze > 0) {
    // A frozen picture comes back frame after frame: it is graded once into
    // an image of its own, laid after with a plain blit, until the picture
    // or the grade changes.
    const ColorFilter matrix = ColorFilter::matrix(grade.colorMatrix());
    if (!_gradedFrame || _gradedFrom != _rasterizations || !(_gradedMatrix == matrix)) {
      _gradedFrame = reusableImage(std::move(_gradedFrame), shown.width(), shown.height());
      Canvas gc(_gradedFrame);
      gc.drawColor(Color::transparent(), BlendMode::src);
      Paint graded;
      graded.filterQuality = FilterQuality::none;
      graded.colorFilter = matrix;
      gc.drawImage(shown, Offset{0, 0}, graded);
      _gradedFrom = _rasterizations;
      _gradedMatrix = matrix;
    }
    if (!bloom || !drawBloom(canvas, grade, ratio, &_gradedFrame, tint)) {
      canvas.drawImage(_gradedFrame, Offset{0, 0}, _framePaint);
      if (bloom) drawBloom(canvas, grade, ratio, nullptr);
    }
  } else {
    if (applyGrade) _framePaint.colorFilter = ColorFilter::matrix(grade.colorMatrix());
    if (!bloom || !drawBloom(canvas, grade, ratio, &shown, tint)) {
      canvas.drawImage(shown, Offset{0, 0}, _framePaint);
      if (bloom) drawBloom(canvas, grade, ratio, nullptr);
    }
  }
  canvas.restore();
}

bool ScreenFx::drawBloom(Canvas& canvas, const ScreenGrade& grade, double ratio, const Image* laid,
                         const TintRows* tint) {
  const double zoom = _scene->cameraZoom();
  const double z = zoom * ratio;
  const int d = bloomDownsample(z);
  const ColorFilter brightPass = ColorFilter::matrix(grade.brightPassMatrix());
  const double sigma = z * 4.8 / d;
  const Image& held = shownFrame();
  const int w = held.width(), h = held.height();
  // With `laid`, the frame itself goes down row by row just before its glow,
  // the target's rows walked once for both; where the one pass cannot take
  // the target, nothing is drawn and the caller lays the frame first.
  const ColorFilter* laidFilter = _framePaint.colorFilter ? &*_framePaint.colorFilter : nullptr;
  _glowByBrightPass = false;
  // What the glow reads changed only where the held picture's paints said.
  const auto added = [&](bool drew) {
    if (drew) _glowChanges.clear();
    return _glowByBrightPass = drew;
  };
  if (laid) {
    const bool drew =
        added(_bloomPass.add(canvas, held, d, sigma, brightPass, true, laid, laidFilter, &_glowChanges, tint));
    _tintLaid = drew && _bloomPass.tintLaid();
    return drew;
  }
  // On a plain pixel target the whole bloom is one pass over the frame's
  // pixels with buffers kept between frames; the draws below are for the
  // others (a recording, a scaled target). The bright pass goes before the
  // averaging there too: thresholded after it, a bright edge half across a
  // block lost most of its glow.
  if (added(_bloomPass.add(canvas, held, d, sigma, brightPass, true, nullptr, nullptr, &_glowChanges))) return true;
  if (d > 1) {
    // Bright pass and blur both at the downsampled size, in images kept
    // between frames; only the blurred glow is scaled up, once. Blurring
    // on the target instead would scale the small picture up to the whole
    // frame first and then shrink it again for the blur.
    _bloomDownsamplePaint.colorFilter = brightPass;
    const int sw = int(std::ceil(double(w) / d)), sh = int(std::ceil(double(h) / d));
    _bloomSmall = reusableImage(std::move(_bloomSmall), sw, sh);
    {
      Canvas sc(_bloomSmall);
      sc.drawColor(Color::transparent(), BlendMode::src);
      sc.drawImageRect(held, Rect::fromLTWH(0, 0, w, h), Rect::fromLTWH(0, 0, double(w) / d, double(h) / d),
                       _bloomDownsamplePaint);
    }
    _bloomBlurred = reusableImage(std::move(_bloomBlurred), sw, sh);
    {
      Canvas bc(_bloomBlurred);
      bc.drawColor(Color::transparent(), BlendMode::src);
      _bloomBlurPaint.imageFilter = ImageFilter::blur(sigma, sigma, engine::gfx::TileMode::decal);
      bc.drawImage(_bloomSmall, Offset{0, 0}, _bloomBlurPaint);
    }
    // The glow is soft: scaled up into a half-resolution layer that is
    // added back doubled in one pass, instead of a smoothed additive draw
    // over every pixel of the frame, which costs several times more.
    if (Canvas* half = _bloomLayer.begin(canvas, Rect::fromLTWH(0, 0, w, h), BlendMode::plus)) {
      half->save();
      half->scale(d);
      half->drawImage(_bloomBlurred, Offset{0, 0}, _bloomUpscalePaint);
      half->restore();
      _bloomLayer.end(canvas);
    }
  } else {
    _bloomPaint.colorFilter.reset();
    _bloomPaint.imageFilter = ImageFilter::compose(ImageFilter::blur(sigma, sigma, engine::gfx::TileMode::decal),
                                                   ImageFilter::colorFilter(brightPass));
    canvas.drawImage(held, Offset{0, 0}, _bloomPaint);
  }
  return true;
}

std::optional<Color> ScreenFx::flashColor(const Flash& f) const {
  const double k = 1 - std::clamp(f.duration > 0 ? f.age / f.duration : 1.0, 0.0, 1.0);
  const double raw = std::round(f.strength * k * k * 255);
  const int alpha = std::isfinite(raw) ? int(std::clamp(raw, 0.0, 255.0)) : 0;
  if (alpha == 0) return std::nullopt;
  return Color((f.argb & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
}

std::optional<Color> ScreenFx::summedFlashes() const {
  std::optional<Color> summed;
  for (const Flash& f : _flashes)
    if (const std::optional<Color> c = flashColor(f)) summed = summed ? engine::gfx::plusFillsColor(*summed, *c) : *c;
  return summed;
}

void ScreenFx::drawOverlays(Canvas& canvas, const Rect& frame, double vignette) {
  TintRows tint;
  if (prepareOverlays(canvas, frame, vignette, tint)) engine::gfx::layTint(canvas, tint);
  else drawOverlayDraws(canvas, frame, vignette);
}

bool ScreenFx::prepareOverlays(Canvas& canvas, const Rect& frame, double vignette, TintRows& tint) {
  tint = TintRows{};
  const double ratio = pixelRatio();
  const Image* grade = gradeVignette(frame, ratio, vignette);
  const Image* beat = heartbeatVignette(frame, ratio);
  const int beatAlpha = beat ? heartbeatAlpha() : 0;
  // The sum and both vignettes in one walk of the rows on a pixel target;
  // a recording or digest describes them as draws.
  if (!sumsFlashes(canvas, frame) || canvas.isRecording() || canvas.isDigesting()) return false;
  const std::optional<Color> flashes = summedFlashes();
  Canvas::Shade shades[2];
  size_t n = 0;
  bool planar = true;
  if (grade) {
    shades[n++] = {planesOf(_vignettePlanes, *grade), 255};
    planar = planar && shades[n - 1].planes;
  }
  if (beat && beatAlpha > 0) {
    shades[n++] = {planesOf(_heartbeatPlanes, *beat), beatAlpha};
    planar = planar && shades[n - 1].planes;
  }
  if (!flashes && n == 0) return true;  // nothing to lay
  return planar &&
         engine::gfx::prepareTint(canvas, frame, flashes.value_or(Color::transparent()), std::span(shades, n), tint);
}

// On whole device pixels the flashes' saturating adds are one add of their
// sum: one pass over the frame however many flashes there are.
bool ScreenFx::sumsFlashes(const Canvas& canvas, const Rect& frame) {
  const engine::gfx::Matrix m = canvas.getTransform();
  const Rect d = m.mapRect(frame);
  auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  return m.isScaleTranslate() && whole(d.left) && whole(d.top) && whole(d.right) && whole(d.bottom);
}

void ScreenFx::drawOverlayDraws(Canvas& canvas, const Rect& frame, double vignette) {
  const double ratio = pixelRatio();
  const Image* grade = gradeVignette(frame, ratio, vignette);
  const Image* beat = heartbeatVignette(frame, ratio);
  const int beatAlpha = beat ? heartbeatAlpha() : 0;
  drawFlashes(canvas, frame, sumsFlashes(canvas, frame));
  if (grade) blitVignette(canvas, frame, ratio, *grade, 255);
  if (beat && beatAlpha > 0) blitVignette(canvas, frame, ratio, *beat, beatAlpha);
}

const engine::gfx::ShadePlanes* ScreenFx::planesOf(std::optional<engine::gfx::ShadePlanes>& kept, const Image& img) {
  if (!kept) kept = engine::gfx::ShadePlanes::of(img);
  return *kept ? &*kept : nullptr;
}

void ScreenFx::drawFlashes(Canvas& canvas, const Rect& frame, bool sum) {
  if (sum) {
    if (const std::optional<Color> c = summedFlashes()) {
      _flashPaint.color = *c;
      canvas.drawRect(frame, _flashPaint);
    }
    return;
  }
  for (const Flash& f : _flashes) {
    const std::optional<Color> c = flashColor(f);
    if (!c) continue;
    _flashPaint.color = *c;
    canvas.drawRect(frame, _flashPaint);
  }
}

// A vignette is the same gradient frame after frame: it is painted once
// into an image of the frame's device pixels and then laid with a plain
// blit, far cheaper than filling the gradient anew.
Image ScreenFx::paintVignette(const Rect& frame, double ratio, const Paint& gradient) {
  const std::optional<RasterSize> raster = rasterSize(frame, ratio);
  if (!raster) return Image();
  Image img = Image::create(raster->width, raster->height);
  Canvas c(img);
  c.scale(ratio);
  c.translate(-frame.left, -frame.top);
  c.drawRect(frame, gradient);
  return img;
}

void ScreenFx::blitVignette(Canvas& canvas, const Rect& frame, double ratio, const Image& img, int alpha) {
  if (!img) return;
  _vignetteBlitPaint.color = Color::black().withAlpha(alpha);
  canvas.save();
  canvas.translate(frame.left, frame.top);
  canvas.scale(1 / ratio);
  canvas.drawImage(img, Offset{0, 0}, _vignetteBlitPaint);
  canvas.restore();
}

const Image* ScreenFx::gradeVignette(const Rect& frame, double ratio, double strength) {
  if (!(strength > 0.01)) return nullptr;
  if (!_vignetteImage || !(frame == _vignetteCacheRect) || ratio != _vignetteCacheRatio ||
      std::abs(strength - _vignetteCacheStrength) > 0.005) {
    const int v = int(std::round(std::clamp(strength, 0.0, 1.0) * 255));
    const double radius = std::hypot(frame.width(), frame.height()) / 2;
    _vignettePaint.shader = Shader::radialGradient(
        frame.center(), radius, {Color::transparent(), Color::black().withAlpha(v / 3), Color::black().withAlpha(v)},
        {0.55, 0.8, 1.0});
    _vignetteImage = paintVignette(frame, ratio, _vignettePaint);
    _vignettePlanes.reset();
    _vignetteCacheRect = frame;
    _vignetteCacheRatio = ratio;
    _vignetteCacheStrength = strength;
  }
  return _vignetteImage ? &_vignetteImage : nullptr;
}

const Image* ScreenFx::heartbeatVignette(const Rect& frame, double ratio) {
  if (!(_lowHealth > 0.01)) return nullptr;
  if (!_heartbeatImage || !(frame == _heartbeatCacheRect) || ratio != _heartbeatCacheRatio) {
    const double radius = std::hypot(frame.width(), frame.height()) / 2;
    _heartbeatPaint.shader = Shader::radialGradient(frame.center(), radius,
                                                    {Color::transparent(), Color(0x55300000), Color(0xD0400000)},
                                                    {0.45, 0.75, 1.0});
    _heartbeatImage = paintVignette(frame, ratio, _heartbeatPaint);
    _heartbeatPlanes.reset();
    _heartbeatCacheRect = frame;
    _heartbeatCacheRatio = ratio;
  }
  return _heartbeatImage ? &_heartbeatImage : nullptr;
}

int ScreenFx::heartbeatAlpha() const {
  const double raw = std::round(_lowHealth * (0.35 + 0.65 * heartbeat(_heartbeatPhase)) * 255);
  return int(std::clamp(raw, 0.0, 255.0));
}

}  // namespace vorthune
