/*
 * Plays short bursts that share one life cycle: the constructor rolls the particles in a 16 by 16
 * local box, onMount asks for a bloom glow when the enhanced spawners are there, update ages the
 * burst and moves it with its target, and render draws on the canvas only while no glow is shown.
 * Targets are held weakly, so a burst does not keep its character alive and has to lock the
 * pointer each time it follows it. Particle positions are local to the burst, which is why moving
 * the component carries them all along.
 */
#include "components/game/animation/buff_effects.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/fx_kit.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Rect;

namespace {
// Only a Creature of kind character counts. A null target, another kind of component or a dead
// creature of another kind answers false, because dynamic_cast yields null or the kind differs.
bool buffLocalCharacterDead(const PositionComponent* target) {
  const auto* c = dynamic_cast<const Creature*>(target);
  return c && c->kind() == CreatureKind::character && c->dead();
}
}  // namespace

// The null test has to come first, since the parent is read through the pointer.
bool fxFollowedTargetGone(const PositionComponent* target) {
  return !target || !target->parent() || buffLocalCharacterDead(target);
}

// ---- potion, rune and gem ---------------------------------------------------------------

PotionEffect::PotionEffect(std::shared_ptr<PositionComponent> target, const GlowPalette& palette, Color main,
                           Color highlight, BloomKind bloomKind, bool rainbow)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::heal),
      _target(target),
      _main(main),
      _highlight(highlight),
      _palette(&palette),
      _bloomKind(bloomKind),
      _rainbow(rainbow) {
  // Ten sparks start on a flattened ring and five more rise from a narrow band near the bottom,
  // which makes the 15 reserved here.
  Rng& u = Rng::unseeded();
  _sparks.reserve(15);
  for (int i = 0; i < 10; ++i) {
    // The ring steps by 36 degrees, about 0.63 radians, so a jitter of up to 0.2 varies the
    // spacing without letting neighbours change places.
    const double theta = 2 * M_PI * i / 10 + 0.2 * u.nextDouble();
    const double r = 4.2 + 2.4 * u.nextDouble();
    Spark s{};
    s.x = 8 + std::cos(theta) * r;
    s.y = 8.8 + std::sin(theta) * r * 0.55;
    s.vx = std::cos(theta) * (2 + 3 * u.nextDouble());
    // Canvas y grows downwards, so a negative speed sends the spark up.
    s.vy = -16 - 12 * u.nextDouble();
    s.delay = 0.12 * u.nextDouble();
    s.size = 1.05 + 0.85 * u.nextDouble();
    s.cross = i % 2 == 0;
    _sparks.push_back(s);
  }
  for (int i = 0; i < 5; ++i) {
    Spark s{};
    // These angles are drawn independently, not spaced out; the cosine keeps the start between x
    // 5.6 and 10.4.
    s.x = 8 + std::cos(u.nextDouble() * 2 * M_PI) * 2.4;
    s.y = 9.8;
    s.vx = (u.nextDouble() - 0.5) * 5.5;
    s.vy = -11 - 9 * u.nextDouble();
    s.delay = 0.05 + 0.18 * u.nextDouble();
    s.size = 0.65 + 0.45 * u.nextDouble();
    s.cross = false;
    _sparks.push_back(s);
  }
}

std::shared_ptr<PotionEffect> PotionEffect::health(std::shared_ptr<PositionComponent> target) {
  return std::make_shared<PotionEffect>(std::move(target), GlowPalette::health(), Color(0xFFFF6A7A), Color(0xFFFFE0E6));
}

std::shared_ptr<PotionEffect> PotionEffect::mana(std::shared_ptr<PositionComponent> target) {
  return std::make_shared<PotionEffect>(std::move(target), GlowPalette::mana(), Color(0xFF6AA8FF), Color(0xFFE0F0FF));
}

std::shared_ptr<PotionEffect> PotionEffect::rune(DamageElement element, std::shared_ptr<PositionComponent> target) {
  const GlowPalette& p = GlowPalette::forElement(element);
  // The third palette stop becomes the main colour and the first one the highlight, so a rune
  // burst needs no colours of its own.
  return std::make_shared<PotionEffect>(std::move(target), p, Color(p.stops[2]), Color(p.stops[0]));
}

