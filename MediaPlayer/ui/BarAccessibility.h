#pragma once

#include <QString>

class PlayBar;

// Describes the bar and its controls to assistive technology: the buttons by their names,
// Mute as a toggle, the time slider in seconds and the volume slider from 0 to 100.
void describeBarForAccessibility(PlayBar& bar);
// Takes the descriptions away again, before the bar goes.
void forgetBarForAccessibility(PlayBar& bar);
// The time slider's text for a screen reader: "00:00:12 of 00:01:40".
QString spokenTime(long long elapsedMs, long long totalMs);
