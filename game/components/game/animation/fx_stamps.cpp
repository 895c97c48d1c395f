/*
 * Bakes small shapes into one sheet image and copies them out in batches. A caller snaps a point,
 * then stamps it: ready checks size and scale, find looks for a baked cell, reserve and endBake
 * enclose the baking of a new one, and queue records the copy that flush later draws. The cells,
 * the queue and the sheet's pixels belong together, so they are reset together.
 */
#include "components/game/animation/fx_stamps.h"

#include <cmath>

#include "core/numbers.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Matrix;
using engine::gfx::Offset;
using engine::gfx::Rect;

FxQuarterPixel fxQuarterPixel(Offset device) {
  // Whole quarters, then their whole pixels and the quarters left (a shift
  // floors): no library calls, asked once a spark.
  const int64_t qx = roundHalfAway(device.x * 4), qy = roundHalfAway(device.y * 4);
  // The shift and the mask agree below zero as well: -0.3 px is -1 quarter, which gives pixel -1
  // and step 3, that is -1 + 0.75 = -0.25.
  return {int(qx >> 2), int(qy >> 2), int(qx & 3), int(qy & 3)};
}

bool& FxStampSheet::enabled() {
  static thread_local bool on = true;
  return on;
}

FxStampSheet::Place FxStampSheet::snap(const Canvas& canvas, Offset at) {
  Place p;
  p.local = at;
  if (canvas.isRecording()) return p;
  const Matrix m = canvas.getTransform();
  // One scale both ways, no turn: the shapes are baked at that scale.
  if (!m.isScaleTranslate() || m.a != m.d || m.a > 16) return p;
  const Offset dev = m.apply(at);
  if (!(std::abs(dev.x) < 1e7) || !(std::abs(dev.y) < 1e7)) return p;
  p.at = fxQuarterPixel(dev);
  // Mapping the snapped point back through the zoom lets a shape drawn in place land exactly where
  // its copy would.
  p.local = {(p.at.x() - m.e) / m.a, (p.at.y() - m.f) / m.d};
  p.plain = true;
  return p;
}

bool FxStampSheet::ready(Canvas& canvas, Reach reach) {
  if (reach.x < 0 || reach.y < 0 || widthFor(reach) > _width || heightFor(reach) > _height) return false;
  const double scale = canvas.getTransform().a;
  if (!_bakeCanvas) {
    _image = engine::gfx::Image::create(_width, _height);
    _bakeCanvas = std::make_unique<Canvas>(_image);
    _scale = scale;
  }
  // Keys carry no scale, so cells baked at the old one would otherwise be found and copied at the
  // wrong size.
  if (scale != _scale) {
    startOver(canvas);
    _scale = scale;
  }
  return true;
}

const Rect* FxStampSheet::find(uint64_t key, const Place& place) const {
  auto it = _cells.find(key);
  if (it == _cells.end()) return nullptr;
  const Rect& r = it->second[size_t(4 * place.at.fy + place.at.fx)];
  return r.width() > 0 ? &r : nullptr;
}

const Rect* FxStampSheet::reserve(Canvas& canvas, uint64_t key, Reach reach, const Place& place) {
  const int w = widthFor(reach), h = heightFor(reach);
  if (_x + w > _width) {
    _x = 0;
    _y += _rowHeight;
    _rowHeight = 0;
  }
  // Starting over empties _cells and returns to the top left corner, so it has to come before the
  // cell is placed and its slot taken.
  if (_y + h > _height) startOver(canvas);
  const Rect cell = Rect::fromLTWH(_x, _y, w, h);
  _x += w;
  _rowHeight = std::max(_rowHeight, h);
  Rect& slot = _cells[key][size_t(4 * place.at.fy + place.at.fx)];
  slot = cell;
  _saveCount = _bakeCanvas->getSaveCount();
  _bakeCanvas->save();
  _bakeCanvas->clipRect(cell);
  _bakeCanvas->translate(cell.left + padFor(reach.x) + place.at.fx / 4.0, cell.top + padFor(reach.y) + place.at.fy / 4.0);
  _bakeCanvas->scale(_scale);
  return &slot;
}

void FxStampSheet::endBake() {
  _bakeCanvas->restoreToCount(_saveCount);
  ++_bakes;
}

void FxStampSheet::queue(const Canvas& canvas, const Rect& cell, Reach reach, const Place& place) {
  // Scaling by 1 / m.a cancels the canvas's zoom, so one sheet pixel covers one device pixel and
  // flush can copy without smoothing.
  const Matrix m = canvas.getTransform();
  // The cell's top-left on the whole device pixel its pads up and left of
  // the centre's, in the canvas's local units.
  _places.push_back({1 / m.a, 0, (place.at.ix - padFor(reach.x) - m.e) / m.a, (place.at.iy - padFor(reach.y) - m.f) / m.a});
  _queued.push_back(cell);
}

void FxStampSheet::flush(Canvas& canvas) {
  if (_queued.empty()) return;
  static const engine::gfx::Paint copy = [] {
    engine::gfx::Paint p;
    p.antiAlias = false;
    p.filterQuality = engine::gfx::FilterQuality::none;
    return p;
  }();
  canvas.drawAtlas(_image, _places, _queued, {}, engine::gfx::BlendMode::dst, nullptr, copy);
  _places.clear();
  _queued.clear();
}

void FxStampSheet::startOver(Canvas& canvas) {
  flush(canvas);
  _cells.clear();
  _x = _y = _rowHeight = 0;
  _bakeCanvas->drawColor(engine::gfx::Color(0), engine::gfx::BlendMode::clear);
}

}  // namespace vorthune
