#pragma once

// Reads the open file's stream facts on a thread of its own, so that neither opening a file
// nor a slow disk holds up the window. The newest file asked for wins: a read still going for
// an older one is cancelled, and its answer dropped.
//
// Threads: read and the destructor are called from one thread (the GUI's); the answer is given
// on the worker's thread. The destructor cancels the read going on and waits for the thread.

#include "playback/StreamFacts.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class StreamFactsWorker {
public:
    // Called on the worker's thread with the ticket read returned, for the newest file only.
    using Answer = std::function<void(std::uint64_t ticket, StreamFacts)>;
    explicit StreamFactsWorker(Answer answer);
    ~StreamFactsWorker();
    StreamFactsWorker(const StreamFactsWorker&) = delete;
    StreamFactsWorker& operator=(const StreamFactsWorker&) = delete;

    // Reads the file at path (the file system's bytes); its answer carries the ticket returned.
    std::uint64_t read(const QByteArray& path);
    // Drops what is asked and cancels the read going on.
    void cancel();

private:
    void run();

    Answer answer;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<QByteArray> pending; // guarded
    std::uint64_t newest = 0;          // guarded: the ticket of the last read asked for
    bool quitting = false;             // guarded
    std::atomic<bool> interrupt{false};
    std::thread thread;
};
