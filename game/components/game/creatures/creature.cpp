/*
 * Applies timed statuses, damage and death to an actor and draws its body, bars and name. The
 * apply methods store seconds that update() counts down, while tint, walking speed and status
 * marks are derived from those seconds and their flags. Damage goes through receiveDamage(), which
 * hands over to beginDeath() when no hit points are left; that clears the statuses, tells the
 * listeners and then finishes the death, which can take the creature out of its manager. Drawing
 * reuses rasters that are invalidated when the values they show change, and nameplateBox() has to
 * lay the name out before renderCreatureName() paints it.
 */
#include "components/game/creatures/creature.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/nameplate_badges.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/animation/confusion_aura.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "components/game/animation/status_marks.h"
#include "components/game/sfx/ground_shadow.h"
#include "l10n/l10n.h"
#include "platform/gfx/canvas.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/spell_tuning.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// A maximum below 1 returns early, which also avoids dividing by zero. 5 of 20 gives 0.25;
// negative hit points give 0 and hit points above the maximum give 1.
double combatHpHudRatio(int64_t hp, int64_t maxHp) {
  if (maxHp < 1) return 0;
  return std::clamp(double(std::max<int64_t>(hp, 0)) / double(maxHp), 0.0, 1.0);
}

Color interpolateHpColor(double ratio) {
  auto lerp = [](Color a, Color b, double t) {
    // Callers pass quotients that can exceed 1, such as 0.25 / 0.2 = 1.25. Unclamped, red's 244
    // would become 305 and spill out of its channel.
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [&](int shift) {
      const double va = double((a.value >> shift) & 0xFF), vb = double((b.value >> shift) & 0xFF);
      return int(std::round(va + (vb - va) * t));
    };
    return Color::fromARGB(255, ch(16), ch(8), 0);
  };
  // The UI kit's standard yellow and red.
  const Color green(0xFF32FF32), yellow(0xFFFFEB3B), red(0xFFF44336), black(0xFF000000);
  if (ratio >= 0.5) return lerp(yellow, green, ratio / 0.5);
  if (ratio >= 0.3) return lerp(red, yellow, ratio / 0.4);
  // A ratio of 0.1 lands halfway between black and red, so the red channel is 244 * 0.5 = 122.
  return lerp(black, red, ratio / 0.2);
}

namespace {
// A function-local static is built on the first call and shared by every creature's bar after
// that.
const Paint& creatureHpBackPaint() {
  static const Paint p = Paint::fill(Color(0xFF1A120E));
  return p;
}
const Paint& creatureHpFramePaint() {
  static const Paint p = Paint::stroke(Color(0xAA000000), 0.6);
  return p;
}
}  // namespace

// Hit points start at the maximum. naturalSpeed keeps the unslowed speed that
// refreshSpeedFromStatus() multiplies, and without a manager fxSerial is 0.
Creature::Creature(std::string displayName, int64_t maxHitPoints, CreatureManager* manager, int64_t creatureId,
                   WorldManager* worldManager, double walkSpeed, int64_t tileX, int64_t tileY, const Options& options)
    : Movable(options.moveQueueMaxLen, creatureId, worldManager, tileX, tileY, walkSpeed),
      manager(manager),
      fxSerial(manager ? manager->takeFxSerial() : 0),
      maxHitPoints(maxHitPoints),
      hitPoints(maxHitPoints),
      baseDamage(options.baseDamage),
      totalDamage(options.baseDamage),
      armor(options.armor),
      physicalDefensePercent(options.physicalDefensePercent.value_or(0)),
      displayName(std::move(displayName)),
      naturalSpeed(walkSpeed) {}

Creature::~Creature() = default;

// The lock ends on return, so the raw pointer does not keep the target alive: use it at once and
// ask again later. The cast holds because setTarget() is what fills _target, and it accepts
// creatures only.
Creature* Creature::target() const {
  auto t = _target.lock();
  return static_cast<Creature*>(t.get());
}

