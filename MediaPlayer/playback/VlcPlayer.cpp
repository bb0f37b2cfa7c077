#include "playback/VlcPlayer.h"

#include "platform/Display.h"
#include "platform/FreedMemory.h"
#include "platform/PathBytes.h"
#include "platform/Shell.h"
#include "platform/VideoOutput.h"
#include "playback/PictureSink.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTransform>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <vector>
#include <vlc/vlc.h>

static_assert(VlcPlayer::maxPathBytes == PATH_MAX - 1);

// The engine's numbers are the library's own; these checks keep them so.
constexpr bool same(int ours, int library) {
    return ours == library;
}
static_assert(same(stateNothingSpecial, libvlc_NothingSpecial) &&
              same(stateOpening, libvlc_Opening) && same(stateBuffering, libvlc_Buffering) &&
              same(statePlaying, libvlc_Playing) && same(statePaused, libvlc_Paused) &&
              same(stateStopped, libvlc_Stopped) && same(stateEnded, libvlc_Ended) &&
              same(stateError, libvlc_Error));
static_assert(same(eventPlaying, libvlc_MediaPlayerPlaying) &&
              same(eventPaused, libvlc_MediaPlayerPaused) &&
              same(eventStopped, libvlc_MediaPlayerStopped) &&
              same(eventEndReached, libvlc_MediaPlayerEndReached) &&
              same(eventTimeChanged, libvlc_MediaPlayerTimeChanged));

namespace {

// Runs on the library's threads: hands the bare event type on and does nothing else.
void onLibraryEvent(const libvlc_event_t* event, void* data) {
    auto* self = static_cast<VlcPlayer*>(data);
    if (event != nullptr && self != nullptr && self->eventHandler != nullptr)
        self->eventHandler(event->type);
}

// The engine's events the picture sink's delivery follows, on the engine's event thread:
// handed to the GUI thread, which owns the delivery.
void onPictureEvent(const libvlc_event_t* event, void* data) {
    auto* sink = static_cast<PictureSink*>(data);
    if (event->type == libvlc_MediaPlayerPlaying) {
        QMetaObject::invokeMethod(
            sink, [sink] { sink->delivery.playing(); }, Qt::QueuedConnection);
    } else if (event->type == libvlc_MediaPlayerESSelected &&
               event->u.media_player_es_changed.i_type == libvlc_track_text) {
        // The engine picks a subtitle file beside the video itself; -1 is none.
        const bool shown = event->u.media_player_es_changed.i_id >= 0;
        QMetaObject::invokeMethod(
            sink, [sink, shown] { sink->delivery.setOverlays(shown); }, Qt::QueuedConnection);
    }
}

// Runs on the library's threads: the clock takes the moment of each report and change.
void onClockEvent(const libvlc_event_t* event, void* data) {
    auto* clock = static_cast<PictureClock*>(data);
    const auto now = PictureClock::Clock::now();
    switch (event->type) {
    case libvlc_MediaPlayerTimeChanged:
        clock->reported(event->u.media_player_time_changed.new_time, now);
        break;
    case libvlc_MediaPlayerPlaying:
        clock->playing(now);
        break;
    case libvlc_MediaPlayerPaused:
        clock->paused(now);
        break;
    default:
        break;
    }
}

// The library's code for timed text from QuickTime and mp4 files.
constexpr std::uint32_t textCodec = 't' | 'x' << 8 | '3' << 16 | std::uint32_t('g') << 24;

} // namespace

VlcPlayer::VlcPlayer() {
    const char* v = libvlc_get_version();
    version = v != nullptr ? v : "";
}

VlcPlayer::~VlcPlayer() {
    release();
}

int VlcPlayer::kind() {
    return kindVlc;
}

