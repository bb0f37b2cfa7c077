/*
 * Tests the track-choice functions without a player. userLanguages turns the four locale settings
 * into an ordered language list. defaultTracks uses that list, the file's track marks, the
 * engine's own choice and whether a subtitle file lies beside the media to pick the starting
 * tracks. trackName and trackFeedback build the text shown for a track. TrackPick packs a menu
 * choice into a command and its parameter, and pickHolds accepts it only for the load it was made
 * for.
 */
#include "NamedCases.h"

#include "playback/ShownName.h"
#include "playback/TrackChoice.h"
#include "playback/TrackPick.h"
#include "res/resource.h"

#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;

// Builds a track from an engine id, a language tag and an optional title.
MediaTrack track(int id, const char* language, const char* title = "") {
    return MediaTrack{id, QString::fromUtf8(language), QString::fromUtf8(title)};
}

// LANGUAGE as a desktop sets it, with a locale that lets it count (not C or POSIX).
LanguageSettings wanting(const char* language) {
    // The second field is LC_ALL. C.UTF-8 counts as a real locale, unlike C or POSIX (see
    // CUtf8IsNotC below).
    return {language, "C.UTF-8"};
}

// Shared inputs: two sound tracks, English with id 1 and French with id 2, and one English
// subtitle with id 3.
const std::vector<MediaTrack> engFra = {track(1, "eng"), track(2, "fra")};
const std::vector<MediaTrack> oneSubtitle = {track(3, "eng")};

struct DefaultCase {
    const char* name;
    LanguageSettings settings;
    std::vector<MediaTrack> audio;
    std::vector<MediaTrack> subtitles;
    // In the brace form this is {audio id, subtitle id}, and -1 means no track.
    TrackChoice engine; // what the engine chose by itself
    bool fileBeside;
    TrackChoice expected;
};

using DefaultTracksTest = testing::TestWithParam<DefaultCase>;

TEST_P(DefaultTracksTest, ChoosesByLanguageThenByTheFile) {
    const DefaultCase& c = GetParam();
    const TrackChoice got =
        defaultTracks(c.audio, c.subtitles, c.engine, c.fileBeside, userLanguages(c.settings));
    EXPECT_EQ(got.audio, c.expected.audio);
    EXPECT_EQ(got.subtitle, c.expected.subtitle);
}

// Works on a copy and returns it, so shared tracks stay unmarked.
MediaTrack marked(MediaTrack t, bool byDefault, bool forced) {
    t.markedDefault = byDefault;
    t.forced = forced;
    return t;
}