void Creature::setTarget(Creature* t) {
  if (t)
    _target = t->weak_from_this();
  else
    _target.reset();
}

// ---- statuses ---------------------------------------------------------------------------

void Creature::applySlow(double seconds, double factor) {
  if (!canTakeStatus()) return;
  _slowSeconds = seconds;
  slowFactor = factor;
  refreshSpeedFromStatus();
  if (seconds > 0) presentStatusMark(StatusMarkStyle::slowWeight);
}

// Works from naturalSpeed, not from the current walkSpeed, so repeated slows replace each other
// instead of multiplying. A natural speed of 40 with factor 0.85 walks at 34 until the seconds run
// out. Callers must change _slowSeconds before calling this.
void Creature::refreshSpeedFromStatus() { walkSpeed = naturalSpeed * (_slowSeconds > 0 ? slowFactor : 1.0); }

void Creature::applySnare(double seconds) {
  // Written as !(seconds > 0) so that NaN is refused along with zero and negative values.
  if (!canTakeStatus() || !(seconds > 0)) return;
  _snareSeconds = seconds;
  // Motion that follows the authority is left alone; only locally driven movement is stopped here.
  if (!followsAuthoritativeMotion()) cancelMovement();
  presentStatusMark(StatusMarkStyle::snareBands);
}

void Creature::applyTaunt(double seconds) {
  // Display only: whom a monster chases is the authority's. A challenge
  // lasts seconds, never an hour.
  if (!canTakeStatus() || !std::isfinite(seconds) || !(seconds > 0)) return;
  _tauntSeconds = std::min(seconds, 60.0);
  presentStatusMark(StatusMarkStyle::tauntMark);
}

// Takes the final duration: applyStun() and applyConfusionStun() have already subtracted the
// creature's stun reduction. Stun, confusion and freeze share _stunSeconds, so the newest one
// replaces the others, and the flags say which kind is running.
void Creature::applyResolvedStun(double seconds, bool confusion) {
  if (!canTakeStatus() || !(seconds > 0)) return;
  _frozen = false;
  _confused = confusion;
  _stunSeconds = seconds;
  if (!followsAuthoritativeMotion()) cancelMovement();
  // Reads _stunSeconds and _confused, so it has to follow both assignments.
  refreshStunTint();
  presentStatusMark(StatusMarkStyle::stunStars);
  if (confusion) addOwnFx([&](std::shared_ptr<Creature> self) { return std::make_shared<ConfusionAuraEffect>(self, seconds); });
}

void Creature::addOwnFx(const std::function<std::shared_ptr<FxComponent>(std::shared_ptr<Creature>)>& make) {
  if (!manager || !isMounted()) return;
  // The lock yields null while no shared_ptr owns the creature, in its constructor for instance;
  // then make is not called at all.
  auto self = std::static_pointer_cast<Creature>(weak_from_this().lock());
  if (self) manager->addFx(make(self), fxFloorId());
}

bool Creature::statusMarkHolds(StatusMarkStyle style) const {
  switch (style) {
    case StatusMarkStyle::slowWeight: return _slowSeconds > 0;
    case StatusMarkStyle::snareBands: return _snareSeconds > 0;
    // Freeze and confusion run on the same seconds but bring auras of their own, so the stars
    // stand for a plain stun only.
    case StatusMarkStyle::stunStars: return _stunSeconds > 0 && !isFrozen() && !_confused;
    case StatusMarkStyle::tauntMark: return _tauntSeconds > 0;
  }
  return false;
}

