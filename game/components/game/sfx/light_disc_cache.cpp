/*
 * Keeps two caches, baked gradient images and alpha masks scaled from them, so a repeated light
 * costs no new gradient. A request is first reduced to coarse levels that form its key; a hit
 * returns at once, while a miss must win a bake from takeBake() before anything is drawn. A null
 * result means the budget or the size refused it, and the caller has to draw another way. Returned
 * pointers refer to cache entries, so use them before a later call can evict or clear those.
 */
#include "components/game/sfx/light_disc_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "components/game/sfx/light_math.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/image_pixels.h"

namespace vorthune {

using engine::gfx::Color;

LightDiscCache& LightDiscCache::instance() {
  static LightDiscCache cache;
  return cache;
}

// Clamping comes before the cast, so NaN becomes level 0 and no out-of-range value reaches int. An
// alpha of 0.5 gives 15.5, level 16, which levelByte() turns into byte 132.
int LightDiscCache::alphaLevel(double alpha) { return int(nearest(clamp01(alpha) * 31)); }
int LightDiscCache::coreLevel(double core) { return int(nearest(clamp01(core) * 32)); }
int LightDiscCache::levelByte(int level) { return int(nearest(double(level) * 255 / 31)); }

// The top three bits of a channel are copied into its low three, so 0 and 255 survive exactly:
// 0xFF stays 0xFF, and 0x1E becomes 0x18.
uint32_t LightDiscCache::quantise(uint32_t argb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t c = (argb >> shift) & 0xFF;
    out |= (((c & ~7u) | (c >> 5)) & 0xFF) << shift;
  }
  return out;
}

void LightDiscCache::clear() {
  _discs.clear();
  _index.clear();
  _covers.clear();
  _lastStamp.reset();
  _bakesThisFrame = 0;
}

bool LightDiscCache::takeBake() {
  // Without a stamp this resets on every call, so no bake is refused; with one, the count runs
  // until the stamp changes.
  if (!_stamp || !_lastStamp || *_stamp != *_lastStamp) {
    _lastStamp = _stamp;
    _bakesThisFrame = 0;
  }
  if (_bakesThisFrame >= kBakesPerFrame) return false;
  ++_bakesThisFrame;
  return true;
}

namespace {
// The disc's shade hangs on a pixel centre's distance from the image's
// centre alone, so the top-left quarter is filled and mirrored into the
// other three: the same pixels for a quarter of the gradient's work.
engine::gfx::Image bake(std::vector<Color> colors, std::vector<double> stops) {
  constexpr int kSize = LightDiscCache::kSize, kHalf = kSize / 2;
  engine::gfx::Image image = engine::gfx::Image::create(kSize, kSize);
  {
    engine::gfx::Canvas canvas(image);
    engine::gfx::Paint p;
    p.shader = engine::gfx::Shader::radialGradient({kHalf, kHalf}, kHalf, std::move(colors), std::move(stops));
    canvas.clipRect(engine::gfx::Rect::fromLTWH(0, 0, kHalf, kHalf));
    canvas.drawRect(engine::gfx::Rect::fromLTWH(0, 0, kSize, kSize), p);
  }
  std::vector<uint32_t> px = engine::gfx::premultipliedPixels(image);
  for (int y = 0; y < kHalf; ++y) {
    uint32_t* row = px.data() + size_t(y) * kSize;
    // The right half is filled before the whole row is copied down, so the lower row gets both
    // halves; column 0 goes to 63 and column 31 to 32.
    for (int x = 0; x < kHalf; ++x) row[kSize - 1 - x] = row[x];
    std::copy(row, row + kSize, px.data() + size_t(kSize - 1 - y) * kSize);
  }
  engine::gfx::writePremultiplied(image, px);
  return image;
}
}  // namespace

