#include "core/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vorthune::large_pages_detail {

namespace {
constexpr size_t kLargePage = size_t(2) << 20;

size_t roundedUp(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }
}  // namespace

void* allocate(size_t bytes) {
  const size_t size = roundedUp(bytes);
  if (size < bytes || size > SIZE_MAX - kLargePage) throw std::bad_alloc();
  // Mapped a page longer and cut to the aligned block inside, so that every
  // large page of the block lies wholly in it.
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = aligned + size, end = start + size + kLargePage;
  if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
  void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  // Only a hint: where large pages are off or run out, the block is plain.
  madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void release(void* p, size_t bytes) noexcept {
  if (p) munmap(p, roundedUp(bytes));
}

}  // namespace vorthune::large_pages_detail
