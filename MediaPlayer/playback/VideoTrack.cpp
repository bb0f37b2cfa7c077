/*
 * Chooses the video track whose shape, orientation, rate and colour the picture is drawn with,
 * joining what the engine lists to the facts read from the file. playingVideoTrack copies libVLC's
 * track list into EngineVideoTrack values and hands them to pickVideoTrack, which finds each
 * track's read facts through readFactsOf.
 */
#include "playback/VideoTrack.h"

#include <vlc/vlc.h>

namespace {

const VideoStreamFacts* readFactsOf(const std::vector<EngineVideoTrack>& tracks, std::size_t at,
                                    const std::vector<VideoStreamFacts>& read) {
    // The same place among the video tracks, when both list as many.
    if (read.size() == tracks.size())
        return &read[at];
    // Else the engine's number, which is the track's place among all the file's tracks.
    for (const VideoStreamFacts& f : read)
        if (f.index == tracks[at].id)
            return &f;
    // When neither way matches, null is returned and the engine's values stand alone.
    return nullptr;
}

} // namespace

std::optional<VideoTrackFacts> pickVideoTrack(const std::vector<EngineVideoTrack>& tracks,
                                              int playingId,
                                              const std::vector<VideoStreamFacts>& read) {
    if (tracks.empty())
        return std::nullopt;
    // at equal to tracks.size() means no track has been chosen yet.
    std::size_t at = tracks.size();
    for (std::size_t i = 0; i < tracks.size() && playingId >= 0; ++i)
        if (tracks[i].id == playingId)
            at = i;
    if (playingId >= 0 && at == tracks.size())
        return std::nullopt; // a track the media does not list (yet)
    // With no playing id, the first track whose read facts mark it enabled is taken, else the
    // first track.
    if (at == tracks.size()) {
        at = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (const VideoStreamFacts* f = readFactsOf(tracks, i, read);
                f != nullptr && f->enabled) {
                at = i;
                break;
            }
    }
    const EngineVideoTrack& t = tracks[at];
    const VideoStreamFacts* f = readFactsOf(tracks, at, read);
    VideoTrackFacts facts;
    facts.id = t.id;
    // The engine's size is used unless it is empty. A sample aspect read from the file wins over
    // the engine's when both of its parts are positive.
    const QSize size = t.size.isEmpty() && f != nullptr ? f->size : t.size;
    int sarNum = t.sarNum, sarDen = t.sarDen;
    if (f != nullptr && f->sarNum > 0 && f->sarDen > 0) {
        sarNum = f->sarNum;
        sarDen = f->sarDen;
    }
    // An unknown sample aspect is square, as the engine takes it.
    if (sarNum <= 0 || sarDen <= 0)
        sarNum = sarDen = 1;
    facts.shape = {size.width(), size.height(), sarNum, sarDen};
    facts.orientation = t.orientation;
    facts.rate = t.rate;
    // Colour comes only from the read facts; without them it stays PictureColour's default.
    if (f != nullptr)
        facts.colour = f->colour;
    return facts;
}

std::optional<VideoTrackFacts> playingVideoTrack(libvlc_media_t* media, int playingId,
                                                 const std::vector<VideoStreamFacts>& read) {
    if (media == nullptr)
        return std::nullopt;
    std::vector<EngineVideoTrack> tracks;
    libvlc_media_track_t** known = nullptr;
    // libvlc_media_tracks_get allocates the array, and it is released with the same count. Each
    // track is copied by value first, so nothing points into the array afterwards.
    const unsigned count = libvlc_media_tracks_get(media, &known);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t* k = known[i];
        // Only video tracks that carry video details are kept, and each keeps the engine's own id.
        if (k->i_type != libvlc_track_video || k->video == nullptr)
            continue;
        const libvlc_video_track_t& v = *k->video;
        tracks.push_back({k->i_id,
                          QSize(int(v.i_width), int(v.i_height)),
                          int(v.i_sar_num),
                          int(v.i_sar_den),
                          int(v.i_orientation),
                          {v.i_frame_rate_num, v.i_frame_rate_den}});
    }
    if (known != nullptr)
        libvlc_media_tracks_release(known, count);
    return pickVideoTrack(tracks, playingId, read);
}