std::shared_ptr<PotionEffect> PotionEffect::enhanceGem(std::shared_ptr<PositionComponent> target,
                                                       const std::string& gemKind, bool success) {
  // Failure is decided before the gem kind is looked at, so every failed attempt looks alike
  // whatever gem was used.
  if (!success)
    return std::make_shared<PotionEffect>(std::move(target), GlowPalette::forElement(DamageElement::death),
                                          Color(0xFF8A5CB0), Color(0xFFD8C8E8));
  if (gemKind == "god")
    return std::make_shared<PotionEffect>(std::move(target), GlowPalette::gold(), Color(0xFFFFE680), Color(0xFFFFFCE8),
                                          BloomKind::radiant, true);
  if (gemKind == "soul")
    return std::make_shared<PotionEffect>(std::move(target), GlowPalette::azure(), Color(0xFF6AA8FF), Color(0xFFE0F0FF),
                                          BloomKind::radiant);
  // Any gem kind other than the two above ends up with this plain gold look, unknown names
  // included.
  return std::make_shared<PotionEffect>(std::move(target), GlowPalette::gold(), Color(0xFFFFC83C), Color(0xFFFFFCE8),
                                        BloomKind::radiant);
}

std::shared_ptr<PotionEffect> PotionEffect::forKind(const std::string& kind, std::shared_ptr<PositionComponent> target) {
  if (kind == "potion_hp") return health(std::move(target));
  if (kind == "potion_mana") return mana(std::move(target));
  // This exact match must stay ahead of the prefix test below: "enhance_fail" also starts with
  // "enhance_" and would otherwise be shown as the success of a gem called "fail".
  if (kind == "enhance_fail") return enhanceGem(std::move(target), "", false);
  if (kind.rfind("enhance_", 0) == 0) {
    // The prefix is 8 characters long, so "enhance_soul" leaves "soul".
    const std::string gem = kind.substr(8);
    if (gem.empty() || gem == "high_forge") return nullptr;
    return enhanceGem(std::move(target), gem, true);
  }
  if (kind.rfind("rune_", 0) == 0) {
    // The index is cast straight to DamageElement, so the order of these names has to follow the
    // enum's values: "rune_ice" matches index 3 and becomes DamageElement(3). The whole remainder
    // must match, so a longer name such as "rune_icy" falls through to null.
    static const char* const names[] = {"physical", "blood", "fire", "ice", "lightning", "earth", "death"};
    for (int i = 0; i < 7; ++i)
      if (kind.compare(5, std::string::npos, names[i]) == 0) return rune(DamageElement(i), std::move(target));
  }
  return nullptr;
}

// The glow gets the same duration as the canvas burst. Without spawners no glow is requested here
// and render draws the sparks.
void PotionEffect::onMount() {
  _glowEndsItself = true;
  // Direct mount: the gate's value now decides.
  if (GlowSpawners* g = enhanced())
    _glow = g->buffBloom(fxAnchorCentreOf(_target), _bloomKind, *_palette, kDuration, _rainbow);
}

void PotionEffect::update(double dt) {
  // The locked pointer is kept for the whole call, so the target can't be destroyed between the
  // move and the test below. An expired target locks to null, which ends the burst.
  auto target = _target.lock();
  if (target) position = target->position;
  _age += dt;
  if (_age >= kDuration || fxFollowedTargetGone(target.get())) {
    end();
    return;
  }
  // Raising to the power of dt makes the sideways damping independent of the frame rate: two steps
  // of 0.1 s multiply to the same factor as one of 0.2 s. After half a second about 55 percent of
  // the speed is left.
  const double d = std::pow(0.3, dt);
  for (auto& s : _sparks) {
    // A spark waits at its start until its delay is over; render skips it for the same time, so it
    // first appears at its starting place.
    if (_age < s.delay) continue;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    // The upward speed grows with time, so sparks rise faster as they fade.
    s.vy -= 5.5 * dt;
    s.vx *= d;
  }
}

void PotionEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0), f = 1 - t;
  // One paint serves all instances, so the colour has to be set again before each draw.
  static Paint paint;
  const FxVisible visible(canvas);
  paint.color = _main.withOpacity(0.28 * f);
  const double bloom = 7.5 * (0.7 + 0.3 * f);
  if (visible.meetsDisc(8, 8.8, bloom)) canvas.drawCircle({8, 8.8}, bloom, paint);
  const int c = fxByte(200 * f);
  for (const auto& s : _sparks) {
    if (_age < s.delay) continue;
    // Delays stay below 0.23 s against a life of 0.75 s, so the divisor is positive. The spark's
    // own progress fades it on top of the whole burst's fade: with no delay and half the life
    // gone, c is about 100 and the alpha about 0.575 * 100, or 57.
    const double p = std::clamp((_age - s.delay) / (kDuration - s.delay), 0.0, 1.0);
    const int a = fxByte((1 - 0.85 * p) * c);
    // A cross reaches 1.55 sizes out, a dot one.
    if (a <= 7 || !visible.meetsDisc(s.x, s.y, 1.55 * s.size)) continue;
    paint.color = _main.withAlpha(a);
    if (s.cross) {
      // The two bars are 2 * l long, so each arm reaches 1.55 sizes from the centre, the same
      // reach the visibility test uses.
      const double l = 1.55 * s.size;
      canvas.drawRect(Rect::fromCenter({s.x, s.y}, 0.45 * l, 2 * l), paint);
      canvas.drawRect(Rect::fromCenter({s.x, s.y}, 2 * l, 0.45 * l), paint);
      paint.color = _highlight.withAlpha(a);
      canvas.drawCircle({s.x, s.y}, 0.35 * s.size, paint);
    } else {
      canvas.drawCircle({s.x, s.y}, s.size, paint);
      paint.color = _highlight.withAlpha(fxByte(0.8 * a));
      canvas.drawCircle({s.x - 0.25 * s.size, s.y - 0.25 * s.size}, 0.35 * s.size, paint);
    }
  }
}

// ---- haste ------------------------------------------------------------------------------

HasteEffect::HasteEffect(std::shared_ptr<PositionComponent> target, bool strong)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::heal),
      _target(target),
      _strong(strong) {
  // All sparks leave from the centre at evenly spaced angles; only speed, delay and size are
  // random. The strong form has 16 sparks, 22.5 degrees apart, and the other 12, 30 degrees apart.
  Rng& u = Rng::unseeded();
  const int n = strong ? 16 : 12;
  _sparks.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    const double a = double(i) / n * 2 * M_PI;
    Spark s{};
    s.x = 8;
    s.y = 8.8;
    s.vx = std::cos(a) * (18 + 22 * u.nextDouble());
    // The constant -8 lifts the whole spray, so sparks thrown downwards fall more slowly than
    // their opposites rise.
    s.vy = std::sin(a) * (10 + 14 * u.nextDouble()) - 8;
    s.delay = 0.08 * u.nextDouble();
    s.size = 1 + 1.2 * u.nextDouble();
    _sparks.push_back(s);
  }
}

const GlowPalette& HasteEffect::palette() { return GlowPalette::cyan(); }

int HasteEffect::sparkAlpha(double t) { return fxByte(210 * (1 - t)); }
int HasteEffect::discAlpha(double t) { return fxByte(70 * (1 - t)); }

void HasteEffect::onMount() {
  _glowEndsItself = true;
  if (GlowSpawners* g = enhanced())
    _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::speed, palette(), kDuration, false);
}

void HasteEffect::update(double dt) {
  auto target = _target.lock();
  if (target) position = target->position;
  _age += dt;
  if (_age >= kDuration || fxFollowedTargetGone(target.get())) {
    end();
    return;
  }
  // Sideways speed drops to a quarter per second and vertical speed to 0.35, so the spray loses
  // its width first.
  const double kx = std::pow(0.25, dt), ky = std::pow(0.35, dt);
  for (auto& s : _sparks) {
    if (_age < s.delay) continue;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.vx *= kx;
    s.vy *= ky;
  }
}

void HasteEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  static Paint paint;
  paint.style = PaintingStyle::fill;
  paint.color = Color::fromARGB(discAlpha(t), _strong ? 40 : 90, 200, 255);
  canvas.drawCircle({8, 8.8}, 8 * (0.6 + 0.4 * (1 - t)), paint);
  const int e = sparkAlpha(t);
  // The disc is already drawn here, so leaving early drops only the sparks and their lines. With
  // 210 * (1 - t) this happens in about the last 0.02 s.
  if (e <= 7) return;
  static Paint line = Paint::stroke(Color(0), 1.0);
  for (const auto& s : _sparks) {
    if (_age < s.delay) continue;
    paint.color = Color::fromARGB(e, 140, 230, 255);
    canvas.drawCircle({s.x, s.y}, s.size, paint);
    line.color = Color::fromARGB(fxByte(0.45 * e), 180, 240, 255);
    // Each line runs from the burst's centre to the spark, so it grows as the spark flies out.
    canvas.drawLine({8, 8.8}, {s.x, s.y}, line);
  }
}

