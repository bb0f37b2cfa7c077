#pragma once

#include "playback/MediaPlayer.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {
class Menu;
}

// A chapter chosen from the menu, with the controller's load it was offered for: the file
// may have given way to another while the menu was open.
struct ChapterPick {
    std::uint32_t load = 0;
    int index = 0;
    bool operator==(const ChapterPick&) const = default;
};

// Appends the "Chapters" popup: "1. Opening (00:00:00)" and on, as many as the menu has ids
// for, the current one checked. Greyed for a file without chapters, and unless the file plays
// or is paused: a stopped file goes to no chapter.
void appendChapterMenu(platform::Menu& menu, const std::vector<MediaChapter>& chapters, int current,
                       bool filePlays);
// The parameter an item's command carries its pick in, and the pick back from the command
// and parameter; nullopt for a command of no chapter item.
std::intptr_t chapterPickParam(const ChapterPick& pick);
std::optional<ChapterPick> chapterPickOf(int command, std::intptr_t param);
