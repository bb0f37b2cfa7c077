#pragma once

// Drives the built player on the test X server: starts it, finds its windows, types keys
// into it, takes screenshots and closes it through the window manager. Every wait is
// bounded.

#include "Waiting.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace e2e {

QString playerPath();

// Runs a helper tool and returns its standard output; the tool is killed after timeoutMs.
QByteArray runTool(const QString& program, const QStringList& args, int timeoutMs = 5000,
                   bool* ok = nullptr);

// A top-level window the window manager knows of.
struct TopWindow {
    QString id;
    qint64 pid = 0;
    QString title;
    bool dialog = false;
};

std::vector<TopWindow> topWindows();
// Clicks a mouse button (1 left, 3 right) count times at a screen position.
void clickAt(const QPoint& at, int button = 1, int count = 1);
// Presses keys (xdotool names, e.g. "ctrl+o") on whatever has the focus, through XTEST, as
// a user would: the window manager sees them first.
void pressKeys(const QString& keys);
// Makes the window the active one and waits until it is.
bool activate(const QString& windowId);
// The active window's id, as topWindows() writes it ("0x..."), or empty.
QString activeWindow();
// The window holding the keyboard focus, written the same way, or empty.
QString focusedWindow();
// Whether a popup (a menu) of the program with this process id shows on the screen.
bool popupShows(qint64 pid);
// The window manager's windows from bottom to top.
QStringList stackingOrder();
QSize screenSize();
// Where the window's inside is on the screen.
QRect windowGeometry(const QString& windowId);
// Where the window is on the screen with the window manager's frame around it.
QRect frameGeometry(const QString& windowId);
// The window's inside, from a screenshot of the screen.
QImage grabWindow(const QString& windowId);

// --- reading screenshots -------------------------------------------------------------------

// The middle of the picture, clear of letterbox bars and the window's edges.
QImage middleOf(const QImage& image);
// Near-white pixels in the top third of the image, where a note shows over a picture without
// white.
int whiteAtTheTop(const QImage& image);
// Colours (3 bits a channel) covering at least 1% of the image.
int distinctColours(const QImage& image);
// "red", "green", "blue", "white", "black" or "other", for the average of the image.
QString colourName(const QImage& image);

// --- the player ----------------------------------------------------------------------------

struct Launch {
    // Handed over as the file system's bytes (platform/PathBytes.h), so they may name files
    // whose names are not UTF-8.
    QStringList args;
    QString alsaConfig = {}; // the ALSA configuration; empty: a null sound device
    QString pathFirst = {};  // a folder searched before PATH for programs the player starts
    QString program = {};    // empty: the built player
    QString workingDir = {}; // empty: the tests' own
    // The settings folder (XDG_CONFIG_HOME). Empty: a folder of this player's own, so one
    // test's remembered window and running copy do not reach into another's. Copies meant to
    // meet each other share one.
    QString configHome = {};
    // NAME=value settings added to the program's environment.
    QStringList environment = {};
    // A descriptor the program gets as its standard output; -1: /dev/null.
    int standardOutput = -1;
};

// A pipe for a program's standard output, as `out=$(corvilo)` makes one: its reading end
// comes to an end only when no process holds the writing end any more.
class OutputPipe {
public:
    OutputPipe();
    ~OutputPipe();
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    // The end to give the program (Launch::standardOutput); close it here once it started.
    int writeEnd() const { return writing; }
    void closeWriteEnd();
    // True when the pipe came to its end within timeoutMs (what was written is dropped).
    bool endsWithin(int timeoutMs);

private:
    int reading = -1;
    int writing = -1;
};

// The processes, still running, that the player with this id started as its OpenGL probe.
std::vector<qint64> glProbesOf(qint64 playerPid);

class Player {
public:
    explicit Player(const Launch& launch);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Starts the program and waits for its main window.
    bool start(int timeoutMs = 5000);
    // Starts the program without waiting for anything.
    bool spawn(int timeoutMs = 5000);
    // The exit code once the program has ended normally within timeoutMs.
    std::optional<int> waitForExit(int timeoutMs);
    bool running() const;
    qint64 pid() const;

    std::vector<TopWindow> windows() const;
    std::optional<TopWindow> mainWindow() const;
    std::vector<TopWindow> dialogs() const;
    QString title() const;
    bool waitForTitle(const QString& title, int timeoutMs);
    bool waitForDialog(const QString& title, int timeoutMs);

    // Activates the main window (or the given one) and presses keys there.
    bool keys(const QString& keys);
    bool keysTo(const QString& windowId, const QString& keys);

    QImage grab() const;
    QImage grabVideo() const { return middleOf(grab()); }
    bool waitForColour(const QString& name, int timeoutMs);

    // Everything the program has written to stderr so far.
    QString errorOutput() const;
    int countInErrorOutput(const QString& text) const;
    bool waitForErrorOutput(const QString& text, int times, int timeoutMs);

    // Opens a file through Ctrl+O and the Open dialog, typing its path.
    bool openThroughDialog(const QString& path);

    // Asks the window manager to close the main window (Alt+F4) and waits for the exit.
    // Returns the exit code, or nothing when the program did not end normally in time.
    std::optional<int> closeAndWait(int timeoutMs = 10000);
    void kill();

private:
    Launch launch;
    QTemporaryDir dir;
    std::unique_ptr<QProcess> process;
    bool started = false;
};

// Kills a player left running by a failed test.
class DesktopTest : public ::testing::Test {
protected:
    // Starts the player into `player`; false (with the program's stderr reported) when no
    // main window came up.
    [[nodiscard]] bool start(const Launch& launch);
    // The installed or unpacked command plays a clip and ends at its close; then, with a
    // library that refuses the close put in place of the one beside the program, it stays
    // open: the program loads the library of its own folder.
    void expectPlaysAndClosesThroughItsOwnLibrary(const QString& command);
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<Player> player;
};

} // namespace e2e
