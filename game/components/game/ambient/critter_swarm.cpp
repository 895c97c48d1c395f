/*
 * Keeps a small population of ambient animals alive around the view, moves them and draws them.
 * Each update compares the living count of a kind with the number wanted, sends surplus animals
 * off or spawns new ones, then runs the motion for that kind as a small state machine over state,
 * timer and target. Targets are random cells from the census. Marked animals are removed in one
 * pass after the loop, and their lights must be unregistered first. Drawing reads the state that
 * update left behind, in a ground pass and a separate pass for flyers.
 */
#include "components/game/ambient/critter_swarm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/sfx_director.h"
#include "components/game/sfx/ground_shadow.h"
#include "components/game/sfx/light_math.h"
#include "platform/gfx/paint.h"

namespace vorthune {

namespace {

using engine::gfx::Canvas;
using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;
using engine::gfx::Rect;

constexpr uint32_t swKSandPuff = 0xFFD8BC7A;
// Wing frames go up and back, 0 1 2 1, so the loop has no jump from the last frame to the first.
constexpr int swKBeat[4] = {0, 1, 2, 1};

// Tile to the pixel at its centre: tile 3 gives 56.
Offset swCentreOf(const TileXY& t) { return {(double(t.x) + 0.5) * 16, (double(t.y) + 0.5) * 16}; }
// Brings an angle into -pi up to but not including pi. fmod keeps the sign of its input, hence the
// extra turn for negative results. Example: 3pi/2 becomes -pi/2, the short way round.
double swWrapAngle(double a) {
  a = std::fmod(a + M_PI, 2 * M_PI);
  if (a < 0) a += 2 * M_PI;
  return a - M_PI;
}

struct swSoundRow {
  CritterKindId kind;
  CritterCall call;
  CritterSound sound;
};
// The two snake rows share one key and so one gap: a snake digging in just after another emerged
// can stay silent. The butterfly has no row, which makes its calls do nothing.
constexpr swSoundRow swKSounds[] = {
    {CritterKindId::snake, CritterCall::emerge, {"critter/snake_emerge", 0.55, 1.0, 1.0}},
    {CritterKindId::snake, CritterCall::burrow, {"critter/snake_emerge", 0.45, 1.0, 1.0}},
    {CritterKindId::frog, CritterCall::voice, {"critter/frog_croak", 0.5, 0.6, 2.5}},
    {CritterKindId::frog, CritterCall::hop, {"critter/frog_hop", 0.3, 0.35, 0.4}},
    {CritterKindId::bird, CritterCall::wings, {"critter/bird_wings", 0.4, 1.0, 3.0}},
    {CritterKindId::bird, CritterCall::voice, {"critter/bird_chirp", 0.45, 0.7, 1.2}},
    {CritterKindId::fox, CritterCall::voice, {"critter/fox_yip", 0.5, 0.35, 6.0}},
    {CritterKindId::fox, CritterCall::steps, {"critter/fox_steps", 0.35, 1.0, 0.3}},
    {CritterKindId::salamander, CritterCall::steps, {"critter/salamander_steps", 0.4, 1.0, 0.25}},
    {CritterKindId::cat, CritterCall::voice, {"critter/cat_meow", 0.5, 0.45, 6.0}},
    {CritterKindId::cat, CritterCall::settle, {"critter/cat_purr", 0.35, 0.5, 6.0}},
};

// Seconds between two voice attempts of one critter; none for silent kinds.
std::optional<std::pair<double, double>> swChatterRange(const CritterKind& k) {
  if (k.index == size_t(CritterKindId::frog)) return std::pair{3.0, 8.0};
  if (k.index == size_t(CritterKindId::bird)) return std::pair{1.5, 4.0};
  return std::nullopt;
}

}  // namespace

// The pointer goes into the constant table and stays valid for the whole run. Null means that this
// kind makes no sound for this call.
const CritterSound* CritterSounds::of(const CritterKind& kind, CritterCall call) {
  for (const auto& r : swKSounds)
    if (size_t(r.kind) == kind.index && r.call == call) return &r.sound;
  return nullptr;
}

// Returns whether the call went through, which moveTrotter uses to choose a second sound. The gap
// is kept per sound key, so all animals using this voice share it.
bool CritterVoice::call(const CritterKind& kind, CritterCall c, double x, double y, double roll) {
  const CritterSound* s = CritterSounds::of(kind, c);
  // The roll is tested before the gap is recorded, so a failed roll does not hold back the next
  // attempt.
  if (!s || roll >= s->chance) return false;
  if (auto it = lastPlayed.find(s->key); it != lastPlayed.end() && clock - it->second < s->gap) return false;
  lastPlayed[s->key] = clock;
  // Without a floor nothing is played, yet the call counts as made and its gap has started.
  if (!*_floor) return true;
  SfxCue cue;
  cue.key = std::string(s->key);
  // Inverse of swCentreOf: pixel 56 becomes tile coordinate 3.
  cue.at = SfxPos{**_floor, x / 16 - 0.5, y / 16 - 0.5};
  cue.volume = s->volume;
  cue.exact = true;
  _scene->play(cue);
  return true;
}

// _entry keeps a pointer to _random, so both draw from one sequence and the swarm has to stay at
// the address where it was built.
CritterSwarm::CritterSwarm(Rng random, LightSources* sfx)
    : sfx(sfx), census(CritterCensus::empty()), particles(kPuffCapacity, uint32_t(random.nextU64())),
      _random(random), _entry(_random) {}

int CritterSwarm::wanted(const CritterKind& kind, int quality, double darkness) const {
  if (!census.has(kind)) return 0;
  if (kind.dayOnly && darkness >= 0.5) return 0;
  // Low quality halves the count, rounded up: 3 becomes 2, and a kind with a single animal keeps
  // it.
  return quality < 1 ? (kind.density.count + 1) / 2 : kind.density.count;
}

// Matches by address, so kinds must be the entries of critterKinds() and not copies. Leaving and
// fading animals still count until they are dropped.
int CritterSwarm::aliveOf(const CritterKind& kind) const {
  return int(std::count_if(critters.begin(), critters.end(), [&](const Critter& c) { return c.kind == &kind; }));
}

void CritterSwarm::update(int quality, Offset player, const Rect& view, double dt, double darkness) {
  // Must run before any spawn, because spawnPoint favours the side the view is moving toward.
  _entry.track(view, dt);
  if (voice) voice->tick(dt);

  for (const CritterKind& kind : critterKinds()) {
    const int want = wanted(kind, quality, darkness);
    const int alive = aliveOf(kind);
    if (alive > want) {
      int surplus = alive - want;
      // Walks from the back, so the newest go first. leave() changes state without erasing, which
      // keeps the indexes valid here.
      for (size_t i = critters.size(); i-- > 0 && surplus > 0;) {
        Critter& c = critters[i];
        if (c.kind != &kind || c.leavingOrDigging()) continue;
        leave(c, view);
        --surplus;
      }
    }
    const int n = _clocks[kind.index].tick(alive, _random, want, dt, kind.density.interval);
    int room = want - alive;
    // n counts arrivals while room counts animals, because one arrival may be a whole flock. With
    // room for 2, a flock of 2 ends the loop even if n is larger. A spawn that finds no place
    // returns 0 and uses up its arrival.
    for (int k = 0; k < n && room > 0; ++k) room -= spawn(kind, view, room, player);
  }

  const Rect wide = view.inflate(64);
  const size_t count = critters.size();
  // Removal is marked here and done after the loop, so references and indexes hold while the
  // animals move.
  _dropped.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    Critter& c = critters[i];
    c.age += dt;
    if (c.age > kLifeLimit && !c.leavingOrDigging()) leave(c, view);
    // A fading animal stands still and takes no part in motion, fright or sound. A full fade of 1
    // runs out in 0.6 s.
    if (c.fading) {
      c.fade -= dt / 0.6;
      if (c.fade <= 0) {
        dropLight(c);
        _dropped[i] = 1;
      }
      continue;
    }
    // Comes before the motion so that a frightened animal already heads for its new target in this
    // frame.
    shy(c, view, player);
    chatter(c, dt);
    switch (c.kind->motion) {
      case CritterMotion::burrow: moveSnake(c, view, dt); break;
      case CritterMotion::hop: moveFrog(c, view, dt); break;
      case CritterMotion::flyBy: moveBird(c, dt); break;
      case CritterMotion::trot: moveTrotter(c, view, dt); break;
      case CritterMotion::scurry: moveSalamander(c, view, dt); break;
      case CritterMotion::flutter: moveButterfly(c, view, dt); break;
    }
    const bool outside = !withinRect(wide, c.x, c.y);
    bool drop = false;
    if (c.kind->motion == CritterMotion::burrow) {
      // 16 px is the body length drawn by addSnake, so the snake is dropped when nothing of it is
      // left above ground.
      drop = c.state == CritterState::dig && c.digDepth >= 16;
    } else {
      // Newcomers start outside the view, and the followers of a flock up to 22 px farther back,
      // so the first second is exempt. Birds cross and go without needing the leave state.
      drop = outside && c.age > 1 && (c.state == CritterState::leave || c.kind->motion == CritterMotion::flyBy);
    }
    // Past the life limit, being outside is enough, whatever the state.
    if (outside && c.age > kLifeLimit) drop = true;
    if (drop) {
      dropLight(c);
      _dropped[i] = 1;
    } else {
      glow(c, darkness);
    }
  }
  // Stable compaction: survivors keep their order, which is also their drawing order.
  size_t w = 0;
  for (size_t i = 0; i < critters.size(); ++i) {
    if (i < count && _dropped[i]) continue;
    if (w != i) critters[w] = std::move(critters[i]);
    ++w;
  }
  critters.erase(critters.begin() + ptrdiff_t(w), critters.end());

