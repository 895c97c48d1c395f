#pragma once
// The ground answers the feet of every visible actor: a step from one tile
// to a neighbour kicks up dust, sand, snow, leaves or a ripple from the tile
// left behind. Single pixels and small rings from a fixed pool.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/sfx/rect_batch.h"
#include "core/rng.h"
#include "platform/engine2d/component.h"
#include "core/cached_floor_map.h"
#include "core/tile_geometry.h"

namespace vorthune {

enum class FootKick { dust, sand, snow, leaves, splash };

// One actor body in view: who it is (any stable address) and its box in px.
struct FootBody {
  const void* id = nullptr;
  double x = 0, y = 0, w = 16, h = 16;
};

class FootFxLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -5;
  static constexpr size_t kCapacity = 220;

  // Shown while the scene's footsteps option is on and its quality above 0.
  FootFxLayer(std::shared_ptr<AmbientScene> scene, uint64_t seed);

  static std::optional<FootKick> kickFor(int64_t ground, int64_t decor, bool water);

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // Starts the effect of leaving tile (x, y).
  void stepOff(int64_t x, int64_t y);
  size_t live() const { return _count; }
  size_t tracked() const { return _last.size(); }

  struct Particle {
    float x, y, vx, vy, age, life, gravity;
    uint32_t argb;
    uint8_t kind;  // 0 dot, 1 ring
  };
  const Particle& particle(size_t i) const { return _pool[i]; }
  // The ring's alpha byte and width in px at its age fraction c.
  static int ringAlpha(uint32_t argb, double c);
  static int ringWidth(double c) { return int(std::lround((5 * c + 1) * 2)); }

 private:
  double rnd() { return _random.nextDouble(); }
  void add(float x, float y, float vx, float vy, float life, float gravity, uint32_t argb, uint8_t kind);
  void puff(double ex, double ey, int n, uint32_t a, uint32_t b);
  void advance(double dt);

  std::shared_ptr<AmbientScene> _scene;
  Rng _random;
  std::array<Particle, kCapacity> _pool{};
  size_t _count = 0;
  // The bodies seen, in the order seen and by address; last frame's by
  // address, one each with the tile its last visit stood on. Flat and kept:
  // a crowd's hundreds of bodies cost no node or lookup a frame.
  struct Seen {
    const void* id;
    TileXY tile;
    uint32_t order;
  };
  std::vector<Seen> _seen, _byId;
  std::vector<std::pair<const void*, TileXY>> _last;
  std::vector<std::optional<TileXY>> _was;
  RectBatch _batch;
};

}  // namespace vorthune
