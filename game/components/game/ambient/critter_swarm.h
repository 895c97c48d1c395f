#pragma once
// The live critters of the view: how many of each kind are about, where
// newcomers walk in (or crawl out of the ground), how each kind moves, flees
// the player, calls out and glows, and how the surplus and the old leave.
// Drawn in two passes: the ground under the actors, the sky above them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "components/game/ambient/critter_census.h"
#include "components/game/lighting/enhanced_particle_field.h"
#include "components/game/sfx/ambient_scene.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/rect_batch.h"
#include "core/rng.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

enum class CritterState { emerge, roam, rest, leave, dig };
enum class CritterCall { emerge, burrow, hop, voice, settle, steps, wings };

struct CritterSound {
  std::string_view key;
  double volume = 0;
  double chance = 0;  // plays when a fresh draw is below it
  double gap = 0;     // seconds between two plays of the key, for all critters
};

struct CritterSounds {
  static const CritterSound* of(const CritterKind& kind, CritterCall call);
};

// The critters' calls, cued on the scene at the floor on view (`floor`, an
// owner's value read at each call: none before the first floor, which keeps
// the calls silent).
class CritterVoice {
 public:
  CritterVoice(AmbientScene& scene, const std::optional<int64_t>& floor) : _scene(&scene), _floor(&floor) {}

  // Whether the call sounds (its chance and its key's gap allow it).
  bool call(const CritterKind& kind, CritterCall call, double x, double y, double roll);
  void tick(double dt) { clock += dt; }

  std::map<std::string_view, double> lastPlayed;
  double clock = 0;

 private:
  AmbientScene* _scene;
  const std::optional<int64_t>* _floor;
};

struct Critter {
  Critter(const CritterKind& kind, double phase, double x, double y, int variant = 0)
      : kind(&kind), x(x), y(y), phase(phase), variant(variant) {}

  const CritterKind* kind;
  double x, y;  // the ground point under it, px
  double targetX = 0, targetY = 0;
  double heading = 0;
  int facing = 1;
  double lift = 0;
  CritterState state = CritterState::roam;
  double timer = 0;
  double age = 0;
  double cycle = 0;
  double step = 0;
  int frame = 0;
  double phase;
  int variant;
  int hauntsLeft = 0;
  bool dashing = false;
  double chatterTimer = 0;
  bool leader = false;
  int hopPhase = 0;  // 0 ground, 1 crouch, 2 air
  engine::gfx::Offset hopFrom, hopTo;
  double flightSpeed = 0;
  bool startled = false;
  int bumps = 0;
  bool fading = false;
  double fade = 1;
  engine::gfx::Offset hole;
  std::vector<engine::gfx::Offset> trail;  // newest first
  double digDepth = 0;
  std::shared_ptr<LightEffect> light;
  std::shared_ptr<engine::e2d::PositionComponent> lightAnchor;

  bool leavingOrDigging() const { return state == CritterState::leave || state == CritterState::dig; }
};

class CritterSwarm {
 public:
  static constexpr double kLifeLimit = 60;
  static constexpr double kShyRadius = 40;
  static constexpr size_t kPuffCapacity = 64;

  CritterSwarm(Rng random, LightSources* sfx);
  CritterSwarm(const CritterSwarm&) = delete;
  CritterSwarm& operator=(const CritterSwarm&) = delete;

  // `player` is the player's top-left point; darkness 0..1.
  void update(int quality, engine::gfx::Offset player, const engine::gfx::Rect& view, double dt, double darkness);
  void release();

  void renderGround(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);
  void renderSky(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);

  // How many of the kind should be about now.
  int wanted(const CritterKind& kind, int quality, double darkness) const;
  int aliveOf(const CritterKind& kind) const;

  // The rectangles of a drawn snake (hole, outline, body, head, eye, tongue).
  static void addSnake(const Critter& c, RectBatch& batch);
  // The drawn angle of a rotated sprite: the heading in eight directions.
  static double spriteAngle(double heading);

  LightSources* sfx;
  std::optional<CritterVoice> voice;
  std::function<bool(int64_t, int64_t)> blocked, wet;
  CritterCensus census;
  std::vector<Critter> critters;  // oldest first
  EnhancedParticleField particles;
  std::array<std::optional<engine::gfx::Image>, kCritterKindCount> images;  // by kind

  // Exposed for tests that build critters by hand.
  void spawnFor(const CritterKind& kind, const engine::gfx::Rect& view, int room, engine::gfx::Offset player) {
    spawn(kind, view, room, player);
  }
  Rng& random() { return _random; }
  ViewEntry& entry() { return _entry; }
  AmbientSpawnClock& clock(const CritterKind& kind) { return _clocks[kind.index]; }

 private:
  double rnd() { return _random.nextDouble(); }
  int spawn(const CritterKind& kind, const engine::gfx::Rect& view, int room, engine::gfx::Offset player);
  std::optional<engine::gfx::Offset> haunt(const CritterKind& kind, const engine::gfx::Rect& view,
                                           std::optional<engine::gfx::Offset> avoid = std::nullopt,
                                           double inset = 0.5, std::optional<engine::gfx::Offset> near = std::nullopt);
  bool nextHaunt(Critter& c, const engine::gfx::Rect& view);
  void leave(Critter& c, const engine::gfx::Rect& view, std::optional<engine::gfx::Offset> from = std::nullopt);
  void shy(Critter& c, const engine::gfx::Rect& view, engine::gfx::Offset player);
  void chatter(Critter& c, double dt);
  bool say(const Critter& c, CritterCall call);
  bool isBlocked(const CritterKind& kind, double x, double y) const;
  bool walk(Critter& c, const engine::gfx::Rect& view, double dt, double speed);
  bool stride(Critter& c, int frames);
  void arrive(Critter& c, double low, double high);
  void afterRest(Critter& c, const engine::gfx::Rect& view);
  void bump(Critter& c);
  void dig(Critter& c);
  void puff(engine::gfx::Offset at, int count, uint32_t argb);
  void glow(Critter& c, double darkness);
  void dropLight(Critter& c);

  void moveSnake(Critter& c, const engine::gfx::Rect& view, double dt);
  void moveFrog(Critter& c, const engine::gfx::Rect& view, double dt);
  void moveBird(Critter& c, double dt);
  void moveTrotter(Critter& c, const engine::gfx::Rect& view, double dt);
  void moveSalamander(Critter& c, const engine::gfx::Rect& view, double dt);
  void moveButterfly(Critter& c, const engine::gfx::Rect& view, double dt);

  void drawSprite(engine::gfx::Canvas& canvas, const Critter& c, bool rotate);

  Rng _random;
  ViewEntry _entry;
  std::array<AmbientSpawnClock, kCritterKindCount> _clocks;
  std::vector<uint8_t> _dropped;  // per critter, reused every frame
  RectBatch _batch;
};

}  // namespace vorthune
