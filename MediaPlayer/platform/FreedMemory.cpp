/*
 * Limits the C library's allocator to one pool and gives freed memory back to the system. It does
 * this either at once or through a single-shot timer, which calls to soon() and resizes of one
 * watched window set going. Each time the timer fires, the count goes up by one.
 */
#include "platform/FreedMemory.h"

#include <QEvent>
#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void shareOneAllocatorPool() {
#ifdef __GLIBC__
    // The user's own bound, by either of the C library's ways of setting it.
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr)
        return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr)
        return;
    mallopt(M_ARENA_MAX, 1);
#endif
}

bool giveBackFreedMemory() {
#ifdef __GLIBC__
    // malloc_trim returns 1 when it released something, so false means nothing went back.
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

FreedMemory::FreedMemory(QObject* parent) : QObject(parent) {
    timer.setSingleShot(true);
    timer.setInterval(delayMs);
    connect(&timer, &QTimer::timeout, this, [this] {
        giveBackFreedMemory();
        ++given;
    });
}

void FreedMemory::soon() {
    // A running timer keeps its time, so calls within delayMs ms bring one give-back.
    if (!timer.isActive())
        timer.start();
}

void FreedMemory::watchResizes(QObject* newWindow) {
    if (window == newWindow)
        return;
    if (window != nullptr)
        window->removeEventFilter(this);
    window = newWindow;
    if (window != nullptr)
        window->installEventFilter(this);
}

bool FreedMemory::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Resize)
        soon();
    // Only watches: the resize still reaches the window.
    return false;
}

} // namespace platform
