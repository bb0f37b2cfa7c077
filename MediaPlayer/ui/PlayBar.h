#pragma once

#include "platform/messages.h"
#include "playback/ControlsView.h"
#include "res/resource.h"
#include "ui/DrawBuffer.h"
#include "ui/SeekTip.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStaticText>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QImage;
class QPainter;
class QWidget;
namespace platform {
struct DrawItem;
}

// The control bar: the skinned strip under the video with the playback buttons, the time
// slider and its text, the volume slider, Mute and Full Screen.
class PlayBar : public ControlsView {
public:
    ~PlayBar() override;
    PlayBar(const PlayBar&) = delete;
    PlayBar& operator=(const PlayBar&) = delete;

    // The one control bar, created on first use; null when it cannot be made.
    static PlayBar* instance();
    // The control bar if there is one, without making it.
    static PlayBar* existing();
    // Deletes the object behind instance() and forgets it.
    static void deleteInstance();

    bool create(QWidget* parent);
    bool setupFont();
    bool addToolTips();
    // 0 without a window, 27 without a background image, else the image's height.
    int getBarHeight() const;
    QImage* findImage(int id) const;

    void updateButtons() override;
    // Takes the position and length from a playing or paused engine, kept within 0 and the
    // length.
    void readTimes();
    void updateTime() override;
    // What a click on the time slider does: seeks the engine (within its length) and shows it.
    void seekTo(std::int64_t ms);
    void updateVolume() override;
    void resetTime() override;

    void onSize();
    int placeControl(int id, int x, int direction, int yOffset);
    void placeTimeBar(int x, int width);

    void autoHide();
    void armAutoHide();
    void disarmAutoHide();

    // Painting.
    void lock() { paintLock.lock(); }
    void unlock() { paintLock.unlock(); }
    void createBuffers();
    void composeSliders();
    void onPaint(QPainter* painter);
    void onDrawItem(const platform::DrawItem& item);
    // Copies the slider columns onto the target, or asks the window to repaint them when
    // there is none; onlyId limits it to one slider.
    void presentSliders(QPainter* target, int onlyId = 0);
    void restoreBackground(int id, QPainter& painter);
    void copyButtonBackground(QPainter& painter, int id);
    // Tiles outside `within` (when given) are left out.
    void tileImage(QPainter& painter, const QImage* image, int x, int y, int width,
                   const QRect& within = QRect()) const;
    // Draws a skin image into the target (logical pixels), from its twice-as-dense version
    // where the painter's device is of higher density.
    void drawSkin(QPainter& painter, const QRect& target, const QImage* image) const;
    void drawVolumeBar(QPainter& painter);
    void drawTimeBar(QPainter& painter);

    // The sliders.
    void onLButtonDown(LPARAM lParam);
    void onDrag(LPARAM lParam);
    void endDrag();
    // The time a press at x (in the bar) on the time slider seeks to, within totalMs.
    std::optional<std::int64_t> timeUnder(int x) const;
    // The time tip's text for the pointer at a point of the bar: over the time slider of a
    // file with a length, the time a press there would seek to.
    std::optional<QString> tipTextAt(QPoint at);

    // A control's rectangle in the bar, when the bar has it as a live child.
    std::optional<QRect> controlRect(int id) const;
    QWidget* control(int id) const;
    // The full-height column of the compose buffer under a slider.
    std::optional<QRect> sliderColumn(int id) const;

    static constexpr int fallbackBarHeight = 27;
    static constexpr QRgb backColour = 0x1C1C1C;
    static constexpr QRgb textColour = 0x202020;
    static constexpr int textPixelHeight = 11;
    // Kept for the layered look the bar was designed with; a child window on X11 draws
    // opaque and Qt double-buffers already.
    static constexpr QRgb layeredColourKey = 0x000000;
    static constexpr int layeredAlpha = 128;

    QWidget* hwnd = nullptr;
    std::map<std::uint32_t, std::unique_ptr<QImage>> images;
    QColor backBrush{backColour};
    std::unique_ptr<QImage> barBackground;
    std::unique_ptr<QImage> volumeKnob;
    std::unique_ptr<QImage> timeFill;
    std::unique_ptr<QImage> timeKnob;
    DrawBuffer composeBuffer;
    DrawBuffer backgroundBuffer;
    std::int32_t shownVolume = 100;
    bool shownMuted = false;
    std::int64_t elapsedMs = 0;
    std::int64_t totalMs = 0;
    std::int32_t dragId = 0;
    QPoint lastCursor;
    std::uint32_t activityTick = 0;
    bool drawnFlag = false;
    std::mutex paintLock;
    std::optional<QFont> textFont;
    // The time under the pointer; made with the window.
    std::unique_ptr<SeekTip> seekTip;

private:
    PlayBar();
    std::unique_ptr<QImage> loadSkin(const char* name);
    QImage tiledStrip(const QImage* image, int width, qreal ratio) const;
    // Each skin image's twice-as-dense version, by the image it belongs to.
    std::map<const QImage*, QImage> doubles;
    int knobWidth(int sliderId) const;
    // The bar's window still exists (it dies with its parent too).
    bool live() const { return !window.isNull(); }

    // Looked up once at creation: the redraws ask for them many times a second.
    QPointer<QWidget> window;
    static constexpr int firstControlId = IDC_OPEN;
    std::array<QPointer<QWidget>, IDC_LEAVE_FULLSCREEN - IDC_OPEN + 1> controls;
    // The time slider's track and fill tiled across its width, made again when the width
    // changes: one image to draw instead of a tile every 32 pixels at every redraw.
    void makeStrips(int width);
    QImage trackStrip;
    QImage fillStrip;
    // The time text is laid out again only when it changes.
    QStaticText timeLabel;
    // What the time slider shows: its filled width and its text.
    struct TimeView {
        int filled = -1;
        QString text;
        std::vector<int> marks; // where the chapters start
        bool operator==(const TimeView&) const = default;
    };
    TimeView timeView() const;
    TimeView drawnTime;

    // Knob widths, read once: the images never change.
    int timeKnobWidth = 0;
    int volumeKnobWidth = 0;
    static PlayBar* self;
};

LRESULT playBarDialogProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam);
