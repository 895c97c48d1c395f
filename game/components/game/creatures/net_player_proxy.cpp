/*
 * Draws another player's figure from relayed poses and events, and turns touches on it into
 * targeting, spell launches or the action card. A pose places the figure only the first time or on
 * an authority snap; later poses refresh name, look and gear, while movement comes from step,
 * pull, arc and warp calls. authPosition holds the authority's place and position the drawn one.
 * Each update lets one mover act: the arc, the queued steps, the pull slide or the easing. The
 * combat counterpart is then moved to the drawn place.
 */
#include "components/game/creatures/net_player_proxy.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/catalogs/creature_import.h"
#include "components/catalogs/item_import.h"
#include "assets/sprites.h"
#include "components/game/creatures/creature.h"
#include "components/game/creatures/loot_bat.h"
#include "components/game/creatures/movable.h"
#include "components/game/creatures/nameplate_badges.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/sfx/ground_shadow.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/character_auras.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/animation/status_marks.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "core/spell_ids.h"
#include "platform/gfx/canvas.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/protocol/event_presence.h"
#include "components/game/creatures/nameplate_guild_tags.h"
#include "sim/walk_speed.h"
#include "utils/config.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// ---- the player card --------------------------------------------------------------------

bool PlayerActionTarget::figureMoving() const {
  // The card holds the figure weakly; one that is gone counts as standing still.
  const auto p = figure.lock();
  return p && p->moving;
}

// Opening replaces any card already shown. The target is stored before the listeners run, so they
// read the new one.
void PlayerActionMenuState::open(PlayerActionTarget t) {
  _target = std::move(t);
  notifyListeners();
}

void PlayerActionMenuState::close() {
  // Closing with no card open tells no listener, so callers may close without checking first.
  if (!_target) return;
  _target.reset();
  notifyListeners();
}

// Acts only on this actor's card, so one player leaving does not close the card of another.
void PlayerActionMenuState::closeFor(const std::string& actorId) {
  if (_target && _target->actorId == actorId) close();
}

PlayerActionMenuState& playerActionMenuState() {
  static PlayerActionMenuState s;
  return s;
}

// ---- the proxy --------------------------------------------------------------------------

NetPlayerProxy::NetPlayerProxy(std::string displayName, std::string actorId, WorldManager* worldManager)
    : PositionComponent({}, {16, 16}), peerId(std::move(actorId)), world(worldManager), name(std::move(displayName)) {}

// Takes the tile from the authority's place, not the drawn one; flooring puts 40 px on tile 2 and
// -1 px on tile -1.
TileXY NetPlayerProxy::authGridTile() const {
  return TileXY{int64_t(std::floor(authPosition.x / 16)), int64_t(std::floor(authPosition.y / 16))};
}

void NetPlayerProxy::applyVitals(int64_t newHp, int64_t newMaxHp) {
  hp = newHp;
  // The maximum never drops below 1, whatever was sent.
  maxHp = newMaxHp > 0 ? newMaxHp : 1;
  vitalsKnown = true;
  // A dead figure drops to priority -10, below the 0 of a living one, and returns to 0 once it has
  // hit points again.
  setPriority(hp > 0 ? 0 : -10);
  if (owner) owner->syncProxyCorpseLayer(*this);
}

void NetPlayerProxy::applyOverhealShield(int64_t s) {
  // An unchanged shield stops here and spares the owner a corpse layer sync.
  if (s == shield) return;
  shield = s;
  if (owner) owner->syncProxyCorpseLayer(*this);
}

void NetPlayerProxy::setFacing(int64_t fx, int64_t fy) {
  if (fx < 0)
    facingX = -1;
  else if (fx >= 1)
    facingX = 1;
  // Unlike facingX, which keeps its side on zero, the vertical facing takes each value as given.
  facingY = fy;
}

// Drops queued steps, a running pull and an arc, and discards the hop's landing callback without
// calling it. Neither position is touched, so callers that relocate the figure set both
// afterwards.
void NetPlayerProxy::clearMotion() {
  motion.clear();
  pullTarget.reset();
  leaping = hopping = false;
  _onHopLanded = nullptr;
  velocity = {};
  walkSpeed = 0;
  moving = false;
}

