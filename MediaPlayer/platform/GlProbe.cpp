#include "platform/GlProbe.h"

#include "platform/GlProbeChild.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// Longer answers are cut: a renderer's name is a line.
constexpr int maxAnswer = 4096;
constexpr int readPiece = 512;
// A full pipe, in reads.
constexpr int maxReadsAtDeadline = 65536 / readPiece + 1;
// How long a killed child is waited for: one in an uninterruptible wait inside a driver
// dies only when it leaves it, and the player does not wait on that.
constexpr int reapWaitMs = 500;

// This process's environment with the variable that makes the new image the probe.
std::vector<std::string> probeEnvironment() {
    const std::string prefix = std::string(glProbeVariable) + '=';
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            entries.emplace_back(*entry);
    entries.push_back(prefix + std::to_string(::getpid()));
    return entries;
}

// Starts this program's own image as the probe, its standard output the pipe's write end
// and nothing else of this process open in it. posix_spawn execs at once, so nothing of
// this possibly threaded process runs in the child.
pid_t spawnProbe(int writeEnd) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // The pipe first: when this process runs with standard descriptors closed, the pipe
    // may have got one of their numbers. The driver's own complaints are not the player's.
    ::posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Whatever this process inherited without close-on-exec (its launcher's pipes) stays
    // with it.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> environment = probeEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char name[] = "corvilo-gl-probe";
    char* argv[] = {name, nullptr};
    pid_t child = -1;
    // The running image itself, even when its file has been replaced or removed meanwhile.
    const int failed =
        ::posix_spawn(&child, "/proc/self/exe", &actions, &attributes, argv, envp.data());
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

} // namespace

GlProbeResult parseGlProbeAnswer(const QByteArray& answer) {
    GlProbeResult result;
    const qsizetype newline = answer.indexOf('\n');
    const QByteArray head = newline < 0 ? answer : answer.left(newline);
    const QString rest =
        newline < 0 ? QString() : QString::fromUtf8(answer.mid(newline + 1)).trimmed();
    if (head == "direct" || head == "indirect") {
        result.status = GlProbeResult::Status::answered;
        result.direct = head == "direct";
        result.renderer = rest;
    } else if (head == "noglx") {
        result.status = GlProbeResult::Status::noGlx;
        result.detail = rest;
    } else {
        result.status = GlProbeResult::Status::noAnswer;
    }
    return result;
}

GlProbe::GlProbe() = default;

GlProbe::~GlProbe() {
    end();
    // Deleted only now: they may be what called finish.
    watch.reset();
    timeout.reset();
}

void GlProbe::start(int deadlineMs) {
    if (started)
        return;
    started = true;
    deadline = QDeadlineTimer(deadlineMs);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        finish(false);
        return;
    }
    child = spawnProbe(ends[1]);
    ::close(ends[1]);
    readEnd = ends[0];
    if (child < 0) {
        finish(false);
        return;
    }
    // Read without blocking: the answer may come in pieces.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
}

void GlProbe::collectInBackground(std::function<void()> finished) {
    if (!started || done) {
        if (finished)
            finished();
        return;
    }
    onFinished = std::move(finished);
    // Without an event loop only result() takes the answer.
    if (watch != nullptr || QCoreApplication::instance() == nullptr)
        return;
    watch = std::make_unique<QSocketNotifier>(readEnd, QSocketNotifier::Read);
    QObject::connect(watch.get(), &QSocketNotifier::activated, watch.get(),
                     [this] { readAvailable(); });
    timeout = std::make_unique<QTimer>();
    timeout->setSingleShot(true);
    QObject::connect(timeout.get(), &QTimer::timeout, timeout.get(),
                     [this] { finishAtDeadline(); });
    timeout->start(int(std::max<qint64>(0, deadline.remainingTime())));
}

GlProbeResult GlProbe::result() {
    while (started && !done) {
        pollfd wait{readEnd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            finish(false);
            break;
        }
        if (ready == 0 || deadline.hasExpired()) {
            finishAtDeadline();
            break;
        }
        readAvailable();
    }
    return answerTaken;
}

void GlProbe::end() {
    finish(false);
}

bool GlProbe::readAvailable() {
    if (done)
        return false;
    char buffer[readPiece];
    ssize_t n;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n > 0 && answer.size() < maxAnswer)
        answer.append(buffer, n);
    else if (n == 0 || (n < 0 && errno != EAGAIN))
        finish(n == 0);
    return n > 0;
}

void GlProbe::finishAtDeadline() {
    // An answer given in time counts however late it is read: the answer and the end of the
    // pipe take two reads, and the deadline may pass between them. A child that goes on
    // writing is read no further than a full pipe.
    for (int piece = 0; piece < maxReadsAtDeadline && readAvailable(); ++piece) {
    }
    finish(false);
}

void GlProbe::finish(bool answered) {
    if (done || !started)
        return;
    done = true;
    if (timeout != nullptr)
        timeout->stop();
    // Stopped before the descriptor is closed: its number may be given out again at once,
    // and a notifier still watching it would watch someone else's file.
    if (watch != nullptr)
        watch->setEnabled(false);
    if (readEnd >= 0)
        ::close(readEnd);
    readEnd = -1;
    reapChild();
    answerTaken = answered ? parseGlProbeAnswer(answer)
                           : GlProbeResult{GlProbeResult::Status::noAnswer, {}, {}, {}};
    if (onFinished)
        std::exchange(onFinished, nullptr)();
}

void GlProbe::reapChild() {
    if (child <= 0)
        return;
    const pid_t pid = std::exchange(child, -1);
    // A probe that is done is only reaped; one stuck in a driver is ended first.
    if (::waitpid(pid, nullptr, WNOHANG) != 0)
        return;
    ::kill(pid, SIGKILL);
    const QDeadlineTimer bound(reapWaitMs);
    for (;;) {
        const pid_t reaped = ::waitpid(pid, nullptr, WNOHANG);
        if (reaped != 0 && !(reaped < 0 && errno == EINTR))
            return;
        if (bound.hasExpired())
            return;
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace platform
