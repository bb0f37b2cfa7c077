#include "Desktop.h"
#include "Files.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

// The round's seed. CORVILO_SOAK_SEED names one (to play a failed round again), or "random"
// for a new one at every run, as a long soak repeats the test (ctest --repeat); otherwise
// every run plays the same round.
quint32 seed() {
    const QByteArray asked = qgetenv("CORVILO_SOAK_SEED");
    if (asked == "random")
        return QRandomGenerator::system()->bounded(1u << 30);
    bool ok = false;
    const uint named = asked.toUInt(&ok);
    return ok ? named : 20240;
}

constexpr int commandsPerRound = 500;
constexpr int commandsPerBurst = 25;

// The keys of the commands a user gives in quick succession, with their weights.
struct KeyCommand {
    const char* keys;
    int weight;
};

constexpr KeyCommand keyCommands[] = {
    {"space", 6}, {"Left", 4},      {"Right", 4},   {"Up", 3}, {"Down", 3},
    {"m", 3},     {"Page_Down", 3}, {"Page_Up", 3}, {"f", 1},  {"Escape", 1},
};

class SoakTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const struct {
            const char* clip;
            const char* name;
            bool good;
        } files[] = {{"folder/a.mp4", "a.mp4", true},   {"random.mp4", "b.mp4", false},
                     {"short.mp4", "c.mp4", true},      {"folder/c.mp4", "d.mp4", true},
                     {"truncated.mp4", "e.mp4", false}, {"empty.mp4", "f.mp4", false}};
        for (const auto& f : files) {
            const QString path = copyInto(dir.path(), clipPath(QString::fromUtf8(f.clip)),
                                          QString::fromUtf8(f.name));
            ASSERT_FALSE(path.isEmpty());
            (f.good ? good : broken) << path;
        }
    }

    // Answers any message box, so the window takes keys again.
    void dismissBoxes() {
        for (int i = 0; i < 5; ++i) {
            const auto boxes = player->dialogs();
            if (boxes.empty())
                return;
            for (const TopWindow& box : boxes)
                player->keysTo(box.id, box.title == u"Corvilo" ? QStringLiteral("Return")
                                                               : QStringLiteral("Escape"));
            waitFor([&] { return player->dialogs().empty(); }, 1000);
        }
    }

    std::string geometryNow() {
        const auto w = player->mainWindow();
        if (!w)
            return " (no window)";
        const QRect r = windowGeometry(w->id);
        return QStringLiteral(" (window %1x%2+%3+%4, title %5, dialogs %6)")
            .arg(r.width())
            .arg(r.height())
            .arg(r.x())
            .arg(r.y())
            .arg(player->title())
            .arg(player->dialogs().size())
            .toStdString();
    }

    // Waits, at most 3 s, until the window's place and caption stay put for half a second.
    void settle() {
        const auto w = player->mainWindow();
        if (!w)
            return;
        QString last;
        int still = 0;
        waitFor(
            [&] {
                const QRect r = windowGeometry(w->id);
                const QString now = player->title() + QStringLiteral("|%1,%2,%3,%4")
                                                          .arg(r.x())
                                                          .arg(r.y())
                                                          .arg(r.width())
                                                          .arg(r.height());
                still = now == last ? still + 1 : 0;
                last = now;
                return still >= 3;
            },
            3000, 170);
    }

    // After a key went unanswered: whether the answer only came late (a busy program) or
    // needed a second press (the program thought it was in the other mode), and what the
    // window manager and the program said meanwhile.
    std::string whyNoAnswer() {
        QString why;
        if (waitFor([&] { return fullScreen(); }, 4000)) {
            why = QStringLiteral("; full screen came late");
        } else if (player->keys(QStringLiteral("f")) &&
                   waitFor([&] { return fullScreen(); }, 1000)) {
            why = QStringLiteral("; a second F brought full screen");
        } else {
            why = QStringLiteral("; a second F did not help either");
        }
        if (const auto w = player->mainWindow())
            why += QStringLiteral("; ") +
                   QString::fromUtf8(
                       runTool(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), w->id, QStringLiteral("_NET_WM_STATE")})
                           .trimmed());
        const QStringList said = player->errorOutput().split(u'\n');
        why += QStringLiteral("; last said:\n") +
               said.mid(std::max<qsizetype>(0, said.size() - 15)).join(u'\n');
        return why.toStdString();
    }

    bool fullScreen() {
        const auto w = player->mainWindow();
        return w && windowGeometry(w->id).size() == screenSize();
    }

    // The program is alive, answers a key within a second (full screen on and off) and its
    // caption is the product name, or the product name and a file that can play.
    void check(int command) {
        SCOPED_TRACE(testing::Message() << "after command " << command);
        ASSERT_TRUE(player->running()) << player->errorOutput().toStdString();
        dismissBoxes();
        ASSERT_TRUE(player->dialogs().empty());
        // Keys of the burst may still wait in the program's queue (a skip or a stop takes
        // its time); an F among them would answer for the probe's F. Let it catch up first.
        settle();
        if (fullScreen()) {
            ASSERT_TRUE(player->keys(QStringLiteral("Escape")));
            ASSERT_TRUE(waitFor([&] { return !fullScreen(); }, 1000)) << "no answer to Escape";
        }
        ASSERT_TRUE(player->keys(QStringLiteral("f")));
        ASSERT_TRUE(waitFor([&] { return fullScreen(); }, 1000))
            << "no answer to F" << geometryNow() << whyNoAnswer();
        ASSERT_TRUE(player->keys(QStringLiteral("Escape")));
        ASSERT_TRUE(waitFor([&] { return !fullScreen(); }, 1000)) << "no answer to Escape";

        // A broken file may show for a tick before the engine gives up on it.
        QString title;
        EXPECT_TRUE(waitFor(
            [&] {
                title = player->title();
                if (title == u"Corvilo")
                    return true;
                for (const QString& path : good)
                    if (title == QStringLiteral("Corvilo - ") + QFileInfo(path).fileName())
                        return true;
                return false;
            },
            1000))
            << "caption: " << title.toStdString();
    }

    // Opens a good or a broken file through the Open dialog; a broken one must be reported.
    void open(QRandomGenerator& random) {
        dismissBoxes();
        const bool isBroken = random.bounded(3) == 0;
        const QStringList& from = isBroken ? broken : good;
        const QString path = from.at(random.bounded(from.size()));
        ASSERT_TRUE(player->openThroughDialog(path)) << path.toStdString();
        if (isBroken) {
            EXPECT_TRUE(player->waitForDialog(QStringLiteral("Corvilo"), 2000))
                << "no message for " << path.toStdString();
            dismissBoxes();
        }
    }

    QTemporaryDir dir;
    QStringList good, broken;
};

