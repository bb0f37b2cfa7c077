#include "NamedCases.h"
#include "PlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Menu.h"
#include "platform/MenuItemAccessible.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "playback/VlcPlayer.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"
#include "ui/TrackMenus.h"

#include <QByteArray>
#include <array>
#include <functional>

namespace {

using namedcases::PrintTo;

// The language settings of the environment, set for one test and put back after it.
class LanguageEnvironment {
public:
    explicit LanguageEnvironment(const char* language) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            saved[i] = qgetenv(names[i]);
            had[i] = qEnvironmentVariableIsSet(names[i]);
            qunsetenv(names[i]);
        }
        qputenv("LANGUAGE", language);
        // A locale that lets LANGUAGE count and names no language of its own.
        qputenv("LC_ALL", "C.UTF-8");
    }
    ~LanguageEnvironment() {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (had[i])
                qputenv(names[i], saved[i]);
            else
                qunsetenv(names[i]);
        }
    }

private:
    static constexpr std::array<const char*, 4> names = {"LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                                         "LANG"};
    std::array<QByteArray, 4> saved;
    std::array<bool, 4> had{};
};

// The engine's calls whose text starts with the prefix.
std::size_t callsOf(const FakeEngine::Log& log, const std::string& prefix) {
    std::size_t n = 0;
    for (const std::string& call : log)
        n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

MediaTrack track(int id, const char* language, const char* title = "") {
    return MediaTrack{id, QString::fromUtf8(language), QString::fromUtf8(title)};
}

class TracksTest : public ControllerFixture {
protected:
    // Opens the clip and gives the engine the two-language file, playing and read.
    void openTwoLanguages(const QString& name) {
        ASSERT_TRUE(playLogic->openFile(pathOf(name)));
        giveTwoLanguages();
    }
    void giveTwoLanguages() {
        FakeEngine* e = engine();
        e->audio = {track(1, "eng"), track(2, "fra")};
        e->subtitles = {track(3, "eng"), track(4, "", "Signs & Songs")};
        e->length = 20000;
        e->time = 500;
    }
    std::size_t callsOf(const std::string& prefix) const { return ::callsOf(*log, prefix); }
};

TEST_F(TracksTest, EachFileStartsFromItsOwnDefaultsOnceAndKeepsTheUsersChoice) {
    LanguageEnvironment french("fr");
    makeFiles({"a.mp4", "b.mp4"});
    openTwoLanguages("a.mp4");
    engine()->currentAudio = 1; // the engine's own choice: the file's first
    playLogic->onEngineEvent(eventPlaying);
    EXPECT_EQ(engine()->currentAudio, 2) << "French for a French desktop";
    EXPECT_EQ(engine()->currentSubtitle, subtitlesOff);
    EXPECT_TRUE(engine()->shownTexts.isEmpty()) << "the start itself is not announced";

    // The user's own choices last for this file: the next ticks and events leave them.
    playLogic->stepAudioTrack();
    playLogic->stepSubtitles();
    playLogic->timerProc();
    playLogic->onEngineEvent(eventPlaying);
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_EQ(engine()->currentAudio, 1);
    EXPECT_EQ(engine()->currentSubtitle, 3);

    // The next file of the folder starts from its own defaults, whatever the engine kept.
    playLogic->skip(+1);
    ASSERT_EQ(playLogic->fileName, "b.mp4");
    giveTwoLanguages();
    playLogic->timerProc();
    EXPECT_EQ(engine()->currentAudio, 2);
    EXPECT_EQ(engine()->currentSubtitle, subtitlesOff);
}

TEST_F(TracksTest, DefaultsWaitUntilTheEngineListsTheTracks) {
    LanguageEnvironment french("fr");
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    // Playing, but nothing read yet: no length, no position, no tracks.
    playLogic->onEngineEvent(eventPlaying);
    EXPECT_EQ(callsOf("setAudioTrack"), 0u);
    giveTwoLanguages();
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_EQ(engine()->currentAudio, 2);
}

TEST_F(TracksTest, StepsGoRoundAndSayWhatPlaysOnThePictureAndToReaders) {
    LanguageEnvironment none("");
    makeFiles({"a.mp4"});
    openTwoLanguages("a.mp4");
    engine()->currentAudio = 1;
    playLogic->timerProc();

    playLogic->stepAudioTrack();
    EXPECT_EQ(engine()->currentAudio, 2);
    playLogic->stepAudioTrack();
    EXPECT_EQ(engine()->currentAudio, 1) << "round to the first";
    for (int i = 0; i < 3; ++i)
        playLogic->stepSubtitles();
    EXPECT_EQ(engine()->currentSubtitle, subtitlesOff) << "Off, the first, the second, Off";

    const QStringList expected = {"Sound: French (2 of 2)", "Sound: English (1 of 2)",
                                  "Subtitles: English (1 of 2)",
                                  "Subtitles: Signs & Songs (2 of 2)", "Subtitles: Off"};
    EXPECT_EQ(engine()->shownTexts, expected);
    EXPECT_EQ(video.announced, expected);
}

TEST_F(TracksTest, MenuPicksHoldOnlyForTheFileTheyWereMadeFor) {
    LanguageEnvironment none("");
    makeFiles({"a.mp4"});
    openTwoLanguages("a.mp4");
    playLogic->timerProc();
    log->clear();

    const std::uint32_t load = playLogic->currentLoad();
    playLogic->chooseTrack({load, false, 2});
    playLogic->chooseTrack({load, true, 4});
    EXPECT_EQ(engine()->currentAudio, 2);
    EXPECT_EQ(engine()->currentSubtitle, 4);
    playLogic->chooseTrack({load, true, subtitlesOff});
    EXPECT_EQ(engine()->currentSubtitle, subtitlesOff);
    const std::size_t sets = log->size();
    // A track the file does not list, or one of the file loaded before: nothing is set.
    playLogic->chooseTrack({load, false, 3});
    playLogic->chooseTrack({load - 1, false, 1});
    playLogic->chooseTrack({load - 1, true, 3});
    EXPECT_EQ(log->size(), sets);

    // The same path loaded again is another file for the choices made before.
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    giveTwoLanguages();
    EXPECT_NE(playLogic->currentLoad(), load);
    playLogic->timerProc();
    log->clear();
    playLogic->chooseTrack({load, false, 2});
    EXPECT_EQ(callsOf("setAudioTrack"), 0u);

    // Stopped, the engine lists nothing: a choice made from a menu of before does nothing,
    // and a key says there is nothing to choose.
    playLogic->stop();
    log->clear();
    engine()->shownTexts.clear();
    playLogic->chooseTrack({playLogic->currentLoad(), false, 1});
    playLogic->stepAudioTrack();
    playLogic->stepSubtitles();
    EXPECT_EQ(callsOf("setAudioTrack"), 0u);
    EXPECT_EQ(engine()->shownTexts, QStringList({"Sound: none", "Subtitles: none"}));
}

// Titles that look like the codes of a string format, or of the overlay's, read as they are:
// in the menus, in the note and to readers, and the overlay is given them so that it shows them.
TEST_F(TracksTest, TitlesReadAsTheyAreWhatTheyHold) {
    LanguageEnvironment none("");
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    FakeEngine* e = engine();
    e->audio = {track(1, "eng", "Take %1"), track(2, "fra", "Mix $5 cut %3"),
                track(3, "", "100%% $$ %L1 %n")};
    e->length = 20000;
    e->time = 500;
    e->currentAudio = 3;
    playLogic->timerProc();

    struct Row {
        QString menu;
        QString note;
        QString overlay;
    };
    const Row rows[] = {
        {"English - Take %1", "Sound: English - Take %1 (1 of 3)",
         "Sound: English - Take %%1 (1 of 3)"},
        {"French - Mix $5 cut %3", "Sound: French - Mix $5 cut %3 (2 of 3)",
         "Sound: French - Mix $5 cut %%3 (2 of 3)"},
        {"100%% $$ %L1 %n", "Sound: 100%% $$ %L1 %n (3 of 3)",
         "Sound: 100%%%% $$ %%L1 %%n (3 of 3)"},
    };
    platform::Menu menu;
    appendTrackMenus(menu, e, playLogic->currentLoad());
    const platform::Menu& sound = *menu.subMenu(1);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sound.items()[i].text, rows[i].menu);
        playLogic->stepAudioTrack();
        ASSERT_EQ(e->shownTexts.size(), i + 1);
        EXPECT_EQ(e->shownTexts.back(), rows[i].note);
        EXPECT_EQ(video.announced.back(), rows[i].note);
        EXPECT_EQ(VlcPlayer::overlayText(rows[i].note), rows[i].overlay);
    }
}

