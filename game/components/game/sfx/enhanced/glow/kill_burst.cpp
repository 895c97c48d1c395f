/*
 * Builds small weighted palettes and throws pixels in those colours out of a rectangle. A colour's
 * weight is stored as repetition, so one uniform random index picks in proportion.
 * KillBurstPalettes answers from the baked table or the sampled map, and fills that map through
 * BurstPalette::fromRgba, which hands its merged colours to allocate. KillBurst creates its pieces
 * once, in the constructor; from then on update moves the pool and render draws it until it is
 * empty. The sampled map and the set of tried ids are static and take no lock, so calls must not
 * overlap.
 */
#include "components/game/sfx/enhanced/glow/kill_burst.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>

#include "components/game/sfx/glow_palette.h"
#include "core/rng.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"

namespace vorthune {

using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {

// Expands runs in order: {A, 5}, {B, 3} becomes five A and then three B. Counts must not be
// negative, because the cast to size_t would turn them into huge lengths.
BurstColours killBurstRepeat(std::initializer_list<std::pair<uint32_t, int>> runs) {
  BurstColours out;
  for (const auto& [c, n] : runs) out.insert(out.end(), static_cast<size_t>(n), c);
  return out;
}

// The palettes of the creatures whose look is known ahead; any other
// creature is sampled from its sprite on its first death.
const std::vector<BurstColours>& killBurstBakedPalettes() {
  // The counts of each row add up to 16, the same length as BurstPalette::kEntries.
  static const std::vector<BurstColours> palettes = {
      killBurstRepeat({{0xFFFACB3E, 5}, {0xFFD8A57D, 3}, {0xFF222222, 2}, {0xFFEE8E2E, 2}, {0xFFC38D70, 2},
                       {0xFFDC4A7B, 1}, {0xFF9F294E, 1}}),
      killBurstRepeat({{0xFFFCCBA3, 3}, {0xFF4BA747, 2}, {0xFFFACB3E, 2}, {0xFFEE8E2E, 2}, {0xFF222222, 2},
                       {0xFFE2B694, 2}, {0xFF3D734F, 2}, {0xFF314152, 1}}),
      killBurstRepeat({{0xFFFFFFFF, 5}, {0xFFE4DCC7, 3}, {0xFF1D1D1C, 2}, {0xFFC4C4C5, 2}, {0xFFFC6A08, 1},
                       {0xFFFEA464, 1}, {0xFF9B9C9B, 1}, {0xFFC44C26, 1}}),
  };
  return palettes;
}

// Maps a creature id to a row index in killBurstBakedPalettes. Lookup uses the index unchecked, so
// a new id needs an existing row, and reordering rows means renumbering here.
const std::unordered_map<int64_t, size_t>& killBurstBakedIds() {
  static const std::unordered_map<int64_t, size_t> ids = {{900, 0}, {901, 1}, {1100, 2}};
  return ids;
}

int killBurstChannel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Squared distance over red, green and blue; alpha is ignored. The largest result, 3 * 255 * 255 =
// 195075, fits an int.
int killBurstDistanceSquared(uint32_t a, uint32_t b) {
  const int dr = killBurstChannel(a, 16) - killBurstChannel(b, 16);
  const int dg = killBurstChannel(a, 8) - killBurstChannel(b, 8);
  const int db = killBurstChannel(a, 0) - killBurstChannel(b, 0);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// ---- palettes ---------------------------------------------------------------------------

const BurstColours& BurstPalette::defaultPalette() {
  static const BurstColours p = killBurstRepeat({{0xFF8A2A2A, 4}, {0xFFB0443A, 3}, {0xFF6E6A64, 3}, {0xFF9C968C, 2},
                                                 {0xFF4A2020, 2}, {0xFFD8CFC0, 1}, {0xFF3A3632, 1}});
  return p;
}

// Compares squares, so 576 stands for 24 * 24 and no root is needed. A colour exactly 24 away
// counts as different: 13 off in all channels gives 507 and matches, 24 off in one gives 576 and
// does not.
int BurstPalette::nearest(const std::vector<uint32_t>& chosen, uint32_t c) {
  for (size_t i = 0; i < chosen.size(); ++i)
    if (killBurstDistanceSquared(chosen[i], c) < 576) return static_cast<int>(i);
  return -1;
}

// Shares by largest remainder: one entry per colour first, then the spare ones by weight. Weights
// 6, 3, 1 leave 13 spare, with shares 7.8, 3.9 and 1.3; the whole parts make counts 8, 4, 2, and
// the two entries left go to the fractions 0.9 and 0.8, giving 9, 5, 2.
BurstColours BurstPalette::allocate(const std::vector<uint32_t>& chosen, const std::vector<double>& weights) {
  const size_t n = std::min(chosen.size(), weights.size());
  if (n == 0) return defaultPalette();
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weights[a] > weights[b]; });
  double total = 0;
  for (size_t i = 0; i < n; ++i) total += weights[i];
  const size_t spare = kEntries > n ? kEntries - n : 0;
  std::vector<size_t> counts(n, 1);
  std::vector<double> fraction(n, 0);
  size_t given = n;
  for (size_t i : order) {
    // A zero total gives every colour a share of 0 instead of dividing by it.
    const double share = total > 0 ? weights[i] / total * static_cast<double>(spare) : 0;
    const double whole = std::floor(share);
    counts[i] += static_cast<size_t>(whole);
    given += static_cast<size_t>(whole);
    fraction[i] = share - whole;
  }
  std::vector<size_t> byFraction(n);
  std::iota(byFraction.begin(), byFraction.end(), 0);
  // The stable sort lets equal fractions keep their input order, so the same input yields the same
  // palette.
  std::stable_sort(byFraction.begin(), byFraction.end(),
                   [&](size_t a, size_t b) { return fraction[a] > fraction[b]; });
  for (size_t k = 0; given < kEntries && k < n; ++k, ++given) ++counts[byFraction[k]];
  BurstColours out;
  out.reserve(kEntries);
  // Heaviest colour first. Alpha is forced to opaque here because fromRgba passes colours without
  // any.
  for (size_t i : order) out.insert(out.end(), counts[i], 0xFF000000u | (chosen[i] & 0x00FFFFFFu));
  return out;
}

// Groups similar pixels into coarse buckets, takes one real colour from each, merges near ones and
// keeps at most kMaxColours for allocate.
BurstColours BurstPalette::fromRgba(std::span<const uint8_t> rgba, int width, const std::vector<Area>& areas) {
  // Integer division drops an incomplete last row, so the four byte reads per pixel stay inside
  // the span. A width of 0 gives height 0, and no pixel is read.
  const int64_t height = width > 0 ? static_cast<int64_t>(rgba.size() / (static_cast<size_t>(width) * 4)) : 0;
  struct Bucket {
    double weight = 0;
    std::map<uint32_t, int> counts;  // ordered: the smaller colour wins a tie
  };
  std::map<int, Bucket> buckets;
  for (const Area& a : areas) {
    // 64-bit sums: a hostile rectangle cannot overflow its edges.
    const int64_t x0 = std::clamp<int64_t>(a.x, 0, width), x1 = std::clamp<int64_t>(int64_t(a.x) + a.width, 0, width);
    const int64_t y0 = std::clamp<int64_t>(a.y, 0, height),
                  y1 = std::clamp<int64_t>(int64_t(a.y) + a.height, 0, height);
    for (int64_t y = y0; y < y1; ++y)
      for (int64_t x = x0; x < x1; ++x) {
        const size_t at = static_cast<size_t>((y * width + x) * 4);
        const int r = rgba[at], g = rgba[at + 1], b = rgba[at + 2], alpha = rgba[at + 3];
        // Pixels less than about half opaque do not count towards the look.
        if (alpha < 128) continue;
        // Five bits per channel: (250, 203, 62) becomes 31, 25, 7 and the key 32551.
        const int key = ((r / 8) << 10) | ((g / 8) << 5) | (b / 8);
        const int luma = (r * 299 + g * 587 + b * 114) / 1000;
        Bucket& bucket = buckets[key];
        // Dark pixels count a quarter, so outlines and shadows do not drown the real colours: four
        // pixels of 0x222222, luma 34, weigh as much as one bright pixel.
        bucket.weight += luma > 49 ? 1 : 0.25;
        ++bucket.counts[static_cast<uint32_t>(r << 16 | g << 8 | b)];
      }
  }
  // Reached when the areas miss the image or cover only see-through pixels.
  if (buckets.empty()) return defaultPalette();
  std::vector<std::pair<int, const Bucket*>> ordered;
  for (const auto& [key, bucket] : buckets) ordered.emplace_back(key, &bucket);
  // Buckets arrive in key order, and the stable sort keeps that order among equal weights, so ties
  // resolve the same way each time.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.second->weight > b.second->weight; });
  std::vector<uint32_t> chosen;
  std::vector<double> weights;
  for (const auto& [key, bucket] : ordered) {
    // The representative is the bucket's most frequent exact colour, not an average, so it really
    // occurs in the sprite. The strict comparison keeps the first, smaller colour on a tie.
    uint32_t rep = 0;
    int best = -1;
    for (const auto& [colour, count] : bucket->counts)
      if (count > best) {
        best = count;
        rep = colour;
      }
    // Bucket edges can split almost equal colours: red 7 and red 8 land apart. Such a neighbour
    // adds its weight to the colour already chosen, even once the list is full; a distinct colour
    // that comes after that is dropped.
    const int near = nearest(chosen, rep);
    if (near >= 0) {
      weights[static_cast<size_t>(near)] += bucket->weight;
    } else if (chosen.size() < kMaxColours) {
      chosen.push_back(rep);
      weights.push_back(bucket->weight);
    }
  }
  return allocate(chosen, weights);
}

// lookup hands out pointers into this map. They survive later insertions, but not a clear.
std::unordered_map<int64_t, BurstColours>& KillBurstPalettes::sampled() {
  static std::unordered_map<int64_t, BurstColours> m;
  return m;
}

// Ids for which sampling was tried, whether or not it gave a palette.
std::unordered_set<int64_t>& KillBurstPalettes::sampling() {
  static std::unordered_set<int64_t> s;
  return s;
}

// Both must be cleared together: an id left in sampling() would never be sampled again and would
// stay on the default.
void KillBurstPalettes::resetSampled() {
  sampled().clear();
  sampling().clear();
}

// Baked palettes win over sampled ones. Null means the id is not known yet; a pointer into the
// sampled map is valid only until resetSampled.
const BurstColours* KillBurstPalettes::lookup(int64_t creatureId) {
  if (auto it = killBurstBakedIds().find(creatureId); it != killBurstBakedIds().end())
    return &killBurstBakedPalettes()[it->second];
  if (auto it = sampled().find(creatureId); it != sampled().end()) return &it->second;
  return nullptr;
}

BurstColours KillBurstPalettes::forCreature(int64_t creatureId, std::optional<SpriteView> sprite) {
  if (const BurstColours* known = lookup(creatureId)) return *known;
  // Returns before the id is marked, so a death without a usable sprite leaves the try open for a
  // later one.
  if (!sprite || !sprite->image || !sprite->image->valid()) return BurstPalette::defaultPalette();
  // One try per creature id: a sprite that cannot be read leaves the id
  // marked, and the default serves it from then on. The palette serves
  // from the next death on, so every first death looks the same.
  if (sampling().insert(creatureId).second) {
    const std::vector<uint8_t> bytes = sprite->image->toRgba();
    if (!bytes.empty()) {
      const Rect& s = sprite->src;
      const BurstPalette::Area area{static_cast<int>(std::lround(s.left)), static_cast<int>(std::lround(s.top)),
                                    static_cast<int>(std::lround(s.width())),
                                    static_cast<int>(std::lround(s.height()))};
      // The rounded source rectangle limits sampling to this sprite's part of the image. The
      // result is only stored; the call still returns the default below.
      sampled()[creatureId] = BurstPalette::fromRgba(bytes, sprite->image->width(), {area});
    }
  }
  return BurstPalette::defaultPalette();
}

// ---- the burst --------------------------------------------------------------------------

int KillBurst::pixelsFor(const Rect& r) {
  // One piece per 5 units of area, held between 28 and 140: a 16 by 16 rectangle gives 256 / 5,
  // rounded to 51. An area that is not finite takes the maximum, as it could not be converted to
  // an int.
  const double area = r.width() * r.height();
  const double n = std::isfinite(area) ? std::round(area / 5) : 140;
  return static_cast<int>(std::clamp(n, 28.0, 140.0));
}

// Side length relative to a 16 by 16 square: that square gives 1, 32 by 32 gives 2. An empty or
// non-finite area gives 0, which still leaves emit a speed factor of 0.8.
double KillBurst::sizeFactorFor(const Rect& r) {
  const double a = r.width() * r.height();
  return a > 0 && std::isfinite(a) ? std::sqrt(a) / 16 : 0;
}

KillBurst::KillBurst(Rect visual, BurstColours palette, double groundY)
    : FxComponent({0, 0}, {0, 0}, engine::e2d::Anchor::topLeft(), kPriority) {
  // emit draws an index below the palette size, so the palette must not be empty.
  if (palette.empty()) palette = BurstPalette::defaultPalette();
  _drawArea = visual.inflate(160);
  emit(visual, palette, groundY);
}

// At most 140 debris pieces plus 8 sparks are spawned, which is exactly kCapacity; raising either
// limit means raising the pool size too.
void KillBurst::emit(const Rect& visual, const BurstColours& palette, double groundY) {
  Rng& r = Rng::unseeded();
  auto u = [&] { return r.nextDouble(); };
  auto pick = [&] { return palette[static_cast<size_t>(r.nextInt(static_cast<int64_t>(palette.size())))]; };
  constexpr double pi = std::numbers::pi;
  const double cx = (visual.left + visual.right) / 2, cy = (visual.top + visual.bottom) / 2;
  const double w = visual.width(), h = visual.height();
  const double s = sizeFactorFor(visual);
  // A factor of 1.5 matches an area of 24 by 24; from there on, 45 % of the pieces are 2 wide
  // instead of 25 %.
  const double big = s >= 1.5 ? 0.45 : 0.25;
  const int n = pixelsFor(visual);
  const GlowPalette& plain = GlowPalette::physical();  // not read: shards draw in their own tint
  for (int i = 0; i < n; ++i) {
    const double x = cx + (u() - 0.5) * w * 0.7;
    double y = cy + (u() - 0.5) * h * 0.7;
    // Points away from the centre, turned by up to 0.7 radians either way.
    const double dir = std::atan2(y - cy, x - cx) + (u() - 0.5) * 1.4;
    const double speed = (70 * u() + 28) * (0.2 * s + 0.8);
    const double vx = std::cos(dir) * speed;
    // y grows downward, so subtracting 45 to 105 throws the piece up on top of its flattened
    // outward speed.
    const double vy = std::sin(dir) * speed * 0.6 - (60 * u() + 45);
    const uint32_t tint = pick();
    const double size = u() < big ? 2 : 1;
    const double ground = groundY + 4 * u();
    // A piece that would start below its own ground line is lifted onto it.
    if (y > ground) y = ground;
    const double life = 0.6 * u() + 0.8;
    _pool.spawn(GlowKind::shard, plain, life, x, y, size, vx, vy, {0, ground, kGravity, tint});
  }
  for (int i = 0; i < kSparks; ++i) {
    // From 18 to 162 degrees above the horizontal, so no spark starts downward.
    const double angle = -(0.1 + 0.8 * u()) * pi;
    const double speed = 60 * u() + 90;
    const double ground = groundY + 4 * u();
    const uint32_t tint = glow_palette::lerpArgb(pick(), 0xFFFFFFFF, 0.6);
    const double life = 0.25 * u() + 0.35;
    _pool.spawn(GlowKind::shard, plain, life, cx, std::min(cy, ground), 1, std::cos(angle) * speed,
                std::sin(angle) * speed, {0, ground, kGravity, tint});
  }
}

void KillBurst::update(double dt) {
  // The negated test also catches NaN, which a plain dt < 0 would let through. A bad step becomes
  // 0 and the pieces stay where they are.
  if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
  // The pool lets a piece go 64 beyond the rectangle it is given: the draw area.
  _pool.update(dt, _drawArea.left + 64, _drawArea.top + 64, _drawArea.right - 64, _drawArea.bottom - 64);
  // Nothing is spawned after construction, so an empty pool means the burst is over. The guards
  // avoid a removal without a parent or a second request.
  if (_pool.count() == 0 && parent() && !isRemoving()) removeFromParent();
}

void KillBurst::render(engine::gfx::Canvas& canvas) {
  // Solid squares on whole pixels, so the burst looks the same with or
  // without the enhanced lighting.
  for (size_t i = 0; i < _pool.count(); ++i) {
    const double a = _pool.envelope(i);
    if (a <= 0.01) continue;
    const double size = _pool.size[i];
    // Centres the square, then snaps its corner down: size 2 at x 10.3 gives 9.3, so it covers 9
    // to 11.
    const Rect sq = Rect::fromLTWH(std::floor(_pool.x[i] - size / 2), std::floor(_pool.y[i] - size / 2), size, size);
    const uint32_t tint = GlowParticleField::shardTint(_pool.tint[i], _pool.age[i]);
    canvas.drawRect(sq, Paint::fill(engine::gfx::Color(tint).withOpacity(a)));
  }
}

}  // namespace vorthune
