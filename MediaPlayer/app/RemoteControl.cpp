#include "app/RemoteControl.h"

#include "app/DesktopServices.h"
#include "platform/AppGlobals.h"
#include "platform/Window.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "res/resource.h"

#include <QStringList>
#include <algorithm>

namespace {

// Paths and calls waiting for their WM_APP_REMOTE; a message carries neither.
QStringList& pendingOpens() {
    static QStringList paths;
    return paths;
}

QList<std::function<void()>>& pendingCalls() {
    static QList<std::function<void()>> calls;
    return calls;
}

// The engine when it holds a file that can be moved in.
MediaPlayer* seekableEngine() {
    MediaPlayer* engine = playLogic != nullptr ? playLogic->mediaPlayer : nullptr;
    if (engine == nullptr)
        return nullptr;
    const int state = engine->getState();
    return state == statePlaying || state == statePaused ? engine : nullptr;
}

void play(std::int64_t) {
    // Play, unlike the Play key, never pauses: not even a file that is still starting.
    if (playLogic != nullptr && (playLogic->starting() || !playLogic->isPlaying()))
        playLogic->play();
}

// A seek right after an open is meant for the file that opened: it waits for it to play.
void setPosition(std::int64_t us) {
    if (playLogic != nullptr && playLogic->starting()) {
        playLogic->whenStarted([us] { setPosition(us); });
        return;
    }
    MediaPlayer* engine = seekableEngine();
    if (engine == nullptr || us < 0)
        return;
    // Checked against the file's length as it is now, never kept within it: a position
    // past the end, even by a microsecond, would end the file at once.
    const std::int64_t reachesMs = us / 1000 + (us % 1000 != 0 ? 1 : 0);
    if (reachesMs <= std::max<std::int64_t>(engine->getLength(), 0))
        engine->setTime(us / 1000);
}

void seekBy(std::int64_t offsetMs) {
    if (playLogic != nullptr && playLogic->starting()) {
        playLogic->whenStarted([offsetMs] { seekBy(offsetMs); });
        return;
    }
    MediaPlayer* engine = seekableEngine();
    if (engine == nullptr)
        return;
    const std::int64_t target = engine->getTime() + offsetMs;
    const std::int64_t length = engine->getLength();
    // Past the end means the next file, where there is one.
    if (length > 0 && target >= length && playLogic->canSkip())
        platform::sendMessage(mainWindow, WM_COMMAND, ID_NEXT, 0);
    else
        engine->setTime(std::clamp<std::int64_t>(target, 0, std::max<std::int64_t>(length, 0)));
}

void setVolume(std::int64_t value) {
    if (playLogic != nullptr)
        playLogic->setVolume(static_cast<int>(std::clamp<std::int64_t>(value, 0, 100)));
}

void openFile(std::int64_t) {
    if (pendingOpens().isEmpty())
        return;
    const QString path = pendingOpens().takeFirst();
    if (playLogic != nullptr)
        playLogic->openFile(path);
}

void call(std::int64_t) {
    if (!pendingCalls().isEmpty())
        pendingCalls().takeFirst()();
}

void raise(std::int64_t) {
    if (!platform::isWindow(mainWindow))
        return;
    mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowMinimized);
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}

struct RemoteRow {
    RemoteAction action;
    void (*run)(std::int64_t value);
};

constexpr RemoteRow remoteTable[] = {
    {RemoteAction::play, play},
    {RemoteAction::seekBy, seekBy},
    {RemoteAction::setVolume, setVolume},
    {RemoteAction::openFile, openFile},
    {RemoteAction::raise, raise},
    {RemoteAction::call, call},
    {RemoteAction::setPosition, setPosition},
};

} // namespace

void postCommand(int id) {
    if (platform::isWindow(mainWindow))
        platform::postMessage(mainWindow, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void postRemote(RemoteAction action, std::int64_t value) {
    if (platform::isWindow(mainWindow))
        platform::postMessage(mainWindow, WM_APP_REMOTE, static_cast<WPARAM>(action),
                              static_cast<LPARAM>(value));
}

bool postRemoteOpen(const QString& path) {
    // A caller that sends opens faster than files can be opened must not fill the memory.
    if (!platform::isWindow(mainWindow) || pendingOpens().size() >= maxPendingOpens)
        return false;
    pendingOpens().append(path);
    postRemote(RemoteAction::openFile);
    return true;
}

bool postRemoteCall(std::function<void()> function) {
    if (!platform::isWindow(mainWindow) || pendingCalls().size() >= maxPendingOpens)
        return false;
    pendingCalls().append(std::move(function));
    postRemote(RemoteAction::call);
    return true;
}

LRESULT onRemoteMessage(WPARAM wParam, LPARAM lParam) {
    for (const RemoteRow& row : remoteTable) {
        if (static_cast<WPARAM>(row.action) == wParam) {
            row.run(static_cast<std::int64_t>(lParam));
            refreshDesktopServices();
            return 0;
        }
    }
    return 0;
}
