/*
 * Bounds spell effect records from peers and plays them as visuals through a SpellFxPort.
 * RemoteSpellFxGate counts records per peer in one-second windows with admit, and sanitize checks
 * the kind and limits the numbers. playRelayedSpellFx handles balls, missiles and death bolts
 * itself and hands the rest to playRelayedStrikeFx; it does not repeat the checks for finite
 * numbers, so a peer's record has to pass sanitize first. Heavy missile and area ball impacts
 * share one stored flight time, which _handProjectileFlight sets and the next such impact uses up.
 */
#include "components/game/spells/remote_spell_fx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/game/creatures/creature.h"
#include "components/game/sfx/archer/archer_skill_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"

namespace vorthune {
namespace {

bool relayStartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool relayElementName(std::string_view name) {
  return name == "physical" || name == "blood" || name == "fire" || name == "ice" || name == "lightning" ||
         name == "earth" || name == "death";
}

// Kinds whose radius is seconds, pixels of reach, an area in pixels or an
// area in tiles; anything else carries no radius.
enum class RelayRadius { none, seconds, waveReach, areaPixels, areaTiles };

// Matched whole; the families starting with "hmm", "gfb" and "wand_" are tested by knownKind
// itself.
constexpr std::string_view kRelayPlainKinds[] = {
    "hdm", "sd", "shuriken_throw", "rock_throw", "lightning", "chain", "hailstorm", "force_of_nature",
    "wild_growth", "magic_wall", "rain_of_arrows", "achilles_heel", "arrow", "wand", "enemy_pull", "enemy_push",
    "challenge", "blood_aura", "ground_slam", "leap", "exura", "deny_death", "inferno_wave", "flash_wave",
    "ice_wave", "death_wave"};

// Tells sanitize which limit applies. A kind with no case here ends as none, and sanitize then
// cuts its radius to 0, so a new kind that needs a radius must be added here as well.
RelayRadius relayRadiusOf(std::string_view k) {
  if (RemoteFollowFx::handles(k)) return RelayRadius::seconds;
  if (Spells::isWaveNetKind(k)) return RelayRadius::waveReach;
  if (Spells::isAreaBallNetKind(k) || k == "hailstorm" || k == "force_of_nature" || k == "wild_growth" ||
      k == "rain_of_arrows" || k == "ground_slam")
    return RelayRadius::areaPixels;
  if (k == "enemy_pull" || k == "enemy_push" || k == "challenge" || k == "blood_aura") return RelayRadius::areaTiles;
  return RelayRadius::none;
}

// One slot for the whole process, written by _handProjectileFlight and emptied by
// _takeImpactCollapseAt.
double& handedFlight() {
  static double seconds = 0;
  return seconds;
}

// A bundle image: a relative path of plain segments ending in ".png".
bool relayBundleImagePath(const std::string& p) {
  if (p.empty() || p.size() > 200 || p.front() == '/' || p.find('\\') != std::string::npos) return false;
  // Two dots are refused wherever they stand, so "fx/../a.png" fails and so does "a..b.png".
  if (p.find("..") != std::string::npos || p.find("://") != std::string::npos) return false;
  // Five characters is the shortest possible name, one before ".png"; the test also keeps the
  // subtraction from wrapping.
  if (p.size() < 5 || p.compare(p.size() - 4, 4, ".png") != 0) return false;
  // Plain ASCII ranges, so the result does not depend on the locale.
  return std::all_of(p.begin(), p.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '/' || c == '.';
  });
}

// The caller must make sure that both values of the pair exist.
engine::e2d::Vector2 relayPoint(const std::vector<double>& points, size_t pair) {
  return {points[2 * pair], points[2 * pair + 1]};
}

// What a relayed wave's front shows on a creature it reaches: the death
// wave's shards, the inferno's scorches, the flash wave's bolts from above.
// Once a creature a wave: the rays that cross it strike it together, and
// their pictures would lie one over the other.
void presentRelayedWaveHit(SpellFxPort& port, RadialWaveLook look, const WaveHit& h) {
  if (!h.creature) return;
  if (look == RadialWaveLook::death) {
    port.deathWaveImpact(*h.creature, h.distance);
    return;
  }
  // The ice wave stops here: it shows no follow-up on the creatures it reaches.
  if (look != RadialWaveLook::inferno && look != RadialWaveLook::flash) return;
  const bool inferno = look == RadialWaveLook::inferno;
  const SpellDef& spell = inferno ? Spells::infernoWave() : Spells::flashWave();
  // A spell without a duration falls back to 1 for the inferno and 2 for the flash wave.
  const double interval = spell.buffDurationSeconds > 0 ? spell.buffDurationSeconds : inferno ? 1 : 2;
  // The strikes come later, when the creature may be gone, so they hold it weakly; a gone, dead or
  // zero-health creature shows nothing.
  std::weak_ptr<engine::e2d::Component> ref = h.creature->weak_from_this();
  // The port is captured by reference here and in the other callbacks of these effects, so it must
  // outlive them.
  port.followUpStrikes(*h.creature, interval, 3, [&port, ref, inferno] {
    auto c = std::dynamic_pointer_cast<Creature>(ref.lock());
    if (!c || c->dead() || c->hitPoints <= 0) return;
    // Looked up at each strike, so the picture follows a creature that has moved.
    const engine::e2d::Vector2 at = Spells::creatureCenter(*c);
    if (inferno) {
      port.burst(at, 0xFFFF5500, 0xFFFFDD55, 0.35, 16, 10);
      port.illuminate(at, 0x78FF5A14, 0.3, 1.6);
      return;
    }
    // The bolt starts 128 pixels above the creature, eight tiles of 16.
    port.chainBolt({at.x, at.y - 128}, {at}, 0.08, 0.2, [&port, at](int64_t) {
      port.burst(at, 0xFFB8860B, 0xFFFFF0A0, 0.4, 14, 14);
      port.illuminate(at, 0x8CFFDC3C, 0.35, 2.2);
    });
  });
}

// A relayed area ball: it flies when it has somewhere to go, and lights
// where it bursts.
void playRelayedAreaBall(SpellFxPort& port, const std::string& element, engine::e2d::Vector2 from,
                         engine::e2d::Vector2 to, double radiusPixels) {
  // A ball without a radius bursts at 48 pixels, three tiles.
  const double radius = radiusPixels > 0 ? radiusPixels : 48;
  auto impact = [&port, element, radius](engine::e2d::Vector2 at) {
    Spells::_playAreaBallImpact(port, element, at, radius);
    // Light takes its size in tiles, so 48 pixels become 3.
    port.illuminate(at, Spells::areaBallLookFor(element).light, 0.85, radius / 16);
  };
  // Less than a pixel of travel counts as no flight, and the ball bursts at once at its target.
  if (std::hypot(to.x - from.x, to.y - from.y) >= 1)
    port.launchProjectile(ProjectileLook::areaBall, element, from, to, nullptr, impact);
  else impact(to);
}

// The relayed kinds beyond the missiles and balls: bolts, shards, fields,
// waves and the melee bursts, drawn only.
void playRelayedStrikeFx(const NetSpellFx& fx, SpellFxPort& port, const RelayedPlayback& playback) {
  using engine::e2d::Vector2;
  const Vector2 from(fx.fromX, fx.fromY), to(fx.toX, fx.toY);
  const std::string& k = fx.kind;
  const bool travels = std::hypot(to.x - from.x, to.y - from.y) >= 1;
  if (k == "lightning") {
    // The end lights up only when the bolt reaches it.
    port.chainBolt(from, {to}, 0.09, 0.16, [&port, to](int64_t) {
      port.burst(to, 0xFF1E5CFF, 0xFFE8F4FF, 0.4, 16, 18);
      port.illuminate(to, 0x962864FF, 0.45, 2.8);
    });
  } else if (k == "chain") {
    std::vector<Vector2> hops;
    // Points lie flat as x, y, so i / 2 is the pair number; four values give two hops, and an odd
    // last value is skipped.
    for (size_t i = 0; i + 1 < fx.points.size(); i += 2) hops.push_back(relayPoint(fx.points, i / 2));
    // With no pair or a single one, the chain becomes one hop to the record's end point.
    if (hops.size() < 2) hops.assign(1, to);
    port.chainBolt(from, hops, 0.07, 0.1, [&port, hops](int64_t i) {
      // The index comes from the port, so it is checked before it picks a hop.
      if (i < 0 || size_t(i) >= hops.size()) return;
      port.burst(hops[size_t(i)], 0xFF2A6BFF, 0xFFB8F7FF, 0.28, 12, 10);
      port.illuminate(hops[size_t(i)], 0x82328CFF, 0.32, 2.2);
    });
  } else if (k == "rock_throw") {
    // The rock shows its impact where it was thrown, even when a wall
    // stopped it sooner.
    port.launchProjectile(ProjectileLook::rock, "earth", from, to, nullptr, [&port, to](Vector2) {
      port.rockImpact(to, 10, 0.42, 1);
      port.illuminate(to, 0x82786048, 0.38, 2.2);
    });
  } else if (k == "hailstorm") {
    // Pixels to whole tiles, from 1 to 12: 100 pixels is 6.25 and gives 6, and a missing radius
    // counts as 64 pixels, or 4 tiles.
    const int64_t tiles = std::clamp<int64_t>(std::llround((fx.radius > 0 ? fx.radius : 64) / 16), 1, 12);
    auto hail = [&port, tiles](Vector2 at) {
      // The frost reaches half a tile beyond the radius, to the outer edge of the last tile: 4
      // tiles make 72 pixels.
      port.groundField(GroundFieldLook::frost, at, (double(tiles) + 0.5) * 16, 0.8);
      // Another player's storm: its monsters frozen here for 6 s, never a player.
      port.freezeMonstersAround(at, double(tiles), 6);
    };
    // The storm falls on the record's target, not on the point the missile reports.
    if (travels) port.launchMagicMissile(0xFF9AD8FF, 300, from, to, nullptr, [hail, to](Vector2) { hail(to); });
    else hail(to);
  } else if (k == "force_of_nature") {
    // Same steps as the hailstorm, but a missing radius counts as 48 pixels, or 3 tiles.
    const int64_t tiles = std::clamp<int64_t>(std::llround((fx.radius > 0 ? fx.radius : 48) / 16), 1, 12);
    auto place = [&port, tiles, to](Vector2) {
      port.burst(to, 0xFF2E7D32, 0xFFC5E1A5, 0.45, 25.6, 18);
      port.illuminate(to, 0x783CA032, 0.5, 3);
      port.groundField(GroundFieldLook::vineTrap, to, double(tiles) * 16, 10);
    };
    if (travels) port.launchMagicMissile(0xFF5CB85A, 280, from, to, nullptr, place);
    else place(to);
  } else if (k == "wild_growth") {
    // Zero tiles is allowed here, and the burst still gets 1.2 tiles, or 19.2 pixels.
    const int64_t tiles = std::clamp<int64_t>(std::llround(fx.radius / 16), 0, 12);
    const SpellDef& growth = Spells::wildGrowth();
    // Snaps to the centre of the 16-pixel tile: 37 lies in tile 2 and gives 40. floor keeps this
    // right left of zero, where -3 lies in tile -1 and gives -8; truncation would give 8.
    const Vector2 tile((std::floor(to.x / 16) + 0.5) * 16, (std::floor(to.y / 16) + 0.5) * 16);
    port.burst(to, 0xFF5D4037, 0xFF8BC34A, 0.5, (double(tiles) + 1.2) * 16, 16);
    port.wildGrowth(tile, tiles, growth.buffDurationSeconds > 0 ? growth.buffDurationSeconds : 15, false);
  } else if (k == "magic_wall") {
    const Vector2 tile((std::floor(to.x / 16) + 0.5) * 16, (std::floor(to.y / 16) + 0.5) * 16);
    port.magicWall(tile, Spells::magicWall().buffDurationSeconds, false);
  } else if (Spells::isWaveNetKind(k)) {
    const RadialWaveLook look = k == "inferno_wave" ? RadialWaveLook::inferno
                                : k == "flash_wave" ? RadialWaveLook::flash
                                : k == "ice_wave"   ? RadialWaveLook::ice
                                                    : RadialWaveLook::death;
    // Drawn only: what the front reaches shows its follow-ups, no hit, once
    // on each creature. An inferno the simulation reported also bursts once
    // on each creature.
    const bool fireballs = look == RadialWaveLook::inferno && playback.drawChainFireballs;
    // Shared, so that every copy of the callback marks the same set. Several rays can report one
    // creature, and the first claim wins.
    auto shown = std::make_shared<Spells::CreatureClaims>();
    port.spawnRadialWave(look, from, port.buildWaveRays(look, from), [&port, look, fireballs, shown](const WaveHit& h) {
      if (!h.creature || !shown->claim(*h.creature)) return;
      presentRelayedWaveHit(port, look, h);
      if (!fireballs) return;
      const Vector2 at = Spells::creatureCenter(*h.creature);
      // Start and end are the same point, so the ball skips its flight and bursts on the creature
      // at once. The spell's radius is in tiles, hence the 16.
      playRelayedAreaBall(port, "fire", at, at, double(Spells::greatFireball().areaRadius) * 16);
    });
  } else if (k == "rain_of_arrows") {
    port.arrowRain(from, to, ArcherSkillFx::unpackTargets(fx.points), fx.radius);
  } else if (k == "achilles_heel") {
    port.iceArrow(from, to, nullptr, {});
  } else if (k == "arrow") {
    port.arrow(from, to, nullptr, {});
  } else if (k == "enemy_push") {
    Spells::playEnemyPushVfx(port, to, fx.radius);
  } else if (k == "enemy_pull") {
    Spells::playEnemyPullVfx(port, to, fx.radius);
  } else if (k == "challenge") {
    // Radius in tiles; a record without one takes the challenge's own.
    Spells::_playChallengeVfx(port, to, fx.radius > 0 ? std::round(fx.radius) : double(Spells::challenge().areaRadius));
  } else if (k == "blood_aura") {
    // No caster on view: the aura stays where it was cast for its length.
    const SpellDef& aura = Spells::bloodAura();
    const double seconds = aura.buffDurationSeconds > 0 ? aura.buffDurationSeconds : 20;
    // This radius is already in tiles, so it is rounded and not divided by 16.
    const int64_t tiles = fx.radius > 0 ? int64_t(std::llround(fx.radius)) : aura.areaRadius;
    // Without an anchor there is nothing to wear the aura, and none is drawn.
    if (engine::e2d::Component* anchor = port.anchorAt(to, seconds)) port.bloodAuraOn(*anchor, tiles, seconds);
  } else if (k == "ground_slam") {
    Spells::playGroundSlamBurst(port, to, fx.radius);
  } else if (k == "leap") {
    // The plain burst stands in when the port shows no landing of its own.
    if (!port.leapLanding(to)) port.burst(to, 0xFF8E44AD, 0xFFE1BEE7, 0.45, 28.8, 18);
  }
}

}  // namespace

