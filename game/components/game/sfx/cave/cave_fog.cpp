/*
 * Makes drifting fog over the light mesh, one colour per vertex. The layer's update moves the
 * clock; render calls rebuild, which blurs the mesh's light, asks the field for a density at each
 * vertex, thins it near the player and packs opacity and colour, then draws the mesh at half size.
 * A key made of all the inputs lets rebuild return early when nothing has changed. The density
 * exists twice, scalar and four lanes wide, and both must give the same values, so a change to one
 * formula, constant or order of operations has to be made in the other too.
 */
#include "components/game/sfx/cave/cave_fog.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/sfx/light_math.h"

namespace vorthune {

namespace {
// Inlined into the density, which calls it twice a vertex.
__attribute__((always_inline)) inline double smoothstepAt(double a, double b, double x) {
  // Needs a and b to differ, as b - a is the divisor. From 0.2 to 0.45, an x of 0.325 gives t =
  // 0.5 and a result of 0.5.
  const double t = clampFinite((x - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
}
}  // namespace

double CaveFogField::smoothstep(double a, double b, double x) { return smoothstepAt(a, b, x); }

namespace {
// A lattice corner's hash in unsigned 32-bit arithmetic (the products wrap
// as the 64-bit ones cut to 32 bits did), 0..65535.
inline uint32_t latticeBits(uint32_t n) {
  n &= 0x7FFFFFFFu;
  n = ((n ^ (n >> 13)) * 1274126177u) & 0x7FFFFFFFu;
  return (n ^ (n >> 16)) & 0xFFFFu;
}
constexpr uint32_t kStepI = 374761393u, kStepJ = 668265263u, kStepSeed = 1442695041u;
// Maps the hash's 0..65535 onto 0..1 with both ends included.
constexpr double kPerBit = 1.0 / 65535;

// std::floor of a value within 1e15 of 0, inline: on the baseline target
// std::floor is a library call, ten of them a vertex. Below 2^53 the cut to
// an integer is exact, so this is floor's very value.
__attribute__((always_inline)) inline double floorWithin(double v) {
  // The cut goes toward zero, so negative fractions need the step down: -1.5 is cut to -1, which
  // is greater, and becomes -2.
  const double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}

// Inlined into the density, which takes five a vertex.
__attribute__((always_inline)) inline double noiseAt(int64_t seed, double x, double y) {
  // This test must come before the integer casts, which are undefined for a NaN or a value out of
  // range. The 0 it returns reads as no fog when it comes from the mask.
  if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e15 || std::abs(y) > 1e15) return 0;
  const double fxi = floorWithin(x), fyi = floorWithin(y);
  const int64_t xi = int64_t(fxi), yi = int64_t(fyi);
  const double fx = x - fxi, fy = y - fyi;
  // The eased weights have zero slope at both ends of a cell, so no creases show along the lattice
  // lines.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  // The four corners share their terms: one step of i or j apart.
  const uint32_t n =
      uint32_t(uint64_t(xi)) * kStepI + uint32_t(uint64_t(yi)) * kStepJ + uint32_t(uint64_t(seed)) * kStepSeed;
  const double a = latticeBits(n) * kPerBit, b = latticeBits(n + kStepI) * kPerBit,
               c = latticeBits(n + kStepJ) * kPerBit, d = latticeBits(n + kStepI + kStepJ) * kPerBit;
  const double top = a + (b - a) * sx, bottom = c + (d - c) * sx;
  return top + (bottom - top) * sy;
}
}  // namespace

double CaveFogField::noise(int64_t seed, double x, double y) { return noiseAt(seed, x, y); }

// Coordinates are in tiles. A broad mask with cells of 34 tiles decides where fog lies at all;
// three finer layers, starting from cells of 9 tiles, shape it inside. Each layer moves with time
// in its own direction and at its own rate, so the pattern changes shape instead of merely
// sliding.
double CaveFogField::density(double x, double y, double t) {
  const double d = finiteOr(t, 0) * 0.25;
  const double mask = smoothstepAt(0.2, 0.45, noiseAt(101, (x + 0.4 * d) / 34, (y - 0.3 * d) / 34));
  // Leaving here saves the other four noise calls wherever the mask is empty.
  if (!(mask > 0)) return 0;
  const double ax = x / 9, ay = y / 9, c = d / 9;
  // Shifts the base layer sideways by up to 0.4 of a cell either way, which bends its outlines.
  const double warp = (noiseAt(7, 0.7 * ax - 0.5 * c, 0.7 * ay + 0.8 * c) - 0.5) * 0.8;
  const double base = noiseAt(0, ax + c + warp, ay + 0.35 * c);
  const double mid = noiseAt(31, 2.1 * ax - 1.6 * c, 2.1 * ay + c);
  const double fine = noiseAt(57, 4.3 * ax + 2.2 * c, 4.3 * ay - 1.4 * c);
  // The weights add up to 1, so the sum stays within 0..1. Below 0.35 there is no fog; from 0.5 up
  // the mask alone sets the density.
  return smoothstepAt(0.35, 0.5, 0.6 * base + 0.28 * mid + 0.12 * fine) * mask;
}

namespace {
// The noise four points at a time, lane for lane the scalar noise's value:
// the same operations in the same order, and no fused multiply-add (the
// target takes AVX2 alone), so every rounding is the scalar one.
__attribute__((target("avx2"), always_inline)) inline __m128i latticeBitsWide(__m128i n) {
  const __m128i low31 = _mm_set1_epi32(0x7FFFFFFF);
  n = _mm_and_si128(n, low31);
  // The 32-bit multiply keeps the low half of each product, which matches the wrap of the scalar's
  // unsigned arithmetic.
  n = _mm_and_si128(_mm_mullo_epi32(_mm_xor_si128(n, _mm_srli_epi32(n, 13)), _mm_set1_epi32(1274126177)), low31);
  return _mm_and_si128(_mm_xor_si128(n, _mm_srli_epi32(n, 16)), _mm_set1_epi32(0xFFFF));
}

// The low 32 bits of four whole numbers below 2^51: added to 1.5 x 2^52
// (exactly), a number's two's complement sits in the mantissa's low bits.
__attribute__((target("avx2"), always_inline)) inline __m128i low32Wide(__m256d whole) {
  const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(whole, _mm256_set1_pd(6755399441055744.0)));
  // Gathers the low 32-bit half of each of the four doubles into one 128-bit register.
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(bits, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

__attribute__((target("avx2"), always_inline)) inline __m256d cornerWide(__m128i n) {
  // The signed conversion is exact here because the hash never exceeds 65535.
  return _mm256_mul_pd(_mm256_cvtepi32_pd(latticeBitsWide(n)), _mm256_set1_pd(kPerBit));
}

__attribute__((target("avx2"), always_inline)) inline __m256d easeWide(__m256d f) {
  return _mm256_mul_pd(_mm256_mul_pd(f, f), _mm256_sub_pd(_mm256_set1_pd(3), _mm256_mul_pd(_mm256_set1_pd(2), f)));
}

__attribute__((target("avx2"), always_inline)) inline __m256d noiseWide(int64_t seed, __m256d x, __m256d y) {
  // |v| <= 1e15 is false for a non-number and the infinities, as the scalar test.
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)), limit = _mm256_set1_pd(1e15);
  const __m256d inRange = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(x, magnitude), limit, _CMP_LE_OQ),
                                        _mm256_cmp_pd(_mm256_and_pd(y, magnitude), limit, _CMP_LE_OQ));
  // + 0 turns floor's -0 into the scalar floor's +0.
  const __m256d zero = _mm256_setzero_pd();
  const __m256d fxi = _mm256_add_pd(_mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), zero);
  const __m256d fyi = _mm256_add_pd(_mm256_round_pd(y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), zero);
  const __m256d sx = easeWide(_mm256_sub_pd(x, fxi)), sy = easeWide(_mm256_sub_pd(y, fyi));
  // A lane beyond the limit gets a meaningless corner number here. That does no harm, as the range
  // mask clears its result at the end.
  const __m128i n = _mm_add_epi32(
      _mm_add_epi32(_mm_mullo_epi32(low32Wide(fxi), _mm_set1_epi32(int(kStepI))),
                    _mm_mullo_epi32(low32Wide(fyi), _mm_set1_epi32(int(kStepJ)))),
      _mm_set1_epi32(int(uint32_t(uint64_t(seed)) * kStepSeed)));
  const __m256d a = cornerWide(n), b = cornerWide(_mm_add_epi32(n, _mm_set1_epi32(int(kStepI))));
  const __m256d c = cornerWide(_mm_add_epi32(n, _mm_set1_epi32(int(kStepJ))));
  const __m256d d = cornerWide(_mm_add_epi32(n, _mm_set1_epi32(int(kStepI + kStepJ))));
  const __m256d top = _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), sx));
  const __m256d bottom = _mm256_add_pd(c, _mm256_mul_pd(_mm256_sub_pd(d, c), sx));
  // Clearing the lanes that are out of range gives the 0 the scalar noise returns early.
  return _mm256_and_pd(_mm256_add_pd(top, _mm256_mul_pd(_mm256_sub_pd(bottom, top), sy)), inRange);
}

