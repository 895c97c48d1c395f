#pragma once
// The test build (no NDEBUG) runs every benchmark once to see it work, never
// to measure: a case held to a fixed count, a minimum time or repetitions
// for its figures keeps to the library's shortest run there.
#include <cstdint>

namespace bench_once {
#ifdef NDEBUG
constexpr bool kOnceRun = false;
#else
constexpr bool kOnceRun = true;
#endif
// The measured count of iterations, or one.
constexpr int64_t iterations(int64_t measured) { return kOnceRun ? 1 : measured; }
// The measured minimum time in seconds, or the shortest the library allows.
constexpr double minTime(double measured) { return kOnceRun ? 0.000001 : measured; }
// The frames a case draws per iteration (600, 120), or 20 in the once-run: a
// sanitized frame of a whole scene costs about a tenth of a second, and
// the once-run only needs each case's frame to run.
constexpr int frames(int measured) { return kOnceRun ? (measured < 20 ? measured : 20) : measured; }
// The measured repetitions, or one.
constexpr int repetitions(int measured) { return kOnceRun ? 1 : measured; }
}  // namespace bench_once
