#include "platform/InstanceChannel.h"

#include "platform/Display.h"
#include "platform/Window.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <sys/stat.h>

namespace platform {
namespace {

// A request is the mark, the message and whether an answer is wanted; an answer is the
// procedure's result. All fields little-endian.
constexpr char requestMark[4] = {'C', 'R', 'V', 'L'};
constexpr qint64 requestSize = 12;
constexpr qint64 answerSize = 8;
// A client that connects and says nothing is dropped after this long.
constexpr int silentClientMs = 3000;
constexpr int staleProbeMs = 500;

QString& overrideFolder() {
    static QString folder;
    return folder;
}

QByteArray request(UINT message, bool wantsAnswer) {
    QByteArray bytes(requestMark, sizeof requestMark);
    bytes.resize(requestSize);
    qToLittleEndian<std::uint32_t>(message, bytes.data() + 4);
    qToLittleEndian<std::uint32_t>(wantsAnswer ? 1 : 0, bytes.data() + 8);
    return bytes;
}

int remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// One exchange with the listener; every step shares one deadline.
std::optional<LRESULT> exchange(std::uint32_t handle, UINT message, bool wantsAnswer,
                                int timeoutMs) {
    if (handle == 0)
        return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(channelPath(handle));
    if (!socket.waitForConnected(remaining(deadline)))
        return std::nullopt;
    socket.write(request(message, wantsAnswer));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(remaining(deadline)))
            return std::nullopt;
    if (!wantsAnswer) {
        socket.disconnectFromServer();
        return 0;
    }
    while (socket.bytesAvailable() < answerSize)
        if (deadline.hasExpired() || !socket.waitForReadyRead(remaining(deadline)))
            return std::nullopt;
    const QByteArray answer = socket.read(answerSize);
    return static_cast<LRESULT>(qFromLittleEndian<qint64>(answer.constData()));
}

bool makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return true;
    QDir().mkpath(QFileInfo(folder).absolutePath());
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || QFileInfo(folder).isDir();
}

} // namespace

QString channelFolder() {
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    // Qt checks that the runtime folder belongs to the user and is closed to others.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/corvilo");
}

void setChannelFolder(const QString& folder) {
    overrideFolder() = folder;
}

QString channelPath(std::uint32_t handle) {
    const QString folder = channelFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/window-") + QString::number(handle, 16) +
           QStringLiteral(".sock");
}

InstanceChannel::InstanceChannel(Handler h, QObject* parent)
    : QObject(parent), handler(std::move(h)), server(new QLocalServer(this)) {
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::~InstanceChannel() {
    server->close(); // removes the socket file
}

bool InstanceChannel::listen(std::uint32_t handle) {
    const QString path = channelPath(handle);
    if (handle == 0 || path.isEmpty() || !makeFolder(channelFolder()))
        return false;
    if (QFileInfo::exists(path)) {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(staleProbeMs))
            return false; // a live copy listens there
        QLocalServer::removeServer(path);
    }
    return server->listen(path);
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        QTimer::singleShot(silentClientMs, socket, [socket] {
            if (socket->property("corvilo.served").toBool())
                return;
            socket->abort();
            socket->deleteLater();
        });
    }
}

void InstanceChannel::serve(QLocalSocket* socket) {
    if (socket->property("corvilo.served").toBool() || socket->bytesAvailable() < requestSize)
        return;
    socket->setProperty("corvilo.served", true);
    // The fields are read at fixed places of a buffer of the request's size, so a short read
    // is refused rather than read past its end.
    std::array<char, requestSize> request{};
    if (socket->read(request.data(), requestSize) != requestSize ||
        std::memcmp(request.data(), requestMark, sizeof requestMark) != 0) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const UINT message = qFromLittleEndian<std::uint32_t>(request.data() + 4);
    const bool wantsAnswer = qFromLittleEndian<std::uint32_t>(request.data() + 8) != 0;
    // The handler may run a loop of its own; the socket must outlive it or be noticed gone.
    QPointer<QLocalSocket> guard(socket);
    const LRESULT result = handler ? handler(message, !wantsAnswer) : 0;
    if (guard.isNull())
        return;
    if (wantsAnswer) {
        QByteArray answer(answerSize, '\0');
        qToLittleEndian<qint64>(result, answer.data());
        socket->write(answer);
    }
    socket->disconnectFromServer();
}

InstanceChannel* InstanceChannel::listenFor(QWidget* window, std::initializer_list<UINT> accepted) {
    const std::uint32_t handle = nativeWindowId(window);
    QPointer<QWidget> target(window);
    const QList<UINT> passes(accepted);
    auto* channel = new InstanceChannel(
        [target, passes](UINT message, bool posted) -> LRESULT {
            // Anyone of this user can connect; the window must never see a message it would
            // take from its own system (a close would skip the whole close sequence).
            if (!passes.contains(message) || !isWindow(target.data()))
                return 0;
            if (posted) {
                postMessage(target.data(), message, 0, 0);
                return 0;
            }
            return sendMessage(target.data(), message, 0, 0);
        },
        window);
    if (!channel->listen(handle)) {
        delete channel;
        return nullptr;
    }
    return channel;
}

std::optional<LRESULT> sendMessageTo(std::uint32_t handle, UINT message, int timeoutMs) {
    return exchange(handle, message, true, timeoutMs);
}

bool postMessageTo(std::uint32_t handle, UINT message, int timeoutMs) {
    return exchange(handle, message, false, timeoutMs).has_value();
}

bool isRemoteWindow(std::uint32_t handle, int timeoutMs) {
    if (handle == 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(channelPath(handle));
    return socket.waitForConnected(timeoutMs);
}

} // namespace platform