namespace Spells {

// The underscore matters: "hmm" and "hmm_ice" match, "hmmx" does not.
bool isHeavyMissileNetKind(std::string_view kind) { return kind == "hmm" || relayStartsWith(kind, "hmm_"); }
bool isAreaBallNetKind(std::string_view kind) { return kind == "gfb" || relayStartsWith(kind, "gfb_"); }
bool isWaveNetKind(std::string_view k) {
  return k == "inferno_wave" || k == "flash_wave" || k == "ice_wave" || k == "death_wave";
}

std::string heavyMissileElementFromNetKind(std::string_view kind) {
  // The bare kind means lightning; "hmm_ice" gives ice, and a name outside the seven elements
  // gives physical.
  if (!relayStartsWith(kind, "hmm_")) return "lightning";
  const auto name = kind.substr(4);
  return relayElementName(name) ? std::string(name) : std::string("physical");
}

std::string areaBallElementFromNetKind(std::string_view kind) {
  // The bare kind means fire here, the counterpart of areaBallNetKind, which writes fire without a
  // suffix.
  if (!relayStartsWith(kind, "gfb_")) return "fire";
  const auto name = kind.substr(4);
  return relayElementName(name) ? std::string(name) : std::string("physical");
}

std::string areaBallNetKind(std::string_view element) {
  return element == "fire" ? std::string("gfb") : "gfb_" + std::string(element);
}

void _handProjectileFlight(double seconds) { handedFlight() = std::isfinite(seconds) ? seconds : 0; }

// Reading empties the slot, so one projectile's flight time cannot shorten the glow of a later
// impact that was handed none.
double _takeImpactCollapseAt() {
  const double flight = handedFlight();
  handedFlight() = 0;
  // A flight of 0.25 s leaves 0.65; from 0.6 s on, the floor of 0.3 holds.
  return std::max(0.3, 0.9 - flight);
}

// A blast glow's name, prefix then element, composed without allocating:
// every impact asks for one, most often of a port that starts none.
class BlastGlowName {
 public:
  // Both parts are cut to what the 64 bytes still hold, so a long element shortens the name
  // instead of overrunning the buffer.
  BlastGlowName(std::string_view prefix, std::string_view element) {
    const size_t p = std::min(prefix.size(), sizeof(_text));
    std::memcpy(_text, prefix.data(), p);
    const size_t e = std::min(element.size(), sizeof(_text) - p);
    std::memcpy(_text + p, element.data(), e);
    _size = p + e;
  }
  // Points into this object and has no terminating zero. The callers use it within the same
  // expression, while the temporary still lives.
  std::string_view view() const { return {_text, _size}; }

