/*
 * Keeps three kinds of lasting creature effects: status marks, orbit auras and bleeding drops.
 * Each ensure function looks in its own static side table, refreshing or leaving the current
 * effect or making a new one. On mount an effect asks for a glow; without one, render draws the
 * same condition on the canvas. Every update follows the target and calls end once the condition
 * is over, and clearTableEntry gives the table slot back.
 */
#include "components/game/animation/status_marks.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/animation/fx_kit.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::e2d::PositionComponent;
using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;

namespace {
FxSideTable<StatusMarkEffect>& statusMarks() {
  static FxSideTable<StatusMarkEffect> t;
  return t;
}
FxSideTable<OrbitAuraEffect>& orbitAuras() {
  static FxSideTable<OrbitAuraEffect> t;
  return t;
}
FxSideTable<BleedingAuraEffect>& bleedingAuras() {
  static FxSideTable<BleedingAuraEffect> t;
  return t;
}
bool markCreatureStands(const Creature* c) { return c && c->isMounted() && !c->dead() && c->hitPoints > 0; }
// Rounds first and clamps after, so 127.5 becomes 128, 300 becomes 255 and a negative value 0.
int markAlpha(double v) { return int(std::clamp<long>(std::lround(v), 0, 255)); }

Paint& additivePaint() {
  // One paint shared by all orb drawing: set its colour before each draw, as it still holds the
  // last one. The plus mode adds colours, so overlapping orbs brighten.
  static Paint p = [] {
    Paint q;
    q.blendMode = engine::gfx::BlendMode::plus;
    return q;
  }();
  return p;
}

// Draws three samples per orb, n from 2 down to 0, each as a wide halo under a small core. A
// sample alpha of 0.5 gives the core 128, and with haloAlpha 0.4 the halo gets 51.
template <class Plan>
void drawOrbs(engine::gfx::Canvas& canvas, const Plan& plan, double t, double haloAlpha, bool skipFaint) {
  OrbSample s;
  Paint& p = additivePaint();
  const FxVisible visible(canvas);
  for (int64_t i = 0; i < plan.orbsFor(3); ++i)
    for (int64_t n = 2; n >= 0; --n) {
      plan.sample(i, n, s, t);
      if (skipFaint && s.alpha <= 0.01) continue;
      // Tests the halo's radius, the larger of the two, so an orb whose core is out of view still
      // shows its halo at the edge. The 8 moves the sample from the middle of the 16 x 16 box to
      // local units.
      if (!visible.meetsDisc(s.x + 8, s.y + 8, s.size * 1.3)) continue;
      const int a = markAlpha(s.alpha * 255);
      const Color c(s.color);
      p.color = c.withAlpha(markAlpha(a * haloAlpha));
      canvas.drawCircle({s.x + 8, s.y + 8}, s.size * 1.3, p);
      p.color = c.withAlpha(a);
      canvas.drawCircle({s.x + 8, s.y + 8}, s.size * 0.5, p);
    }
}
}  // namespace

// Multiplying by an odd number modulo 2^64 is one to one, so different serials keep different
// identities.
uint64_t fxCreatureIdentity(const Creature& c) { return c.fxSerial * 0x9E3779B97F4A7C15ull; }

// ---- status mark ------------------------------------------------------------------------

StatusMarkEffect::StatusMarkEffect(std::shared_ptr<Creature> creature, StatusMarkStyle style, std::function<bool()> alive,
                                   std::optional<double> duration, std::optional<int64_t> floorId,
                                   ViewedFloor viewedFloor)
    : ClassicEffect(creature ? creature->position : Vector2{}, {16, 16}, engine::e2d::Anchor::topLeft(),
                    fx_priority::statusMark),
      _creature(creature),
      _key(creature.get()),
      _style(style),
      _aliveCallback(std::move(alive)),
      _duration(duration ? std::optional<double>(fxSane(*duration, 0, 3600, 0)) : std::nullopt),
      _floorId(floorId),
      _viewedFloor(std::move(viewedFloor)),
      _plan(style) {}

std::shared_ptr<StatusMarkEffect> StatusMarkEffect::ensure(const FxAdd& add, std::function<bool()> alive,
                                                           std::optional<double> duration,
                                                           std::optional<int64_t> floorId,
                                                           const std::shared_ptr<Creature>& creature,
                                                           StatusMarkStyle style, ViewedFloor viewedFloor) {
  if (!creature) return nullptr;
  // The style is part of the key, so one creature can carry marks of several styles. A refresh
  // passes on the duration alone: the current mark keeps its first alive callback, floor and
  // viewedFloor.
  return fxEnsure(
      statusMarks(), *creature, int(style), add,
      [&] {
        return std::make_shared<StatusMarkEffect>(creature, style, std::move(alive), duration, floorId,
                                                  std::move(viewedFloor));
      },
      [&](StatusMarkEffect& e) { e.refresh(duration); });
}

