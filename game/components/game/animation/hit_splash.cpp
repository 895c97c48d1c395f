/*
 * Steps and draws the particles of a blood splash and lets splashes in the same state share one
 * baked image. render offers the frame to the cache first and calls paintShapes when the cache
 * declines; the cache bakes through that same paintShapes, so both ways draw the same shapes.
 * Nothing here is random: splashes stepped by equal frame times hold equal values, which is what
 * makes their keys match.
 */
#include "components/game/animation/hit_splash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;

HitSplashAnimation::HitSplashAnimation() {
  static constexpr double dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  const double k = 1 / std::sqrt(2.0);
  for (int i = 0; i < 4; ++i) {
    const double nx = dirs[i][0] * k, ny = dirs[i][1] * k;
    // The speeds grow with the index so the four arms do not mirror each other: tears fly at 23.1
    // to 27.825, droplets at 14.7 to 17.85.
    const double tearSpeed = (22 + 1.5 * i) * 1.05, dropSpeed = (14 + i) * 1.05;
    _particles[size_t(2 * i)] = {8, 8, nx * tearSpeed, ny * tearSpeed, 1.785, true};
    _particles[size_t(2 * i + 1)] = {8 + nx * 1.26, 8 + ny * 1.26, nx * dropSpeed, ny * dropSpeed + 2.1, 0.945, false};
  }
}

void HitSplashAnimation::update(double dt) {
  if (done) return;
  elapsed += dt;
  if (elapsed >= kLifetime) {
    done = true;
    return;
  }
  const double kx = std::pow(0.12, dt), ky = std::pow(0.18, dt);
  for (auto& p : _particles) {
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vx *= kx;
    // Gravity is added before the damping, so it is damped too; y grows downward, hence the plus
    // sign.
    p.vy = (p.vy + 28 * dt) * ky;
  }
}

double HitSplashAnimation::progress() const { return std::clamp(elapsed / kLifetime, 0.0, 1.0); }

// Returns -1 once the flash is over, because 0 is a possible alpha near its end; paintShapes tests
// for that. At progress 0.14, half of kFlashEnd, the result is 70.
int HitSplashAnimation::flashAlpha() const {
  const double p = progress();
  if (done || !(p < kFlashEnd)) return -1;
  const double d = 1 - p / kFlashEnd;
  return int(std::clamp<long>(std::lround(140 * d), 0, 255));
}

double HitSplashAnimation::tearAngle(double vx, double vy) {
  return std::hypot(vx, vy) >= 0.01 ? std::atan2(vy, vx) : -M_PI / 2;
}

void HitSplashAnimation::render(Canvas& canvas) const {
  if (done) return;
  if (HitSplashFrameCache::instance().draw(canvas, *this)) return;
  paintShapes(canvas);
}

// The flash reaches at most (3.5 + 2.8) * 1.05 = 6.615, so 6.7 covers it. The sizes here must
// follow those in paintShapes and _drawTear, or the baked image cuts a shape off.
engine::gfx::Rect HitSplashAnimation::bounds() const {
  const double p = progress();
  const double life = 1 - p;
  // The flash at its widest, then each particle's reach (a tear spans 1.6 r
  // around its centre whatever its angle).
  double l = 8 - 6.7, t = 8 - 6.7, r = 8 + 6.7, b = 8 + 6.7;
  for (const auto& q : _particles) {
    const double reach = q.tear ? 1.6 * q.size * (0.25 * life + 0.75) : q.size * life;
    l = std::min(l, q.x - reach);
    t = std::min(t, q.y - reach);
    r = std::max(r, q.x + reach);
    b = std::max(b, q.y + reach);
  }
  return engine::gfx::Rect::fromLTRB(l, t, r, b);
}

void HitSplashAnimation::paintShapes(Canvas& canvas) const {
  if (done) return;
  const double p = progress();
  const double life = 1 - p;
  const int particleAlpha = int(std::clamp<long>(std::lround(255 * life * life), 0, 255));
  static Paint paint;  // one paint, recoloured per shape
  if (const int fa = flashAlpha(); fa >= 0) {
    const double d = 1 - p / kFlashEnd;
    paint.color = Color::fromARGB(fa, 180, 20, 30);
    canvas.drawCircle({8, 8}, ((1 - d) * 3.5 + 2.8) * 1.05, paint);
  }
  for (const auto& q : _particles) {
    if (q.tear) {
      paint.color = Color::fromARGB(particleAlpha, 190, 18, 28);
      _drawTear(canvas, {q.x, q.y}, paint, {q.vx, q.vy}, q.size * (0.25 * life + 0.75));
    } else {
      paint.color = Color::fromARGB(particleAlpha, 150, 12, 20);
      canvas.drawCircle({q.x, q.y}, q.size * life, paint);
    }
  }
}

// The outline is built pointing along +x, with the tip at 1.6 r and the back at -0.9 r, and the
// rotation then turns the tip into the flight direction.
void HitSplashAnimation::_drawTear(Canvas& canvas, Offset centre, const Paint& paint, Offset velocity, double r) {
  static engine::gfx::Path path;  // rebuilt in place: no allocation once grown
  canvas.save();
  canvas.translate(centre.x, centre.y);
  canvas.rotate(tearAngle(velocity.x, velocity.y));
  path.reset();
  path.moveTo(1.6 * r, 0);
  path.quadraticBezierTo(0.4 * r, -0.85 * r, -0.9 * r, 0);
  path.quadraticBezierTo(0.4 * r, 0.85 * r, 1.6 * r, 0);
  path.close();
  canvas.drawPath(path, paint);
  static Paint highlight;
  highlight.color = Color::fromARGB(int(std::clamp<long>(std::lround(paint.color.alpha() * 0.45), 0, 255)), 255, 90, 90);
  canvas.drawCircle({0.15 * r, -0.25 * r}, 0.35 * r, highlight);
  canvas.restore();
}