 private:
  char _text[64];
  size_t _size = 0;
};

void _playHeavyMissileImpact(SpellFxPort& port, const std::string& element, bool steelLook, engine::e2d::Vector2 at) {
  // Taken before the glow is tried, so the slot is emptied even when the port starts no glow.
  const double collapseAt = _takeImpactCollapseAt();
  // The steel look matters just for the fallback impact; the glow is chosen by element alone.
  if (!port.startGlow(BlastGlowName("heavy_missile_blast_", element).view(), at, at, 13, collapseAt))
    port.playImpact(element, steelLook, at);
}

void _playAreaBallImpact(SpellFxPort& port, const std::string& element, engine::e2d::Vector2 at, double radiusPixels) {
  const double collapseAt = _takeImpactCollapseAt();
  if (!port.startGlow(BlastGlowName("area_ball_blast_", element).view(), at, at, radiusPixels, collapseAt)) {
    const auto colors = areaBallBurstColors(element);
    port.burst(at, colors.first, colors.second, 0.75, radiusPixels, 36);
  }
}

}  // namespace Spells

bool RemoteSpellFxGate::knownKind(std::string_view kind) {
  for (std::string_view k : kRelayPlainKinds)
    if (k == kind) return true;
  if (kind == "hmm" || kind == "gfb") return true;
  // Stricter than the element readers: "hmm_acid" is refused here, though
  // heavyMissileElementFromNetKind would read it as physical.
  if (relayStartsWith(kind, "hmm_") || relayStartsWith(kind, "gfb_"))
    return relayElementName(kind.substr(kind.find('_') + 1));
  // A wand whose rest names no element still flies, in the physical colour.
  if (relayStartsWith(kind, "wand_")) return kind.size() <= 32;
  return RemoteFollowFx::handles(kind);
}

