#pragma once

#include <optional>

namespace platform {
class Menu;
}

// Appends the "Speed" popup: one choice for each of the speed's steps, slowest first, the
// current one checked (none for a rate between steps).
void appendSpeedMenu(platform::Menu& menu, double current);
// The rate an item of the speed popup stands for, by its command; nullopt for any other.
std::optional<double> speedStepOf(int command);
