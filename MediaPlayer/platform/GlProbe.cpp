#include "platform/GlProbe.h"

#include "platform/GlProbeChild.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Longer answers are cut: a renderer's name is a line.
constexpr int maxAnswer = 4096;

struct ProbeState {
    pid_t child = -1;
    int readEnd = -1;
    bool started = false;
    bool done = false;
    QByteArray answer; // what the child has written so far
    QPointer<QSocketNotifier> watch;
    GlProbeResult result;
};

ProbeState& state() {
    static ProbeState probe;
    return probe;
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

// --- the parent ----------------------------------------------------------------------------

GlProbeResult parse(const QByteArray& answer) {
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

void finish(ProbeState& probe, bool ended);

// Takes what the child has written; its end of the pipe closing finishes the probe.
void readAvailable(ProbeState& probe) {
    if (probe.done)
        return;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(probe.readEnd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n > 0 && probe.answer.size() < maxAnswer)
        probe.answer.append(buffer, n);
    else if (n == 0 || (n < 0 && errno != EAGAIN))
        finish(probe, true);
}

void endChild(ProbeState& probe) {
    if (probe.readEnd >= 0)
        ::close(probe.readEnd);
    probe.readEnd = -1;
    if (probe.child > 0) {
        // A probe stuck in a driver is ended; one that is done is only reaped.
        if (::waitpid(probe.child, nullptr, WNOHANG) == 0) {
            ::kill(probe.child, SIGKILL);
            ::waitpid(probe.child, nullptr, 0);
        }
    }
    probe.child = -1;
}

void finish(ProbeState& probe, bool ended) {
    if (probe.watch)
        probe.watch->deleteLater();
    endChild(probe);
    probe.done = true;
    probe.result =
        ended ? parse(probe.answer) : GlProbeResult{GlProbeResult::Status::noAnswer, {}, {}, {}};
}

} // namespace

void startGlProbe() {
    ProbeState& probe = state();
    if (probe.started)
        return;
    probe.started = true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        probe.done = true;
        probe.result.status = GlProbeResult::Status::noAnswer;
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The driver's own complaints are not the player's.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        writeAll(ends[1], probeGlHere());
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        probe.done = true;
        probe.result.status = GlProbeResult::Status::noAnswer;
        return;
    }
    probe.child = child;
    probe.readEnd = ends[0];
    // Read without blocking: the answer may come in pieces.
    ::fcntl(probe.readEnd, F_SETFL, ::fcntl(probe.readEnd, F_GETFL) | O_NONBLOCK);
}

GlProbeResult glProbeResult(int timeoutMs) {
    ProbeState& probe = state();
    const QDeadlineTimer deadline(timeoutMs);
    while (probe.started && !probe.done) {
        pollfd wait{probe.readEnd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            finish(probe, false); // no answer in time
            break;
        }
        readAvailable(probe);
    }
    return probe.result;
}

void collectGlProbeInBackground() {
    ProbeState& probe = state();
    if (probe.done || !probe.started || probe.watch || QCoreApplication::instance() == nullptr)
        return;
    // The answer is taken as soon as it comes, so that the child is gone at once even when
    // no file is ever opened.
    probe.watch =
        new QSocketNotifier(probe.readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(probe.watch, &QSocketNotifier::activated, [] { readAvailable(state()); });
}

} // namespace platform
