/*
 * Imitates a static text control on a Qt widget, driven by its parent's window procedure. Before
 * each paint it asks the parent, through sendMessage, for a background brush and falls back to the
 * palette. A left press followed by a left release inside the widget becomes a click notice to the
 * parent, sent only when the style asks for it. createStaticText checks the class, the style and
 * the parent before it builds a control, and the style's visible flag alone decides whether the
 * control starts shown.
 */
#include "platform/StaticText.h"

#include "platform/Window.h"
#include "platform/WindowClass.h"

#include <QBrush>
#include <QMouseEvent>
#include <QPainter>

namespace platform {

StaticText::StaticText(const QString& text, std::uint32_t s, int controlId, QWidget* parent)
    : QWidget(parent), label(text), style(s), id(controlId) {}

void StaticText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBackground(palette().brush(QPalette::Window));
    painter.setBackgroundMode(Qt::OpaqueMode);
    // The painter goes in wParam so the parent can set its pen or font before the text is drawn.
    // sendMessage answers 0 when the parent has no procedure, which reads below as a null brush.
    const LRESULT answer =
        sendMessage(parentWidget(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&painter),
                    reinterpret_cast<LPARAM>(this));
    const auto* brush = reinterpret_cast<const QBrush*>(answer);
    // The answer is only a pointer, so the brush must outlive the parent's handling of the
    // message.
    painter.fillRect(rect(), brush != nullptr ? *brush : palette().brush(QPalette::Window));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
}

void StaticText::mousePressEvent(QMouseEvent* e) {
    // A press of any other button clears the flag, so a right press followed by a left release is
    // no click.
    pressed = e->button() == Qt::LeftButton;
    QWidget::mousePressEvent(e);
}

void StaticText::mouseReleaseEvent(QMouseEvent* e) {
    // A press inside, a drag out and a release outside the rectangle is not counted as a click.
    const bool clicked =
        pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed = false;
    // A parent already given to destroyWindow hears nothing; without a notice, the release goes on
    // to QWidget's own handling.
    if (clicked && (style & SS_NOTIFY) != 0 && platform::isWindow(parentWidget()))
        sendMessage(parentWidget(), WM_COMMAND, MAKEWPARAM(id, STN_CLICKED),
                    reinterpret_cast<LPARAM>(this));
    else
        QWidget::mouseReleaseEvent(e);
}

void StaticText::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second click of a double click is no new click, and it stays with the control.
    e->accept();
}

StaticText* createStaticText(const QString& className, const QString& text, std::uint32_t style,
                             const QRect& geometry, QWidget* parent, int id) {
    const std::optional<WindowClass> windowClass = classInfo(className);
    if (!windowClass || (style & WS_CHILD) == 0 || !isWindow(parent))
        return nullptr;
    auto* control = new StaticText(text, style, id, parent);
    control->setCursor(windowClass->cursor);
    control->setGeometry(geometry);
    // A control made without the visible flag stays hidden until something shows it.
    control->setVisible((style & WS_VISIBLE) != 0);
    return control;
}

} // namespace platform