// A track in a wanted language beats the engine's choice, and the first such track wins
// (FirstOfTwo gives 2, not the engine's 3). Without a language match, a track marked default beats
// the engine, and if the engine chose nothing the first track is taken. A subtitle the engine
// chose is kept only when a file lies beside the media. A forced or default-marked subtitle is
// turned on. If a file lies beside but the engine chose no subtitle, subtitles stay off.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTracksTest,
    testing::Values(
        // The user's language, from any of the settings, against any form of the tag.
        DefaultCase{"LanguageListFr", wanting("fr:en"), engFra, {}, {1, -1}, false, {2, -1}},
        DefaultCase{"LangFrFR", {"", "", "", "fr_FR.UTF-8"}, engFra, {}, {1, -1}, false, {2, -1}},
        DefaultCase{
            "LcAllBeforeLang", {"", "fr_FR", "", "en_US"}, engFra, {}, {1, -1}, false, {2, -1}},
        DefaultCase{"LcMessagesBeforeLang",
                    {"", "", "fr_BE@euro", "en_GB"},
                    engFra,
                    {},
                    {1, -1},
                    false,
                    {2, -1}},
        DefaultCase{"LanguageListBeforeLocale",
                    {"en", "", "", "fr_FR"},
                    engFra,
                    {},
                    {2, -1},
                    false,
                    {1, -1}},
        DefaultCase{"SecondWantedLanguage", wanting("de:fr"), engFra, {}, {1, -1}, false, {2, -1}},
        DefaultCase{"BibliographicTag",
                    wanting("fr"),
                    {track(1, "eng"), track(2, "fre")},
                    {},
                    {1, -1},
                    false,
                    {2, -1}},
        DefaultCase{"TwoLetterTagsWithRegions",
                    wanting("fr"),
                    {track(4, "en-US"), track(7, "fr-CA")},
                    {},
                    {4, -1},
                    false,
                    {7, -1}},
        DefaultCase{"FirstOfTwoInTheLanguage",
                    wanting("fr"),
                    {track(1, "eng"), track(2, "fra"), track(3, "fra")},
                    {},
                    {3, -1},
                    false,
                    {2, -1}},
        // No track in the user's languages: the file's default, which the engine chose.
        DefaultCase{
            "NoMatchKeepsTheEnginesChoice", wanting("de"), engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"CLocaleHasNoLanguage", {"", "", "", "C"}, engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"NothingSet", {}, engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"UntaggedTracks",
                    wanting("fr"),
                    {track(1, ""), track(2, "und")},
                    {},
                    {2, -1},
                    false,
                    {2, -1}},
        DefaultCase{"MarkedDefaultOverTheEngine",
                    wanting("de"),
                    {track(1, "eng"), marked(track(2, "fra"), true, false)},
                    {},
                    {1, -1},
                    false,
                    {2, -1}},
        DefaultCase{"EngineChoseNothing", wanting("de"), engFra, {}, {-1, -1}, false, {1, -1}},
        DefaultCase{"NoSoundTracks", wanting("fr"), {}, {}, {-1, -1}, false, {-1, -1}},
        // Subtitles stay off unless the file or a file beside it asks for them.
        DefaultCase{"SubtitlesOff", wanting("en"), engFra, oneSubtitle, {1, -1}, false, {1, -1}},
        DefaultCase{"EnginesSubtitleWithoutReasonIsOff",
                    wanting("en"),
                    engFra,
                    oneSubtitle,
                    {1, 3},
                    false,
                    {1, -1}},
        DefaultCase{"SubtitleFileBeside",
                    wanting("en"),
                    engFra,
                    {track(3, "eng"), track(9, "")},
                    {1, 9},
                    true,
                    {1, 9}},
        DefaultCase{"SubtitleFileBesideNotLoaded",
                    wanting("en"),
                    engFra,
                    oneSubtitle,
                    {1, -1},
                    true,
                    {1, -1}},
        DefaultCase{"ForcedSubtitle",
                    wanting("en"),
                    engFra,
                    {track(3, "eng"), marked(track(4, "fra"), false, true)},
                    {1, -1},
                    false,
                    {1, 4}},
        DefaultCase{"MarkedDefaultSubtitle",
                    wanting("en"),
                    engFra,
                    {marked(track(3, "eng"), true, false)},
                    {1, -1},
                    false,
                    {1, 3}}),
    caseName);

struct LanguagesCase {
    const char* name;
    LanguageSettings settings;
    std::vector<QLocale::Language> expected;
};

using UserLanguagesTest = testing::TestWithParam<LanguagesCase>;

// LANGUAGE counts only where the locale is not C: there, messages are the program's own.
TEST_P(UserLanguagesTest, LanguageListCountsOutsideTheCLocale) {
    // The list keeps the order LANGUAGE first, then the locale, and drops repeats.
    EXPECT_EQ(userLanguages(GetParam().settings), GetParam().expected);
}

