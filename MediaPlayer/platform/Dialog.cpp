#include "platform/Dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVariant>

namespace platform {
namespace {

constexpr const char* idProperty = "corvilo.ctrlId";

// The toolkit reads "[*]" in a window title as the place of a modified mark and drops it;
// doubled, it shows as written.
QString literalTitle(QString text) {
    return text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

class ProcDialog : public QDialog {
public:
    ProcDialog(DialogProc p, QWidget* owner) : QDialog(owner), proc(p) {}

    std::intptr_t call(UINT message, WPARAM wParam, LPARAM lParam) {
        return proc(this, message, wParam, lParam);
    }

    // Esc and the window's close button arrive as the cancel command, as they do for any
    // dialog; the procedure decides whether the dialog ends.
    void reject() override { call(WM_COMMAND, IDCANCEL, 0); }

private:
    DialogProc proc;
};

// A modeless child dialog: a window with a procedure that also hears the left mouse button.
class ChildDialog : public ProcWindow {
public:
    using ProcWindow::ProcWindow;

    LRESULT call(UINT message, WPARAM wParam, LPARAM lParam) {
        return procedure()(this, message, wParam, lParam);
    }

protected:
    static LPARAM pointOf(const QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return MAKELPARAM(p.x(), p.y());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            call(WM_LBUTTONDOWN, 0, pointOf(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override { call(WM_MOUSEMOVE, 0, pointOf(e)); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            call(WM_LBUTTONUP, 0, pointOf(e));
    }
};

// A button that its dialog's procedure draws. It never takes the keyboard focus, so keys
// keep going to the main window's shortcuts.
class OwnerDrawButton : public QAbstractButton {
public:
    OwnerDrawButton(int controlId, ChildDialog* dialog)
        : QAbstractButton(dialog), id(controlId), owner(dialog) {
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this,
                [this] { owner->call(WM_COMMAND, static_cast<WPARAM>(id), 0); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DrawItem item{ODT_BUTTON, id,       ODA_DRAWENTIRE, isDown() ? ODS_SELECTED : 0u,
                      this,       &painter, rect()};
        owner->call(WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&item));
    }

private:
    int id;
    ChildDialog* owner;
};

// Dialog units scale with the dialog's font: 4 horizontal units per average character
// width, 8 vertical units per line height.
QRect toPixels(const QFontMetrics& fm, int x, int y, int cx, int cy) {
    const int bx = fm.averageCharWidth();
    const int by = fm.height();
    return QRect(x * bx / 4, y * by / 8, cx * bx / 4, cy * by / 8);
}

QWidget* makeControl(QWidget* dialog, const DialogControl& c, const QFontMetrics& fm) {
    QWidget* w = nullptr;
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case ControlKind::IconStatic: {
        auto* label = new QLabel(dialog);
        const QRect r = toPixels(fm, c.x, c.y, c.cx, c.cy);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull())
            label->setPixmap(icon.pixmap(std::min(r.width(), r.height())));
        w = label;
        break;
    }
    case ControlKind::Text: {
        auto* label = new QLabel(dialog);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        w = label;
        break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, dialog);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        button->setAutoDefault(false);
        const int id = c.id;
        auto* owner = static_cast<ProcDialog*>(dialog);
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [owner, id] { owner->call(WM_COMMAND, static_cast<WPARAM>(id), 0); });
        w = button;
        break;
    }
    case ControlKind::OwnerDrawButton: {
        auto* button = new OwnerDrawButton(c.id, static_cast<ChildDialog*>(dialog));
        button->setText(text); // kept like the template's, never drawn
        w = button;
        break;
    }
    case ControlKind::HiddenFrame:
        w = new QWidget(dialog);
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->hide();
        break;
    }
    w->setProperty(idProperty, c.id);
    w->setGeometry(toPixels(fm, c.x, c.y, c.cx, c.cy));
    return w;
}

} // namespace

std::intptr_t dialogBox(const DialogTemplate& templ, QWidget* owner, DialogProc proc) {
    ProcDialog dialog(proc, owner);
    dialog.setWindowTitle(QString::fromUtf8(templ.caption));
    const QFontMetrics fm(dialog.font());
    // Controls are created in template order, so later ones lie above earlier ones.
    for (const DialogControl& c : templ.controls)
        makeControl(&dialog, c, fm);
    dialog.setFixedSize(toPixels(fm, 0, 0, templ.cx, templ.cy).size());
    dialog.call(WM_INITDIALOG, 0, 0);
    return dialog.exec();
}

ProcWindow* createDialog(const DialogTemplate& templ, QWidget* parent, WindowProc proc) {
    auto* dialog = new ChildDialog(proc, parent);
    dialog->hide();
    const QFontMetrics fm(dialog->font());
    for (const DialogControl& c : templ.controls)
        makeControl(dialog, c, fm);
    dialog->resize(toPixels(fm, 0, 0, templ.cx, templ.cy).size());
    dialog->call(WM_INITDIALOG, 0, 0);
    return dialog;
}

void endDialog(QWidget* dialog, std::intptr_t result) {
    if (auto* d = qobject_cast<QDialog*>(dialog))
        d->done(static_cast<int>(result));
}

QWidget* getDlgItem(QWidget* dialog, int id) {
    if (dialog == nullptr)
        return nullptr;
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property(idProperty).isValid() && child->property(idProperty).toInt() == id)
            return child;
    return nullptr;
}

void setWindowText(QWidget* window, const QString& text) {
    if (window == nullptr)
        return;
    if (auto* label = qobject_cast<QLabel*>(window))
        label->setText(text);
    else if (auto* button = qobject_cast<QPushButton*>(window))
        button->setText(text);
    else
        window->setWindowTitle(literalTitle(text));
}

} // namespace platform
