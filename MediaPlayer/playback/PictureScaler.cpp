#include "playback/PictureScaler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int align64(int value) {
    return (value + 63) / 64 * 64;
}

constexpr int align16(int value) {
    return (value + 15) / 16 * 16;
}

// CPU time this thread has had, in milliseconds: what a picture cost, whoever else runs.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Files that do not say take BT.709 above standard definition and BT.601 up to it, as the
// engine's OpenGL output does; limited range in, full range out.
void setColours(SwsContext* context, QSize from) {
    const int space = from.height() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(context, sws_getCoefficients(space), 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

} // namespace

PictureScaler::~PictureScaler() {
    sws_freeContext(resizer);
    sws_freeContext(converter);
    sws_freeContext(direct);
}

bool PictureScaler::prepare(QSize from, QSize to) {
    if (from == preparedFrom && to == preparedTo && converter != nullptr)
        return true;
    sws_freeContext(resizer);
    sws_freeContext(converter);
    sws_freeContext(direct);
    resizer = converter = direct = nullptr;
    resized.reset();
    preparedFrom = from;
    preparedTo = to;
    trials = 0;
    bestMs[0] = bestMs[1] = std::numeric_limits<double>::infinity();
    last = Passes::Cheaper;
    // The colour conversion takes whole 16-pixel groups a row: at other widths libswscale
    // leaves its fast loop for the rest of each row (0.43 against 0.12 ms a picture at 852
    // against 864 pixels). The rows it reads and writes hold them (see scale). Not at an odd
    // height: libswscale then takes its general path, which blends each pixel's colour with
    // its neighbours', and the last pixels would take some from past the picture.
    const int groups = to.height() % 2 == 0 ? align16(to.width()) : to.width();
    converter = sws_getContext(groups, to.height(), AV_PIX_FMT_YUV420P, groups, to.height(),
                               AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return false;
    setColours(converter, from);
    if (from != to && passes != Passes::Two) {
        direct =
            sws_getContext(from.width(), from.height(), AV_PIX_FMT_YUV420P, to.width(), to.height(),
                           AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (direct == nullptr)
            return false;
        setColours(direct, from);
    }
    return true;
}

bool PictureScaler::prepareResized() {
    if (resized != nullptr)
        return true;
    const QSize to = preparedTo;
    sws_freeContext(resizer);
    resizer = sws_getContext(preparedFrom.width(), preparedFrom.height(), AV_PIX_FMT_YUV420P,
                             to.width(), to.height(), AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR,
                             nullptr, nullptr, nullptr);
    if (resizer == nullptr)
        return false;
    // Rows of whole 64-byte lines, for the converter's vector loads.
    const int chromaHeight = (to.height() + 1) / 2;
    resizedPitch[0] = align64(to.width());
    resizedPitch[1] = resizedPitch[2] = align64((to.width() + 1) / 2);
    const std::size_t luma = std::size_t(resizedPitch[0]) * std::size_t(to.height());
    const std::size_t chroma = std::size_t(resizedPitch[1]) * std::size_t(chromaHeight);
    resized = {static_cast<std::uint8_t*>(std::aligned_alloc(64, luma + 2 * chroma)), std::free};
    if (resized == nullptr)
        return false;
    // The conversion reads the rows' last group whole: what is past the picture is defined.
    std::memset(resized.get(), 0, luma + 2 * chroma);
    resizedPlane[0] = resized.get();
    resizedPlane[1] = resizedPlane[0] + luma;
    resizedPlane[2] = resizedPlane[1] + chroma;
    return true;
}

PictureScaler::Passes PictureScaler::choose() {
    if (passes != Passes::Cheaper)
        return passes;
    if (trials < 2 * trialsEach)
        return trials % 2 == 0 ? Passes::Two : Passes::One;
    return bestMs[0] < bestMs[1] ? Passes::One : Passes::Two;
}

PictureScaler::Costs PictureScaler::costs() const {
    if (passes != Passes::Cheaper || trials < 2 * trialsEach)
        return {};
    return {bestMs[0], bestMs[1]};
}

QImage PictureScaler::makeImage(QSize size) {
    if (size.isEmpty())
        return {};
    const int bytesPerLine = align64(size.width() * 4);
    auto* data = static_cast<uchar*>(
        std::aligned_alloc(64, std::size_t(bytesPerLine) * std::size_t(size.height())));
    if (data == nullptr)
        return {};
    return QImage(data, size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, std::free,
                  data);
}

bool PictureScaler::scale(const std::uint8_t* const planes[3], const int pitches[3], QSize from,
                          QImage& into) {
    // The converter writes rows in whole groups of pixels; a shorter row would lose its last
    // pixels.
    // Converted straight from the planes, their rows are read to the last whole group too.
    const bool sourceGroups = pitches[0] >= align16(from.width()) &&
                              pitches[1] >= align16(from.width()) / 2 &&
                              pitches[2] >= align16(from.width()) / 2;
    if (from.isEmpty() || into.isNull() || into.bytesPerLine() < align16(into.width()) * 4 ||
        (from == into.size() && !sourceGroups) || !prepare(from, into.size()))
        return false;
    const std::uint8_t* const source[4] = {planes[0], planes[1], planes[2], nullptr};
    const int sourcePitch[4] = {pitches[0], pitches[1], pitches[2], 0};
    std::uint8_t* const destination[4] = {into.bits(), nullptr, nullptr, nullptr};
    const int destinationPitch[4] = {int(into.bytesPerLine()), 0, 0, 0};
    if (from == into.size()) {
        sws_scale(converter, source, sourcePitch, 0, into.height(), destination, destinationPitch);
        return true;
    }
    const Passes way = choose();
    const bool timed = passes == Passes::Cheaper && trials < 2 * trialsEach;
    const double start = timed ? threadMs() : 0;
    if (way == Passes::One) {
        sws_scale(direct, source, sourcePitch, 0, from.height(), destination, destinationPitch);
    } else {
        if (!prepareResized())
            return false;
        scaleInTwo(source, sourcePitch, from, destination, destinationPitch);
    }
    last = way;
    if (timed) {
        double& best = bestMs[way == Passes::One ? 0 : 1];
        best = std::min(best, threadMs() - start);
        // One pass kept: the scaled planes between two are not needed.
        if (++trials == 2 * trialsEach && choose() == Passes::One) {
            sws_freeContext(resizer);
            resizer = nullptr;
            resized.reset();
        }
    }
    return true;
}

void PictureScaler::scaleInTwo(const std::uint8_t* const source[4], const int sourcePitch[4],
                               QSize from, std::uint8_t* const destination[4],
                               const int destinationPitch[4]) {
    sws_scale(resizer, source, sourcePitch, 0, from.height(), resizedPlane, resizedPitch);
    sws_scale(converter, resizedPlane, resizedPitch, 0, preparedTo.height(), destination,
              destinationPitch);
}
