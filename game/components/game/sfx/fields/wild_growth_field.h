#pragma once
// The square of thorny vines a wild growth grows round a point. While it
// lives its open tiles are blocked (marker -2 on the client's obstacle
// layer, written only for a cast the simulation accepted on the viewed
// floor) and given back when it ends. Every covered tile sways its own
// thorn picture, a frame of a shared baked atlas picked by the tile's
// variant, phase and height step, all of them drawn in one atlas call; the
// field also lights a dim patch, a shaped light with a turning ring and,
// with the enhanced lighting on its floor, a nature glow.
#include <cstdint>
#include <memory>
#include <vector>

#include "components/game/sfx/enhanced/glow/nature_field_glow.h"
#include "components/game/sfx/fields/spell_field.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace vorthune {

struct WildGrowthTile {
  int64_t x = 0, y = 0;
  double phase = 0, delay = 0;
  int64_t variant = 0;
};

class WildGrowthField final : public FxComponent {
 public:
  static constexpr int64_t kMaxSize = 12;
  WildGrowthField(SpellFieldPorts ports, engine::e2d::Vector2 position, int64_t floorId, int64_t size, double duration,
                  bool writesMarkers);
  ~WildGrowthField() override;

  int64_t floorId() const { return _floorId; }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const std::vector<WildGrowthTile>& tiles() const { return _tiles; }
  const std::vector<std::pair<int64_t, int64_t>>& writtenTiles() const { return _written; }
  double age() const { return _age; }
  double patchStrength() const { return _lights.patch ? static_cast<FieldPatchLight&>(*_lights.patch).strength : 0; }
  const std::shared_ptr<ShapedLight>& shapedLight() const { return _lights.shaped; }
  bool hasGlow() const { return _glow != nullptr; }

  // The thorns' height over a tile's elapsed time (a rise with a small
  // overshoot, a hold, a sink), repeating every 1.25 s.
  static double heightFactor(double elapsed);

 private:
  void load();
  void spawnGlow();

  SpellFieldPorts _ports;
  engine::e2d::Vector2 _position;
  int64_t _floorId, _size;
  double _duration;
  bool _writesMarkers;
  bool _loaded = false;
  double _age = 0;
  int64_t _cx = 0, _cy = 0;
  std::vector<WildGrowthTile> _tiles;
  std::vector<std::pair<int64_t, int64_t>> _written;
  std::weak_ptr<MapLayer> _writtenLayer;
  spell_field::FieldLights _lights;
  std::shared_ptr<NatureFieldGlowFx> _glow;
  // Reused each frame: no allocation per tile.
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
};

// The baked thorn pictures: 4 variants x 6 phases x 15 height steps, each
// 32 x 32 tile units (the tile and 8 units round it) at 2 px a unit.
class ThornAtlas {
 public:
  static constexpr int kVariants = 4, kPhases = 6, kSteps = 15, kCellUnits = 32, kScale = 2;
  static ThornAtlas& shared();
  // Bakes the cell on first use.
  engine::gfx::Rect cell(int64_t variant, double phase, int64_t step);
  const engine::gfx::Image& image() const { return _image; }
  static void paintTile(engine::gfx::Canvas& canvas, double phase, int64_t variant, double h);

 private:
  engine::gfx::Image _image;
  std::vector<bool> _baked;
};

}  // namespace vorthune
