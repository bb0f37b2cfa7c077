#include "NamedCases.h"

#include "playback/TrackChoice.h"

#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;

MediaTrack track(int id, const char* language, const char* title = "") {
    return MediaTrack{id, QString::fromUtf8(language), QString::fromUtf8(title)};
}

const std::vector<MediaTrack> engFra = {track(1, "eng"), track(2, "fra")};
const std::vector<MediaTrack> oneSubtitle = {track(3, "eng")};

struct DefaultCase {
    const char* name;
    LanguageSettings settings;
    std::vector<MediaTrack> audio;
    std::vector<MediaTrack> subtitles;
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

MediaTrack marked(MediaTrack t, bool byDefault, bool forced) {
    t.markedDefault = byDefault;
    t.forced = forced;
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultTracksTest,
    testing::Values(
        // The user's language, from any of the settings, against any form of the tag.
        DefaultCase{"LanguageListFr", {"fr:en"}, engFra, {}, {1, -1}, false, {2, -1}},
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
        DefaultCase{"SecondWantedLanguage", {"de:fr"}, engFra, {}, {1, -1}, false, {2, -1}},
        DefaultCase{"BibliographicTag",
                    {"fr"},
                    {track(1, "eng"), track(2, "fre")},
                    {},
                    {1, -1},
                    false,
                    {2, -1}},
        DefaultCase{"TwoLetterTagsWithRegions",
                    {"fr"},
                    {track(4, "en-US"), track(7, "fr-CA")},
                    {},
                    {4, -1},
                    false,
                    {7, -1}},
        DefaultCase{"FirstOfTwoInTheLanguage",
                    {"fr"},
                    {track(1, "eng"), track(2, "fra"), track(3, "fra")},
                    {},
                    {3, -1},
                    false,
                    {2, -1}},
        // No track in the user's languages: the file's default, which the engine chose.
        DefaultCase{"NoMatchKeepsTheEnginesChoice", {"de"}, engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"CLocaleHasNoLanguage", {"", "", "", "C"}, engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"NothingSet", {}, engFra, {}, {2, -1}, false, {2, -1}},
        DefaultCase{
            "UntaggedTracks", {"fr"}, {track(1, ""), track(2, "und")}, {}, {2, -1}, false, {2, -1}},
        DefaultCase{"MarkedDefaultOverTheEngine",
                    {"de"},
                    {track(1, "eng"), marked(track(2, "fra"), true, false)},
                    {},
                    {1, -1},
                    false,
                    {2, -1}},
        DefaultCase{"EngineChoseNothing", {"de"}, engFra, {}, {-1, -1}, false, {1, -1}},
        DefaultCase{"NoSoundTracks", {"fr"}, {}, {}, {-1, -1}, false, {-1, -1}},
        // Subtitles stay off unless the file or a file beside it asks for them.
        DefaultCase{"SubtitlesOff", {"en"}, engFra, oneSubtitle, {1, -1}, false, {1, -1}},
        DefaultCase{"EnginesSubtitleWithoutReasonIsOff",
                    {"en"},
                    engFra,
                    oneSubtitle,
                    {1, 3},
                    false,
                    {1, -1}},
        DefaultCase{"SubtitleFileBeside",
                    {"en"},
                    engFra,
                    {track(3, "eng"), track(9, "")},
                    {1, 9},
                    true,
                    {1, 9}},
        DefaultCase{
            "SubtitleFileBesideNotLoaded", {"en"}, engFra, oneSubtitle, {1, -1}, true, {1, -1}},
        DefaultCase{"ForcedSubtitle",
                    {"en"},
                    engFra,
                    {track(3, "eng"), marked(track(4, "fra"), false, true)},
                    {1, -1},
                    false,
                    {1, 4}},
        DefaultCase{"MarkedDefaultSubtitle",
                    {"en"},
                    engFra,
                    {marked(track(3, "eng"), true, false)},
                    {1, -1},
                    false,
                    {1, 3}}),
    caseName);

struct NameCase {
    const char* name;
    MediaTrack track;
    int position;
    QString expected;
};

using TrackNameTest = testing::TestWithParam<NameCase>;

TEST_P(TrackNameTest, NamesByLanguageAndTitle) {
    const NameCase& c = GetParam();
    EXPECT_EQ(trackName(c.track, c.position), c.expected);
}

const QString longTitle(300, u'x');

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
                             QString(maxTrackNameLength - 1, u'x') + QChar(0x2026)},
                    NameCase{"NotCutInsideAPair",
                             track(5, "",
                                   (QString(maxTrackNameLength - 2, u'x') +
                                    QString::fromUtf8("\xF0\x9F\x98\x80").repeated(10))
                                       .toUtf8()
                                       .constData()),
                             1, QString(maxTrackNameLength - 2, u'x') + QChar(0x2026)}),
    caseName);

TEST(TrackFeedbackTest, SaysWhichOfHowMany) {
    EXPECT_EQ(trackFeedback(false, engFra, 2), "Sound: French (2 of 2)");
    EXPECT_EQ(trackFeedback(true, oneSubtitle, 3), "Subtitles: English (1 of 1)");
    EXPECT_EQ(trackFeedback(true, oneSubtitle, subtitlesOff), "Subtitles: Off");
    EXPECT_EQ(trackFeedback(true, {}, subtitlesOff), "Subtitles: none");
    EXPECT_EQ(trackFeedback(false, {}, -1), "Sound: none");
}

} // namespace
