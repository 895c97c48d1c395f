/*
 * Ages, ends and draws short-lived effects tied to one or two components. Each can be seen in two
 * ways: onMount may start a glow that tracks the components through callbacks, and render draws a
 * canvas version when the glow is not on show. update advances _age first, then ends the effect
 * once its time is up or its components are gone. Components are held weakly and locked anew at
 * each use. The Paint and Path objects are function statics shared by all instances, so a draw
 * must set every value it relies on.
 */
#include "components/game/animation/channel_effects.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/fx_kit.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"

namespace vorthune {

using engine::e2d::Anchor;
using engine::e2d::PositionComponent;
using engine::e2d::Vector2;
using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::PaintingStyle;
using engine::gfx::Path;

namespace {
// A colour constant drawn at an opacity in place of its own alpha.
Color channelAt(uint32_t argb, double opacity) { return Color(argb).withOpacity(std::clamp(opacity, 0.0, 1.0)); }

// Built on first use. selfChannel fills it and clearTableEntry empties it, both under slot 0.
FxSideTable<DenyDeathChannelEffect>& denyDeathChannels() {
  static FxSideTable<DenyDeathChannelEffect> table;  // "deny_death_channel" per component
  return table;
}

// A component that is no Creature stands by being mounted alone; a creature also needs hit points
// above 0. Null, as from an expired weak pointer, counts as fallen.
bool channelComponentStands(const PositionComponent* c) {
  if (!c || !c->isMounted()) return false;
  const auto* creature = dynamic_cast<const Creature*>(c);
  return !creature || (!creature->dead() && creature->hitPoints > 0);
}

// The quadratic stream from `a` to `b`, bowed 10 px upward and swaying.
void channelStream(Canvas& canvas, Vector2 a, Vector2 b, double age, const ChannelStreamLook& look,
                   const std::array<std::pair<double, double>, 10>& motes) {
  // This is the control point, not a point on the curve. At the middle the curve is 0.25a + 0.5k +
  // 0.25b, so the 10 px lift raises the curve itself by 5 px and the 6 px sway moves it by 3 px.
  const Vector2 k{(a.x + b.x) / 2 + 6 * std::sin(3 * age), (a.y + b.y) / 2 - 10};
  static Path path;
  static Paint stroke = Paint::stroke(Color(0), 1.4), fill;
  const FxVisible visible(canvas);
  // The curve keeps inside the box of its three points.
  if (visible.meetsBoxOf({{a.x, a.y}, {k.x, k.y}, {b.x, b.y}}, stroke.strokeWidth)) {
    path.reset();
    path.moveTo(a.x, a.y);
    path.quadraticBezierTo(k.x, k.y, b.x, b.y);
    stroke.color = Color(look.curve);
    canvas.drawPath(path, stroke);
  }
  for (const auto& [t, phase] : motes) {
    const double u = 1 - t;
    // The same quadratic as the path above, so the motes ride exactly on the drawn curve: progress
    // 0 lies at `a` and 1 at `b`, which makes the stream flow from `a` to `b`.
    const Vector2 p{u * u * a.x + 2 * u * t * k.x + t * t * b.x, u * u * a.y + 2 * u * t * k.y + t * t * b.y};
    // The radius pulses between 1.51 and 2.5 px; the phase keeps the motes from pulsing together.
    const double r = 1.4 + 1.1 * (0.55 + 0.45 * std::sin(8 * (age + phase)));
    // The halo is the widest of the three discs, and the offset highlight stays within the core,
    // so one test covers them all.
    if (!visible.meetsDisc(p.x, p.y, 1.8 * r)) continue;
    fill.color = Color(look.halo);
    canvas.drawCircle({p.x, p.y}, 1.8 * r, fill);
    fill.color = Color(look.core);
    canvas.drawCircle({p.x, p.y}, r, fill);
    fill.color = Color(look.highlight);
    canvas.drawCircle({p.x - 0.25 * r, p.y - 0.25 * r}, 0.35 * r, fill);
  }
  fill.color = Color(look.sourceGlow);
  // The glows breathe between 3.8 and 6.2 px at the source and 3 and 5 px at the destination, one
  // radian apart.
  const double source = 5 + 1.2 * std::sin(6 * age), destination = 4 + std::sin(6 * age + 1);
  if (visible.meetsDisc(a.x, a.y, source)) canvas.drawCircle({a.x, a.y}, source, fill);
  fill.color = Color(look.destinationGlow);
  if (visible.meetsDisc(b.x, b.y, destination)) canvas.drawCircle({b.x, b.y}, destination, fill);
}
}  // namespace

std::optional<double> relayedChannelSeconds(double seconds, double cap) {
  // NaN would slip through the comparison with 0, hence the finite test. An infinite length is
  // refused, not capped, while 45 s comes out as 30 s under the default cap.
  if (!std::isfinite(seconds) || seconds <= 0) return std::nullopt;
  return std::min(seconds, cap);
}

// ---- activation -------------------------------------------------------------------------

DenyDeathActivateEffect::DenyDeathActivateEffect(std::shared_ptr<PositionComponent> target)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::denyDeathActivate),
      _target(target) {
  Rng& u = Rng::unseeded();
  for (size_t i = 0; i < _sparks.size(); ++i) {
    Spark& s = _sparks[i];
    // Sixteen sparks sit 0.39 rad apart. The jitter stays below 0.25 rad, so no spark overtakes
    // its neighbour and the ring has no large gap. The divisor 16 has to match the array size.
    s.angle = double(i) / 16 * 2 * M_PI + 0.25 * u.nextDouble();
    s.speed = 22 + 28 * u.nextDouble();
    s.delay = 0.08 * u.nextDouble();
    s.size = 1 + 1.2 * u.nextDouble();
  }
}

