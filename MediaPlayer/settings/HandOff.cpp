/*
 * Lets a second copy of the player pass a file to the running copy through two values under a
 * per-product registry key. Once its window exists, the running copy calls publishMainWindow: it
 * makes sure an InstanceChannel listens for the probe and new-file messages, then stores its
 * native window id. A starting copy calls handOffFile, which reads that id and, within one shared
 * deadline, checks the window with isRemoteWindow and waits for it to echo the probe; it then
 * writes the path as little-endian UTF-16 and posts the new-file message. On that message the
 * running copy calls openHandedOffFile, which reads the path back and opens it.
 */
#include "settings/HandOff.h"

#include "platform/AppGlobals.h"
#include "platform/Display.h"
#include "platform/FileSystem.h"
#include "platform/Foreground.h"
#include "platform/InstanceChannel.h"
#include "platform/ObjectTree.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "res/Product.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <algorithm>

namespace {

const QString handleValue = QStringLiteral("MainFrame_Handle");
const QString newFileValue = QStringLiteral("MainFrame_NewFile");

// Opens the key, or creates it when missing so that even a first run gets one; the result is empty
// only when both attempts fail.
std::optional<platform::RegistryKey> openHandOffKey(const QString& displayName) {
    const QString subKey = QStringLiteral("Software\\") + displayName;
    if (auto key = platform::RegistryKey::open(subKey))
        return key;
    return platform::RegistryKey::create(subKey);
}

// Clamps to 0, so an expired deadline gives a zero wait rather than a negative one; both later
// waits draw on the same 3-second budget.
int remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(0, deadline.remainingTime()));
}

// The path's UTF-16 units, little-endian, without a terminator.
QByteArray pathBytes(const QString& path) {
    // Example: "a.mp4" has 5 units and gives 10 bytes, 'a' becoming 0x61 0x00.
    QByteArray bytes(path.size() * 2, '\0');
    for (qsizetype i = 0; i < path.size(); ++i)
        qToLittleEndian<std::uint16_t>(path.at(i).unicode(), bytes.data() + 2 * i);
    return bytes;
}

} // namespace

// Type and size are checked both by query and by read, since the value may change in between; any
// DWORD of at most 4 bytes is accepted.
std::optional<std::uint32_t> readMainWindowHandle(const platform::RegistryKey& key) {
    const auto info = key.query(handleValue);
    if (!info || info->type != platform::REG_DWORD || info->size > 4)
        return std::nullopt;
    const auto value = key.read(handleValue);
    if (!value || value->type != platform::REG_DWORD || value->data.size() > 4)
        return std::nullopt;
    // Little-endian; a shorter value leaves the high bytes zero.
    std::uint32_t handle = 0;
    // Example: the bytes 01 02 give 0x0201.
    const qsizetype size = std::min<qsizetype>(value->data.size(), 4);
    for (qsizetype i = 0; i < size; ++i)
        handle |= std::uint32_t(uchar(value->data.at(i))) << (8 * i);
    // A stored zero counts as no window.
    return handle != 0 ? std::optional(handle) : std::nullopt;
}

// At most 260 units (520 bytes) are accepted; because the buffer is cleared first, a shorter value
// ends at its first zero unit.
bool readNewFileValue(const platform::RegistryKey& key,
                      std::array<char16_t, handOffPathUnits>& buffer) {
    buffer.fill(0);
    const auto info = key.query(newFileValue);
    if (!info || info->type != platform::REG_SZ || info->size > buffer.size() * 2)
        return false;
    const auto value = key.read(newFileValue);
    if (!value || value->type != platform::REG_SZ ||
        value->data.size() > qsizetype(buffer.size() * 2))
        return false;
    // The condition i + 1 < size drops an odd final byte; a full 520 bytes fill all 260 units.
    for (qsizetype i = 0; i + 1 < value->data.size(); i += 2)
        buffer[size_t(i / 2)] = qFromLittleEndian<std::uint16_t>(value->data.constData() + i);
    return true;
}

// Any failure gives an empty text, which cannot be told apart from an empty stored path.
QString readHandedOffFile(const QString& displayName) {
    const auto key = openHandOffKey(displayName);
    if (!key)
        return QString();
    std::array<char16_t, handOffPathUnits> buffer{};
    if (!readNewFileValue(*key, buffer))
        return QString();
    // A value that fills the whole buffer has no terminator: its end is the buffer's end.
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    return QString::fromUtf16(buffer.data(), end - buffer.begin());
}

// Each failed step returns false, and the caller then runs as a full copy.
bool handOffFile(const QString& displayName, const QString& path) {
    // A path the receiver could not take whole would be lost: such a file stays here.
    if (path.isEmpty() || path.size() > handOffPathUnits || path.contains(QChar(u'\0')))
        return false;
    const auto key = openHandOffKey(displayName);
    if (!key)
        return false;
    const auto handle = readMainWindowHandle(*key);
    if (!handle)
        return false;
    // A stale handle, another program's socket or a hung copy must not hold this one up.
    const QDeadlineTimer deadline(probeTimeoutMs);
    if (!platform::isRemoteWindow(*handle, remaining(deadline)))
        return false;
    // The window must answer with the probe's own number; any other result means no live copy
    // stands behind the handle.
    const auto answer = platform::sendMessageTo(*handle, WM_APP_PROBE, remaining(deadline));
    if (answer != LRESULT(WM_APP_PROBE))
        return false;
    // The path is written before the message is posted, so the receiver finds it when it reads.
    if (!key->write(newFileValue, platform::REG_SZ, pathBytes(path)))
        return false;
    return platform::postMessageTo(*handle, WM_APP_NEWFILE);
}

bool publishMainWindow(const QString& displayName, QWidget* window) {
    if (!platform::isWindow(window))
        return false;
    // Listening comes first: a copy that reads the handle must find someone to answer.
    if (platform::directChildOf<platform::InstanceChannel>(window) == nullptr &&
        platform::InstanceChannel::listenFor(window, {WM_APP_PROBE, WM_APP_NEWFILE}) == nullptr)
        return false;
    const auto key = openHandOffKey(displayName);
    if (!key)
        return false;
    // The id is stored as 4 little-endian bytes, the form readMainWindowHandle decodes.
    QByteArray bytes(4, '\0');
    qToLittleEndian<std::uint32_t>(platform::nativeWindowId(window), bytes.data());
    return key->write(handleValue, platform::REG_DWORD, bytes);
}

// Does nothing when the path is empty or unreadable, or when there is no playLogic yet; the window
// is raised only when the file opened.
void openHandedOffFile() {
    const QString path = readHandedOffFile(QString::fromUtf16(product::displayName));
    if (path.isEmpty() || !platform::isReadableFile(path) || playLogic == nullptr)
        return;
    if (playLogic->openFile(path))
        platform::bringToFront(mainWindow);
}
