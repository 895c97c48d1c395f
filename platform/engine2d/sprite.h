#pragma once
// Sprites (an image and a source rectangle), the components that draw them
// and frame animations over lists of sprites.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine2d/position_component.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"

namespace engine::e2d {

class Sprite {
 public:
  Sprite() = default;
  // The whole image, or the part `src` of it (in image pixels).
  explicit Sprite(gfx::Image image, std::optional<Rect> src = std::nullopt);

  const gfx::Image& image() const { return _image; }
  const Rect& src() const { return _src; }
  Vector2 srcSize() const { return sizeOf(_src); }
  bool valid() const { return _image.valid() && !_src.isEmpty(); }

  // Draws the source rectangle into (position, size); `size` defaults to the
  // source size. With `mirrored` the picture is flipped left-right inside
  // that box.
  void render(gfx::Canvas& canvas, Vector2 position = {}, std::optional<Vector2> size = std::nullopt,
              const gfx::Paint* paint = nullptr, bool mirrored = false) const;

  // A copy of the pixels flipped left-right (a twin strip for facing left).
  Sprite flipped() const;

 private:
  gfx::Image _image;
  Rect _src;
};

// Pixel art: no anti-aliasing, nearest sampling, opaque white (so an image
// draws unchanged and the alpha is the opacity).
gfx::Paint pixelArtPaint();

class SpriteComponent : public PositionComponent {
 public:
  explicit SpriteComponent(std::optional<Sprite> sprite = std::nullopt, Vector2 position = {},
                           std::optional<Vector2> size = std::nullopt, Anchor anchor = Anchor::topLeft(),
                           int priority = 0);

  std::optional<Sprite> sprite;
  // Drawn with this paint: its colour's alpha is the opacity, its colour filter the tint.
  gfx::Paint paint = pixelArtPaint();

  double opacity() const { return paint.color.opacity(); }
  void setOpacity(double o) { paint.color = paint.color.withOpacity(o); }

  void render(gfx::Canvas& canvas) override;
};

struct SpriteAnimationFrame {
  Sprite sprite;
  double stepTime = 0.1;  // seconds
};

// An ordered list of frames; shared by every player of it.
class SpriteAnimation {
 public:
  SpriteAnimation() = default;
  SpriteAnimation(std::vector<SpriteAnimationFrame> frames, bool loop = true)
      : frames(std::move(frames)), loop(loop) {}
  // Every sprite shown for the same time.
  static std::shared_ptr<SpriteAnimation> spriteList(std::vector<Sprite> sprites, double stepTime,
                                                     bool loop = true);
  // Cuts `count` frames of `frameSize` from a horizontal strip starting at
  // `origin` (in image pixels), left to right.
  static std::shared_ptr<SpriteAnimation> fromStrip(const gfx::Image& image, int count, Vector2 frameSize,
                                                    double stepTime, bool loop = true, Vector2 origin = {});
  // The same timing over every frame flipped left-right.
  std::shared_ptr<SpriteAnimation> flipped() const;

  std::vector<SpriteAnimationFrame> frames;
  bool loop = true;
  double totalDuration() const;
};

// One player's position in an animation.
class SpriteAnimationTicker {
 public:
  explicit SpriteAnimationTicker(std::shared_ptr<const SpriteAnimation> animation = nullptr)
      : _animation(std::move(animation)) {}

  const std::shared_ptr<const SpriteAnimation>& animation() const { return _animation; }
  int currentIndex() const { return _index; }
  void setCurrentIndex(int i);
  double clock() const { return _clock; }
  bool done() const { return _done; }
  bool isFirstFrame() const { return _index == 0; }
  bool isLastFrame() const;
  // Nothing when the animation has no frames.
  const SpriteAnimationFrame* currentFrame() const;
  const Sprite* getSprite() const {
    auto* f = currentFrame();
    return f ? &f->sprite : nullptr;
  }

  // Advances by dt, crossing as many frames as dt covers. A frame whose
  // time is not above 0 is shown for one update.
  void update(double dt);
  void reset();

  std::function<void()> onFrameChange;
  std::function<void()> onComplete;  // once, when a non-looping animation ends

 private:
  std::shared_ptr<const SpriteAnimation> _animation;
  int _index = 0;
  double _clock = 0;
  bool _done = false;
};

class SpriteAnimationComponent : public PositionComponent {
 public:
  explicit SpriteAnimationComponent(std::shared_ptr<const SpriteAnimation> animation = nullptr,
                                    Vector2 position = {}, std::optional<Vector2> size = std::nullopt,
                                    Anchor anchor = Anchor::topLeft(), int priority = 0);

  SpriteAnimationTicker ticker;
  bool playing = true;
  bool removeOnFinish = false;
  gfx::Paint paint = pixelArtPaint();

  void update(double dt) override;
  void render(gfx::Canvas& canvas) override;
};

}  // namespace engine::e2d