// Drops a record with an unknown kind or a number that is not finite, and repairs the rest: values
// are clamped, extra points cut, an unusable image removed.
std::optional<NetSpellFx> RemoteSpellFxGate::sanitize(const NetSpellFx& in) const {
  if (!knownKind(in.kind)) {
    log("spell fx dropped: unknown kind \"" + in.kind.substr(0, 40) + "\"");
    return std::nullopt;
  }
  // Has to come before the clamping: NaN compares false with both bounds and would pass through
  // clamp unchanged.
  for (double v : {in.fromX, in.fromY, in.toX, in.toY, in.radius}) {
    if (!std::isfinite(v)) {
      log("spell fx dropped: a number is not finite (" + in.kind + ")");
      return std::nullopt;
    }
  }
  // Checks all points before the list is cut, so a bad one beyond the limit still drops the
  // record.
  for (double v : in.points) {
    if (!std::isfinite(v)) {
      log("spell fx dropped: a point is not finite (" + in.kind + ")");
      return std::nullopt;
    }
  }
  NetSpellFx fx = in;
  const auto clampCoord = [](double& v) { v = std::clamp(v, -kMaxCoordinate, kMaxCoordinate); };
  clampCoord(fx.fromX);
  clampCoord(fx.fromY);
  clampCoord(fx.toX);
  clampCoord(fx.toY);
  double maxRadius = 0;
  switch (relayRadiusOf(fx.kind)) {
    case RelayRadius::seconds: maxRadius = kMaxFollowSeconds; break;
    case RelayRadius::waveReach: maxRadius = kMaxWaveReachPixels; break;
    case RelayRadius::areaPixels: maxRadius = kMaxAreaRadiusPixels; break;
    case RelayRadius::areaTiles: maxRadius = kMaxAreaRadiusTiles; break;
    case RelayRadius::none: maxRadius = 0; break;
  }
  const double radius = std::clamp(fx.radius, 0.0, maxRadius);
  if (radius != fx.radius) log("spell fx radius clamped: " + fx.kind);
  fx.radius = radius;
  // Follow kinds carry one value; the rest x, y pairs.
  const size_t maxValues = RemoteFollowFx::handles(fx.kind) ? 1 : kMaxPointPairs * 2;
  size_t keep = std::min(fx.points.size(), maxValues);
  // Cuts half a pair: five values become four. Follow kinds skip this, as their single value would
  // otherwise be cut to none.
  if (maxValues > 1) keep -= keep % 2;
  if (keep != fx.points.size()) {
    log("spell fx points capped: " + fx.kind);
    fx.points.resize(keep);
  }
  for (double& p : fx.points) clampCoord(p);
  // A refused image costs just the image; the effect still plays. Without an _imageExists callback
  // the form of the path alone decides.
  if (fx.spriteAsset) {
    const std::string key = "assets/images/" + *fx.spriteAsset;
    if (!relayBundleImagePath(*fx.spriteAsset) || (_imageExists && !_imageExists(key))) {
      log("spell fx image ignored: not a bundle image");
      fx.spriteAsset.reset();
    }
  }
  return fx;
}

