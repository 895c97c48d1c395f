#pragma once
// A fixed pool of small, short-lived mood particles (sparks, fireflies,
// spores, glints, bubbles, dust, flakes, petals, raindrops) in parallel
// arrays: all storage is made at construction, a full pool drops new
// particles, and a dead one is replaced by the last live one, so hundreds
// move each frame without an allocation. The field knows how each kind is
// born from a mood, moves and shines along its life; its owners draw it.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"
#include "core/rng.h"
#include "platform/gfx/geometry.h"

namespace vorthune {

class EnhancedParticleField {
 public:
  static constexpr size_t kKinds = 12;

  explicit EnhancedParticleField(size_t capacity = 512, uint32_t seed = 0x5EED);

  size_t capacity() const { return _capacity; }
  size_t count() const { return _count; }

  // Age 0 and a random phase; dropped silently when the pool is full.
  void spawn(uint32_t argb, MoodParticle kind, double life, double x, double y, double size, double vx, double vy);
  // n sparks thrown outwards from (x, y).
  void burst(int n, uint32_t argb, double x, double y, double speed);
  // One particle on a circle round (x, y), moving along it.
  void wisp(uint32_t argb, MoodParticle kind, double x, double y, double radius);
  // One rising spark shed by a light source.
  void sourceVyre(uint32_t argb, double x, double y);
  // The mood's ambient emission over a rectangle, `rate` particles a second;
  // over water (when `underwaterAt` says so) half as many, all bubbles of
  // `underwater`. A capped kind at its cap drops the rest of the debt.
  void emitAmbient(const BiomeLightMood& mood, double dt, double rate, const engine::gfx::Rect& area,
                   const std::function<bool(double, double)>& underwaterAt = {},
                   const BiomeLightMood* underwater = nullptr);
  // Ages, steers, moves and culls (the view grown by 48 px, 140 px on top
  // for rain).
  void update(double dt, const engine::gfx::Rect& view);
  // 0..1 along the particle's life, by kind.
  double brightness(size_t i) const;
  void clear();
  size_t countOf(MoodParticle kind) const;

  // Read by the owners' drawing.
  std::vector<double> x, y, vx, vy, age, life, size, phase;
  std::vector<uint32_t> argb;
  std::vector<uint8_t> kind;
  MoodParticle kindOf(size_t i) const { return MoodParticle(kind[i]); }

 private:
  double random() { return _rng.nextDouble(); }
  void emitOne(const BiomeLightMood& mood, double px, double py);
  void removeAt(size_t i);

  size_t _capacity;
  size_t _count = 0;
  std::array<double, kKinds> _emitDebt{};
  Rng _rng;
};

}  // namespace vorthune
