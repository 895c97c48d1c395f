/*
 * Draws parts of images as sprites and plays lists of them as timed animations. A sprite clips its
 * source to the image on construction, and drawing stretches that source to the wanted size.
 * Frames and their durations live in the animation, while the ticker keeps the index, clock and
 * done flag, so several tickers can play one animation. The components advance the ticker and draw
 * its current frame at their own size.
 */
#include "platform/engine2d/sprite.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"

namespace engine::e2d {

gfx::Paint pixelArtPaint() {
  gfx::Paint p;
  p.color = gfx::Color::white();
  p.antiAlias = false;
  p.filterQuality = gfx::FilterQuality::none;
  return p;
}

Sprite::Sprite(gfx::Image image, std::optional<Rect> src) : _image(std::move(image)) {
  Rect whole = _image ? Rect::fromLTWH(0, 0, _image.width(), _image.height()) : Rect{};
  _src = src ? src->intersect(whole) : whole;
  // A source outside the image, or a missing image, ends as the zero rectangle.
  if (_src.isEmpty()) _src = Rect{};
}

void Sprite::render(gfx::Canvas& canvas, Vector2 position, std::optional<Vector2> size, const gfx::Paint* paint,
                    bool mirrored) const {
  if (!valid()) return;
  Vector2 s = size ? *size : srcSize();
  static const gfx::Paint kDefault = pixelArtPaint();
  const gfx::Paint& p = paint ? *paint : kDefault;
  if (!mirrored) {
    canvas.drawImageRect(_image, _src, Rect::fromLTWH(position.x, position.y, s.x, s.y), p);
    return;
  }
  canvas.save();
  // The origin moves to the right edge and x then runs left: at x 10 and width 16, drawing starts
  // at 26 and ends at 10.
  canvas.translate(position.x + s.x, position.y);
  canvas.scale(-1, 1);
  canvas.drawImageRect(_image, _src, Rect::fromLTWH(0, 0, s.x, s.y), p);
  canvas.restore();
}

Sprite Sprite::flipped() const {
  if (!valid()) return {};
  gfx::IRect r{int(std::floor(_src.left)), int(std::floor(_src.top)), int(std::ceil(_src.width())),
               int(std::ceil(_src.height()))};
  gfx::Image part = _image.crop(r);
  if (!part) return {};
  int w = part.width(), h = part.height();
  std::vector<uint8_t> px = part.toRgba();
  for (int y = 0; y < h; ++y) {
    uint8_t* row = px.data() + size_t(y) * size_t(w) * 4;
    // Swaps four-byte pixels from both ends; in a row of five the middle one stays.
    for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * 4, row + a * 4 + 4, row + b * 4);
  }
  return Sprite(gfx::Image::fromRgba(px, w, h));
}

SpriteComponent::SpriteComponent(std::optional<Sprite> sprite_, Vector2 position_, std::optional<Vector2> size_,
                                 Anchor anchor_, int priority)
    : PositionComponent(position_, {}, anchor_, priority), sprite(std::move(sprite_)) {
  size = size_ ? *size_ : (sprite ? sprite->srcSize() : Vector2{});
}

void SpriteComponent::render(gfx::Canvas& canvas) {
  if (sprite) sprite->render(canvas, {}, size, &paint);
}

// ---- animations

std::shared_ptr<SpriteAnimation> SpriteAnimation::spriteList(std::vector<Sprite> sprites, double stepTime,
                                                             bool loop) {
  auto a = std::make_shared<SpriteAnimation>();
  a->loop = loop;
  for (auto& s : sprites) a->frames.push_back({std::move(s), stepTime});
  return a;
}

std::shared_ptr<SpriteAnimation> SpriteAnimation::fromStrip(const gfx::Image& image, int count, Vector2 frameSize,
                                                            double stepTime, bool loop, Vector2 origin) {
  std::vector<Sprite> sprites;
  for (int i = 0; i < count; ++i) {
    // With frames 16 wide from x 0, frame 2 starts at 32. A frame past the image's edge is clipped
    // to an empty sprite but keeps its place and time.
    sprites.emplace_back(image, Rect::fromLTWH(origin.x + i * frameSize.x, origin.y, frameSize.x, frameSize.y));
  }
  return spriteList(std::move(sprites), stepTime, loop);
}

