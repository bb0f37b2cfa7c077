/*
 * Builds and ends the controller and player fixtures. SetUp installs a factory of fake engines and
 * a recorder of error boxes, then calls the virtual startPlayer, which either wires a bare
 * PlayLogic to the fake views or starts the whole program. TearDown calls the matching
 * endPlayerNow, then removes the hooks and clears the layout and full-screen flags.
 */
#include "PlayerFixture.h"
#include "Files.h"

#include "app/Entry.h"
#include "app/MainWindow.h"
#include "platform/AppGlobals.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "playback/EngineFactory.h"
#include "playback/PlayLogic.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

void ControllerFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Only the VLC kind gets an engine. Each engine copies initializeResult and failPaths as they
    // stand when it is made, so a test sets them before the engine it means to affect is created.
    setEngineFactory([this](int kind) -> MediaPlayer* {
        if (kind != kindVlc)
            return nullptr;
        ++enginesMade;
        auto* e = new FakeEngine(log, engineKind);
        e->initializeResult = initializeResult;
        e->failPaths = failPaths;
        return e;
    });
    platform::setErrorBoxHook([this](QWidget*, const QString& text, const QString& caption) {
        errorBoxes.push_back({text, caption});
    });
    startPlayer();
}

void ControllerFixture::startPlayer() {
    playLogic = new PlayLogic;
    playLogic->videoView = &video;
    playLogic->controlsView = &controls;
}

void ControllerFixture::endPlayerNow() {
    delete playLogic;
    playLogic = nullptr;
}

void PlayerFixture::startPlayer() {
    ASSERT_TRUE(initMainWindow());
    acceptUserInput();
}

void PlayerFixture::endPlayerNow() {
    endPlayer();
}

void endPlayer() {
    teardown();
    if (mainWindow != nullptr) {
        platform::destroyWindow(mainWindow);
        mainWindow = nullptr;
    }
    // Runs the deletions the destroyed window left queued, so they happen before the next test
    // starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Destroying the main window asks the application to quit, which outside a running
    // loop would end every later modal loop at once; a short run of the loop clears it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

void ControllerFixture::TearDown() {
    // The player is ended before the hooks and globals are reset, so the next test starts with
    // none of them set.
    endPlayerNow();
    setEngineFactory(nullptr);
    platform::setErrorBoxHook(nullptr);
    platform::setChooseOpenFileHook(nullptr);
    platform::setDefWindowProcHook(nullptr);
    platform::setSleepHook(nullptr);
    layoutEnabled = false;
    fullScreen = false;
}

QString ControllerFixture::makeFiles(const QStringList& names) {
    return ::makeFiles(dir.path(), names);
}

QString ControllerFixture::pathOf(const QString& name) const {
    return dir.path() + u'/' + name;
}

FakeEngine* ControllerFixture::engine() const {
    // Null both when there is no controller and when its player is not a FakeEngine.
    return playLogic != nullptr ? dynamic_cast<FakeEngine*>(playLogic->mediaPlayer) : nullptr;
}

void ControllerFixture::processEvents() {
    // Events posted while handling others wait for the next pass.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
}