// Restarts the age but not _clock, which render uses, so the orbs go on circling without a jump
// when the condition is renewed.
void StatusMarkEffect::refresh(std::optional<double> duration) {
  _duration = duration ? std::optional<double>(fxSane(*duration, 0, 3600, 0)) : std::nullopt;
  _age = 0;
}

std::optional<Vector2> StatusMarkEffect::_center() const {
  auto c = _creature.lock();
  return fxAnchorCentre(c.get());
}

// Hides the mark just when both floors are known and differ. A missing callback, an unknown viewed
// floor or a mark without a floor all count as being on view.
bool StatusMarkEffect::_onViewedFloor() const {
  if (!_viewedFloor) return true;
  const auto viewed = _viewedFloor();
  if (!viewed) return true;
  return !(_floorId && *_floorId != *viewed);
}

// A timed mark goes by its age and ignores the callback: with a duration of 4 it ends at the first
// update where _age reaches 4. An untimed mark needs the callback, and without one it ends at its
// first update.
bool StatusMarkEffect::_alive() const {
  if (_duration && _age >= *_duration) return false;
  auto c = _creature.lock();
  if (!markCreatureStands(c.get())) return false;
  if (_duration) return true;
  return _aliveCallback && _aliveCallback();
}

void StatusMarkEffect::onMount() {
  if (_unclipped || !_onViewedFloor()) return;
  GlowSpawners* g = enhanced();
  if (!g) return;
  // Weak, because this effect holds the glow: a strong pointer inside the glow's callbacks would
  // tie the two together and neither would be freed.
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  auto alive = [self] {
    auto s = self.lock();
    return s && s->isMounted() && static_cast<const StatusMarkEffect&>(*s)._alive();
  };
  auto anchor = [self]() -> std::optional<Vector2> {
    auto s = self.lock();
    return s ? static_cast<const StatusMarkEffect&>(*s)._center() : std::nullopt;
  };
  _glow = g->statusMark(alive, anchor, _style);
}

void StatusMarkEffect::update(double dt) {
  _clock += dt;
  _age += dt;
  if (auto c = _creature.lock()) position = c->position;
  // Asked every frame, since the viewed floor can change while the mark runs; the glow is hidden
  // rather than stopped, so it can come back.
  if (_glow) _glow->setShown(_onViewedFloor());
  if (!_alive()) end();
}

void StatusMarkEffect::render(engine::gfx::Canvas& canvas) {
  if (_glow || !_alive() || !_onViewedFloor()) return;
  drawOrbs(canvas, _plan, _clock, 0.4, true);
}

void StatusMarkEffect::clearTableEntry() { statusMarks().eraseIf(_key, int(_style), this); }

// ---- orbit aura -------------------------------------------------------------------------

OrbitAuraEffect::OrbitAuraEffect(std::function<bool()> alive, std::shared_ptr<PositionComponent> target,
                                 std::function<double()> strength, OrbitAuraStyle style)
    : ClassicEffect(target ? target->position : Vector2{}, {16, 16}, engine::e2d::Anchor::topLeft(),
                    fx_priority::orbitAura),
      _aliveCallback(std::move(alive)),
      _target(target),
      _key(target.get()),
      _strength(std::move(strength)),
      _style(style),
      _plan(style) {}

std::shared_ptr<OrbitAuraEffect> OrbitAuraEffect::ensure(const FxAdd& add, std::function<bool()> alive,
                                                         const std::shared_ptr<PositionComponent>& component,
                                                         OrbitAuraStyle style, std::function<double()> strength) {
  if (!component) return nullptr;
  return fxEnsure(
      orbitAuras(), *component, int(style), add,
      [&] { return std::make_shared<OrbitAuraEffect>(std::move(alive), component, std::move(strength), style); },
      [](OrbitAuraEffect&) {});
}

// The target may be any component; the hit point checks apply when it is a Creature. An empty
// callback ends the aura at its first update.
bool OrbitAuraEffect::_alive() const {
  auto t = _target.lock();
  if (!t || !t->isMounted()) return false;
  if (const auto* c = dynamic_cast<const Creature*>(t.get()); c && !markCreatureStands(c)) return false;
  return _aliveCallback && _aliveCallback();
}