TEST_F(TracksTest, AKeyWhileTheFileStartsWaitsForItsDefaults) {
    LanguageEnvironment french("fr");
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->state = stateOpening;
    playLogic->stepAudioTrack();
    EXPECT_EQ(callsOf("setAudioTrack"), 0u);

    engine()->state = statePlaying;
    giveTwoLanguages();
    engine()->currentAudio = 1;
    playLogic->timerProc();
    // French first as the default, then the key's step on from it.
    EXPECT_EQ(callsOf("setAudioTrack"), 2u);
    EXPECT_EQ(engine()->currentAudio, 1);
    EXPECT_EQ(engine()->shownTexts, QStringList({"Sound: English (1 of 2)"}));
}

// --- the menus --------------------------------------------------------------------------

struct ShownItem {
    int id;
    QString text;
    bool checked;
};

std::vector<ShownItem> itemsOf(const platform::Menu& menu) {
    std::vector<ShownItem> items;
    for (const platform::Menu::Item& item : menu.items())
        items.push_back({item.id, item.text, item.checked});
    return items;
}

void expectItems(const platform::Menu& menu, const std::vector<ShownItem>& expected) {
    const std::vector<ShownItem> got = itemsOf(menu);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].id, expected[i].id);
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_EQ(got[i].checked, expected[i].checked);
    }
}

