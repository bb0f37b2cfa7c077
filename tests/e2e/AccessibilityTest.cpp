#include "Desktop.h"
#include "Files.h"
#include "SessionBus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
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
        // Asked to end, the launcher ends the accessibility bus it started; killed, it would
        // leave that dbus-daemon running on its own.
        launcher.terminate();
        if (!launcher.waitForFinished(5000)) {
            launcher.kill();
            launcher.waitForFinished(3000);
        }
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

    // The next thing the listener hears that matches, waited for up to timeoutMs; what it
    // heard before that is passed by.
    static std::optional<QJsonObject>
    nextHeard(QProcess& listener, const std::function<bool(const QJsonObject&)>& wanted,
              int timeoutMs = heardWithinMs) {
        std::optional<QJsonObject> found;
        waitFor(
            [&] {
                while (!found && listener.canReadLine()) {
                    const QJsonObject heard = QJsonDocument::fromJson(listener.readLine()).object();
                    if (wanted(heard))
                        found = heard;
                }
                return found || listener.state() == QProcess::NotRunning;
            },
            timeoutMs, 20);
        return found;
    }

    // What the Video pane says from now on, up to the answer to a key pressed after the last
    // change that counts: the player says all it had to say about the change before it takes
    // the next key, however slowly it goes.
    std::vector<QString> saidBefore(QProcess& listener, const QString& key, const QString& answer) {
        std::vector<QString> said;
        if (!player->keys(key)) {
            ADD_FAILURE() << "the key " << key.toStdString() << " was not pressed";
            return said;
        }
        while (const auto change = nextHeard(listener, [](const QJsonObject& heard) {
                   return heard.value(QStringLiteral("name")).toString() == QStringLiteral("Video");
               })) {
            const QString description = change->value(QStringLiteral("description")).toString();
            if (description == answer)
                return said;
            said.push_back(description);
        }
        ADD_FAILURE() << "never heard " << answer.toStdString();
        return said;
    }

    // The next menu item to take the focus.
    static std::optional<QJsonObject> nextItem(QProcess& listener) {
        return nextHeard(listener, [](const QJsonObject& heard) {
            return heard.value(QStringLiteral("role")).toString() == QStringLiteral("menu item");
        });
    }

    // Presses the key once the menu shows, and waits for the item it moves the focus to.
    std::optional<QJsonObject> pressInMenu(QProcess& listener, const char* key) {
        pressKeys(QString::fromLatin1(key));
        return nextItem(listener);
    }

    // Right-clicks the middle of the window and waits until its context menu shows: a key
    // pressed before that would go to the window (Down turns the volume down).
    bool openContextMenu(const QString& windowId) {
        clickAt(windowGeometry(windowId).center(), 3);
        return waitFor([&] { return popupShows(player->pid()); }, heardWithinMs, 50);
    }

    static void stopListening(QProcess& listener) {
        listener.kill();
        listener.waitForFinished(3000);
    }

    // Bounds each wait for the player to show or say something; what it waits for comes far
    // sooner but on a machine slowed down.
    static constexpr int heardWithinMs = 15000;
    // Listeners run until stopped; this only ends one a failed test leaves behind.
    static constexpr int listenSeconds = 120;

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
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", listenSeconds)) << "the listener never got ready";
    ASSERT_TRUE(openContextMenu(w->id)) << "no menu showed";
    // Open, then (Play is greyed) Pause, Stop, Previous, Next, Full Screen and the frame and
    // snapshot items.
    std::map<QString, QString> heard; // name: key
    for (int i = 0; i < 9; ++i) {
        const auto item = pressInMenu(focus, "Down");
        if (!item)
            break;
        heard[item->value(QStringLiteral("name")).toString()] =
            item->value(QStringLiteral("keys")).toArray().at(0).toString();
    }
    pressKeys(QStringLiteral("Escape"));
    stopListening(focus);

    const std::map<QString, QString> expected{
        {QStringLiteral("Open"), QStringLiteral("Ctrl+O")},
        {QStringLiteral("Pause"), QStringLiteral("Space")},
        {QStringLiteral("Stop"), QString()},
        {QStringLiteral("Previous"), QStringLiteral("PageUp")},
        {QStringLiteral("Next"), QStringLiteral("PageDown")},
        {QStringLiteral("Full Screen"), QStringLiteral("F")},
        {QStringLiteral("Next Frame"), QStringLiteral(".")},
        {QStringLiteral("Previous Frame"), QStringLiteral(",")},
        {QStringLiteral("Take Snapshot"), QStringLiteral("S")}};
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

    // Heard once: nothing more about it before the answer to the next key (a faster speed).
    QProcess descriptions;
    ASSERT_TRUE(listen(descriptions, "descriptions", listenSeconds))
        << "the listener never got ready";
    ASSERT_TRUE(player->keys(QStringLiteral("b")));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Sound: French (2 of 2)"), 1,
                                           heardWithinMs));
    const std::vector<QString> said =
        saidBefore(descriptions, QStringLiteral("bracketright"), QStringLiteral("Speed: 1.25×"));
    stopListening(descriptions);
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Sound: French (2 of 2)")});

    // Up from the top reaches Exit, the last item, then the popups before it (Chapters,
    // greyed for a file without any, is passed over): Speed, Subtitles, then Sound Track,
    // whose popup opens on its first track.
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", listenSeconds)) << "the listener never got ready";
    ASSERT_TRUE(openContextMenu(w->id)) << "no menu showed";
    const auto nameOf = [](const std::optional<QJsonObject>& item) {
        return item ? item->value(QStringLiteral("name")).toString() : QStringLiteral("nothing");
    };
    ASSERT_EQ(nameOf(pressInMenu(focus, "Up")), QStringLiteral("Exit"));
    const auto speed = pressInMenu(focus, "Up");
    ASSERT_EQ(nameOf(speed), QStringLiteral("Speed"));
    const auto subtitles = pressInMenu(focus, "Up");
    ASSERT_EQ(nameOf(subtitles), QStringLiteral("Subtitles"));
    EXPECT_TRUE(has(*subtitles, "enabled")) << "a file with a subtitle can choose it";
    const auto soundTrack = pressInMenu(focus, "Up");
    ASSERT_EQ(nameOf(soundTrack), QStringLiteral("Sound Track"));
    EXPECT_TRUE(has(*soundTrack, "enabled"));
    const auto firstTrack = pressInMenu(focus, "Right");
    pressKeys(QStringLiteral("Escape"));
    pressKeys(QStringLiteral("Escape"));
    stopListening(focus);
    ASSERT_EQ(nameOf(firstTrack), QStringLiteral("English"));

    // The bridge passes the checked state on, not the checkable one.
    std::map<QString, bool> checked; // track item: checked
    for (const QJsonValue item : firstTrack->value(QStringLiteral("menu")).toArray())
        checked[item[QStringLiteral("name")].toString()] = has(item.toObject(), "checked");
    const std::map<QString, bool> expected{{QStringLiteral("English"), false},
                                           {QStringLiteral("French"), true}};
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A move to another chapter is heard once; the Chapters menu lists the file's chapters with
// their starts, the one playing checked, and plays the one chosen.
TEST_F(AccessibilityTest, ChapterMovesAreHeardAndTheMenuListsAndChecksTheChapters) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("chapters/chapters.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 5000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));

    QProcess descriptions;
    ASSERT_TRUE(listen(descriptions, "descriptions", listenSeconds))
        << "the listener never got ready";
    ASSERT_TRUE(player->keys(QStringLiteral("shift+n")));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Chapter 2 of 3: Middle part"),
                                           1, heardWithinMs));
    const std::vector<QString> said =
        saidBefore(descriptions, QStringLiteral("bracketright"), QStringLiteral("Speed: 1.25×"));
    stopListening(descriptions);
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("Chapter 2 of 3: Middle part")});
    ASSERT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));

    // The item before Exit, the last; its popup opens on the first chapter.
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", listenSeconds)) << "the listener never got ready";
    ASSERT_TRUE(openContextMenu(w->id)) << "no menu showed";
    const auto exit = pressInMenu(focus, "Up");
    ASSERT_TRUE(exit);
    ASSERT_EQ(exit->value(QStringLiteral("name")).toString(), QStringLiteral("Exit"));
    const auto chapters = pressInMenu(focus, "Up");
    ASSERT_TRUE(chapters);
    ASSERT_EQ(chapters->value(QStringLiteral("name")).toString(), QStringLiteral("Chapters"));
    EXPECT_TRUE(has(*chapters, "enabled"));
    const auto first = pressInMenu(focus, "Right");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("name")).toString(),
              QStringLiteral("1. Opening (00:00:00)"));
    std::vector<std::pair<QString, bool>> items; // name, checked
    for (const QJsonValue item : first->value(QStringLiteral("menu")).toArray())
        items.emplace_back(item[QStringLiteral("name")].toString(),
                           has(item.toObject(), "checked"));
    const std::vector<std::pair<QString, bool>> expected{
        {QStringLiteral("1. Opening (00:00:00)"), false},
        {QStringLiteral("2. Middle part (00:00:06)"), true},
        {QStringLiteral("3. End (00:00:12)"), false}};
    EXPECT_EQ(items, expected);
    pressInMenu(focus, "Down");
    pressInMenu(focus, "Down");
    pressKeys(QStringLiteral("Return"));
    stopListening(focus);
    EXPECT_TRUE(
        player->waitForErrorOutput(QStringLiteral("PlayLogic: Chapter 3 of 3: End"), 1, 3000))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(player->waitForColour(QStringLiteral("blue"), 3000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A file with one sound track, no subtitle and no chapters offers none of their menus: they
// are there, greyed.
TEST_F(AccessibilityTest, TrackMenusAreGreyedWithNothingToChoose) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: tracks at start"), 1, 5000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));
    QProcess focus;
    ASSERT_TRUE(listen(focus, "focus", listenSeconds)) << "the listener never got ready";
    ASSERT_TRUE(openContextMenu(w->id)) << "no menu showed";
    // Any item taking the focus brings the whole menu with it.
    const auto item = pressInMenu(focus, "Up");
    pressKeys(QStringLiteral("Escape"));
    stopListening(focus);
    ASSERT_TRUE(item) << "no item of the menu took the focus";

    std::map<QString, bool> enabled; // track menu: enabled
    for (const QJsonValue entry : item->value(QStringLiteral("menu")).toArray()) {
        const QString name = entry[QStringLiteral("name")].toString();
        if (name == QStringLiteral("Sound Track") || name == QStringLiteral("Subtitles") ||
            name == QStringLiteral("Chapters"))
            enabled[name] = has(entry.toObject(), "enabled");
    }
    const std::map<QString, bool> expected{{QStringLiteral("Sound Track"), false},
                                           {QStringLiteral("Subtitles"), false},
                                           {QStringLiteral("Chapters"), false}};
    EXPECT_EQ(enabled, expected);
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e
