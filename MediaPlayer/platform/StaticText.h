#pragma once

// A static text control. Before it paints it asks its parent's procedure for colours with
// WM_CTLCOLORSTATIC (the painter in wParam, itself in lParam); the answer is a brush for
// its background, or null for the default look. With SS_NOTIFY a click is reported to the
// parent as WM_COMMAND with STN_CLICKED in the high word of wParam and itself in lParam.

#include <QString>
#include <QWidget>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t SS_NOTIFY = 0x00000100;

class StaticText : public QWidget {
public:
    StaticText(const QString& text, std::uint32_t style, int id, QWidget* parent);

    QString text() const { return label; }
    int controlId() const { return id; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QString label;
    std::uint32_t style;
    int id;
    bool pressed = false;
};

// Creates a static text control of a registered class with the class's cursor; null when
// the class is unknown, the style is not a child's or the parent is no window.
StaticText* createStaticText(const QString& className, const QString& text, std::uint32_t style,
                             const QRect& geometry, QWidget* parent, int id);

} // namespace platform
