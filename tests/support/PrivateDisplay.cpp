#include "PrivateDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Waits until fd is readable (or at its end); false when the deadline came first.
bool readable(int fd, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int n = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// An MIT-MAGIC-COOKIE-1 for any display (family FamilyWild, no number), in the file format
// of libXau: the server loads every cookie in its -auth file whatever display it names, so
// the file is written before the server has picked its number.
bool writeCookie(const QString& path) {
    std::array<quint32, 4> cookie;
    QRandomGenerator::system()->fillRange(cookie.data(), cookie.size());
    const QByteArray name = "MIT-MAGIC-COOKIE-1";
    const QByteArray data(reinterpret_cast<const char*>(cookie.data()), sizeof cookie);
    QByteArray entry;
    const auto counted = [&entry](const QByteArray& field) {
        entry.append(char(field.size() >> 8)).append(char(field.size() & 0xff)).append(field);
    };
    entry.append("\xff\xff", 2); // FamilyWild
    counted({});                 // address
    counted({});                 // display number
    counted(name);
    counted(data);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
           file.write(entry) == entry.size();
}

} // namespace

PrivateDisplay::~PrivateDisplay() {
    // The window manager first: it would report the server's going as an error.
    stop(windowManager);
    stop(server);
    for (auto was = before.rbegin(); was != before.rend(); ++was) {
        if (was->second)
            qputenv(was->first.constData(), *was->second);
        else
            qunsetenv(was->first.constData());
    }
}

void PrivateDisplay::setEnvironment(const char* name, const QByteArray& value) {
    before.emplace_back(name, qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt);
    qputenv(name, value);
}

void PrivateDisplay::unsetEnvironment(const char* name) {
    before.emplace_back(name, qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt);
    qunsetenv(name);
}

