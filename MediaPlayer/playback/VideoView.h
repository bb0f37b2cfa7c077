#pragma once

class QString;
class QWidget;
struct PictureShape;

// What the controller asks of the video window around the engine's picture.
class VideoView {
public:
    virtual ~VideoView() = default;
    // Prepares the render window for a media kind; false when the kind has none.
    virtual bool open(int kind) = 0;
    // The window the engine draws into, or null.
    virtual QWidget* renderWindow() = 0;
    virtual void showRenderWindow(bool show) = 0;
    // True when the render window exists and is hidden.
    virtual bool renderWindowHidden() = 0;
    // Tells screen readers a short text once (a change the picture shows).
    virtual void announce(const QString& text) = 0;
    // The picture the engine draws now, for fitting the render window to it.
    virtual void setPictureShape(const PictureShape& shape) = 0;
};