void NetPlayerProxy::applyPose(const NetPose& pose, bool authoritySnap) {
  // The omitted flags mark fields the pose does not carry; such a field keeps its last known value
  // instead of a default.
  if (!pose.levelOmitted) level = pose.level;
  // Old motion goes before the new place is set, or a leftover step would carry the figure away
  // from it.
  if (authoritySnap) clearMotion();
  const bool placing = authoritySnap || !_hasPose;
  name = retainRemotePlayerName(pose.name, pose.nameOmitted, name);
  if (placing) {
    // Vitals the pose omits do not overwrite known ones, but a figure with none yet takes what the
    // pose holds. Poses that do not place the figure leave hit points alone.
    if (!pose.vitalsOmitted || !vitalsKnown) applyVitals(pose.hp, pose.maxHp);
    floorId = pose.floorId;
    setFacing(pose.facingX, pose.facingY);
    authPosition = {pose.x, pose.y};
    poseAge = 0;
  } else if (pose.moving) {
    // A later moving pose gives only a speed hint, used for steps that come without a speed of
    // their own; it does not move the figure.
    const double speed = std::hypot(pose.vx, pose.vy);
    if (speed > 0) visualWalkSpeedHint = GridStepMotion::clampVisualWalkSpeed(speed);
  }
  // Gathers changes of appearance and of armour, so that one pose loads the sheets at most once.
  bool lookChanged = false;
  if (!pose.appearanceOmitted && pose.appearance != appearance) {
    appearance = pose.appearance;
    lookChanged = true;
  }
  spriteId = appearance.spriteId();
  if (auto g = MmoRemotePlayerLoadout::fromPose(pose, gear)) gear = *g;
  if (!pose.weaponLoadoutOmitted) {
    // The full layer set wins. Only when it parses to empty is the single chest layer turned into
    // a set with one chest piece: a jerkin becomes light, a cuirass armor, anything else heavy.
    items::ArmorLayerSet layers = items::ArmorLayerSet::parse(pose.armorLayers.value_or(""));
    if (layers.isEmpty())
      if (auto chest = items::ChestLayerLook::parse(pose.chestLayer.value_or(""))) {
        items::ArmorLayerLook look;
        look.subclass = chest->templ == items::ChestLayerTemplate::jerkin   ? ArmorSubclass::light
                        : chest->templ == items::ChestLayerTemplate::cuirass ? ArmorSubclass::armor
                                                                              : ArmorSubclass::heavy;
        look.tier = chest->tier;
        layers.set(items::ArmorLayerSlot::chest, look);
      }
    // Comparing first keeps a pose that repeats the same armour from reloading the sheets.
    if (!(layers == armorLayers)) {
      armorLayers = std::move(layers);
      lookChanged = true;
    }
  }
  headEnhanceLevel = pose.headEnhanceLevel;
  gear.bodyEnhanceLevel = pose.bodyEnhanceLevel;
  // Rebuilt only after gear, head level and armour layers are all up to date, since the drawing
  // code reads this combined copy.
  wornGear = wornGearOf(gear, headEnhanceLevel, armorLayers);
  heldWeaponImages.want(wornGear.held);
  // While no sheets are held, each pose tries the load again, even if the look did not change.
  if (lookChanged || !layeredSheets) loadLook();
  if (!pose.nightDashOmitted) nightDash = pose.nightDash;
  if (!pose.stalkOmitted) stalk = pose.stalk;
  if (placing) {
    position = authPosition;
    // Set once the position is valid; until then update and render return early.
    _hasPose = true;
  }
  syncCombatStandIn();
}

void NetPlayerProxy::loadLook() {
  // The sheets come from the piece catalogue by id; a look it does not know
  // draws the placeholder until a known one arrives. The armour set goes
  // along even when empty: a bare player stands on the look's ragdoll in the
  // hair and colours they chose, as the hero does, not under the starter
  // outfit's hat.
  try {
    auto sheets = LayeredCharacterSheets::load(appearance, armorLayers);
    if (sheets) layeredSheets = std::move(sheets);
  } catch (const std::exception&) {
    // An unreadable look keeps what was drawn.
  }
}

void NetPlayerProxy::applyMoveStarted(const MoveStartedEvent& e, int64_t localFloorId) {
  // Events count in tiles of 16 px, so tile 3 starts at 48 px.
  const Vector2 target{double(e.toX) * 16, double(e.toY) * 16};
  // The step's own speed comes first, then the hint from the last moving pose, then 32 px a
  // second, which is two tiles.
  const double speed = e.speed > 0 ? e.speed : visualWalkSpeedHint > 0 ? visualWalkSpeedHint : 32;
  AuthoritativeMotionSample s;
  s.floorId = e.floorId;
  s.fromX = double(e.fromX) * 16;
  s.fromY = double(e.fromY) * 16;
  s.toX = target.x;
  s.toY = target.y;
  s.speed = speed;
  const MotionSampleResult r = motion.push(s, position.x, position.y);
  if (r == MotionSampleResult::accepted) return;
  pullTarget.reset();
  floorId = e.floorId;
  onLocalFloor = e.floorId == localFloorId;
  // The authority's place jumps to the end of the step at once while the drawn one catches up: for
  // a step from tile 3 to 4 it is already 64 px while the figure still stands near 48.
  authPosition = target;
  poseAge = 0;
  _hasPose = true;
  // A queued or trimmed step does not change speed, facing or drawn place here; update applies
  // those when the motion reaches it.
  if (r != MotionSampleResult::queued && r != MotionSampleResult::trimmed) {
    walkSpeed = speed;
    setFacing(e.dirX, e.dirY);
    applyWalkPose(motion.pose());
  }
  syncCombatStandIn();
}

