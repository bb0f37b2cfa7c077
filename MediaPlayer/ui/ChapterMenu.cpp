/*
 * Builds the "Chapters" popup and packs the pair a chapter command carries: the controller's load
 * and the chapter index. A pick made from a menu opened for an earlier file can then be told apart
 * by its load.
 */
#include "ui/ChapterMenu.h"

#include "platform/Menu.h"
#include "playback/Chapters.h"
#include "res/resource.h"

#include <algorithm>

void appendChapterMenu(platform::Menu& menu, const std::vector<MediaChapter>& chapters, int current,
                       bool filePlays) {
    platform::Menu* popup =
        menu.appendPopup(QStringLiteral("Chapters"), chapters.empty() || !filePlays);
    // Items are capped at maxMenuChapters, the ids available after ID_CHAPTER_FIRST; chapterPickOf
    // rejects anything beyond.
    const int shown = std::min(int(chapters.size()), maxMenuChapters);
    for (int i = 0; i < shown; ++i) {
        // A menu reads '&' as the mark of an access letter and a tab as the start of a key.
        QString text = Chapters::label(chapters, i);
        // Example: "Q&A" becomes "Q&&A" and shows as typed.
        text.replace(u'&', QStringLiteral("&&"));
        text.replace(u'\t', u' ');
        popup->appendCheckItem(ID_CHAPTER_FIRST + i, text, i == current);
    }
}

std::intptr_t chapterPickParam(const ChapterPick& pick) {
    // The load goes in the high 32 bits and the index in the low 32 bits: load 3, index 5 gives
    // 0x300000005.
    return static_cast<std::intptr_t>(std::uint64_t(pick.load) << 32 | std::uint32_t(pick.index));
}

std::optional<ChapterPick> chapterPickOf(int command, std::intptr_t param) {
    const int index = command - ID_CHAPTER_FIRST;
    if (index < 0 || index >= maxMenuChapters)
        return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(param);
    // The index comes from the command id, not from the parameter; only the high bits of the
    // parameter, the load, are read.
    return ChapterPick{std::uint32_t(bits >> 32), index};
}
