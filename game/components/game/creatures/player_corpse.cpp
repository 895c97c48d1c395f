/*
 * Draws fallen and sleeping players and keeps the shared lookups about them. The corpse image, the
 * sleeping ids and the rebirth counts each sit in a function-local static reached through an
 * accessor, so all callers work on one copy. The loader fills the image slot that renderOn reads,
 * and until it succeeds renderOn draws nothing. The Z letters keep no state: one paint overload
 * turns the clock into a phase and hands it to the one that draws.
 */
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/player_corpse_art.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "assets/image_assets.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

std::shared_ptr<const engine::gfx::Image>& PlayerCorpse::sprite() {
  static std::shared_ptr<const engine::gfx::Image> s;
  return s;
}

engine::Future<std::shared_ptr<const engine::gfx::Image>> ensurePlayerCorpseLoaded() {
  // The image cache reads and decodes on the spot, so callers never wait on
  // one another's load and none is left pending.
  auto& sprite = PlayerCorpse::sprite();
  if (!sprite) {
    try {
      sprite = std::make_shared<const engine::gfx::Image>(ImageAssets::loadImage(PlayerCorpse::kAsset));
    } catch (const std::exception&) {
      sprite.reset();
    }
  }
  // A failed load still completes the future, with a null pointer rather than an error, so callers
  // must check the pointer.
  return engine::Future<std::shared_ptr<const engine::gfx::Image>>::value(sprite);
}

void PlayerCorpse::renderOn(engine::gfx::Canvas& canvas, engine::gfx::Size size) {
  const auto& s = sprite();
  if (!s) return;
  Paint p = Paint::fill(Color::white());
  p.antiAlias = false;
  canvas.drawImageRect(*s, Rect::fromLTWH(0, 0, double(s->width()), double(s->height())),
                       Rect::fromLTWH(0, 0, size.width, size.height), p);
}

bool PlayerCorpse::shouldParentOnCorpseUnderlay(int64_t floorId, int64_t hp, bool inActiveMatch) {
  // Only the dead qualify, and then neither a match nor the arena floor may apply: 0 HP on floor
  // 103 gives false even outside a match.
  if (hp > 0) return false;
  return !inActiveMatch && floorId != kArenaFloorId;
}

std::set<std::string, std::less<>>& RemoteSleepers::ids() {
  static std::set<std::string, std::less<>> s;
  return s;
}

void RemoteSleepers::setAsleep(const std::string& actorId, bool asleep) {
  if (actorId.empty()) return;
  if (asleep)
    ids().insert(actorId);
  else
    ids().erase(actorId);
}

std::map<std::string, int64_t>& RemoteRebirths::counts() {
  static std::map<std::string, int64_t> m;
  return m;
}

void RemoteRebirths::set(const std::string& actorId, int64_t count) {
  if (actorId.empty()) return;
  if (count < 1)
    counts().erase(actorId);
  else
    counts()[actorId] = count;
}

int64_t RemoteRebirths::of(const std::string& actorId) {
  // A lookup with find adds no entry for an unknown id; a missing id reads as 0.
  auto it = counts().find(actorId);
  return it == counts().end() ? 0 : it->second;
}

double SleepyZzzPainter::letterOpacity(double phase, int64_t i) {
  // Each letter trails the one before by a third of the cycle. fmod keeps the sign, so phase 0
  // with i = 1 gives -0.333, lifted to 0.667; the cosine then yields about 0.51 within the range
  // 0.35 to 1.
  double u = std::fmod(phase - double(i) / 3.0, 1.0);
  if (u < 0) u += 1;
  return (std::cos(u * 2 * std::numbers::pi) * 0.5 + 0.5) * 0.65 + 0.35;
}

void SleepyZzzPainter::paint(engine::gfx::Canvas& canvas, engine::gfx::Offset origin, double h) {
  const int64_t ms =
      engine::FramePacing::epochMillis();
  paint(canvas, origin, h, double(ms % 1800) / 1800.0);
}

void SleepyZzzPainter::paint(engine::gfx::Canvas& canvas, engine::gfx::Offset origin, double h, double phase) {
  static const double scales[3] = {0.45, 0.6, 0.75};
  double x = origin.x, y = origin.y;
  for (int64_t i = 0; i < 3; ++i) {
    const double a = scales[i] * h;
    const double opacity = letterOpacity(phase, i);
    const double lx = x, ly = y - a;
    engine::gfx::Path z;
    z.moveTo(lx, ly);
    z.lineTo(lx + 0.7 * a, ly);
    z.lineTo(lx, ly + a);
    z.lineTo(lx + 0.7 * a, ly + a);
    // The floor of 0.35 keeps small letters from thinning away; the black stroke is 0.6 wider and
    // goes down first, leaving a rim.
    const double w = std::max(0.18 * a, 0.35);
    Paint outline = Paint::stroke(Color::black().withOpacity(opacity), 0.6 + w);
    outline.strokeCap = engine::gfx::StrokeCap::square;
    outline.antiAlias = false;
    Paint letter = Paint::stroke(Color(0xFFB8DCFF).withOpacity(opacity), w);
    letter.strokeCap = engine::gfx::StrokeCap::square;
    letter.antiAlias = false;
    canvas.drawPath(z, outline);
    canvas.drawPath(z, letter);
    // With h = 10 the first letter is 4.5 high, so the second starts 3.375 to the right and 2.025
    // higher.
    y -= 0.45 * a;
    x += 0.75 * a;
  }
}

}  // namespace vorthune
