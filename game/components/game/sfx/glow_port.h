#pragma once
// The door between the classic effects and the glow engine of the enhanced
// lighting. While the lighting is on (and the unclipped gate is not set) an
// effect hands its look to a glow and draws nothing itself; otherwise it
// paints its own canvas version. The glow engine implements `GlowSpawners`;
// the default answers none to everything, so every effect paints.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/glow_palette.h"
#include "imports/item_services.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/color.h"

namespace engine::e2d {
class PositionComponent;
}

namespace vorthune {

// The global flag that marks effects made for a floor other than the viewed
// one: while it is set no glow starts and effects draw their canvas version.
class UnclippedFxGate {
 public:
  static bool value() { return _flag(); }
  // Sets the gate, runs the body and restores the previous value, also when
  // the body throws.
  template <class F>
  static void run(bool gate, F&& body) {
    struct Restore {
      bool previous;
      ~Restore() { _flag() = previous; }
    } restore{_flag()};
    _flag() = gate;
    body();
  }

 private:
  static bool& _flag();
};

// A running glow; `stop` marks it done at once (the lighting layer drops it
// at its next update).
class GlowHandle {
 public:
  virtual ~GlowHandle() = default;
  virtual void stop() = 0;
  // Ended, stopped or let go by the lighting (switched off): the owner
  // draws its canvas picture again.
  virtual bool done() const { return false; }
  // Status marks tell their glow every frame whether they are on the viewed floor.
  virtual void setShown(bool /*shown*/) {}
};
using GlowPtr = std::shared_ptr<GlowHandle>;

enum class BloomKind { radiant, rise, gather, cross, speed, arrows };
enum class BlastShape { burst, implode, portal };
enum class ImpactBurstStyle { deathBrand, trapSpring };
enum class SkillBurstKind { challenge, pull, push, slam, slamWindup };
enum class StatusMarkStyle { slowWeight, snareBands, stunStars, tauntMark };
enum class RuneFieldStyle { portal, stonePortal, hailstorm, arcaneWall, trap, summonGate };
enum class UniqueGearKind { weapon, armor };
enum class OrbitAuraStyle {
  frostShell, bloodShell, confusionHelix, wardShell, barkShell, hasteWind, shadowMotes, twinBlades,
  extractionHelix, perseveranceHelix, rageVyres, stoneShell, breathHelix, bleedDrip
};

// How far a bolt of a chain has grown: visible points and intensity 0..1.
struct BoltProgress {
  int64_t points = 0;
  double intensity = 0;
};

// One ray of a radial wave as the glow draws it.
struct WaveRayView {
  double angle = 0, front = 0, tail = 0, fade = 1;
};

using GlowAnchor = std::function<std::optional<engine::e2d::Vector2>()>;
using GlowAlive = std::function<bool()>;

class GlowSpawners {
 public:
  virtual ~GlowSpawners() = default;
  // An enhanced lighting layer exists (whether or not it is switched on).
  virtual bool lightingLayerExists() const { return false; }
  // The layer exists and its enhanced lighting is on.
  virtual bool enhancedActive() const { return false; }

