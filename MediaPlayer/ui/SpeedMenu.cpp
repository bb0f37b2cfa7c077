/*
 * Builds the speed popup from the playback speed's steps and maps its commands back to steps by
 * their offset from ID_SPEED_STEP_FIRST, so both functions rely on the same step order.
 */
#include "ui/SpeedMenu.h"

#include "platform/Menu.h"
#include "playback/PlaybackSpeed.h"
#include "res/resource.h"

#include <cmath>

void appendSpeedMenu(platform::Menu& menu, double current) {
    platform::Menu* popup = menu.appendPopup(QStringLiteral("Speed"));
    const auto& steps = PlaybackSpeed::steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double step = steps[i];
        const QString text =
            step == PlaybackSpeed::normal ? QStringLiteral("Normal") : PlaybackSpeed::label(step);
        // A tolerance of 1e-4 lets a rate that is a hair off a step still check that step.
        popup->appendCheckItem(ID_SPEED_STEP_FIRST + int(i), text, std::abs(step - current) < 1e-4);
    }
}

std::optional<double> speedStepOf(int command) {
    const int index = command - ID_SPEED_STEP_FIRST;
    if (index < 0 || index >= int(PlaybackSpeed::steps.size()))
        return std::nullopt;
    return PlaybackSpeed::steps[std::size_t(index)];
}
