#include "ui/TrackMenus.h"

#include "platform/Menu.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackChoice.h"
#include "res/resource.h"

#include <algorithm>

namespace {

// A menu reads '&' as the mark of an access letter and a tab as the start of a key: a
// track's title shows as it is.
QString itemText(const QString& name) {
    QString text = name;
    text.replace(u'&', QStringLiteral("&&"));
    text.replace(u'\t', u' ');
    return text;
}

// The file's tracks, as many as the menu has ids for; a track playing now is among them.
void appendTracks(platform::Menu& popup, const std::vector<MediaTrack>& tracks, int current,
                  int firstId, TrackPick pick, TrackMenuPicks& picks) {
    const int shown = std::min(int(tracks.size()), maxMenuTracks);
    for (int i = 0; i < shown; ++i) {
        const MediaTrack& track = tracks[std::size_t(i)];
        popup.appendCheckItem(firstId + i, itemText(trackName(track, i + 1)), track.id == current);
        pick.id = track.id;
        picks[firstId + i] = pick;
    }
}

} // namespace

TrackMenuPicks appendTrackMenus(platform::Menu& menu, MediaPlayer* engine, std::uint32_t load) {
    const std::vector<MediaTrack> audio =
        engine != nullptr ? engine->audioTracks() : std::vector<MediaTrack>{};
    const std::vector<MediaTrack> subtitles =
        engine != nullptr ? engine->subtitleTracks() : std::vector<MediaTrack>{};
    menu.appendSeparator();
    // One sound track is no choice; Off alone is none either.
    platform::Menu* sound = menu.appendPopup(QStringLiteral("Sound Track"), audio.size() < 2);
    TrackMenuPicks picks;
    appendTracks(*sound, audio, engine != nullptr ? engine->audioTrack() : -1, ID_AUDIO_TRACK_FIRST,
                 {load, false, -1}, picks);
    platform::Menu* subs = menu.appendPopup(QStringLiteral("Subtitles"), subtitles.empty());
    const int currentSubtitle = engine != nullptr ? engine->subtitleTrack() : subtitlesOff;
    const bool off = std::none_of(subtitles.begin(), subtitles.end(),
                                  [&](const MediaTrack& t) { return t.id == currentSubtitle; });
    subs->appendCheckItem(ID_SUBTITLES_OFF, QStringLiteral("Off"), off);
    picks[ID_SUBTITLES_OFF] = {load, true, subtitlesOff};
    appendTracks(*subs, subtitles, currentSubtitle, ID_SUBTITLES_FIRST, {load, true, subtitlesOff},
                 picks);
    return picks;
}
