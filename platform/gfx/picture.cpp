// Pictures: recorded canvas calls replayed in order.
#include "platform/gfx/picture.h"

#include <atomic>

#include "platform/gfx/detail/canvas_impl.h"

namespace engine::gfx {

void Picture::playback(Canvas& canvas) const {
  if (!_ops) return;
  // Taken before the save, so the restore undoes that save and also any the recorded calls left
  // open.
  int count = canvas.getSaveCount();
  canvas.save();
  for (const auto& op : *_ops) op(canvas);
  canvas.restoreToCount(count);
}

const std::vector<Image>& Picture::images() const {
  // Gives a picture without a recording something lasting to return a reference to.
  static const std::vector<Image> none;
  return _images ? *_images : none;
}

Image Picture::toImageSync(int width, int height) const {
  Image img = Image::create(width, height);
  {
    // The inner scope ends the canvas before the image is handed back.
    Canvas c(img);
    playback(c);
  }
  return img;
}

PictureRecorder::PictureRecorder() = default;
PictureRecorder::~PictureRecorder() = default;

Canvas& PictureRecorder::beginRecording(std::optional<Rect> cullRect) {
  // Starting again drops a recording that was not ended.
  _canvas.reset(new Canvas());
  _cull = cullRect;
  if (cullRect) _canvas->_impl->st().clip = DevRect::roundOut(*cullRect);
  return *_canvas;
}

bool PictureRecorder::isRecording() const { return _canvas != nullptr; }

Picture PictureRecorder::endRecording() {
  Picture p;
  if (!_canvas) return p;
  static std::atomic<uint64_t> recorded{0};
  p._ops = _canvas->_impl->recording;
  p._images = std::make_shared<const std::vector<Image>>(std::move(_canvas->_impl->recordedImages));
  // Numbers start at 1 and are unique across threads; a picture with no recording keeps 0.
  p._id = ++recorded;
  // What the calls may change, inside the cull rect when one was given.
  const std::optional<DevRect>& drawn = _canvas->_impl->recordedBounds;
  // Must be worked out before the reset below, since drawn refers into the canvas.
  const Rect inked = drawn ? Rect{double(drawn->x0), double(drawn->y0), double(drawn->x1), double(drawn->y1)} : Rect{};
  p._cull = _cull ? _cull->intersect(inked) : inked;
  _canvas.reset();
  return p;
}

}  // namespace engine::gfx
