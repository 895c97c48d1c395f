// The vectorised colour matrix against the rule worked out in double
// precision, on random premultiplied pixels (opaque rows, translucent rows,
// transparent pixels) and random matrices with and without an alpha row.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/detail/pixels.h"

namespace color_filter_detail {

using namespace engine::gfx;

uint32_t channelOf(double v) { return uint32_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// Straight colour (rounded), the matrix, then premultiplied by the new alpha.
uint32_t reference(uint32_t p, const std::array<float, 20>& m) {
  const double a = p >> 24;
  auto straight = [&](uint32_t c) { return a > 0 ? double(channelOf(c * 255.0 / a)) : 0.0; };
  const double v[4] = {straight((p >> 16) & 255), straight((p >> 8) & 255), straight(p & 255), a};
  uint32_t out[4];
  for (int i = 0; i < 4; ++i)
    out[i] = channelOf(m[i * 5] * v[0] + m[i * 5 + 1] * v[1] + m[i * 5 + 2] * v[2] + m[i * 5 + 3] * v[3] + m[i * 5 + 4]);
  const bool alphaKept = m[15] == 0 && m[16] == 0 && m[17] == 0 && m[18] == 1 && m[19] == 0;
  const uint32_t na = alphaKept ? p >> 24 : out[3];
  auto pre = [&](uint32_t c) { return channelOf(c * double(na) / 255.0); };
  return (na << 24) | (pre(out[0]) << 16) | (pre(out[1]) << 8) | pre(out[2]);
}

int worstChannelGap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return worst;
}


TEST(ColorMatrixFilter, MatchesTheRuleWithinOneStep) {
  uint32_t seed = 42;
  auto rnd = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
  auto coef = [&](float lo, float hi) { return lo + (hi - lo) * float(rnd() % 10000) / 10000.0f; };
  for (int round = 0; round < 60; ++round) {
    std::array<float, 20> m{};
    for (int i = 0; i < 20; ++i) m[i] = i % 5 == 4 ? coef(-40, 40) : coef(-1.5f, 1.5f);
    if (round % 2 == 0) {  // alpha kept: the common grade
      m[15] = m[16] = m[17] = m[19] = 0;
      m[18] = 1;
    }
    // 37 x 6: odd widths leave a tail after the vector lanes; rows 0-2 opaque.
    const int w = 37, h = 6;
    std::vector<uint32_t> px(size_t(w * h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t a = y < 3 ? 255 : (x % 5 == 0 ? 0 : rnd() % 256);
        auto c = [&] { return a ? (rnd() % 256) * a / 255 : 0; };
        px[size_t(y * w + x)] = (a << 24) | (c() << 16) | (c() << 8) | c();
      }
    const std::vector<uint32_t> in = px;
    engine::gfx::detail::applyColorFilter(px.data(), w, h, w, ColorFilter::matrix(m));
    for (size_t i = 0; i < px.size(); ++i) {
      const int gap = worstChannelGap(px[i], reference(in[i], m));
      // Opaque pixels differ from the rule only where float and double round
      // a half apart; translucent ones may also round their straight colour.
      ASSERT_LE(gap, in[i] >> 24 == 255 ? 1 : 2) << "round " << round << " pixel " << i << std::hex << " in " << in[i]
                                                 << " got " << px[i] << " want " << reference(in[i], m);
    }
  }
}

// A bright pass (each channel scaled by itself, less an offset) over an
// opaque row with nothing above it writes the row black without the sums:
// every row must come out as the sums leave it, pixel for pixel, with
// values either side of each channel's threshold, one lit pixel anywhere
// in the row, and under one matrix after another (the thresholds are kept
// for the last matrix).
TEST(ColorMatrixFilter, ABrightPassOverDarkRowsMatchesTheSums) {
  uint32_t seed = 7;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  struct Pass {
    float gain, threshold;
  } passes[] = {{2.0f, 0.8f}, {1.6f, 0.62f}, {8.5f, 0.95f}, {1.0f, 0.05f}, {0.97f, 0.5f}, {2.0f, 0.8f}};
  for (const Pass& pass : passes) {
    std::array<float, 20> m{};
    for (int c = 0; c < 3; ++c) {
      m[size_t(6 * c)] = pass.gain;
      m[size_t(5 * c + 4)] = -pass.threshold * pass.gain * 255;
    }
    m[18] = 1;
    // The least value the pass takes above nothing.
    int edge = 0;
    while (edge < 255 && int32_t(m[0] * float(edge) + m[4] + 0.5f) <= 0) ++edge;
    for (const int width : {1, 7, 64, 203}) {
      for (const int litAt : {-1, 0, width / 2, width - 1}) {
        std::vector<uint32_t> row(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
          // Below the threshold, often just below it.
          auto channel = [&] {
            const uint32_t below = uint32_t(std::max(0, edge - 1));
            return rnd() % 2 ? below - std::min(below, rnd() % 3) : rnd() % (below + 1);
          };
          row[size_t(x)] = 0xFF000000u | channel() << 16 | channel() << 8 | channel();
        }
        // At the threshold itself.
        if (litAt >= 0) row[size_t(litAt)] = 0xFF000000u | uint32_t(edge) << (8 * (litAt % 3));
        std::vector<uint32_t> viaRow(row.size()), viaRows = row;
        ASSERT_TRUE(
            engine::gfx::detail::colorFilterOpaqueRowInto(row.data(), viaRow.data(), width, ColorFilter::matrix(m)));
        engine::gfx::detail::applyColorFilter(viaRows.data(), width, 1, width, ColorFilter::matrix(m));
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(viaRow[size_t(x)], viaRows[size_t(x)])
              << "gain " << pass.gain << " width " << width << " lit at " << litAt << " pixel " << x << std::hex
              << " in " << row[size_t(x)];
      }
    }
  }
}

// The block sums of a bright pass take an opaque row's channels in whole
// steps a byte (each channel's curve read off the filter's own results):
// every block must be what averaging the rows the filter leaves gives, for
// the grades' passes and per-channel ones, rows opaque and translucent,
// block sizes that leave a part block at either edge, and filters the
// steps cannot take (a mixing grade, a pass that gives nothing).
TEST(ColorMatrixFilter, ABrightPassSummedInBlocksGivesTheBlocksOfTheFilteredRows) {
  uint32_t seed = 11;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const auto pass = [](std::array<float, 3> gain, std::array<float, 3> threshold) {
    std::array<float, 20> m{};
    for (int c = 0; c < 3; ++c) {
      m[size_t(6 * c)] = gain[size_t(c)];
      m[size_t(5 * c + 4)] = -threshold[size_t(c)] * gain[size_t(c)] * 255;
    }
    m[18] = 1;
    return m;
  };
  // Whether the steps must take it: the surface's pass must, a grade that
  // mixes the channels must not; the others may take the float rows.
  enum class Steps { must, either, mustNot };
  struct Filter {
    std::array<float, 20> m;
    Steps steps;
  };
  const Filter filters[] = {
      {pass({2, 2, 2}, {0.8f, 0.8f, 0.8f}), Steps::must},  // the surface's grade
      {pass({1.7f, 1.7f, 1.7f}, {0.5f, 0.5f, 0.5f}), Steps::either},
      {pass({1.979f, 1.979f, 1.979f}, {0.52f, 0.52f, 0.52f}), Steps::either},
      {pass({20, 20, 20}, {0.95f, 0.95f, 0.95f}), Steps::either},
      {pass({0.3f, 1.1f, 3.7f}, {0.1f, 0.6f, 0.9f}), Steps::either},
      {pass({1, 2, 4}, {0.5f, 0.75f, 0.875f}), Steps::must},
      {{1, 0, 0, 0, -300, 0, 1, 0, 0, -300, 0, 0, 1, 0, -300, 0, 0, 0, 1, 0}, Steps::must},  // nothing passes
      {{1.1f, 0.1f, 0, 0, 6, 0.05f, 0.9f, 0.05f, 0, -4, 0, 0.2f, 0.8f, 0, 3, 0, 0, 0, 1, 0}, Steps::mustNot},
  };
  for (const Filter& f : filters) {
    const ColorFilter filter = ColorFilter::matrix(f.m);
    if (f.steps != Steps::either) {
      EXPECT_EQ(detail::summedInSteps(filter), f.steps == Steps::must) << f.m[0] << " " << f.m[4];
    }
    for (const int factor : {1, 2, 3, 6}) {
      const int w = 41, h = 13;
      std::vector<uint32_t> px(size_t(w * h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Row 5 translucent; the rest opaque, with every byte value somewhere.
          const uint32_t a = y == 5 ? rnd() % 256 : 255;
          auto c = [&] { return y == 5 ? (rnd() % 256) * a / 255 : (rnd() + uint32_t(x * 7 + y)) % 256; };
          px[size_t(y * w + x)] = (a << 24) | (c() << 16) | (c() << 8) | c();
        }
      std::vector<uint32_t> filtered = px;
      detail::applyColorFilter(filtered.data(), w, h, w, filter);
      const int dw = (w + factor - 1) / factor, dh = (h + factor - 1) / factor;
      std::vector<uint32_t> got(size_t(dw * dh)), want(size_t(dw * dh));
      detail::downsample(px.data(), w, h, w, factor, got.data(), dw, &filter);
      detail::downsample(filtered.data(), w, h, w, factor, want.data(), dw);
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "factor " << factor << " block " << i << " gain " << f.m[0] << std::hex << " got "
                                   << got[i] << " want " << want[i];
    }
  }
}

}  // namespace color_filter_detail
