#include "playback/StreamFactsWorker.h"

#include <utility>

StreamFactsWorker::StreamFactsWorker(Answer answer) : answer(std::move(answer)) {}

StreamFactsWorker::~StreamFactsWorker() {
    {
        const std::lock_guard<std::mutex> locked(mutex);
        quitting = true;
        pending.reset();
        interrupt = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

std::uint64_t StreamFactsWorker::read(const QByteArray& path) {
    std::uint64_t ticket = 0;
    {
        const std::lock_guard<std::mutex> locked(mutex);
        ticket = ++newest;
        pending = path;
        // The read going on is for an older file. Under the lock: the worker clears it as it
        // takes the next file, never after.
        interrupt = true;
    }
    // Started at the first file: a run that never opens one costs no thread.
    if (!thread.joinable())
        thread = std::thread([this] { run(); });
    wake.notify_all();
    return ticket;
}

void StreamFactsWorker::cancel() {
    {
        const std::lock_guard<std::mutex> locked(mutex);
        ++newest;
        pending.reset();
        interrupt = true;
    }
}

void StreamFactsWorker::run() {
    std::unique_lock<std::mutex> locked(mutex);
    for (;;) {
        wake.wait(locked, [this] { return quitting || pending.has_value(); });
        if (quitting)
            return;
        const QByteArray path = *std::exchange(pending, std::nullopt);
        const std::uint64_t ticket = newest;
        interrupt = false;
        locked.unlock();
        StreamFacts facts = readStreamFacts(path, interrupt);
        locked.lock();
        // A newer file asked for meanwhile makes this answer stale.
        if (ticket == newest && !quitting) {
            locked.unlock();
            answer(ticket, std::move(facts));
            locked.lock();
        }
    }
}
