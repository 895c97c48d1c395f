#pragma once
// Slow banks of grey-blue fog over cave floors (and around hunting grounds
// on the surface), thinned round the player's light and tinted by the light
// shining through them. The fog is drawn on the enhanced lighting's mesh:
// each corner gets a fog colour from the density noise and the blurred
// light of the grid.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/vertices.h"

namespace vorthune {

class EnhancedLightingLayer;

struct CaveFogField {
  static double smoothstep(double a, double b, double x);
  // Value noise on the integer lattice, 0..1 (hashes wrap in 32 bits).
  static double noise(int64_t seed, double x, double y);
  // x, y in tiles, t in seconds; 0..1.
  static double density(double x, double y, double t);
  // density(xs[i], ys[i], t) for n points into out[i], to the bit; four at
  // a time where the processor has AVX2, unless `scalar` is asked for.
  enum class Path { best, scalar };
  static void densities(const double* xs, const double* ys, size_t n, double t, double* out, Path path = Path::best);
  static bool hasWidePath();
  // 35 % of the fog stays within `reach` tiles of the player, all of it
  // beyond 3.5 x reach.
  static double playerClear(double distance, double reach);
};

class CaveFogLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 104;
  // Shown while the scene's cave fog option is on, in caves and round the
  // surface's hunting grounds.
  CaveFogLayer(const EnhancedLightingLayer& lighting, std::shared_ptr<AmbientScene> scene)
      : Component(kPriority), _lighting(lighting), _scene(std::move(scene)) {}

  bool isActive() const;
  double playerLightReach() const;
  // The fog's colours for this frame: worked out again only when what they
  // hang on (the light mesh, the player, the grounds, the fog's clock step)
  // moved since the last time.
  void rebuild();
  // How many times the colours were worked out (a still view: once).
  int64_t rebuilds() const { return _rebuilds; }
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const std::vector<uint32_t>& fogColors() const { return _fogColors; }
  int fogCells() const { return _fogCells; }
  double time = 0;

 private:
  const EnhancedLightingLayer& _lighting;
  std::shared_ptr<AmbientScene> _scene;
  std::vector<float> _scatterA, _scatterB;
  std::vector<double> _fieldX, _fieldY, _density;  // per vertex, kept between frames
  std::vector<uint32_t> _fogColors;
  int _fogCells = 0;
  // What the last rebuild's colours hang on: the mesh's positions and light
  // and the numbers besides (grid, player, grounds, clock step).
  std::vector<float> _keyPositions, _keyLight;
  std::vector<double> _key, _nextKey;
  bool _keyValid = false;
  int64_t _rebuilds = 0;
  engine::gfx::Vertices _vertices;
  engine::gfx::HalfResLayer _half;  // its image kept while the colours stay
};

}  // namespace vorthune