bool VlcPlayer::initialize(QWidget*) {
    if (!output)
        output = platform::videoOutputChoice().output;
    // The player keeps the screen saver off itself (while a picture plays). The library's own
    // inhibitors would do it again, loaded anew for every file: each connects to the session
    // bus and the D-Bus one leaks about a KiB a file.
    std::vector<const char*> args = {"--no-video-title-show", "--no-keyboard-events",
                                     "--no-mouse-events", "--no-disable-screensaver",
                                     // the sound keeps its pitch at any speed
                                     "--audio-time-stretch",
                                     // a picture taken is told by the player's own note,
                                     // not shown small nor named by its temporary file
                                     "--no-snapshot-preview", "--no-osd"};
    // Binding the player to a window sets its output back to the library's own choice
    // (--vout is overridden), so the X11 outputs are reached by taking away the OpenGL ones:
    // XVideo comes next where the server has it, then plain X11.
    if (*output == platform::VideoOutput::x11) {
        args.push_back("--gl=none");
        args.push_back("--gles2=none");
        // Plain X11 has every picture converted and scaled on the CPU, and libvlc shows the
        // paused picture again every 80 ms. Fast bilinear is the filtering the OpenGL output
        // gives the same picture, at about four fifths of the default bicubic's cost.
        args.push_back("--swscale-mode=0");
    }
    if (*output == platform::VideoOutput::pictureSink) {
        // Pictures the processor can read: a decoder's surfaces in video memory would have to
        // be copied back for every picture.
        args.push_back("--avcodec-hw=none");
        args.push_back("--swscale-mode=0");
    }
    instance = libvlc_new(int(args.size()), args.data());
    if (instance == nullptr)
        return false;
    player = libvlc_media_player_new(instance);
    if (player == nullptr)
        return false;
    eventManager = libvlc_media_player_event_manager(player);
    if (eventManager == nullptr)
        return false;
    for (libvlc_event_type_t type :
         {libvlc_MediaPlayerTimeChanged, libvlc_MediaPlayerPlaying, libvlc_MediaPlayerPaused})
        libvlc_event_attach(eventManager, type, onClockEvent, &clock);
    if (*output == platform::VideoOutput::pictureSink) {
        sink = std::make_unique<PictureSink>(sinkSharesMemory);
        sink->attach(player);
        sink->delivery.reopen = [this] { return reopenPictures(); };
        libvlc_event_attach(eventManager, libvlc_MediaPlayerPlaying, onPictureEvent, sink.get());
        libvlc_event_attach(eventManager, libvlc_MediaPlayerESSelected, onPictureEvent, sink.get());
    }
    // The answer comes on the reader's thread; one for a file since replaced is dropped.
    factsReader =
        std::make_unique<StreamFactsWorker>([this](std::uint64_t ticket, StreamFacts facts) {
            const std::lock_guard<std::mutex> locked(factsMutex);
            if (ticket != factsTicket.load())
                return;
            if (sink != nullptr)
                sink->setStreamFacts(facts.video);
            readFacts = std::move(facts);
        });
    // Keys and clicks over the picture belong to the player's own windows.
    libvlc_video_set_key_input(player, 0);
    libvlc_video_set_mouse_input(player, 0);
    return true;
}

void VlcPlayer::release() {
    // First: its answers reach the sink.
    factsReader.reset();
    // A picture being taken uses the player; it ends within the library's own wait.
    if (grabber.joinable())
        grabber.join();
    if (player != nullptr)
        libvlc_media_player_release(player);
    player = nullptr;
    eventManager = nullptr; // belongs to the player
    sink.reset();           // after the player: its pictures have stopped coming
    if (media != nullptr)
        libvlc_media_release(media);
    media = nullptr;
    if (instance != nullptr)
        libvlc_release(instance);
    instance = nullptr;
}

bool VlcPlayer::openMedia(const QString& path) {
    // The path ends at its first NUL, as a zero-terminated text would.
    const qsizetype nul = path.indexOf(QChar(u'\0'));
    // The file system's own bytes, not a re-encoding: a name need not be valid UTF-8.
    const QByteArray bytes =
        platform::pathBytes(nul < 0 ? QStringView(path) : QStringView(path).left(nul));
    // Refused rather than cut or emptied: the library reads an empty path as the working
    // folder, and the open would pass for a success while nothing can play.
    if (bytes.size() > maxPathBytes || player == nullptr)
        return false;
    if (isPlaying())
        stop();
    if (media != nullptr)
        libvlc_media_release(media);
    media = libvlc_media_new_path(instance, bytes.constData());
    if (media == nullptr)
        return false;
    libvlc_media_player_set_media(player, media);
    clock.reset();
    {
        // What was read of the file before belongs to it, and a read still going on for it
        // is dropped.
        const std::lock_guard<std::mutex> locked(factsMutex);
        readFacts = {};
        if (sink != nullptr)
            sink->setMedia(media);
        if (factsReader != nullptr)
            factsTicket = factsReader->read(bytes);
    }
    // The file before is closed by now: its pictures go back before the new file's are made,
    // so the two never count together.
    platform::giveBackFreedMemory();
    // A length known for the media before belongs to that media.
    cachedLength = 0;
    return true;
}