TEST(TrackMenusTest, OneCheckableItemPerTrackInTheFilesOrder) {
    auto log = std::make_shared<FakeEngine::Log>();
    FakeEngine engine(log);
    engine.state = statePlaying;
    engine.audio = {track(1, "eng"), track(2, "fra", "Commentary")};
    engine.subtitles = {track(3, "eng"), track(4, "", "Signs & Songs\tfull")};
    engine.currentAudio = 2;
    engine.currentSubtitle = 4;

    platform::Menu menu;
    menu.appendItem(ID_OPEN, "Open");
    const TrackMenuPicks picks = appendTrackMenus(menu, &engine, 7);

    ASSERT_EQ(menu.items().size(), 4u);
    EXPECT_EQ(menu.items()[0].id, ID_OPEN) << "the menu's own items come first";
    EXPECT_TRUE(menu.items()[1].separator());
    EXPECT_EQ(menu.items()[2].text, "Sound Track");
    EXPECT_EQ(menu.items()[3].text, "Subtitles");
    EXPECT_FALSE(menu.items()[2].grayed);
    EXPECT_FALSE(menu.items()[3].grayed);
    expectItems(*menu.subMenu(2), {{ID_AUDIO_TRACK_FIRST, "English", false},
                                   {ID_AUDIO_TRACK_FIRST + 1, "French - Commentary", true}});
    // A '&' or tab of a title is the title's, not an access letter or a key.
    expectItems(*menu.subMenu(3), {{ID_SUBTITLES_OFF, "Off", false},
                                   {ID_SUBTITLES_FIRST, "English", false},
                                   {ID_SUBTITLES_FIRST + 1, "Signs && Songs full", true}});
    EXPECT_EQ(platform::menuItemName(menu.subMenu(3)->items()[2].text), "Signs & Songs full");
    EXPECT_TRUE(menu.subMenu(3)->items()[0].checkable);
    // Each item stands for its track by the engine's id, in the file it was made for.
    EXPECT_EQ(picks, (TrackMenuPicks{{ID_AUDIO_TRACK_FIRST, {7, false, 1}},
                                     {ID_AUDIO_TRACK_FIRST + 1, {7, false, 2}},
                                     {ID_SUBTITLES_OFF, {7, true, subtitlesOff}},
                                     {ID_SUBTITLES_FIRST, {7, true, 3}},
                                     {ID_SUBTITLES_FIRST + 1, {7, true, 4}}}));

    engine.currentSubtitle = subtitlesOff;
    platform::Menu off;
    appendTrackMenus(off, &engine, 1);
    EXPECT_TRUE(off.subMenu(2)->items()[0].checked) << "Off is checked while off";
}

TEST(TrackMenusTest, NothingToChooseIsGreyedAndDozensOfTracksFit) {
    auto log = std::make_shared<FakeEngine::Log>();
    FakeEngine engine(log);
    engine.state = statePlaying;
    engine.audio = {track(1, "eng")};
    platform::Menu oneTrack;
    appendTrackMenus(oneTrack, &engine, 1);
    EXPECT_TRUE(oneTrack.items()[1].grayed);
    EXPECT_TRUE(oneTrack.items()[2].grayed);

    platform::Menu noEngine;
    appendTrackMenus(noEngine, nullptr, 0);
    EXPECT_TRUE(noEngine.items()[1].grayed);
    EXPECT_TRUE(noEngine.items()[2].grayed);

    for (int i = 0; i < maxMenuTracks + 50; ++i)
        engine.subtitles.push_back(track(100 + i, i % 2 == 0 ? "deu" : ""));
    platform::Menu many;
    appendTrackMenus(many, &engine, 1);
    const platform::Menu& subs = *many.subMenu(2);
    ASSERT_EQ(subs.items().size(), std::size_t(maxMenuTracks) + 1);
    EXPECT_EQ(subs.items().back().id, ID_SUBTITLES_FIRST + maxMenuTracks - 1);
    EXPECT_LT(subs.items().back().id, ID_SUBTITLES_OFF + maxMenuTracks + 1);
    EXPECT_EQ(subs.items()[2].text, "Track 2");
}

