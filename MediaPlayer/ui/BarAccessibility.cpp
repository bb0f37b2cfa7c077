/*
 * Publishes the control bar and each of its controls to assistive technology, and withdraws them
 * again. describeBarForAccessibility walks the bar-control table and skips ids the bar has no
 * widget for. It registers the two slider areas as sliders read live from the bar, Mute as a
 * toggle read from playLogic, and every other control as a button whose press clicks the widget.
 * Because the descriptions hold references to the bar, forgetBarForAccessibility must run before
 * the bar is destroyed.
 */
#include "ui/BarAccessibility.h"

#include "platform/Accessibility.h"
#include "platform/AppGlobals.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "res/resource.h"
#include "ui/BarControls.h"
#include "ui/BarGeometry.h"
#include "ui/PlayBar.h"

#include <QAbstractButton>
#include <QString>

using platform::AccessibleDescription;
using platform::AccessibleKind;

namespace {

// The time slider steps in seconds and the volume slider in points of its 0 to 100 range.
constexpr double timeStepSeconds = 5;
constexpr double volumeStep = 10;

AccessibleDescription describe(PlayBar& bar, const BarControl& row, QWidget* control) {
    AccessibleDescription d;
    d.name = QString::fromLatin1(row.name);
    switch (row.id) {
    case IDC_TIME_BAR:
        d.kind = AccessibleKind::slider;
        // Whole seconds only: 12345 ms reads as 12, because the division is done on integers
        // before the conversion.
        d.value = [&bar] { return double(bar.elapsedMs / 1000); };
        d.maximum = [&bar] { return double(bar.totalMs / 1000); };
        // A value set in seconds goes back in milliseconds, so 12.5 becomes 12500.
        d.setTo = [&bar](double seconds) { bar.seekTo(std::int64_t(seconds * 1000)); };
        d.valueText = [&bar] { return spokenTime(bar.elapsedMs, bar.totalMs); };
        d.step = timeStepSeconds;
        return d;
    case IDC_VOLUME_BAR:
        d.kind = AccessibleKind::slider;
        d.value = [&bar] { return double(bar.shownVolume); };
        d.maximum = [] { return 100.0; };
        // Rounds to the nearest value (42.6 becomes 43), and does nothing while there is no
        // playLogic.
        d.setTo = [](double volume) {
            if (playLogic != nullptr)
                playLogic->setVolume(int(volume + 0.5));
        };
        d.valueText = [&bar] { return QStringLiteral("%1 %").arg(bar.shownVolume); };
        d.step = volumeStep;
        return d;
    default:
        break;
    }
    // Every row other than the two sliders ends up here, so a new slider id needs its own case
    // above.
    d.kind = row.id == IDC_MUTE ? AccessibleKind::toggle : AccessibleKind::button;
    if (row.id == IDC_MUTE)
        d.checked = [] { return playLogic != nullptr && playLogic->muted; };
    // As a click would: the button posts its command.
    d.press = [control] {
        // A widget that is not a QAbstractButton leaves the press without effect.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->click();
    };
    return d;
}

} // namespace

void describeBarForAccessibility(PlayBar& bar) {
    platform::describeAccessible(
        bar.hwnd, {.kind = AccessibleKind::toolBar, .name = QStringLiteral("Controls")});
    for (const BarControl& row : barControls())
        if (QWidget* control = bar.control(row.id))
            platform::describeAccessible(control, describe(bar, row, control));
}

void forgetBarForAccessibility(PlayBar& bar) {
    // The descriptions read the bar; its windows outlive it until their deferred deletion,
    // and a reader asking in between must not reach a bar that is gone.
    for (const BarControl& row : barControls())
        if (QWidget* control = bar.control(row.id))
            platform::forgetAccessible(control);
}

QString spokenTime(long long elapsedMs, long long totalMs) {
    return bar::formatTime(elapsedMs, kindVlc) + QStringLiteral(" of ") +
           bar::formatTime(totalMs, kindVlc);
}
