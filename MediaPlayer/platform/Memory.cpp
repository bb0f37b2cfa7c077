#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void giveBackFreedMemory() {
    // Every pool, not just the top of each: the freed pages in between are given back too.
    malloc_trim(0);
}

} // namespace platform