void VlcPlayer::play() {
    if (player != nullptr)
        libvlc_media_player_play(player);
    freedMemory.soon();
}

bool VlcPlayer::isPlaying() {
    return player != nullptr && libvlc_media_player_is_playing(player) != 0;
}

void VlcPlayer::pause() {
    if (player != nullptr)
        libvlc_media_player_pause(player);
}

void VlcPlayer::stop() {
    if (player != nullptr)
        libvlc_media_player_stop(player);
    clock.reset();
    cachedLength = 0;
    platform::giveBackFreedMemory();
}

std::int64_t VlcPlayer::getTime() {
    return player != nullptr ? libvlc_media_player_get_time(player) : 0;
}

std::int64_t VlcPlayer::pictureTime() {
    if (player == nullptr)
        return 0;
    const std::optional<std::int64_t> at = clock.timeAt(PictureClock::Clock::now());
    if (!at)
        return getTime();
    // Paused while playing, the library shows the picture it had made ready by then: the one
    // due next (measured against numbered frames, 11 pauses in 12).
    if (clock.stoppedOnTheRun()) {
        const FrameRate rate = frameRate();
        return *at + (rate.known() ? std::int64_t(rate.den) * 1000 / rate.num : 0);
    }
    return *at;
}

std::int64_t VlcPlayer::getLength() {
    if (player == nullptr)
        return 0;
    if (cachedLength > 0)
        return cachedLength;
    // Asked again on every call until the library knows a positive length.
    cachedLength = libvlc_media_player_get_length(player);
    return cachedLength;
}

void VlcPlayer::setTime(std::int64_t ms) {
    lastMove = std::chrono::steady_clock::now();
    if (player == nullptr)
        return;
    libvlc_media_player_set_time(player, ms);
    clock.seeked(ms, PictureClock::Clock::now());
}

int VlcPlayer::getVolume() {
    return player != nullptr ? libvlc_audio_get_volume(player) : 0;
}

bool VlcPlayer::setVolume(int volume) {
    if (player == nullptr || libvlc_audio_set_volume(player, volume) != 0)
        return false;
    settle([this, volume] { return libvlc_audio_get_volume(player) == volume; });
    return true;
}

int VlcPlayer::getState() {
    return player != nullptr ? static_cast<int>(libvlc_media_player_get_state(player)) : 0;
}

void VlcPlayer::reserved(int) {}

void VlcPlayer::setWindow(QWidget* window) {
    if (sink != nullptr)
        sink->setWindow(window);
    else if (player != nullptr)
        libvlc_media_player_set_xwindow(player, platform::nativeWindowId(window));
    freedMemory.watchResizes(window);
}

bool VlcPlayer::isMuted() {
    return player != nullptr && libvlc_audio_get_mute(player) != 0;
}

void VlcPlayer::toggleMute() {
    // An undefined mute state (negative answer) counts as muted, so the toggle unmutes.
    if (player == nullptr)
        return;
    const int wanted = isMuted() ? 0 : 1;
    libvlc_audio_set_mute(player, wanted);
    // Without an audio output the library drops the write: nothing to wait for.
    if (libvlc_audio_get_mute(player) >= 0)
        settle([this, wanted] { return libvlc_audio_get_mute(player) == wanted; });
}

void VlcPlayer::settle(const std::function<bool()>& written) {
    // While its audio output starts, the library applies a volume or mute a few ms after
    // the call; until then it reads back the old value, and a second toggle would write
    // the same state again.
    for (unsigned long waited = 0; !written() && waited < settleLimitMs; waited += settlePollMs)
        platform::sleepMs(settlePollMs);
}

// Without an input (after a stop) the library answers -1, which is no video.
bool VlcPlayer::hasVideo() {
    return player != nullptr && libvlc_video_get_track_count(player) > 0;
}

