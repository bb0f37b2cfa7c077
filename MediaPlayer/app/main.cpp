#include "app/Entry.h"
#include "platform/FreedMemory.h"
#include "platform/GlProbeChild.h"

int main(int argc, char* argv[]) {
    // Started again as the OpenGL probe by a running copy: probes and ends, before anything
    // of the player's.
    if (platform::isGlProbeProcess())
        platform::runGlProbe();
    platform::shareOneAllocatorPool();
    return wWinMain(argc, argv);
}
