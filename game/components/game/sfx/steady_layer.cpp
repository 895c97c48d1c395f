#include "components/game/sfx/steady_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/frame_digest.h"
#include "platform/gfx/pixel_changes.h"

namespace vorthune {

using engine::gfx::Canvas;

bool SteadyLayer::beginKept(Canvas& layer) {
  if (layer.isRecording() || layer.isDigesting() || layer.muted()) return false;
  const engine::gfx::Rect clip = layer.getDeviceClipBounds();
  // A fresh layer's clip is the whole of it, from the origin.
  if (clip.left != 0 || clip.top != 0 || !(clip.right >= 1) || !(clip.bottom >= 1) || clip.right > 1 << 14 ||
      clip.bottom > 1 << 14 || clip.right != std::floor(clip.right) || clip.bottom != std::floor(clip.bottom))
    return false;
  const int w = int(clip.right), h = int(clip.bottom);
  const engine::gfx::Matrix m = layer.getTransform();
  const bool same = _valid && _image && _image.width() == w && _image.height() == h && m == _transform && _key == _next;
  if (same) return true;
  open(w, h, m);
  return true;
}

void SteadyLayer::open(int w, int h, const engine::gfx::Matrix& m) {
  _valid = false;
  _key.swap(_next);
  _transform = m;
  if (!_image || _image.width() != w || _image.height() != h) _image = engine::gfx::Image::create(w, h);
  _canvas.emplace(_image);
  _canvas->drawColor(engine::gfx::Color(0), engine::gfx::BlendMode::src);
  _canvas->setTransform(m);
}

namespace {
// Kept pixels compared in cells this wide (32 device pixels), each cut to
// the bounds of its changed pixels: halving them named about as much of a
// swelling halo's light and four times the areas.
constexpr int kCell = 16;
}  // namespace

SteadyLayer::Refresh SteadyLayer::prepare(const engine::gfx::HalfResLayer::Grid& grid) {
  const bool known = _valid && _image && _image.width() == grid.width && _image.height() == grid.height &&
                     grid.transform == _transform;
  // Kept by a paint on another grid (a target other than the digest's, as
  // the window's canvas under the box's offset): what the digest painted
  // the paint would paint again, and each walk would name the whole layer.
  if (_valid && !known) return Refresh::elsewhere;
  if (known && _key == _next) return Refresh::none;
  if (known) {
    _cells.clear();
    for (int y = 0; y < grid.height; y += kCell)
      for (int x = 0; x < grid.width; x += kCell)
        _cells.push_back({x, y, std::min(kCell, grid.width - x), std::min(kCell, grid.height - y)});
    engine::gfx::copyAreas(_image, _cells, _before);
  }
  open(grid.width, grid.height, grid.transform);
  return known ? Refresh::compared : Refresh::whole;
}

void SteadyLayer::nameFresh(Canvas& layer, const engine::gfx::HalfResLayer::Grid& grid, Refresh refresh) {
  _fresh.clear();
  if (refresh == Refresh::whole) {
    _fresh.push_back(engine::gfx::Rect::fromLTWH(grid.x, grid.y, 2.0 * grid.width, 2.0 * grid.height));
  } else if (refresh == Refresh::compared) {
    engine::gfx::changedBounds(_image, _cells, _before, nullptr, _changed);
    // Doubled, a kept pixel lands on two device pixels and is smoothed into
    // one more on each side.
    for (const engine::gfx::IRect& a : _changed)
      _fresh.push_back(engine::gfx::Rect::fromLTWH(grid.x + 2.0 * a.left - 1, grid.y + 2.0 * a.top - 1,
                                                   2.0 * a.width + 2, 2.0 * a.height + 2));
  }
  engine::gfx::FrameDigest content;
  for (double v : _key) content.add(v);
  for (int v : {grid.x, grid.y, grid.width, grid.height}) content.add(v);
  layer.save();
  layer.setTransform(engine::gfx::Matrix::identity());
  layer.digestChange(content.value(), _fresh);
  layer.restore();
}

void SteadyLayer::copyInto(Canvas& layer) {
  layer.save();
  layer.setTransform(engine::gfx::Matrix::identity());
  engine::gfx::Paint p;
  p.blendMode = engine::gfx::BlendMode::src;
  p.antiAlias = false;
  layer.drawImage(_image, {0, 0}, p);
  layer.restore();
}

}  // namespace vorthune
