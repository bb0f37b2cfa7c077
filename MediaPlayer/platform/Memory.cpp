#include "platform/Memory.h"

#include <cstdlib>
#include <malloc.h>
#include <string_view>

namespace platform {

bool environmentSetsMmapThreshold(const char* tunables, const char* legacy) {
    if (legacy != nullptr)
        return true;
    if (tunables == nullptr)
        return false;
    // name=value pairs separated by colons.
    constexpr std::string_view name = "glibc.malloc.mmap_threshold=";
    std::string_view rest = tunables;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (rest.substr(0, colon).starts_with(name))
            return true;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

void boundAllocatorCache() {
    if (environmentSetsMmapThreshold(std::getenv("GLIBC_TUNABLES"),
                                     std::getenv("MALLOC_MMAP_THRESHOLD_")))
        return;
    // A fixed bound also stops the allocator from moving its trim threshold up with it, so
    // the top of each pool is given back too.
    mallopt(M_MMAP_THRESHOLD, mmapThresholdBytes);
}

} // namespace platform