void VlcPlayer::attachEvents(EngineEventHandler handler) {
    if (eventManager == nullptr)
        return;
    eventHandler = handler;
    static constexpr libvlc_event_type_t events[] = {eventTimeChanged, eventPlaying, eventPaused,
                                                     eventStopped, eventEndReached};
    for (libvlc_event_type_t type : events)
        libvlc_event_attach(eventManager, type, onLibraryEvent, this);
}

std::vector<MediaTrack> VlcPlayer::tracksOf(bool subtitles) {
    std::vector<MediaTrack> tracks;
    if (player == nullptr)
        return tracks;
    libvlc_track_description_t* list = subtitles ? libvlc_video_get_spu_description(player)
                                                 : libvlc_audio_get_track_description(player);
    for (const libvlc_track_description_t* d = list; d != nullptr; d = d->p_next)
        if (d->i_id >= 0) // the player lists "off" as -1; callers have a choice of their own
            tracks.push_back(MediaTrack{d->i_id, {}, {}, false, false});
    libvlc_track_description_list_release(list);
    // The player's own names mix its numbering with the language; the language tag and the
    // title come from the media. A track the media does not know (a subtitle file beside
    // the video) keeps neither.
    libvlc_media_t* current = libvlc_media_player_get_media(player);
    if (current == nullptr)
        return tracks;
    libvlc_media_track_t** known = nullptr;
    const unsigned count = libvlc_media_tracks_get(current, &known);
    // The file's own timed text, which the engine reads from its text tracks in their order.
    std::vector<int> text;
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t* k = known[i];
        auto match = std::find_if(tracks.begin(), tracks.end(),
                                  [k](const MediaTrack& t) { return t.id == k->i_id; });
        if (match == tracks.end())
            continue;
        match->language = QString::fromUtf8(k->psz_language);
        match->title = QString::fromUtf8(k->psz_description);
        if (k->i_codec == textCodec)
            text.push_back(k->i_id);
    }
    if (known != nullptr)
        libvlc_media_tracks_release(known, count);
    libvlc_media_release(current);
    // Only when each of the file's text tracks is there to match: a track the engine left
    // out would put the others' places off. Until the file's reader has answered (a few
    // milliseconds after the open) every text track is listed.
    std::sort(text.begin(), text.end());
    const std::vector<bool> chapterTextTracks =
        subtitles ? streamFacts().chapterText : std::vector<bool>{};
    if (subtitles && !text.empty() && text.size() == chapterTextTracks.size())
        for (std::size_t i = 0; i < text.size(); ++i)
            if (chapterTextTracks[i])
                std::erase_if(tracks, [&](const MediaTrack& t) { return t.id == text[i]; });
    return tracks;
}

std::vector<MediaTrack> VlcPlayer::audioTracks() {
    return tracksOf(false);
}

std::vector<MediaTrack> VlcPlayer::subtitleTracks() {
    return tracksOf(true);
}

int VlcPlayer::audioTrack() {
    return player != nullptr ? libvlc_audio_get_track(player) : -1;
}

int VlcPlayer::subtitleTrack() {
    return player != nullptr ? libvlc_video_get_spu(player) : subtitlesOff;
}

bool VlcPlayer::setAudioTrack(int id) {
    return player != nullptr && id >= 0 && libvlc_audio_set_track(player, id) == 0;
}

bool VlcPlayer::setSubtitleTrack(int id) {
    if (player == nullptr || libvlc_video_set_spu(player, id < 0 ? -1 : id) != 0)
        return false;
    if (sink != nullptr)
        sink->delivery.setOverlays(id >= 0);
    return true;
}

PictureDelivery::Reopen VlcPlayer::reopenPictures() {
    using Reopen = PictureDelivery::Reopen;
    // Paused, the library shows the picture at the time it reads after the reopen's seek,
    // which lags the picture shown: the reopen waits for the file to play.
    if (player == nullptr || libvlc_media_player_get_state(player) != libvlc_Playing)
        return Reopen::whenPlaying;
    // The time read now may be from before the user's move: seeking to it would undo that.
    if (std::chrono::steady_clock::now() - lastMove < std::chrono::seconds(1))
        return Reopen::later;
    const int track = libvlc_video_get_track(player);
    if (track < 0)
        return Reopen::whenPlaying;
    // libvlc 3 opens its display (and asks the sink's setup for a size) only when a decoder
    // starts: the video track is taken again. The new decoder has no earlier pictures to
    // refer to and would show grey until the next key frame; a seek to the time playing
    // starts it from the key frame before. About 0.15 s without a new picture, none lost.
    const libvlc_time_t at = libvlc_media_player_get_time(player);
    libvlc_video_set_track(player, -1);
    libvlc_video_set_track(player, track);
    if (at >= 0) {
        libvlc_media_player_set_time(player, at);
        clock.seeked(at, PictureClock::Clock::now());
    }
    return Reopen::done;
}

