/*
 * Moves a swarm of sparkles from a point to a moving target and tells listeners when the first one
 * arrives. create builds a swarm and lists it, pendingFor finds it again by key, and onLanded
 * attaches a callback. update steers the wisps and calls land, which also runs from the destructor
 * and onDropped, so its flag must make it work once only. collectAdditive just draws the state
 * update left behind, including the last known target.
 */
#include "components/game/sfx/enhanced/glow/mana_sparkles_glow.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"

namespace vorthune {

namespace {
// Allocated once and never freed, so the list remains usable while other statics are destroyed at
// exit.
std::vector<std::weak_ptr<ManaSparklesFx>>& inFlight() {
  static auto* list = new std::vector<std::weak_ptr<ManaSparklesFx>>();
  return *list;
}
// Keeps the order of the remaining entries, which pendingFor relies on to find the newest.
void pruneInFlight() {
  std::erase_if(inFlight(), [](const std::weak_ptr<ManaSparklesFx>& w) {
    auto s = w.lock();
    return !s || s->done() || s->landed();
  });
}
}  // namespace

// Only swarms made here are listed; one built through the constructor directly cannot be found by
// pendingFor.
std::shared_ptr<ManaSparklesFx> ManaSparklesFx::create(std::optional<std::string> key, Target target, double x,
                                                       double y, SparkleStyle style, std::optional<uint64_t> seed) {
  auto fx = std::make_shared<ManaSparklesFx>(std::move(key), std::move(target), x, y, style, seed);
  // Landed and ended swarms go on every add: nobody looks them up again.
  pruneInFlight();
  inFlight().push_back(fx);
  return fx;
}

ManaSparklesFx::ManaSparklesFx(std::optional<std::string> key, Target target, double x, double y, SparkleStyle style,
                               std::optional<uint64_t> seed)
    : _ox(x), _oy(y), _target(std::move(target)), _key(std::move(key)), _style(style),
      _random(seed ? *seed : Rng::unseeded().nextU64()) {
  _wisps.reserve(kSparkles);
  for (int i = 0; i < kSparkles; ++i) {
    // Straight up, give or take 0.8 radians.
    const double a = -std::numbers::pi / 2 + 1.6 * (_random.nextDouble() - 0.5);
    const double speed = 55 + 75 * _random.nextDouble();
    Wisp w{};
    w.x = x + 16 * (_random.nextDouble() - 0.5);
    w.y = y + 14 * (_random.nextDouble() - 0.5);
    w.vx = speed * std::cos(a);
    w.vy = speed * std::sin(a);
    w.size = 1.3 + 1.1 * _random.nextDouble();
    w.phase = 2 * std::numbers::pi * _random.nextDouble();
    w.bright = _random.nextDouble() < 0.45;
    w.delay = 0.2 * _random.nextDouble();
    // Homing starts at 0.38 s at the earliest and the delay stays below 0.2 s, so each wisp swirls
    // for at least 0.18 s first.
    w.homeAt = 0.38 + 0.25 * _random.nextDouble();
    w.spin = _random.nextBool() ? 1 : -1;
    _wisps.push_back(w);
  }
}

// A swarm gone before it landed still shows the gain it held.
ManaSparklesFx::~ManaSparklesFx() { land(); }

// The flag is set and the list swapped out before any callback runs. A callback that calls
// onLanded again is therefore served at once and cannot alter the vector being walked.
void ManaSparklesFx::land() {
  if (_landed) return;
  _landed = true;
  std::vector<std::function<void()>> callbacks;
  callbacks.swap(_onLanded);
  for (auto& c : callbacks)
    if (c) c();
}

void ManaSparklesFx::onLanded(std::function<void()> callback) {
  if (!callback) return;
  if (_landed) {
    callback();
    return;
  }
  _onLanded.push_back(std::move(callback));
}

std::shared_ptr<ManaSparklesFx> ManaSparklesFx::pendingFor(const std::string& key) {
  pruneInFlight();
  // Walks from the back, where create appends, so the newest match wins. A swarm without a key
  // never matches.
  for (auto it = inFlight().rbegin(); it != inFlight().rend(); ++it)
    if (auto s = it->lock(); s && s->_key && *s->_key == key) return s;
  return nullptr;
}

size_t ManaSparklesFx::listed() { return inFlight().size(); }

void ManaSparklesFx::update(const GlowFxContext&, double dt) {
  _age += dt;
  // Giving up also lands, so callbacks run even if no wisp reached the target; after an earlier
  // landing the call does nothing.
  if (_age >= kMaxAge || _wisps.empty()) {
    land();
    return;
  }
  _flare = std::max(0.0, _flare - 2.2 * dt);
  // Asked anew on each step, as the target may move or vanish. Without one, wisps past homeAt fall
  // back to swirling.
  _lastTarget = _target ? _target() : std::nullopt;
  // Runs backwards so that erasing wisp k does not shift the ones still to be visited.
  for (size_t k = _wisps.size(); k-- > 0;) {
    Wisp& w = _wisps[k];
    if (_age < w.delay) continue;
    if (_age >= w.homeAt && _lastTarget) {
      const double dx = _lastTarget->x - w.x, dy = _lastTarget->y - w.y, m = std::hypot(dx, dy);
      // Counts as arrived. The limit also keeps m away from zero for the divisions below.
      if (m < 5) {
        _wisps.erase(_wisps.begin() + std::ptrdiff_t(k));
        _flare = std::min(_flare + 0.35, 1.5);
        land();
        continue;
      }
      // The pull grows with homing time, from 380 to 1080 after half a second, so a wisp circling
      // the target is drawn in. The 90 * spin terms push sideways and curve the path to one side
      // or the other.
      const double pull = 380 + 1400 * (_age - w.homeAt), damp = 1 - 2.4 * dt;
      w.vx = (w.vx + (pull * dx / m - 90 * w.spin * dy / m) * dt) * damp;
      w.vy = (w.vy + (pull * dy / m + 90 * w.spin * dx / m) * dt) * damp;
    } else {
      const double s = _age - w.delay, damp = 1 - 3.2 * dt;
      w.vx = (w.vx + 60 * std::sin(9 * s + w.phase) * dt) * damp;
      w.vy = (w.vy + (40 * std::cos(7 * s + w.phase) - 10) * dt) * damp;
    }
    w.x += w.vx * dt;
    w.y += w.vy * dt;
  }
}

void ManaSparklesFx::collectAdditive(GlowBatch& b, double t) {
  const bool mana = _style == SparkleStyle::mana;
  const GlowPalette& M = mana ? GlowPalette::death() : GlowPalette::blood();
  const GlowPalette& C = mana ? GlowPalette::manaDrain() : GlowPalette::bloodDrain();
  const double k = mana ? 1 : 0.7;
  if (const double s = clamp01(1 - _age / 0.2); s > 0) {
    b.push(_ox, _oy, 14 * (2 - s), M.colorAt(0.6, 0.35 * s * k));
    b.push(_ox, _oy, 6, C.coreAt(0.3, 0.3 * s * s * k), GlowAtlas::kCore);
    b.pushRing(_ox, _oy, 10 + 12 * (1 - s), C.colorAt(0.3, 0.5 * s * k));
  }
  // Full until 2 s, then down to nothing at kMaxAge: 2.2 s gives 0.5.
  const double f = _age <= 2 ? 1 : clamp01((kMaxAge - _age) / 0.4);
  for (const Wisp& w : _wisps) {
    if (_age < w.delay) continue;
    const GlowPalette& P = w.bright ? C : M;
    // Flickers between 0.2 and 1 at each wisp's own phase, and fades in over 0.15 s after its
    // delay.
    const double o = f * (0.6 + 0.4 * std::sin(w.phase + 11 * t)) * k * clamp01((_age - w.delay) / 0.15);
    b.push(w.x, w.y, 3.4 * w.size, P.colorAt(0.6, 0.2 * o));
    b.pushPixel(P.colorAt(1.0 / 3, 0.95 * o), w.x, w.y);
  }
  if (_lastTarget && _flare > 0) {
    // The stored flare may reach 1.5 but is drawn as 1 at most, so many quick arrivals prolong the
    // full glow by about 0.23 s rather than brighten it.
    const double g = std::min(_flare, 1.0) * k, o = 0.3 * g, x = _lastTarget->x, y = _lastTarget->y;
    b.push(x, y, 16 + 10 * g, M.colorAt(0.6, o));
    b.push(x, y, 7 + 4 * g, C.colorAt(0.3, o));
    b.push(x, y, 3.5, C.coreAt(0.3, 0.25 * g), GlowAtlas::kCore);
    b.pushRing(x, y, 10 + 8 * (1 - g), M.colorAt(0.4, o));
  }
}

}  // namespace vorthune