__attribute__((target("avx2"), always_inline)) inline __m256d at(double v) { return _mm256_set1_pd(v); }

// max then min: a non-number gives `lo` as clampFinite does.
__attribute__((target("avx2"), always_inline)) inline __m256d smoothstepWide(double a, double b, __m256d x) {
  const __m256d t = _mm256_div_pd(_mm256_sub_pd(x, _mm256_set1_pd(a)), _mm256_set1_pd(b - a));
  // The order of the arguments matters: _mm256_max_pd returns its second operand when either is a
  // NaN, so t has to come first and zero second.
  const __m256d u = _mm256_min_pd(_mm256_max_pd(t, _mm256_setzero_pd()), _mm256_set1_pd(1));
  return _mm256_mul_pd(_mm256_mul_pd(u, u), _mm256_sub_pd(_mm256_set1_pd(3), _mm256_mul_pd(_mm256_set1_pd(2), u)));
}

// Must run only on a processor with AVX2; densities checks that before calling. The arrays need no
// alignment, since the loads and stores are the unaligned kind.
__attribute__((target("avx2"))) void densitiesWide(const double* xs, const double* ys, size_t n, double t, double* out) {
  const double d = finiteOr(t, 0) * 0.25, c = d / 9;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x = _mm256_loadu_pd(xs + i), y = _mm256_loadu_pd(ys + i);
    const __m256d mask = smoothstepWide(0.2, 0.45, noiseWide(101, _mm256_div_pd(_mm256_add_pd(x, at(0.4 * d)), at(34)),
                                                             _mm256_div_pd(_mm256_sub_pd(y, at(0.3 * d)), at(34))));
    // Marks the lanes with fog. The scalar code leaves early for a single point, but here the
    // group is skipped only when all four are empty; otherwise the empty lanes are computed too
    // and cleared to 0 at the store.
    const __m256d some = _mm256_cmp_pd(mask, _mm256_setzero_pd(), _CMP_GT_OQ);
    if (_mm256_movemask_pd(some) == 0) {  // no fog over any of the four
      _mm256_storeu_pd(out + i, _mm256_setzero_pd());
      continue;
    }
    const __m256d ax = _mm256_div_pd(x, at(9)), ay = _mm256_div_pd(y, at(9));
    const __m256d warp = _mm256_mul_pd(
        _mm256_sub_pd(noiseWide(7, _mm256_sub_pd(_mm256_mul_pd(at(0.7), ax), at(0.5 * c)),
                                _mm256_add_pd(_mm256_mul_pd(at(0.7), ay), at(0.8 * c))),
                      at(0.5)),
        at(0.8));
    const __m256d base = noiseWide(0, _mm256_add_pd(_mm256_add_pd(ax, at(c)), warp), _mm256_add_pd(ay, at(0.35 * c)));
    const __m256d mid = noiseWide(31, _mm256_sub_pd(_mm256_mul_pd(at(2.1), ax), at(1.6 * c)),
                                  _mm256_add_pd(_mm256_mul_pd(at(2.1), ay), at(c)));
    const __m256d fine = noiseWide(57, _mm256_add_pd(_mm256_mul_pd(at(4.3), ax), at(2.2 * c)),
                                   _mm256_sub_pd(_mm256_mul_pd(at(4.3), ay), at(1.4 * c)));
    const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(at(0.6), base), _mm256_mul_pd(at(0.28), mid)),
                                      _mm256_mul_pd(at(0.12), fine));
    _mm256_storeu_pd(out + i, _mm256_and_pd(_mm256_mul_pd(smoothstepWide(0.35, 0.5, sum), mask), some));
  }
  // The last one to three points, too few for a full group, go through the scalar density.
  for (; i < n; ++i) out[i] = CaveFogField::density(xs[i], ys[i], t);
}
}  // namespace

