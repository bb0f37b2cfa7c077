#include "playback/PictureScaler.h"

#include <cstdlib>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

constexpr int align64(int value) {
    return (value + 63) / 64 * 64;
}

} // namespace

PictureScaler::~PictureScaler() {
    sws_freeContext(resizer);
    sws_freeContext(converter);
}

bool PictureScaler::prepare(QSize from, QSize to) {
    if (from == preparedFrom && to == preparedTo && converter != nullptr)
        return true;
    sws_freeContext(resizer);
    sws_freeContext(converter);
    resizer = converter = nullptr;
    resized.reset();
    preparedFrom = from;
    preparedTo = to;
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
        resizedPlane[0] = resized.get();
        resizedPlane[1] = resizedPlane[0] + luma;
        resizedPlane[2] = resizedPlane[1] + chroma;
    }
    converter = sws_getContext(to.width(), to.height(), AV_PIX_FMT_YUV420P, to.width(), to.height(),
                               AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return false;
    // Files that do not say take BT.709 above standard definition and BT.601 up to it, as
    // the engine's OpenGL output does; limited range in, full range out.
    const int space = from.height() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(converter, sws_getCoefficients(space), 0,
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
                          QImage& into) {
    // The converter writes rows in whole groups of pixels; a shorter row would lose its last
    // pixels.
    if (from.isEmpty() || into.isNull() || into.bytesPerLine() < (into.width() + 15) / 16 * 64 ||
        !prepare(from, into.size()))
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