  particles.update(dt, view);
}

// Lights are unregistered before the list is cleared, while the animals still hold them. Resetting
// the entry keeps the next view's position from being read as a sudden camera movement.
void CritterSwarm::release() {
  for (Critter& c : critters) dropLight(c);
  critters.clear();
  particles.clear();
  if (voice) voice->lastPlayed.clear();
  for (auto& c : _clocks) c.reset();
  _entry.reset();
}

// Returns how many animals were added, 0 when no place was found. Snakes appear on a census cell
// inside the view; the others come in from beyond its edge.
int CritterSwarm::spawn(const CritterKind& kind, const Rect& view, int room, Offset player) {
  const double phase = rnd() * 2 * M_PI;
  const int variant = kind.variants >= 2 ? int(_random.nextInt(kind.variants)) : 0;

  if (kind.motion == CritterMotion::burrow) {
    // Keeps the hole at least one tile inside the view and 56 px away from the player's centre.
    const auto at = haunt(kind, view, player, 1.0);
    if (!at) return 0;
    Critter c(kind, phase, at->x, at->y, variant);
    c.state = CritterState::emerge;
    c.timer = 0.3;
    c.heading = rnd() * 2 * M_PI;
    c.hole = *at;
    c.trail.reserve(32);
    c.trail.push_back(*at);
    puff(*at, 8, swKSandPuff);
    say(c, CritterCall::emerge);
    critters.push_back(std::move(c));
    return 1;
  }

  std::optional<Offset> entryPoint;
  // Flyers are never blocked and take the first point. Walkers get five tries, after which this
  // arrival is given up.
  for (int i = 0; i < 5; ++i) {
    const Offset p = _entry.spawnPoint(view);
    if (!isBlocked(kind, p.x, p.y)) {
      entryPoint = p;
      break;
    }
  }
  if (!entryPoint) return 0;
  const Offset e = *entryPoint;

  if (kind.motion == CritterMotion::flyBy) {
    const int flock = std::min(room, 1 + int(_random.nextInt(3)));
    // Aims at a point in the middle 60 percent of the view, so the flight path crosses it instead
    // of grazing a corner.
    const double tx = view.left + (0.2 + 0.6 * rnd()) * view.width();
    const double ty = view.top + (0.2 + 0.6 * rnd()) * view.height();
    const double angle = std::atan2(ty - e.y, tx - e.x);
    // Drawn once for the whole flock: a shared height and speed keep the birds in formation.
    const double r1 = rnd(), r2 = rnd();
    const Offset along{std::cos(angle), std::sin(angle)};
    const Offset right{-along.y, along.x};
    for (int j = 0; j < flock; ++j) {
      // Integer division builds a wedge: bird 0 has no side offset, bird 1 sits 8 px to one side
      // and 11 px back, bird 2 sits 8 px to the other side and 22 px back.
      const double side = double((j + 1) / 2) * 8 * (j % 2 == 1 ? 1 : -1);
      const Offset p = e - along * (11.0 * j) + right * side;
      Critter c(kind, 1.7 * j + phase, p.x, p.y, 0);
      c.heading = angle;
      c.lift = 2.0 * j + 26 + 14 * r1;
      c.flightSpeed = kind.speed * (0.85 + 0.3 * r2);
      c.leader = j == 0;
      c.facing = along.x < 0 ? -1 : 1;
      if (c.leader) say(c, CritterCall::wings);
      critters.push_back(std::move(c));
    }
    return flock;
  }

  Critter c(kind, phase, e.x, e.y, variant);
  c.hauntsLeft = kind.motion == CritterMotion::trot ? 1 + int(_random.nextInt(2)) : 2 + int(_random.nextInt(3));
  if (kind.glowArgb) {
    c.lightAnchor = std::make_shared<engine::e2d::PositionComponent>(engine::e2d::Vector2{e.x - 8, e.y - 8},
                                                                      engine::e2d::Vector2{16, 16});
    // Starts with alpha 0, so the light is invisible until glow() sets its strength.
    c.light = std::make_shared<LightEffect>(c.lightAnchor, 0.9, *kind.glowArgb & 0x00FFFFFFu, true);
    if (sfx) sfx->registerLightSource(c.light);
  }
  critters.push_back(std::move(c));
  // Taken after push_back, which may reallocate the vector and move its elements.
  Critter& placed = critters.back();
  if (!nextHaunt(placed, view)) leave(placed, view);
  return 1;
}