void DenyDeathActivateEffect::onMount() {
  // The bloom is given its own duration, so onRemove must drop the handle without stopping it.
  _glowEndsItself = true;
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::rise, GlowPalette::gold(), kDuration, false);
  });
}

void DenyDeathActivateEffect::update(double dt) {
  _age += dt;
  if (!fxFollowWhileMounted(*this, _target, _age, kDuration)) end();
}

void DenyDeathActivateEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  // t runs from 0 to 1 over the effect's life and d is what remains, used below as the fading
  // opacity.
  const double t = std::clamp(_age / kDuration, 0.0, 1.0), d = 1 - t;
  const Vector2 c{8, 8.8};
  static Paint fill, stroke = Paint::stroke(Color(0), 2.2);
  static Path chevron;
  // Grows from 5.6 to 14.4 px, so the ring ends well outside the effect's 16 px box.
  const double r = (0.35 + 0.55 * t) * 16;
  // The chevron below narrows this shared stroke to 1.6, so the width has to be set again at every
  // call.
  stroke.strokeWidth = 2.2;
  stroke.color = channelAt(0x55A050B8, 0.45 * d);
  canvas.drawCircle({c.x, c.y}, r, stroke);
  fill.color = channelAt(0x88E070C8, 0.35 * d);
  canvas.drawCircle({c.x, c.y}, 0.62 * r, fill);
  fill.color = channelAt(0xCCF0D0FF, d);
  canvas.drawRRect(engine::gfx::RRect::fromRectXY(engine::gfx::Rect::fromCenter({c.x, c.y - 2}, 4, 7), 2, 2), fill);
  chevron.reset();
  chevron.moveTo(c.x - 5, c.y + 1);
  chevron.lineTo(c.x, c.y - 4);
  chevron.lineTo(c.x + 5, c.y + 1);
  stroke.strokeWidth = 1.6;
  stroke.color = channelAt(0xAAE080D0, d);
  canvas.drawPath(chevron, stroke);
  for (const auto& s : _sparks) {
    const double e = _age - s.delay;
    if (e < 0) continue;
    // Each spark runs on its own clock but ends with the effect. With a delay of 0.05 s, an age of
    // 0.55 s gives e = 0.5 and q = 0.5 / 1.0 = 0.5.
    const double q = e / (kDuration - s.delay);
    if (q > 1) continue;
    // The last factor slows the spark as it ages: at speed 40 with e and q both 0.5 it has gone 40
    // * 0.5 * 0.825 = 16.5 px.
    const double dist = s.speed * e * (1 - 0.35 * q);
    // The vertical share is flattened to 0.55 and the whole burst drifts up 10 px over a spark's
    // life.
    const Vector2 p{c.x + std::cos(s.angle) * dist, c.y + 0.55 * std::sin(s.angle) * dist - 10 * q};
    const double z = s.size * (1 - 0.5 * q);
    fill.color = channelAt(0x446050A0, d);
    canvas.drawCircle({p.x, p.y}, 1.6 * z, fill);
    fill.color = channelAt(0xEEB880E8, d);
    canvas.drawCircle({p.x, p.y}, z, fill);
  }
}

