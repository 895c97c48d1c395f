#pragma once
// The client-only small animals of the world: the fixed table of kinds, the
// habitats they live in, the census of the view's tiles where each may be
// placed, the clock that paces arrivals and the view edge they walk in from.
// Nothing here is simulated or sent anywhere.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/rng.h"
#include "platform/gfx/geometry.h"
#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

// The colour's RGB at an alpha of 0..1 (clamped, rounded to a byte).
inline uint32_t argbAtAlpha(uint32_t argb, double alpha) {
  const double a = alpha > 0 ? (alpha < 1 ? alpha : 1) : 0;
  return (argb & 0x00FFFFFFu) | (uint32_t(a * 255 + 0.5) << 24);
}
// Inside the rectangle, its edges included.
inline bool withinRect(const engine::gfx::Rect& r, double x, double y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Also the dispatch order of the swarm's motion step.
enum class CritterMotion { burrow, hop, flyBy, trot, scurry, flutter };

struct AmbientDensity {
  int count = 0;
  double interval = 0;  // mean seconds between arrivals
  double lingerMin = 0, lingerMax = 0;
};

struct CritterHabitat {
  int minCells = 0;
  std::vector<std::string_view> surfaces;
  std::vector<std::string_view> undergroundSurfaces;
  bool marsh = false;
  bool overWater = false;
  bool lava = false;
  bool campGround = false;
  bool flowers = false;
  std::vector<int64_t> lairCreatureIds;
  bool openSkyOnly = false;
  std::vector<int64_t> floorIds;  // empty: any floor

  // `surface` is the footstep surface of the ground gid, none for gid 0.
  bool matches(int64_t ground, int64_t items, std::optional<std::string_view> surface, bool underground,
               int64_t water) const;
  static bool isCampGround(int64_t gid);
  static bool isFlowerGid(int64_t gid) { return gid > 4129 && gid < 4200; }
  // Mud, 3901, bog water or 13007.
  static bool isMarshGid(int64_t gid);
};

struct CritterKind {
  size_t index = 0;  // place in the table
  std::string_view id;
  CritterMotion motion = CritterMotion::trot;
  CritterHabitat habitat;
  AmbientDensity density;
  double speed = 0;
  std::optional<std::string_view> sprite;  // "critters/<id>.png"; the snake is drawn in code
  int frameWidth = 0, frameHeight = 0;
  int frameCount = 1;
  int variants = 1;
  double frameRate = 0;
  bool dayOnly = false;  // absent while the darkness is 0.5 or more
  std::optional<uint32_t> glowArgb;

  bool flies() const { return motion == CritterMotion::flyBy || motion == CritterMotion::flutter; }
  std::string toString() const { return "CritterKind(" + std::string(id) + ")"; }
};

inline constexpr size_t kCritterKindCount = 7;
// In the order the swarm visits them each frame.
const std::array<CritterKind, kCritterKindCount>& critterKinds();
// Indexes into critterKinds().
enum class CritterKindId { snake, frog, bird, fox, salamander, butterfly, cat };

// One monster spawn node of the floor, in tiles.
struct AmbientSpawnNode {
  int64_t creatureId = 0;
  int64_t x = 0, y = 0;
};

// An inclusive tile window.
struct TileWindow {
  int64_t left = 0, top = 0, right = -1, bottom = -1;
  friend bool operator==(const TileWindow&, const TileWindow&) = default;
  // The view's tiles widened by `margin` on every side.
  static TileWindow around(const engine::gfx::Rect& view, int64_t margin);
};

class CritterCensus {
 public:
  static const CritterCensus& empty();

  // The floors' makers lay flowers on the overlay as often as among the
  // items; a flower on `overlay` counts as the cell's items gid.
  static CritterCensus take(int64_t floorId, const LayerMatrix* ground, const LayerMatrix* items,
                            const LayerMatrix* water, const TileWindow& window, std::span<const AmbientSpawnNode> nodes,
                            bool openSky, bool underground, const LayerMatrix* overlay = nullptr);
  // The cells around nodes of the given creatures, each once, in the order
  // first met, inside the window and on a ground gid.
  static std::vector<TileXY> lairCells(std::span<const int64_t> creatureIds, const LayerMatrix* ground,
                                       const TileWindow& window, std::span<const AmbientSpawnNode> nodes,
                                       int64_t radius);

  const std::vector<TileXY>& of(const CritterKind& kind) const { return _cells[kind.index]; }
  bool has(const CritterKind& kind) const { return int64_t(of(kind).size()) >= kind.habitat.minCells; }
  bool isEmpty() const { return !_any; }

  // Tests and tools build one by hand.
  void set(const CritterKind& kind, std::vector<TileXY> cells) {
    _cells[kind.index] = std::move(cells);
    _any = true;
  }

 private:
  std::array<std::vector<TileXY>, kCritterKindCount> _cells;
  bool _any = false;
};

class AmbientSpawnClock {
 public:
  // Arrivals to start now, never more than target - alive.
  int tick(int alive, Rng& random, int target, double dt, double interval);
  void reset() {
    _remaining.reset();
    _first = true;
  }
  std::optional<double> remaining() const { return _remaining; }
  bool first() const { return _first; }

 private:
  std::optional<double> _remaining;
  bool _first = true;
};

class ViewEntry {
 public:
  static constexpr double kJumpSpeed = 960;  // px/s; faster is a camera jump

  explicit ViewEntry(Rng& random) : _random(&random) {}
  void track(const engine::gfx::Rect& view, double dt);
  // A point 16 to 40 px outside the view, mostly on the side it moves toward.
  engine::gfx::Offset spawnPoint(const engine::gfx::Rect& view);
  void reset() {
    _lastCentre.reset();
    _velocity = {};
  }
  engine::gfx::Offset velocity() const { return _velocity; }

 private:
  Rng* _random;
  std::optional<engine::gfx::Offset> _lastCentre;
  engine::gfx::Offset _velocity;
};

}  // namespace vorthune