// Tries ten random cells, so it can return nothing even when a suitable cell exists. Without
// `near` the first acceptable cell wins; with it, all ten tries compete.
std::optional<Offset> CritterSwarm::haunt(const CritterKind& kind, const Rect& view, std::optional<Offset> avoid,
                                          double inset, std::optional<Offset> near) {
  const auto& cells = census.of(kind);
  if (cells.empty()) return std::nullopt;
  const Rect inner = view.deflate(inset * 16);
  std::optional<Offset> kept;
  double keptScore = 0;
  for (int i = 0; i < 10; ++i) {
    const Offset p = swCentreOf(cells[size_t(_random.nextInt(int64_t(cells.size())))]);
    if (!withinRect(inner, p.x, p.y) || isBlocked(kind, p.x, p.y)) continue;
    if (avoid && (p - (*avoid + Offset{8, 8})).distance() < 56) continue;
    if (!near) return p;
    // Prefers a walk of about three tiles: a cell 40 px away scores 8 and beats one 80 px away,
    // which scores 32.
    const double score = std::abs((p - *near).distance() - 48);
    if (!kept || score < keptScore) {
      kept = p;
      keptScore = score;
    }
  }
  return kept;
}

// Falls back to a search without the distance preference. On false the animal is unchanged, and
// the caller has to send it away.
bool CritterSwarm::nextHaunt(Critter& c, const Rect& view) {
  auto p = haunt(*c.kind, view, std::nullopt, 0.5, Offset{c.x, c.y});
  if (!p) p = haunt(*c.kind, view);
  if (!p) return false;
  c.targetX = p->x;
  c.targetY = p->y;
  c.state = CritterState::roam;
  return true;
}

