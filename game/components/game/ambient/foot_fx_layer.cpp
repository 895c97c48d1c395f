/*
 * Watches which tile each shown body stands on and throws up short-lived particles when it moves
 * to a neighbouring one. Each update first ages the pool, then compares the bodies' tiles with
 * those remembered from the previous frame and calls stepOff for the tile left. stepOff reads the
 * scene's map layers, picks a kick and fills the pool, which render draws as single pixels or
 * rings.
 */
#include "components/game/ambient/foot_fx_layer.h"

#include <algorithm>
#include <cmath>

#include "audio/sfx_sounds.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

FootFxLayer::FootFxLayer(std::shared_ptr<AmbientScene> scene, uint64_t seed)
    : Component(kPriority), _scene(std::move(scene)), _random(seed) {}

std::optional<FootKick> FootFxLayer::kickFor(int64_t ground, int64_t decor, bool water) {
  // Water wins over whatever the ground or decor would give.
  if (water) return FootKick::splash;
  const auto s = FootstepSurface::of(ground, decor);
  if (!s) return std::nullopt;
  if (*s == "crunchy") return FootKick::dust;
  if (*s == "sand") return FootKick::sand;
  if (*s == "snow") return FootKick::snow;
  if (*s == "grass" || *s == "forest") return FootKick::leaves;
  if (*s == "water") return FootKick::splash;
  return std::nullopt;
}

void FootFxLayer::add(float x, float y, float vx, float vy, float life, float gravity, uint32_t argb, uint8_t kind) {
  // A full pool drops the newcomer; particles already alive are left to run out.
  if (_count >= kCapacity) return;
  _pool[_count++] = {x, y, vx, vy, 0, life, gravity, argb, kind};
}

void FootFxLayer::puff(double ex, double ey, int n, uint32_t a, uint32_t b) {
  for (int i = 0; i < n; ++i) {
    // The draws sit in separate declarations because the order of evaluating call arguments is
    // unspecified, and the random stream would then vary between compilers.
    const double x = ex + (rnd() - 0.5) * 7, y = ey - 2 * rnd();
    const double vx = (rnd() - 0.5) * 10, vy = -3 - 5 * rnd();
    const double life = 0.35 + 0.2 * rnd();
    add(float(x), float(y), float(vx), float(vy), float(life), 0, rnd() < 0.5 ? a : b, 0);
  }
}

void FootFxLayer::stepOff(int64_t x, int64_t y) {
  // A missing layer reads as 0, the same as an empty tile.
  const auto gid = [&](const LayerMatrix* m) -> int64_t { return m ? m->at(x, y) : 0; };
  const auto kick = kickFor(gid(_scene->ground()), gid(_scene->items()), gid(_scene->water()) > 0);
  if (!kick) return;
  // Horizontal middle of the 16 px tile, 2 px above its lower edge: tile (3, 2) gives (56, 46).
  const double ex = double(x) * 16 + 8, ey = double(y) * 16 + 14;
  switch (*kick) {
    case FootKick::dust: puff(ex, ey, rnd() < 0.5 ? 2 : 3, 0xFF9A8A74, 0xFF7A6C5A); break;
    case FootKick::sand: puff(ex, ey, rnd() < 0.5 ? 2 : 3, 0xFFE2CB94, 0xFFC9AE72); break;
    case FootKick::snow: puff(ex, ey, 3, 0xFFF4F8FF, 0xFFD6E2F0); break;
    case FootKick::leaves: {
      if (rnd() < 0.4) break;
      const int n = rnd() < 0.5 ? 1 : 2;
      for (int i = 0; i < n; ++i) {
        const double lx = ex + (rnd() - 0.5) * 8, ly = ey - 2 * rnd();
        const double vx = (rnd() - 0.5) * 14, vy = -16 - 10 * rnd();
        const double life = 0.45 + 0.2 * rnd();
        add(float(lx), float(ly), float(vx), float(vy), float(life), 70, rnd() < 0.5 ? 0xFF86B84C : 0xFF5E9E3A, 0);
      }
      break;
    }
    case FootKick::splash:
      // The ring has neither speed nor gravity, so it stays in place and only widens and fades.
      add(float(ex), float(ey), 0, 0, 0.5f, 0, 0xB0CFE8F4, 1);
      for (int i = 0; i < 2; ++i) {
        const double dx = ex + (rnd() - 0.5) * 6;
        const double vx = (rnd() - 0.5) * 16, vy = -22 - 10 * rnd();
        add(float(dx), float(ey), float(vx), float(vy), 0.35f, 110, 0xFFDCEFF8, 0);
      }
      break;
  }
}

