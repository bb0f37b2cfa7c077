/*
 * Checks that, once platform::boundAllocatorCache has run, picture-sized allocations stay in their
 * own mappings across repeated malloc and free. Also checks that
 * platform::environmentSetsMmapThreshold reports a threshold already set by either of two
 * environment strings.
 */
#include "platform/Memory.h"

#include "NamedCases.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>

namespace {

// A 720p picture as the decoders hold it (4:2:0).
constexpr std::size_t pictureBytes = 1280 * 720 * 3 / 2;

TEST(AllocatorCacheTest, PictureSizedBlocksStayMappedOnTheirOwnAfterOneIsFreed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
#endif
    platform::boundAllocatorCache();
    // Left alone, the allocator takes the first free of a mapped block as its new bound and
    // serves the next one from its pools, where it stays after it is freed.
    for (int round = 0; round < 3; ++round) {
        // mallinfo2's hblkhd is glibc's count of bytes held in separately mapped blocks, and each
        // round is judged against its own start.
        const std::size_t mappedBefore = mallinfo2().hblkhd;
        void* volatile block = std::malloc(pictureBytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, pictureBytes);
        // The test asks for at least this much, not exactly, because the mapping carries a header
        // and is rounded up, so 1,382,400 bytes map slightly more.
        EXPECT_GE(mallinfo2().hblkhd, mappedBefore + pictureBytes) << "round " << round;
        std::free(block);
        // Returning to the starting count means the freed block was unmapped rather than kept in a
        // pool, and rounds 1 and 2 show this still holds after the first free.
        EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "round " << round;
    }
}

struct TunablesCase {
    const char* name;
    const char* tunables;
    const char* legacy;
    bool setsThreshold;
};

class MmapThresholdEnvironmentTest : public testing::TestWithParam<TunablesCase> {};

TEST_P(MmapThresholdEnvironmentTest, TheUsersOwnBoundIsKept) {
    EXPECT_EQ(platform::environmentSetsMmapThreshold(GetParam().tunables, GetParam().legacy),
              GetParam().setsThreshold);
}

// An empty older-variable string still counts as set, but the tunable name counts only as the key
// of a colon-separated entry, not inside another entry's value.
INSTANTIATE_TEST_SUITE_P(
    Environments, MmapThresholdEnvironmentTest,
    testing::Values(
        TunablesCase{"Nothing", nullptr, nullptr, false},
        TunablesCase{"OlderVariable", nullptr, "65536", true},
        TunablesCase{"OlderVariableEmpty", nullptr, "", true},
        TunablesCase{"Tunable", "glibc.malloc.mmap_threshold=65536", nullptr, true},
        TunablesCase{
            "TunableAmongOthers",
            "glibc.malloc.arena_max=2:glibc.malloc.mmap_threshold=1:glibc.malloc.tcache_count=0",
            nullptr, true},
        TunablesCase{"OtherTunablesOnly", "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=1",
                     nullptr, false},
        TunablesCase{"NameInsideAValue", "glibc.x=glibc.malloc.mmap_threshold=1", nullptr, false},
        TunablesCase{"Empty", "", nullptr, false}),
    caseName);

} // namespace