// Direction of escape: away from `from` if given, otherwise along the heading while roaming,
// otherwise outward from the view's centre. Snakes cannot walk off and dig in instead.
void CritterSwarm::leave(Critter& c, const Rect& view, std::optional<Offset> from) {
  if (c.kind->motion == CritterMotion::burrow) {
    dig(c);
    return;
  }
  Offset dir;
  if (from) {
    dir = Offset{c.x, c.y} - *from;
  } else if (c.state == CritterState::roam) {
    dir = {std::cos(c.heading), std::sin(c.heading)};
  } else {
    dir = Offset{c.x, c.y} - view.center();
  }
  double len = dir.distance();
  // Standing exactly on the reference point gives no direction; a fixed one avoids dividing by
  // zero.
  if (len < 0.01) {
    dir = {1, 0};
    len = 1;
  }
  // For a view of 640 by 360 the target lies 768 px away.
  const double reach = std::max(view.width(), view.height()) + 128;
  c.targetX = c.x + dir.x / len * reach;
  c.targetY = c.y + dir.y / len * reach;
  c.state = CritterState::leave;
  // A frog in mid-air keeps its hop's clock, or it would land at once.
  if (!(c.kind->motion == CritterMotion::hop && c.hopPhase == 2)) c.timer = 0;
}

// Flyers, emerging snakes and animals already on their way out do not react. The startled flag
// speeds up trotters and salamanders and silences the frog's croak.
void CritterSwarm::shy(Critter& c, const Rect& view, Offset player) {
  const auto m = c.kind->motion;
  if (m == CritterMotion::flyBy || m == CritterMotion::flutter || c.leavingOrDigging() ||
      c.state == CritterState::emerge)
    return;
  const Offset centre = player + Offset{8, 8};
  if ((Offset{c.x, c.y} - centre).distance() >= kShyRadius) return;
  leave(c, view, centre);
  c.startled = true;
  // A frog on the ground drops its pause or crouch and starts a new hop at once; one in the air
  // finishes its arc first.
  if (m == CritterMotion::hop && c.hopPhase != 2) {
    c.hopPhase = 0;
    c.timer = 0;
  }
}

void CritterSwarm::chatter(Critter& c, double dt) {
  const auto range = swChatterRange(*c.kind);
  if (!range || !voice) return;
  c.chatterTimer -= dt;
  if (c.chatterTimer > 0) return;
  // The timer restarts whether or not a sound follows. For a frog this gives 3 to 8 s.
  c.chatterTimer = range->first + rnd() * (range->second - range->first);
  if (c.kind->motion == CritterMotion::hop) {
    // Frogs croak only while sitting. In a flock the leader speaks for all.
    if (c.hopPhase == 0 && !c.startled) say(c, CritterCall::voice);
  } else if (c.leader) {
    say(c, CritterCall::voice);
  }
}

bool CritterSwarm::say(const Critter& c, CritterCall call) {
  if (!voice) return false;
  // The roll is drawn even when the kind has no such sound, so having a voice changes the random
  // sequence that follows.
  return voice->call(*c.kind, call, c.x, c.y, rnd());
}

bool CritterSwarm::isBlocked(const CritterKind& kind, double x, double y) const {
  if (kind.flies()) return false;
  // Half the width of the feet, at most 7 px: a 12 px frame gives 5, a 24 px frame gives 7. The
  // tested span of 14 px still fits through a gap one tile wide.
  const double h = kind.frameWidth > 0 ? std::min(kind.frameWidth / 2 - 1, 7) : 2;
  const auto tile = [&](double px) {
    // floor and not a plain cast, so pixel -1 falls in tile -1 instead of tile 0.
    const int64_t tx = int64_t(std::floor(px / 16)), ty = int64_t(std::floor(y / 16));
    return (blocked && blocked(tx, ty)) || (wet && wet(tx, ty));
  };
  return tile(x) || tile(x - h) || tile(x + h);
}