QString VlcPlayer::overlayText(const QString& text) {
    // The overlay reads its text as a time format, where '%' starts a code and "%%" is a '%';
    // anything else, '$' too, shows as it is.
    QString plain = text;
    return plain.replace(u'%', QStringLiteral("%%"));
}

void VlcPlayer::showText(const QString& text) {
    if (player == nullptr)
        return;
    // Drawn by the player over its own picture: sharp at any scale, and shown as it is.
    if (sink != nullptr) {
        sink->showNote(text, textShownMs);
        return;
    }
    const QString plain = overlayText(text);
    // Sized to the picture, which is scaled to the window with the text on it.
    unsigned width = 0;
    unsigned height = 0;
    if (libvlc_video_get_size(player, 0, &width, &height) != 0)
        height = 0;
    const int size = std::clamp(int(height / 14), 12, 96);
    libvlc_video_set_marquee_string(player, libvlc_marquee_Text, plain.toUtf8().constData());
    libvlc_video_set_marquee_int(player, libvlc_marquee_Position, 4 | 1); // top left
    libvlc_video_set_marquee_int(player, libvlc_marquee_X, size / 2);
    libvlc_video_set_marquee_int(player, libvlc_marquee_Y, size / 2);
    libvlc_video_set_marquee_int(player, libvlc_marquee_Size, size);
    libvlc_video_set_marquee_int(player, libvlc_marquee_Timeout, textShownMs);
    libvlc_video_set_marquee_int(player, libvlc_marquee_Enable, 1);
}

std::optional<VideoTrackFacts> VlcPlayer::videoFacts() {
    if (player == nullptr)
        return std::nullopt;
    libvlc_media_t* current = libvlc_media_player_get_media(player);
    if (current == nullptr)
        return std::nullopt;
    const std::optional<VideoTrackFacts> facts =
        playingVideoTrack(current, libvlc_video_get_track(player), streamFacts().video);
    libvlc_media_release(current);
    return facts;
}

StreamFacts VlcPlayer::streamFacts() {
    const std::lock_guard<std::mutex> locked(factsMutex);
    return readFacts;
}

PictureShape VlcPlayer::pictureShape() {
    // The picture sink fits the picture into the render window itself, at an even width.
    if (sink != nullptr)
        return {};
    const std::optional<VideoTrackFacts> facts = videoFacts();
    if (!facts)
        return {};
    const PictureShape& s = facts->shape;
    // A picture turned a quarter is drawn turned: its sides change places.
    if (facts->orientation >= libvlc_video_orient_left_top)
        return {s.height, s.width, s.sarDen, s.sarNum};
    return s;
}

bool VlcPlayer::setRate(double rate) {
    // The library stretches the sound in time by default, so its pitch stays.
    if (player == nullptr || libvlc_media_player_set_rate(player, float(rate)) != 0)
        return false;
    clock.setRate(rate, PictureClock::Clock::now());
    return true;
}

double VlcPlayer::rate() {
    return player != nullptr ? double(libvlc_media_player_get_rate(player)) : 1.0;
}

FrameRate VlcPlayer::frameRate() {
    const std::optional<VideoTrackFacts> facts = videoFacts();
    return facts ? facts->rate : FrameRate{};
}

namespace {

// How each orientation is undone: a turn clockwise in degrees, then a flip left to right
// and one top to bottom.
struct Undo {
    int orientation;
    int turn;
    bool flipAcross;
    bool flipDown;
};

constexpr Undo undoTable[] = {
    {libvlc_video_orient_top_left, 0, false, false},
    {libvlc_video_orient_top_right, 0, true, false},
    {libvlc_video_orient_bottom_left, 0, false, true},
    {libvlc_video_orient_bottom_right, 180, false, false},
    {libvlc_video_orient_left_top, 90, true, false},
    {libvlc_video_orient_left_bottom, 270, false, false},
    {libvlc_video_orient_right_top, 90, false, false},
    {libvlc_video_orient_right_bottom, 270, true, false},
};

} // namespace

