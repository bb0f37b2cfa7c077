#pragma once

// An X server (Xvfb) with openbox as its window manager, and folders of its own for settings,
// data, caches and runtime files, for one test program: programs running at once never meet
// on a screen, a keyboard focus, a socket or a settings file. The server picks a free
// display number itself (-displayfd).
//
// The object owns both processes: its destructor ends them, and should the test program die
// first the kernel ends them (PR_SET_PDEATHSIG). Every wait is bounded. The destructor also
// gives the environment back as it found it, so a test can start a second display for a while.

#include <QByteArrayList>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

class PrivateDisplay {
public:
    enum class Reach {
        unixSocket,
        // The server listens on TCP too and DISPLAY names it as 127.0.0.1:N, as a display
        // reached over the network is: the X server cannot tell the client's user or share
        // its memory.
        tcp,
    };

    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Starts the server and the window manager and points this process's environment at
    // them: DISPLAY, XAUTHORITY and the XDG folders, a session bus address where no bus is,
    // and nothing of the desktop it was started from. False, with why in error(), when
    // either did not come up within timeoutMs.
    bool start(const QString& size = QStringLiteral("1280x1024"), int timeoutMs = 10000,
               Reach reach = Reach::unixSocket);
    QString error() const { return why; }

private:
    struct Child {
        pid_t pid = -1;
        int pidfd = -1; // readable once the process has ended
    };

    bool startServer(const QString& size, int timeoutMs, Reach reach);
    void setEnvironment(const char* name, const QByteArray& value);
    void unsetEnvironment(const char* name);
    bool startWindowManager(int timeoutMs);
    bool fail(const QString& what, const QString& log);
    static Child spawn(const QByteArrayList& argv, const QString& log, int fdThree = -1);
    static void stop(Child& child);

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/corvilo-display-XXXXXX")};
    Child server;
    Child windowManager;
    QString why;
    // The variables changed, with what they held before (nothing: unset).
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> before;
};
