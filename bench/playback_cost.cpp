// What playing costs the whole player, per video output: launch to first frame, CPU seconds
// and peak memory for a fixed time of playing (windowed and full screen), and CPU while
// paused. Each output is forced with CORVILO_VIDEO_OUTPUT (gl, x11, sink) and also left to
// the player's own choice (auto). Beside them, the engine's own player with its X11 output
// (cvlc --vout=xcb_x11, run as nobody: it refuses root) at the size the player's picture
// had in the run before it, and full screen.
//
// It drives the built player on the X display it is given; bench/playback_cost starts a
// private one (1920 x 1080 with openbox) and the clip, and runs this.
//     build/bench/playback_cost CLIP [PLAY_SECONDS] [PAUSED_SECONDS]
// PLAYBACK_COST_OUTPUTS names the outputs to measure, in order (default: gl x11 auto; sink
// and cvlc can be added).

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr int stepTimeoutMs = 10000;

QByteArray tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(stepTimeoutMs);
    return p.readAllStandardOutput();
}

struct Usage {
    double cpuSeconds = 0;
    double peakRssMib = 0;
};

Usage usageOf(qint64 pid) {
    Usage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command name, which may hold blanks.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            usage.cpuSeconds =
                double(fields[11].toLongLong() + fields[12].toLongLong()) / sysconf(_SC_CLK_TCK);
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                usage.peakRssMib = line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return usage;
}

// The player's top-level window and where its inside is on the screen.
struct Window {
    QString id;
    QRect inside;
};

std::optional<Window> findWindow(qint64 pid) {
    // The player's child windows carry its name too, and can be seen before the top level:
    // the top level is the one the window manager manages (it has a WM_STATE).
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!deadline.hasExpired()) {
        const QByteArray ids = tool(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--pid"), QString::number(pid),
                                     QStringLiteral("--name"), QStringLiteral("^Corvilo")});
        for (const QByteArray& found : ids.split('\n')) {
            const QString id = QString::fromUtf8(found.trimmed());
            if (id.isEmpty() ||
                !tool(QStringLiteral("xprop"), {"-id", id, "WM_STATE"}).contains("window state"))
                continue;
            QHash<QString, int> v;
            for (const QByteArray& line : tool(QStringLiteral("xwininfo"), {"-id", id}).split('\n'))
                if (const qsizetype colon = line.indexOf(':'); colon > 0)
                    v.insert(QString::fromUtf8(line.left(colon).trimmed()),
                             line.mid(colon + 1).trimmed().toInt());
            const QRect inside(v.value("Absolute upper-left X"), v.value("Absolute upper-left Y"),
                               v.value("Width"), v.value("Height"));
            // The first-run window at its default size, with the bar below the picture.
            if (inside.height() > 400)
                return Window{id, inside};
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Whether the spot shows a picture: the idle window is black there.
bool pictureAt(QScreen* screen, const QPoint& spot) {
    const QImage image = screen->grabWindow(0, spot.x(), spot.y(), 16, 16).toImage();
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return !image.isNull() && sum / (image.width() * image.height()) > 24;
}

// Brings the window to the front and types the keys there. --sync is not used: it can wait
// for good when the window manager is slow to answer, and the key then never comes.
bool keys(const Window& w, const QString& keys) {
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!deadline.hasExpired()) {
        tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), w.id});
        for (int i = 0; i < 25; ++i) {
            const QByteArray active =
                tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed();
            if (active == w.id.toUtf8()) {
                tool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
                return true;
            }
            QThread::msleep(20);
        }
    }
    return false;
}

// Whether the picture at the spot stands still: the clip changes every frame while it plays.
bool stillAt(QScreen* screen, const QPoint& spot) {
    const auto grab = [&] { return screen->grabWindow(0, spot.x(), spot.y(), 64, 64).toImage(); };
    const QImage before = grab();
    QThread::msleep(300);
    return !before.isNull() && before == grab();
}

struct Result {
    double firstFrameMs = -1;
    Usage playing;
    double pausedPercent = -1;
    QString chosen;
    QSize picture; // as the picture sink reported it, when it played
};