bool RemoteSpellFxGate::admit(const std::string& peerId, int64_t nowMicros) {
  Window& w = _windows[peerId];
  // A new window opens after a full second, or when the clock reads earlier than the window's
  // start, which would otherwise hold the peer back until the clock caught up.
  if (nowMicros - w.start >= 1'000'000 || nowMicros < w.start) {
    w.start = nowMicros;
    w.count = 0;
  }
  if (w.count >= kPerPeerPerSecond) {
    // The count equals the limit just once per window, at the first refused record, so a flood
    // writes one log line a second for each peer.
    if (w.count == kPerPeerPerSecond) log("spell fx of peer " + peerId.substr(0, 40) + " held back this second");
    ++w.count;
    return false;
  }
  ++w.count;
  return true;
}

void playRelayedSpellFx(const NetSpellFx& fx, SpellFxPort& port, const RelayedPlayback& playback) {
  const engine::e2d::Vector2 from(fx.fromX, fx.fromY), to(fx.toX, fx.toY);
  if (Spells::isAreaBallNetKind(fx.kind)) {
    playRelayedAreaBall(port, Spells::areaBallElementFromNetKind(fx.kind), from, to, fx.radius);
    return;
  }
  if (Spells::isHeavyMissileNetKind(fx.kind) || fx.kind == "sd" || Spells::isShurikenThrowNetKind(fx.kind)) {
    const bool steel = Spells::isShurikenThrowNetKind(fx.kind);
    const bool death = fx.kind == "sd";
    const std::string element = death   ? std::string("death")
                                : steel ? std::string("physical")
                                        : Spells::heavyMissileElementFromNetKind(fx.kind);
    // A sudden death lights nothing; the rest light their landing.
    const uint32_t light = death   ? 0
                           : steel ? Spells::shurikenLook().light
                                   : Spells::heavyMissileLookFor(element).light;
    port.launchProjectile(steel ? ProjectileLook::shuriken : ProjectileLook::heavyMissile, element, from, to, nullptr,
                          [&port, element, steel, light](engine::e2d::Vector2 at) {
                            // The impact sits at the point the port reports, unlike the rock,
                            // which uses the record's target.
                            Spells::_playHeavyMissileImpact(port, element, steel, at);
                            if (light) port.illuminate(at, light, 0.4, 2.4);
                          });
    return;
  }
  if (fx.kind == "hdm") {
    port.launchProjectile(ProjectileLook::deathBolt, "death", from, to, nullptr,
                          [&port](engine::e2d::Vector2 at) { Spells::_playDeathBoltImpact(port, at); });
    return;
  }
  playRelayedStrikeFx(fx, port, playback);
}

