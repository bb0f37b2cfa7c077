#include "app/Entry.h"

#include "app/CaptionedControls.h"
#include "app/CommandLine.h"
#include "app/Corvilo.h"
#include "app/DesktopServices.h"
#include "app/Layout.h"
#include "app/MainWindow.h"
#include "platform/Accessibility.h"
#include "platform/AppGlobals.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/GlProbe.h"
#include "platform/PathBytes.h"
#include "platform/Resources.h"
#include "platform/VideoOutput.h"
#include "platform/Window.h"
#include "platform/WindowPlacement.h"
#include "playback/PlayLogic.h"
#include "res/Accelerators.h"
#include "res/Product.h"
#include "settings/HandOff.h"
#include "settings/Settings.h"
#include "ui/PlayBar.h"
#include "ui/PlayWnd.h"
#include "ui/SkinImages.h"
#include "ui/WindowToolkit.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <new>

int wWinMain(int argc, char* argv[]) {
    // Help and version need no display.
    const CommandLine asked = parseCommandLine(argc, argv);
    if (asked.action == CommandLine::Action::help)
        return printAnswer(usageText(), "the help text");
    if (asked.action == CommandLine::Action::version)
        return printAnswer(versionText(), "the version");
    // Taken whole as one path: it may hold blanks, and quotes are not removed. Made absolute
    // at once, as the play list needs the file's folder.
    const QString commandLine = platform::absolutePath(asked.file);

    platform::preferX11();
    // Qt would abort with a core dump; one line and a failure code say it plainly.
    if (!platform::displayReachable()) {
        std::fputs("corvilo: cannot connect to a display\n", stderr);
        return 1;
    }
    // Every argument is the file's: the toolkit gets none to read as its own options.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    // Lets window managers and task bars match the window to its desktop entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf16(product::desktopId));
    app.setApplicationName(QString::fromUtf16(product::productId));
    app.setOrganizationName(QString::fromUtf16(product::makerName));
    // The close sequence decides when the program ends, not the last window.
    app.setQuitOnLastWindowClosed(false);

    loadSettings();
    theApp = new Corvilo;

    const QString displayName = QString::fromUtf16(product::displayName);
    const auto namesFile = [&] {
        return !commandLine.isEmpty() && platform::isReadableFile(commandLine);
    };
    // A copy already running takes the file; this one then ends without a window.
    if (namesFile() && handOffFile(displayName, commandLine)) {
        exitApp();
        return 0;
    }

    // Only a copy that shows a window asks how OpenGL is done here, while the window comes
    // up. The probe's child ends with this scope at the latest, whichever way it is left.
    platform::GlProbe glProbe;
    platform::startVideoOutputProbe(glProbe);

    if (!initMainWindow())
        return 0;
    if (namesFile())
        playLogic->openFile(commandLine);
    // Only now can a later copy's file be taken: the controller and its windows exist.
    publishMainWindow(displayName, mainWindow);
    acceptUserInput();
    startDesktopServices();

    const int code = QApplication::exec();
    exitApp();
    return code;
}

bool initMainWindow() {
    resetLayout();
    initWindowToolkit();
    platform::installAccessibility();
    mainWindow = platform::createWindow(mainWndProc, QStringLiteral("Media Player"));
    if (mainWindow == nullptr)
        return false;
    // A frame named by its caption.
    platform::describeAccessible(mainWindow, {.kind = platform::AccessibleKind::window});
    playLogic = new (std::nothrow) PlayLogic;
    if (playLogic == nullptr)
        return false;
    if (!createChildWindows())
        return false;
    playBar->updateVolume();
    timerId = mainWindow->startTimer(mainTimerPeriodMs);
    // Shown where it was closed last time, maximised if it was.
    if (placementValid)
        platform::setWindowPlacement(mainWindow, mainPlacement);
    // Sized before it is shown: a resize right after the window appears races with the
    // window manager's own placement of it, which may win with a size of its choosing.
    layoutEnabled = true;
    layoutWindows();
    mainWindow->show();
    playBar->updateButtons();
    layoutWindows();
    return true;
}

void acceptUserInput() {
    mainWindow->setAcceptDrops(true);
    platform::installAccelerators(mainWindow, mainAccelerators());
}

bool createChildWindows() {
    playWnd = PlayWnd::instance();
    if (playWnd == nullptr || !playWnd->create(mainWindow))
        return false;
    // The logo is decoded once; without it the idle window is plain black.
    if (const auto bytes = platform::findPngResource(QStringLiteral("142"))) {
        playWnd->logo.reset(loadPngResource(*bytes));
        if (playWnd->logo != nullptr)
            playWnd->logoDoubled = loadDoubledSkin(QStringLiteral("142"), *playWnd->logo);
    }
    playWnd->resetCursorState();
    playLogic->videoView = playWnd;
    playBar = PlayBar::instance();
    if (playBar == nullptr || !playBar->create(mainWindow))
        return false;
    static CaptionedControls controls;
    playLogic->controlsView = &controls;
    return playBar->setupFont();
}

void exitApp() {
    saveSettings();
    // Windows destroyed by the close sequence go before the application does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete theApp;
    theApp = nullptr;
    shutdownWindowToolkit();
}
