#pragma once

// The picture buffers the engine copies the pictures it shows into, for the player's own
// picture output, and what tells a picture shown again from a new one: the engine shows a
// paused picture again every 80 ms, and the sink converts only a new one. A picture shown
// leaves a 64-bit fingerprint of its planes rather than its buffer, so the engine can copy
// the next into the same buffer and one buffer is all the memory it keeps busy.
//
// The memory is mapped at once and untouched: a buffer costs memory only once something is
// written into it, so the buffers the engine does not take cost nothing.
//
// Threads: take and give back run on whichever engine thread gets or releases a picture; the
// rest on the engine's picture thread. `mutex` guards which buffers are taken.

#include <QMutex>
#include <cstddef>
#include <cstdint>
#include <vector>

class PictureBuffers {
public:
    PictureBuffers() = default;
    ~PictureBuffers();
    PictureBuffers(const PictureBuffers&) = delete;
    PictureBuffers& operator=(const PictureBuffers&) = delete;

    // Lays out count buffers of three planes with the given row lengths and row counts; the
    // ones before are gone. false when the memory could not be had (none are left then).
    bool reset(int count, const unsigned pitches[3], const unsigned lines[3]);
    void clear();
    int count() const { return int(buffers.size()); }

    // The first free buffer and its planes; -1 when every one is taken.
    int take(std::uint8_t* planes[3]);
    void giveBack(int index);

    // Picture thread. Whether buffer index holds the same picture as the one shown last; it
    // is the one shown last from now on either way. Without a look (look false) it is taken
    // as new, and the next cannot be found the same: playing, when the pictures come too fast
    // for any to be shown again, that saves reading each whole.
    bool showAndCompare(int index, bool look = true);
    // Forgets the picture shown, so the next is taken as new.
    void forgetShown() { shownKnown = false; }

    const std::uint8_t* plane(int index, int p) const;
    unsigned pitch(int p) const { return pitches[p]; }

    // The fingerprint of a picture's planes: equal planes give equal fingerprints, and
    // planes that differ anywhere differ with all but a 2^-64 chance.
    static std::uint64_t fingerprint(const std::uint8_t* const planes[3],
                                     const std::size_t bytes[3]);

private:
    struct Buffer {
        std::uint8_t* data = nullptr;
        bool taken = false;
    };

    mutable QMutex mutex;
    std::vector<Buffer> buffers; // guarded: taken
    void* mapped = nullptr;
    std::size_t mappedBytes = 0;
    std::size_t planeOffset[3] = {};
    std::size_t planeBytes[3] = {};
    unsigned pitches[3] = {};
    bool shownKnown = false; // picture thread, with shownPrint
    std::uint64_t shownPrint = 0;
};
