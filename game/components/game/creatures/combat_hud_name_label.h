#pragma once
// The small outlined label of a name plate, laid out and rasterised again
// only when its text, colour or the canvas scale change.
#include <memory>
#include <string>

#include "components/game/creatures/snapped_raster.h"
#include "platform/gfx/color.h"
#include "platform/gfx/geometry.h"

namespace engine::gfx {
class Canvas;
class TextLayout;
}  // namespace engine::gfx

namespace vorthune {

class CombatHudNameLabel {
 public:
  CombatHudNameLabel();
  ~CombatHudNameLabel();

  // True when it had to lay the text out again.
  bool layout(const std::string& text, engine::gfx::Color color);
  double width() const { return _width; }
  double height() const { return _height; }
  void paint(engine::gfx::Canvas& canvas, engine::gfx::Offset offset, SnappedBatch* batch = nullptr);
  int64_t layoutCount() const { return _layouts; }
  int64_t rasterCount() const { return _raster.rasterCount(); }

 private:
  std::string _text;
  engine::gfx::Color _color;
  std::unique_ptr<engine::gfx::TextLayout> _fill, _outline;
  SnappedRaster _raster;
  double _width = 0, _height = 0;
  int64_t _layouts = 0;
};

}  // namespace vorthune