const engine::gfx::Image* LightDiscCache::lookup(const Key& key, bool hue) {
  if (auto it = _index.find(key); it != _index.end()) {
    // Splicing moves the node without copying it, so the iterator in _index and pointers to the
    // image stay valid.
    _discs.splice(_discs.end(), _discs, it->second);
    return &it->second->image;
  }
  if (!takeBake()) {
    ++_misses;
    return nullptr;
  }
  // Eviction waits until a bake is granted, so a refused lookup drops nothing. The index entry
  // goes first because its key is read from the front disc.
  while (_discs.size() >= kCapacity) {
    _index.erase(_discs.front().key);
    _discs.pop_front();
  }
  engine::gfx::Image image;
  if (hue) {
    const Color q(uint32_t(key.a));
    image = bake({q, q.withOpacity(q.opacity() * 0.35), q.withAlpha(0)}, {0, 0.45, 1});
  } else {
    image = bake({Color(0x00FFFFFF).withAlpha(levelByte(int(key.a))), Color(0x00FFFFFF)}, {double(key.b) / 32, 1});
  }
  _discs.push_back({key, std::move(image)});
  _index[key] = std::prev(_discs.end());
  return &_discs.back().image;
}

namespace {
// The disc scaled to `size` square by the library's smoothed draw (the
// pixels a draw of the disc at that size on a whole pixel gets), its
// alpha the cover; the top half is kept.
engine::gfx::CoverMask scaledCover(const engine::gfx::Image& disc, int size) {
  engine::gfx::Image scaled = engine::gfx::Image::create(size, size);
  {
    engine::gfx::Canvas canvas(scaled);
    engine::gfx::Paint p;
    p.filterQuality = engine::gfx::FilterQuality::low;
    canvas.drawImageRect(disc, engine::gfx::Rect::fromLTWH(0, 0, LightDiscCache::kSize, LightDiscCache::kSize),
                         engine::gfx::Rect::fromLTWH(0, 0, size, size), p);
  }
  const std::vector<uint32_t> px = engine::gfx::premultipliedPixels(scaled);
  engine::gfx::CoverMask mask;
  mask.width = mask.height = size;
  mask.mirrored = true;
  // Rounding up keeps the middle row of an odd size: size 5 stores 3 rows, 15 bytes.
  mask.bytes.resize(size_t(size) * size_t((size + 1) / 2));
  for (size_t i = 0; i < mask.bytes.size(); ++i) mask.bytes[i] = uint8_t(px[i] >> 24);
  return mask;
}
}  // namespace

const engine::gfx::CoverMask* LightDiscCache::cover(bool hue, int core, int size) {
  if (size < kMinCover || size > kMaxCover) return nullptr;
  const Key key{hue, hue ? 0 : core, size};
  if (const engine::gfx::CoverMask* kept = _covers.find(key)) return kept;
  // A new cover may cost two bakes, one for the full-strength disc and one for the scaling. If the
  // second is refused, the disc is already cached for the next try.
  const engine::gfx::Image* disc = hue ? hueDisc(0xFFFFFFFF) : lookup({false, 31, core}, false);
  if (!disc || !takeBake()) return nullptr;
  engine::gfx::CoverMask mask = scaledCover(*disc, size);
  // Read before the move, since the order in which arguments are evaluated is not fixed.
  const size_t bytes = mask.byteSize();
  return &_covers.insert(key, std::move(mask), bytes);
}

const engine::gfx::CoverMask* LightDiscCache::clearCover(double core, int size) {
  return cover(false, coreLevel(core), size);
}

const engine::gfx::CoverMask* LightDiscCache::hueCover(int size) { return cover(true, 0, size); }

const engine::gfx::Image* LightDiscCache::clearDisc(double alpha, double core) {
  return lookup({false, alphaLevel(alpha), coreLevel(core)}, false);
}

const engine::gfx::Image* LightDiscCache::hueDisc(uint32_t argb) {
  return lookup({true, int64_t(quantise(argb)), 0}, true);
}

}  // namespace vorthune
