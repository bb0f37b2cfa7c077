/*
 * Turns stored accelerator entries into Qt shortcuts on a window. keyOf maps an entry's key to a
 * Qt key, toKeySequence adds the modifiers, and installAccelerators makes one window-wide
 * QShortcut per entry that posts WM_COMMAND with the entry's command. Entries marked no-repeat are
 * also registered with one HeldKeys object, created only when the first such entry is met.
 */
#include "platform/Accelerators.h"

#include "platform/HeldKeys.h"
#include "platform/Window.h"

#include <QShortcut>
#include <QWidget>

namespace platform {
namespace {

struct VirtualKey {
    std::uint16_t vk;
    Qt::Key key;
};

// Only these virtual keys have a Qt counterpart here; any other makes keyOf return 0, and the
// entry is skipped.
constexpr VirtualKey virtualKeys[] = {
    {VK_SPACE, Qt::Key_Space}, {VK_PRIOR, Qt::Key_PageUp},  {VK_NEXT, Qt::Key_PageDown},
    {VK_LEFT, Qt::Key_Left},   {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},   {VK_ESCAPE, Qt::Key_Escape}, {VK_BACK, Qt::Key_Backspace},
};

int keyOf(const Accelerator& accel) {
    if (!(accel.fVirt & FVIRTKEY))
        return accel.key; // a character: Qt names printable keys by their code
    // Letters and digits have the same codes as virtual keys and as Qt keys.
    if ((accel.key >= '0' && accel.key <= '9') || (accel.key >= 'A' && accel.key <= 'Z'))
        return accel.key;
    for (const VirtualKey& v : virtualKeys)
        if (v.vk == accel.key)
            return v.key;
    return 0;
}

} // namespace

QKeySequence toKeySequence(const Accelerator& accel) {
    const int key = keyOf(accel);
    if (key == 0)
        return {};
    int modifiers = 0;
    if (accel.fVirt & FCONTROL)
        modifiers |= Qt::CTRL;
    if (accel.fVirt & FALT)
        modifiers |= Qt::ALT;
    if (accel.fVirt & FSHIFT)
        modifiers |= Qt::SHIFT;
    // Key and modifier flags share one int; Ctrl+Right, for example, is Qt::Key_Right | Qt::CTRL.
    return QKeySequence(key | modifiers);
}

void installAccelerators(QWidget* window, std::span<const Accelerator> table) {
    HeldKeys* held = nullptr;
    for (const Accelerator& accel : table) {
        const QKeySequence keys = toKeySequence(accel);
        if (keys.isEmpty())
            continue;
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        // No-repeat entries turn auto-repeat off, so a held key fires once.
        shortcut->setAutoRepeat(!(accel.fVirt & FNOREPEAT));
        if (accel.fVirt & FNOREPEAT) {
            if (held == nullptr)
                held = new HeldKeys(window);
            held->add(keys[0]);
        }
        const std::uint16_t cmd = accel.cmd;
        // Commands from accelerators carry 1 in the high word, as menus carry 0.
        QObject::connect(shortcut, &QShortcut::activated, window, [window, cmd] {
            // Posted rather than sent, so the command runs later from the window's queue; command
            // 100 arrives as wParam 65636.
            postMessage(window, WM_COMMAND, (WPARAM{1} << 16) | cmd, 0);
        });
    }
}

} // namespace platform