void NetPlayerProxy::applyWalkPose(const AuthoritativeMotionPose& p) {
  position = {p.x, p.y};
  if (!p.moving) {
    velocity = {};
    walkSpeed = 0;
    moving = false;
    return;
  }
  moving = true;
  const Vector2 heading{double(p.headingX), double(p.headingY)};
  // A queued step may run faster or slower than the one before it: the walk
  // cycle and the coast after it follow the step in play.
  if (const auto stepSpeed = motion.currentStepSpeed(); stepSpeed && *stepSpeed > 0) walkSpeed = *stepSpeed;
  else if (walkSpeed <= 0) walkSpeed = visualWalkSpeedHint > 0 ? visualWalkSpeedHint : 32;
  // The heading is normalized, so a diagonal step at 32 px a second moves about 22.6 on each axis.
  // A zero heading gives zero velocity without being normalized.
  velocity = heading.length() > 0 ? heading.normalized() * walkSpeed : Vector2{};
  // A heading without a horizontal part does not count as a change of side, so walking straight up
  // or down keeps the figure facing left or right as before.
  if ((p.headingX != 0 && (p.headingX < 0) != (facingX < 0)) || p.headingY != facingY) setFacing(p.headingX, p.headingY);
}

void NetPlayerProxy::applyActorPulled(const ActorPulledEvent& e, int64_t localFloorId) {
  floorId = e.floorId;
  onLocalFloor = e.floorId == localFloorId;
  setFacing(e.dirX, e.dirY);
  const Vector2 from{double(e.fromX) * 16, double(e.fromY) * 16};
  const Vector2 to{double(e.toX) * 16, double(e.toY) * 16};
  // A pull that goes nowhere still updates floor and facing, but leaves running motion alone.
  if (from.x == to.x && from.y == to.y) return;
  // The same pull sent again while it plays must not restart the slide.
  if (pullTarget && pullTarget->distanceTo(to) <= 0.01 && authPosition.distanceTo(from) <= 0.01 && moving) return;
  // A repeat that arrives after the slide has ended is dropped too, as long as the figure is drawn
  // within 4 px of the end.
  if (!pullTarget && !moving && authPosition.distanceTo(to) <= 0.01 && position.distanceTo(to) <= 4) return;
  motion.clear();
  leaping = hopping = false;
  if (position.distanceTo(from) > 2) {
    const Vector2 seg = to - from;
    const double len2 = seg.length2();
    bool jump = len2 <= 0;
    if (!jump) {
      const Vector2 rel = position - from;
      // Projects the drawn place onto the pull's line, where t runs from 0 at the start to 1 at
      // the end. For a pull from (0,0) to (48,0), a figure at (20,2) has t of about 0.42 and lies
      // 2 px off, so it stays; at (20,5) it is over 3 px off and jumps to the start.
      const double t = (rel.x * seg.x + rel.y * seg.y) / len2;
      const Vector2 onSeg = from + seg * t;
      jump = t < 0 || t > 1 || position.distanceTo(onSeg) > 3;
    }
    if (jump) position = from;
  }
  authPosition = from;
  poseAge = 0;
  pullOrigin = from;
  pullTarget = to;
  pullElapsed = 0;
  const double length = from.distanceTo(to);
  // 48 px at 96 px a second takes 0.5 s. Without a speed the pull lasts 0.35 s, and the walk speed
  // below is derived from that, about 137 for the same distance.
  pullDuration = e.speed > 0 && length > 0 ? length / e.speed : 0.35;
  if (length > 0) {
    walkSpeed = length / pullDuration;
    velocity = (to - from).normalized() * walkSpeed;
    moving = true;
  }
  _hasPose = true;
  syncCombatStandIn();
}

void NetPlayerProxy::advancePullSlide(double dt) {
  pullElapsed += dt;
  // The clamp makes a long last frame stop at the target instead of sliding past it.
  const double t = std::clamp(pullElapsed / pullDuration, 0.0, 1.0);
  position = pullOrigin + (*pullTarget - pullOrigin) * t;
  if (t < 1) return;
  position = authPosition = *pullTarget;
  poseAge = 0;
  velocity = {};
  walkSpeed = 0;
  moving = false;
  // Reset last, because the lines above still read the target.
  pullTarget.reset();
}

void NetPlayerProxy::warpToAuthority(int64_t floor, std::optional<int64_t> newHp, int64_t localFloorId,
                                     std::optional<int64_t> newMaxHp, int64_t tileX, int64_t tileY) {
  clearMotion();
  // Hit points are taken only as a pair; if either number is absent, the old ones stay.
  if (newHp && newMaxHp) applyVitals(*newHp, *newMaxHp);
  floorId = floor;
  onLocalFloor = floor == localFloorId;
  // Both places become equal, so update has no gap left to ease and the figure does not glide to
  // its new tile.
  authPosition = position = {double(tileX) * 16, double(tileY) * 16};
  poseAge = 0;
  _hasPose = true;
  syncCombatStandIn();
}

