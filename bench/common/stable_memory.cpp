// Linked into every benchmark binary. glibc hands freed memory at the top of
// the heap back to the kernel and serves large blocks by mmap; a benchmark
// that runs after another then pays page faults for memory the first one
// freed, and floor generation and map parsing read 5 to 15 times slower
// depending on what ran before them. Keep the heap: no trimming, no mmap
// below 256 MiB, so a figure does not depend on the benchmarks before it.
#include <malloc.h>

namespace {

struct StableHeap {
  StableHeap() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
  }
};
const StableHeap kStableHeap;

}  // namespace