// ---- great light ------------------------------------------------------------------------

GreatLightEffect::GreatLightEffect(std::shared_ptr<PositionComponent> target)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::heal),
      _target(target) {
  Rng& u = Rng::unseeded();
  for (size_t i = 0; i < _sparks.size(); ++i) {
    // The divisor 14 is the size of the spark array and has to change with it, or the ring would
    // be left open or overlap itself. One step is about 0.45 radians, more than the largest
    // jitter.
    const double theta = 2 * M_PI * double(i) / 14 + 0.2 * u.nextDouble();
    const double r = 3.5 + 4 * u.nextDouble();
    Spark& s = _sparks[i];
    s.x = 8 + std::cos(theta) * r;
    s.y = 8.8 + std::sin(theta) * r * 0.6;
    s.vx = std::cos(theta) * (4 + 6 * u.nextDouble());
    s.vy = -10 - 12 * u.nextDouble();
    s.delay = 0.12 * u.nextDouble();
    s.size = 1 + 1.1 * u.nextDouble();
  }
}

void GreatLightEffect::onMount() {
  _glowEndsItself = true;
  // The glow is gold with the rainbow flag on, while the canvas version below paints violet.
  if (GlowSpawners* g = enhanced())
    _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::radiant, GlowPalette::gold(), kDuration, true);
}

void GreatLightEffect::update(double dt) {
  auto target = _target.lock();
  if (target) position = target->position;
  _age += dt;
  if (_age >= kDuration || fxFollowedTargetGone(target.get())) {
    end();
    return;
  }
  // Same scheme as the potion sparks, with weaker damping and a gentler upward pull.
  const double d = std::pow(0.35, dt);
  for (auto& s : _sparks) {
    if (_age < s.delay) continue;
    s.x += s.vx * dt;
    s.y += s.vy * dt;
    s.vy -= 4 * dt;
    s.vx *= d;
  }
}

void GreatLightEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0), f = 1 - t;
  static Paint paint;
  paint.color = Color::fromARGB(fxByte(90 * f), 170, 130, 255);
  // The disc shrinks from radius 9 to 6.3 while it fades.
  canvas.drawCircle({8, 8.8}, 9 * (0.7 + 0.3 * f), paint);
  const int a = fxByte(220 * f);
  if (a <= 7) return;
  for (const auto& s : _sparks) {
    if (_age < s.delay) continue;
    paint.color = Color::fromARGB(a, 210, 180, 255);
    canvas.drawCircle({s.x, s.y}, s.size, paint);
    paint.color = Color::fromARGB(fxByte(0.85 * a), 255, 245, 255);
    canvas.drawCircle({s.x - 0.2 * s.size, s.y - 0.2 * s.size}, 0.35 * s.size, paint);
  }
}

// ---- cast flourish ----------------------------------------------------------------------

CastFlourishEffect::CastFlourishEffect(std::shared_ptr<PositionComponent> target, BloomKind kind,
                                       const GlowPalette& palette, double duration)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::heal),
      _target(target),
      _palette(&palette),
      _kind(kind),
      _duration(fxSane(duration, 0.05, 10, 0.9)) {}

std::shared_ptr<CastFlourishEffect> CastFlourishEffect::look(std::shared_ptr<PositionComponent> target,
                                                             CastFlourishLook look) {
  // Level-up leaves the switch to reach the shared return at the end, which also gives a value
  // outside the listed cases a valid effect instead of none.
  switch (look) {
    case CastFlourishLook::conjureArrows:
      return std::make_shared<CastFlourishEffect>(std::move(target), BloomKind::arrows, GlowPalette::nature(), 0.8);
    case CastFlourishLook::sharpArrow:
      return std::make_shared<CastFlourishEffect>(std::move(target), BloomKind::arrows, GlowPalette::lavender(), 0.8);
    case CastFlourishLook::conjureMagicWall:
      return std::make_shared<CastFlourishEffect>(std::move(target), BloomKind::gather, GlowPalette::azure());
    case CastFlourishLook::levelUp:
      break;
  }
  return std::make_shared<CastFlourishEffect>(std::move(target), BloomKind::radiant, GlowPalette::gold(), 1.3);
}

