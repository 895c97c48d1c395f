// Every chat line is masked once in the simulation and every name is checked
// on creation and login: the word filter must stay cheap for its worst
// inputs, 255 units of single letters (every one a token, and one long run
// of spaced letters) and of near misses that reach every candidate.
#include <benchmark/benchmark.h>

#include <string>

#include "sim/social/content_filter.h"

namespace {

using namespace vorthune;

// The adversarial texts: spaced single letters, long look-alike tokens that
// collapse to nothing listed, and short near misses.
std::string adversarial(int64_t kind) {
  std::string out;
  while (out.size() < 255) {
    switch (kind) {
      case 0: out += "a "; break;
      case 1: out += "$$$5555@@@@4444000"; out += ' '; break;
      default: out += "bleh "; break;
    }
  }
  out.resize(255);
  return out;
}

void BM_ContentFilter(benchmark::State& state) {
  const ContentFilter& filter = ContentFilter::shared();
  const std::string text = adversarial(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(filter.mask(text));
}
BENCHMARK(BM_ContentFilter)->DenseRange(0, 2)->ArgName("text");

void BM_ContentFilterName(benchmark::State& state) {
  const ContentFilter& filter = ContentFilter::shared();
  const std::string name = "Xx.Gl4d.Ia.T0r.Xx";
  for (auto _ : state) benchmark::DoNotOptimize(filter.nameAllowed(name));
}
BENCHMARK(BM_ContentFilterName);

}  // namespace
