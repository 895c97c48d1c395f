/*
 * Simulates and draws a short burst of eight particles in tile-local coordinates around (8, 8).
 * The constructor lays out the particles without randomness, update moves them and marks the burst
 * done, and render derives sizes and opacity from the elapsed time. The paints and the path used
 * for drawing are function statics shared by all bursts, so rendering belongs on one thread.
 */
#include "components/game/effects/hit_splash.h"

#include <algorithm>
#include <cmath>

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
  // Scales each diagonal to length 1, so the speeds below are true speeds: tears run from 23.1 to
  // 27.825, droplets from 14.7 to 17.85 before their downward push.
  const double k = 1 / std::sqrt(2.0);
  for (int i = 0; i < 4; ++i) {
    const double nx = dirs[i][0] * k, ny = dirs[i][1] * k;
    const double tearSpeed = (22 + 1.5 * i) * 1.05, dropSpeed = (14 + i) * 1.05;
    _particles[size_t(2 * i)] = {8, 8, nx * tearSpeed, ny * tearSpeed, 1.785, true};
    _particles[size_t(2 * i + 1)] = {8 + nx * 1.26, 8 + ny * 1.26, nx * dropSpeed, ny * dropSpeed + 2.1, 0.945, false};
  }
}

void HitSplashAnimation::update(double dt) {
  if (done) return;
  elapsed += dt;
  if (elapsed >= kLifetime) {
    // The particles are not moved on this last step, and later calls return at once.
    done = true;
    return;
  }
  // Drag is a power of dt, so the horizontal speed left after a second is 12 % whatever the frame
  // rate.
  const double kx = std::pow(0.12, dt), ky = std::pow(0.18, dt);
  for (auto& p : _particles) {
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    p.vx *= kx;
    p.vy = (p.vy + 28 * dt) * ky;
  }
}

double HitSplashAnimation::progress() const { return std::clamp(elapsed / kLifetime, 0.0, 1.0); }

int HitSplashAnimation::flashAlpha() const {
  const double p = progress();
  // -1 tells render to skip the disc. At progress 0.14 the flash is half over and its alpha is 70.
  if (done || !(p < kFlashEnd)) return -1;
  const double d = 1 - p / kFlashEnd;
  return int(std::clamp<long>(std::lround(140 * d), 0, 255));
}

double HitSplashAnimation::tearAngle(double vx, double vy) {
  return std::hypot(vx, vy) >= 0.01 ? std::atan2(vy, vx) : -M_PI / 2;
}

void HitSplashAnimation::render(Canvas& canvas) const {
  if (done) return;
  const double p = progress();
  const double life = 1 - p;
  // Squaring makes the fade quick at first: halfway through, alpha is already down to 64.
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
      // A tear shrinks to no less than 75 % of its size, while a droplet shrinks to nothing.
      _drawTear(canvas, {q.x, q.y}, paint, {q.vx, q.vy}, q.size * (0.25 * life + 0.75));
    } else {
      paint.color = Color::fromARGB(particleAlpha, 150, 12, 20);
      canvas.drawCircle({q.x, q.y}, q.size * life, paint);
    }
  }
}

void HitSplashAnimation::_drawTear(Canvas& canvas, Offset centre, const Paint& paint, Offset velocity, double r) {
  static engine::gfx::Path path;  // rebuilt in place: no allocation once grown
  canvas.save();
  canvas.translate(centre.x, centre.y);
  canvas.rotate(tearAngle(velocity.x, velocity.y));
  path.reset();
  // The tip lies on the positive x axis, so the rotation above turns it into the flight direction.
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

}  // namespace vorthune
