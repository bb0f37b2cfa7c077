#include "Desktop.h"

#include "platform/GlProbeChild.h"
#include "platform/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMargins>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace e2e {
namespace {

QProcessEnvironment toolEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // xprop escapes anything outside ASCII unless the locale is UTF-8.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

// The value after " = " on the line of xprop's output that starts with name.
QString xpropValue(const QString& output, const QString& name) {
    for (const QString& line : output.split(u'\n')) {
        if (!line.startsWith(name + u'('))
            continue;
        const qsizetype eq = line.indexOf(QStringLiteral(" = "));
        return eq < 0 ? QString() : line.mid(eq + 3);
    }
    return QString();
}

// xprop's quoted text: the quotes taken off and its backslash escapes undone.
QString unquote(QString text) {
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
            plain += text[i] == u'n' ? QChar(u'\n') : text[i];
        } else {
            plain += text[i];
        }
    }
    return plain;
}

} // namespace

QString playerPath() {
    return QStringLiteral(CORVILO_BUILD_DIR "/corvilo");
}

QByteArray runTool(const QString& program, const QStringList& args, int timeoutMs, bool* ok) {
    QProcess tool;
    tool.setProcessEnvironment(toolEnvironment());
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(program, args);
    bool done = tool.waitForStarted(timeoutMs) && tool.waitForFinished(timeoutMs);
    if (!done && tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(1000);
    }
    done = done && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (ok != nullptr)
        *ok = done;
    return tool.readAllStandardOutput();
}

std::vector<TopWindow> topWindows() {
    // Only the windows openbox manages: mapped top-levels, no menus or tooltips.
    const QString list = QString::fromUtf8(runTool(
        QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
    std::vector<TopWindow> windows;
    const qsizetype hash = list.indexOf(u'#');
    if (hash < 0)
        return windows;
    for (QString id : list.mid(hash + 1).split(u',', Qt::SkipEmptyParts)) {
        id = id.trimmed();
        bool ok = false;
        const QString props = QString::fromUtf8(
            runTool(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID"),
                     QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_NAME")},
                    3000, &ok));
        if (!ok)
            continue; // gone in the meantime
        TopWindow w;
        w.id = id;
        w.pid = xpropValue(props, QStringLiteral("_NET_WM_PID")).toLongLong();
        w.title = unquote(xpropValue(props, QStringLiteral("_NET_WM_NAME")));
        w.dialog = xpropValue(props, QStringLiteral("_NET_WM_WINDOW_TYPE"))
                       .startsWith(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
        windows.push_back(w);
    }
    return windows;
}

void clickAt(const QPoint& at, int button, int count) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
             QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

void pressKeys(const QString& keys) {
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

bool activate(const QString& windowId) {
    bool ok = false;
    // --sync waits for the window manager to make it active; the tool's deadline bounds it.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId}, 3000, &ok);
    return ok;
}

QString activeWindow() {
    bool ok = false;
    const qulonglong id =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, 3000, &ok)
            .trimmed()
            .toULongLong();
    return ok && id != 0 ? QStringLiteral("0x") + QString::number(id, 16) : QString();
}

QString focusedWindow() {
    bool ok = false;
    const qulonglong id =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, 3000, &ok)
            .trimmed()
            .toULongLong();
    return ok && id != 0 ? QStringLiteral("0x") + QString::number(id, 16) : QString();
}

bool popupShows(qint64 pid) {
    // The window manager puts each window it manages in a frame of its own: the program's
    // windows straight on the screen are those it does not manage, the popups.
    return !runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--maxdepth"), QStringLiteral("1"), QStringLiteral("--pid"),
                     QString::number(pid)})
                .trimmed()
                .isEmpty();
}

QStringList stackingOrder() {
    const QString list = QString::fromUtf8(
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    const qsizetype hash = list.indexOf(u'#');
    QStringList ids;
    if (hash >= 0)
        for (const QString& id : list.mid(hash + 1).split(u',', Qt::SkipEmptyParts))
            ids << id.trimmed();
    return ids;
}

QSize screenSize() {
    const QStringList parts = QString::fromUtf8(runTool(QStringLiteral("xdotool"),
                                                        {QStringLiteral("getdisplaygeometry")}))
                                  .split(u' ');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].trimmed().toInt()) : QSize();
}

