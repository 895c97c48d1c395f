#pragma once
// Heap allocations made so far by this benchmark binary (the counting
// operator new lives in world_combat_bench.cpp).
#include <cstdint>

int64_t benchAllocationCount();
