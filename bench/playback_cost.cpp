// What playing costs the whole player, on the X display it is given (bench/playback_cost
// starts private ones and the clip, and runs this).
//
// By default: the player with the output it picks where OpenGL is done in software (its own
// picture sink) and with the engine's plain X11 output, against the engine's own player with
// its plain X11 output (cvlc --vout=xcb_x11, started through the program given), one after
// the other at the same sizes: full screen, and windowed where the picture's area (the
// player's render window, the other's whole window) has each size given. For each, the size
// of the picture drawn, the CPU seconds over a fixed time of playing and the CPU while paused,
// and each of the player's over the other's.
//     build/bench/playback_cost --engine-player PROGRAM [--windows WxH,...] [--header]
//                               CLIP [PLAY_SECONDS] [PAUSED_SECONDS]
//
// With --outputs: the player alone with each of its video outputs, forced with
// CORVILO_VIDEO_OUTPUT (gl, x11, sink) and left to its own choice (auto), in its first-run window
// and full screen: launch to first frame, CPU seconds and peak memory, and CPU paused.
//     build/bench/playback_cost --outputs CLIP [PLAY_SECONDS] [PAUSED_SECONDS]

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
#include <cstdlib>
#include <optional>
#include <unistd.h>
#include <vector>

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

// A program's top-level window and where its inside is on the screen.
struct Window {
    QString id;
    QRect inside;
};

QRect insideOf(const QString& id) {
    QHash<QString, int> v;
    for (const QByteArray& line : tool(QStringLiteral("xwininfo"), {"-id", id}).split('\n'))
        if (const qsizetype colon = line.indexOf(':'); colon > 0)
            v.insert(QString::fromUtf8(line.left(colon).trimmed()),
                     line.mid(colon + 1).trimmed().toInt());
    return QRect(v.value("Absolute upper-left X"), v.value("Absolute upper-left Y"),
                 v.value("Width"), v.value("Height"));
}