QRect windowGeometry(const QString& windowId) {
    // xwininfo gives the inside's true place on the screen; xdotool adds the frame's
    // offset a second time under some window managers.
    const QString info =
        QString::fromUtf8(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId}));
    QHash<QString, int> values;
    for (const QString& line : info.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            values.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    return QRect(values.value(QStringLiteral("Absolute upper-left X")),
                 values.value(QStringLiteral("Absolute upper-left Y")),
                 values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
}

QRect frameGeometry(const QString& windowId) {
    // The window manager says how far its frame reaches on each side:
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom".
    const QString line =
        QString::fromUtf8(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId,
                                                            QStringLiteral("_NET_FRAME_EXTENTS")}));
    const QStringList values = line.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    const QRect inside = windowGeometry(windowId);
    if (values.size() != 4 || inside.isEmpty())
        return inside;
    return inside.marginsAdded(QMargins(values[0].trimmed().toInt(), values[2].trimmed().toInt(),
                                        values[1].trimmed().toInt(), values[3].trimmed().toInt()));
}

QImage grabWindow(const QString& windowId) {
    const QRect r = windowGeometry(windowId);
    if (r.isEmpty())
        return QImage();
    // The screen, cut down to the window: what a user sees, child windows included.
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    const QByteArray ppm =
        runTool(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"), crop,
                 QStringLiteral("+repage"), QStringLiteral("ppm:-")});
    return QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
}

QImage middleOf(const QImage& image) {
    if (image.isNull())
        return image;
    return image.copy(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
}

int whiteAtTheTop(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height() / 3; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200 ? 1 : 0;
        }
    return count;
}

int distinctColours(const QImage& image) {
    QHash<int, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            ++counts[(qRed(p) >> 5) << 6 | (qGreen(p) >> 5) << 3 | (qBlue(p) >> 5)];
        }
    const qsizetype least = image.width() * image.height() / 100;
    return static_cast<int>(
        std::count_if(counts.begin(), counts.end(), [least](int n) { return n >= least; }));
}

QString colourName(const QImage& image) {
    if (image.isNull() || image.width() * image.height() == 0)
        return QStringLiteral("none");
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const qint64 n = qint64(image.width()) * image.height();
    r /= n;
    g /= n;
    b /= n;
    if (r > 200 && g > 200 && b > 200)
        return QStringLiteral("white");
    if (r < 40 && g < 40 && b < 40)
        return QStringLiteral("black");
    if (r > 150 && g < 80 && b < 80)
        return QStringLiteral("red");
    if (g > 90 && r < 80 && b < 80)
        return QStringLiteral("green");
    if (b > 150 && r < 80 && g < 80)
        return QStringLiteral("blue");
    return QStringLiteral("other");
}

// --- Player ----------------------------------------------------------------------------------

Player::Player(const Launch& l) : launch(l) {}

Player::~Player() {
    kill();
    // A sanitizer's report ends the program with its stack on stderr, which no test reads
    // unless something else failed: every player started is checked for one.
    const QString said = errorOutput();
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        const qsizetype at = said.indexOf(QLatin1String(mark));
        if (at >= 0) {
            ADD_FAILURE() << "the program's sanitizer report:\n" << said.mid(at).toStdString();
            break;
        }
    }
}

bool Player::start(int timeoutMs) {
    if (!spawn(timeoutMs))
        return false;
    return waitFor([this] { return mainWindow().has_value() || !running(); }, timeoutMs) &&
           running();
}

