#include "playback/PictureScaler.h"

#include <cstdlib>
#include <cstring>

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

} // namespace

PictureScaler::~PictureScaler() {
    sws_freeContext(resizer);
    sws_freeContext(converter);
}

bool PictureScaler::prepare(QSize from, QSize to, const PictureColour& colour) {
    if (from == preparedFrom && to == preparedTo && colour == preparedColour &&
        converter != nullptr)
        return true;
    sws_freeContext(resizer);
    sws_freeContext(converter);
    resizer = converter = nullptr;
    resized.reset();
    preparedFrom = from;
    preparedTo = to;
    preparedColour = colour;
    if (from != to) {
        resizer =
            sws_getContext(from.width(), from.height(), AV_PIX_FMT_YUV420P, to.width(), to.height(),
                           AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (resizer == nullptr)
            return false;
        // Rows of whole 64-byte lines, for the converter's vector loads.
        const int chromaHeight = (to.height() + 1) / 2;
        resizedPitch[0] = align64(to.width());
        resizedPitch[1] = resizedPitch[2] = align64((to.width() + 1) / 2);
        const std::size_t luma = std::size_t(resizedPitch[0]) * std::size_t(to.height());
        const std::size_t chroma = std::size_t(resizedPitch[1]) * std::size_t(chromaHeight);
        resized = {static_cast<std::uint8_t*>(std::aligned_alloc(64, luma + 2 * chroma)),
                   std::free};
        if (resized == nullptr)
            return false;
        // The conversion reads the rows' last group whole: what is past the picture is defined.
        std::memset(resized.get(), 0, luma + 2 * chroma);
        resizedPlane[0] = resized.get();
        resizedPlane[1] = resizedPlane[0] + luma;
        resizedPlane[2] = resizedPlane[1] + chroma;
    }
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
    // The file's matrix and range; full range out. The resizer keeps the numbers as they are.
    int space = SWS_CS_ITU601;
    switch (colourMatrixFor(colour, from.height())) {
    case ColourMatrix::bt601:
        space = SWS_CS_ITU601;
        break;
    case ColourMatrix::bt709:
        space = SWS_CS_ITU709;
        break;
    case ColourMatrix::bt2020:
        space = SWS_CS_BT2020;
        break;
    }
    sws_setColorspaceDetails(converter, sws_getCoefficients(space), colour.fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    return true;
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
                          QImage& into, const PictureColour& colour) {
    // The converter writes rows in whole groups of pixels, so a shorter row would lose its
    // last pixels; converting straight from the planes, it reads their rows so too.
    const bool sourceGroups = pitches[0] >= align16(from.width()) &&
                              pitches[1] >= align16(from.width()) / 2 &&
                              pitches[2] >= align16(from.width()) / 2;
    if (from.isEmpty() || into.isNull() || into.bytesPerLine() < align16(into.width()) * 4 ||
        (from == into.size() && !sourceGroups) || !prepare(from, into.size(), colour))
        return false;
    const std::uint8_t* source[4] = {planes[0], planes[1], planes[2], nullptr};
    int sourcePitch[4] = {pitches[0], pitches[1], pitches[2], 0};
    if (resizer != nullptr) {
        sws_scale(resizer, source, sourcePitch, 0, from.height(), resizedPlane, resizedPitch);
        for (int p = 0; p < 4; ++p) {
            source[p] = resizedPlane[p];
            sourcePitch[p] = resizedPitch[p];
        }
    }
    std::uint8_t* const destination[4] = {into.bits(), nullptr, nullptr, nullptr};
    const int destinationPitch[4] = {int(into.bytesPerLine()), 0, 0, 0};
    sws_scale(converter, source, sourcePitch, 0, into.height(), destination, destinationPitch);
    return true;
}
