#pragma once

// Window messages between copies of the player. Each full copy listens on a local socket
// named after its main window's handle, in a folder only the user can reach; another copy
// sends a message there and, for a sent message, waits a bounded time for the answer.

#include "platform/messages.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace platform {

// Q_OBJECT lets the window's owner find its channel among its other children.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    // Called on the channel's thread for every message; posted messages wait for no answer.
    using Handler = std::function<LRESULT(UINT message, bool posted)>;

    explicit InstanceChannel(Handler handler, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Listens for the handle, taking over a socket a killed copy left behind; false when
    // another live copy listens there or the socket cannot be made.
    bool listen(std::uint32_t handle);

    // A channel for the window, living as long as it: sent messages reach its procedure at
    // once, posted ones through its message queue. Only the accepted messages pass; any
    // other number a client sends (a close, say) goes no further and is answered with 0.
    // Null when it cannot listen.
    static InstanceChannel* listenFor(QWidget* window, std::initializer_list<UINT> accepted);

private:
    void accept();
    void serve(QLocalSocket* socket);

    Handler handler;
    QLocalServer* server;
};

// The folder of the sockets: the user's runtime folder, sub folder corvilo.
QString channelFolder();
// Tests use a folder of their own; an empty path restores the default.
void setChannelFolder(const QString& folder);
QString channelPath(std::uint32_t handle);

// Sends the message to the copy listening for the handle and returns its answer; nothing
// when no copy answers within timeoutMs, whatever the listener does meanwhile.
std::optional<LRESULT> sendMessageTo(std::uint32_t handle, UINT message, int timeoutMs);
// Queues the message at the copy listening for the handle; true once it has been handed over.
bool postMessageTo(std::uint32_t handle, UINT message, int timeoutMs = 3000);
// Whether a copy listens for the handle.
bool isRemoteWindow(std::uint32_t handle, int timeoutMs = 1000);

} // namespace platform
