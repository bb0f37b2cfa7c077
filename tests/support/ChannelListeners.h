#pragma once

#include "platform/InstanceChannel.h"

#include <QFile>
#include <QMetaObject>
#include <QString>
#include <QThread>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Another copy's channel, answering on a thread of its own as a second process would (a
// sent message blocks its sender, so sender and listener cannot share a thread).
class ListenerThread {
public:
    explicit ListenerThread(platform::InstanceChannel::Handler handler)
        : channel(new platform::InstanceChannel(std::move(handler))) {
        channel->moveToThread(&thread);
        thread.start();
    }
    ~ListenerThread() {
        QMetaObject::invokeMethod(
            channel, [this] { delete channel; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait(5000);
    }
    bool listen(std::uint32_t handle) {
        bool ok = false;
        QMetaObject::invokeMethod(
            channel, [&] { ok = channel->listen(handle); }, Qt::BlockingQueuedConnection);
        return ok;
    }

private:
    QThread thread;
    platform::InstanceChannel* channel;
};

// A socket file at the handle's path that takes connections into its backlog but never
// reads or answers (listening), or that refuses them as a killed copy's file does (stale).
// The file lives as long as the object: one left by an earlier run (a repeated test shares
// the runtime folder) would make the bind fail, and one left for later tests would fool them.
class RawSocketFile {
public:
    RawSocketFile(std::uint32_t handle, bool listening)
        : path(QFile::encodeName(platform::channelPath(handle))) {
        // The folder is made by the first copy that listens, which may not have run yet.
        const QByteArray folder = QFile::encodeName(platform::channelFolder());
        if (!folder.isEmpty())
            ::mkdir(folder.constData(), 0700);
        ::unlink(path.constData());
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        ok = !path.isEmpty() &&
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             (!listening || ::listen(fd, 8) == 0);
        if (!listening) {
            ::close(fd); // the file stays behind, with nobody listening
            fd = -1;
        }
    }
    ~RawSocketFile() {
        if (fd >= 0)
            ::close(fd);
        if (ok)
            ::unlink(path.constData());
    }
    RawSocketFile(const RawSocketFile&) = delete;
    RawSocketFile& operator=(const RawSocketFile&) = delete;

    bool ok = false;

private:
    QByteArray path;
    int fd = -1;
};