void NetPlayerProxy::playLeapArc(Vector2 from, Vector2 to) {
  beginArc(from, to);
  // Only a leap on the floor in view glows.
  if (GlowSpawners* g = onLocalFloor ? GlowGate::forSpellFx(glowSpawners()) : nullptr)
    g->leap(from + Vector2{8, 8}, to + Vector2{8, 8}, false);
}

// Shared start of leap and hop. Queued steps are dropped, since the arc alone sets the position
// until it ends.
void NetPlayerProxy::beginArc(Vector2 from, Vector2 to) {
  leaping = true;
  hopping = false;
  leapElapsed = 0;
  leapFrom = from;
  leapTo = to;
  lift = 0;
  motion.clear();
  moving = false;
  velocity = {};
  position = from;
  // A purely vertical arc has no side, so the facing stays as it was.
  if (to.x != from.x) facingX = to.x > from.x ? 1 : -1;
}

void NetPlayerProxy::playHopArc(Vector2 from, std::function<void()> landed, Vector2 to) {
  beginArc(from, to);
  // Must follow beginArc, which clears the flag. A hop uses its end point only to turn the figure;
  // tickLeap keeps it over its start.
  hopping = true;
  _onHopLanded = std::move(landed);
  if (GlowSpawners* g = onLocalFloor ? GlowGate::forSpellFx(glowSpawners()) : nullptr)
    g->skillBurst(from + Vector2{8, 8}, SkillBurstKind::slamWindup, 16);
}

void NetPlayerProxy::tickLeap(double dt) {
  if (!hopping) {
    leapElapsed += dt;
    const double t = LeapArcMotion::progress(leapElapsed);
    position = leapFrom + (leapTo - leapFrom) * t;
    // A parabola, zero at both ends and highest halfway: 192 * 0.5 * 0.5 gives 48 px.
    lift = 192 * t * (1 - t);
    if (leapElapsed >= LeapArcMotion::kLeapSeconds) {
      leaping = false;
      lift = 0;
      position = authPosition = leapTo;
      poseAge = 0;
    }
    return;
  }
  // One frame advances a hop by at most 0.14 s, so a long stall cannot skip the whole hop.
  leapElapsed += std::clamp(dt, 0.0, 0.14);
  const double t = LeapArcMotion::hopProgress(leapElapsed);
  position = leapFrom;
  // The same curve as the leap but lower, peaking at 19.2 px.
  lift = 76.8 * t * (1 - t);
  if (leapElapsed >= LeapArcMotion::kHopSeconds) {
    leaping = hopping = false;
    lift = 0;
    position = authPosition = leapFrom;
    poseAge = 0;
    // The callback is moved out and the member cleared before the call, so a callback that starts
    // another hop does not have its new one wiped.
    auto landed = std::move(_onHopLanded);
    _onHopLanded = nullptr;
    if (landed) landed();
  }
}

void NetPlayerProxy::update(double dt) {
  // Counts a press even before the first pose. openActionMenu clears the timer, so one long press
  // opens the card once.
  if (holdTimer) {
    *holdTimer += dt;
    if (*holdTimer >= kHoldSeconds) openActionMenu();
  }
  if (!_hasPose) return;
  effectTime += dt;
  glowPhase += 5.5 * dt;
  if (leaping) {
    tickLeap(dt);
  } else if (hp > 0) {
    // Capped: a player that stopped sending must not run off on its last velocity.
    poseAge = std::min(poseAge + dt, kMaxPoseAgeSeconds);
    // Finished steps can leave a coast or a correction offset, so the motion keeps control until
    // both are used up.
    if (motion.walking() || motion.pose().coasting || motion.correctionX() != 0 || motion.correctionY() != 0) {
      applyWalkPose(motion.advance(dt));
    } else if (!pullTarget) {
      // Expects the figure at the authority's place plus the travel since: 64 px at 32 px a second
      // and an age of 0.25 s gives 72. A miss of more than 48 px jumps; a smaller one is eased
      // away while the velocity carries on.
      const Vector2 predicted = authPosition + velocity * poseAge;
      const Vector2 error = predicted - position;
      if (error.length() > 48)
        position = predicted;
      else
        position += velocity * dt + error * (1 - std::exp(-12 * dt));
    } else {
      advancePullSlide(dt);
    }
    updateWalkAnim(moving || velocity.length() > 4, dt);
    stompShieldStep(dt);
  } else {
    // A dead body lies where the authority put it, and its queued steps are dropped so they cannot
    // play after a revival.
    position = authPosition;
    velocity = {};
    motion.clear();
  }
  syncCombatStandIn();
}

