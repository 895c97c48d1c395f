/*
 * Replaces most live glow painting with small cached pictures. The painter fits the icon into its
 * box and asks the shared cache for the frame of its key, level and step; the cache returns a
 * stored picture, bakes one if the budget allows, or falls back to an earlier step. With no
 * picture at all the bare icon is drawn, and a destination that fitsSprite rejects is painted
 * live. The list and the index describe the same entries and must change together; neither is
 * locked, so calls belong on one thread.
 */
#include "components/ui/enhance_frames.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/item_icon_services.h"
#include "platform/gfx/picture.h"
#include "platform/ui/scheduler.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::FilterQuality;
using engine::gfx::Image;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
// Spreads nearby ids over the whole range. Raw addresses that are multiples of 16 would give only
// 0, 16 or 32 as a remainder of 48, and resting icons would share those few steps.
size_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return size_t(x ^ (x >> 31));
}
Paint noFilterPaint() {
  Paint p;
  p.filterQuality = FilterQuality::none;
  p.antiAlias = false;
  p.color = engine::gfx::Color::white();
  return p;
}
const Paint& framePaint() {
  static const Paint p = noFilterPaint();
  return p;
}
Rect wholeImage(const Image& i) { return Rect::fromLTWH(0, 0, i.width(), i.height()); }
}  // namespace

// ---------------------------------------------------------------- keys

EnhanceCacheKey EnhanceCacheKey::path(const std::string& p) {
  EnhanceCacheKey k;
  k._kind = Kind::text;
  k._text = std::make_shared<const std::string>(p);
  uint64_t h = 1469598103934665603ull;  // FNV-1a: stable across runs
  for (unsigned char c : p) h = (h ^ c) * 1099511628211ull;
  k._hash = size_t(h);
  return k;
}

// Takes only the buffer's address and holds no reference to it; two buffers with equal content
// give two different keys.
EnhanceCacheKey EnhanceCacheKey::bytes(const ImageBytes& b) {
  EnhanceCacheKey k;
  k._kind = Kind::identity;
  k._id = uint64_t(reinterpret_cast<uintptr_t>(b.get()));
  k._hash = mix(k._id);
  return k;
}

EnhanceCacheKey EnhanceCacheKey::image(const Image& i) {
  EnhanceCacheKey k;
  k._kind = Kind::identity;
  k._id = i ? i.uniqueId() : 0;
  // The constant keeps an image id apart from a buffer address of the same number: both are
  // identity keys, and their differing hashes make them unequal.
  k._hash = mix(k._id ^ 0x5bd1e995ull);
  return k;
}

bool EnhanceCacheKey::operator==(const EnhanceCacheKey& o) const {
  if (_kind != o._kind || _hash != o._hash) return false;
  if (_kind == Kind::text) return _text == o._text || (_text && o._text && *_text == *o._text);
  return _id == o._id;
}

// ---------------------------------------------------------------- frames

EnhanceIconFrames& EnhanceIconFrames::instance() {
  static EnhanceIconFrames f;
  return f;
}

// Gives a still icon a fixed place in the glow loop, so different icons need not rest in the same
// phase; a hash of 100 gives step 4.
int EnhanceIconFrames::restingStep(const EnhanceCacheKey& key) { return int(key.hash() % kSteps); }

bool EnhanceIconFrames::fitsSprite(const Image& image, const Rect& dest) {
  if (!image || image.height() == 0 || !(dest.height() != 0)) return false;
  // A square image accepts 64 by 63 (off by 0.016) but not 64 by 62 (off by 0.032). A NaN size
  // fails the comparison and is rejected.
  return std::abs(dest.width() / dest.height() - double(image.width()) / image.height()) < 0.02;
}

// The height must not be zero. 64 by 48 gives 32 by 24; 4 by 400 would round to a width of 0 and
// is held at 1.
std::pair<int, int> EnhanceIconFrames::bakeSize(int width, int height) {
  double a = double(width) / height;
  if (a >= 1) return {kBakeSize, int(std::clamp(std::round(kBakeSize / a), 1.0, double(kBakeSize)))};
  return {int(std::clamp(std::round(a * kBakeSize), 1.0, double(kBakeSize))), kBakeSize};
}

bool EnhanceIconFrames::takeBake() {
  std::optional<engine::Duration> stamp;
  if (_stamp) {
    stamp = _stamp();
  } else if (auto* s = engine::ui::FrameScheduler::current()) {
    stamp = s->lastFrameTime();
  }
  // A new stamp restarts the count. With no stamp at all it restarts on every call, so baking is
  // then unlimited.
  if (!stamp || !_lastStamp || *stamp != *_lastStamp) {
    _lastStamp = stamp;
    _bakesUnderStamp = 0;
  }
  if (_bakesUnderStamp >= kBakesPerFrame) return false;
  ++_bakesUnderStamp;
  return true;
}

