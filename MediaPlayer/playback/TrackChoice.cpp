#include "playback/TrackChoice.h"

#include "playback/ShownName.h"

#include <QStringList>
#include <algorithm>

namespace {

// "fr_FR.UTF-8@euro" -> "fr"; "pt-BR" -> "pt".
QString languagePart(QString name) {
    for (const QChar end : {u'.', u'@', u'_', u'-'}) {
        const qsizetype at = name.indexOf(end);
        if (at >= 0)
            name.truncate(at);
    }
    return name.trimmed().toLower();
}

bool isLanguage(QLocale::Language language) {
    return language != QLocale::AnyLanguage && language != QLocale::C;
}

bool listed(const std::vector<MediaTrack>& tracks, int id) {
    return std::any_of(tracks.begin(), tracks.end(),
                       [id](const MediaTrack& t) { return t.id == id; });
}

// The first track the test holds for, or -1.
template <typename Test> int firstWhere(const std::vector<MediaTrack>& tracks, Test test) {
    const auto it = std::find_if(tracks.begin(), tracks.end(), test);
    return it != tracks.end() ? it->id : -1;
}

// The locale whose messages the user reads: the first of LC_ALL, LC_MESSAGES and LANG set,
// "C" when none is.
QString messagesLocale(const LanguageSettings& settings) {
    for (const QString* locale : {&settings.lcAll, &settings.lcMessages, &settings.lang})
        if (!locale->isEmpty())
            return *locale;
    return QStringLiteral("C");
}

} // namespace

std::vector<QLocale::Language> userLanguages(const LanguageSettings& settings) {
    const QString locale = messagesLocale(settings);
    // As for the desktop's translations: in the C locale the messages are the program's own,
    // whatever LANGUAGE asks for.
    if (locale == u"C" || locale == u"POSIX")
        return {};
    QStringList names = settings.language.split(u':', Qt::SkipEmptyParts);
    names << locale;
    std::vector<QLocale::Language> languages;
    for (const QString& name : names) {
        const QString code = languagePart(name);
        if (code.isEmpty() || code == u"c" || code == u"posix")
            continue;
        const QLocale::Language language = QLocale::codeToLanguage(code);
        if (isLanguage(language) &&
            std::find(languages.begin(), languages.end(), language) == languages.end())
            languages.push_back(language);
    }
    return languages;
}

std::vector<QLocale::Language> desktopLanguages() {
    return userLanguages({qEnvironmentVariable("LANGUAGE"), qEnvironmentVariable("LC_ALL"),
                          qEnvironmentVariable("LC_MESSAGES"), qEnvironmentVariable("LANG")});
}

QLocale::Language trackLanguage(const QString& tag) {
    const QString code = languagePart(tag);
    // Only the codes' own lengths: a title-like tag must not pass for a language.
    if (code.size() < 2 || code.size() > 3)
        return QLocale::AnyLanguage;
    const QLocale::Language language = QLocale::codeToLanguage(code);
    return isLanguage(language) ? language : QLocale::AnyLanguage;
}

TrackChoice defaultTracks(const std::vector<MediaTrack>& audio,
                          const std::vector<MediaTrack>& subtitles, TrackChoice engineChoice,
                          bool subtitleFileBeside,
                          const std::vector<QLocale::Language>& languages) {
    TrackChoice choice;
    for (QLocale::Language wanted : languages) {
        choice.audio = firstWhere(
            audio, [wanted](const MediaTrack& t) { return trackLanguage(t.language) == wanted; });
        if (choice.audio >= 0)
            break;
    }
    if (choice.audio < 0)
        choice.audio = firstWhere(audio, [](const MediaTrack& t) { return t.markedDefault; });
    if (choice.audio < 0 && listed(audio, engineChoice.audio))
        choice.audio = engineChoice.audio;
    if (choice.audio < 0 && !audio.empty())
        choice.audio = audio.front().id;

    choice.subtitle = firstWhere(subtitles, [](const MediaTrack& t) { return t.forced; });
    if (choice.subtitle < 0)
        choice.subtitle =
            firstWhere(subtitles, [](const MediaTrack& t) { return t.markedDefault; });
    if (choice.subtitle < 0 && subtitleFileBeside && listed(subtitles, engineChoice.subtitle))
        choice.subtitle = engineChoice.subtitle;
    if (choice.subtitle < 0)
        choice.subtitle = subtitlesOff;
    return choice;
}

QString trackName(const MediaTrack& track, int position) {
    const QLocale::Language language = trackLanguage(track.language);
    const QString languageName =
        isLanguage(language) ? QLocale::languageToString(language) : QString();
    QString title = shownName(track.title);
    // Files often name a track by its language alone; it is said once.
    if (title.compare(languageName, Qt::CaseInsensitive) == 0)
        title.clear();
    QString name;
    if (!languageName.isEmpty() && !title.isEmpty())
        name = languageName + QStringLiteral(" - ") + title;
    else if (!languageName.isEmpty())
        name = languageName;
    else if (!title.isEmpty())
        name = title;
    else
        name = QStringLiteral("Track %1").arg(position);
    // The language's name makes the whole longer than the title alone.
    return shownName(name);
}

QString trackFeedback(bool subtitles, const std::vector<MediaTrack>& tracks, int current) {
    const QString kind = subtitles ? QStringLiteral("Subtitles") : QStringLiteral("Sound");
    const auto it = std::find_if(tracks.begin(), tracks.end(),
                                 [current](const MediaTrack& t) { return t.id == current; });
    if (it == tracks.end())
        return kind +
               (subtitles && !tracks.empty() ? QStringLiteral(": Off") : QStringLiteral(": none"));
    const int position = int(it - tracks.begin()) + 1;
    // Put together piece by piece: a title's own '%1' is text, not a place for a number.
    return kind + QStringLiteral(": ") + trackName(*it, position) + QStringLiteral(" (") +
           QString::number(position) + QStringLiteral(" of ") + QString::number(tracks.size()) +
           u')';
}