void NetPlayerProxy::updateWalkAnim(bool animating, double dt) {
  if (!animating) {
    // Standing resets the cycle, so the next walk starts from its first frame.
    walkCycle = 0;
    return;
  }
  const double speed = walkSpeed > 0 ? walkSpeed : 32;
  // The cycle counts hundredths, from 0 to 99, and wraps; 0.85 s is the length of one round before
  // the factor for walking speed is applied.
  walkCycle += int64_t(std::llround(dt / 0.85 * Config::walkAnimSpeedFactor(speed, 32) * 100));
  walkCycle %= 100;
}

bool NetPlayerProxy::stompShieldStep(double dt) {
  const auto at = stomps.step(dt, position, hp > 0, onLocalFloor, RemoteFollowFx::stanceActive(*this));
  if (!at) return false;
  if (site) site->addFx(std::make_shared<MagicShieldFootStompEffect>(*at), floorId);
  return true;
}

void NetPlayerProxy::syncCombatStandIn() {
  // Follows the drawn position, not authPosition, so that spells aimed at the counterpart meet the
  // figure where it is seen.
  if (RemotePlayerSim* sim = counterpart(false)) sim->followVisual(position, floorId);
}

namespace {
// The pet wears the loadout's pet item; it is the proxy's child, so the proxy outlives it.
struct ProxyPetOwner final : LootBatOwner {
  explicit ProxyPetOwner(const NetPlayerProxy& p) : proxy(p) {}
  std::optional<Vector2> position() const override { return proxy.position; }
  std::optional<LootBatLook> wornPet() const override {
    if (!proxy.gear.petItemId) return std::nullopt;
    return LootBatLook::forPet(*proxy.gear.petItemId);
  }
  bool showsBody() const override { return proxy.showsBody(); }
  const NetPlayerProxy& proxy;
};
}  // namespace

void NetPlayerProxy::onMount() {
  // Mounting again keeps the pet already made, so the figure never carries two.
  if (pet) return;
  // The worn pet circles its owner; it hides while the body does not show.
  pet = std::make_shared<LootBat>(std::make_unique<ProxyPetOwner>(*this));
  add(pet);
}

// A card must not stay open for a figure that has left.
void NetPlayerProxy::onRemove() { playerActionMenuState().closeFor(peerId); }

// ---- drawing ----------------------------------------------------------------------------

double NetPlayerProxy::visualWidth() const {
  if (layeredSheets) return 16;
  const CreatureData* d = CreatureImport::byId(spriteId);
  return d && d->row.animationMetadata && d->row.animationMetadata->width > 0 ? double(d->row.animationMetadata->width)
                                                                             : 16;
}

double NetPlayerProxy::visualHeight() const {
  if (layeredSheets) return 32;
  const CreatureData* d = CreatureImport::byId(spriteId);
  return d && d->row.animationMetadata && d->row.animationMetadata->height > 0
             ? double(d->row.animationMetadata->height)
             : 16;
}

double NetPlayerProxy::visualOverhang() const {
  if (layeredSheets) return 16;
  // The part of the figure that rises above its 16 px tile: a creature 40 px high overhangs by 24.
  // Shorter ones give 0, and 64 is the limit.
  return std::clamp(visualHeight() - 16, 0.0, 64.0);
}

bool NetPlayerProxy::containsLocalPoint(Vector2 p) const {
  if (!onLocalFloor) return false;
  const double over = visualOverhang();
  // Local coordinates start at the tile's top left corner, so a figure 32 px high can be tapped
  // from y -16 to 16.
  return p.x >= 0 && p.x <= visualWidth() && p.y >= -over && p.y <= visualHeight() - over;
}

void NetPlayerProxy::render(engine::gfx::Canvas& canvas) {
  // Off the local floor it shows only through a hole, in the ghost pass.
  if ((!onLocalFloor && !LowerFloorGhostRender::active()) || !_hasPose || nightDash) return;
  if (hp > 0) {
    const bool faded = stalk;
    if (faded) {
      // Shadow and body are drawn into one layer that is then faded to 13 of 255, so overlapping
      // pieces do not show through one another. The restore below has to match this saveLayer.
      Paint layer = Paint::fill(Color::white().withAlpha(13));
      canvas.saveLayer(std::nullopt, layer);
    }
    GroundShadow::paintUnderBody(canvas, 16, visualWidth());
    renderBody(canvas);
    if (faded) {
      canvas.restore();
      return;
    }
    // On the local floor the creature HUD draws the plate and the bar, with
    // the other plates; through a hole the figure draws its own. A stalking
    // or dead player shows neither.
    if (!onLocalFloor) {
      renderName(canvas);
      renderHp(canvas);
    }
    return;
  }
  if (!corpseSuppressed) PlayerCorpse::renderOn(canvas, {16, 16});
}

void NetPlayerProxy::renderBody(engine::gfx::Canvas& canvas) const {
  canvas.save();
  // Only the body is lifted here; the shadow was painted before, so it stays on the ground during
  // a leap.
  if (lift > 0) canvas.translate(0, -lift);
  if (layeredSheets)
    renderLayeredBody(canvas);
  else
    renderSpriteBody(canvas);
  canvas.restore();
}