void CaveFogField::densities(const double* xs, const double* ys, size_t n, double t, double* out, Path path) {
  // The processor is asked once and the answer kept. Path::scalar forces the plain loop; any other
  // path takes the wide one only where AVX2 exists, so asking for it elsewhere still gives a
  // correct result.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (path != Path::scalar && wide) return densitiesWide(xs, ys, n, t, out);
  for (size_t i = 0; i < n; ++i) out[i] = density(xs[i], ys[i], t);
}

bool CaveFogField::hasWidePath() { return __builtin_cpu_supports("avx2"); }

double CaveFogField::playerClear(double distance, double reach) {
  // Leaves 35 percent of the fog within reach and all of it from 3.5 times the reach. With a reach
  // of 4 tiles that is 0.35 up to 4 tiles, 0.675 at 9 and 1 from 14.
  return smoothstep(reach, 3.5 * reach, distance) * 0.65 + 0.35;
}

// In a cave the fog needs nothing more than working lighting; outdoors it also needs at least one
// hunting ground to lie over.
bool CaveFogLayer::isActive() const {
  if (!_scene->caveFogShown()) return false;
  if (!_lighting.active() || _lighting.watchdog.level <= 0) return false;
  if (_lighting.inCave()) return true;
  return _lighting.outdoors() && !_scene->huntingGrounds().empty();
}