std::optional<Result> measure(const QString& program, const QString& clip, const QString& output,
                              bool fullScreen, int playSeconds, int pausedSeconds) {
    QTemporaryDir settings; // a first run: the default window, centred
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    env.insert(QStringLiteral("CORVILO_VIDEO_OUTPUT"), output);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvilo.debug=true"));
    QProcess player;
    player.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    player.start(program, {clip});
    if (!player.waitForStarted(stepTimeoutMs))
        return std::nullopt;
    const qint64 pid = player.processId();
    Result result;
    const auto end = [&] {
        player.kill();
        player.waitForFinished(stepTimeoutMs);
        static const QRegularExpression shownAt(QStringLiteral("shown at (\\d+)x(\\d+)"));
        for (const QByteArray& line : player.readAllStandardError().split('\n')) {
            if (line.contains("video output: "))
                result.chosen = QString::fromUtf8(line.mid(line.indexOf("video output: ") + 14));
            if (const auto m = shownAt.match(QString::fromUtf8(line)); m.hasMatch())
                result.picture = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
    };

    const auto window = findWindow(pid);
    if (!window) {
        end();
        return std::nullopt;
    }
    // Low in the picture, below the idle logo and above the bar.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint spot = window->inside.topLeft() +
                        QPoint(window->inside.width() / 2, window->inside.height() * 7 / 10);
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!pictureAt(screen, spot) && !deadline.hasExpired())
        QThread::msleep(2);
    if (deadline.hasExpired()) {
        std::fprintf(stderr, "window %s at %d,%d %dx%d, looked at %d,%d\n", qPrintable(window->id),
                     window->inside.x(), window->inside.y(), window->inside.width(),
                     window->inside.height(), spot.x(), spot.y());
        screen->grabWindow(0).save(QStringLiteral("/tmp/playback_cost-failed.png"));
        end();
        return std::nullopt;
    }
    result.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;

    if (fullScreen) {
        if (!keys(*window, QStringLiteral("f"))) {
            end();
            return std::nullopt;
        }
        QThread::msleep(1500); // the switch and the first full-size pictures
    } else {
        QThread::msleep(500);
    }
    const Usage before = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(playSeconds));
    const Usage after = usageOf(pid);
    result.playing = {after.cpuSeconds - before.cpuSeconds, after.peakRssMib};

    if (!keys(*window, QStringLiteral("space"))) {
        end();
        return std::nullopt;
    }
    QThread::msleep(1000);
    if (!stillAt(screen, spot)) {
        std::fprintf(stderr, "%s: the picture still moves after the pause key\n",
                     qPrintable(output));
        end();
        return std::nullopt;
    }
    const Usage pausedFrom = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(pausedSeconds));
    const Usage pausedTo = usageOf(pid);
    result.pausedPercent = (pausedTo.cpuSeconds - pausedFrom.cpuSeconds) * 100 / pausedSeconds;
    end();
    return result;
}