void Creature::presentStatusMark(StatusMarkStyle style, std::optional<double> duration) {
  if (!manager || !isMounted()) return;
  auto self = std::static_pointer_cast<Creature>(weak_from_this().lock());
  if (!self) return;
  // The effect's callbacks hold the creature weakly, so a mark does not keep a removed creature
  // alive; once the lock fails, the status counts as over. The manager is captured as a plain
  // pointer and has to outlive them.
  std::weak_ptr<Creature> weak = self;
  CreatureManager* m = manager;
  const auto floor = fxFloorId();
  StatusMarkEffect::ensure(
      [m, floor](const std::shared_ptr<FxComponent>& fx) { m->addFx(fx, floor); },
      [weak, style] {
        auto c = weak.lock();
        return c && c->statusMarkHolds(style);
      },
      duration, floor, self, style, [m] { return m->viewedFloor(); });
}

void Creature::applyStun(double seconds) {
  if (!canTakeStatus()) return;
  applyResolvedStun(spell_crowd_control::reducedStunDuration(seconds, stunReductionPercent));
}

void Creature::applyConfusionStun(double seconds) {
  if (!canTakeStatus()) return;
  applyResolvedStun(spell_crowd_control::reducedStunDuration(seconds, stunReductionPercent), true);
}

// Unlike the stuns, a freeze takes its seconds as given, without stunReductionPercent. isFrozen()
// needs both the flag and time left in _stunSeconds.
void Creature::applyFreeze(double seconds) {
  if (!canTakeStatus()) return;
  _confused = false;
  _frozen = true;
  _stunSeconds = seconds;
  if (!followsAuthoritativeMotion()) cancelMovement();
  refreshStunTint();
  // A second freeze extends the running aura (it merges at mount).
  addOwnFx([&](std::shared_ptr<Creature> self) { return std::make_shared<FrostAuraEffect>(self, seconds); });
}

void Creature::refreshStunTint() {
  // Plain stun and freeze share the icy tint; a confused creature keeps its own colours.
  if (_stunSeconds > 0 && !_confused) {
    paint.colorFilter = engine::gfx::ColorFilter::mode(Color(0xFF9AD8FF).withOpacity(0.75), engine::gfx::BlendMode::srcATop);
  } else {
    paint.colorFilter.reset();
  }
}

void Creature::clearStun() {
  // The colour filter is part of the test, so a leftover tint is still removed when no status is
  // running.
  if (_stunSeconds <= 0 && !_frozen && !_confused && !paint.colorFilter) return;
  _stunSeconds = 0;
  _frozen = false;
  _confused = false;
  refreshStunTint();
}

// Ends stun, freeze, confusion, snare and slow; taunt and bleeding go on.
void Creature::clearCrowdControl() {
  clearStun();
  _snareSeconds = 0;
  _slowSeconds = 0;
  slowFactor = 0.85;
  refreshSpeedFromStatus();
}

void Creature::applyBleeding(Creature* source, double seconds, int64_t /*hitDamage*/) {
  if (!canTakeStatus()) return;
  _bleedingSeconds = seconds;
  _bleedingTicks = 0;
  if (source)
    _bleedingSource = source->weak_from_this();
  else
    _bleedingSource.reset();
  if (manager) {
    if (auto self = std::static_pointer_cast<Creature>(weak_from_this().lock()))
      BleedingAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { manager->addFx(fx, fxFloorId()); },
                                 self, seconds);
  }
}

void Creature::clearBleeding() {
  // Bleeding counts as idle only when the seconds, the accumulator and the source are all gone, so
  // a leftover in one of them still gets cleared.
  if (_bleedingSeconds == 0 && _bleedingAccumulator == 0 && _bleedingSource.expired()) return;
  _bleedingSeconds = 0;
  _bleedingAccumulator = 0;
  _bleedingTicks = 0;
  _bleedingSource.reset();
}

void Creature::stopBreathOfForest() { breathOfForest = BreathOfForest{}; }

void Creature::releasePlayerEngagement() {
  // Only a target that is a remote player is dropped; a monster or any other target stays.
  if (Creature* t = target(); t && t->kind() == CreatureKind::remotePlayerSim) setTarget(nullptr);
}