// Mirrors the pixels into a new image per frame, so the result is worth keeping rather than
// rebuilding for each draw.
std::shared_ptr<SpriteAnimation> SpriteAnimation::flipped() const {
  auto a = std::make_shared<SpriteAnimation>();
  a->loop = loop;
  for (const auto& f : frames) a->frames.push_back({f.sprite.flipped(), f.stepTime});
  return a;
}

double SpriteAnimation::totalDuration() const {
  double t = 0;
  for (const auto& f : frames) {
    if (f.stepTime > 0) t += f.stepTime;
  }
  return t;
}

void SpriteAnimationTicker::setCurrentIndex(int i) {
  if (!_animation || _animation->frames.empty()) return;
  _index = std::clamp(i, 0, int(_animation->frames.size()) - 1);
  _clock = 0;
}

bool SpriteAnimationTicker::isLastFrame() const {
  return _animation && _index == int(_animation->frames.size()) - 1;
}

const SpriteAnimationFrame* SpriteAnimationTicker::currentFrame() const {
  if (!_animation || _animation->frames.empty()) return nullptr;
  // The clamp keeps a stale index valid if the frame list has become shorter.
  return &_animation->frames[size_t(std::clamp(_index, 0, int(_animation->frames.size()) - 1))];
}

// Clearing the done flag lets `update` run again after a finished animation.
void SpriteAnimationTicker::reset() {
  _index = 0;
  _clock = 0;
  _done = false;
}

// Spends the clock on frames until less than one step is left: with steps of 0.1 and a `dt` of
// 0.25 it moves on two frames, reports both and keeps 0.05.
void SpriteAnimationTicker::update(double dt) {
  if (_done || !_animation || _animation->frames.empty() || !(dt > 0)) return;
  const auto& frames = _animation->frames;
  const int last = int(frames.size()) - 1;
  _clock += dt;
  // A long frame time over a looping animation: whole cycles change nothing.
  double total = _animation->totalDuration();
  // One whole cycle is kept besides the remainder: a clock of 7.5 over a total of 2 becomes 3.5,
  // which ends on the same frame with the same time left. A total of 0 is excluded, as `fmod`
  // would give NaN.
  if (_animation->loop && total > 0 && _clock > 2 * total) _clock = total + std::fmod(_clock - total, total);
  for (;;) {
    double step = frames[size_t(_index)].stepTime;
    bool instant = !(step > 0);
    if (!instant && _clock < step) return;
    _clock = instant ? 0 : _clock - step;
    if (_index < last) {
      ++_index;
    } else if (_animation->loop) {
      _index = 0;
    } else {
      // Set before the callback, so that `onComplete` may call `reset` to start over; the return
      // leaves that state alone.
      _done = true;
      _clock = 0;
      if (onComplete) onComplete();
      return;
    }
    if (onFrameChange) onFrameChange();
    // A frame of no length is still shown for this update.
    if (instant || !(frames[size_t(_index)].stepTime > 0)) return;
  }
}

SpriteAnimationComponent::SpriteAnimationComponent(std::shared_ptr<const SpriteAnimation> animation,
                                                   Vector2 position_, std::optional<Vector2> size_,
                                                   Anchor anchor_, int priority)
    : PositionComponent(position_, {}, anchor_, priority), ticker(std::move(animation)) {
  if (size_) {
    size = *size_;
  } else if (auto* s = ticker.getSprite()) {
    // The current frame sets the component's size; later frames of another size are stretched to
    // it.
    size = s->srcSize();
  }
}

void SpriteAnimationComponent::update(double dt) {
  if (!playing) return;
  ticker.update(dt);
  if (removeOnFinish && ticker.done()) removeFromParent();
}

void SpriteAnimationComponent::render(gfx::Canvas& canvas) {
  if (auto* s = ticker.getSprite()) s->render(canvas, {}, size, &paint);
}

}  // namespace engine::e2d