void CastFlourishEffect::onMount() {
  _glowEndsItself = true;
  if (GlowSpawners* g = enhanced()) _glow = g->buffBloom(fxAnchorCentreOf(_target), _kind, *_palette, _duration, false);
}

void CastFlourishEffect::update(double dt) {
  // The age is advanced first, so the follow helper judges the new age against the duration.
  _age += dt;
  if (!fxFollowWhileMounted(*this, _target, _age, _duration)) end();
}

void CastFlourishEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double p = std::clamp(_age / _duration, 0.0, 1.0), k = 1 - p;
  static Paint ring = Paint::stroke(Color(0), 1.2);
  ring.color = Color(_palette->stops[2]).withOpacity(0.5 * k);
  // The ring widens from radius 4 to 16 around a point low in the box; at half life it stands at
  // 10.
  canvas.drawCircle({8, 14.8}, 4 + 12 * p, ring);
  static Paint dot;
  dot.color = Color(_palette->stops[1]).withOpacity(k);
  for (int i = 0; i < 6; ++i) {
    // Six dots sit 60 degrees apart, turn by 2 radians over the whole life and move outwards.
    // Their places follow from the progress alone, so the effect stores no particles and update
    // has nothing to move.
    const double a = i * M_PI / 3 + 2 * p;
    canvas.drawCircle({8 + std::cos(a) * (4 + 10 * p), 8.8 + std::sin(a) * (4 + 10 * p) * 0.6}, 1, dot);
  }
}

// ---- perseverance pulse -----------------------------------------------------------------

PerseverancePulseEffect::PerseverancePulseEffect(std::shared_ptr<PositionComponent> target, std::function<bool()> holds)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::perseverance),
      _target(target),
      _holds(std::move(holds)) {
  Rng& u = Rng::unseeded();
  for (size_t i = 0; i < _motes.size(); ++i) {
    const double theta = double(i) / 5 * 2 * M_PI + 0.3 * u.nextDouble();
    // Motes start on a small flattened ring, drift slightly outwards and rise; the fields are
    // filled in the order x, y, vx, vy.
    _motes[i] = {8 + 3 * std::cos(theta), 9.28 + 2 * std::sin(theta), 1.5 * std::cos(theta), -6 - 4 * u.nextDouble()};
  }
}

void PerseverancePulseEffect::onMount() {
  _glowEndsItself = true;
  if (GlowSpawners* g = enhanced())
    _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::rise, GlowPalette::heal(), kDuration, false);
}

void PerseverancePulseEffect::update(double dt) {
  auto target = _target.lock();
  if (target) position = target->position;
  _age += dt;
  // Unlike the other bursts, this test does not look at whether a character is dead; that is left
  // to the holds callback. The callback runs last, only when the target is still mounted, and an
  // empty one is skipped because calling it would throw.
  if (_age >= kDuration || !target || !target->parent() || (_holds && !_holds())) {
    end();
    return;
  }
  for (auto& m : _motes) {
    m.x += m.vx * dt;
    m.y += m.vy * dt;
    m.vy -= 2.5 * dt;
  }
}

void PerseverancePulseEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double p = std::clamp(_age / kDuration, 0.0, 1.0), k = 1 - p;
  static Paint outer = Paint::stroke(Color(0), 1.2), inner = Paint::stroke(Color(0), 0.8), fill;
  outer.color = Color(0xFF78D282).withAlpha(fxByte(28 * k));
  canvas.drawCircle({8, 9.28}, 4 + 9 * p, outer);
  // The inner ring keeps 0.65 of the outer radius, so both spread together.
  inner.color = Color(0xFFD2A06E).withAlpha(fxByte(18 * k));
  canvas.drawCircle({8, 9.28}, 0.65 * (4 + 9 * p), inner);
  fill.color = Color(0xFF64DC78).withAlpha(fxByte(22 * k));
  canvas.drawCircle({8, 9.28}, 5 * (0.85 + 0.15 * k), fill);
  fill.color = Color(0xFFAAFFB9).withAlpha(fxByte(90 * k));
  // All motes share one alpha, so the colour is set once before the loop.
  for (const auto& m : _motes) canvas.drawCircle({m.x, m.y}, 0.9, fill);
}

}  // namespace vorthune