// The top level found with xdotool search and the terms (the process id stands for "PID")
// with an inside at least minHeight tall.
std::optional<Window> findWindow(qint64 pid, const QStringList& terms, int minHeight) {
    // The player's child windows carry its name too, and can be seen before the top level:
    // the top level is the one the window manager manages (it has a WM_STATE).
    QDeadlineTimer deadline(stepTimeoutMs);
    QStringList args{QStringLiteral("search"), QStringLiteral("--onlyvisible")};
    for (const QString& term : terms)
        args << (term == u"PID" ? QString::number(pid) : term);
    while (!deadline.hasExpired()) {
        for (const QByteArray& found : tool(QStringLiteral("xdotool"), args).split('\n')) {
            const QString id = QString::fromUtf8(found.trimmed());
            if (id.isEmpty() ||
                !tool(QStringLiteral("xprop"), {"-id", id, "WM_STATE"}).contains("window state"))
                continue;
            const QRect inside = insideOf(id);
            if (inside.height() >= minHeight)
                return Window{id, inside};
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

// Where the picture goes in a top-level window, on the screen: the engine draws into a window
// of its own (it has no name) sized and placed as the picture it fits into its parent, the
// area it was given.
struct Placement {
    QRect area;
    QRect picture;
};

std::optional<Placement> placementIn(const Window& top) {
    static const QRegularExpression child(QStringLiteral(
        R"(^(\s*)0x[0-9a-f]+ (.*): \(.*\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)\s*$)"));
    struct Line {
        qsizetype indent;
        QRect rect;
    };
    std::vector<Line> above; // the lines before, for the parent
    const QByteArray out = tool(QStringLiteral("xwininfo"), {"-tree", "-id", top.id});
    for (const QByteArray& raw : out.split('\n')) {
        const auto m = child.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const Line line{m.capturedLength(1), QRect(m.captured(5).toInt(), m.captured(6).toInt(),
                                                   m.captured(3).toInt(), m.captured(4).toInt())};
        if (m.captured(2) == u"(has no name)") {
            QRect parent = top.inside;
            for (auto it = above.rbegin(); it != above.rend(); ++it)
                if (it->indent < line.indent) {
                    parent = it->rect;
                    break;
                }
            return Placement{parent, line.rect};
        }
        above.push_back(line);
    }
    // No window of the engine's: the player draws the picture itself into its render window,
    // the innermost of its windows that holds most of the picture's room, fitted there.
    const Line* render = nullptr;
    const qint64 room = qint64(top.inside.width()) * top.inside.height() / 5;
    for (const Line& line : above)
        if (qint64(line.rect.width()) * line.rect.height() >= room &&
            (render == nullptr || line.indent > render->indent))
            render = &line;
    if (render == nullptr)
        return std::nullopt;
    const QSize clip = [] {
        const QStringList wh = qEnvironmentVariable("CORVILO_BENCH_CLIP", "1280x720").split(u'x');
        return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize(1280, 720);
    }();
    QSize fitted = clip.scaled(render->rect.size(), Qt::KeepAspectRatio);
    fitted.setWidth(fitted.width() / 2 * 2);
    const QRect picture(render->rect.center() - QPoint(fitted.width() / 2, fitted.height() / 2),
                        fitted);
    return Placement{render->rect, picture};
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

// A program to measure: how it is started and how its window is found.
struct Program {
    QString label;
    QString path;
    QStringList args;
    QProcessEnvironment env;
    QStringList windowSearch; // xdotool search terms for its window; PID for its process id
    int minHeight = 0;        // the first window is at least so tall inside
    bool isPlayer = false;
};

// How the picture is shown: full screen, or windowed with the picture's area of the size
// (an empty size leaves the window as it opens).
struct Shape {
    bool fullScreen = false;
    QSize area;
    QString label() const {
        if (fullScreen)
            return QStringLiteral("full screen");
        return area.isEmpty() ? QStringLiteral("default")
                              : QStringLiteral("%1x%2").arg(area.width()).arg(area.height());
    }
};

struct Result {
    double firstFrameMs = -1;
    Usage playing;
    double pausedPercent = -1;
    QString chosen;
    std::optional<Placement> placement;
};

// Resizes the window so that the picture's area has the size, and waits until it has.
bool resizeArea(const Program& program, const Window& top, QSize area) {
    const auto before = placementIn(top);
    if (!before)
        return false;
    // The player's render window is its video window less the credit line above; the other's
    // area is all of its window.
    const QSize size =
        program.isPlayer
            ? QSize(area.width(), top.inside.height() + area.height() - before->area.height())
            : area;
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("windowsize"), top.id, QString::number(size.width()),
          QString::number(size.height())});
    // The player's render window is as wide as its window, less what keeps the picture's
    // width even.
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!deadline.hasExpired()) {
        const Window now{top.id, insideOf(top.id)};
        const auto placed = placementIn(now);
        if (now.inside.width() == area.width() && placed && placed->area.height() == area.height())
            return true;
        QThread::msleep(50);
    }
    return false;
}

std::optional<Result> measure(const Program& program, const QString& clip, const Shape& shape,
                              int playSeconds, int pausedSeconds) {
    QTemporaryDir settings; // the player's first run: the default window, centred
    QProcessEnvironment env = program.env;
    if (program.isPlayer) {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvilo.debug=true"));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, QStringList(program.args) << clip);
    if (!process.waitForStarted(stepTimeoutMs))
        return std::nullopt;
    const qint64 pid = process.processId();
    Result result;
    const auto end = [&] {
        process.kill();
        process.waitForFinished(stepTimeoutMs);
        for (const QByteArray& line : process.readAllStandardError().split('\n'))
            if (line.contains("video output: "))
                result.chosen = QString::fromUtf8(line.mid(line.indexOf("video output: ") + 14));
            else if (line.contains("pictures shown at ") && result.placement)
                // The picture sink says the size it draws the picture at.
                result.placement->picture.setSize([&] {
                    const QList<QByteArray> wh =
                        line.mid(line.indexOf("shown at ") + 9).trimmed().split('x');
                    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
                }());
    };
    const auto fail = [&](const char* why) -> std::optional<Result> {
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(program.label), qPrintable(shape.label()),
                     why);
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral("/tmp/playback_cost-failed.png"));
        end();
        return std::nullopt;
    };

    auto window = findWindow(pid, program.windowSearch, program.minHeight);
    if (!window)
        return fail("no window");
    // Low in the picture, below the idle logo and above the bar.
    QScreen* screen = QGuiApplication::primaryScreen();
    QPoint spot = window->inside.topLeft() +
                  QPoint(window->inside.width() / 2, window->inside.height() * 7 / 10);
    QDeadlineTimer deadline(stepTimeoutMs);
    while (!pictureAt(screen, spot) && !deadline.hasExpired())
        QThread::msleep(2);
    if (deadline.hasExpired())
        return fail("no picture");
    result.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;

    if (shape.fullScreen) {
        if (!keys(*window, QStringLiteral("f")))
            return fail("the full screen key was not taken");
    } else if (!shape.area.isEmpty() && !resizeArea(program, *window, shape.area)) {
        return fail("the window did not take the size");
    }
    QThread::msleep(shape.fullScreen || !shape.area.isEmpty() ? 1500 : 500); // first pictures
    window->inside = insideOf(window->id);
    result.placement = placementIn(*window);
    if (result.placement)
        spot = result.placement->picture.center() -
               QPoint(32, -result.placement->picture.height() / 5);

    const Usage before = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(playSeconds));
    const Usage after = usageOf(pid);
    result.playing = {after.cpuSeconds - before.cpuSeconds, after.peakRssMib};

    if (!keys(*window, QStringLiteral("space")))
        return fail("the pause key was not taken");
    QThread::msleep(1000);
    if (!stillAt(screen, spot))
        return fail("the picture still moves after the pause key");
    const Usage pausedFrom = usageOf(pid);
    QThread::sleep(static_cast<unsigned long>(pausedSeconds));
    const Usage pausedTo = usageOf(pid);
    result.pausedPercent = (pausedTo.cpuSeconds - pausedFrom.cpuSeconds) * 100 / pausedSeconds;
    end();
    return result;
}

