#pragma once
// Heap allocations made so far by this benchmark binary; every binary links
// the counting operators of allocation_counter.cpp.
#include <cstdint>

int64_t benchAllocationCount();