bool PrivateDisplay::start(const QString& size, int timeoutMs, Reach reach) {
    if (!dir.isValid())
        return fail(QStringLiteral("no temporary folder"), {});
    // Away from the desktop this was started from: its settings, caches, sockets, session bus
    // and accessibility bus. The program's own X server comes next.
    const QStringList folders = {QStringLiteral("runtime"), QStringLiteral("config"),
                                 QStringLiteral("data"), QStringLiteral("cache")};
    for (const QString& folder : folders)
        if (::mkdir(QFile::encodeName(dir.filePath(folder)).constData(), 0700) != 0)
            return fail(QStringLiteral("cannot make ") + dir.filePath(folder), {});
    setEnvironment("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
    setEnvironment("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    setEnvironment("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    setEnvironment("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    // Tests that want a session bus start their own.
    setEnvironment("DBUS_SESSION_BUS_ADDRESS",
                   "unix:path=" +
                       QFile::encodeName(dir.filePath(QStringLiteral("no-session-bus"))));
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS"})
        unsetEnvironment(name);
    return startServer(size, timeoutMs, reach) && startWindowManager(timeoutMs);
}

bool PrivateDisplay::startServer(const QString& size, int timeoutMs, Reach reach) {
    const QString auth = dir.filePath(QStringLiteral("Xauthority"));
    if (!writeCookie(auth))
        return fail(QStringLiteral("cannot write ") + auth, {});
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return fail(QStringLiteral("no pipe for -displayfd"), {});
    const QString log = dir.filePath(QStringLiteral("xvfb.log"));
    // The cookie is for any display and address (writeCookie), so it holds over TCP too.
    const QByteArrayList tcp =
        reach == Reach::tcp ? QByteArrayList{"-listen", "tcp"} : QByteArrayList{"-nolisten", "tcp"};
    server = spawn(QByteArrayList{"Xvfb", "-displayfd", "3", "-screen", "0",
                                  size.toLatin1() + "x24", "-auth", QFile::encodeName(auth)} +
                       tcp,
                   log, ends[1]);
    ::close(ends[1]);
    // Xvfb writes its display's number once it takes connections; the pipe comes to its end
    // should it exit first.
    QByteArray number;
    const QDeadlineTimer deadline(timeoutMs);
    while (!number.endsWith('\n') && readable(ends[0], deadline)) {
        char buffer[16];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(ends[0]);
    if (!number.endsWith('\n'))
        return fail(QStringLiteral("Xvfb did not start"), log);
    setEnvironment("DISPLAY", (reach == Reach::tcp ? "127.0.0.1:" : ":") + number.trimmed());
    setEnvironment("XAUTHORITY", QFile::encodeName(auth));
    return true;
}

bool PrivateDisplay::startWindowManager(int timeoutMs) {
    // openbox runs its startup command once it manages the screen; the command writes to a
    // FIFO this end waits on. Opened without blocking, the FIFO shows nothing until written.
    const QString ready = dir.filePath(QStringLiteral("window-manager-ready"));
    if (::mkfifo(QFile::encodeName(ready).constData(), 0600) != 0)
        return fail(QStringLiteral("cannot make ") + ready, {});
    const int fifo =
        ::open(QFile::encodeName(ready).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0)
        return fail(QStringLiteral("cannot open ") + ready, {});
    const QString log = dir.filePath(QStringLiteral("openbox.log"));
    windowManager = spawn({"openbox", "--sm-disable", "--startup",
                           "sh -c 'echo >\"" + QFile::encodeName(ready) + "\"'"},
                          log);
    const QDeadlineTimer deadline(timeoutMs);
    bool up = false;
    for (;;) {
        std::array<pollfd, 2> watched{{{fifo, POLLIN, 0}, {windowManager.pidfd, POLLIN, 0}}};
        const int n = ::poll(watched.data(), watched.size(),
                             int(std::max<qint64>(0, deadline.remainingTime())));
        if (n < 0 && errno == EINTR)
            continue;
        up = n > 0 && (watched[0].revents & (POLLIN | POLLHUP)) != 0;
        break;
    }
    ::close(fifo);
    return up ||
           fail(QStringLiteral("openbox did not start on ") + qEnvironmentVariable("DISPLAY"), log);
}

bool PrivateDisplay::fail(const QString& what, const QString& log) {
    why = what;
    QFile said(log);
    if (!log.isEmpty() && said.open(QIODevice::ReadOnly))
        why += u'\n' + QString::fromLocal8Bit(said.readAll());
    return false;
}

PrivateDisplay::Child PrivateDisplay::spawn(const QByteArrayList& argv, const QString& log,
                                            int fdThree) {
    // Everything the child needs is made before the fork: after it, only calls that are safe
    // there.
    std::vector<QByteArray> args(argv.begin(), argv.end());
    std::vector<char*> pointers;
    for (QByteArray& arg : args)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output =
        ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t parent = ::getpid();
    Child child;
    child.pid = ::fork();
    if (child.pid == 0) {
        // Ended with this program, however it ends; and at once if it already has.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        if (fdThree >= 0 && ::dup2(fdThree, 3) == 3 && fdThree == 3)
            ::fcntl(3, F_SETFD, 0);
        ::execvp(pointers[0], pointers.data());
        ::_exit(127);
    }
    ::close(input);
    ::close(output);
    if (child.pid > 0)
        child.pidfd = int(::syscall(SYS_pidfd_open, child.pid, 0));
    return child;
}

void PrivateDisplay::stop(Child& child) {
    if (child.pid <= 0)
        return;
    const auto ended = [&child](int ms) {
        const QDeadlineTimer deadline(ms);
        if (child.pidfd >= 0)
            readable(child.pidfd, deadline);
        return ::waitpid(child.pid, nullptr, WNOHANG) == child.pid;
    };
    ::kill(child.pid, SIGTERM);
    if (!ended(5000)) {
        ::kill(child.pid, SIGKILL);
        ended(2000);
    }
    if (child.pidfd >= 0)
        ::close(child.pidfd);
    child = {};
}