double CaveFogLayer::playerLightReach() const {
  const auto light = _scene->playerLight();
  if (!light) return 0.01;
  const double r = light->radius;
  if (std::isnan(r)) return 0.01;  // a non-number radius reaches nothing
  // A reach of 0 would make rebuild and playerClear divide by zero, so 0.01 stands in for no
  // light. A radius of 64 gives 16, and the cap holds the reach to 1024.
  return r > 0 ? std::min(r, 4096.0) / 4 : 0.01;
}

void CaveFogLayer::update(double dt) {
  // The clock stands still while the fog is hidden, and one step adds at most a second, so a long
  // pause doesn't make the fog jump.
  if (isActive()) time += clampFinite(dt, 0, 1);
}

void CaveFogLayer::rebuild() {
  const LightGrid* grid = _lighting.grid();
  const LightMesh& mesh = _lighting.mesh();
  const int W = grid ? grid->width() : 0, H = grid ? grid->height() : 0;
  // A grid of W by H cells has one more vertex than cells in each direction.
  const size_t V = size_t(W + 1) * size_t(H + 1);
  // The loops below index two floats of position and three of light for each vertex, so a shorter
  // mesh must stop here. Zero cells make render draw nothing, and dropping the key forces a full
  // rebuild once the mesh is usable again.
  if (!isActive() || !grid || mesh.cells <= 0 || mesh.positions.size() < 2 * V || mesh.vertexLight.size() < 3 * V) {
    _fogCells = 0;
    _keyValid = false;
    return;
  }
  const engine::gfx::Offset pos = _scene->player();
  // Adds half a 16-pixel tile in each direction, so distances are measured from the middle of the
  // player's tile.
  const double px0 = pos.x + 8, py0 = pos.y + 8;
  const double reach = playerLightReach();
  const auto light = _scene->playerLight();
  const double glow = light ? clampFinite(light->intensity, 0, 4) : 0;
  const bool cave = _lighting.inCave();
  static const std::vector<engine::e2d::Vector2> kNoGrounds;
  const std::vector<engine::e2d::Vector2>& grounds = cave ? kNoGrounds : _scene->huntingGrounds();
  const double sky = cave ? 0 : clamp01(_scene->daylight()) * 0.8;
  // The fog drifts on the stepped clock of the view's washes: each step
  // changes the mesh over the whole view, and a still view between steps
  // draws nothing new.
  constexpr double kSteps = EnhancedLightState::kAtmosphereSteps;
  const double at = std::floor(time * kSteps) / kSteps;
  // A NaN among them never equals itself: the colours are worked out again.
  _nextKey.assign({double(W), double(H), double(mesh.cells), px0, py0, reach, glow, cave ? 1.0 : 0.0, sky, at});
  // The grounds go last, as their number varies; one added or removed changes the key's length and
  // so its equality.
  for (const auto& g : grounds) _nextKey.insert(_nextKey.end(), {g.x, g.y});
  const auto sameAs = [](const std::vector<float>& kept, const std::vector<float>& now, size_t n) {
    return kept.size() == n && std::equal(kept.begin(), kept.end(), now.begin());
  };
  if (_keyValid && _nextKey == _key && sameAs(_keyPositions, mesh.positions, 2 * V) &&
      sameAs(_keyLight, mesh.vertexLight, 3 * V))
    return;
  // Swapping leaves the old key's storage for the next frame to fill, so a steady key size
  // allocates nothing.
  _key.swap(_nextKey);
  _keyPositions.assign(mesh.positions.begin(), mesh.positions.begin() + std::ptrdiff_t(2 * V));
  _keyLight.assign(mesh.vertexLight.begin(), mesh.vertexLight.begin() + std::ptrdiff_t(3 * V));
  _keyValid = true;
  // render hands this count to the half-size image as its key, so it has to change whenever the
  // colours may have changed.
  ++_rebuilds;
  if (_fogColors.size() != V) _fogColors.assign(V, 0);
  _scatterA.assign(mesh.vertexLight.begin(), mesh.vertexLight.begin() + std::ptrdiff_t(3 * V));
  _scatterB.resize(3 * V);
  const int cols = W + 1, rows = H + 1;
  // Each pass blurs along the rows from A into B, then along the columns back into A, so A holds
  // the result after every pass. The weights 1, 2, 1 over 4 leave even light unchanged; a lone lit
  // vertex keeps a quarter of its light per pass. Three passes carry light up to three vertices
  // away.
  for (int pass = 0; pass < 3; ++pass) {
    for (int k = 0; k < rows; ++k)
      for (int l = 0; l < cols; ++l)
        for (int ch = 0; ch < 3; ++ch) {
          // Clamping repeats the edge vertex, so the border of the view isn't darkened by missing
          // neighbours.
          auto at = [&](int x) { return _scatterA[size_t(3 * (std::clamp(x, 0, cols - 1) + cols * k) + ch)]; };
          _scatterB[size_t(3 * (l + cols * k) + ch)] = (at(l - 1) + 2 * at(l) + at(l + 1)) / 4;
        }
    for (int k = 0; k < rows; ++k)
      for (int l = 0; l < cols; ++l)
        for (int ch = 0; ch < 3; ++ch) {
          auto at = [&](int y) { return _scatterB[size_t(3 * (l + cols * std::clamp(y, 0, rows - 1)) + ch)]; };
          _scatterA[size_t(3 * (l + cols * k) + ch)] = (at(k - 1) + 2 * at(k) + at(k + 1)) / 4;
        }
  }
  _fieldX.resize(V);
  _fieldY.resize(V);
  _density.resize(V);
  // The mesh is in pixels and the field in tiles, hence the division by 16.
  for (size_t i = 0; i < V; ++i)
    _fieldX[i] = mesh.positions[2 * i] / 16.0, _fieldY[i] = mesh.positions[2 * i + 1] / 16.0;
  CaveFogField::densities(_fieldX.data(), _fieldY.data(), V, at, _density.data());
  for (size_t i = 0; i < V; ++i) {
    const double px = mesh.positions[2 * i], py = mesh.positions[2 * i + 1];
    const double dist = std::hypot(px - px0, py - py0) / 16;
    double h = _density[i] * 0.98 * CaveFogField::playerClear(dist, reach);
    if (!cave && h > 0) {
      double best = 0;
      // Only the nearest ground counts: full strength within 14 tiles of its centre, none beyond
      // 24, and 0.4 on top of that. At 19 tiles the fog keeps 0.5 x 0.4 = 0.2 of its opacity.
      for (const auto& g : grounds)
        best = std::max(best, 1 - CaveFogField::smoothstep(14, 24, std::hypot(px - (g.x + 0.5) * 16, py - (g.y + 0.5) * 16) / 16));
      h *= 0.4 * best;
    }
    const uint32_t opacity = byteOf(h * 255);
    const double r = _scatterA[3 * i], g = _scatterA[3 * i + 1], b = _scatterA[3 * i + 2];
    const double m = std::max({r, g, b});
    double R = 0, G = 0, B = 0;
    // The threshold keeps the divisions by m away from zero; darker vertices get no colour from
    // the mesh light.
    if (m > 0.002) {
      // Dividing by the brightest channel leaves the light's hue, which is mixed into a grey-blue
      // base by up to 75 percent and then scaled by brightness. Pure red light at 0.25 gives k = 1
      // and v = 0.6, so R is about 138, G 24 and B 26.
      const double k = clamp01(4 * m), v = clamp01(2.4 * m);
      R = ((255 * r / m - 154) * 0.75 * k + 154) * v;
      G = ((255 * g / m - 163) * 0.75 * k + 163) * v;
      B = ((255 * b / m - 174) * 0.75 * k + 174) * v;
    }
    if (sky > 0) R += 154 * sky, G += 163 * sky, B += 174 * sky;
    // The player's light adds the same base colour, falling with the square of the remaining
    // distance: halfway to 4.5 times the reach, a quarter is left. Beyond that the test must stop
    // it, or the square would grow again.
    if (dist < 4.5 * reach) {
      const double f = glow * 0.75 * std::pow(1 - dist / (4.5 * reach), 2);
      R += 154 * f, G += 163 * f, B += 174 * f;
    }
    // Opacity takes the top byte, then red, green and blue, which have not been multiplied by the
    // opacity.
    _fogColors[i] = (opacity << 24) | (byteOf(R) << 16) | (byteOf(G) << 8) | byteOf(B);
  }
  _fogCells = W * H;
}

void CaveFogLayer::render(engine::gfx::Canvas& canvas) {
  // The rebuild has to come first: it sets both the cell count tested next and the key used for
  // the half-size image.
  rebuild();
  if (_fogCells <= 0) return;
  const LightMesh& mesh = _lighting.mesh();
  _vertices.positions = mesh.positions;
  _vertices.colors = _fogColors;
  _vertices.indices = mesh.indices;
  // Fog is soft: drawn at half resolution, laid over the scene doubled.
  // While its colours stay (between the clock's steps, the lights still)
  // the half image is the last frame's.
  if (engine::gfx::Canvas* fog = _half.beginKeyed(canvas, _lighting.view(), uint64_t(_rebuilds))) {
    // A kept image already holds these colours, so the mesh is not drawn again, but end is still
    // called to finish what beginKeyed started.
    if (!_half.kept()) fog->drawVertices(_vertices, engine::gfx::BlendMode::dst, engine::gfx::Paint{});
    _half.end(canvas);
  }
}

}  // namespace vorthune
