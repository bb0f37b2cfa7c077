#include "Desktop.h"
#include "Files.h"
#include "SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <map>

namespace e2e {
namespace {

const QString probe = QStringLiteral(CORVILO_SOURCE_DIR "/tests/e2e/atspi_probe.py");

// Every node of a tree, depth first.
void collect(const QJsonObject& node, std::vector<QJsonObject>& nodes) {
    nodes.push_back(node);
    for (const QJsonValue child : node.value(QStringLiteral("children")).toArray())
        collect(child.toObject(), nodes);
}

bool has(const QJsonObject& node, const char* state) {
    return node.value(QStringLiteral("states")).toArray().contains(QString::fromLatin1(state));
}

// The player on a private session bus with its own accessibility bus, read through AT-SPI
// as a screen reader reads it.
class AccessibilityTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(bus.start()) << "no private dbus-daemon";
        launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                       {QStringLiteral("--launch-immediately")});
        ASSERT_TRUE(launcher.waitForStarted(5000)) << "no at-spi-bus-launcher";
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    void TearDown() override {
        qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        DesktopTest::TearDown();
        launcher.kill();
        launcher.waitForFinished(3000);
    }

    // Runs the probe on the player; its output, or nothing when it failed.
    std::optional<QByteArray> run(const QStringList& args) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     QStringList{probe} + args.first(1) +
                         QStringList{QString::number(player->pid())} + args.mid(1));
        if (!python.waitForFinished(15000) || python.exitCode() != 0)
            return std::nullopt;
        return python.readAllStandardOutput();
    }

    std::vector<QJsonObject> tree() {
        std::vector<QJsonObject> nodes;
        if (const auto json = run({QStringLiteral("tree")}))
            collect(QJsonDocument::fromJson(*json).object(), nodes);
        return nodes;
    }

    // The first node with the role and name, among those showing when showing is asked for.
    std::optional<QJsonObject> node(const QString& role, const QString& name, bool showing = true) {
        for (const QJsonObject& n : tree())
            if (n.value(QStringLiteral("role")).toString() == role &&
                n.value(QStringLiteral("name")).toString() == name &&
                (!showing || has(n, "showing")))
                return n;
        return std::nullopt;
    }

    bool waitForNode(const QString& role, const QString& name, int timeoutMs = 5000) {
        return waitFor([&] { return node(role, name).has_value(); }, timeoutMs, 200);
    }

    // Starts the probe listening in the mode for the seconds, and waits until it is.
    bool listen(QProcess& listener, const char* mode, int seconds) {
        listener.start(QStringLiteral("/usr/bin/python3"),
                       {probe, QString::fromLatin1(mode), QString::number(player->pid()),
                        QString::number(seconds)});
        return waitFor([&] { return listener.canReadLine() || !listener.isOpen(); }, 10000) &&
               listener.readLine().trimmed() == QByteArrayLiteral("ready");
    }

    // What the probe heard, one object a line.
    static std::vector<QJsonObject> heardBy(QProcess& listener) {
        std::vector<QJsonObject> heard;
        for (const QByteArray& line : listener.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                heard.push_back(QJsonDocument::fromJson(line).object());
        return heard;
    }

    QTemporaryDir files;
    SessionBus bus;
    QProcess launcher;
};

const QString button = QStringLiteral("push button");
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