// ---- proc -------------------------------------------------------------------------------

DenyDeathProcEffect::DenyDeathProcEffect(std::shared_ptr<PositionComponent> target)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, Anchor::topLeft(), fx_priority::denyDeathProc),
      _target(target) {}

void DenyDeathProcEffect::onMount() {
  // As with the activation, the bloom runs out by itself and outlasts a removal of this component.
  _glowEndsItself = true;
  mountGated([&] {
    if (GlowSpawners* g = enhanced())
      _glow = g->buffBloom(fxAnchorCentreOf(_target), BloomKind::radiant, GlowPalette::gold(), kDuration, false);
  });
}

void DenyDeathProcEffect::update(double dt) {
  _age += dt;
  if (!fxFollowWhileMounted(*this, _target, _age, kDuration)) end();
}

void DenyDeathProcEffect::render(Canvas& canvas) {
  if (glowShown()) return;
  const double t = std::clamp(_age / kDuration, 0.0, 1.0);
  static Paint fill, stroke = Paint::stroke(Color(0), 2.0);
  // The flash spreads from 6.4 to 20.8 px while both its discs fade to nothing.
  const double r = (0.4 + 0.9 * t) * 16;
  fill.color = channelAt(0x55E070C8, 0.5 * (1 - t));
  canvas.drawCircle({8, 8}, r, fill);
  fill.color = channelAt(0x88FFFFFF, 0.35 * (1 - t));
  canvas.drawCircle({8, 8}, 0.55 * r, fill);
  // Half the width of the cross, from 5 to 9 px; at the end its arms reach from -1 to 17, just
  // past the box.
  const double k = 5 + 4 * t;
  stroke.color = channelAt(0xCCFF6090, 1 - t);
  canvas.drawLine({8 - k, 8 - k}, {8 + k, 8 + k}, stroke);
  canvas.drawLine({8 + k, 8 - k}, {8 - k, 8 + k}, stroke);
}

// ---- ward channel -----------------------------------------------------------------------

DenyDeathChannelEffect::DenyDeathChannelEffect(std::shared_ptr<PositionComponent> target,
                                               std::optional<double> remoteSeconds)
    : ClassicEffect({0, 0}, {0, 0}, Anchor::topLeft(), fx_priority::channel), _target(target), _key(target.get()) {
  // Without a length the optional stays empty, _alive answers false and the first update ends the
  // effect.
  if (remoteSeconds) _remoteSeconds = fxSane(*remoteSeconds, 0, kMaxRelayedChannelSeconds, 0);
  Rng& u = Rng::unseeded();
  for (auto& m : _motes) {
    // Random starting progress spreads the motes along their way, so they do not reach the centre
    // in one wave.
    m.angle = 2 * M_PI * u.nextDouble();
    m.progress = u.nextDouble();
    m.pace = u.nextDouble();
    m.scale = 0.72 + 0.28 * u.nextDouble();
  }
}

std::shared_ptr<DenyDeathChannelEffect> DenyDeathChannelEffect::selfChannel(
    const FxAdd& add, const std::shared_ptr<PositionComponent>& target, double seconds) {
  if (!target) return nullptr;
  // The old channel goes before the length is looked at, so a call with 0 s serves as a plain
  // stop.
  if (auto running = denyDeathChannels().find(*target, 0)) {
    denyDeathChannels().eraseIf(target.get(), 0, running.get());
    // A removal may reach onRemove only after the new channel is in the table. clearTableEntry
    // therefore passes `this`, so that the late clean-up of the old effect leaves the new entry
    // alone.
    if (running->parent() && !running->isRemoving()) running->removeFromParent();
  }
  const auto s = relayedChannelSeconds(seconds);
  if (!s) return nullptr;
  auto e = std::make_shared<DenyDeathChannelEffect>(target, *s);
  denyDeathChannels().put(*target, 0, e);
  // Without `add` the effect is still registered and returned, but nothing has mounted it yet.
  if (add) add(e);
  return e;
}

