#include "platform/GlProbeChild.h"

// After everything of Qt's: Xlib's macros (Bool, Status, None, ...) must not reach it.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {
namespace {

template <typename F> F* symbol(void* library, const char* name) {
    return reinterpret_cast<F*>(dlsym(library, name));
}

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

void writeAll(int fd, const QByteArray& text) {
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

} // namespace

QByteArray probeGlHere() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* gl = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr || gl == nullptr)
        return "noglx\nno libX11 or libGL";
    const auto openDisplay = symbol<decltype(XOpenDisplay)>(x11, "XOpenDisplay");
    const auto createColormap = symbol<decltype(XCreateColormap)>(x11, "XCreateColormap");
    const auto createWindow = symbol<decltype(XCreateWindow)>(x11, "XCreateWindow");
    const auto setErrorHandler = symbol<decltype(XSetErrorHandler)>(x11, "XSetErrorHandler");
    const auto queryExtension = symbol<decltype(glXQueryExtension)>(gl, "glXQueryExtension");
    const auto chooseVisual = symbol<decltype(glXChooseVisual)>(gl, "glXChooseVisual");
    const auto createContext = symbol<decltype(glXCreateContext)>(gl, "glXCreateContext");
    const auto makeCurrent = symbol<decltype(glXMakeCurrent)>(gl, "glXMakeCurrent");
    const auto isDirect = symbol<decltype(glXIsDirect)>(gl, "glXIsDirect");
    const auto getString = symbol<decltype(glGetString)>(gl, "glGetString");
    if (!openDisplay || !createColormap || !createWindow || !setErrorHandler || !queryExtension ||
        !chooseVisual || !createContext || !makeCurrent || !isDirect || !getString)
        return "noglx\nlibX11 or libGL lacks a function";

    // An X error would otherwise end the probe before it can say what went wrong.
    setErrorHandler(ignoreXError);
    Display* display = openDisplay(nullptr);
    if (display == nullptr)
        return "noglx\nno display";
    int errorBase = 0, eventBase = 0;
    if (!queryExtension(display, &errorBase, &eventBase))
        return "noglx\nthe display has no GLX";
    const int screen = DefaultScreen(display);
    int attributes[] = {GLX_RGBA, GLX_RED_SIZE,     1,   GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE,
                        1,        GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = chooseVisual(display, screen, attributes);
    if (visual == nullptr)
        return "noglx\nno GLX visual";
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes windowAttributes{};
    windowAttributes.colormap = createColormap(display, root, visual->visual, AllocNone);
    // Never mapped: making a context current needs only a drawable of its visual.
    const Window window =
        createWindow(display, root, 0, 0, 1, 1, 0, visual->depth, InputOutput, visual->visual,
                     CWBorderPixel | CWColormap, &windowAttributes);
    GLXContext context = createContext(display, visual, nullptr, True);
    if (context == nullptr)
        return "noglx\nno GLX context";
    if (!makeCurrent(display, window, context))
        return "noglx\nthe GLX context cannot be made current";
    const auto* renderer = reinterpret_cast<const char*>(getString(GL_RENDERER));
    QByteArray answer = isDirect(display, context) ? "direct\n" : "indirect\n";
    answer += renderer != nullptr ? QByteArray(renderer) : QByteArray();
    // The process ends right after: the server frees the window and the context with it.
    return answer;
}

bool isGlProbeProcess() {
    return std::getenv(glProbeVariable) != nullptr;
}

void runGlProbe() {
    // Killed with the player however the player ends, even by a signal; a player already
    // gone (its child handed to another parent) asked nothing.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* parent = std::getenv(glProbeVariable);
    if (parent == nullptr || QByteArray(parent).toLongLong() != ::getppid())
        ::_exit(1);
    writeAll(STDOUT_FILENO, probeGlHere());
    // Without the driver's exit handlers: the answer is all the player waits for.
    ::_exit(0);
}

} // namespace platform
