#include "playback/PlaybackSpeed.h"

#include <algorithm>
#include <cmath>

namespace {

// A rate read back through the engine or the bus is a float's worth of its step.
constexpr double sameRate = 1e-4;

} // namespace

bool PlaybackSpeed::set(double value) {
    if (!(value >= minimum - sameRate && value <= maximum + sameRate))
        return false;
    rate = std::clamp(value, minimum, maximum);
    return true;
}

void PlaybackSpeed::faster() {
    rate = stepAbove(rate);
}

void PlaybackSpeed::slower() {
    rate = stepBelow(rate);
}

double PlaybackSpeed::stepAbove(double value) {
    for (double step : steps)
        if (step > value + sameRate)
            return step;
    return value;
}

double PlaybackSpeed::stepBelow(double value) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (*it < value - sameRate)
            return *it;
    return value;
}

QString PlaybackSpeed::label(double value) {
    // At most two decimals, none trailing: 1.5, 0.25, 2; a rate from the bus is rounded so.
    return QString::number(std::round(value * 100) / 100, 'g', 4) + QChar(0x00D7);
}

QString PlaybackSpeed::feedback(double value) {
    if (std::abs(value - normal) < sameRate)
        return QStringLiteral("Speed: normal");
    return QStringLiteral("Speed: ") + label(value);
}
