/*
 * Draws the title landscape with all motion computed from the time t, so no particle state is kept
 * between frames. TitleSceneAssets::load hands out one shared set of layers, TitleSceneClock turns
 * ticker time into scene seconds, and TitleScenePainter::paint passes layers and time to paintAt,
 * which draws back to front in design units. paintAt records the device scale and cloud pixel in
 * the shared TitleSceneFrame, and damage reads them to choose what to redraw. The rectangles of
 * movingAreas must enclose whatever the paint helpers move, so a changed position or size there
 * needs a matching change here.
 */
#include "components/ui/title_scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/codec.h"
#include "platform/runtime/asset_bundle.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::FilterQuality;
using engine::gfx::Paint;
using engine::gfx::Shader;
using engine::ui::Offset;

namespace {
// Subtracting the floor keeps the result in 0..1 for negative x too: -0.25 gives 0.75.
double fract(double x) { return x - std::floor(x); }
// Repeatable noise: the same v gives the same value, which lets paintSparks rebuild a spark from
// its index in each frame.
double hash(double v) { return fract(std::sin(v) * 43758.5453); }
}  // namespace

// The larger of the two ratios makes the art cover the element; the focus point is then centred as
// far as the art's edges allow. For 720 x 720 the scale is 1 and left is 360 - 864 = -504, within
// -560..0, while top would be -38 but is held at 0 because the height has no overflow. The inner
// min keeps the clamp's lower bound from rising above 0 through rounding.
Rect TitleSceneGeometry::artRectFor(Size size) {
  double w = size.width, h = size.height;
  if (!(w > 0) || !(h > 0)) return Rect{0, 0, 0, 0};
  double scale = std::max(w / kWidth, h / kHeight);
  double left = std::clamp(w / 2 - kFocusCenterX * scale, std::min(w - kWidth * scale, 0.0), 0.0);
  double top = std::clamp(h / 2 - kFocusCenterY * scale, std::min(h - kHeight * scale, 0.0), 0.0);
  return Rect{left, top, left + kWidth * scale, top + kHeight * scale};
}

engine::ui::Alignment TitleSceneGeometry::coverAlignmentFor(Size size) {
  Rect art = artRectFor(size);
  double overflowX = art.width() - size.width;
  double overflowY = art.height() - size.height;
  // Maps the hidden part on the left to -1..1: with left -504 and an overflow of 560 this is 504 /
  // 560 * 2 - 1 = 0.8. An overflow of half a unit or less counts as centred, which also avoids
  // dividing by zero.
  double x = overflowX > 0.5 ? (-art.left) / overflowX * 2 - 1 : 0;
  double y = overflowY > 0.5 ? (-art.top) / overflowY * 2 - 1 : 0;
  return {x, y};
}

double TitleSceneMotion::cloudShift(double t) {
  double s = std::fmod(7 * t, TitleSceneGeometry::kWidth);
  // fmod keeps the sign of its first argument, so a negative time needs one width added to land in
  // the range.
  if (s < 0) s += TitleSceneGeometry::kWidth;
  return s;
}

Offset TitleSceneMotion::dragonScale(double t) {
  // k runs from 0 to 1 and back in 4.2 seconds: at t = 0 the scale is 1, at 2.1 it is 1.006 by
  // 1.016.
  double k = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t / 4.2);
  return {1 + 0.006 * k, 1 + 0.016 * k};
}

double TitleSceneMotion::vyreShimmer(int i, double t) {
  // The index changes both speed and phase, so the three masks do not pulse together. The sum
  // stays within 0..1 and the result within 0..0.42.
  double v = 0.5 + 0.3 * std::sin((0.4 * i + 1.1) * t + 2.1 * i) + 0.2 * std::sin((0.7 * i + 2.9) * t + 1.3 * i);
  return std::clamp(v, 0.0, 1.0) * 0.42;
}