Program player(const QString& output) {
    Program p;
    p.label = QStringLiteral("corvilo");
    p.path = qEnvironmentVariableIsEmpty("CORVILO_PLAYER")
                 ? QCoreApplication::applicationDirPath() + "/../corvilo"
                 : qEnvironmentVariable("CORVILO_PLAYER");
    p.env = QProcessEnvironment::systemEnvironment();
    p.env.insert(QStringLiteral("CORVILO_VIDEO_OUTPUT"), output);
    p.windowSearch = {QStringLiteral("--pid"), QStringLiteral("PID"), QStringLiteral("--name"),
                      QStringLiteral("^Corvilo")};
    p.minHeight = 400; // the first-run window at its default size, with the bar below
    p.isPlayer = true;
    return p;
}

QString pictureText(const Result& r) {
    return r.placement ? QStringLiteral("%1x%2")
                             .arg(r.placement->picture.width())
                             .arg(r.placement->picture.height())
                       : QStringLiteral("?");
}

int outputsTable(const QString& clip, int playSeconds, int pausedSeconds) {
    std::printf("%-5s %-11s %12s %12s %10s %14s  %s\n", "out", "window", "first frame",
                "CPU playing", "peak RSS", "CPU paused", "chosen");
    double glFull = 0, autoFull = 0, glRss = 0, autoRss = 0;
    for (const bool fullScreen : {false, true})
        for (const QString& output : {QStringLiteral("gl"), QStringLiteral("x11"),
                                      QStringLiteral("sink"), QStringLiteral("auto")}) {
            const auto r =
                measure(player(output), clip, Shape{fullScreen, {}}, playSeconds, pausedSeconds);
            if (!r)
                return 1;
            std::printf("%-5s %-11s %9.0f ms %10.2f s %6.0f MiB %11.2f %%   %s\n",
                        qPrintable(output), fullScreen ? "full screen" : "default", r->firstFrameMs,
                        r->playing.cpuSeconds, r->playing.peakRssMib, r->pausedPercent,
                        qPrintable(r->chosen));
            std::fflush(stdout);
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

int againstEngineTable(const QString& clip, const QString& enginePlayer,
                       const std::vector<QSize>& windows, bool header, int playSeconds,
                       int pausedSeconds) {
    Program engine;
    engine.label = QStringLiteral("cvlc");
    engine.path = enginePlayer;
    // As the player has it: no title over the picture.
    engine.args = {QStringLiteral("--vout=xcb_x11"), QStringLiteral("--no-video-title-show")};
    engine.env = QProcessEnvironment::systemEnvironment();
    // Its window does not always carry its process id; it is the only one of its class.
    engine.windowSearch = {QStringLiteral("--classname"), QStringLiteral("^vlc$")};
    engine.minHeight = 100;

    std::vector<Shape> shapes{{true, {}}};
    for (const QSize& w : windows)
        shapes.push_back({false, w});
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString screenText = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    if (header)
        std::printf("%-9s %-11s %-10s %-23s %-23s\n%-9s %-11s %-10s %-23s %-23s\n", "screen",
                    "picture's", "picture", "CPU playing, s", "CPU paused, %", "", "area", "drawn",
                    "corvilo  cvlc  ratio", "corvilo  cvlc  ratio");
    for (const Shape& shape : shapes) {
        // The engine's own player first, then the player with each of its outputs.
        const auto theirs = measure(engine, clip, shape, playSeconds, pausedSeconds);
        if (!theirs)
            return 1;
        std::printf("%-9s %-11s %-10s %7s %5.2f %6s  %7s %5.1f\n", qPrintable(screenText),
                    qPrintable(shape.label()), qPrintable(pictureText(*theirs)), "cvlc",
                    theirs->playing.cpuSeconds, "", "cvlc", theirs->pausedPercent);
        std::fflush(stdout);
        for (const QString& output : {QStringLiteral("sink"), QStringLiteral("x11")}) {
            const auto ours = measure(player(output), clip, shape, playSeconds, pausedSeconds);
            if (!ours)
                return 1;
            const double ratio = ours->playing.cpuSeconds / theirs->playing.cpuSeconds;
            const double limit = output == u"sink" ? 0.7 : 0.8;
            std::printf("%-9s %-11s %-10s %7.2f %5s %6.2f%s %7.2f %5s %6.2f  %s\n", "", "",
                        qPrintable(pictureText(*ours)), ours->playing.cpuSeconds, "", ratio,
                        ratio > limit ? "!" : " ", ours->pausedPercent, "",
                        ours->pausedPercent / theirs->pausedPercent, qPrintable(output));
            std::fflush(stdout);
        }
    }
    return 0;
}

std::optional<std::vector<QSize>> sizesFrom(const QString& text) {
    std::vector<QSize> sizes;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList wh = item.split(u'x');
        bool okW = false, okH = false;
        if (wh.size() != 2)
            return std::nullopt;
        const QSize size(wh[0].toInt(&okW), wh[1].toInt(&okH));
        if (!okW || !okH || size.isEmpty())
            return std::nullopt;
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool outputs = false, header = false;
    QString enginePlayer;
    std::vector<QSize> windows;
    while (!args.isEmpty() && args.first().startsWith(u"--")) {
        const QString option = args.takeFirst();
        if (option == u"--outputs") {
            outputs = true;
        } else if (option == u"--header") {
            header = true;
        } else if (option == u"--engine-player" && !args.isEmpty()) {
            enginePlayer = args.takeFirst();
        } else if (option == u"--windows" && !args.isEmpty()) {
            const auto sizes = sizesFrom(args.takeFirst());
            if (!sizes) {
                std::fputs("playback_cost: --windows takes WxH,WxH,...\n", stderr);
                return 2;
            }
            windows = *sizes;
        } else {
            args.clear();
        }
    }
    if (args.isEmpty() || (!outputs && enginePlayer.isEmpty())) {
        std::fputs("usage: playback_cost --outputs CLIP [PLAY_SECONDS] [PAUSED_SECONDS]\n"
                   "       playback_cost --engine-player PROGRAM [--windows WxH,...] [--header]\n"
                   "                     CLIP [PLAY_SECONDS] [PAUSED_SECONDS]\n",
                   stderr);
        return 2;
    }
    const QString clip = args.value(0);
    const int playSeconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 12;
    const int pausedSeconds = args.size() > 2 ? std::max(1, args[2].toInt()) : 10;
    if (outputs) {
        const QSize screen = QGuiApplication::primaryScreen()->size();
        std::printf("%d x %d screen, %d s playing, %d s paused\n", screen.width(), screen.height(),
                    playSeconds, pausedSeconds);
        return outputsTable(clip, playSeconds, pausedSeconds);
    }
    if (header)
        std::printf("%d s playing, %d s paused; ratio = corvilo / cvlc, ! above 0.7 for the "
                    "picture sink and 0.8 for the X11 output\n",
                    playSeconds, pausedSeconds);
    return againstEngineTable(clip, enginePlayer, windows, header, playSeconds, pausedSeconds);
}