TEST_F(AccessibilityTest, EveryControlSaysWhatItIsAndWhatItDoes) {
    // Alone in its folder: nowhere for Previous and Next to go.
    const QString clip =
        copyInto(files.path(), clipPath(QStringLiteral("long.mp4")), QStringLiteral("alone.mp4"));
    ASSERT_TRUE(start({{clip}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - alone.mp4"), 3000));
    ASSERT_TRUE(waitForNode(button, QStringLiteral("Pause"))) << "the tree never showed Pause";

    EXPECT_TRUE(node(QStringLiteral("frame"), QStringLiteral("Corvilo - alone.mp4")));
    EXPECT_TRUE(node(QStringLiteral("panel"), QStringLiteral("Video")));
    EXPECT_TRUE(node(QStringLiteral("tool bar"), QStringLiteral("Controls")));
    for (const char* name : {"Stop", "Pause", "Full Screen", "Mute"})
        EXPECT_TRUE(node(button, QString::fromLatin1(name))) << name;
    EXPECT_FALSE(node(button, QStringLiteral("Play"))) << "Play hides while playing";
    const auto link = node(QStringLiteral("link"), QStringLiteral("Powered by Ostrela"));
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->value(QStringLiteral("actions")).toArray().isEmpty());

    const auto previous = node(button, QStringLiteral("Previous"));
    ASSERT_TRUE(previous);
    EXPECT_FALSE(has(*previous, "enabled")) << "one file in the list";
    // Mute shows its state as checked or not (the bus has no toggle role for Qt to give).
    const auto mute = node(button, QStringLiteral("Mute"));
    ASSERT_TRUE(mute);
    EXPECT_FALSE(has(*mute, "checked"));

    const auto volume = node(QStringLiteral("slider"), QStringLiteral("Volume"));
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->value(QStringLiteral("value")).toArray(), (QJsonArray{100.0, 0.0, 100.0}));

    // The time slider counts seconds of the 60 s clip and moves while it plays.
    const auto elapsed = [&] {
        const auto time = node(QStringLiteral("slider"), QStringLiteral("Time"));
        return time ? time->value(QStringLiteral("value")).toArray().at(0).toDouble() : -1;
    };
    const auto time = node(QStringLiteral("slider"), QStringLiteral("Time"));
    ASSERT_TRUE(time);
    EXPECT_NEAR(time->value(QStringLiteral("value")).toArray().at(2).toDouble(), 60, 1);
    EXPECT_TRUE(time->value(QStringLiteral("description"))
                    .toString()
                    .contains(QStringLiteral(" of 00:01:00")))
        << time->value(QStringLiteral("description")).toString().toStdString();
    const double first = elapsed();
    EXPECT_TRUE(waitFor([&] { return elapsed() >= first + 2; }, 5000, 250)) << first;

    // Pause's default action pauses, and the slot reads Play; Space swaps it back.
    ASSERT_TRUE(run({QStringLiteral("act"), QStringLiteral("Pause")}));
    EXPECT_TRUE(player->waitForErrorOutput(paused, 1, 3000));
    EXPECT_TRUE(waitForNode(button, QStringLiteral("Play")));
    EXPECT_FALSE(node(button, QStringLiteral("Pause")));
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    EXPECT_TRUE(waitForNode(button, QStringLiteral("Pause")));

    // Muting checks the toggle and takes the volume slider to 0.
    ASSERT_TRUE(player->keys(QStringLiteral("m")));
    EXPECT_TRUE(waitFor(
        [&] {
            const auto m = node(button, QStringLiteral("Mute"));
            return m && has(*m, "checked");
        },
        3000, 200));

    // The About box reads as a dialog.
    ASSERT_TRUE(player->keys(QStringLiteral("alt+slash")));
    EXPECT_TRUE(waitForNode(QStringLiteral("dialog"), QStringLiteral("About")));
}

// The context menu's items are heard by their commands' names as the focus reaches them,
// with the key of each as its key binding.
TEST_F(AccessibilityTest, TheContextMenuNamesItsCommandsAndTheirKeysApart) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));

    // A popup is no child of the application: a reader hears its items as they take the focus.
    QProcess listener;
    listener.start(
        QStringLiteral("/usr/bin/python3"),
        {probe, QStringLiteral("focus"), QString::number(player->pid()), QStringLiteral("6")});
    ASSERT_TRUE(waitFor([&] { return listener.canReadLine() || !listener.isOpen(); }, 10000))
        << "the listener never got ready";
    ASSERT_EQ(listener.readLine().trimmed(), QByteArrayLiteral("ready"));
    clickAt(windowGeometry(w->id).center(), 3);
    QThread::msleep(500);
    // Open, then (Play is greyed) Pause, Stop, Previous, Next, Full Screen, Exit.
    for (int i = 0; i < 7; ++i) {
        pressKeys(QStringLiteral("Down"));
        QThread::msleep(150);
    }
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(listener.waitForFinished(15000));

    std::map<QString, QString> heard; // name: key
    for (const QByteArray& line : listener.readAllStandardOutput().split('\n')) {
        const QJsonObject item = QJsonDocument::fromJson(line).object();
        if (item.value(QStringLiteral("role")).toString() == QStringLiteral("menu item"))
            heard[item.value(QStringLiteral("name")).toString()] =
                item.value(QStringLiteral("keys")).toArray().at(0).toString();
    }
    const std::map<QString, QString> expected{
        {QStringLiteral("Open"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("Pause"), QStringLiteral("Space")},
        {QStringLiteral("Stop"), QString()},
        {QStringLiteral("Previous"), QStringLiteral("PageUp")},
        {QStringLiteral("Next"), QStringLiteral("PageDown")},
        {QStringLiteral("Full Screen"), QStringLiteral("F")},
        {QStringLiteral("Exit"), QString()}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A change of sound track is heard once, as the Video pane's new description; the menu's
// items say which track plays now.
TEST_F(AccessibilityTest, TrackChangesAreHeardAndTheMenuChecksTheCurrentTrack) {
    ASSERT_TRUE(start({.args = {clipPath(QStringLiteral("tracks/a.mp4"))},
                       .environment = {QStringLiteral("LANGUAGE=en")}}));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: tracks at start"), 1, 5000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));

    QProcess descriptions;
    ASSERT_TRUE(listen(descriptions, "descriptions", 4)) << "the listener never got ready";
    ASSERT_TRUE(player->keys(QStringLiteral("b")));
    ASSERT_TRUE(descriptions.waitForFinished(15000));
    std::vector<QString> said;
    for (const QJsonObject& change : heardBy(descriptions))
        if (change.value(QStringLiteral("name")).toString() == QStringLiteral("Video"))
            said.push_back(change.value(QStringLiteral("description")).toString());
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Sound: French (2 of 2)")});

    // Up from the top reaches the menu's last items: Speed, Subtitles, then Sound Track,
    // whose popup opens on its first track.
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", 5)) << "the listener never got ready";
    clickAt(windowGeometry(w->id).center(), 3);
    QThread::msleep(500);
    for (const char* key : {"Up", "Up", "Up", "Right", "Down"}) {
        pressKeys(QString::fromLatin1(key));
        QThread::msleep(200);
    }
    pressKeys(QStringLiteral("Escape"));
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(focus.waitForFinished(15000));
    std::map<QString, bool> checked; // track item: checked
    bool subtitlesOpen = false;
    const std::vector<QJsonObject> heard = heardBy(focus);
    QStringList lines;
    for (const QJsonObject& item : heard)
        lines << QString::fromUtf8(QJsonDocument(item).toJson(QJsonDocument::Compact));
    for (const QJsonObject& item : heard) {
        const QString name = item.value(QStringLiteral("name")).toString();
        const QJsonArray states = item.value(QStringLiteral("states")).toArray();
        if (name == QStringLiteral("Subtitles"))
            subtitlesOpen = states.contains(QStringLiteral("enabled"));
        // The bridge passes the checked state on, not the checkable one.
        if (name == QStringLiteral("English") || name == QStringLiteral("French"))
            checked[name] = states.contains(QStringLiteral("checked"));
    }
    EXPECT_TRUE(subtitlesOpen) << "a file with a subtitle can choose it";
    const std::map<QString, bool> expected{{QStringLiteral("English"), false},
                                           {QStringLiteral("French"), true}};
    EXPECT_EQ(checked, expected) << lines.join(u'\n').toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A file with one sound track and no subtitle offers neither menu.
TEST_F(AccessibilityTest, TrackMenusAreGreyedWithNothingToChoose) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: tracks at start"), 1, 5000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", 3)) << "the listener never got ready";
    clickAt(windowGeometry(w->id).center(), 3);
    QThread::msleep(500);
    // Past Speed, which is never greyed, to the track menus.
    for (int i = 0; i < 2; ++i) {
        pressKeys(QStringLiteral("Up"));
        QThread::msleep(300);
    }
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(focus.waitForFinished(15000));
    const std::vector<QJsonObject> heard = heardBy(focus);
    ASSERT_FALSE(heard.empty()) << "nothing took the focus";
    // The key passes greyed items by, or stops on one that says it is greyed.
    for (const QJsonObject& item : heard) {
        const QString name = item.value(QStringLiteral("name")).toString();
        if (name == QStringLiteral("Sound Track") || name == QStringLiteral("Subtitles")) {
            EXPECT_FALSE(
                item.value(QStringLiteral("states")).toArray().contains(QStringLiteral("enabled")))
                << name.toStdString();
        }
    }
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e
