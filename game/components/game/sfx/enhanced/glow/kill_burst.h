#pragma once
// The burst of solid pixels thrown out of a monster when it dies, in the
// monster's own colours: debris flies outward and up, falls, bounces on the
// ground line at the monster's feet, rests and fades, while eight lighter
// sparks shoot upward. Also the palettes: 16 opaque colours per creature,
// each repeated as often as its share of the creature's look.
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "components/game/sfx/creature_effects.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace vorthune {

using BurstColours = std::vector<uint32_t>;

// Palettes built from straight RGBA pixels.
struct BurstPalette {
  struct Area {
    int x = 0, y = 0, width = 0, height = 0;
  };
  static constexpr size_t kEntries = 16;
  static constexpr size_t kMaxColours = 8;
  static const BurstColours& defaultPalette();
  static BurstColours fromRgba(std::span<const uint8_t> rgba, int width, const std::vector<Area>& areas);
  // The first chosen colour within 24 (RGB distance) of `c`, else -1.
  static int nearest(const std::vector<uint32_t>& chosen, uint32_t c);
  // Shares the 16 entries among the chosen colours by weight.
  static BurstColours allocate(const std::vector<uint32_t>& chosen, const std::vector<double>& weights);
};

// Which palette a dying creature's burst takes: the baked table, then a
// palette sampled once from its sprite, then the default.
class KillBurstPalettes {
 public:
  struct SpriteView {
    const engine::gfx::Image* image = nullptr;
    engine::gfx::Rect src;
  };
  static BurstColours forCreature(int64_t creatureId, std::optional<SpriteView> sprite);
  static const BurstColours* lookup(int64_t creatureId);
  // Clears what sampling learnt (tests; the baked table stays).
  static void resetSampled();

 private:
  static std::unordered_map<int64_t, BurstColours>& sampled();
  static std::unordered_set<int64_t>& sampling();
};

// The pieces live in a glow particle pool of 148 slots, as solid shards:
// each falls under its own gravity to its own ground line (a little below
// the monster's feet), bounces at 38 % while fast and rests when slow.
class KillBurst : public FxComponent {
 public:
  static constexpr int kPriority = 50;
  static constexpr size_t kCapacity = 148;
  static constexpr int kSparks = 8;
  static constexpr double kGravity = 300;

  KillBurst(engine::gfx::Rect visual, BurstColours palette, double groundY);
  static int pixelsFor(const engine::gfx::Rect& r);
  // Shared by the debris draw: the big-piece chance and the speed factor.
  static double sizeFactorFor(const engine::gfx::Rect& r);

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  // The pieces: `ay` is a piece's ground line, `extra` its gravity (0 at rest).
  const GlowParticleField& pool() const { return _pool; }
  const engine::gfx::Rect& drawArea() const { return _drawArea; }

 private:
  void emit(const engine::gfx::Rect& visual, const BurstColours& palette, double groundY);
  GlowParticleField _pool{kCapacity};
  engine::gfx::Rect _drawArea;
};

}  // namespace vorthune