// The engine's own player with its X11 output, windowed at the picture's size or full screen,
// as nobody, paused through its remote control interface.
std::optional<Result> measureCvlc(const QString& clip, QSize picture, bool fullScreen,
                                  int playSeconds, int pausedSeconds) {
    QTemporaryDir dir;
    dir.setAutoRemove(true);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther);
    const QString auth = dir.filePath(QStringLiteral("Xauthority"));
    if (!QFile::copy(qEnvironmentVariable("XAUTHORITY"), auth))
        return std::nullopt;
    QFile::setPermissions(auth, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XAUTHORITY"), auth);
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QStringList args{QStringLiteral("--reuid=nobody"),
                     QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"),
                     QStringLiteral("cvlc"),
                     QStringLiteral("--vout=xcb_x11"),
                     QStringLiteral("--no-video-title-show"),
                     QStringLiteral("-I"),
                     QStringLiteral("rc"),
                     QStringLiteral("--rc-fake-tty")};
    if (fullScreen)
        args << QStringLiteral("--fullscreen");
    else
        args << QStringLiteral("--width") << QString::number(picture.width())
             << QStringLiteral("--height") << QString::number(picture.height());
    args << clip;
    QProcess vlc;
    vlc.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    vlc.start(QStringLiteral("setpriv"), args);
    if (!vlc.waitForStarted(stepTimeoutMs))
        return std::nullopt;
    const qint64 pid = vlc.processId(); // setpriv runs cvlc in its own place
    const auto end = [&] {
        vlc.kill();
        vlc.waitForFinished(stepTimeoutMs);
    };
    QScreen* screen = QGuiApplication::primaryScreen();
    // Its window is the one in the middle of the screen (openbox centres it, or it fills it).
    const QPoint spot(screen->size().width() / 2, screen->size().height() / 2 + 20);
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!pictureAt(screen, spot) && !deadline.hasExpired())
        QThread::msleep(2);
    if (deadline.hasExpired()) {
        end();
        return std::nullopt;
    }
    Result result;
    result.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    result.chosen = fullScreen ? QStringLiteral("cvlc --vout=xcb_x11 --fullscreen")
                               : QStringLiteral("cvlc --vout=xcb_x11 --width %1 --height %2")
                                     .arg(picture.width())
                                     .arg(picture.height());
    result.picture = fullScreen ? screen->size() : picture;
    QThread::msleep(fullScreen ? 1500 : 500);
    const Usage before = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(playSeconds));
    const Usage after = usageOf(pid);
    result.playing = {after.cpuSeconds - before.cpuSeconds, after.peakRssMib};
    vlc.write("pause\n");
    vlc.waitForBytesWritten(stepTimeoutMs);
    QThread::msleep(1000);
    if (!stillAt(screen, spot)) {
        std::fputs("cvlc: the picture still moves after pause\n", stderr);
        end();
        return std::nullopt;
    }
    const Usage pausedFrom = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(pausedSeconds));
    const Usage pausedTo = usageOf(pid);
    result.pausedPercent = (pausedTo.cpuSeconds - pausedFrom.cpuSeconds) * 100 / pausedSeconds;
    end();
    return result;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: playback_cost CLIP [PLAY_SECONDS] [PAUSED_SECONDS]\n", stderr);
        return 2;
    }
    const QString clip = QString::fromLocal8Bit(argv[1]);
    const int playSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 12;
    const int pausedSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    const QString program = qEnvironmentVariableIsEmpty("CORVILO_PLAYER")
                                ? QCoreApplication::applicationDirPath() + "/../corvilo"
                                : qEnvironmentVariable("CORVILO_PLAYER");
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("%d x %d screen, %d s playing, %d s paused\n", screen.width(), screen.height(),
                playSeconds, pausedSeconds);
    std::printf("%-5s %-11s %12s %12s %10s %14s  %s\n", "out", "window", "first frame",
                "CPU playing", "peak RSS", "CPU paused", "chosen");
    double glFull = 0, autoFull = 0, glRss = 0, autoRss = 0;
    const QStringList outputs =
        qEnvironmentVariableIsEmpty("PLAYBACK_COST_OUTPUTS")
            ? QStringList{QStringLiteral("gl"), QStringLiteral("x11"), QStringLiteral("auto")}
            : qEnvironmentVariable("PLAYBACK_COST_OUTPUTS").split(u' ', Qt::SkipEmptyParts);
    QSize lastPicture(1280, 720);
    for (const bool fullScreen : {false, true})
        for (const QString& output : outputs) {
            const auto r =
                output == u"cvlc"
                    ? measureCvlc(clip, lastPicture, fullScreen, playSeconds, pausedSeconds)
                    : measure(program, clip, output, fullScreen, playSeconds, pausedSeconds);
            if (!r) {
                std::fprintf(stderr, "%s %s: no picture, or a key was not taken\n",
                             qPrintable(output), fullScreen ? "full screen" : "windowed");
                return 1;
            }
            std::printf("%-5s %-11s %9.0f ms %10.2f s %6.0f MiB %11.2f %%   %s\n",
                        qPrintable(output), fullScreen ? "full screen" : "default", r->firstFrameMs,
                        r->playing.cpuSeconds, r->playing.peakRssMib, r->pausedPercent,
                        qPrintable(r->chosen));
            if (r->picture.isValid())
                std::printf("%-17s picture %d x %d\n", "", r->picture.width(), r->picture.height());
            std::fflush(stdout);
            if (r->picture.isValid() && output != u"cvlc")
                lastPicture = r->picture;
            if (fullScreen && output == u"gl") {
                glFull = r->playing.cpuSeconds;
                glRss = r->playing.peakRssMib;
            } else if (fullScreen && output == u"auto") {
                autoFull = r->playing.cpuSeconds;
                autoRss = r->playing.peakRssMib;
            }
        }
    if (glFull > 0 && glRss > 0)
        std::printf("full screen, auto against gl: CPU %.2fx, peak RSS %.2fx\n", autoFull / glFull,
                    autoRss / glRss);
    return 0;
}