const std::array<TitleTorch, 3>& titleTorches() {
  // The position is the middle of the flame's foot; paintTorches stacks its rows upward from
  // there.
  static const std::array<TitleTorch, 3> torches{{
      {{773, 487}, 26, 10, 0},
      {{858.5, 356}, 21, 13, 1.7},
      {{876.5, 353}, 12, 6, 3.1},
  }};
  return torches;
}

// ---------------------------------------------------------------- assets

namespace {
// Holds the future rather than the finished assets, so callers that arrive during a load share it.
std::optional<engine::Future<std::shared_ptr<const TitleSceneAssets>>>& keptLoad() {
  static std::optional<engine::Future<std::shared_ptr<const TitleSceneAssets>>> f;
  return f;
}

engine::Future<engine::gfx::Image> loadLayer(const std::string& key) {
  // The key refers to a temporary string of loadAll's, so nothing after the first co_await may
  // read it; the path is the coroutine's own copy.
  const std::string path = "assets/images/" + key;
  auto read = engine::AssetBundle::root().loadBytes(path);
  auto bytes = co_await read;
  auto decode = engine::gfx::decodeImageAsync(std::move(bytes));
  co_return co_await decode;
}

engine::Future<std::shared_ptr<const TitleSceneAssets>> loadAll() {
  // Read side by side; each layer at its own full size.
  std::vector<engine::Future<engine::gfx::Image>> loads{
      loadLayer(TitleSceneAssets::kSky), loadLayer(TitleSceneAssets::kClouds), loadLayer(TitleSceneAssets::kRidge),
      loadLayer(TitleSceneAssets::kDragon), loadLayer(TitleSceneAssets::kCinders)};
  // The indices follow the order of the list above. The set is handed out only once all five
  // layers are in, so no caller sees a partial one.
  auto a = std::make_shared<TitleSceneAssets>();
  a->sky = co_await loads[0];
  a->clouds = co_await loads[1];
  a->ridge = co_await loads[2];
  a->dragon = co_await loads[3];
  a->cinders = co_await loads[4];
  co_return std::shared_ptr<const TitleSceneAssets>(std::move(a));
}
}  // namespace

engine::Future<std::shared_ptr<const TitleSceneAssets>> TitleSceneAssets::load() {
  if (keptLoad()) return *keptLoad();
  auto f = loadAll();
  // Kept before the callback is attached, so that a load that has already failed can still be
  // cleared by it.
  keptLoad() = f;
  f.onComplete([f] {
    if (f.hasError() && keptLoad() && keptLoad()->valid()) keptLoad().reset();
  });
  return f;
}

void TitleSceneAssets::resetForTests() { keptLoad().reset(); }

const std::array<engine::gfx::Image, 3>& TitleSceneAssets::cinderGlows() const {
  // The masks are rebuilt only when the source image's id changes. Without a source image the
  // masks are returned as they stand.
  if (!cinders || _cinderSource == cinders.uniqueId()) return _cinderGlows;
  _cinderSource = cinders.uniqueId();
  for (int i = 0; i < 3; ++i) {
    std::array<float, 20> m{};
    // Entries 4, 9 and 14 are the constant terms of the red, green and blue rows, so each pixel
    // gets the same colour and only its alpha varies.
    m[4] = 255;
    m[9] = 160;
    m[14] = 60;
    m[15 + i] = 1;  // alpha from this cinder's channel
    auto img = engine::gfx::Image::create(cinders.width(), cinders.height());
    {
      Canvas c(img);
      Paint p;
      p.blendMode = BlendMode::src;
      p.colorFilter = engine::gfx::ColorFilter::matrix(m);
      c.drawImage(cinders, {0, 0}, p);
    }
    _cinderGlows[size_t(i)] = img;
  }
  return _cinderGlows;
}

// ---------------------------------------------------------------- clock

