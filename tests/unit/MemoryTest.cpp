#include "platform/Memory.h"

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The process's resident anonymous memory, in KiB.
long residentAnonKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong();
    return -1;
}

TEST(FreedMemoryTest, PicturesFreedByADecoderThreadAreGivenBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
#endif
    // As a decoder thread does: pictures from its own pool, each followed by a block that
    // outlives it, so the freed pictures sit between blocks in use and no free gives the
    // pool's top back.
    constexpr std::size_t pictureBytes = 1280 * 720 * 3 / 2;
    constexpr int pictures = 40;
    // Too large for any small block freed earlier in the pool: each comes from the pool's
    // top, right after its picture.
    constexpr std::size_t keeperBytes = 200 * 1024;
    std::vector<void*> kept;
    long before = 0;
    long freed = 0;
    std::thread decoder([&] {
        // The first mapped picture freed makes the allocator keep the later ones in its pool.
        void* volatile first = std::malloc(pictureBytes);
        std::free(first);
        before = residentAnonKib();
        std::vector<void*> held;
        for (int i = 0; i < pictures; ++i) {
            held.push_back(std::malloc(pictureBytes));
            std::memset(held.back(), 1, pictureBytes);
            kept.push_back(std::malloc(keeperBytes));
        }
        for (void* p : held)
            std::free(p);
        freed = residentAnonKib();
    });
    decoder.join();
    const long picturesKib = long(pictures * pictureBytes / 1024);
    // Without this the freed pictures stay resident; the check makes sure of that first, so
    // the test goes on proving something if the allocator changes.
    ASSERT_GT(freed - before, picturesKib / 2) << "the allocator gave the pictures back itself";
    platform::giveBackFreedMemory();
    EXPECT_LT(residentAnonKib() - before, picturesKib / 10);
    for (void* p : kept)
        std::free(p);
}

} // namespace