// The eighth bump in a row starts the fade, which removes animals that are stuck. A free step or
// hop resets the count.
void CritterSwarm::bump(Critter& c) {
  if (++c.bumps > 7) c.fading = true;
}

// Returns true once within 2 px of the target. c.step holds the distance really moved, which
// stride() needs, so walk() must come first.
bool CritterSwarm::walk(Critter& c, const Rect& view, double dt, double speed) {
  c.step = 0;
  const double dx = c.targetX - c.x, dy = c.targetY - c.y;
  const double d = std::hypot(dx, dy);
  if (d < 2) return true;
  // Capped at the remaining distance so that a long frame cannot overshoot.
  const double move = std::min(speed * dt, d);
  c.heading = std::atan2(dy, dx);
  // The small dead zone stops the sprite from flipping back and forth on a nearly vertical path.
  if (std::abs(dx) > 0.5) c.facing = dx < 0 ? -1 : 1;
  const double nx = c.x + dx / d * move, ny = c.y + dy / d * move;
  if (!isBlocked(*c.kind, nx, ny)) {
    c.x = nx;
    c.y = ny;
    c.bumps = 0;
    c.step = move;
    return false;
  }
  bump(c);
  if (c.state == CritterState::leave) {
    // Turns from the current heading to alternating sides and by more each time: 0.9 rad, then
    // -1.2, then 1.5. The target keeps its distance.
    const double s = c.bumps % 2 == 1 ? 1 : -1;
    const double a = c.heading + s * (0.3 * c.bumps + 0.6);
    c.targetX = c.x + std::cos(a) * d;
    c.targetY = c.y + std::sin(a) * d;
  } else if (!nextHaunt(c, view)) {
    leave(c, view);
  }
  return false;
}

// Returns true when the walk cycle wraps, which is the cue for a step sound.
bool CritterSwarm::stride(Critter& c, int frames) {
  if (c.step <= 0) {
    c.frame = 0;
    return false;
  }
  frames = std::max(frames, 1);
  const auto before = int64_t(std::floor(c.cycle)) / frames;
  // The cycle advances by distance, not time, so feet do not slide. A kind with 40 px/s and 8
  // frames/s would change frame every 5 px, and faster when startled.
  c.cycle += c.step / (c.kind->speed / c.kind->frameRate);
  const auto whole = int64_t(std::floor(c.cycle));
  c.frame = int(whole % frames);
  return whole / frames > before;
}

void CritterSwarm::arrive(Critter& c, double low, double high) {
  c.hauntsLeft -= 1;
  c.state = CritterState::rest;
  c.timer = low + rnd() * (high - low);
}

// An animal leaving from rest has no roaming heading to follow, so leave() sends it outward from
// the view's centre.
void CritterSwarm::afterRest(Critter& c, const Rect& view) {
  if (c.hauntsLeft > 0 && nextHaunt(c, view)) return;
  leave(c, view);
}

void CritterSwarm::dig(Critter& c) {
  // A second call must not reset the depth or move the hole.
  if (c.state == CritterState::dig) return;
  c.state = CritterState::dig;
  c.digDepth = 0;
  c.hole = {c.x, c.y};
  puff(c.hole, 8, swKSandPuff);
  say(c, CritterCall::burrow);
}

void CritterSwarm::puff(Offset at, int count, uint32_t argb) {
  for (int i = 0; i < count; ++i) {
    const double life = 0.35 + 0.35 * rnd();
    const double px = at.x + (rnd() - 0.5) * 4, py = at.y + (rnd() - 0.5) * 2;
    // y grows downward, so the sand starts upward at 18 to 44 px/s.
    const double vx = (rnd() - 0.5) * 36, vy = -18 - 26 * rnd();
    particles.spawn(argb, MoodParticle::spark, life, px, py, 0.5, vx, vy);
  }
}

void CritterSwarm::glow(Critter& c, double darkness) {
  if (!c.light || !c.lightAnchor || !c.kind->glowArgb) return;
  c.lightAnchor->position = {c.x - 8, c.y - 8};
  // Scales with darkness, so there is no glow in full daylight; in full darkness the alpha pulses
  // between 0.21 and 0.30.
  c.light->baseColor = argbAtAlpha(*c.kind->glowArgb, darkness * 0.3 * (0.85 + 0.15 * std::sin(3 * c.age + c.phase)));
}

// Must run before an animal is erased. A repeated call does nothing, since both pointers are
// reset.
void CritterSwarm::dropLight(Critter& c) {
  if (c.light && sfx) sfx->removeLightSource(c.light);
  c.light.reset();
  c.lightAnchor.reset();
}

// ---- motions

namespace {
// Keeps the trail's front `length` px: cut after the first point where the
// running sum exceeds it, or drop that point when it is the last.
void swCutTrail(std::vector<Offset>& trail, double length) {
  double sum = 0;
  for (size_t i = 1; i < trail.size(); ++i) {
    sum += (trail[i] - trail[i - 1]).distance();
    if (sum > length) {
      // With points 5 px apart and a length of 18, the fourth step brings the sum to 20: that
      // point is kept if more follow and removed if it is the end.
      if (i == trail.size() - 1) trail.pop_back();
      else trail.resize(i + 1);
      return;
    }
  }
}
}  // namespace