void Creature::presentIceShatterOnDamageHit() {
  // clearStun() resets the flag, so one freeze shatters once even when several hits follow.
  if (!(_frozen && _stunSeconds > 0)) return;
  clearStun();
  if (!manager) return;
  manager->addFx(std::make_shared<IceShatterBurst>(position + size / 2), fxFloorId());
}

// ---- each frame -------------------------------------------------------------------------

void Creature::update(double dt) {
  // A death inside this update may drop the manager's last reference.
  const auto keep = weak_from_this().lock();
  // Statuses tick before Movable::update(), so a stun or snare that still holds has cancelled
  // local movement before this frame's step.
  tickStatusEffects(dt);
  Movable::update(dt);
  // While stunned, the attack clock of the base loop stands still; it resumes from where it was
  // and does not catch up.
  if (!_dead && !(_stunSeconds > 0)) callTargetLoop(dt);
  detachTargetOnDeath();
  updateDamageAnimations(dt);
  updateHitSplashes(dt);
  // Catches hit points that fell below 1 without passing through receiveDamage(). With no attacker
  // known, the current target is named as killer, then the manager's character.
  if (!_dead && hitPoints < 1) beginDeath(target() ? target() : (manager ? manager->character() : nullptr));
  // The base finishDeath() sets the flag within beginDeath(), so this serves subclasses that put
  // the finish off. The character waits until its numbers and splashes have played out.
  if (_dead && !_deathFinished) {
    if (kind() != CreatureKind::character)
      finishDeath();
    else if (damageNumbers.empty() && hitSplashes.empty())
      _deathFinished = true;
  }
}

void Creature::tickStatusEffects(double dt) {
  if (_slowSeconds > 0) {
    _slowSeconds -= dt;
    if (_slowSeconds <= 0) {
      _slowSeconds = 0;
      // _slowSeconds must already be 0 here, or the slowed speed would be kept.
      refreshSpeedFromStatus();
    }
  }
  tickBleeding(dt);
  if (_stunSeconds > 0) {
    _stunSeconds -= dt;
    // Repeated every frame, so a move queued during the stun is dropped too.
    if (!followsAuthoritativeMotion()) cancelMovement();
    if (_stunSeconds <= 0) clearStun();
  }
  if (_tauntSeconds > 0) _tauntSeconds = std::max(0.0, _tauntSeconds - dt);
  if (_snareSeconds > 0) {
    _snareSeconds = std::max(0.0, _snareSeconds - dt);
    if (_snareSeconds > 0 && !followsAuthoritativeMotion()) cancelMovement();
  }
}

void Creature::tickBleeding(double dt) {
  if (_bleedingSeconds <= 0) return;
  if (_dead || hitPoints < 1) {
    clearBleeding();
    return;
  }
  _bleedingSeconds -= dt;
  _bleedingAccumulator += dt;
  // One pulse every 2 seconds, at most five. A long frame can hold several: 5 seconds count two
  // pulses and carry 1 second over.
  while (_bleedingAccumulator >= 2 && _bleedingTicks < 5) {
    _bleedingAccumulator -= 2;
    if (_dead) {
      clearBleeding();
      return;
    }
    ++_bleedingTicks;
  }
  // Whichever limit comes first ends it: a 12 second bleed stops at its fifth pulse, after 10
  // seconds, and a 5 second one after two pulses.
  if (!(_bleedingSeconds > 0 && _bleedingTicks < 5)) clearBleeding();
}

void Creature::updateHitSplashes(double dt) {
  for (auto& s : hitSplashes) s.update(dt);
  std::erase_if(hitSplashes, [](const HitSplashAnimation& s) { return s.finished(); });
}

// ---- combat -----------------------------------------------------------------------------

