// A whole client stream at the channel of a running copy's main window: any bytes, sent in
// any pieces, left open or closed; and the handed-off path the window reads from the store
// when the stream asks it to open a new file.

#include "Check.h"

#include "platform/InstanceChannel.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "settings/HandOff.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;

namespace {

const QString displayName = QStringLiteral("Corvilo");
constexpr char mark[4] = {'C', 'R', 'V', 'L'};

// The channel's messages as the window's procedure gets them.
std::vector<UINT> received;
bool recording = false;

LRESULT procedure(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (recording)
        received.push_back(message);
    switch (message) {
    case WM_APP_PROBE:
        return WM_APP_PROBE;
    case WM_APP_NEWFILE:
        openHandedOffFile(); // reads the path; no player here to open it
        return 0;
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

struct Copy {
    Copy() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_channel";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        FUZZ_CHECK(dir.isValid());
        setRegistryPath(dir.path() + QStringLiteral("/config/registry.db"));
        setChannelFolder(dir.path() + QStringLiteral("/corvilo"));
        window = createWindow(procedure, displayName);
        FUZZ_CHECK(publishMainWindow(displayName, window));
        const auto key = RegistryKey::open(QStringLiteral("Software\\") + displayName);
        FUZZ_CHECK(key);
        path = QFile::encodeName(channelPath(*readMainWindowHandle(*key)));
    }

    QApplication* app;
    QTemporaryDir dir;
    QWidget* window;
    QByteArray path;
};

// The path the window reads back from a stored value of this type and data.
QString expectedPath(std::uint32_t type, const QByteArray& data) {
    if (type != REG_SZ || data.size() > 2 * handOffPathUnits)
        return QString();
    QString path;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
        const char16_t unit = qFromLittleEndian<std::uint16_t>(data.constData() + i);
        if (unit == 0)
            break;
        path += QChar(unit);
    }
    return path;
}

int connectTo(const QByteArray& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    return fd;
}

// The channel's own end of each client still being served.
qsizetype openClients(const QWidget* window) {
    return window->findChildren<QLocalSocket*>().size();
}

void pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the loop until the channel has let go of every client; false when it holds on.
bool settle(const QWidget* window, int ms) {
    const QDeadlineTimer deadline(ms);
    do {
        pump();
        if (openClients(window) == 0)
            return true;
    } while (!deadline.hasExpired());
    return false;
}

QByteArray readAll(int fd) {
    QByteArray bytes;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Copy copy;
    FuzzedDataProvider input(data, size);

    // The handed-off path as the store holds it, when the input gives one.
    std::uint32_t type = 0;
    QByteArray value;
    const bool storesPath = input.ConsumeBool();
    if (storesPath) {
        type = input.PickValueInArray({REG_SZ, REG_SZ, REG_BINARY, REG_DWORD, 0u});
        const auto bytes = input.ConsumeBytes<char>(input.ConsumeIntegralInRange(0, 600));
        value = QByteArray(bytes.data(), qsizetype(bytes.size()));
        const auto key = RegistryKey::create(QStringLiteral("Software\\") + displayName);
        FUZZ_CHECK(key && key->write(QStringLiteral("MainFrame_NewFile"), type, value));
        FUZZ_CHECK(readHandedOffFile(displayName) == expectedPath(type, value));
    }

    // The stream, in pieces with the loop run between them.
    const bool closes = input.ConsumeBool();
    QByteArray stream;
    received.clear();
    recording = true;
    const int fd = connectTo(copy.path);
    while (input.remaining_bytes() > 0) {
        const std::string piece = input.ConsumeRandomLengthString(4096);
        if (!piece.empty() && ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) > 0)
            stream.append(piece.data(), qsizetype(piece.size()));
        pump();
    }
    if (closes)
        ::shutdown(fd, SHUT_WR);
    // A whole request is served at once; a partial one is held until the client goes.
    const bool whole = stream.size() >= 12;
    if (whole || closes)
        FUZZ_CHECK(settle(copy.window, 2000));
    const QByteArray answer = readAll(fd);
    ::close(fd);
    FUZZ_CHECK(settle(copy.window, 2000));
    pump(); // posted messages
    recording = false;

    const bool marked = whole && std::memcmp(stream.constData(), mark, sizeof mark) == 0;
    const UINT message = marked ? qFromLittleEndian<std::uint32_t>(stream.constData() + 4) : 0;
    const bool wantsAnswer =
        marked && qFromLittleEndian<std::uint32_t>(stream.constData() + 8) != 0;
    const bool accepted = marked && (message == WM_APP_PROBE || message == WM_APP_NEWFILE);
    // Only the accepted messages reach the window, each request once.
    FUZZ_CHECK(received.size() == (accepted ? 1u : 0u));
    FUZZ_CHECK(!accepted || received.front() == message);
    if (wantsAnswer) {
        const LRESULT expected = message == WM_APP_PROBE ? LRESULT(WM_APP_PROBE) : 0;
        FUZZ_CHECK(answer.size() == 8);
        FUZZ_CHECK(qFromLittleEndian<qint64>(answer.constData()) == expected);
    } else {
        FUZZ_CHECK(answer.isEmpty());
    }
    return 0;
}
