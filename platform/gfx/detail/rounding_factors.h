#pragma once
// x·f/255 rounded (mul255) as one rounding multiply of 16-bit lanes: for
// every x in 0..255, (x·K + 2^14) >> 15 with K = roundingFactors()[f], the
// very value _mm_mulhrs_epi16 gives.
#include <array>
#include <cstdint>

namespace engine::gfx::detail {

const std::array<uint16_t, 256>& roundingFactors();

}  // namespace engine::gfx::detail