void OrbitAuraEffect::onMount() {
  GlowSpawners* g = enhanced();
  if (!g) return;
  std::weak_ptr<engine::e2d::Component> self = weak_from_this();
  auto alive = [self] {
    auto s = self.lock();
    return s && static_cast<const OrbitAuraEffect&>(*s)._alive();
  };
  // The strength goes to the glow alone; the canvas orbs in render do not use it.
  _glow = g->orbitAura(alive, fxAnchorCentreOf(_target), _plan.orbCount(), _style, _strength);
}

void OrbitAuraEffect::update(double dt) {
  _age += dt;
  if (auto t = _target.lock()) position = t->position;
  if (!_alive()) end();
}

void OrbitAuraEffect::render(engine::gfx::Canvas& canvas) {
  if (_glow || !_alive()) return;
  // The age can serve as the clock here because, unlike a status mark, an aura is not refreshed.
  drawOrbs(canvas, _plan, _age, 0.45, false);
}

void OrbitAuraEffect::clearTableEntry() { orbitAuras().eraseIf(_key, int(_style), this); }

// ---- bleeding aura ----------------------------------------------------------------------

std::array<BleedingAuraEffect::Drop, 6> BleedingAuraEffect::rollDrops(uint64_t identity) {
  Rng rng(identity ^ 0xB1EEDull);
  std::array<Drop, 6> drops{};
  for (auto& d : drops) {
    d.offsetX = (rng.nextDouble() - 0.5) * 10;
    d.offsetY = rng.nextDouble() * 8;
    d.speed = rng.nextDouble() * 8 + 10;
    d.phase = rng.nextDouble();
  }
  return drops;
}

BleedingAuraEffect::BleedingAuraEffect(std::shared_ptr<Creature> creature, double seconds)
    : ClassicEffect(creature ? creature->position : Vector2{}, {16, 16}, engine::e2d::Anchor::topLeft(),
                    fx_priority::bleedingAura),
      _creature(creature),
      _key(creature.get()),
      _duration(fxSane(seconds, 0, 3600, 0)),
      _drops(rollDrops(creature ? fxCreatureIdentity(*creature) : 0)) {}

std::shared_ptr<BleedingAuraEffect> BleedingAuraEffect::ensure(const FxAdd& add, const std::shared_ptr<Creature>& creature,
                                                               double seconds) {
  if (!creature) return nullptr;
  return fxEnsure(
      bleedingAuras(), *creature, 0, add, [&] { return std::make_shared<BleedingAuraEffect>(creature, seconds); },
      [&](BleedingAuraEffect& e) { e.refresh(seconds); });
}

// Restarts the time but keeps the drops and their phases, so a renewed bleeding does not jump.
void BleedingAuraEffect::refresh(double seconds) {
  _duration = fxSane(seconds, 0, 3600, 0);
  _age = 0;
}

void BleedingAuraEffect::onMount() {
  mountGated([&] {
    GlowSpawners* g = enhanced();
    if (!g) return;
    std::weak_ptr<PositionComponent> target = _creature;
    // Six orbs, as many as the drops drawn on the canvas.
    _glow = g->orbitAura(aliveWhileMounted(), fxAnchorCentreOf(target), 6, OrbitAuraStyle::bleedDrip, nullptr);
  });
}

void BleedingAuraEffect::update(double dt) {
  auto c = _creature.lock();
  // For the first 0.12 s the effect stays even if bleedingSeconds is not above 0 yet. After that
  // the creature's own value decides the end, not _duration.
  const bool goesOn = markCreatureStands(c.get()) && (c->bleedingSeconds() > 0 || _age <= 0.12);
  if (!goesOn) {
    end();
    return;
  }
  position = c->position - Vector2(c->anchorBottomRight() ? c->visualWidthOverhang() : 0, c->visualOverhang());
  _age += dt;
  // _duration limits the movement alone. At speed 10 the phase gains 0.8 a second, a cycle of 1.25
  // s; fmod wraps it so the drop starts again at the top.
  if (_age < _duration)
    for (auto& d : _drops) d.phase = std::fmod(d.phase + d.speed * 0.08 * dt, 1.0);
}

void BleedingAuraEffect::render(engine::gfx::Canvas& canvas) {
  if (glowShown()) return;
  static Paint p;
  for (const auto& d : _drops) {
    // A drop fades as it falls 12 px: alpha 180 at phase 0, and at phase 0.9 the floor of 0.2
    // keeps it at 36.
    p.color = Color::fromARGB(markAlpha(std::clamp(1 - d.phase, 0.2, 1.0) * 180), 200, 20, 40);
    canvas.drawCircle({d.offsetX + size.x / 2, d.offsetY + d.phase * 12 + size.y * 0.55}, 1.6, p);
  }
}

void BleedingAuraEffect::clearTableEntry() { bleedingAuras().eraseIf(_key, 0, this); }

}  // namespace vorthune