std::optional<int> Player::waitForExit(int timeoutMs) {
    if (process == nullptr || !started)
        return std::nullopt;
    // A process that has already ended is not waited for again.
    if (process->state() != QProcess::NotRunning && !process->waitForFinished(timeoutMs))
        return std::nullopt;
    if (process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process->exitCode();
}

bool Player::spawn(int timeoutMs) {
    if (!dir.isValid())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvilo.debug=true"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QString alsa = launch.alsaConfig;
    if (alsa.isEmpty() && !env.contains(QStringLiteral("ALSA_CONFIG_PATH"))) {
        // Never a sound out of the machine running the tests.
        alsa = dir.filePath(QStringLiteral("alsa-null.conf"));
        QFile conf(alsa);
        if (!conf.open(QIODevice::WriteOnly) || conf.write("pcm.!default { type null }\n") < 0)
            return false;
    }
    if (!alsa.isEmpty())
        env.insert(QStringLiteral("ALSA_CONFIG_PATH"), alsa);
    const QString config =
        launch.configHome.isEmpty() ? dir.filePath(QStringLiteral("config")) : launch.configHome;
    if (!QDir().mkpath(config))
        return false;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    if (!launch.pathFirst.isEmpty()) {
        env.insert(QStringLiteral("PATH"),
                   launch.pathFirst + u':' + env.value(QStringLiteral("PATH")));
        // Nothing may name a browser ahead of the desktop's opener.
        env.remove(QStringLiteral("BROWSER"));
        env.remove(QStringLiteral("DEFAULT_BROWSER"));
    }

    for (const QString& setting : launch.environment) {
        const qsizetype eq = setting.indexOf(u'=');
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }

    process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(dir.filePath(QStringLiteral("stderr.log")));
    if (!launch.workingDir.isEmpty())
        process->setWorkingDirectory(launch.workingDir);
    // QProcess would encode the arguments by the locale and lose bytes that are not UTF-8,
    // so the child runs the program itself with the exact bytes.
    const QString program = launch.program.isEmpty() ? playerPath() : launch.program;
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& arg : launch.args)
        argBytes.push_back(platform::pathBytes(arg));
    std::vector<QByteArray> envBytes;
    for (const QString& entry : env.toStringList())
        envBytes.push_back(entry.toUtf8());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const int output = launch.standardOutput;
    process->setChildProcessModifier([&argv, &envp, output] {
        if (output >= 0)
            ::dup2(output, STDOUT_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
    });
    process->start(program, launch.args);
    started = process->waitForStarted(timeoutMs);
    return started;
}

bool Player::running() const {
    return process != nullptr && process->state() != QProcess::NotRunning &&
           !process->waitForFinished(0);
}

qint64 Player::pid() const {
    return process != nullptr ? process->processId() : 0;
}

std::vector<TopWindow> Player::windows() const {
    std::vector<TopWindow> mine;
    const qint64 id = pid();
    for (const TopWindow& w : topWindows())
        if (id != 0 && w.pid == id)
            mine.push_back(w);
    return mine;
}

std::optional<TopWindow> Player::mainWindow() const {
    for (const TopWindow& w : windows())
        if (!w.dialog)
            return w;
    return std::nullopt;
}

std::vector<TopWindow> Player::dialogs() const {
    std::vector<TopWindow> found;
    for (const TopWindow& w : windows())
        if (w.dialog)
            found.push_back(w);
    return found;
}

QString Player::title() const {
    const auto w = mainWindow();
    return w ? w->title : QString();
}

bool Player::waitForTitle(const QString& wanted, int timeoutMs) {
    return waitFor([&] { return title() == wanted; }, timeoutMs);
}

bool Player::waitForDialog(const QString& wanted, int timeoutMs) {
    return waitFor(
        [&] {
            const auto found = dialogs();
            return std::any_of(found.begin(), found.end(),
                               [&](const TopWindow& w) { return w.title == wanted; });
        },
        timeoutMs);
}

bool Player::keys(const QString& keys) {
    const auto w = mainWindow();
    return w && keysTo(w->id, keys);
}

bool Player::keysTo(const QString& windowId, const QString& keys) {
    if (!activate(windowId))
        return false;
    pressKeys(keys);
    return true;
}

QImage Player::grab() const {
    const auto w = mainWindow();
    return w ? grabWindow(w->id) : QImage();
}

bool Player::waitForColour(const QString& name, int timeoutMs) {
    return waitFor([&] { return colourName(grabVideo()) == name; }, timeoutMs);
}

QString Player::errorOutput() const {
    QFile log(dir.filePath(QStringLiteral("stderr.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

int Player::countInErrorOutput(const QString& text) const {
    return static_cast<int>(errorOutput().count(text));
}

bool Player::waitForErrorOutput(const QString& text, int times, int timeoutMs) {
    return waitFor([&] { return countInErrorOutput(text) >= times; }, timeoutMs);
}

bool Player::openThroughDialog(const QString& path) {
    const QString caption = QStringLiteral("Select File");
    // Which step failed, for the caller's failure to make sense.
    const auto fail = [](const char* why) {
        std::fprintf(stderr, "open through the dialog: %s\n", why);
        return false;
    };
    const auto dialogGone = [&] {
        const auto open = dialogs();
        return std::none_of(open.begin(), open.end(),
                            [&](const TopWindow& d) { return d.title == caption; });
    };
    if (!keys(QStringLiteral("ctrl+o")) || !waitForDialog(caption, 3000))
        return fail("no dialog came up");
    for (const TopWindow& w : dialogs()) {
        if (w.title != caption || !activate(w.id))
            continue;
        // The dialog selects in its list the file a typed path names, and when its name field
        // does not have the focus at that moment it writes the bare name over the path, for
        // the folder it shows. A slowed build (the sanitizers) met that now and then, and the
        // dialog stayed open in the typed folder with an empty name. A person would see it
        // and type the path again; so does this, a bounded number of times, and says so.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Typed keys go where the keyboard focus is, which may come a moment after the
            // window manager calls the dialog active.
            if (!waitFor([&] { return focusedWindow() == w.id; }, 3000))
                return fail("the dialog never got the keyboard focus");
            if (attempt > 0)
                std::fprintf(stderr, "open through the dialog: the path was lost, typed again\n");
            // Alt+N puts the focus in the name field, Ctrl+A selects anything it holds.
            pressKeys(QStringLiteral("alt+n ctrl+a"));
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), path});
            pressKeys(QStringLiteral("Return"));
            // Only the Open dialog must go: a file that cannot play may bring up its message.
            if (waitFor(dialogGone, 3000))
                return true;
        }
        return fail("the dialog stayed open");
    }
    return fail("the dialog could not be activated");
}

std::optional<int> Player::closeAndWait(int timeoutMs) {
    if (!running() || !keys(QStringLiteral("alt+F4")))
        return std::nullopt;
    if (!process->waitForFinished(timeoutMs) || process->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process->exitCode();
}

void Player::kill() {
    if (process == nullptr || process->state() == QProcess::NotRunning)
        return;
    process->kill();
    process->waitForFinished(2000);
}

// --- OutputPipe ------------------------------------------------------------------------------

OutputPipe::OutputPipe() {
    // Close-on-exec: only the program it is handed to gets it, as its standard output.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        reading = ends[0];
        writing = ends[1];
    }
}

OutputPipe::~OutputPipe() {
    closeWriteEnd();
    if (reading >= 0)
        ::close(reading);
}

void OutputPipe::closeWriteEnd() {
    if (writing >= 0)
        ::close(writing);
    writing = -1;
}

bool OutputPipe::endsWithin(int timeoutMs) {
    if (reading < 0)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        pollfd ready{reading, POLLIN, 0};
        const int n = ::poll(&ready, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(reading, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR)
            return false;
    }
}

std::vector<qint64> glProbesOf(qint64 playerPid) {
    // The probe carries its player's id in its environment; a process that has ended shows
    // none.
    const QByteArray mark =
        '\0' + QByteArray(platform::glProbeVariable) + '=' + QByteArray::number(playerPid) + '\0';
    std::vector<qint64> found;
    const QStringList ids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& id : ids) {
        bool number = false;
        const qint64 pid = id.toLongLong(&number);
        if (!number)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(id));
        if (environment.open(QIODevice::ReadOnly) && ('\0' + environment.readAll()).contains(mark))
            found.push_back(pid);
    }
    return found;
}