double DenyDeathChannelEffect::_channelProgress() const {
  // Guards the division: an absent or zero length reads as progress 0. Otherwise 2.5 s of 10 s
  // gives 0.25.
  if (!_remoteSeconds || *_remoteSeconds <= 0) return 0;
  return std::clamp(_age / *_remoteSeconds, 0.0, 1.0);
}

// Asked by update, render and the glow. Mounting and time decide here, not the target's hit
// points; the strict comparison means a length of 0 s is never alive.
bool DenyDeathChannelEffect::_alive() const {
  auto t = _target.lock();
  if (!t || !t->isMounted()) return false;
  return _remoteSeconds && _age < *_remoteSeconds;
}

void DenyDeathChannelEffect::onMount() {
  // Direct: the gate's value now decides.
  if (GlowSpawners* g = enhanced()) {
    // The glow's callbacks hold the effect weakly: a strong capture would form a cycle, as the
    // effect owns the glow handle. Once the effect is gone they answer false and 0. weak_from_this
    // needs an owning shared_ptr, so this cannot move into the constructor.
    std::weak_ptr<engine::e2d::Component> self = weak_from_this();
    _glow = g->wardChannel(
        [self] {
          auto s = self.lock();
          return s && static_cast<const DenyDeathChannelEffect&>(*s)._alive();
        },
        fxAnchorCentreOf(_target),
        [self] {
          auto s = self.lock();
          return s ? static_cast<const DenyDeathChannelEffect&>(*s)._channelProgress() : 0.0;
        });
  }
}

// _key is the target's bare address, kept because the weak target may have expired by now. It
// serves as a key and is not dereferenced.
void DenyDeathChannelEffect::clearTableEntry() { denyDeathChannels().eraseIf(_key, 0, this); }

void DenyDeathChannelEffect::update(double dt) {
  _age += dt;
  if (!_alive()) {
    end();
    return;
  }
  const double p = _channelProgress();
  for (auto& m : _motes) {
    // Motes quicken as the channel fills: from 0.42 of the way per second at the start with pace 0
    // to 1.02 at the end with pace 1.
    m.progress += (0.42 + 0.35 * p + 0.25 * m.pace) * dt;
    if (m.progress >= 1) {
      // Subtracting 1 keeps the overshoot, so 1.03 restarts at 0.03 and the flow stays even. One
      // subtraction is enough while a frame adds less than 1.
      m.progress -= 1;
      m.pace = Rng::unseeded().nextDouble();
      // Turns the mote by about 20 degrees, so its next trip starts from another spot on the rim.
      m.angle += 0.35;
    }
  }
}

void DenyDeathChannelEffect::render(Canvas& canvas) {
  // Liveness is asked again because the target may have been unmounted since the last update.
  if (_glow || !_alive()) return;
  const auto centre = fxAnchorCentre(_target.lock().get());
  if (!centre) return;
  const Vector2 x = *centre;
  const double p = _channelProgress(), b = 0.5 + 0.5 * std::sin(5 * _age);
  static Path path;
  static Paint stroke = Paint::stroke(Color(0), 1), fill;
  for (int i = 0; i < 6; ++i) {
    // Six strands 60 degrees apart turn slowly on an ellipse 9.92 px wide and 0.55 times as high,
    // measured from the centre.
    const double a = 0.7 * _age + i * M_PI / 3;
    const Vector2 s{x.x + 9.92 * std::cos(a), x.y + 5.456 * std::sin(a)};
    path.reset();
    path.moveTo(s.x, s.y);
    path.quadraticBezierTo((s.x + x.x) / 2 + 5 * std::sin(4 * _age + i), (s.y + x.y) / 2 - 8, x.x, x.y);
    stroke.strokeWidth = 1.1 + 0.5 * p;
    stroke.color = Color(glow_palette::lerpArgb(0x33406090, 0x668050A8, p));
    canvas.drawPath(path, stroke);
  }
  // The ring tightens as the channel fills: at the peak of the pulse from about 10.4 px down to
  // 8.2 px.
  const double r = 9.92 * (1.05 - 0.22 * p) * (0.92 + 0.08 * b);
  stroke.strokeWidth = 1.6;
  stroke.color = Color(0x338060A8);
  canvas.drawCircle({x.x, x.y + 2}, r, stroke);
  stroke.strokeWidth = 1.0;
  stroke.color = Color(glow_palette::lerpArgb(0x22A060B0, 0x55D070C8, p));
  canvas.drawCircle({x.x, x.y + 2}, 0.78 * r, stroke);
  for (const auto& m : _motes) {
    const double h = m.progress;
    const Vector2 bp{x.x + 9.92 * m.scale * std::cos(m.angle), x.y + 5.456 * m.scale * std::sin(m.angle)};
    // The mote moves from its rim point to the centre as h goes from 0 to 1. The sideways wobble
    // shrinks with 1 - h, so it lands exactly on the centre.
    const Vector2 pp{bp.x + (x.x - bp.x) * h + 3 * (1 - h) * std::sin(6 * _age + 9 * m.pace), bp.y + (x.y - bp.y) * h};
    const double z = 1.2 + 0.8 * (1 - h) + 0.4 * b;
    fill.color = Color(0x446050A0);
    canvas.drawCircle({pp.x, pp.y}, 1.7 * z, fill);
    fill.color = Color(0xEEC080D8);
    canvas.drawCircle({pp.x, pp.y}, z, fill);
    fill.color = Color(0xCCFFE8FF);
    canvas.drawCircle({pp.x - 0.2 * z, pp.y - 0.25 * z}, 0.35 * z, fill);
  }
  fill.color = Color(glow_palette::lerpArgb(0x33406090, 0x77C060C8, p));
  // Drawn last, so the growing core (6 to 11 px, plus up to 1.5 of pulse) covers the motes as they
  // arrive.
  canvas.drawCircle({x.x, x.y}, 6 + 5 * p + 1.5 * b, fill);
}

