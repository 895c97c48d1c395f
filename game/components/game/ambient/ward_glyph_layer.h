#pragma once
// The ward rings monsters may not cross, as the player sees them: a small
// pixel rune with a faint shadow on every glyph cell, soft holes in the night
// fill round the runes so the ring glows in the dark, and, with enhanced
// lighting, sparks that run along the ring's path, each with a small light.
// `WardGlyphGlow`, a separate component above the night, adds the additive
// glow of the cells and sparks. Nothing here touches the simulation.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "components/game/ambient/critter_census.h"
#include "components/game/sfx/ambient_scene.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/rect_batch.h"
#include "core/rng.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/image.h"
#include "core/cached_floor_map.h"
#include "sim/monsters/ward_glyphs.h"

namespace vorthune {

struct WardCell {
  int ring = 0;
  int64_t x = 0, y = 0;
  friend bool operator==(const WardCell&, const WardCell&) = default;
};

struct WardGlyphArt {
  // The set pixels of rune i (taken mod 4) as (column, row), rows top to
  // bottom, columns left to right.
  static std::vector<std::pair<int, int>> runePixels(int rune);
  // The rune a glyph cell always shows.
  static int runeAt(int64_t x, int64_t y);
  // How bright a glyph cell glows at time t: 0.55..1, its own phase.
  static double cellPulse(int64_t x, int64_t y, double t);
};

// The sparks running along the rings: a fixed pool in parallel arrays.
class WardSparks {
 public:
  static constexpr size_t kCapacity = 96;

  explicit WardSparks(uint64_t seed) : _random(seed) {}
  void update(const std::vector<const WardRing*>& rings, const std::vector<WardCell>& viewCells, double dt, double k);
  void clear() {
    _live = 0;
    _debt = 0;
  }
  size_t count() const { return _live; }
  double brightness(size_t i) const;
  // Tiles.
  std::pair<double, double> positionOf(size_t i, const std::vector<const WardRing*>& rings) const;
  // The path distance whose point lies nearest the cell's centre (the
  // first of equals, in half-tile steps).
  static double nearestS(const WardRing& ring, int64_t x, int64_t y);
  void spawn(int ring, const WardRing& path, int64_t x, int64_t y);

  std::array<uint16_t, kCapacity> ring{};
  std::array<double, kCapacity> s{}, speed{}, rise{}, seed{}, age{}, life{};

 private:
  void removeAt(size_t i);
  Rng _random;
  size_t _live = 0;
  double _debt = 0;
};

class WardGlyphLayer;

class WardGlyphGlow : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 103;
  explicit WardGlyphGlow(WardGlyphLayer& layer) : Component(kPriority), _layer(layer) {}
  void render(engine::gfx::Canvas& canvas) override;

  // Read by tests: what the last frame queued.
  const GlowBatch& glows() const { return _glows; }
  const RectBatch& pixels() const { return _pixels; }

 private:
  WardGlyphLayer& _layer;
  GlowBatch _glows;
  RectBatch _pixels;
};

class WardGlyphLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -4;
  static constexpr size_t kMaxLights = 24;
  static constexpr uint32_t kRuneArgb = 0xFF4FF5DC;

  // The runes show wherever a ring lies; their glow and sparks while the
  // scene's enhanced lighting is on.
  WardGlyphLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed);

  void setFloor(int64_t floorId);
  bool hasWards() const { return !_rings.empty(); }
  bool fxActive() const { return hasWards() && enhanced(); }
  const std::vector<WardCell>& drawnCells();
  const std::vector<WardCell>& viewCells() const { return _viewCells; }
  const std::vector<const WardRing*>& rings() const { return _rings; }
  int _detail() const;
  double time() const { return _t; }
  double nightFactor() const;
  engine::gfx::Rect _viewRect() const { return _scene->view(); }

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;
  const engine::gfx::Image* ensureRunes();
  // Called by the compositor while it paints the night fill.
  void paintMask(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);

  std::shared_ptr<WardGlyphGlow> glow() const { return _glow; }
  WardSparks& sparks() { return _sparks; }
  const WardSparks& sparks() const { return _sparks; }
  struct SparkLight {
    std::shared_ptr<engine::e2d::PositionComponent> anchor;
    std::shared_ptr<LightEffect> light;
  };
  const std::vector<SparkLight>& sparkLights() const { return _lights; }
  // What the last render and mask queued.
  const std::vector<engine::gfx::Color>& runeColours() const { return _colours; }
  const std::vector<engine::gfx::RSTransform>& runeTransforms() const { return _transforms; }
  const std::vector<engine::gfx::Rect>& runeSources() const { return _sources; }
  const GlowBatch& maskBatch() const { return _mask; }

 private:
  bool enhanced() const { return _scene->enhancedLighting(); }
  void syncView(const engine::gfx::Rect& view);
  void placeLights(const engine::gfx::Rect& view, size_t budget);
  void releaseLights();
  void collect(uint32_t argb, double alpha, double dy, bool clear, const engine::gfx::Rect& view);

  std::shared_ptr<AmbientScene> _scene;
  LightSources* _sfx;
  std::vector<const WardRing*> _rings;
  std::optional<std::vector<WardCell>> _drawn;
  std::vector<WardCell> _uncached;
  std::optional<TileWindow> _key;
  std::vector<WardCell> _viewCells;
  double _t = 0;
  std::vector<SparkLight> _lights;
  std::optional<engine::gfx::Image> _runes;
  bool _runesFailed = false;
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
  std::vector<engine::gfx::Color> _colours;
  GlowBatch _mask;
  WardSparks _sparks;
  std::shared_ptr<WardGlyphGlow> _glow;
};

}  // namespace vorthune
