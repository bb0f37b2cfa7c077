/* Stands in for a libGL.so.1 whose GLX never answers, as a broken driver or a stuck remote
 * display can: glXQueryExtension does not return. The other functions the OpenGL probe
 * looks up are here only so that it gets that far. No OpenGL at all. */
#include <stddef.h>
#include <unistd.h>

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int glXQueryExtension(void* display, int* errorBase, int* eventBase) {
    (void)display;
    (void)errorBase;
    (void)eventBase;
    for (;;)
        pause();
}

EXPORTED void* glXChooseVisual(void* display, int screen, int* attributes) {
    (void)display;
    (void)screen;
    (void)attributes;
    return NULL;
}

EXPORTED void* glXCreateContext(void* display, void* visual, void* share, int direct) {
    (void)display;
    (void)visual;
    (void)share;
    (void)direct;
    return NULL;
}

EXPORTED int glXMakeCurrent(void* display, unsigned long drawable, void* context) {
    (void)display;
    (void)drawable;
    (void)context;
    return 0;
}

EXPORTED int glXIsDirect(void* display, void* context) {
    (void)display;
    (void)context;
    return 0;
}

EXPORTED const unsigned char* glGetString(unsigned int name) {
    (void)name;
    return NULL;
}