// ---- life drain -------------------------------------------------------------------------

LifeDrainEffect::LifeDrainEffect(std::shared_ptr<PositionComponent> caster, std::shared_ptr<PositionComponent> victim,
                                 bool consumeSoul, std::optional<double> remoteSeconds, std::function<bool()> localRuns)
    : ClassicEffect({0, 0}, {0, 0}, Anchor::topLeft(), fx_priority::channel),
      _caster(caster),
      _victim(victim),
      _consumeSoul(consumeSoul),
      _localRuns(std::move(localRuns)) {
  if (remoteSeconds) _remoteSeconds = fxSane(*remoteSeconds, 0, kMaxRelayedChannelSeconds, 0);
  Rng& u = Rng::unseeded();
  for (auto& m : _motes) {
    m.progress = u.nextDouble();
    m.speed = u.nextDouble();
  }
}

// Both modes need a mounted caster and a standing victim. After that a relayed length decides
// alone, even one of 0 s; without one the caster must be a living character and the starter must
// still confirm.
bool LifeDrainEffect::_alive() const {
  auto c = _caster.lock();
  if (!c || !c->isMounted() || !channelComponentStands(_victim.lock().get())) return false;
  if (_remoteSeconds) return _age < *_remoteSeconds;
  const auto* local = dynamic_cast<const Creature*>(c.get());
  if (!local || local->kind() != CreatureKind::character || local->dead()) return false;
  // An empty `localRuns` counts as stopped, so a local channel made without one ends at its first
  // update.
  return _localRuns && _localRuns();
}

void LifeDrainEffect::onMount() {
  // Made whenever a lighting layer exists: the channel picks glow or canvas
  // every frame.
  GlowSpawners* port = glowPort();
  if (!port || !port->lightingLayerExists() || UnclippedFxGate::value()) return;
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  _glow = port->channel(
      [self] {
        auto s = self.lock();
        return s && static_cast<const LifeDrainEffect&>(*s)._alive();
      },
      fxAnchorCentreOf(_victim),
      GlowPalette::forElement(_consumeSoul ? DamageElement::death : DamageElement::blood), fxAnchorCentreOf(_caster));
}

void LifeDrainEffect::update(double dt) {
  _age += dt;
  if (!_alive()) {
    end();
    return;
  }
  for (auto& m : _motes) {
    // A trip from victim to caster takes between 1.1 and 1.8 s, depending on the mote's speed.
    m.progress += (0.55 + 0.35 * m.speed) * dt;
    if (m.progress >= 1) {
      m.progress -= 1;
      m.speed = Rng::unseeded().nextDouble();
    }
  }
}

