/*
 * Packs a track menu's choice into a command's pointer-sized parameter, unpacks it, and checks a
 * returned choice against the file playing now. The load count takes the high 32 bits and the id
 * the low 32; whether it is a subtitle pick comes from the command's range.
 */
#include "playback/TrackPick.h"

#include "res/resource.h"

#include <algorithm>

static_assert(sizeof(std::intptr_t) >= 8, "a pick's load and id share the parameter");

std::intptr_t trackPickParam(const TrackPick& pick) {
    // For example, load 3 and id -1 give 3 << 32 | 0xFFFFFFFF. The id's sign survives as its
    // 32-bit pattern and is restored by the int32 cast in trackPickOf.
    return static_cast<std::intptr_t>(std::uint64_t(pick.load) << 32 | std::uint32_t(pick.id));
}

std::optional<TrackPick> trackPickOf(int command, std::intptr_t param) {
    const bool audio = command >= ID_AUDIO_TRACK_FIRST && command < ID_SUBTITLES_OFF;
    const bool subtitles =
        command >= ID_SUBTITLES_OFF && command < ID_SUBTITLES_FIRST + maxMenuTracks;
    if (!audio && !subtitles)
        return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(param);
    return TrackPick{std::uint32_t(bits >> 32), subtitles, std::int32_t(std::uint32_t(bits))};
}

bool pickHolds(const TrackPick& pick, std::uint32_t load, const std::vector<MediaTrack>& tracks) {
    if (pick.load != load)
        return false;
    // Off holds only while the file still lists subtitle tracks.
    if (pick.subtitles && pick.id == subtitlesOff)
        return !tracks.empty();
    return std::any_of(tracks.begin(), tracks.end(),
                       [&pick](const MediaTrack& t) { return t.id == pick.id; });
}
