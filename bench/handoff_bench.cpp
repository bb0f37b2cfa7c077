// Times a file handed to a running copy as a person sees it: from starting the second copy
// with the file to the running copy's caption naming it. Median of 20.
//
// It starts the built player itself and needs an X display; without one, run it under a
// private X server:
//     xvfb-run -a build/bench/handoff_bench [clip.mp4]
// The clip defaults to the tests' long clip (tests/fixtures/make_clips.sh build/clips).
// The copies get settings and runtime folders of their own, so a player the user runs is
// left alone.

#include "platform/AppGlobals.h"
#include "platform/Registry.h"
#include "settings/HandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int runs = 20;
constexpr int stepTimeoutMs = 5000;

QProcessEnvironment playerEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("ALSA_CONFIG_PATH"), dir.filePath(QStringLiteral("alsa.conf")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

bool prepare(const QTemporaryDir& dir, const QString& clip) {
    QFile alsa(dir.filePath(QStringLiteral("alsa.conf")));
    const bool alsaMade =
        alsa.open(QIODevice::WriteOnly) && alsa.write("pcm.!default { type null }\n") > 0;
    alsa.close();
    return alsaMade && QDir().mkpath(dir.filePath(QStringLiteral("config"))) &&
           QDir().mkpath(dir.filePath(QStringLiteral("runtime"))) &&
           QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ExeOwner) &&
           QFile::copy(clip, dir.filePath(QStringLiteral("a.mp4"))) &&
           QFile::copy(clip, dir.filePath(QStringLiteral("b.mp4")));
}

// The running copy's window, once it has published it.
std::optional<std::uint32_t> waitForPublishedWindow(QProcess& player) {
    QDeadlineTimer deadline(stepTimeoutMs);
    if (!player.waitForStarted(stepTimeoutMs))
        return std::nullopt;
    while (!deadline.hasExpired() && player.state() == QProcess::Running) {
        if (const auto key = platform::RegistryKey::open(QStringLiteral("Software\\Corvilo")))
            if (const auto handle = readMainWindowHandle(*key))
                return handle;
        player.waitForFinished(20);
    }
    return std::nullopt;
}

struct Run {
    double endedMs = -1;   // the second copy's exit
    double captionMs = -1; // the running copy's caption naming the file
};

// Watches the second copy and xprop's lines until the copy has ended and the caption has
// named the file; false when either takes too long.
bool watch(QProcess& starting, QProcess& spy, const QByteArray& caption, const QElapsedTimer& clock,
           Run& run) {
    QDeadlineTimer deadline(stepTimeoutMs);
    const auto now = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    while (!deadline.hasExpired() && (run.endedMs < 0 || run.captionMs < 0)) {
        if (run.endedMs < 0 && starting.waitForFinished(1))
            run.endedMs = now();
        while (run.captionMs < 0 && spy.canReadLine())
            if (spy.readLine().contains('"' + caption + '"'))
                run.captionMs = now();
        if (run.captionMs < 0)
            spy.waitForReadyRead(1);
    }
    return run.endedMs >= 0 && run.captionMs >= 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("handoff_bench needs an X display: xvfb-run -a build/bench/handoff_bench\n",
                   stderr);
        return 2;
    }
    const QString buildDir = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    const QString clip =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : buildDir + QStringLiteral("/clips/long.mp4");
    QTemporaryDir dir;
    if (!dir.isValid() || !prepare(dir, clip)) {
        std::fprintf(stderr,
                     "cannot prepare the clips from %s (make them with "
                     "tests/fixtures/make_clips.sh build/clips)\n",
                     qPrintable(clip));
        return 1;
    }
    platform::setRegistryPath(dir.filePath(QStringLiteral("config/corvilo/registry.db")));
    const QString program = buildDir + QStringLiteral("/corvilo");
    const QProcessEnvironment env = playerEnvironment(dir);

    QProcess running;
    running.setProcessEnvironment(env);
    running.setStandardOutputFile(QProcess::nullDevice());
    running.setStandardErrorFile(QProcess::nullDevice());
    running.start(program, {});
    const auto window = waitForPublishedWindow(running);
    if (!window) {
        std::fputs("the running copy did not come up\n", stderr);
        return 1;
    }
    QProcess spy;
    spy.start(QStringLiteral("xprop"), {QStringLiteral("-spy"), QStringLiteral("-id"),
                                        QString::number(*window), QStringLiteral("_NET_WM_NAME")});
    spy.waitForStarted();

    std::vector<double> captionMs, endedMs;
    for (int i = 0; i <= runs; ++i) { // the first run warms the caches and is not counted
        const QString name = i % 2 == 0 ? QStringLiteral("a.mp4") : QStringLiteral("b.mp4");
        // A person starts the copy at any moment: spread the starts over the caption's
        // refresh period, so the runs do not all fall at the same point of it.
        QThread::msleep(static_cast<unsigned long>((i * 97) % mainTimerPeriodMs));
        QProcess starting;
        starting.setProcessEnvironment(env);
        starting.setStandardOutputFile(QProcess::nullDevice());
        starting.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        starting.start(program, {dir.filePath(name)});
        Run run;
        if (!watch(starting, spy, ("Corvilo - " + name).toUtf8(), clock, run) ||
            starting.exitCode() != 0) {
            std::fprintf(stderr, "run %d: no hand-off of %s (ended %.0f ms, caption %.0f ms)\n", i,
                         qPrintable(name), run.endedMs, run.captionMs);
            return 1;
        }
        if (i > 0) {
            captionMs.push_back(run.captionMs);
            endedMs.push_back(run.endedMs);
        }
    }
    running.terminate();
    running.waitForFinished(3000);
    spy.kill();
    spy.waitForFinished(1000);

    std::printf("hand-off, start to caption: median %.0f ms (min %.0f, max %.0f) over %d runs\n",
                median(captionMs), *std::min_element(captionMs.begin(), captionMs.end()),
                *std::max_element(captionMs.begin(), captionMs.end()), runs);
    std::printf("second copy, start to exit: median %.0f ms\n", median(endedMs));
    return 0;
}