namespace Spells {

// Uses a fixed 0.9 and leaves the stored flight time alone, unlike the other two impacts.
void _playDeathBoltImpact(SpellFxPort& port, engine::e2d::Vector2 at) {
  if (!port.startGlow("death_bolt_blast", at, at, 14, 0.9)) port.burst(at, 0xFF4A1030, 0xFFE04070, 0.45, 14, 14);
}

void playRemoteChainLightning(SpellFxPort& port, engine::e2d::Vector2 from, engine::e2d::Vector2 to) {
  NetSpellFx fx;
  fx.fromX = from.x;
  fx.fromY = from.y;
  fx.toX = to.x;
  fx.toY = to.y;
  // The port finds the creatures of the chain around the target; with none there, a single bolt
  // goes to the target.
  const std::vector<engine::e2d::Vector2> chain = port.lightningChainAt(to);
  if (chain.empty()) {
    fx.kind = "lightning";
  } else {
    fx.kind = "chain";
    for (const engine::e2d::Vector2& p : chain) {
      fx.points.push_back(p.x);
      fx.points.push_back(p.y);
    }
    // A chain of one creature is still a chain to it.
    if (chain.size() == 1) {
      // The strike code ignores a lone point and aims at the end point, so the end point is moved
      // onto that creature.
      fx.toX = chain.front().x;
      fx.toY = chain.front().y;
    }
  }
  playRelayedSpellFx(fx, port);
}

}  // namespace Spells

}  // namespace vorthune