const ActorSprite* NetPlayerProxy::creatureStrip() const {
  const CreatureData* d = CreatureImport::byId(spriteId);
  const auto* a = d ? dynamic_cast<const ActorSpriteAnimation*>(d->animation.get()) : nullptr;
  // Points into the catalogue's own data and is not owned here; null when the creature has no
  // strip or its sheet is not there.
  return a && a->sprite.sheet ? &a->sprite : nullptr;
}

// The walk cycle picks the frame (it is 0 while standing); the strip never
// runs on a clock of its own.
int64_t NetPlayerProxy::creatureStripFrame() const {
  const ActorSprite* strip = creatureStrip();
  if (!strip || strip->frameCount <= 0) return 0;
  // Cycle 50 of an eight-frame strip gives frame 4.
  return (walkCycle * strip->frameCount / 100) % strip->frameCount;
}

// Until the sheets are in, the creature's walk strip of the look's sprite
// id, else its still sprite; a sprite the sheet does not hold draws the
// placeholder box.
void NetPlayerProxy::renderSpriteBody(engine::gfx::Canvas& canvas) const {
  if (const ActorSprite* strip = creatureStrip()) {
    const double w = visualWidth(), h = visualHeight();
    canvas.save();
    canvas.translate(0, -visualOverhang());
    if (strip->mirrorAtDraw && facingX < 0) {
      // Shifting by the width before flipping keeps the mirrored strip inside its own box.
      canvas.translate(w, 0);
      canvas.scale(-1, 1);
    }
    canvas.drawImageRect(*strip->sheet, actorFrameSource(*strip, creatureStripFrame()), Rect::fromLTWH(0, 0, w, h),
                         pixelArtPaint());
    canvas.restore();
    return;
  }
  // Sprite ids count from 1 while the lookup counts from 0; an id below 1 has no sprite.
  const std::optional<engine::e2d::Sprite> sprite = spriteId >= 1 ? SpriteUtil::getSprite(spriteId - 1) : std::nullopt;
  if (!sprite) {
    canvas.drawRect(Rect::fromLTWH(0, 0, 16, 16), Paint::fill(Color(0xFF6EB0FF)));
    return;
  }
  canvas.save();
  if (facingX < 0) {
    canvas.translate(16, 0);
    canvas.scale(-1, 1);
  }
  sprite->render(canvas, {}, Vector2{16, 16}, &pixelArtPaint());
  canvas.restore();
}

// Relayed rage under the body, when no glow layer draws auras.
void NetPlayerProxy::paintPlainRage(engine::gfx::Canvas& canvas) const {
  if (OrbitAuraEffect::glows(glowSpawners())) return;
  const std::optional<double> strength = RemoteFollowFx::auraStrength(*this);
  if (!strength || !(*strength > 0)) return;
  RageAuraEffect::paint(canvas, {16, 32}, 1, glowPhase, std::min(*strength, 1.0));
}

WornFigureGear NetPlayerProxy::wornGearOf(const MmoRemotePlayerLoadout& gear, int64_t headEnhanceLevel,
                                          const items::ArmorLayerSet& armorLayers) {
  WornFigureGear g;
  g.armor = armorLayers;
  g.wingsClassId = gear.wingsItemId;
  g.bodyEnhanceLevel = gear.bodyEnhanceLevel;
  g.headEnhanceLevel = headEnhanceLevel;
  g.uniqueArmorCarried = gear.uniqueArmorCarried;
  g.uniqueEquippedCount = gear.uniqueEquippedCount;
  // A named element glows as named (an unknown name as physical); without a
  // name only a weapon that spends mana shows its catalogue element.
  auto held = [](std::optional<int64_t> id, const std::optional<std::string>& element, int64_t enhance,
                 bool leftHand) -> std::optional<WornHeldWeapon> {
    // No item id means an empty hand, which adds no weapon to the list.
    if (!id) return std::nullopt;
    WornHeldWeapon w;
    w.classId = *id;
    w.enhanceLevel = enhance;
    w.leftHand = leftHand;
    w.unique = UniqueItemRules::isUniqueClass(*id);
    if (element) {
      w.element = damage_element::fromName(*element);
    } else if (const ItemData* data = ItemImport::byId(*id); data && data->row.manaPerShot >= 1) {
      w.element = data->attackElement;
    }
    return w;
  };
  if (auto w = held(gear.weaponItemId, gear.weaponAttackElement, gear.weaponEnhanceLevel, false))
    g.held.push_back(*w);
  if (auto w = held(gear.secondaryWeaponItemId, gear.secondaryWeaponAttackElement, gear.secondaryWeaponEnhanceLevel,
                    true))
    g.held.push_back(*w);
  return g;
}

