#pragma once
// The pooled particles every glow effect sheds: sparks, flames, rising
// cinders, homing motes, wisps, smoke, frost and solid shards, in parallel
// arrays made once. A full pool refuses new ones, a dead one is replaced by
// the last live one, and each pass is one walk queueing into a glow batch.
#include <cstdint>
#include <vector>

#include "components/game/sfx/glow_palette.h"
#include "core/rng.h"

namespace vorthune {

class GlowBatch;

enum class GlowKind : uint8_t { flame, spark, vyre, mote, wisp, smoke, frost, shard };

// The kind's own values: a mote's homing point and pull, a spark's gravity,
// a shard's floor line, gravity and colour.
struct GlowParticleExtra {
  double ax = 0, ay = 0, extra = 0;
  uint32_t tint = 0;
};

class GlowParticleField {
 public:
  static constexpr size_t kDefaultCapacity = 768;
  explicit GlowParticleField(size_t capacity = kDefaultCapacity, uint64_t seed = 0x61F0);

  size_t capacity() const { return _capacity; }
  size_t count() const { return _count; }
  double fill() const { return _capacity ? double(_count) / double(_capacity) : 1.0; }

  // Exactly these values, age 0, a random phase; refused when full or when
  // `life` is not above 0.
  bool spawn(GlowKind kind, const GlowPalette& palette, double life, double x, double y, double size, double vx,
             double vy, GlowParticleExtra more = GlowParticleExtra());
  // `angle` none: a random direction.
  bool spark(double gravity, const GlowPalette& palette, double speed, double x, double y, double life, double size,
             const double* angle = nullptr, double lift = 0);
  bool wisp(const GlowPalette& palette, double x, double y, double life, double size, double spread, double velX = 0,
            double velY = 0);
  bool frost(const GlowPalette& palette, double x, double y, double life = 1.2, double radius = 1.1);
  bool vyre(const GlowPalette& palette, double x, double y, double life = 1.1, double radius = 0.9);
  bool mote(const GlowPalette& palette, double cx, double cy, double life, double distance, double pull, double size,
            double swirl, const double* angle = nullptr, double spin = 1);
  bool flame(const GlowPalette& palette, double x, double y, double life, double size, double rise, double spread,
             double driftX = 0);
  bool smoke(const GlowPalette& palette, double x, double y, double life, double size, double rise);

  // Ages, moves and culls: a particle more than 64 beyond the view goes.
  void update(double dt, double left, double top, double right, double bottom);
  void collectAdditive(GlowBatch& batch) const;
  void collectDark(GlowBatch& batch) const;
  void collectSolid(GlowBatch& batch) const;
  void clear() { _count = 0; }
  double envelope(size_t i) const;
  // A shard's colour: its tint, leaning to white over its first 0.07 s.
  static uint32_t shardTint(uint32_t tint, double age);
  size_t countOf(GlowKind kind) const;

  // Read by tests and the owners' drawing.
  std::vector<double> x, y, vx, vy, age, life, size, phase, ax, ay, extra;
  std::vector<uint8_t> kind;
  std::vector<uint32_t> tint;
  std::vector<const GlowPalette*> palette;

 private:
  double random() { return _rng.nextDouble(); }
  double jitter(double j) { return (random() * 2 - 1) * j; }
  double factor(double a, double b) { return a + (b - a) * random(); }
  void removeAt(size_t i);

  size_t _capacity;
  size_t _count = 0;
  Rng _rng;
};

}  // namespace vorthune