// --- DesktopTest -----------------------------------------------------------------------------

void DesktopTest::expectPlaysAndClosesThroughItsOwnLibrary(const QString& command) {
    ASSERT_TRUE(start({.args = {clipPath(QStringLiteral("long.mp4"))}, .program = command}));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    EXPECT_EQ(player->closeAndWait(), 0);

    const QString library = QFileInfo(QFileInfo(command).canonicalFilePath())
                                .dir()
                                .filePath(QStringLiteral("libads.so"));
    ASSERT_TRUE(QFile::remove(library));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVILO_ADS_KEEP), library));
    ASSERT_TRUE(start({.args = {}, .program = command}));
    EXPECT_EQ(player->closeAndWait(1500), std::nullopt);
    EXPECT_TRUE(player->running())
        << "the close was not refused by the library beside " << command.toStdString();
}

bool DesktopTest::start(const Launch& launch) {
    player = std::make_unique<Player>(launch);
    if (player->start())
        return true;
    ADD_FAILURE() << "no main window came up; stderr:\n" << player->errorOutput().toStdString();
    return false;
}

void DesktopTest::SetUp() {
    // Closing through the window manager and activating windows need one running.
    const QByteArray check =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    ASSERT_TRUE(check.contains("window id"))
        << "these tests need an X display with a window manager";
}

void DesktopTest::TearDown() {
    if (player != nullptr)
        player->kill();
}

} // namespace e2e
