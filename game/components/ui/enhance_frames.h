#pragma once
// Baked frames of the enhancement glow of item icons. The glow loop is cut
// into 48 steps; each step of each icon is baked once into a picture of at
// most 32 pixels a side, held in a cache of 64 icon keys (least recently used
// leaves first) and drawn scaled up without smoothing. At most three frames
// are baked per drawn frame; until its own step is baked an icon shows the
// nearest earlier baked step.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "assets/image_assets.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "platform/ui/animation.h"
#include "platform/ui/painting.h"

namespace vorthune {

// What identifies an icon's pictures: its asset path (by text), its byte
// buffer or its decoded image (both by identity). Cheap to copy.
class EnhanceCacheKey {
 public:
  EnhanceCacheKey() = default;
  static EnhanceCacheKey path(const std::string& p);
  static EnhanceCacheKey bytes(const ImageBytes& b);
  static EnhanceCacheKey image(const engine::gfx::Image& i);
  // An icon's key: by its bundle path, else its bytes, else the picture.
  static EnhanceCacheKey of(const std::optional<std::string>& path, const ImageBytes& b, const engine::gfx::Image& i) {
    return path ? EnhanceCacheKey::path(*path) : b ? bytes(b) : image(i);
  }
  size_t hash() const { return _hash; }
  bool operator==(const EnhanceCacheKey& o) const;

 private:
  enum class Kind { none, text, identity } _kind = Kind::none;
  std::shared_ptr<const std::string> _text;
  uint64_t _id = 0;
  size_t _hash = 0;
};

class EnhanceIconFrames {
 public:
  static constexpr int kSteps = 48;
  static constexpr size_t kCacheLimit = 64;
  static constexpr int kBakesPerFrame = 3;
  static constexpr int kBakeSize = 32;
  static constexpr double kLoopGlowTime = 25.132741228718345;  // 8 pi

  static EnhanceIconFrames& instance();
  static int restingStep(const EnhanceCacheKey& key);
  static bool fitsSprite(const engine::gfx::Image& image, const engine::gfx::Rect& dest);
  static double glowTimeForStep(int step) { return step / double(kSteps) * kLoopGlowTime; }
  // The step of a pulse at `value` (0..1 over one loop).
  static int pulseStep(double value) { return int(std::floor(value * kSteps)) % kSteps; }
  // The baked size of an image: 32 on the longer side.
  static std::pair<int, int> bakeSize(int width, int height);

  // The baked frame of the step, or a substitute, or none.
  engine::gfx::Image frame(const EnhanceCacheKey& key, int64_t level, const engine::gfx::Image& image, int step);

  // The frame stamp the bake budget counts under; by default the timestamp of
  // the UI frame being drawn, none without a UI.
  using StampSource = std::function<std::optional<engine::Duration>()>;
  void setStampSource(StampSource s) { _stamp = std::move(s); }
  size_t cachedKeyCount() const { return _lru.size(); }
  int64_t bakeCount() const { return _bakes; }
  bool holds(const EnhanceCacheKey& key, int64_t level) const;
  void clear();

 private:
  struct Compound {
    EnhanceCacheKey key;
    int64_t level;
    int quality;  // the filter quality; always none
    bool operator==(const Compound&) const = default;
  };
  struct CompoundHash {
    size_t operator()(const Compound& c) const {
      return c.key.hash() ^ (size_t(c.level) * 0x9E3779B97F4A7C15ull) ^ size_t(c.quality);
    }
  };
  struct Entry {
    Compound key;
    std::array<engine::gfx::Image, kSteps> slots;
  };
  bool takeBake();
  engine::gfx::Image bake(const engine::gfx::Image& image, int64_t level, int step);

  std::list<Entry> _lru;  // least recently used first
  std::unordered_map<Compound, std::list<Entry>::iterator, CompoundHash> _index;
  StampSource _stamp;
  std::optional<engine::Duration> _lastStamp;
  int _bakesUnderStamp = 0;
  int64_t _bakes = 0;
};

// Paints one icon with its glow at one step, from baked frames when the
// destination keeps the image's aspect, live otherwise.
class WeaponEnhanceIconPainter : public engine::ui::CustomPainter {
 public:
  WeaponEnhanceIconPainter(engine::gfx::Image image, EnhanceCacheKey cacheKey, int64_t enhanceLevel, int step)
      : image(std::move(image)), cacheKey(std::move(cacheKey)), enhanceLevel(enhanceLevel), step(step) {}
  engine::gfx::Image image;
  EnhanceCacheKey cacheKey;
  int64_t enhanceLevel;
  int step;
  // When set, its pulse is read at every paint in place of `step` (an
  // animating icon); it outlives the painter.
  const engine::ui::AnimationController* pulse = nullptr;

  int currentStep() const { return pulse ? EnhanceIconFrames::pulseStep(pulse->value()) : step; }
  void paint(engine::gfx::Canvas& canvas, engine::ui::Size size) override;
  bool shouldRepaint(const engine::ui::CustomPainter& old) const override;
};

}  // namespace vorthune