// Emerges for 0.3 s, roams for a random linger time, then digs in. While digging the trail stays
// frozen and only the depth grows, at crawling speed.
void CritterSwarm::moveSnake(Critter& c, const Rect&, double dt) {
  if (c.state == CritterState::dig) {
    c.digDepth += c.kind->speed * dt;
    return;
  }
  c.timer -= dt;
  if (c.state == CritterState::emerge && c.timer <= 0) {
    c.state = CritterState::roam;
    c.timer = c.kind->density.lingerMin + rnd() * (c.kind->density.lingerMax - c.kind->density.lingerMin);
  } else if (c.state == CritterState::roam && c.timer <= 0) {
    dig(c);
    return;
  }
  // Two sines of different pace give an irregular winding of at most 6 rad/s.
  double rate = 4.5 * std::sin(2.6 * c.age + c.phase) + 1.5 * std::sin(7.1 * c.age + 2 * c.phase);
  const Offset toHole = c.hole - Offset{c.x, c.y};
  // Beyond 35.2 px from the hole the heading is pulled back toward it, the short way round.
  if (toHole.distance() > 35.2) rate += 6 * swWrapAngle(std::atan2(toHole.y, toHole.x) - c.heading);
  c.heading += rate * dt;
  const double speed = c.kind->speed * (c.state == CritterState::emerge ? 0.6 : 1);
  const double nx = c.x + std::cos(c.heading) * speed * dt, ny = c.y + std::sin(c.heading) * speed * dt;
  if (isBlocked(*c.kind, nx, ny)) {
    // Turns 135 degrees and stays put for this frame; the next one tries the new direction.
    c.heading += 3 * M_PI / 4;
  } else {
    c.x = nx;
    c.y = ny;
  }
  c.facing = std::cos(c.heading) < 0 ? -1 : 1;
  c.trail.insert(c.trail.begin(), Offset{c.x, c.y});
  // Slightly longer than the 16 px that are drawn.
  swCutTrail(c.trail, 18);
  if (c.state == CritterState::emerge && rnd() < 0.4) puff(c.hole, 1, swKSandPuff);
}

// hopPhase 0 sits, 1 crouches for 0.1 s, 2 is in the air for 0.32 s. Resting uses the sitting
// phase and its timer.
void CritterSwarm::moveFrog(Critter& c, const Rect& view, double dt) {
  c.timer -= dt;
  if (c.hopPhase == 0) {
    c.frame = 0;
    c.lift = 0;
    if (c.timer <= 0) {
      // Chooses the next target before the crouch, since the hop direction is computed when the
      // crouch ends.
      if (c.state == CritterState::rest) afterRest(c, view);
      c.hopPhase = 1;
      c.timer = 0.1;
    }
    return;
  }
  if (c.hopPhase == 1) {
    c.frame = 1;
    if (c.timer > 0) return;
    const double dx = c.targetX - c.x, dy = c.targetY - c.y;
    const double d = std::hypot(dx, dy);
    const double len = std::min(d, 12 + 10 * rnd());
    const Offset dir = d > 0 ? Offset{dx / d, dy / d} : Offset{0, 0};
    if (std::abs(dx) > 0.5) c.facing = dx < 0 ? -1 : 1;
    // The path is tested at steps of at most 3 px before take-off, because nothing is tested in
    // the air. A 20 px hop gives 7 steps.
    const int steps = std::max(int(std::ceil(len / 3)), 1);
    bool hit = false;
    for (int i = 1; i <= steps && !hit; ++i) {
      const Offset p = Offset{c.x, c.y} + dir * (len * i / steps);
      hit = isBlocked(*c.kind, p.x, p.y);
    }
    if (hit) {
      bump(c);
      if (c.state != CritterState::leave && !nextHaunt(c, view)) leave(c, view);
      c.hopPhase = 0;
      c.timer = 0.2;
      return;
    }
    c.bumps = 0;
    c.hopPhase = 2;
    c.timer = 0.32;
    c.hopFrom = {c.x, c.y};
    c.hopTo = c.hopFrom + dir * len;
    return;
  }
  c.frame = 2;
  // Clamped, so a late frame still lands exactly on hopTo. The arc peaks at 5 px halfway.
  const double t = clamp01(1 - c.timer / 0.32);
  c.x = c.hopFrom.x + (c.hopTo.x - c.hopFrom.x) * t;
  c.y = c.hopFrom.y + (c.hopTo.y - c.hopFrom.y) * t;
  c.lift = 5 * std::sin(M_PI * t);
  if (t < 1) return;
  c.lift = 0;
  c.hopPhase = 0;
  say(c, CritterCall::hop);
  if (c.state == CritterState::roam && std::hypot(c.targetX - c.x, c.targetY - c.y) <= 4) {
    arrive(c, 0.8, 2.4);
  } else {
    c.timer = c.state == CritterState::leave ? 0.15 + 0.2 * rnd() : 0.3 + 0.9 * rnd();
  }
}

