#include "app/Entry.h"
#include "platform/Memory.h"

int main(int argc, char* argv[]) {
    platform::boundAllocatorCache();
    return wWinMain(argc, argv);
}
