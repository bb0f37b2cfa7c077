#pragma once

#include "playback/ControlsView.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoView.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

// A video window without a screen: a render window exists for the engine's kind only, and
// its visibility is a flag.
class FakeVideoView : public VideoView {
public:
    bool open(int kind) override {
        if (kind != kindVlc) {
            render.reset();
            return false;
        }
        if (render == nullptr)
            render = std::make_unique<QWidget>();
        visible = false;
        return true;
    }
    QWidget* renderWindow() override { return render.get(); }
    void showRenderWindow(bool show) override { visible = render != nullptr && show; }
    bool renderWindowHidden() override { return render != nullptr && !visible; }
    void announce(const QString& text) override { announced.push_back(text); }
    void setPictureShape(const PictureShape& shape) override { picture = shape; }

    std::unique_ptr<QWidget> render;
    PictureShape picture;
    bool visible = false;
    QStringList announced;
};

// A control bar that writes down what it was asked to show.
class FakeControlsView : public ControlsView {
public:
    void updateButtons() override { calls.push_back("updateButtons"); }
    void updateTime() override { calls.push_back("updateTime"); }
    void updateVolume() override { calls.push_back("updateVolume"); }
    void resetTime() override { calls.push_back("resetTime"); }

    std::vector<std::string> calls;
};