void TitleSceneClock::start() {
  // The ticker's elapsed time begins again at 0, so the time reached becomes the new base: stopped
  // at 12 s, a tick at 0.5 s shows 12.5 instead of jumping back.
  _base = _time;
  _lastTick = engine::Duration(0);
}

bool TitleSceneClock::tick(engine::Duration elapsed) {
  // Zero elapsed is accepted despite the gap, as it is the first tick of a run. With ticks 16,667
  // us apart, the one at 16,667 is dropped and the one at 33,334 passes. The time comes from the
  // total elapsed, so dropped ticks lose nothing.
  if (elapsed != engine::Duration(0) && elapsed - _lastTick < kMinTickGap) return false;
  _lastTick = elapsed;
  _time = _base + double(elapsed.count()) / 1e6;
  return true;
}

// ---------------------------------------------------------------- painting

bool TitleScenePainter::shouldRepaint(const engine::ui::CustomPainter& old) const {
  auto* o = dynamic_cast<const TitleScenePainter*>(&old);
  // Compares the notifier's address, not its value; new values reach the painter through
  // `repaint`.
  return !o || o->_assets != _assets || o->_time != _time;
}

void TitleScenePainter::paint(Canvas& canvas, Size size) {
  if (!_assets) return;
  paintAt(canvas, size, *_assets, _time ? _time->value() : 0.0, _frame.get());
}

std::vector<Rect> TitleScenePainter::movingAreas(const TitleSceneAssets& a) {
  std::vector<Rect> out;
  // The dragon breathing about its foot, its eye and the smoke puffs.
  out.push_back({864, 262, 996, 380});
  // The masks are drawn at (912, 420), here with a margin of 2 on each side.
  out.push_back({910, 418, 914.0 + a.cinders.width(), 422.0 + a.cinders.height()});
  // Sparks: x 930 + 190 e plus the sway, y from 690 up by at most 259.
  out.push_back({916, 426, 1132, 696});
  for (const TitleTorch& torch : titleTorches()) {
    // The flicker peaks at 1 + 0.1 + 0.06 = 1.16 times the height. The glow reaches 0.45 + 1.7 =
    // 2.15 sizes up and 1.7 - 0.45 = 1.25 down, which the factors 2.2 and 1.3 below enclose.
    double s = torch.height * 1.16 + 1;
    double r = std::max(1.7 * s, torch.width) + 2;
    out.push_back({torch.position.x - r, torch.position.y - 2.2 * s - 2, torch.position.x + r,
                   torch.position.y + 1.3 * s + 2});
  }
  return out;
}

void TitleScenePainter::damage(Size size, std::vector<Rect>& out) const {
  Rect art = TitleSceneGeometry::artRectFor(size);
  // Until a paint has filled the frame record there is nothing to compare with, so the whole
  // element is redrawn.
  if (!_assets || art.width() <= 0 || !_frame || !_frame->painted) {
    out.push_back(Rect::fromLTWH(0, 0, size.width, size.height));
    return;
  }
  double s = art.width() / TitleSceneGeometry::kWidth;
  auto toElement = [&](const Rect& r) {
    return Rect{art.left + r.left * s, art.top + r.top * s, art.left + r.right * s, art.top + r.bottom * s};
  };
  for (const Rect& r : movingAreas(*_assets)) out.push_back(toElement(r));
  double t = _time ? _time->value() : 0.0;
  // Must round exactly as paintAt does, or the band would be missed when it moves. At a device
  // scale of 1 the clouds cross 7 pixels a second, so most of 30 frames leave the band out.
  if (int64_t(std::floor(TitleSceneMotion::cloudShift(t) * _frame->deviceScale)) != _frame->cloudPixel)
    out.push_back(toElement(kCloudBand));
}