TEST_F(SoakTest, RandomCommandsLeaveTheProgramAnsweringWithATrueCaption) {
    const quint32 roundSeed = seed();
    SCOPED_TRACE(testing::Message() << "seed " << roundSeed);
    std::printf("soak round with seed %u (CORVILO_SOAK_SEED plays it again)\n", roundSeed);
    QRandomGenerator random(roundSeed);
    ASSERT_TRUE(start({{good.first()}}));

    int total = 0;
    for (const KeyCommand& k : keyCommands)
        total += k.weight;
    for (int command = 0; command < commandsPerRound;) {
        const auto w = player->mainWindow();
        ASSERT_TRUE(w.has_value());
        ASSERT_TRUE(activate(w->id));
        for (int i = 0; i < commandsPerBurst; ++i, ++command) {
            // Now and then a file through the Open dialog, else a key.
            if (random.bounded(commandsPerBurst) == 0) {
                open(random);
                if (HasFatalFailure())
                    return;
                activate(w->id);
                continue;
            }
            int pick = random.bounded(total);
            for (const KeyCommand& k : keyCommands) {
                if ((pick -= k.weight) < 0) {
                    pressKeys(QString::fromUtf8(k.keys));
                    break;
                }
            }
        }
        check(command);
        if (HasFatalFailure())
            return;
    }
    // The program still answers a box at once after its last burst...
    ASSERT_TRUE(player->keys(QStringLiteral("alt+slash")));
    ASSERT_TRUE(player->waitForDialog(QStringLiteral("About"), 3000)) << geometryNow();
    dismissBoxes();
    // ...and every round ends with a whole close sequence, in good time.
    EXPECT_EQ(player->closeAndWait(5000), 0) << geometryNow();
}

} // namespace
} // namespace e2e