int64_t Creature::receiveDamage(int64_t amount, Creature* attacker, DamageElement element, int64_t armorPenetration) {
  if (_dead || hitPoints < 1) return 0;
  combat_math::IncomingOptions in;
  in.armor = armor;
  in.armorPenetration = armorPenetration;
  in.flatElementalResistance = flatElementalResistance;
  in.physicalResistancePercent = physicalDefensePercent;
  int64_t damage = combat_math::applyIncomingDamage(
      amount, element, [this](DamageElement e) { return resistancePercentFor(e); }, in);
  if (classDamageReductionPercent() > 0) {
    combat_math::DefenderReduction r;
    r.classDamageReductionPercent = classDamageReductionPercent();
    damage = combat_math::applyDefenderDamageReduction(damage, r);
  }
  const double taken = damageTakenPercent();
  // 20 percent turns 7 into 8.4, rounded to 8. A hit that was above zero keeps at least 1, even at
  // -100 percent.
  if (taken != 0 && damage > 0) damage = std::max<int64_t>(1, int64_t(std::round(double(damage) * (taken / 100 + 1))));
  // Overkill is cut off: a hit of 50 on 30 hit points shows, subtracts and returns 30. The guard
  // at the top keeps the upper bound at 1 or more.
  const int64_t applied = std::clamp<int64_t>(damage, 0, hitPoints);
  damageNumbers.emplace_back(applied, damageStackIndex(damageNumbers), element, damageColorOverride());
  hitPoints -= applied;
  hitSplashes.emplace_back();
  if (hitPoints < 1) beginDeath(attacker);
  return applied;
}

void Creature::callTargetLoop(double dt) {
  if (_dead) return;
  elapsed += dt;
  // The default 20 attacks a minute come due after 60 / 20 = 3 seconds; the first test keeps a
  // rate of 0 from dividing. elapsed is not set back here, which leaves that to the dealDamage()
  // override.
  if (attacksPerMinute > 0 && elapsed >= 60.0 / double(attacksPerMinute)) dealDamage();
}

bool Creature::targetInRange() const {
  const Creature* t = target();
  if (!t) return false;
  // Pixels become tiles of 16, and the larger axis decides, so a diagonal neighbour at (16, 16) is
  // at distance 1, while 24 pixels along one axis make 1.5 and miss a range of 1.
  const double dx = std::abs(t->position.x - position.x) / 16, dy = std::abs(t->position.y - position.y) / 16;
  return std::max(dx, dy) <= double(attackRange);
}

void Creature::detachTargetOnDeath() {
  Creature* t = target();
  // A creature without a parent has left the component tree, though another owner may still keep
  // it alive for the weak pointer.
  if (t && (t->dead() || t->hitPoints < 1 || !t->parent())) setTarget(nullptr);
}

void Creature::clearCombatAffinities() {
  physicalDefensePercent = 0;
  _proficiency.fill(0);
  _resistance.fill(0);
}

// ---- death ------------------------------------------------------------------------------

void Creature::beginDeath(Creature* /*killer*/) {
  if (_dead) return;
  // Finishing the death removes the creature from the manager, which may
  // hold its last reference; keep it alive until this call returns.
  const auto keep = weak_from_this().lock();
  // Set before anything else, so a nested beginDeath() returns at once and canTakeStatus() refuses
  // new statuses during the teardown.
  _dead = true;
  hitPoints = 0;
  setTarget(nullptr);
  clearMovementState();
  clearStun();
  clearBleeding();
  _snareSeconds = 0;
  _tauntSeconds = 0;
  _slowSeconds = 0;
  slowFactor = 0.85;
  refreshSpeedFromStatus();
  spawnBloodStain();
  // The destructor runs after the listeners, also when one of them throws. It is declared after
  // keep and so destroyed before it, which keeps the creature valid through its removal.
  struct Finish {
    Creature& self;
    ~Finish() {
      if (self.manager) self.manager->detachFloatingDamage(self);
      self.finishDeath();
    }
  } finish{*this};
  onDeathCallback();
}

