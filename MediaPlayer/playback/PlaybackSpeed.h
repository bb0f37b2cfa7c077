#pragma once

// How fast the file plays, kept for the rest of the run: the steps the keys and the menu
// move along, and the rate the bus may set anywhere between the slowest and the fastest.

#include <QString>
#include <array>

class PlaybackSpeed {
public:
    static constexpr std::array<double, 10> steps = {0.25, 0.5,  0.75, 1.0, 1.25,
                                                     1.5,  1.75, 2.0,  3.0, 4.0};
    static constexpr double minimum = steps.front();
    static constexpr double maximum = steps.back();
    static constexpr double normal = 1.0;

    double value() const { return rate; }
    // Sets a rate between the slowest and the fastest, as given; anything else (not a
    // number too) is refused and the speed stays.
    bool set(double value);
    // The next step up or down from the speed now, which may lie between steps; at the end
    // of the steps the speed stays.
    void faster();
    void slower();
    void reset() { rate = normal; }

    // The step above or below a rate; the rate itself at the end of the steps.
    static double stepAbove(double value);
    static double stepBelow(double value);
    // The rate as the menu and the note write it: "1.5×", "0.25×".
    static QString label(double value);
    // What a change reads on the picture and to screen readers: "Speed: 1.5×", "Speed: normal".
    static QString feedback(double value);

private:
    double rate = normal;
};
