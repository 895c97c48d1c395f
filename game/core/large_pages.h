#pragma once
// An allocator for the few tables a shard's step walks whole every tick (the
// monster records: 10,000 of them span some 12 MiB). On small pages such a
// walk misses the address cache on nearly every record, and the misses grow
// faster than the table; a block this large is mapped on its own, aligned
// to the large page, and the kernel asked to back it with large pages.
// Smaller blocks, and every block where the kernel declines, are plain
// memory: the hint only changes speed.
#include <cstddef>
#include <new>

namespace vorthune {

namespace large_pages_detail {
// Blocks from this size on are mapped on their own.
inline constexpr size_t kMappedFrom = size_t(4) << 20;
void* allocate(size_t bytes);
void release(void* p, size_t bytes) noexcept;
}  // namespace large_pages_detail

template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < large_pages_detail::kMappedFrom)
      return static_cast<T*>(::operator new(bytes, std::align_val_t(alignof(T))));
    return static_cast<T*>(large_pages_detail::allocate(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < large_pages_detail::kMappedFrom) ::operator delete(p, std::align_val_t(alignof(T)));
    else large_pages_detail::release(p, bytes);
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace vorthune