  // Each spawner is only called through `GlowGate::forSpellFx`, which has
  // already checked the gate and `enhancedActive`.
  // No shape: a portal for death, else a burst.
  virtual bool blast(engine::e2d::Vector2 /*point*/, DamageElement, double /*size*/, std::optional<BlastShape>,
                     std::optional<double> /*collapseAt*/) {
    return false;
  }
  virtual GlowPtr buffBloom(GlowAnchor, BloomKind, const GlowPalette&, double /*duration*/, bool /*rainbow*/) {
    return nullptr;
  }
  virtual GlowPtr bolt(GlowAlive, const GlowPalette&, std::function<BoltProgress(int64_t)>,
                       const std::vector<std::vector<engine::e2d::Vector2>>& /*bolts*/) {
    return nullptr;
  }
  virtual GlowPtr trail(std::weak_ptr<engine::e2d::PositionComponent>, DamageElement, double /*width*/,
                        const std::vector<uint32_t>& /*hues*/) {
    return nullptr;
  }
  virtual GlowPtr statusMark(GlowAlive, GlowAnchor, StatusMarkStyle) { return nullptr; }
  virtual GlowPtr orbitAura(GlowAlive, GlowAnchor, int64_t /*orbs*/, OrbitAuraStyle, std::function<double()>) {
    return nullptr;
  }
  virtual GlowPtr radialWave(GlowAlive, engine::e2d::Vector2 /*centre*/, const GlowPalette&,
                             std::function<const std::vector<WaveRayView>&()>) {
    return nullptr;
  }
  virtual GlowPtr impactBurst(ImpactBurstStyle, double /*x*/, double /*y*/, std::optional<int64_t> /*seed*/) {
    return nullptr;
  }
  // A challenge, pull, push, slam or slam wind-up at a point; true when a
  // glow shows it (one of the same kind under 8 px away and under 0.3 s old
  // counts), else the caller draws its classic burst.
  virtual bool skillBurst(engine::e2d::Vector2 /*centre*/, SkillBurstKind, double /*radius*/) { return false; }
  // A leap from a point to a target (only its landing when `landingOnly`);
  // true when a glow shows it (one to the same target under 0.3 s old, or a
  // landing still running there, counts).
  virtual bool leap(engine::e2d::Vector2 /*from*/, engine::e2d::Vector2 /*to*/, bool /*landingOnly*/) { return false; }
  // The hop flash of a chain lightning; the layer draws it only while it is on.
  virtual void lightningHop(engine::gfx::Color, engine::e2d::Vector2) {}
  // A field of runes around a point (element count 1..48, duration may be
  // infinite); its owner hides it with `setShown(false)` while it is off view.
  virtual GlowPtr runeField(int64_t /*elements*/, RuneFieldStyle, double /*duration*/, double /*radius*/,
                            engine::e2d::Vector2 /*centre*/, double /*strength*/) {
    return nullptr;
  }
  // The ice flash of a broken freeze; it ends by itself.
  virtual bool iceShatter(engine::e2d::Vector2 /*point*/) { return false; }
  // The cone of a breath attack; it ends by itself at 0.85 s.
  virtual GlowPtr cone(engine::e2d::Vector2 /*origin*/, const GlowPalette&, double /*dirX*/, double /*dirY*/,
                       double /*halfAngle*/, double /*reach*/) {
    return nullptr;
  }
  // Motes spiralling from a source into a destination while alive; made
  // whenever a lighting layer exists, on or off.
  virtual GlowPtr channel(GlowAlive, GlowAnchor /*source*/, const GlowPalette&, GlowAnchor /*destination*/) {
    return nullptr;
  }
  virtual GlowPtr wardChannel(GlowAlive, GlowAnchor, std::function<double()> /*progress*/) { return nullptr; }
  virtual GlowPtr revive(GlowAlive, GlowAnchor /*source*/, GlowAnchor /*target*/) { return nullptr; }
  virtual GlowPtr holyPillar(bool /*arrival*/, engine::e2d::Vector2 /*foot*/) { return nullptr; }
  virtual GlowPtr footstepRipple(engine::e2d::Vector2 /*point*/) { return nullptr; }
  // The afterimage trail of a component; drawn only by the lighting layer.
  virtual GlowPtr afterimage(GlowAlive, std::weak_ptr<engine::e2d::PositionComponent>) { return nullptr; }
};

struct GlowGate {
  // The spawners when glows may start now: a port is given, its enhanced
  // lighting is on and the unclipped gate is not set.
  static GlowSpawners* forSpellFx(GlowSpawners* port) {
    if (!port || UnclippedFxGate::value() || !port->enhancedActive()) return nullptr;
    return port;
  }
};

}  // namespace vorthune