// The whole player: the context menu has the track popups, the speed's and the chapters' before
// Exit, its last item, and a chosen track item reaches the engine through the main window's
// commands.
class TrackMenuPlayerTest : public PlayerFixture {
protected:
    void SetUp() override {
        platform::setTrackPopupMenuHook([this](const platform::Menu& menu, QPoint) {
            for (const platform::Menu::Item& item : menu.items())
                shownTexts << (item.separator() ? QStringLiteral("-") : item.text);
            if (whileOpen)
                whileOpen();
            return choice;
        });
        PlayerFixture::SetUp();
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        platform::setTrackPopupMenuHook(nullptr);
    }

    int choice = 0;
    QStringList shownTexts;
    std::function<void()> whileOpen; // what happens while the user looks at the menu
};

TEST_F(TrackMenuPlayerTest, ContextMenuPutsTheTrackSpeedAndChapterMenusBeforeExitWhichEndsIt) {
    LanguageEnvironment none("");
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->audio = {track(1, "eng"), track(2, "fra")};
    engine()->length = 20000;
    engine()->currentAudio = 1;
    choice = ID_AUDIO_TRACK_FIRST + 1;
    platform::sendMessage(PlayWnd::instance()->hwnd, WM_CONTEXTMENU, 0, 0);
    processEvents();
    EXPECT_EQ(shownTexts, QStringList({"Open\tCtrl+O",
                                       "-",
                                       "Play",
                                       "Pause\tSpace",
                                       "Stop",
                                       "Previous\tPageUp",
                                       "Next\tPageDown",
                                       "-",
                                       "Full Screen\tF",
                                       "-",
                                       "Next Frame\t.",
                                       "Previous Frame\t,",
                                       "Take Snapshot\tS",
                                       "-",
                                       "Sound Track",
                                       "Subtitles",
                                       "Speed",
                                       "Chapters",
                                       "-",
                                       "E&xit"}));
    EXPECT_EQ(engine()->currentAudio, 2);
}

// While the menu is open the player plays on: the file may end and the next one start, or
// another copy may hand a file over. A choice made in the menu of the file before is dropped,
// even where the new file's track in that place has the same id.
struct ChangeCase {
    const char* name;
    void (*change)(PlayLogic& logic, FakeEngine& engine, const QString& path);
};

using MenuWhileTheFileChangesTest = CaseTest<TrackMenuPlayerTest, ChangeCase>;

TEST_P(MenuWhileTheFileChangesTest, AChoiceForTheFileBeforeIsDropped) {
    LanguageEnvironment none("");
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->audio = {track(1, "eng"), track(2, "fra")};
    engine()->length = 20000;
    engine()->time = 500;
    engine()->currentAudio = 1;
    playLogic->timerProc();

    choice = ID_AUDIO_TRACK_FIRST + 1; // French, in a.mp4
    whileOpen = [this] {
        GetParam().change(*playLogic, *engine(), pathOf("a.mp4"));
        engine()->audio = {track(1, "eng"), track(2, "deu")};
        engine()->currentAudio = 1;
        playLogic->timerProc();
        log->clear();
    };
    platform::sendMessage(PlayWnd::instance()->hwnd, WM_CONTEXTMENU, 0, 0);
    processEvents();
    EXPECT_EQ(callsOf(*log, "setAudioTrack"), 0u) << "not German in the new file";
    EXPECT_EQ(engine()->currentAudio, 1);
    EXPECT_TRUE(engine()->shownTexts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuWhileTheFileChangesTest,
    testing::Values(ChangeCase{"TheNextFileStarts",
                               [](PlayLogic& logic, FakeEngine& engine, const QString&) {
                                   engine.state = stateEnded;
                                   logic.timerProc();
                                   ASSERT_EQ(logic.fileName, "b.mp4");
                               }},
                    ChangeCase{"TheSameFileIsHandedOver",
                               [](PlayLogic& logic, FakeEngine&, const QString& path) {
                                   ASSERT_TRUE(logic.openFile(path));
                               }}),
    caseName);

} // namespace