int64_t NetPlayerProxy::bodyAnimFrame() const {
  if (!layeredSheets || !moving) return 0;
  const int64_t frames = layeredSheets->frameCount;
  // Cycle 99 of eight frames gives frame 7, so the last frame is reached but not passed.
  return frames > 0 ? (walkCycle * frames / 100) % frames : 0;
}

WornGearSpot NetPlayerProxy::wornGearSpot() const {
  WornGearSpot spot;
  spot.spawners = glowSpawners();
  // Held weakly, so effects do not keep the figure alive. The dying check below captures this
  // directly and may be called only while the wearer still exists.
  spot.wearer = std::weak_ptr<const void>(weak_from_this());
  spot.dying = [this] { return hp <= 0; };
  // World position of the body's top edge: 16 px above the tile, and higher by the current lift.
  spot.bodyOrigin = {position.x, position.y - 16 - std::max(0.0, lift)};
  spot.bodyWidth = 16;
  spot.faceLeft = facingX < 0;
  return spot;
}

// Unique armour's aura under everything, then the wings, the right hand's
// weapon behind the body, the sheets, and the left hand's weapon in front.
void NetPlayerProxy::renderLayeredBody(engine::gfx::Canvas& canvas) const {
  canvas.save();
  // The sheets are 32 px high, so the origin moves up by 16 and the feet end on the tile's lower
  // edge. The flip below is around the body's middle, 8 px in.
  canvas.translate(0, -16);
  if (facingX < 0) {
    canvas.translate(16, 0);
    canvas.scale(-1, 1);
  }
  const engine::gfx::Size size{16, 32};
  paintUniqueArmorAura(canvas, wornGear.uniqueArmorCarried, wornGear, size, {position.x + 8, position.y + 8},
                       wornGearSpot());
  paintPlainRage(canvas);
  const int64_t frame = bodyAnimFrame();
  WingSprites::paint(canvas, frame, size, wornGear.wingsClassId, int64_t(std::llround(effectTime * 1000)));
  // Without a site to ask, enhancement glow is shown.
  const bool glowShown = !site || site->enhanceGlowShown();
  for (const WornHeldWeapon& w : wornGear.held)
    if (!w.leftHand) paintHeldWeapon(canvas, w, frame, glowShown);
  LayeredPaintOptions o;
  o.glowPhase = glowPhase;
  o.headEnhanceLevel = EquipmentEnhanceGlow::visible(wornGear.headEnhanceLevel, glowShown);
  o.bodyEnhanceLevel = EquipmentEnhanceGlow::visible(wornGear.bodyEnhanceLevel, glowShown);
  o.pieceGlow = glowShown;
  layeredSheets->paint(canvas, size, frame, o);
  for (const WornHeldWeapon& w : wornGear.held)
    if (w.leftHand) paintHeldWeapon(canvas, w, frame, glowShown);
  canvas.restore();
}

void NetPlayerProxy::paintHeldWeapon(engine::gfx::Canvas& canvas, const WornHeldWeapon& weapon, int64_t frame,
                                     bool glowShown) const {
  // Still loading: nothing this frame, the weapon shows once its image is in.
  const engine::gfx::Image* image = heldWeaponImages.find(weapon.classId);
  if (!image) return;
  paintWornHeldWeapon(canvas, weapon, *image, frame, EquipmentEnhanceGlow::visible(weapon.enhanceLevel, glowShown),
                      glowPhase, wornGearSpot());
}

void NetPlayerProxy::renderHp(engine::gfx::Canvas& canvas) const {
  // The bar is a cached picture, discarded only when a number it shows has changed.
  if (hp != _barHp || maxHp != _barMaxHp) {
    _barHp = hp;
    _barMaxHp = maxHp;
    _hpBar.invalidate();
  }
  // The bar and its frame's stroke, half the stroke's width around it.
  _hpBar.paint(canvas, {0, 0}, Rect::fromLTRB(1, -5, 15, -2), [this](engine::gfx::Canvas& c, engine::gfx::Offset at) {
    const double w = 16;
    const double ratio = combatHpHudRatio(hp, maxHp);
    const Rect bar = Rect::fromLTWH(0.125 * w, -4, 0.75 * w, 1).shift(at);
    c.drawRect(bar, Paint::fill(Color(0xFF1A120E)));
    // The full bar is 12 px wide and starts at 2, so half the hit points fill 6 px.
    c.drawRect(Rect::fromLTWH(0.125 * w, -4, ratio * 0.75 * w, 1).shift(at), Paint::fill(interpolateHpColor(ratio)));
    c.drawRect(bar, Paint::stroke(Color(0xAA000000), 0.6));
  });
}

Vector2 NetPlayerProxy::plateAnchor() const { return position - anchor.toVector() * size; }

bool NetPlayerProxy::showsPlate() const {
  // Matches the cases in which render draws a living, unfaded body on the local floor, so no plate
  // hangs over a hidden or dead player.
  return isMounted() && onLocalFloor && _hasPose && !nightDash && !stalk && hp > 0;
}

