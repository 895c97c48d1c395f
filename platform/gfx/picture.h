#pragma once
// Recorded drawing: record once, replay many times or rasterise to an image.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/canvas.h"

namespace engine::gfx {

class Picture {
 public:
  Picture() = default;
  explicit operator bool() const { return _ops != nullptr; }
  // Replays into `canvas` (state changes stay inside the picture).
  void playback(Canvas& canvas) const;
  // Rasterises at the origin into a new width x height image.
  Image toImageSync(int width, int height) const;
  size_t opCount() const { return _ops ? _ops->size() : 0; }
  // Names the recorded calls (fixed once recorded) for a digest canvas,
  // which folds it with the images the calls draw in place of the calls.
  uint64_t id() const { return _id; }
  const std::vector<Image>& images() const;
  // What the recorded calls may change, in the picture's coordinates (within
  // the cull rect it was recorded with); empty when they draw nothing.
  const std::optional<Rect>& cullRect() const { return _cull; }

  using Op = std::function<void(Canvas&)>;

 private:
  friend class PictureRecorder;
  std::shared_ptr<const std::vector<Op>> _ops;
  std::shared_ptr<const std::vector<Image>> _images;
  uint64_t _id = 0;
  std::optional<Rect> _cull;
};

class PictureRecorder {
 public:
  PictureRecorder();
  ~PictureRecorder();
  // The canvas to record on; valid until endRecording.
  Canvas& beginRecording(std::optional<Rect> cullRect = {});
  bool isRecording() const;
  Picture endRecording();

 private:
  std::unique_ptr<Canvas> _canvas;
  std::optional<Rect> _cull;
};

}  // namespace engine::gfx