// Flies straight along its heading and ignores the target, so leave() changes a bird's state but
// not its course.
void CritterSwarm::moveBird(Critter& c, double dt) {
  c.x += std::cos(c.heading) * c.flightSpeed * dt;
  c.y += std::sin(c.heading) * c.flightSpeed * dt;
  c.cycle += dt;
  // Holds frame 1 as a glide for about 2.2 s out of every 7 s, and flaps otherwise.
  c.frame = std::sin(0.9 * c.cycle + c.phase) > 0.55 ? 1
                                                      : swKBeat[int64_t(std::floor(c.cycle * c.kind->frameRate)) % 4];
}

void CritterSwarm::moveTrotter(Critter& c, const Rect& view, double dt) {
  if (c.state == CritterState::rest) {
    c.frame = 4;
    c.timer -= dt;
    if (c.timer <= 0) afterRest(c, view);
    return;
  }
  const bool arrived = walk(c, view, dt, c.kind->speed * (c.startled ? 2.2 : 1));
  if (stride(c, 4)) say(c, CritterCall::steps);
  if (arrived && c.state == CritterState::roam) {
    arrive(c, 1.5, 3.5);
    // Frame 4 is the resting pose; the walk uses 0 to 3. It is set after stride(), which resets
    // the frame on arrival.
    c.frame = 4;
    // The quieter settling sound is a substitute for a voice call that did not go through. Only
    // the cat has one.
    if (!say(c, CritterCall::voice)) say(c, CritterCall::settle);
  }
}

void CritterSwarm::moveSalamander(Critter& c, const Rect& view, double dt) {
  c.timer -= dt;
  if (c.state == CritterState::rest) {
    if (c.timer <= 0) afterRest(c, view);
    return;
  }
  if (c.timer <= 0) {
    // Dashes and pauses alternate, but a leaving salamander never pauses. leave() zeroes the
    // timer, so its dash begins at once.
    c.dashing = c.state == CritterState::leave ? true : !c.dashing;
    c.timer = c.dashing ? 0.2 + 0.4 * rnd() : 0.4 + rnd();
    if (c.dashing) say(c, CritterCall::steps);
  }
  if (!c.dashing) {
    c.step = 0;
    return;
  }
  const bool arrived = walk(c, view, dt, c.kind->speed * (c.startled ? 1.4 : 1));
  stride(c, c.kind->frameCount);
  if (arrived && c.state == CritterState::roam) arrive(c, 0.6, 1.6);
}

void CritterSwarm::moveButterfly(Critter& c, const Rect& view, double dt) {
  c.cycle += dt;
  const double rate = c.kind->frameRate;
  if (c.state == CritterState::rest) {
    c.frame = swKBeat[int64_t(std::floor(rate * c.cycle * 0.5)) % 4];
    c.lift = 4 + 1.5 * std::sin(2 * c.cycle + c.phase);
    c.timer -= dt;
    if (c.timer <= 0) afterRest(c, view);
    return;
  }
  c.frame = swKBeat[int64_t(std::floor(rate * c.cycle)) % 4];
  c.lift = 7 + 3 * std::sin(3 * c.cycle + c.phase);
  const double dx = c.targetX - c.x, dy = c.targetY - c.y;
  if (c.state == CritterState::roam && std::hypot(dx, dy) <= 3) {
    arrive(c, 1, 3);
    return;
  }
  // Sways up to 0.9 rad around the direction to the target. That is less than a right angle and
  // the speed stays above zero, so it still gets closer.
  c.heading = std::atan2(dy, dx) + 0.9 * std::sin(5 * c.cycle + c.phase);
  const double speed = c.kind->speed * (0.7 + 0.5 * std::sin(4.3 * c.cycle + c.phase));
  c.x += std::cos(c.heading) * speed * dt;
  c.y += std::sin(c.heading) * speed * dt;
  c.facing = dx < 0 ? -1 : 1;
}

// ---- drawing

double CritterSwarm::spriteAngle(double heading) { return std::round(heading / (M_PI / 4)) * (M_PI / 4); }

// Frames are columns of the sheet and variants are rows. Rotated sprites are centred on the
// position; upright ones stand on it with their bottom edge, raised by the lift.
void CritterSwarm::drawSprite(Canvas& canvas, const Critter& c, bool rotate) {
  const auto& image = images[c.kind->index];
  if (!image) return;
  const double fw = c.kind->frameWidth, fh = c.kind->frameHeight;
  const Rect src = Rect::fromLTWH(c.frame * fw, c.variant * fh, fw, fh);
  Paint p = Paint::fill(Color::white().withOpacity(clamp01(c.fade)));
  p.antiAlias = false;
  canvas.save();
  if (rotate) {
    canvas.translate(std::floor(c.x), std::floor(c.y));
    canvas.rotate(spriteAngle(c.heading));
    canvas.drawImageRect(*image, src, Rect::fromLTWH(-fw / 2, -fh / 2, fw, fh), p);
  } else {
    canvas.translate(std::floor(c.x), std::floor(c.y - c.lift));
    if (c.facing == -1) canvas.scale(-1, 1);
    canvas.drawImageRect(*image, src, Rect::fromLTWH(-std::floor(fw / 2), -fh, fw, fh), p);
  }
  canvas.restore();
}

