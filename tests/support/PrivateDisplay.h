#pragma once

// An X server (Xvfb) with openbox as its window manager, and folders of its own for settings,
// data, caches and runtime files, for one test program: programs running at once never meet
// on a screen, a keyboard focus, a socket or a settings file. The server picks a free
// display number itself (-displayfd).
//
// The object owns both processes: its destructor ends them, and should the test program die
// first the kernel ends them (PR_SET_PDEATHSIG). Every wait is bounded.

#include <QByteArrayList>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Starts the server and the window manager and points this process's environment at
    // them: DISPLAY, XAUTHORITY and the XDG folders, a session bus address where no bus is,
    // and nothing of the desktop it was started from. False, with why in error(), when
    // either did not come up within timeoutMs.
    bool start(const QString& size = QStringLiteral("1280x1024"), int timeoutMs = 10000);
    QString error() const { return why; }

private:
    struct Child {
        pid_t pid = -1;
        int pidfd = -1; // readable once the process has ended
    };

    bool startServer(const QString& size, int timeoutMs);
    bool startWindowManager(int timeoutMs);
    bool fail(const QString& what, const QString& log);
    static Child spawn(const QByteArrayList& argv, const QString& log, int fdThree = -1);
    static void stop(Child& child);

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/corvilo-display-XXXXXX")};
    Child server;
    Child windowManager;
    QString why;
};