// Shorter brace forms leave the later settings empty. A missing locale counts as C, so LANGUAGE is
// ignored. French written as fr, fr_CA and fr_FR appears once. LC_ALL of de_DE overrides LANG=C,
// so LANGUAGE counts again and German follows French.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserLanguagesTest,
    testing::Values(LanguagesCase{"ListThenLocale",
                                  {"fr:de", "", "", "en_US.UTF-8"},
                                  {QLocale::French, QLocale::German, QLocale::English}},
                    LanguagesCase{"LocaleAlone", {"", "", "", "fr_FR.UTF-8"}, {QLocale::French}},
                    LanguagesCase{"RepeatsOnce", {"fr:fr_CA", "fr_FR.UTF-8"}, {QLocale::French}},
                    LanguagesCase{"CUtf8IsNotC", {"fr", "C.UTF-8"}, {QLocale::French}},
                    LanguagesCase{"LcAllC", {"fr", "C", "", "de_DE.UTF-8"}, {}},
                    LanguagesCase{"LcAllPosix", {"fr", "POSIX"}, {}},
                    LanguagesCase{"LcMessagesC", {"fr", "", "C", "de_DE.UTF-8"}, {}},
                    LanguagesCase{"LangC", {"fr", "", "", "C"}, {}},
                    LanguagesCase{"NoLocaleSetIsC", {"fr:de"}, {}},
                    LanguagesCase{"LcAllOverLangC",
                                  {"fr", "de_DE.UTF-8", "", "C"},
                                  {QLocale::French, QLocale::German}}),
    caseName);

struct NameCase {
    const char* name;
    MediaTrack track;
    // The track's place in its list, counted from 1. The "Track N" fallback uses it, not the
    // engine id.
    int position;
    QString expected;
};

using TrackNameTest = testing::TestWithParam<NameCase>;

TEST_P(TrackNameTest, NamesByLanguageAndTitle) {
    const NameCase& c = GetParam();
    EXPECT_EQ(trackName(c.track, c.position), c.expected);
}

// This title is longer than maxShownNameLength, so it must be cut.
const QString longTitle(300, u'x');

// A title that only repeats the language (case aside) is dropped. The tags "und" and "qqq" give no
// language name. Blank titles fall back to "Track N". Tabs, newlines, other control characters and
// the line separator each become one space. A cut keeps maxShownNameLength - 1 characters plus an
// ellipsis. In NotCutInsideAPair, the first two-unit character would end past that limit, so it is
// dropped whole and only maxShownNameLength - 2 characters are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackNameTest,
    testing::Values(NameCase{"Language", track(2, "fra"), 2, "French"},
                    NameCase{"LanguageAndTitle", track(2, "fra", "Commentary"), 2,
                             "French - Commentary"},
                    NameCase{"TitleSaysTheLanguage", track(1, "eng", "english"), 1, "English"},
                    NameCase{"TitleOnly", track(1, "", "Director's cut"), 1, "Director's cut"},
                    NameCase{"Neither", track(5, "und", ""), 3, "Track 3"},
                    NameCase{"UnknownTag", track(5, "qqq", ""), 4, "Track 4"},
                    NameCase{"BlankTitle", track(5, "", " \t\n "), 2, "Track 2"},
                    NameCase{"ControlCharacters",
                             track(5, "",
                                   "a\tb\nc\x01"
                                   "d\xe2\x80\xa8"
                                   "e"),
                             1, "a b c d e"},
                    NameCase{"LongTitleCut", track(5, "", longTitle.toUtf8().constData()), 1,
                             QString(maxShownNameLength - 1, u'x') + QChar(0x2026)},
                    NameCase{"NotCutInsideAPair",
                             track(5, "",
                                   (QString(maxShownNameLength - 2, u'x') +
                                    QString::fromUtf8("\xF0\x9F\x98\x80").repeated(10))
                                       .toUtf8()
                                       .constData()),
                             1, QString(maxShownNameLength - 2, u'x') + QChar(0x2026)}),
    caseName);

