// Shapes' area cover kept per thread, keyed on their grid points less a
// whole-pixel origin (see coverage_cache.h).
#include "platform/gfx/detail/coverage_cache.h"

#include <array>
#include <cmath>

#include "platform/runtime/lru_cache.h"

namespace engine::gfx::detail {

namespace {
// As the filler's own reach: its grid holds no point past it.
constexpr double kKeyMaxCoord = 32768.0;
// A panel's boxes keep a few hundred bytes each; a full-screen box's rows
// are still small, as its inside is one gap a row.
constexpr size_t kMaxBytes = size_t(1) << 20;
constexpr size_t kMaxEntryBytes = size_t(64) << 10;

using Kept = engine::LruCache<CoverageKey, CoverageRows, CoverageKeyHash>;
Kept& kept() {
  static thread_local Kept k{kMaxBytes};
  return k;
}
}  // namespace

bool& coverageCacheEnabled() {
  static thread_local bool on = true;
  return on;
}

long& coverageCacheHits() {
  static thread_local long n = 0;
  return n;
}

bool shapeKey(const Path& path, const Matrix& m, CoverageKey& key, int& ox, int& oy) {
  if (!coverageCacheEnabled()) return false;
  const auto& verbs = path.verbs();
  const auto& pts = path.points();
  // One word a verb, two a point.
  if (verbs.size() + 2 * pts.size() > size_t(CoverageKey::kMaxWords)) return false;
  for (auto v : verbs)
    if (v == Path::Verb::quad) return false;  // raised to a cubic from local units, not grid points
  int32_t* w = key.words;
  int32_t minX = INT32_MAX, minY = INT32_MAX;
  for (auto v : verbs) *w++ = int32_t(v);
  int32_t* points = w;
  for (const Offset& u : pts) {
    const Offset d = m.apply(u);
    // Non-negative throughout: the flattening rounds halves away from zero,
    // which moves with the origin only while no point changes sign.
    if (!(d.x >= 0 && d.x < kKeyMaxCoord) || !(d.y >= 0 && d.y < kKeyMaxCoord)) return false;
    const int32_t x = int32_t(std::nearbyint(d.x * 256)), y = int32_t(std::nearbyint(d.y * 256));
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    *w++ = x;
    *w++ = y;
  }
  if (pts.empty()) return false;
  ox = minX >> 8;
  oy = minY >> 8;
  for (int32_t* q = points; q < w; q += 2) {
    q[0] -= ox * 256;
    q[1] -= oy * 256;
  }
  key.count = int(w - key.words);
  return true;
}

const CoverageRows* findCoverage(const CoverageKey& key) { return kept().find(key); }

bool seenCoverageBefore(const CoverageKey& key) {
  // The keys' hashes last seen, one a slot: a shape whose slot another took
  // in between is kept a sighting later, which costs only that sighting.
  static thread_local std::array<uint64_t, 4096> seen{};
  const uint64_t h = uint64_t(CoverageKeyHash{}(key)) | 1;  // 0: an empty slot
  uint64_t& slot = seen[size_t(h >> 52)];
  if (slot == h) return true;
  slot = h;
  return false;
}

const CoverageRows* keepCoverage(const CoverageKey& key, CoverageRows rows) {
  const size_t bytes = rows.bytes();
  if (bytes > kMaxEntryBytes) return nullptr;
  return &kept().insert(key, std::move(rows), bytes);
}

void CoverageRows::record(CoverageRaster& raster, int ox, int oy) {
  _rows.clear();
  _alpha.clear();
  const DevRect b = raster.bounds();
  _bounds = {b.x0 - ox, b.y0 - oy, b.x1 - ox, b.y1 - oy};
  raster.renderExact(b, [&](int y, int x0, const uint8_t* cov, int n, const CoverageRaster::Gap& gap) {
    Row r{y - oy, x0 - ox, n, gap.x0 - ox, gap.x1 - ox, uint32_t(_alpha.size()), gap.level};
    if (gap.x0 >= gap.x1) r.g0 = r.g1 = r.x0;
    const int g0 = r.g0 - r.x0, g1 = r.g1 - r.x0;
    _alpha.insert(_alpha.end(), cov, cov + g0);
    _alpha.insert(_alpha.end(), cov + g1, cov + n);
    _rows.push_back(r);
  });
}

}  // namespace engine::gfx::detail