Rect NetPlayerProxy::plateBox() {
  // The layout has to run before the label's width and height are read. The box uses the same
  // centring and height as renderName; change one and the other must follow.
  nameLabel.layout(name, combatHpHudColor(hp, maxHp));
  const Rect nameBox = Rect::fromLTWH((16 - nameLabel.width()) / 2, namePlateY(nameLabel.height()), nameLabel.width(),
                                      nameLabel.height());
  return withNameplateBadges(nameBox, badgeLabel, nameplateGuildTag(), RemoteRebirths::of(peerId), 8);
}

void NetPlayerProxy::renderPlate(engine::gfx::Canvas& canvas, double lift) {
  // The lift raises the name and its badges, while the bar stays where it is.
  renderName(canvas, lift);
  renderHp(canvas);
}

void NetPlayerProxy::renderName(engine::gfx::Canvas& canvas, double lift) {
  nameLabel.layout(name, combatHpHudColor(hp, maxHp));
  // Centred on the 16 px tile, so a name 24 px wide starts at -4.
  const double x = (16 - nameLabel.width()) / 2;
  const double y = namePlateY(nameLabel.height()) - lift;
  nameLabel.paint(canvas, {x, y});
  if (RemoteSleepers::isAsleep(peerId))
    SleepyZzzPainter::paint(canvas, {x + nameLabel.width() + 0.8, y + nameLabel.height() * 0.85}, nameLabel.height());
  paintNameplateBadges(canvas, badgeLabel, nameplateGuildTag(), RemoteRebirths::of(peerId), 8, y);
}

std::optional<std::string> NetPlayerProxy::nameplateGuildTag() const { return peerGuildTag(peerId); }

// ---- gestures ---------------------------------------------------------------------------

bool NetPlayerProxy::onTapDown() {
  if (!takesGestures()) return false;
  playerActionMenuState().close();
  // Starts the hold that update counts; releasing early makes it a tap, holding on opens the card.
  holdTimer = 0;
  return true;
}

bool NetPlayerProxy::onTapUp() {
  if (!takesGestures()) return false;
  const std::optional<double> held = holdTimer;
  holdTimer.reset();
  // No timer means the hold already opened the card or the press was cancelled. The release is
  // still taken, but it selects nothing.
  if (!held || *held >= kHoldSeconds) return true;
  playerActionMenuState().closeFor(peerId);
  // An armed spell takes the tap first; only when it declines does the tap choose a combat target.
  if (!tryPointTargetLaunch()) selectAsCombatTarget();
  return true;
}

bool NetPlayerProxy::tryPointTargetLaunch() {
  const std::optional<int64_t> armed = site ? site->armedLaunchSpell() : std::nullopt;
  if (!armed || !Spells::isPointTargetLaunch(armed)) return false;
  const Vector2 centre = position + Vector2{8, 8};
  Vector2 point = centre;
  if (*armed == spell_ids::kRevive) {
    if (hp < 1) {
      if (site->reviveOnProxy(*this)) site->clearLaunchMode();
      // The tap is used up even when the revive did not go through, and the launch mode then stays
      // armed for another try.
      return true;
    }
    // A living body only takes the revive while its counterpart lies downed.
    RemotePlayerSim* sim = counterpart(true);
    // Returning false lets onTapUp fall back to choosing a target.
    if (!sim || !sim->downed) return false;
  } else {
    RemotePlayerSim* sim = counterpart(true);
    // Aims at the living counterpart's centre; without one, the figure's drawn centre is used.
    if (sim && !sim->dead()) point = sim->position + Vector2{8, 8};
  }
  return site->groundCast(point);
}

void NetPlayerProxy::onTapCancel() { holdTimer.reset(); }

bool NetPlayerProxy::onLongTapDown() {
  if (!takesGestures()) return false;
  openActionMenu();
  return true;
}

void NetPlayerProxy::selectAsCombatTarget() {
  if (!site || !site->pvpEnabled() || !takesGestures()) return;
  RemotePlayerSim* sim = counterpart(true);
  if (!sim || sim->dead()) return;
  site->target(*sim);
}

void NetPlayerProxy::openActionMenu() {
  // Cleared before the gesture check, or a refused press would come back here on each update.
  holdTimer.reset();
  if (!takesGestures()) return;
  // The card's actions hold the figure weakly: an open card does not keep it alive, and a choice
  // made after it has gone does nothing.
  std::weak_ptr<NetPlayerProxy> self = sharedProxy();
  PlayerActionTarget t;
  t.actorId = peerId;
  t.name = name;
  t.attack = [self] {
    if (auto p = self.lock()) p->selectAsCombatTarget();
  };
  t.follow = [self] {
    if (auto p = self.lock(); p && p->site) p->site->follow(*p);
  };
  t.figure = self;
  playerActionMenuState().open(std::move(t));
}

}  // namespace vorthune
