#pragma once

// How the C library's allocator keeps memory the program has freed.

namespace platform {

// Large blocks (decoded pictures, the decoders' buffers) are mapped and unmapped on their
// own instead of being carved out of the allocator's per-thread pools. Left alone, the
// allocator raises that bound to the largest block freed so far, after which every
// picture-sized block of every decoder thread stays cached in the pools: each file played
// leaves some behind, and a walk through a folder of clips grows without end. Called first
// thing in main, while the process has one thread. A bound the user set for the C library
// in the environment is kept.
void boundAllocatorCache();

// Whether the environment sets the allocator's mapping bound: the tunable in GLIBC_TUNABLES
// or the older MALLOC_MMAP_THRESHOLD_. Either may be null.
bool environmentSetsMmapThreshold(const char* tunables, const char* legacy);

// The bound boundAllocatorCache sets, in bytes.
constexpr int mmapThresholdBytes = 256 * 1024;

} // namespace platform