TEST(TrackNameTest, BidirectionalControlsAreSpaces) {
    // Marks, embeddings, overrides and isolates: each would turn the text around it.
    for (const char16_t c :
         std::initializer_list<char16_t>{0x061C, 0x200E, 0x200F, 0x202A, 0x202B, 0x202C, 0x202D,
                                         0x202E, 0x2066, 0x2067, 0x2068, 0x2069}) {
        // Names the character's code in any failure message, since one loop covers them all.
        SCOPED_TRACE(int(c));
        const MediaTrack titled{5, "fra",
                                QStringLiteral("Mix ") + QChar(c) + QStringLiteral("cut")};
        EXPECT_EQ(trackName(titled, 1), "French - Mix cut");
        // The feedback uses the cleaned name too, not only the menu text.
        EXPECT_EQ(trackFeedback(false, {titled}, 5), "Sound: French - Mix cut (1 of 1)");
    }
    // Right-to-left letters and joined emoji are text, not controls.
    const QString hebrew = QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D "
                                             "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9");
    // The string passes through byte for byte, including the joiner inside it.
    EXPECT_EQ(trackName(MediaTrack{5, "", hebrew}, 1), hebrew);
}

// The arguments are whether the list is subtitles, the tracks, and the current id. The position
// counts within the list, so id 3 in oneSubtitle reads "1 of 1". subtitlesOff reads "Off" only
// while tracks exist; an empty list reads "none" either way.
TEST(TrackFeedbackTest, SaysWhichOfHowMany) {
    EXPECT_EQ(trackFeedback(false, engFra, 2), "Sound: French (2 of 2)");
    EXPECT_EQ(trackFeedback(true, oneSubtitle, 3), "Subtitles: English (1 of 1)");
    EXPECT_EQ(trackFeedback(true, oneSubtitle, subtitlesOff), "Subtitles: Off");
    EXPECT_EQ(trackFeedback(true, {}, subtitlesOff), "Subtitles: none");
    EXPECT_EQ(trackFeedback(false, {}, -1), "Sound: none");
}

// A menu's choice travels in a command: the command says which menu, its parameter the
// track and the load, whatever their values.
TEST(TrackPickTest, TravelsInTheCommandsParameter) {
    for (const TrackPick pick :
         {TrackPick{1, false, 0}, TrackPick{0xFFFFFFFFu, true, subtitlesOff},
          TrackPick{7, true, 0x7FFFFFFF}, TrackPick{0x80000000u, false, 1234}}) {
        // The subtitle command uses offset 3 while the pick names other tracks, so the track must
        // come from the parameter, not from the item's place.
        const int command = pick.subtitles ? ID_SUBTITLES_FIRST + 3 : ID_AUDIO_TRACK_FIRST;
        EXPECT_EQ(trackPickOf(command, trackPickParam(pick)), pick);
    }
    // ID_SUBTITLES_OFF falls in the subtitle range. The id just below it still decodes, as a sound
    // pick.
    EXPECT_TRUE(trackPickOf(ID_SUBTITLES_OFF, 0)->subtitles);
    EXPECT_FALSE(trackPickOf(ID_SUBTITLES_OFF - 1, 0)->subtitles);
    // The id just below the sound range, the id one past the last subtitle item, and the
    // next-track key's command all give no pick.
    EXPECT_FALSE(trackPickOf(ID_AUDIO_TRACK_FIRST - 1, 0).has_value());
    EXPECT_FALSE(trackPickOf(ID_SUBTITLES_FIRST + maxMenuTracks, 0).has_value());
    EXPECT_FALSE(trackPickOf(ID_NEXT_AUDIO_TRACK, 0).has_value());
}

TEST(TrackPickTest, HoldsOnlyForTheLoadItWasMadeForAndATrackListedNow) {
    // The arguments are the pick, the current load and the tracks listed now. A pick holds only
    // when its load equals the current one and its track id is listed.
    EXPECT_TRUE(pickHolds({3, false, 2}, 3, engFra));
    EXPECT_FALSE(pickHolds({2, false, 2}, 3, engFra)) << "made for the file before";
    EXPECT_FALSE(pickHolds({3, false, 5}, 3, engFra)) << "a track the file does not list";
    // Off holds while the file lists any subtitle, but not when nothing is listed.
    EXPECT_TRUE(pickHolds({3, true, subtitlesOff}, 3, oneSubtitle));
    EXPECT_FALSE(pickHolds({3, true, subtitlesOff}, 3, {})) << "nothing listed: stopped";
}

} // namespace
