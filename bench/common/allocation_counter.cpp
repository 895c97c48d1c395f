// Counts every allocation of the client benchmarks, so that a frame can
// report how many it made. Kept in its own file: replaced operators that
// the compiler can see inlined into their callers draw false warnings.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocation_counter_detail {
std::atomic<int64_t> gAllocations{0};
}  // namespace allocation_counter_detail

int64_t benchAllocationCount() { return allocation_counter_detail::gAllocations.load(std::memory_order_relaxed); }

void* operator new(size_t n) {
  allocation_counter_detail::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The nothrow forms too (stable_sort's buffer takes them): a sanitizer's own
// would pair its allocation with the free above as a mismatch.
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  allocation_counter_detail::gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