Image EnhanceIconFrames::bake(const Image& image, int64_t level, int step) {
  auto [w, h] = bakeSize(image.width(), image.height());
  engine::gfx::PictureRecorder rec;
  Canvas& canvas = rec.beginRecording(Rect::fromLTWH(0, 0, w, h));
  WeaponUpgradeGlow::paintWeaponWithGlow(
      canvas, Rect::fromLTWH(0, 0, w, h), level,
      [&image](Canvas& c, const Rect& r, const Paint* p) { c.drawImageRect(image, wholeImage(image), r, p ? *p : framePaint()); },
      glowTimeForStep(step));
  engine::gfx::Picture pic = rec.endRecording();
  ++_bakes;
  return pic.toImageSync(w, h);
}

Image EnhanceIconFrames::frame(const EnhanceCacheKey& key, int64_t level, const Image& image, int step) {
  // Wraps negative steps too: -1 becomes 47.
  step = ((step % kSteps) + kSteps) % kSteps;
  Compound ck{key, level, int(FilterQuality::none)};
  auto found = _index.find(ck);
  if (found != _index.end()) {
    // Splicing moves the node without invalidating the iterator kept in the index. In both
    // branches the wanted entry ends up last.
    _lru.splice(_lru.end(), _lru, found->second);
  } else {
    _lru.push_back(Entry{ck, {}});
    _index.emplace(ck, std::prev(_lru.end()));
  }
  Entry& e = _lru.back();
  // Evicted entries take their images with them.
  while (_lru.size() > kCacheLimit) {
    // The index entry goes first, as its key is read from the list node about to be freed.
    // Eviction works from the front, so the entry e refers to at the back survives.
    _index.erase(_lru.front().key);
    _lru.pop_front();
  }
  if (e.slots[size_t(step)]) return e.slots[size_t(step)];
  // takeBake() is asked last, so an empty image uses up none of the budget.
  if (image && image.width() > 0 && image.height() > 0 && takeBake()) {
    Image baked = bake(image, level, step);
    e.slots[size_t(step)] = baked;
    return baked;
  }
  // Looks backwards around the loop: for step 1 with only step 46 baked, i = 3 finds it.
  for (int i = 1; i < kSteps; ++i) {
    const Image& back = e.slots[size_t((step - i + kSteps) % kSteps)];
    if (back) return back;
  }
  return Image();
}

bool EnhanceIconFrames::holds(const EnhanceCacheKey& key, int64_t level) const {
  // True once frame() has made the entry, even if no step is baked yet; asking does not count as a
  // use for eviction.
  return _index.count(Compound{key, level, int(FilterQuality::none)}) != 0;
}

void EnhanceIconFrames::clear() {
  // The index holds iterators into the list, so it is emptied first. The stamp source stays set.
  _index.clear();
  _lru.clear();
  _lastStamp.reset();
  _bakesUnderStamp = 0;
  _bakes = 0;
}

// ---------------------------------------------------------------- painter

void WeaponEnhanceIconPainter::paint(Canvas& canvas, engine::ui::Size size) {
  if (!image || image.width() <= 0 || image.height() <= 0) return;
  Rect src = wholeImage(image);
  // Fits the whole image and centres it: 32 by 16 in a 64 by 64 box is scaled by 2 and starts at y
  // = 16.
  double scale = std::min(size.width / image.width(), size.height / image.height());
  // Also catches NaN; the destination then has no size and fitsSprite turns it down.
  if (!(scale > 0)) scale = 0;
  double w = image.width() * scale, h = image.height() * scale;
  Rect dst = Rect::fromLTWH((size.width - w) / 2, (size.height - h) / 2, w, h);
  int s = currentStep();
  if (!EnhanceIconFrames::fitsSprite(image, dst)) {
    WeaponUpgradeGlow::paintWeaponWithGlow(
        canvas, dst, enhanceLevel,
        [this](Canvas& c, const Rect& r, const Paint*) { c.drawImageRect(image, wholeImage(image), r, framePaint()); },
        EnhanceIconFrames::glowTimeForStep(s));
    return;
  }
  Image baked = EnhanceIconFrames::instance().frame(cacheKey, enhanceLevel, image, s);
  if (!baked) {
    canvas.drawImageRect(image, src, dst, framePaint());
  } else {
    canvas.drawImageRect(baked, wholeImage(baked), dst, framePaint());
  }
}

bool WeaponEnhanceIconPainter::shouldRepaint(const engine::ui::CustomPainter& old) const {
  auto* o = dynamic_cast<const WeaponEnhanceIconPainter*>(&old);
  if (!o) return true;
  // Two painters sharing one pulse read the same value here, so a moving pulse alone does not make
  // this true.
  return !o->image.sameAs(image) || o->enhanceLevel != enhanceLevel || o->currentStep() != currentStep();
}

}  // namespace vorthune