namespace {

void radialDisc(Canvas& canvas, Offset c, double radius, int r, int g, int b, double opacity) {
  Paint p;
  p.blendMode = BlendMode::plus;
  // The rim has the same colour at opacity 0, so the disc fades out without an edge.
  p.shader = Shader::radialGradient(c, radius, {Color::fromRGBO(r, g, b, opacity), Color::fromRGBO(r, g, b, 0)});
  canvas.drawCircle(c, radius, p);
}

void paintDragon(Canvas& canvas, const TitleSceneAssets& a, double t, const Paint& layer) {
  Offset s = TitleSceneMotion::dragonScale(t);
  canvas.save();
  // Moving the origin to (931, 374) before scaling keeps that point still while the body swells
  // around it.
  canvas.translate(931, 374);
  canvas.scale(s.x, s.y);
  canvas.translate(-931, -374);
  canvas.drawImage(a.dragon, {872, 268}, layer);
  canvas.restore();

  // Above 0 only in the second half of the breath, while the body sinks; the glow peaks at t =
  // 3.15 with an opacity of 0.26.
  double m = std::max(0.0, -std::sin(2 * std::numbers::pi * t / 4.2));
  radialDisc(canvas, {882, 292}, 7, 255, 140, 60, 0.06 + 0.2 * m);

  for (int i = 0; i < 3; ++i) {
    // The three puffs run a third of a cycle apart. Their opacity is 0 at both ends of p, which
    // hides the jump back to the start.
    double p = fract(i / 3.0 + t / 4.2);
    double opacity = std::sin(std::numbers::pi * p) * 0.1 * (0.35 + 0.65 * m);
    if (opacity <= 0.004) continue;
    double side = std::round(3 * p + 1);
    Paint puff = Paint::fill(Color::fromRGBO(214, 180, 160, opacity));
    canvas.drawRect(Rect::fromLTWH(std::floor(880 - 11 * p), std::floor(291 - 8 * p), side, side), puff);
  }
}

void paintVyres(Canvas& canvas, const TitleSceneAssets& a, double t) {
  // Each mask drawn with the shimmer as its opacity: the same as a colour
  // matrix taking the alpha from the mask's channel times the shimmer.
  const auto& glows = a.cinderGlows();
  for (int i = 0; i < 3; ++i) {
    double shimmer = TitleSceneMotion::vyreShimmer(i, t);
    if (shimmer <= 0) continue;
    Paint p;
    p.blendMode = BlendMode::plus;
    p.filterQuality = FilterQuality::low;
    p.color = Color::fromRGBO(255, 255, 255, shimmer);
    canvas.drawImage(glows[size_t(i)], {912, 420}, p);
  }
}

void paintSparks(Canvas& canvas, double t) {
  const Color from(0xFFFFE68C), to(0xFFFF5A1E);
  for (int i = 0; i < 34; ++i) {
    double h[8];
    for (int k = 1; k <= 7; ++k) h[k] = hash(12.9898 * i + 78.233 * k);
    // Each spark lives 3.2 to 6.2 seconds and starts at its own offset. With a period of 4, h[2] =
    // 0.25 and t = 5, c is 1.5: cycle 1, halfway up.
    double period = 3.2 + 3 * h[1];
    double c = (h[2] * period + t) / period;
    double cycle = std::floor(c);
    double p = c - cycle;
    // Hashing the cycle number gives the spark a new x for each rise; the fade to 0 at both ends
    // hides the move.
    double e = hash(12.9898 * (cycle + 31 * i) + 234.699);
    double x = 930 + 190 * e + 4 * std::sin(5 * p + i) - 6 * p;
    double y = 690 - 0.7 * 170 * h[4] - (50 + 90 * h[5]) * p;
    double side = h[7] > 0.72 ? 2 : 1;
    double opacity = std::clamp(std::sin(std::numbers::pi * p) * (0.55 + 0.45 * h[6]), 0.0, 1.0);
    Paint paint = Paint::fill(Color::lerp(from, to, p).withOpacity(opacity));
    paint.blendMode = BlendMode::plus;
    canvas.drawRect(Rect::fromLTWH(std::floor(x), std::floor(y), side, side), paint);
  }
}

void paintTorches(Canvas& canvas, double t) {
  for (const TitleTorch& torch : titleTorches()) {
    double tau = t + torch.phase;
    double size = torch.height * (1 + 0.1 * std::sin(2.1 * tau) + 0.06 * std::sin(3.3 * tau + 1));
    int n = int(std::lround(size));
    radialDisc(canvas, {torch.position.x, torch.position.y - 0.45 * size}, 1.7 * size, 255, 150, 60,
               0.16 + 0.05 * std::sin(2.7 * tau));
    for (int i = 0; i < n; ++i) {
      double c = n > 1 ? double(i) / double(n - 1) : 0.0;
      // The row width grows from 0.75 at the foot to full at a quarter of the height, then tapers
      // to 0 at the tip. For a width of 10, halfway up gives about 7.2.
      double w = (c < 0.25 ? c + 0.75 : std::pow(1 - (c - 0.25) / 0.75, 0.8)) * torch.width;
      if (w < 0.5) continue;
      // The power of c holds the foot still and lets the tip sway by up to 0.35 of the width.
      double cx = torch.position.x + std::sin(1.5 * tau - 2.4 * c) * torch.width * 0.35 * std::pow(c, 1.3);
      double top = torch.position.y - i - 1;
      auto bar = [&](double width, Color colour) {
        double bw = std::max(std::round(width), 1.0);
        canvas.drawRect(Rect::fromLTWH(std::round(cx - bw / 2), top, bw, 1), Paint::fill(colour));
      };
      bar(w, Color(0xFFD9561A));
      if (c < 0.85) bar(0.66 * w, Color(0xFFFF9A2E));
      if (c < 0.55) bar(0.34 * w, Color(0xFFFFE9A0));
    }
  }
}

}  // namespace

