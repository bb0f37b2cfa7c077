/*
 * Puts message boxes, the Open dialog, debug logging and thread sleeping behind free functions.
 * Each function defers to a test hook, kept in a function-local static, when one is set. Log lines
 * go to the "corvilo" category.
 */
#include "platform/Shell.h"

#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QThread>

// The category shows warnings and above by default; the qCDebug lines appear only when logging
// rules enable debug for it.
Q_LOGGING_CATEGORY(lcCorvilo, "corvilo", QtWarningMsg)

namespace {

std::function<void(unsigned long)>& sleepHook() {
    static std::function<void(unsigned long)> hook;
    return hook;
}

} // namespace

namespace platform {
namespace {

std::function<void(QWidget*, const QString&, const QString&)>& errorHook() {
    static std::function<void(QWidget*, const QString&, const QString&)> hook;
    return hook;
}

std::function<QString(QWidget*, const QString&, const QString&)>& openHook() {
    static std::function<QString(QWidget*, const QString&, const QString&)> hook;
    return hook;
}

} // namespace

void errorBox(QWidget* owner, const QString& text, const QString& caption) {
    // A set hook replaces the box entirely, so no window opens.
    if (errorHook()) {
        errorHook()(owner, text, caption);
        return;
    }
    QMessageBox::critical(owner, caption, text);
}

QString chooseOpenFile(QWidget* owner, const QString& title, const QString& filter) {
    if (openHook())
        return openHook()(owner, title, filter);
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

void setErrorBoxHook(std::function<void(QWidget*, const QString&, const QString&)> hook) {
    errorHook() = std::move(hook);
}

void setChooseOpenFileHook(std::function<QString(QWidget*, const QString&, const QString&)> hook) {
    openHook() = std::move(hook);
}

void debugOutput(const char* text) {
    // The lines carry their own newline; the logger adds one.
    QString line = QString::fromUtf8(text);
    // Only one trailing newline is removed: "a\n\n" is logged as "a\n".
    if (line.endsWith(u'\n'))
        line.chop(1);
    qCDebug(lcCorvilo).noquote() << line;
}

void sleepMs(unsigned long ms) {
    if (sleepHook())
        sleepHook()(ms);
    else
        QThread::msleep(ms);
}

void setSleepHook(std::function<void(unsigned long)> hook) {
    sleepHook() = std::move(hook);
}

} // namespace platform
