#pragma once

// The open file's chapters as the controller keeps them: read from the engine once it knows
// them, the steps the keys take from one to the next, and how a chapter reads in the menu
// and in the note on the picture.

#include "playback/MediaPlayer.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class Chapters {
public:
    // Further into the chapter than this, "previous" goes back to its start.
    static constexpr std::int64_t restartMs = 3000;

    // A new file: nothing known of its chapters until the engine plays it.
    void forget();
    // Reads them from the engine while they are not known yet; known holds once the file
    // plays, with or without chapters.
    void refresh(MediaPlayer& engine, bool filePlays);
    const std::vector<MediaChapter>& list() const { return chapters; }
    // The controller moved to the chapter at the tick. The engine reads back the time before
    // the move for a moment after it: until the chapter has played restartMs at the rate, the
    // file counts as at its start, so "previous" pressed twice goes back one.
    void movedTo(int index, std::uint32_t tick);
    bool justMovedTo(int index, std::uint32_t now, double rate) const;

    // The chapter the time falls in, by the starts; -1 before the first or without any.
    static int at(const std::vector<MediaChapter>& chapters, std::int64_t timeMs);
    // Where "next" goes from the chapter playing: none after the last.
    static std::optional<int> next(int count, int current);
    // Where "previous" goes: back to the start of the chapter playing when it has played more
    // than restartMs, else to the one before (the first one's start from the first). A time
    // outside the chapter playing counts as its start. None without a chapter playing.
    static std::optional<int> previous(const std::vector<MediaChapter>& chapters, int current,
                                       std::int64_t timeMs);
    // The menu's item: "1. Opening (00:00:00)", the name cleaned and cut (shownName) and
    // isolated from the time.
    static QString label(const std::vector<MediaChapter>& chapters, int index);
    // The note: "Chapter 2 of 3: Middle part" ("Chapter 2 of 3" without a name), the name
    // cleaned and cut.
    static QString feedback(const std::vector<MediaChapter>& chapters, int index);

private:
    std::vector<MediaChapter> chapters;
    bool known = false;
    int moved = -1;
    std::uint32_t movedAt = 0;
};
