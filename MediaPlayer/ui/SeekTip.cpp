#include "ui/SeekTip.h"

#include "ui/BarGeometry.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

// A plain tooltip-like window: dark text in a thin frame on a pale ground, drawn at the
// screen's density so it stays sharp when scaled.
class TipWindow : public QWidget {
public:
    explicit TipWindow(QWidget* owner)
        : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                             Qt::WindowTransparentForInput) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setText(const QString& text) {
        if (text == shownText)
            return;
        shownText = text;
        const QFontMetrics fm(font());
        resize(fm.horizontalAdvance(text) + 2 * padding + 2, fm.height() + 2 * padding);
        update();
    }
    const QString& text() const { return shownText; }

    static constexpr QRgb ground = 0xFFFFE1;
    static constexpr QRgb ink = 0x202020;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The frame as two fills: a drawn outline would straddle the edge at twice the density.
        painter.fillRect(rect(), QColor(ink));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(ground));
        painter.setPen(QColor(ink));
        painter.drawText(rect(), Qt::AlignCenter, shownText);
    }

private:
    static constexpr int padding = 3;
    QString shownText;
};

} // namespace

SeekTip::SeekTip(QWidget* bar, TextAt at) : barWindow(bar), textAt(std::move(at)) {
    if (bar == nullptr)
        return;
    // Moves without a pressed button reach the bar only when it asks for them.
    bar->setMouseTracking(true);
    bar->installEventFilter(this);
    // The pointer can go straight from the slider onto a button, which the bar never hears of.
    for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

SeekTip::~SeekTip() {
    delete tip.data();
}

bool SeekTip::shown() const {
    return tip != nullptr && tip->isVisible();
}

QString SeekTip::text() const {
    return shown() ? static_cast<TipWindow*>(tip.data())->text() : QString();
}

QRect SeekTip::geometry() const {
    return shown() ? tip->geometry() : QRect();
}

void SeekTip::hide() {
    if (tip != nullptr)
        tip->hide();
}

void SeekTip::follow(QPoint at) {
    const std::optional<QString> text =
        barWindow != nullptr && barWindow->isVisible() && textAt ? textAt(at) : std::nullopt;
    if (!text) {
        hide();
        return;
    }
    if (tip == nullptr)
        tip = new TipWindow(barWindow);
    auto* window = static_cast<TipWindow*>(tip.data());
    window->setText(*text);
    const QPoint top = barWindow->mapToGlobal(QPoint(0, 0));
    const QPoint pointer = barWindow->mapToGlobal(at);
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr)
        screen = barWindow->screen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(top, barWindow->size());
    window->setGeometry(bar::tipRect(window->size(), pointer.x(), top.y(),
                                     top.y() + barWindow->height(), gap, area));
    if (!window->isVisible())
        window->show();
}

bool SeekTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == barWindow) {
        switch (event->type()) {
        case QEvent::MouseMove:
            follow(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            hide();
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::Enter) {
        hide();
    }
    return false;
}
