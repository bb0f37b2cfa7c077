/*
 * Reads what an mp4 or QuickTime file says of its tracks through FFmpeg's mov reader, feeding it
 * bytes through a custom I/O context instead of letting FFmpeg open the path. A Source, either a
 * regular file's descriptor or a block of memory, is the opaque pointer given to
 * avio_alloc_context. readPacket and seekTo forward FFmpeg's callbacks to it, and interrupted
 * polls the cancel flag. read first keeps each track's colour description from the sample entry,
 * then probes the streams and adds what the decoded stream signals, only where the entry left a
 * value unspecified. Both readStreamFacts overloads end in read, and each failure shown returns an
 * empty StreamFacts.
 */
#include "playback/StreamFacts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

// Where the reader's bytes come from.
class Source {
public:
    virtual ~Source() = default;
    // Returns the count of bytes copied, AVERROR_EOF at the end, or a negative AVERROR code, which
    // is the form FFmpeg's read callback expects.
    virtual int read(std::uint8_t* into, int size) = 0;
    virtual std::int64_t seek(std::int64_t offset, int whence) = 0;
    virtual std::int64_t size() = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(const QByteArray& path) {
        // Non-blocking first: opening a FIFO for reading would wait for a writer forever.
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        // Anything but a regular file, such as a FIFO, device or directory, is closed here, so
        // isOpen is false and nothing is ever read from it.
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        // Once the file is known to be regular, blocking mode is put back for the reads that
        // follow.
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    ~FileSource() override {
        if (fd >= 0)
            ::close(fd);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool isOpen() const { return fd >= 0; }

    // Retries while a signal interrupts the read. A read of zero bytes is the end of the file,
    // which is turned into AVERROR_EOF because FFmpeg does not take 0 as the end.
    int read(std::uint8_t* into, int wanted) override {
        ssize_t got = 0;
        do
            got = ::read(fd, into, std::size_t(wanted));
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return AVERROR(errno);
        return got == 0 ? AVERROR_EOF : int(got);
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        // whence reaches lseek unchanged because seekTo has already removed FFmpeg's own flags.
        const off_t at = ::lseek(fd, off_t(offset), whence);
        return at < 0 ? AVERROR(errno) : std::int64_t(at);
    }
    std::int64_t size() override {
        struct stat st {};
        return fstat(fd, &st) == 0 ? std::int64_t(st.st_size) : AVERROR(errno);
    }

private:
    int fd = -1;
};

class MemorySource : public Source {
public:
    // The size is held as an int64_t position, capped at INT64_MAX / 2.
    MemorySource(const std::uint8_t* data, std::size_t size)
        : data(data), length(std::int64_t(std::min<std::size_t>(size, INT64_MAX / 2))) {}
    int read(std::uint8_t* into, int wanted) override {
        // Copies at most wanted bytes from the current position. For example, length 100, at 90
        // and wanted 64 copy 10 bytes and leave at at 100, so the next call returns AVERROR_EOF.
        const std::int64_t left = length - at;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = int(std::min<std::int64_t>(left, wanted));
        std::memcpy(into, data + at, std::size_t(n));
        at += n;
        return n;
    }
    std::int64_t seek(std::int64_t offset, int whence) override {
        // A negative target is refused with EINVAL, and SEEK_END takes only offsets at or before
        // the end. A target past the end is clamped to length: with length 100, SEEK_SET 150 lands
        // at 100 and returns 100.
        std::int64_t to = offset;
        if (whence == SEEK_CUR)
            to = at > INT64_MAX - offset ? -1 : at + offset;
        else if (whence == SEEK_END)
            to = offset > 0 ? -1 : length + offset;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        if (to < 0)
            return AVERROR(EINVAL);
        at = std::min(to, length);
        return at;
    }
    std::int64_t size() override { return length; }

private:
    const std::uint8_t* data;
    std::int64_t length;
    std::int64_t at = 0;
};

// opaque is the Source that read handed to avio_alloc_context.
int readPacket(void* opaque, std::uint8_t* into, int size) {
    return static_cast<Source*>(opaque)->read(into, size);
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
    auto* source = static_cast<Source*>(opaque);
    // AVSEEK_SIZE asks for the total size instead of a move. AVSEEK_FORCE is only a hint, so it is
    // masked off and the Source sees a plain SEEK_SET, SEEK_CUR or SEEK_END.
    if ((whence & AVSEEK_SIZE) != 0)
        return source->size();
    return source->seek(offset, whence & ~AVSEEK_FORCE);
}

// FFmpeg polls this during blocking work, and a nonzero return makes it give up the open or the
// probe.
int interrupted(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0;
}

// The file's colour description, where it says one: a value not said is left as it is.
void takeSaid(PictureColour& colour, const AVCodecParameters& p, bool rangeToo) {
    // Each field is filled only while it is still unspecified, so the first call (the sample
    // entry) wins over a later one (the decoded stream). Unspecified and reserved codes never
    // overwrite a field.
    if (colour.matrix == PictureColour::unspecified && p.color_space != AVCOL_SPC_UNSPECIFIED &&
        p.color_space != AVCOL_SPC_RESERVED)
        colour.matrix = int(p.color_space);
    if (colour.primaries == PictureColour::unspecified &&
        p.color_primaries != AVCOL_PRI_UNSPECIFIED && p.color_primaries != AVCOL_PRI_RESERVED &&
        p.color_primaries != AVCOL_PRI_RESERVED0)
        colour.primaries = int(p.color_primaries);
    if (colour.transfer == PictureColour::unspecified && p.color_trc != AVCOL_TRC_UNSPECIFIED &&
        p.color_trc != AVCOL_TRC_RESERVED && p.color_trc != AVCOL_TRC_RESERVED0)
        colour.transfer = int(p.color_trc);
    // Range has no unspecified state in PictureColour. When rangeToo is set it is always written:
    // JPEG range means full, and anything else means limited.
    if (rangeToo)
        colour.fullRange = p.color_range == AVCOL_RANGE_JPEG;
}

// avformat_close_input frees the context. With AVFMT_FLAG_CUSTOM_IO set it leaves the caller's
// AVIOContext alone, so read frees that itself.
struct Closer {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// QuickTime text and mp4 timed text, as the sample entry names them.
bool isTextTrack(const AVCodecParameters& p) {
    return p.codec_tag == MKTAG('t', 'e', 'x', 't') || p.codec_tag == MKTAG('t', 'x', '3', 'g') ||
           p.codec_id == AV_CODEC_ID_MOV_TEXT;
}

// Returns an empty StreamFacts when allocation or opening fails, when probing fails, or when
// cancel is set by the time probing ends.
StreamFacts read(Source& source, const std::atomic<bool>& cancel) {
    StreamFacts facts;
    constexpr int bufferSize = 64 * 1024;
    // The buffer comes from av_malloc because FFmpeg may free it and replace it while reading.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(bufferSize));
    if (buffer == nullptr)
        return facts;
    AVIOContext* io =
        avio_alloc_context(buffer, bufferSize, 0, &source, readPacket, nullptr, seekTo);
    if (io == nullptr) {
        av_free(buffer);
        return facts;
    }
    AVFormatContext* opened = avformat_alloc_context();
    // Only the mov reader is used, forced by name and given a null URL because the bytes come
    // through pb. Whatever happens here, io and its buffer stay allocated until the end of read.
    if (opened != nullptr) {
        opened->pb = io;
        opened->flags |= AVFMT_FLAG_CUSTOM_IO;
        // interrupted only loads the flag, so casting away const serves only to fit the void*
        // slot.
        opened->interrupt_callback = {interrupted, const_cast<std::atomic<bool>*>(&cancel)};
        // The first pictures of each track tell what the stream signals; no more is read.
        opened->max_analyze_duration = AV_TIME_BASE / 2;
        // A header of thousands of tracks is refused before it costs the reader minutes.
        opened->max_streams = maxStreamTracks;
        // On failure the context is freed and nulled.
        if (avformat_open_input(&opened, nullptr, av_find_input_format("mov"), nullptr) < 0)
            opened = nullptr;
    }
    // From here Closer closes the context whenever read returns; a null context skips straight to
    // freeing io.
    std::unique_ptr<AVFormatContext, Closer> context(opened);
    if (context != nullptr) {
        // Both vectors are indexed by track. The second pass starts from the sample entry's
        // values, and rangeSaid lets the stream's range count only where the entry gave none.
        std::vector<PictureColour> said;
        std::vector<bool> rangeSaid;
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            AVStream* s = context->streams[i];
            PictureColour colour;
            // The sample entry's colour description, before the stream's own signalling has
            // a say: the file's description comes first.
            const bool range = s->codecpar->color_range != AVCOL_RANGE_UNSPECIFIED;
            takeSaid(colour, *s->codecpar, range);
            said.push_back(colour);
            rangeSaid.push_back(range);
            // Tracks other than video are discarded so that probing decodes no sound or subtitles;
            // their parameters are still listed.
            if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                s->discard = AVDISCARD_ALL;
        }
        // One decoding thread each: the answer needs a picture or two.
        std::vector<AVDictionary*> options(context->nb_streams, nullptr);
        // avformat_find_stream_info takes an array of nb_streams dictionaries. All of them are
        // freed right after the call, including entries it did not use.
        for (AVDictionary*& o : options)
            av_dict_set(&o, "threads", "1", 0);
        const int found = avformat_find_stream_info(context.get(), options.data());
        for (AVDictionary*& o : options)
            av_dict_free(&o);
        // When probing fails or cancel is set, nothing is reported, not even the chapter text
        // flags.
        if (found >= 0 && !cancel.load())
            for (unsigned i = 0; i < context->nb_streams; ++i) {
                const AVStream* s = context->streams[i];
                const AVCodecParameters& p = *s->codecpar;
                // The reader makes a text track the chapters point at a track of data.
                if (isTextTrack(p))
                    facts.chapterText.push_back(p.codec_type == AVMEDIA_TYPE_DATA);
                // Cover art is stored as a video track marked ATTACHED_PIC and is not a playable
                // picture, so it is skipped.
                if (p.codec_type != AVMEDIA_TYPE_VIDEO ||
                    (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
                    continue;
                VideoStreamFacts f;
                f.index = int(i);
                f.trackId = s->id;
                f.size = QSize(p.width, p.height);
                // The AVStream's ratio is taken first, else the codec parameters'. Either counts
                // only when both of its parts are positive.
                const AVRational sar =
                    s->sample_aspect_ratio.num > 0 && s->sample_aspect_ratio.den > 0
                        ? s->sample_aspect_ratio
                        : p.sample_aspect_ratio;
                if (sar.num > 0 && sar.den > 0) {
                    AVRational reduced{};
                    // Reduced to lowest terms with both parts at most 2^20; for example, 64:48
                    // becomes 4:3.
                    av_reduce(&reduced.num, &reduced.den, sar.num, sar.den, 1 << 20);
                    f.sarNum = reduced.num;
                    f.sarDen = reduced.den;
                }
                f.colour = said[i];
                // The sample entry's values stay, and the stream fills only the fields still
                // unspecified, and the range only when the entry gave none.
                takeSaid(f.colour, p, !rangeSaid[i]);
                // A track without the default disposition reads false here, even though
                // VideoStreamFacts starts as true.
                f.enabled = (s->disposition & AV_DISPOSITION_DEFAULT) != 0;
                facts.video.push_back(f);
            }
    }
    // The buffer may have been replaced by the reader: the context's is the one to free.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return facts;
}

} // namespace

// An empty path, or one holding a NUL byte, is refused before open, because the C string would end
// at the NUL and name another file.
StreamFacts readStreamFacts(const QByteArray& path, const std::atomic<bool>& cancel) {
    if (path.isEmpty() || path.contains('\0'))
        return {};
    FileSource source(path);
    if (!source.isOpen())
        return {};
    return read(source, cancel);
}

// The data must outlive the call. A flag that always stays false is passed, so a read from memory
// is never cancelled.
StreamFacts readStreamFacts(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    const std::atomic<bool> never{false};
    return read(source, never);
}