// ---- frame cache ----------------------------------------------------------------------

HitSplashFrameCache& HitSplashFrameCache::instance() {
  static HitSplashFrameCache cache;
  return cache;
}

// Exact comparison on purpose: the hash leaves out size and tear and can collide, so this decides
// whether an image really fits.
bool HitSplashFrameCache::Key::operator==(const Key& o) const {
  if (elapsed != o.elapsed || scaleX != o.scaleX || scaleY != o.scaleY || phaseX != o.phaseX || phaseY != o.phaseY)
    return false;
  for (size_t i = 0; i < particles.size(); ++i) {
    const auto &a = particles[i], &b = o.particles[i];
    if (a.x != b.x || a.y != b.y || a.vx != b.vx || a.vy != b.vy || a.size != b.size || a.tear != b.tear) return false;
  }
  return true;
}

namespace {
uint64_t mixBits(uint64_t h, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  h ^= bits + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}
}  // namespace

bool HitSplashFrameCache::draw(Canvas& canvas, const HitSplashAnimation& s) {
  const engine::gfx::Matrix m = canvas.getTransform();
  const Offset dev = m.apply({0, 0});
  // Huge scales or positions would make images no blit can use.
  if (canvas.isRecording() || !m.isScaleTranslate() || m.a > 64 || m.d > 64 || !std::isfinite(dev.x) ||
      !std::isfinite(dev.y) || std::abs(dev.x) > 1e7 || std::abs(dev.y) > 1e7)
    return false;
  // Splits the origin into a whole pixel and a phase in 0..1, so splashes on different tiles can
  // share an image. 103.25 gives 103 and 0.25; -2.75 gives -3 and 0.25.
  const double wholeX = std::floor(dev.x), wholeY = std::floor(dev.y);
  Key key{s.elapsed, m.a, m.d, dev.x - wholeX, dev.y - wholeY, s._particles};
  uint64_t hash = 0;
  for (double v : {key.elapsed, key.scaleX, key.scaleY, key.phaseX, key.phaseY}) hash = mixBits(hash, v);
  for (const auto& q : key.particles)
    for (double v : {q.x, q.y, q.vx, q.vy}) hash = mixBits(hash, v);

  ++_clock;
  Slot* found = nullptr;
  // Finds the slot to replace in the same pass. Empty slots have lastUse 0 and used ones at least
  // 1, so empty ones are taken first.
  Slot* oldest = &_slots[0];
  for (auto& slot : _slots) {
    if (slot.lastUse != 0 && slot.hash == hash && slot.key == key) {
      found = &slot;
      break;
    }
    if (slot.lastUse < oldest->lastUse) oldest = &slot;
  }
  if (!found) {
    // First sight: remember the state, draw in place.
    oldest->key = key;
    oldest->hash = hash;
    oldest->lastUse = _clock;
    // Drops the replaced state's image; otherwise the next request for this key would find it and
    // blit the wrong picture.
    oldest->image = {};
    return false;
  }
  found->lastUse = _clock;
  if (!found->image) {
    const engine::gfx::Rect b = s.bounds();
    // One device pixel of room for the edge smoothing.
    found->left = int(std::floor(b.left * m.a + key.phaseX)) - 1;
    found->top = int(std::floor(b.top * m.d + key.phaseY)) - 1;
    const int w = int(std::ceil(b.right * m.a + key.phaseX)) + 1 - found->left;
    const int h = int(std::ceil(b.bottom * m.d + key.phaseY)) + 1 - found->top;
    found->image = engine::gfx::Image::create(w, h);
    Canvas ic(found->image);
    // Moves the box's corner into the image and keeps the phase. With bounds left at 1.3, scale 2
    // and phase 0.25, found->left is 1, and that edge lands at 2.6 + 0.25 - 1 = 1.85.
    ic.setTransform(engine::gfx::Matrix{m.a, 0, 0, m.d, key.phaseX - found->left, key.phaseY - found->top});
    // Must be paintShapes: render would come back into this cache.
    s.paintShapes(ic);
    ++_bakes;
  }
  const engine::gfx::Image& img = found->image;
  const double left = wholeX + found->left, top = wholeY + found->top;
  // The canvas still applies its transform, so the device rectangle is taken back to local units
  // first.
  const engine::gfx::Rect dst =
      engine::gfx::Rect::fromLTWH((left - m.e) / m.a, (top - m.f) / m.d, img.width() / m.a, img.height() / m.d);
  // Whole device pixels at scale one: the engine's one-to-one blit.
  static const Paint copy;
  canvas.drawImageRect(img, engine::gfx::Rect::fromLTWH(0, 0, img.width(), img.height()), dst, copy);
  return true;
}

void HitSplashFrameCache::clear() {
  for (auto& slot : _slots) slot = Slot{};
}

}  // namespace vorthune
