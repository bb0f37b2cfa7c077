#pragma once

// Which sound track and subtitle a file starts with, and how tracks are named to the user:
// pure functions of the track lists and the user's languages, with no engine behind them.

#include "playback/MediaPlayer.h"

#include <QLocale>
#include <QString>
#include <vector>

struct TrackChoice {
    int audio = -1;
    int subtitle = subtitlesOff;

    bool operator==(const TrackChoice&) const = default;
};

// The desktop's language settings as the environment holds them.
struct LanguageSettings {
    QString language = {}; // LANGUAGE: "fr:en", most wanted first
    QString lcAll = {};    // LC_ALL, LC_MESSAGES, LANG: "fr_FR.UTF-8"; the first set counts
    QString lcMessages = {};
    QString lang = {};
};

// The languages the user reads, most wanted first, without repeats: LANGUAGE's, then the
// locale's. A locale of "C" or "POSIX", or none set, names none, and LANGUAGE is not read then.
std::vector<QLocale::Language> userLanguages(const LanguageSettings& settings);
// The same from this process's environment.
std::vector<QLocale::Language> desktopLanguages();

// The language a file's tag names: ISO 639-2 ("fra", "fre"), 639-1 ("fr") or with a
// region ("fr-CA"); AnyLanguage for none, "und" and anything unknown.
QLocale::Language trackLanguage(const QString& tag);

// The tracks a file starts with. Sound: the first in a language of the user's, else the one
// the file marks as default, else the engine's own choice (which follows the file's marks
// where the engine cannot tell them apart), else the first. Subtitles: off, unless the file
// marks one forced or default, or a subtitle file lies beside the video, which the engine
// has then chosen by itself.
TrackChoice defaultTracks(const std::vector<MediaTrack>& audio,
                          const std::vector<MediaTrack>& subtitles, TrackChoice engineChoice,
                          bool subtitleFileBeside, const std::vector<QLocale::Language>& languages);

// A track as the user sees it: its language's name and its title ("French - Commentary"),
// the one without the other, or "Track N" (position counts from 1) when it has neither.
// The title, and the whole, are cleaned and cut as any name from a file (shownName).
QString trackName(const MediaTrack& track, int position);

// What a change reads on the picture and to screen readers: "Sound: French (2 of 2)",
// "Subtitles: Off", "Sound: none" for a file without sound tracks.
QString trackFeedback(bool subtitles, const std::vector<MediaTrack>& tracks, int current);
