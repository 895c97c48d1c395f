#include "components/game/sfx/steady_layer.h"

#include <cmath>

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
  _valid = false;
  _key.swap(_next);
  _transform = m;
  if (!_image || _image.width() != w || _image.height() != h) _image = engine::gfx::Image::create(w, h);
  _canvas = std::make_unique<Canvas>(_image);
  _canvas->drawColor(engine::gfx::Color(0), engine::gfx::BlendMode::src);
  _canvas->setTransform(m);
  return true;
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
