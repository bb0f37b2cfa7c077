#pragma once

// What the controller asks of the control bar: to show the state, the position and the
// volume it has now.
class ControlsView {
public:
    virtual ~ControlsView() = default;
    virtual void updateButtons() = 0;
    virtual void updateTime() = 0;
    virtual void updateVolume() = 0;
    // Forgets the shown length and position (playback stopped).
    virtual void resetTime() = 0;
};
