#pragma once

// Keys whose command is made once however long the key is held. Qt's shortcuts leave out the
// presses it knows for repeats; an X server that sends each repeat as a release and a press
// of the same moment (no detectable auto-repeat, as Xvfb's XTEST keys do) has them look like
// new presses. These are told apart by that moment: a person's quickest release and press
// are tens of milliseconds apart.

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <map>

class QWidget;

namespace platform {

class HeldKeys : public QObject {
public:
    // Watches the keys sent to the window and its children; ends with the window.
    explicit HeldKeys(QWidget* window);

    // The key (with its modifiers) is made once while held.
    void add(QKeyCombination key);

    // Whether a press at pressMs, after the last release of the same key at releaseMs, is the
    // key's own repeat.
    static bool repeats(unsigned long releaseMs, unsigned long pressMs);
    // Longest gap between a release and a press of one repeat.
    static constexpr unsigned long repeatGapMs = 2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window;
    std::map<int, unsigned long> released; // a held-once key: the moment of its last release
};

} // namespace platform
