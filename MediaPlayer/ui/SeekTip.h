#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The small tip over the control bar that shows the time under the pointer while it is over
// the time slider. It follows the pointer, goes when the pointer leaves or the bar hides, and
// never takes the focus.
class SeekTip : public QObject {
public:
    // The tip's text for a point in the bar's coordinates; none where no tip shows.
    using TextAt = std::function<std::optional<QString>(QPoint)>;

    SeekTip(QWidget* bar, TextAt textAt);
    ~SeekTip() override;
    SeekTip(const SeekTip&) = delete;
    SeekTip& operator=(const SeekTip&) = delete;

    bool shown() const;
    QString text() const;
    // Where the tip is on the screen.
    QRect geometry() const;
    void hide();
    // Shows the tip for the pointer at `at` in the bar, or hides it where there is none.
    void follow(QPoint at);

    // Between the tip and the bar's top edge, in logical pixels.
    static constexpr int gap = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> barWindow;
    TextAt textAt;
    QPointer<QWidget> tip;
};