void LifeDrainEffect::render(Canvas& canvas) {
  if (!_alive()) return;
  GlowSpawners* port = glowPort();
  // Holding _glow is no sign that the glow is on show here, since onMount makes it whenever the
  // layer exists. The current mode is asked instead.
  if (port && port->enhancedActive()) return;
  const auto v = fxAnchorCentre(_victim.lock().get());
  const auto c = fxAnchorCentre(_caster.lock().get());
  if (!v || !c) return;
  static const ChannelStreamLook drain{0x55C03040, 0x44FF4058, 0xEEFF6A7A, 0xCCFFE0E6, 0x55FF3048, 0x44FF7080};
  static const ChannelStreamLook soul{0x556A1B9A, 0x446A1B9A, 0xEECE93D8, 0xCCFFE0E6, 0x556A1B9A, 0x446A1B9A};
  std::array<std::pair<double, double>, 10> motes;
  for (size_t i = 0; i < motes.size(); ++i) motes[i] = {_motes[i].progress, _motes[i].speed};
  // Victim first, caster second: the motes flow towards the one who drains. Each mote's speed
  // doubles as its pulse phase.
  channelStream(canvas, *v, *c, _age, _consumeSoul ? soul : drain, motes);
}

// ---- revive -----------------------------------------------------------------------------

ReviveChannelEffect::ReviveChannelEffect(std::shared_ptr<PositionComponent> reviver,
                                         std::shared_ptr<PositionComponent> victim, std::optional<double> remoteSeconds,
                                         std::function<bool()> localRuns)
    : ClassicEffect({0, 0}, {0, 0}, Anchor::topLeft(), fx_priority::channel),
      _reviver(reviver),
      _victim(victim),
      _localRuns(std::move(localRuns)) {
  if (remoteSeconds) _remoteSeconds = fxSane(*remoteSeconds, 0, kMaxRelayedChannelSeconds, 0);
  Rng& u = Rng::unseeded();
  for (auto& m : _motes) {
    m.progress = u.nextDouble();
    m.jitter = u.nextDouble();
  }
}

bool ReviveChannelEffect::_alive() const {
  auto r = _reviver.lock(), v = _victim.lock();
  // The victim needs to be mounted but not standing: a hit point test like the drain's would end
  // the stream at once on a fallen player.
  if (!r || !r->isMounted() || !v || !v->isMounted()) return false;
  if (_remoteSeconds) return _age < *_remoteSeconds;
  const auto* local = dynamic_cast<const Creature*>(r.get());
  if (!local || local->kind() != CreatureKind::character || local->dead() || !dynamic_cast<const Creature*>(v.get()))
    return false;
  return _localRuns && _localRuns();
}

void ReviveChannelEffect::onMount() {
  // Glow or canvas is settled here, at mounting: while the handle is held, render draws nothing.
  if (GlowSpawners* g = enhanced()) {
    std::weak_ptr<engine::e2d::Component> self = weak_from_this();
    _glow = g->revive(
        [self] {
          auto s = self.lock();
          return s && static_cast<const ReviveChannelEffect&>(*s)._alive();
        },
        fxAnchorCentreOf(_reviver), fxAnchorCentreOf(_victim));
  }
}

void ReviveChannelEffect::update(double dt) {
  _age += dt;
  if (!_alive()) {
    end();
    return;
  }
  for (auto& m : _motes) {
    m.progress += (0.55 + 0.35 * m.jitter) * dt;
    if (m.progress >= 1) {
      m.progress -= 1;
      m.jitter = Rng::unseeded().nextDouble();
    }
  }
}

void ReviveChannelEffect::render(Canvas& canvas) {
  if (_glow || !_alive()) return;
  const auto a = fxAnchorCentre(_reviver.lock().get());
  const auto b = fxAnchorCentre(_victim.lock().get());
  if (!a || !b) return;
  static const ChannelStreamLook look{0x553060A0, 0x4450A8FF, 0xEE6AB8FF, 0xCCD8F4FF, 0x5540A0FF, 0x4480D0FF};
  std::array<std::pair<double, double>, 10> motes;
  for (size_t i = 0; i < motes.size(); ++i) motes[i] = {_motes[i].progress, _motes[i].jitter};
  // Runs from the reviver to the victim, the caster's side being the source here, opposite to the
  // drain.
  channelStream(canvas, *a, *b, _age, look, motes);
}

}  // namespace vorthune