void CritterSwarm::addSnake(const Critter& c, RectBatch& batch) {
  const bool digging = c.state == CritterState::dig;
  // The hole stays dark until age 0.3 s and is gone at 1.5 s; at 0.9 s its alpha is half, 0x44.
  const double holeFactor = digging ? 1 : std::clamp(1 - (c.age - 0.3) / 1.2, 0.0, 1.0);
  if (holeFactor > 0) {
    const uint32_t a = uint32_t(std::lround(0x88 * holeFactor));
    batch.add((a << 24) | 0x281C0Eu, std::floor(c.hole.x) - 2, std::floor(c.hole.y), 5, 2);
  }
  const double visible = digging ? 16 - c.digDepth : 16;
  if (visible <= 0 || c.trail.empty()) return;
  // Samples every 1.5 px of arc from the front: at most 11 on 16 px.
  struct Sample {
    double x, y, s;
  };
  std::array<Sample, 16> samples{};
  size_t n = 0;
  double sum = 0, s = 0;
  for (size_t i = 0; i < c.trail.size() && n < samples.size(); ++i) {
    if (i > 0) sum += (c.trail[i] - c.trail[i - 1]).distance();
    while (s <= sum && s <= visible && n < samples.size()) {
      // Adding the depth makes the bands travel into the hole with the body, instead of staying
      // still while the tail shortens.
      samples[n++] = {std::floor(c.trail[i].x) - 1, std::floor(c.trail[i].y) - 1, s + (digging ? c.digDepth : 0)};
      s += 1.5;
    }
    if (sum > visible) break;
  }
  // The dark underside is a pass of its own, so it cannot cover body squares of neighbouring
  // samples.
  for (size_t i = 0; i < n; ++i) batch.add(0xFF3A2814, samples[i].x, samples[i].y + 1, 2, 2);
  for (size_t i = 0; i < n; ++i) {
    const bool odd = int64_t(std::floor(samples[i].s / 3)) % 2 == 1;
    batch.add(odd ? 0xFF8A6630 : 0xFFC9A25A, samples[i].x, samples[i].y, 2, 2);
  }
  // While digging, the head is already underground.
  if (digging || n == 0) return;
  const double x0 = samples[0].x, y0 = samples[0].y;
  batch.add(0xFFA88440, x0 - 0.5, y0 - 0.5, 3, 3);
  if (std::cos(c.heading) >= 0) batch.add(0xFF101010, x0 + 1, y0, 1, 1);
  else batch.add(0xFF101010, x0, y0, 1, 1);
  if (std::sin(9 * c.age + c.phase) > 0.7)
    batch.add(0xFFD03030, std::floor(x0 + 1 + 3 * std::cos(c.heading)), std::floor(y0 + 1 + 3 * std::sin(c.heading)),
              1, 1);
}

void CritterSwarm::renderGround(Canvas& canvas, const Rect& view) {
  const Rect cull = view.inflate(16);
  const Paint plain = Paint::fill(Color::white());
  for (const Critter& c : critters) {
    if (!withinRect(cull, c.x, c.y)) continue;
    switch (c.kind->motion) {
      // The shadow lies at ground height, while renderSky draws the bird itself above it.
      case CritterMotion::flyBy: GroundShadow::paint(canvas, 0.16, c.y, c.x, 5); break;
      case CritterMotion::flutter: break;
      case CritterMotion::scurry: drawSprite(canvas, c, true); break;
      case CritterMotion::hop:
        if (c.lift > 0.5) GroundShadow::paint(canvas, 0.25, c.y, c.x, 3);
        drawSprite(canvas, c, false);
        break;
      case CritterMotion::burrow:
        // Flushed for each snake, so it keeps its place in the drawing order among the sprites.
        _batch.clear();
        addSnake(c, _batch);
        _batch.flush(canvas, plain);
        break;
      case CritterMotion::trot: drawSprite(canvas, c, false); break;
    }
  }
  if (particles.count() == 0) return;
  _batch.clear();
  for (size_t i = 0; i < particles.count(); ++i) {
    const double b = particles.brightness(i);
    if (b <= 0.02) continue;
    _batch.add(argbAtAlpha(particles.argb[i], b * 0.9), std::floor(particles.x[i]), std::floor(particles.y[i]), 1, 1);
  }
  _batch.flush(canvas, plain);
}

void CritterSwarm::renderSky(Canvas& canvas, const Rect& view) {
  const Rect cull = view.inflate(16);
  for (const Critter& c : critters)
    if (c.kind->flies() && withinRect(cull, c.x, c.y)) drawSprite(canvas, c, false);
}

}  // namespace vorthune