void TitleScenePainter::paintAt(Canvas& canvas, Size size, const TitleSceneAssets& a, double t,
                                TitleSceneFrame* frame) {
  Rect art = TitleSceneGeometry::artRectFor(size);
  if (art.width() <= 0 || art.height() <= 0) return;
  canvas.save();
  canvas.clipRect(Rect::fromLTWH(0, 0, size.width, size.height));
  canvas.translate(art.left, art.top);
  double s = art.width() / TitleSceneGeometry::kWidth;
  canvas.scale(s, s);

  Paint layer;
  layer.filterQuality = FilterQuality::low;
  canvas.drawImage(a.sky, {0, 0}, layer);

  // The band drifts by whole device pixels, so it changes a few times a
  // second rather than every frame.
  double device = std::abs(canvas.getTransform().a);
  double shift = TitleSceneMotion::cloudShift(t);
  int64_t cloudPixel = device > 0 ? int64_t(std::floor(shift * device)) : 0;
  // With a device scale of 1.5, a shift of 10.5 is 15.75 pixels, cut to 15 and drawn as 10.
  if (device > 0) shift = double(cloudPixel) / device;
  // A fresh record also puts shownSinceTick back to its default of true.
  if (frame) *frame = TitleSceneFrame{device, cloudPixel, true};
  canvas.save();
  // The same area as kCloudBand: clouds drawn outside it would not be covered by damage.
  canvas.clipRect(Rect::fromLTWH(0, 0, 1280, 336));
  canvas.drawImage(a.clouds, {-shift, 0}, layer);
  // The second copy follows one width behind and fills the strip the first leaves free on the
  // right.
  canvas.drawImage(a.clouds, {1280 - shift, 0}, layer);
  canvas.restore();

  canvas.drawImage(a.ridge, {0, 160}, layer);
  paintDragon(canvas, a, t, layer);
  paintVyres(canvas, a, t);
  paintSparks(canvas, t);
  paintTorches(canvas, t);
  canvas.restore();
}

}  // namespace vorthune