void FootFxLayer::advance(double dt) {
  const float fdt = float(dt);
  // The cap keeps the factor from going negative on a long frame, which would reverse the
  // particles: dt 0.1 gives 0.6, and 0.25 or more gives 0.
  const float drag = float(1 - std::min(1.0, 4 * dt));
  for (size_t i = 0; i < _count;) {
    Particle& p = _pool[i];
    p.age += fdt;
    if (p.age >= p.life) {
      // The last live particle fills the gap, and i stays put so that the moved one is still
      // advanced this frame.
      p = _pool[--_count];
      continue;
    }
    p.vy += p.gravity * fdt;
    // Zero gravity marks the drifting puffs, which slow down; falling particles keep their
    // sideways speed.
    if (p.gravity == 0) {
      p.vx *= drag;
      p.vy *= drag;
    }
    p.x += p.vx * fdt;
    p.y += p.vy * fdt;
    ++i;
  }
}

void FootFxLayer::update(double dt) {
  advance(dt);
  if (!_scene->footstepsShown() || _scene->quality() <= 0) {
    // Forgetting the tiles means that the first frame shown again has nothing to compare with, so
    // movement made meanwhile kicks up nothing.
    _last.clear();
    return;
  }
  _seen.clear();
  _scene->forEachShownBody([this](const FootBody& b) {
    // The tile under the middle of the box. Flooring matters left of or above the origin: -8 px
    // belongs to tile -1, where truncation would give 0.
    const TileXY now{int64_t(std::floor((b.x + b.w / 2) / 16)), int64_t(std::floor((b.y + b.h / 2) / 16))};
    _seen.push_back({b.id, now, uint32_t(_seen.size())});
  });
  // Where each visit stood before: last frame's tile for a body's first
  // visit, the one before it for another visit of the same body.
  _byId.assign(_seen.begin(), _seen.end());
  // std::less orders unrelated addresses, which a plain < does not guarantee; the tie on order
  // keeps visits of one body in the sequence seen.
  std::sort(_byId.begin(), _byId.end(), [](const Seen& a, const Seen& b) {
    return a.id != b.id ? std::less<const void*>()(a.id, b.id) : a.order < b.order;
  });
  _was.assign(_seen.size(), std::nullopt);
  size_t j = 0;
  // Both lists are sorted by address, so j only moves forward and one pass matches them.
  for (size_t i = 0; i < _byId.size(); ++i) {
    const Seen& s = _byId[i];
    if (i > 0 && _byId[i - 1].id == s.id) {
      _was[s.order] = _byId[i - 1].tile;
      continue;
    }
    while (j < _last.size() && std::less<const void*>()(_last[j].first, s.id)) ++j;
    if (j < _last.size() && _last[j].first == s.id) _was[s.order] = _last[j].second;
  }
  // The steps in the order the bodies were seen (each draws from the random stream).
  for (const Seen& s : _seen) {
    if (!_was[s.order]) continue;
    const TileXY was = *_was[s.order];
    const int64_t dx = s.tile.x - was.x, dy = s.tile.y - was.y;
    // A jump of more than one tile on either axis, such as a teleport, makes no step; diagonal
    // neighbours do.
    if ((dx != 0 || dy != 0) && std::abs(dx) <= 1 && std::abs(dy) <= 1) stepOff(was.x, was.y);
  }
  _last.clear();
  // Keeps the final visit of each body. Walking _byId leaves _last sorted by address, as the next
  // frame's matching needs.
  for (size_t i = 0; i < _byId.size(); ++i)
    if (i + 1 == _byId.size() || _byId[i + 1].id != _byId[i].id) _last.emplace_back(_byId[i].id, _byId[i].tile);
}

int FootFxLayer::ringAlpha(uint32_t argb, double c) {
  // Fades slowly at first, then faster: a starting alpha of 176 is still 132 at half its life.
  return std::clamp(int(std::lround(double(argb >> 24) * (1 - c * c))), 0, 255);
}

void FootFxLayer::render(Canvas& canvas) {
  if (_count == 0 || !_scene->footstepsShown()) return;
  _batch.clear();
  Paint ring = Paint::stroke(Color::white(), 1);
  ring.antiAlias = false;
  for (size_t i = 0; i < _count; ++i) {
    const Particle& p = _pool[i];
    const double c = double(p.age) / double(p.life);
    const int alpha = ringAlpha(p.argb, c);
    if (alpha == 0) continue;
    const double px = std::round(p.x), py = std::round(p.y);
    const uint32_t argb = (p.argb & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
    if (p.kind == 0) {
      _batch.add(argb, px, py, 1, 1);
      continue;
    }
    ring.color = Color(argb);
    // The ring grows from 2 by 1 px to nearly 12 by 6; halfway it is 7 by 4.
    const double w = ringWidth(c), h = std::lround(5 * c + 1);
    canvas.drawOval(Rect::fromCenter({px + 0.5, py + 0.5}, w, h), ring);
  }
  _batch.flush(canvas, Paint::fill(Color::white()));
}

}  // namespace vorthune
