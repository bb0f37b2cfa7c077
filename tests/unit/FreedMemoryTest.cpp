#include "platform/FreedMemory.h"

#include "Waiting.h"

#include <QResizeEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ownAllocator = true;
#else
constexpr bool ownAllocator = false;
#endif

// The allocator's pools: malloc_info writes one <heap> per pool.
int allocatorPools() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int pools = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++pools;
    std::free(text);
    return pools;
}

long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Threads that each allocate and free, at once, as the engine's decoder threads do.
void allocateOnThreads(int threads) {
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([] {
            for (int n = 0; n < 64; ++n) {
                void* block = std::malloc(64 * 1024);
                std::memset(block, n, 64 * 1024);
                std::free(block);
            }
        });
    for (std::thread& t : running)
        t.join();
}

TEST(FreedMemoryTest, ThreadsStartedAfterTheCallShareOnePool) {
    if (ownAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has pools of its own";
    // A process of its own: threads earlier in this one have made pools already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int before = allocatorPools();
            platform::shareOneAllocatorPool();
            allocateOnThreads(4);
            std::_Exit(allocatorPools() == before ? 0 : 10 + allocatorPools());
        },
        testing::ExitedWithCode(0), "");
    // Without the call, each thread would have had a pool of its own.
    EXPECT_EXIT(
        {
            const int before = allocatorPools();
            allocateOnThreads(4);
            std::_Exit(allocatorPools() > before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FreedMemoryTest, ABoundTheUserSetIsKept) {
    if (ownAllocator)
        GTEST_SKIP() << "the sanitizer's allocator has pools of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The C library reads these when the process starts: the death test's process is new.
    const struct {
        const char* name;
        const char* value;
    } bounds[] = {
        {"MALLOC_ARENA_MAX", "8"},
        {"GLIBC_TUNABLES", "glibc.malloc.arena_max=8"},
    };
    for (const auto& bound : bounds) {
        SCOPED_TRACE(bound.name);
        ::setenv(bound.name, bound.value, 1);
        EXPECT_EXIT(
            {
                const int before = allocatorPools();
                platform::shareOneAllocatorPool();
                allocateOnThreads(4);
                std::_Exit(allocatorPools() > before ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        ::unsetenv(bound.name);
    }
}

TEST(FreedMemoryTest, FreedBlocksHeldInPlaceAreGivenBack) {
    if (ownAllocator)
        GTEST_SKIP() << "the sanitizer's allocator gives memory back by its own rules";
    // 48 MiB of blocks under the size the allocator maps on its own, written to, then freed
    // but for the last, which keeps them from the end of the pool where a free gives back.
    constexpr int count = 768;
    constexpr size_t size = 64 * 1024;
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i) {
        blocks.push_back(std::malloc(size));
        std::memset(blocks.back(), 1, size);
    }
    for (int i = 0; i + 1 < count; ++i)
        std::free(blocks[i]);
    const long held = residentKiB();
    EXPECT_TRUE(platform::giveBackFreedMemory());
    EXPECT_GT(held - residentKiB(), 32 * 1024) << "held " << held << " KiB";
    std::free(blocks.back());
}

TEST(FreedMemoryTest, GivesBackOnceAMomentAfterTheFirstCallOrResize) {
    platform::FreedMemory freed;
    const auto givenWithin = [&](int times, int ms) {
        return waitFor([&] { return freed.timesGivenBack() >= times; }, ms, 10);
    };

    // Calls within the moment go with the first and do not postpone it: with a call every
    // 20 ms, memory is still given back.
    QDeadlineTimer calling(10 * platform::FreedMemory::delayMs);
    while (!calling.hasExpired() && freed.timesGivenBack() == 0) {
        freed.soon();
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_EQ(freed.timesGivenBack(), 1) << "postponed by the calls after the first";
    const auto atMostOneMore = [&] { return freed.timesGivenBack() <= 2; };
    EXPECT_TRUE(holdsFor(atMostOneMore, 3 * platform::FreedMemory::delayMs));

    // The watched window's resizes count; another window's, and those after it is gone, do not.
    const int before = freed.timesGivenBack();
    auto window = std::make_unique<QWidget>();
    QWidget other;
    freed.watchResizes(window.get());
    QResizeEvent resize(QSize(640, 360), QSize(320, 180));
    QCoreApplication::sendEvent(&other, &resize);
    const auto none = [&] { return freed.timesGivenBack() == before; };
    EXPECT_TRUE(holdsFor(none, 2 * platform::FreedMemory::delayMs));
    QCoreApplication::sendEvent(window.get(), &resize);
    EXPECT_TRUE(givenWithin(before + 1, 5000));
    window.reset();
    freed.watchResizes(&other);
    QCoreApplication::sendEvent(&other, &resize);
    EXPECT_TRUE(givenWithin(before + 2, 5000));
}

} // namespace
