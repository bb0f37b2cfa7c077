#include "app/Entry.h"

#include "app/Corvilo.h"
#include "app/Layout.h"
#include "app/MainWindow.h"
#include "platform/AppGlobals.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "res/Accelerators.h"
#include "res/Product.h"
#include "ui/PlayWnd.h"

#include <QApplication>
#include <QStringList>
#include <new>

QString commandLineOf(int argc, char* argv[]) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args.join(u' ');
}

int wWinMain(int argc, char* argv[]) {
    platform::preferX11();
    QApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf16(product::productId));
    app.setOrganizationName(QString::fromUtf16(product::makerName));
    // The close sequence decides when the program ends, not the last window.
    app.setQuitOnLastWindowClosed(false);

    theApp = new Corvilo;
    // Taken whole as one path: it may hold blanks, and quotes are not removed.
    const QString commandLine = commandLineOf(argc, argv);

    if (!initMainWindow())
        return 0;
    if (!commandLine.isEmpty() && platform::isReadableFile(commandLine))
        playLogic->openFile(commandLine);
    acceptUserInput();

    const int code = QApplication::exec();
    exitApp();
    return code;
}

bool initMainWindow() {
    resetLayout();
    mainWindow = platform::createWindow(mainWndProc, QStringLiteral("Media Player"));
    if (mainWindow == nullptr)
        return false;
    playLogic = new (std::nothrow) PlayLogic;
    if (playLogic == nullptr)
        return false;
    if (!createChildWindows())
        return false;
    timerId = mainWindow->startTimer(mainTimerPeriodMs);
    mainWindow->show();
    layoutEnabled = true;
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
    playLogic->videoView = playWnd;
    return true;
}

void exitApp() {
    // Windows destroyed by the close sequence go before the application does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete theApp;
    theApp = nullptr;
}
