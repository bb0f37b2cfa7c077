/*
 * Hyperlinks here are controls of a registered class whose colour and address sit in two global
 * maps keyed by the control's pointer. createCreditLink fills both maps, and hyperlinkCtlColor and
 * openHyperlink look them up. The other helpers place windows, size them and decode images.
 */
#include "ui/WindowToolkit.h"

#include "platform/Accessibility.h"
#include "platform/Browser.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "platform/WindowClass.h"
#include "res/Product.h"

#include <QBrush>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <new>

std::map<const QWidget*, QRgb> linkColors;
std::map<const QWidget*, QString> linkUrls;

void initWindowToolkit() {
    // The hyperlink class copies the static class's settings and changes only the name and the
    // cursor; nothing is registered when the static class is unknown.
    std::optional<platform::WindowClass> link =
        platform::classInfo(QLatin1String(platform::staticClassName));
    if (!link)
        return;
    link->name = QLatin1String(hyperlinkClassName);
    link->cursor = Qt::PointingHandCursor;
    platform::registerClass(*link);
}

void shutdownWindowToolkit() {
    platform::unregisterClass(QLatin1String(hyperlinkClassName));
    linkColors.clear();
    linkUrls.clear();
}

QWidget* createCreditLink(const QFont* font, QWidget* parent) {
    const QFont linkFont =
        font != nullptr ? *font : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString text = QString::fromUtf8(creditText);
    const QFontMetrics metrics(linkFont);
    // The control is sized exactly to the text's advance and line height in the chosen font.
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    platform::StaticText* link =
        platform::createStaticText(QLatin1String(hyperlinkClassName), text,
                                   platform::WS_CHILD | platform::WS_VISIBLE | platform::SS_NOTIFY,
                                   QRect(QPoint(0, 0), size), parent, 0);
    if (link == nullptr)
        return nullptr;
    link->setFont(linkFont);
    linkColors[link] = hyperlinkColor;
    linkUrls[link] = QString::fromUtf16(product::makerUrl);
    platform::describeAccessible(link, {.kind = platform::AccessibleKind::link,
                                        .name = text,
                                        .press = [link] { openHyperlink(link); }});
    QObject::connect(link, &QObject::destroyed, [link] {
        linkColors.erase(link);
        linkUrls.erase(link);
    });
    return link;
}

const QBrush* hyperlinkCtlColor(const QWidget* control, QPainter* dc) {
    // The brush is static so that the returned pointer stays valid after the call; it paints
    // nothing.
    static const QBrush nullBrush(Qt::NoBrush);
    const auto it = linkColors.find(control);
    if (it == linkColors.end())
        return nullptr;
    if (dc != nullptr) {
        dc->setBackgroundMode(Qt::TransparentMode);
        dc->setPen(QColor::fromRgb(it->second));
    }
    return &nullBrush;
}

bool openHyperlink(const QWidget* control) {
    const auto it = linkUrls.find(control);
    if (it == linkUrls.end())
        return false;
    // Whether the desktop could open it is not the link's concern.
    platform::openUrl(it->second);
    return true;
}

void centerWindow(QWidget* window) {
    if (!platform::isWindow(window))
        return;
    QRect area;
    // A child widget centres in its parent's own rectangle, whose origin is (0, 0). A top-level
    // window uses the primary screen's available geometry. With no screen the area stays empty,
    // and centeredIn then puts the window at (0, 0).
    if (QWidget* parent = window->parentWidget(); parent != nullptr && window->isWindow() == false)
        area = parent->rect();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    window->move(centeredIn(area, window->frameGeometry().size()));
}

QPoint centeredIn(const QRect& area, const QSize& size) {
    // The primary screen's work area need not start at (0, 0): with another monitor to its
    // left or above, clamping against its size alone would put the window on that monitor.
    const auto place = [](qint64 start, qint64 length, qint64 extent) {
        // For left 100, width 1000 and extent 400, centred is 100 + 300 = 400. For extent 1200,
        // centred is 0 and the min gives -100, and the max brings it back to 100. The qint64
        // arithmetic keeps these sums from overflowing int.
        const qint64 centred = start + (length - extent) / 2;
        return int(std::max(start, std::min(centred, start + length - extent)));
    };
    return QPoint(place(area.left(), area.width(), size.width()),
                  place(area.top(), area.height(), size.height()));
}

void setClientSize(QWidget* window, int width, int height) {
    // A widget's size is its client size; the frame comes on top of it.
    if (platform::isWindow(window))
        window->resize(width, height);
}

QImage* loadPngResource(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return nullptr;
    // The nothrow new returns null instead of throwing when the allocation fails.
    return new (std::nothrow) QImage(QImage::fromData(bytes, "PNG"));
}