void Creature::finishDeath() {
  // Both beginDeath() and update() can get here, and the flag limits the removal to one.
  if (_deathFinished) return;
  _deathFinished = true;
  if (manager && manager->contains(*this)) manager->removeCreature(*this);
}

void Creature::spawnBloodStain() {
  if (!manager) return;
  manager->addFx(std::make_shared<BloodStain>(position), fxFloorId());
}

void Creature::spawnKillBurst(std::optional<int64_t> floorId) {
  if (!manager) return;
  // The drawn sprite can be larger than the body, so the burst covers the visual box, which begins
  // left of and above position by the overhangs.
  const Rect r = Rect::fromLTWH(position.x - visualWidthOverhang(), position.y - visualOverhang(), visualWidth(),
                                visualHeight());
  // The current look: the first frame of the actor's sheet.
  std::optional<KillBurstPalettes::SpriteView> look;
  if (sprite && sprite->sheet)
    look = KillBurstPalettes::SpriteView{sprite->sheet.get(),
                                         Rect::fromLTWH(0, 0, sprite->frameWidth, sprite->frameHeight)};
  manager->addFx(std::make_shared<KillBurst>(r, KillBurstPalettes::forCreature(creatureId, look), position.y + 16 - 3),
                 floorId);
}

void Creature::onDeathCallback() {
  // A listener may leave the set while it is told (a spawn group requeues).
  const std::vector<CreatureDeathListener*> listeners(_deathListeners.begin(), _deathListeners.end());
  // The copy still tells a listener that another one removed during the loop, so a listener has to
  // stay alive until the loop ends.
  for (auto* l : listeners) l->died(*this);
}

// ---- drawing ----------------------------------------------------------------------------

std::string Creature::nameplateText() const { return L10n::render(displayName); }

void Creature::render(Canvas& canvas) {
  if (!_dead) {
    // Ground shadow under the body, kept as one image while its size and
    // opacity stay: a blit costs less than its rows drawn each frame.
    const double w = visualWidth(), s = size.x;
    // The stored width and opacity start at -1, so the first frame always differs and draws the
    // shadow.
    const double opacity = paint.color.opacity();
    if (w != _shadowWidth || opacity != _shadowOpacity) {
      _shadowWidth = w;
      _shadowOpacity = opacity;
      _shadow.invalidate();
    }
    // A wide sprite overhangs to the left, so the centre moves with it: width 16 on a body of 16
    // gives 8, width 32 gives 16 - 16 = 0. The box then runs from -13 to 14 around a shadow
    // reaching from -12 to 12.
    const double centre = w / 2 - std::clamp(w - s, 0.0, 4 * s), rows = GroundShadow::rowsFor(0.75 * w);
    const Rect box = Rect::fromLTWH(std::floor(centre - 0.375 * w) - 1, s - rows, 0.75 * w + 3, rows + 2);
    // Only `this` captured: the painter fits std::function without a heap cell.
    _shadow.paint(canvas, {0, 0}, box, [this](Canvas& c, engine::gfx::Offset at) {
      c.save();
      c.translate(at.x, at.y);
      GroundShadow::paintUnderBody(c, size.x, _shadowWidth, _shadowOpacity);
      c.restore();
    });
    renderBody(canvas);
  }
  // Outside the test for death, so the last splashes still play after the body is gone.
  renderHitSplashes(canvas);
}

void Creature::renderHitSplashes(Canvas& canvas) const {
  for (const auto& s : hitSplashes) s.render(canvas);
}

