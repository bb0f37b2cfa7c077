#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace platform {

// The C library's allocator gives new threads pools of their own (up to eight a core) and keeps
// freed blocks for the next request. The engine's decoder threads are made anew for every
// file, so the pictures they free stay cached in pools nobody may ask again: tens of MiB after
// a few files.
//
// Called first thing in main, before any thread starts: every thread then allocates from one
// pool, where one file's freed pictures serve the next file's. A bound the user set for the
// C library is kept.
void shareOneAllocatorPool();

// Gives what the allocator holds freed back to the system; false where nothing was given.
bool giveBackFreedMemory();

// Gives freed memory back a moment after something that frees much: a file started, the
// picture's window resized (the engine makes its pictures anew at the new size).
// The moment is at most delayMs after the first call; later calls never postpone it, so a
// steady stream of them still has memory given back.
class FreedMemory : public QObject {
    Q_OBJECT

public:
    explicit FreedMemory(QObject* parent = nullptr);

    void soon();
    // Resizes of the window count as calls to soon(); one window at a time.
    void watchResizes(QObject* window);
    int timesGivenBack() const { return given; }

    static constexpr int delayMs = 500;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer timer;
    QPointer<QObject> window;
    int given = 0;
};

} // namespace platform
