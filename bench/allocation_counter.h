// allocation_counter.h - the benchmarks' count of heap allocations: a
// program linked with allocation_counter.cpp counts every operator new, so a
// benchmark can show what a path allocates per frame.
#pragma once

namespace zephrane::bench {

// Allocations made by the whole program so far.
long AllocationsSoFar();

} // namespace zephrane::bench
