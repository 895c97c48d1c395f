#pragma once
// The one-tile wall of a magic wall: six frames that rise out of the tile,
// loop, sink and fade at the end, with an arcane rune glow under enhanced
// lighting. A wall the simulation accepted on the viewed floor blocks the
// tile on the client (marker -5) while it stands; a relayed one only shows.
// A wall whose tile is already taken leaves at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/fields/spell_field.h"
#include "platform/engine2d/sprite.h"

namespace vorthune {

class MagicWallField final : public FxComponent {
 public:
  static constexpr const char* kSheet = "spells/spell_magic_wall_animation.png";
  MagicWallField(SpellFieldPorts ports, engine::e2d::Vector2 point, int64_t floorId, double duration,
                 bool writesMarkers);

  int64_t floorId() const { return _floorId; }
  bool isGroundMark() const override { return true; }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  bool markerWritten() const { return _markerWritten; }
  size_t frameCount() const { return _frames.size(); }
  double heightProgress() const;
  double fade() const;

 private:
  void load();

  SpellFieldPorts _ports;
  int64_t _floorId, _tx, _ty;
  double _duration;
  bool _writesMarkers, _loaded = false, _markerWritten = false;
  double _age = 0;
  std::weak_ptr<MapLayer> _writtenLayer;
  std::vector<engine::e2d::Sprite> _frames;
  GlowPtr _glow;
};

}  // namespace vorthune
