#pragma once

#include "playback/ControlsView.h"

// The control bar as the controller sees it, with the caption kept in step: the state
// changes that refresh the buttons refresh the caption too, so a file that starts is named
// at once instead of on the next timer tick.
class CaptionedControls : public ControlsView {
public:
    void updateButtons() override;
    void updateTime() override;
    void updateVolume() override;
    void resetTime() override;
};