QImage VlcPlayer::upright(const QImage& picture, int orientation) {
    for (const Undo& undo : undoTable) {
        if (undo.orientation != orientation)
            continue;
        QImage shown =
            undo.turn != 0 ? picture.transformed(QTransform().rotate(undo.turn)) : picture;
        if (undo.flipAcross || undo.flipDown)
            shown = shown.mirrored(undo.flipAcross, undo.flipDown);
        return shown;
    }
    return picture;
}

bool VlcPlayer::grabPicture(std::function<void(GrabbedPicture)> done) {
    if (player == nullptr)
        return false;
    if (grabber.joinable())
        grabber.join();
    // The library's picture is the file's, not turned as it is shown, and its samples are
    // taken as square: the track's own shape (a sample aspect kept only in the stream too)
    // gives the size the picture is shown at.
    const std::optional<VideoTrackFacts> facts = videoFacts();
    const int orientation = facts ? facts->orientation : 0;
    const PictureShape shape = facts ? facts->shape : PictureShape{};
    libvlc_media_player_t* from = player;
    grabber = std::thread([from, orientation, shape, done = std::move(done)] {
        GrabbedPicture grabbed;
        const QTemporaryDir folder; // made for this user alone
        const QString file = folder.filePath(QStringLiteral("picture.png"));
        // Size 0 x 0 is the picture's own. The library waits for the picture it shows next
        // (a paused one is shown again several times a second) and writes it before it
        // returns, or gives up after half a second: it logs that and still returns 0, so the
        // file missing on return is the failure.
        if (!folder.isValid())
            grabbed.failure = QStringLiteral("no temporary folder: ") + folder.errorString();
        else if (libvlc_video_take_snapshot(from, 0, QFile::encodeName(file).constData(), 0, 0) !=
                     0 ||
                 !QFile::exists(file))
            grabbed.failure = QStringLiteral("the video shows no picture");
        else {
            const QImage picture(file, "PNG");
            if (picture.isNull())
                grabbed.failure = QStringLiteral("the video's picture could not be read");
            else
                grabbed.image = upright(squareSamples(picture, shape), orientation);
        }
        done(std::move(grabbed));
    });
    return true;
}

QSize VlcPlayer::shownSize(const PictureShape& shape) {
    if (shape.isEmpty())
        return {};
    // Wide samples widen the picture and narrow ones narrow it; its height stays.
    const std::int64_t width =
        (std::int64_t(shape.width) * shape.sarNum + shape.sarDen / 2) / shape.sarDen;
    return {int(std::clamp<std::int64_t>(width, 1, 32767)), shape.height};
}

QImage VlcPlayer::squareSamples(const QImage& picture, const PictureShape& shape) {
    const QSize size = shownSize(shape);
    if (!size.isValid() || picture.size() == size)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::vector<MediaChapter> VlcPlayer::chapters() {
    std::vector<MediaChapter> list;
    if (player == nullptr)
        return list;
    libvlc_chapter_description_t** found = nullptr;
    // -1: the chapters of the title playing now.
    const int count = libvlc_media_player_get_full_chapter_descriptions(player, -1, &found);
    for (int i = 0; i < count; ++i) {
        const libvlc_chapter_description_t* c = found[i];
        if (c != nullptr)
            list.push_back(
                {c->i_time_offset, c->i_duration, QString::fromUtf8(c->psz_name).trimmed()});
    }
    if (found != nullptr && count > 0)
        libvlc_chapter_descriptions_release(found, unsigned(count));
    return list;
}

int VlcPlayer::chapter() {
    // The library answers 0 for a file without chapters, and the chapter asked for at once
    // after a set, before it plays there.
    if (player == nullptr || libvlc_media_player_get_chapter_count(player) <= 0)
        return -1;
    return libvlc_media_player_get_chapter(player);
}

bool VlcPlayer::setChapter(int index) {
    if (player == nullptr || index < 0 || index >= libvlc_media_player_get_chapter_count(player))
        return false;
    lastMove = std::chrono::steady_clock::now();
    libvlc_media_player_set_chapter(player, index);
    return true;
}