void Creature::renderHealthBar(Canvas& canvas, SnappedBatch* batch) const {
  // The painter below runs only for a stale raster, so each value it reads must be compared here.
  // The copies start at -1, and they are mutable because drawing is const.
  if (hitPoints != _barHitPoints || maxHitPoints != _barMaxHitPoints || shield != _barShield) {
    _barHitPoints = hitPoints;
    _barMaxHitPoints = maxHitPoints;
    _barShield = shield;
    _healthBar.invalidate();
  }
  // The bar, its frame and the shield bar above it, with the frame's stroke.
  const Rect bounds = Rect::fromLTRB(1, -6, 15, -2);
  _healthBar.paint(
      canvas, {0, 0}, bounds,
      [this](Canvas& c, engine::gfx::Offset at) {
        const double ratio = combatHpHudRatio(hitPoints, maxHitPoints);
        c.drawRect(Rect::fromLTRB(2, -4, 14, -3).shift(at), creatureHpBackPaint());
        // The bar is 12 wide and starts at 2, so a ratio of 0.25 ends the fill at 5.
        c.drawRect(Rect::fromLTRB(2, -4, 2 + ratio * 12, -3).shift(at), Paint::fill(interpolateHpColor(ratio)));
        c.drawRect(Rect::fromLTRB(2, -4, 14, -3).shift(at), creatureHpFramePaint());
        c.save();
        // The shield bar takes no offset, so the canvas is moved for it, where the rectangles
        // above shift themselves.
        c.translate(at.x, at.y);
        OverheadOverhealShieldBar::paint(c, maxHitPoints, shield, 2, 12);
        c.restore();
      },
      batch);
}

// Lays the label out as well as measuring it, so it comes before renderCreatureName() in a frame.
// Health feeds the colour, and a changed colour means a new layout.
Rect Creature::nameplateBox() {
  nameLabel.layout(nameplateText(), combatHpHudColor(hitPoints, maxHitPoints));
  // A shield lifts the name by 1 to clear its bar: a label 5 high sits at -9.35, or -10.35 with a
  // shield. A label 24 wide starts at (16 - 24) / 2 = -4, centred on the tile.
  const double y = -4.35 - nameLabel.height() - (shield >= 1 ? 1 : 0);
  return Rect::fromLTWH((16 - nameLabel.width()) / 2, y, nameLabel.width(), nameLabel.height());
}

// The 8 is the middle of the 16 that nameplateBox() centres on. renderCreatureName() must pass the
// same badge values, or the reserved box and the drawn badges drift apart.
Rect Creature::nameplateStackBox(const Rect& nameBox) {
  return withNameplateBadges(nameBox, badgeLabel, nameplateGuildTag(), nameplateRebirthCount(), 8);
}

void Creature::renderCreatureName(Canvas& canvas, const Rect& box, double lift, SnappedBatch* batch) {
  nameLabel.paint(canvas, {box.left, box.top - lift}, batch);
  paintNameplateBadges(canvas, badgeLabel, nameplateGuildTag(), nameplateRebirthCount(), 8, box.top - lift, batch);
}

void Creature::onTapDown() {
  if (!manager) return;
  // Talking comes before the targeting rules, so an untargetable NPC still answers a tap.
  if (auto npc = talkNpcId()) {
    manager->world().talkToNpcVoice(*this, *npc);
    return;
  }
  if (isUntargetable()) return;
  if (!manager->pvpAllowsTarget(*this)) return;
  manager->setCharactersTarget(*this);
}

// ---- stage ------------------------------------------------------------------------------

Rect Creature::stageBox() const { return Rect::fromLTWH(position.x, position.y, size.x, size.y); }

bool Creature::stageShown(std::optional<int64_t> viewedFloor) const {
  if (!isMounted()) return false;
  // With no viewed floor every mounted creature shows, and a creature without a simulation floor
  // shows on all floors.
  if (!viewedFloor) return true;
  const auto f = simulationFloorId();
  return !f || *f == *viewedFloor;
}

void Creature::renderStage(Canvas& canvas) {
  canvas.save();
  // render() draws relative to the creature's own corner, so the canvas moves there first and is
  // restored for the next actor.
  canvas.translate(position.x, position.y);
  render(canvas);
  canvas.restore();
}

}  // namespace vorthune
