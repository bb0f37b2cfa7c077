#pragma once

#include "platform/messages.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoView.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>

class QPainter;
class QWidget;

namespace platform {
class Menu;
}

// The video window: the black area above the control bar. It holds the render window the
// engine draws into, shows the logo while there is no picture, carries the credit link,
// offers the context menu and hides the cursor over playing video.
class PlayWnd : public VideoView {
public:
    ~PlayWnd() override;

    // The one video window object, created on first use.
    static PlayWnd* instance();
    // Deletes the object behind instance() and forgets it.
    static void deleteInstance();

    // Creates the video window as a hidden child of parent.
    bool create(QWidget* parent);
    // Prepares the render window for a media kind; true when one exists afterwards. The
    // render window is always hidden afterwards.
    bool open(int kind) override;
    QWidget* renderWindow() override;
    void showRenderWindow(bool show) override;
    bool renderWindowHidden() override;
    // Through the "Video" pane, which holds the picture the change shows on.
    void announce(const QString& text) override;
    // Lays the render window out again when the picture changes.
    void setPictureShape(const PictureShape& shape) override;
    bool renderWindowExists() const;
    bool renderWindowVisible() const;
    // Puts the credit link in the top right corner and the render window below it, narrowed
    // by a pixel or two where that keeps the picture's width even.
    void layoutChildren();
    void paint(QPainter* painter, bool isRenderWindow);
    // Whether a paint of the video window shows the logo now.
    bool logoShown() const;
    // Shows the first popup of menu, greyed to the player's state, at the cursor and posts
    // the chosen command to the main window.
    void showContextMenu(std::unique_ptr<platform::Menu> menu);
    // Called on every timer tick: hides the cursor over playing video after a rest,
    // shows it again once the mouse moves.
    void autoHideCursor();
    // Forgets where the mouse was, as if it had just moved.
    void resetCursorState();
    void destroyWindows();

    // How far the mouse must move on one axis to count as moving, and how long it must
    // rest over playing video before the cursor goes.
    static constexpr int cursorMoveSlop = 5;
    static constexpr std::uint32_t cursorHideDelayMs = 5000;
    // The credit link's distance from the top and right edges.
    static constexpr int linkMargin = 5;

    QWidget* hwnd = nullptr;
    QWidget* renderHwnd = nullptr;
    std::unique_ptr<QFont> linkFont;
    QWidget* linkHwnd = nullptr;
    std::unique_ptr<QImage> logo;
    // The logo at twice the pixels, for screens of higher density; may be null.
    QImage logoDoubled;
    std::uint32_t lastActivity = 0;
    QPoint lastCursorPos;
    bool cursorHidden = false;
    // The picture the engine draws, as last reported.
    PictureShape picture;

private:
    PlayWnd() = default;
    static PlayWnd* self;
};

// The render window's place in a video window of the given size: below the credit line of
// the given height, down to the video window's bottom edge.
QRect renderWindowRect(QSize video, int linkHeight);

LRESULT videoDialogProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT renderDialogProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);
