#include "MenuPlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/MenuItemAccessible.h"
#include "platform/Window.h"
#include "playback/Chapters.h"
#include "playback/PlayLogic.h"
#include "playback/ShownName.h"
#include "res/resource.h"
#include "ui/ChapterMarks.h"
#include "ui/ChapterMenu.h"
#include "ui/PlayWnd.h"

#include <QApplication>
#include <QTextLayout>
#include <optional>

namespace {

const std::vector<MediaChapter> three = {
    {0, 6000, QStringLiteral("Opening")},
    {6000, 6000, QStringLiteral("Middle part")},
    {12000, 8000, QStringLiteral("End")},
};

// A label without the isolates that only steer its drawing.
QString words(QString label) {
    return label.remove(QChar(0x2068)).remove(QChar(0x2069));
}

TEST(ChaptersTest, PreviousGoesToTheStartOfThisChapterAfterThreeSecondsElseToTheOneBefore) {
    const struct {
        int current;
        std::int64_t time;
        std::optional<int> to;
    } rows[] = {
        {1, 9500, 1},  // well into the middle part: its start
        {1, 9001, 1},  // just over 3 s
        {1, 9000, 0},  // 3 s exactly is not more than 3 s
        {1, 6200, 0},  // just begun: the opening
        {2, 12000, 1}, // at the start of the end
        {0, 5000, 0},  // the first chapter has none before: its own start
        {0, 100, 0},
        // The engine was asked for a chapter and its time is still elsewhere: that counts as
        // the chapter's start, so a second quick press goes on back.
        {1, 13000, 0},
        {2, 7000, 1},
        {-1, 5000, std::nullopt}, // no chapter playing
        {3, 5000, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Chapters::previous(three, row.current, row.time), row.to)
            << row.current << " at " << row.time;
    EXPECT_EQ(Chapters::previous({}, 0, 5000), std::nullopt);
}

TEST(ChaptersTest, NextStopsAfterTheLastAndChaptersReadAsTheMenuAndTheNoteWriteThem) {
    EXPECT_EQ(Chapters::next(3, 0), 1);
    EXPECT_EQ(Chapters::next(3, 1), 2);
    EXPECT_EQ(Chapters::next(3, 2), std::nullopt);
    EXPECT_EQ(Chapters::next(3, -1), 0) << "before the first chapter";
    EXPECT_EQ(Chapters::next(0, -1), std::nullopt);

    EXPECT_EQ(Chapters::at(three, 0), 0);
    EXPECT_EQ(Chapters::at(three, 5999), 0);
    EXPECT_EQ(Chapters::at(three, 6000), 1);
    EXPECT_EQ(Chapters::at(three, 99000), 2);
    EXPECT_EQ(Chapters::at({{500, 100, {}}}, 100), -1);

    EXPECT_EQ(words(Chapters::label(three, 0)), "1. Opening (00:00:00)");
    EXPECT_EQ(words(Chapters::label(three, 1)), "2. Middle part (00:00:06)");
    const std::vector<MediaChapter> odd = {{0, 0, {}}, {3725000, 0, QStringLiteral("Late")}};
    EXPECT_EQ(words(Chapters::label(odd, 0)), "1. Chapter 1 (00:00:00)");
    EXPECT_EQ(words(Chapters::label(odd, 1)), "2. Late (01:02:05)");
    EXPECT_EQ(Chapters::feedback(three, 1), "Chapter 2 of 3: Middle part");
    EXPECT_EQ(Chapters::feedback(odd, 0), "Chapter 1 of 2");
    EXPECT_EQ(Chapters::feedback(three, 3), "");
}

const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"); // "shalom"
const QString arabicWithNumber = QString::fromUtf8("\xD8\xA7\xD9\x84\xD9\x81\xD8\xB5\xD9\x84 3");

// Names come from the file as it holds them: controls, overrides and any length.
TEST(ChaptersTest, NamesFromTheFileAreCleanedAndCutAsTrackTitlesAre) {
    const struct {
        QString name;
        QString label; // read without the isolates
        QString note;
    } rows[] = {
        {QString::fromUtf8("live name\xE2\x80\xAE"), "2. live name (00:00:10)",
         "Chapter 2 of 2: live name"},
        {QString::fromUtf8("\xE2\x80\xAE"
                           "eman\xE2\x80\xAC live"),
         "2. eman live (00:00:10)", "Chapter 2 of 2: eman live"},
        {QStringLiteral("Part\tone\nagain"), "2. Part one again (00:00:10)",
         "Chapter 2 of 2: Part one again"},
        {QString(300, u'x'),
         "2. " + QString(maxShownNameLength - 1, u'x') + QChar(0x2026) + " (00:00:10)",
         "Chapter 2 of 2: " + QString(maxShownNameLength - 1, u'x') + QChar(0x2026)},
        {QString::fromUtf8(" \xE2\x80\xA8\x01 "), "2. Chapter 2 (00:00:10)", "Chapter 2 of 2"},
        {hebrew, "2. " + hebrew + " (00:00:10)", "Chapter 2 of 2: " + hebrew},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        const std::vector<MediaChapter> chapters = {{0, 10000, {}}, {10000, 5000, row.name}};
        EXPECT_EQ(words(Chapters::label(chapters, 1)), row.label);
        EXPECT_EQ(Chapters::feedback(chapters, 1), row.note);
    }
}

// Where each character of the text is drawn, from the left, in a line laid out left to right
// as the menu lays out its items.
std::vector<qreal> drawnAt(const QString& text) {
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<qreal> at;
    for (int i = 0; i < text.size(); ++i)
        at.push_back(line.cursorToX(i));
    return at;
}

// Whatever way a name reads, and whatever it holds, the item starts with its number and ends
// with the time, drawn left to right.
TEST(ChaptersTest, TheTimeIsDrawnLeftToRightAfterTheNameWhicheverWayTheNameReads) {
    for (const QString& name :
         {QString::fromUtf8("\xE2\x80\xAE"
                            "eman live"),
          hebrew, arabicWithNumber, QString::fromUtf8("Intro \xE2\x80\xAB") + hebrew,
          hebrew + QStringLiteral(" (2)"), QString(300, u'x')}) {
        SCOPED_TRACE(name.toStdString());
        const QString label = Chapters::label({{0, 10000, {}}, {10000, 5000, name}}, 1);
        const qsizetype time = label.lastIndexOf(u'(');
        ASSERT_GT(time, 0);
        const std::vector<qreal> at = drawnAt(label);
        for (qsizetype i = time + 1; i < label.size(); ++i)
            EXPECT_GT(at[std::size_t(i)], at[std::size_t(i - 1)]) << "character " << i;
        for (qsizetype i = 0; i < time; ++i)
            EXPECT_LE(at[std::size_t(i)], at[std::size_t(time)]) << "character " << i;
        EXPECT_EQ(at[0], 0.0) << "the number comes first";
    }
}

TEST(ChapterMarksTest, MarksSitWhereTheKnobsCentreIsAtEachLaterChaptersStart) {
    // A slider 112 wide with a 12-wide knob: the knob's left edge runs over 100 pixels.
    EXPECT_EQ(ChapterMarks::positions(three, 20000, 112, 12), std::vector<int>({36, 66}));
    // Past the end, at the very start, without a length or without room: no mark.
    const std::vector<MediaChapter> outside = {
        {0, 0, {}}, {10000, 0, {}}, {20000, 0, {}}, {25000, 0, {}}};
    EXPECT_EQ(ChapterMarks::positions(outside, 20000, 112, 12), std::vector<int>({56}));
    EXPECT_TRUE(ChapterMarks::positions(three, 0, 112, 12).empty());
    EXPECT_TRUE(ChapterMarks::positions(three, 20000, 12, 12).empty());
    // Chapters closer than the slider can tell apart share one mark.
    const std::vector<MediaChapter> close = {{0, 0, {}}, {10000, 0, {}}, {10050, 0, {}}};
    EXPECT_EQ(ChapterMarks::positions(close, 20000, 112, 12), std::vector<int>({56}));
}

TEST(ChapterMenuTest, ItemsCarryTheirFileAndOnlyTheirOwnIdsArePicks) {
    const ChapterPick pick{7, 2};
    EXPECT_EQ(chapterPickOf(ID_CHAPTER_FIRST + 2, chapterPickParam(pick)), pick);
    EXPECT_EQ(chapterPickOf(ID_CHAPTER_FIRST + maxMenuChapters - 1, 0)->index, maxMenuChapters - 1);
    EXPECT_EQ(chapterPickOf(ID_CHAPTER_FIRST + maxMenuChapters, 0), std::nullopt);
    EXPECT_EQ(chapterPickOf(ID_CHAPTER_FIRST - 1, 0), std::nullopt);

    platform::Menu none;
    appendChapterMenu(none, {}, -1, true);
    ASSERT_EQ(none.items().size(), 1u);
    EXPECT_EQ(none.items()[0].text, "Chapters");
    EXPECT_TRUE(none.items()[0].grayed);

    std::vector<MediaChapter> many;
    for (int i = 0; i < maxMenuChapters + 20; ++i)
        many.push_back({i * 1000, 1000, QStringLiteral("Tom & Jerry\t%1").arg(i)});
    platform::Menu menu;
    appendChapterMenu(menu, many, maxMenuChapters + 5, true);
    const platform::Menu& popup = *menu.subMenu(0);
    ASSERT_EQ(popup.items().size(), std::size_t(maxMenuChapters));
    EXPECT_FALSE(menu.items()[0].grayed);
    EXPECT_EQ(platform::menuItemName(popup.items()[1].text), "2. Tom & Jerry 1 (00:00:01)");
    EXPECT_EQ(popup.items().back().id, ID_CHAPTER_FIRST + maxMenuChapters - 1);
    for (const platform::Menu::Item& item : popup.items())
        EXPECT_FALSE(item.checked) << "the current chapter is past the menu's end";
}

using ChapterControllerTest = ControllerFixture;

TEST_F(ChapterControllerTest, StepsMoveAlongTheChaptersAndEachMoveIsToldOnce) {
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->chapterList = three;
    engine()->currentChapter = 0;
    engine()->length = 20000;
    engine()->time = 1000;
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_EQ(playLogic->chapterList(), three);

    std::uint32_t tick = 1000;
    platform::setTickSource([&tick] { return tick; });
    playLogic->stepChapter(+1);
    EXPECT_EQ(engine()->currentChapter, 1);
    playLogic->stepChapter(+1);
    EXPECT_EQ(engine()->currentChapter, 2);
    log->clear();
    playLogic->stepChapter(+1);
    EXPECT_TRUE(log->empty()) << "nothing after the last chapter";
    tick += 4000;
    engine()->time = 16000; // 4 s into the end
    playLogic->stepChapter(-1);
    EXPECT_EQ(*log, FakeEngine::Log({"setChapter 2"})) << "back to its start";
    // Pressed again at once, while the engine still reads the time before: the one before.
    tick += 200;
    playLogic->stepChapter(-1);
    EXPECT_EQ(engine()->currentChapter, 1);
    platform::setTickSource(nullptr);

    // A menu made for this file is taken; one made for the file before is not.
    const std::uint32_t load = playLogic->currentLoad();
    playLogic->chooseChapter(load, 0);
    EXPECT_EQ(engine()->currentChapter, 0);
    const QStringList told = {"Chapter 2 of 3: Middle part", "Chapter 3 of 3: End",
                              "Chapter 3 of 3: End", "Chapter 2 of 3: Middle part",
                              "Chapter 1 of 3: Opening"};
    EXPECT_EQ(engine()->shownTexts, told);
    EXPECT_EQ(video.announced, told);

    // The next file has no chapters: its own list is read, and the keys do nothing.
    engine()->chapterList.clear();
    engine()->currentChapter = -1;
    playLogic->skip(+1);
    ASSERT_EQ(playLogic->fileName, "b.mp4");
    engine()->state = statePlaying;
    engine()->length = 20000;
    engine()->time = 500;
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_TRUE(playLogic->chapterList().empty());
    log->clear();
    playLogic->stepChapter(+1);
    playLogic->stepChapter(-1);
    playLogic->chooseChapter(load, 1);
    playLogic->chooseChapter(playLogic->currentLoad(), 1);
    EXPECT_TRUE(log->empty()) << (log->empty() ? "" : log->front());
    EXPECT_EQ(video.announced, told);
}

// The whole player: the keys' commands and the context menu's Chapters popup.
class ChapterMenuPlayerTest : public MenuPlayerFixture {
protected:
    ChapterMenuPlayerTest() : MenuPlayerFixture(QStringLiteral("Chapters")) {}
};

TEST_F(ChapterMenuPlayerTest, TheKeysAndTheMenuMoveAndTheMenuChecksTheChapterPlaying) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    openMenu();
    EXPECT_EQ(popupTitle, "Chapters");
    EXPECT_TRUE(grayed) << "no chapters known";

    engine()->chapterList = three;
    engine()->currentChapter = 0;
    engine()->length = 20000;
    engine()->time = 1000;
    playLogic->onEngineEvent(eventTimeChanged);
    command(ID_NEXT_CHAPTER);
    EXPECT_EQ(engine()->currentChapter, 1);
    openMenu();
    EXPECT_FALSE(grayed);
    EXPECT_EQ(items, QStringList({"1. Opening (00:00:00)", "2. Middle part (00:00:06)",
                                  "3. End (00:00:12)"}));
    EXPECT_EQ(checked, QStringList({"2. Middle part (00:00:06)"}));
    command(ID_PREVIOUS_CHAPTER);
    EXPECT_EQ(engine()->currentChapter, 0);

    choice = ID_CHAPTER_FIRST + 2;
    openMenu();
    processEvents();
    EXPECT_EQ(engine()->currentChapter, 2);
    EXPECT_EQ(engine()->shownTexts.back(), "Chapter 3 of 3: End");

    // A stopped file goes to no chapter, though its chapters are still known.
    choice = 0;
    command(ID_STOP);
    openMenu();
    EXPECT_EQ(items.size(), 3);
    EXPECT_TRUE(grayed);
}

} // namespace
