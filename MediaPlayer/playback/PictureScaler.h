#pragma once

// Converts an 8-bit 4:2:0 picture to a 32-bit image of another size with libswscale (fast
// bilinear). In two passes: the planes are scaled as they are, then converted at the new
// size. libswscale has fast paths for both, and none for scaling into packed pixels at once,
// which costs about twice as much (3.1 against 1.5 ms a picture from 1280 x 720 to
// 1920 x 1080, 1.2 against 0.7 ms to 1110 x 624), where the new size has an even height (see
// PicturePlace); at an odd one the conversion leaves its fast path and the two passes cost
// more than one. Not thread-safe: one thread uses it.

#include "playback/PictureColour.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>

struct SwsContext;

class PictureScaler {
public:
    PictureScaler() = default;
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // An image to scale into: its rows hold whole 16-pixel groups, which the converter's
    // fast path needs to write every pixel (see also platform::ShmImage).
    static QImage makeImage(QSize size);
    // planes and pitches: Y, U and V of a picture of the given size; where it keeps its size,
    // rows whose pitches hold whole 16-pixel groups (read whole, so what lies past the
    // picture must be defined). into: a 32-bit image (Format_RGB32 or ARGB32) of the size
    // wanted whose rows hold whole 16-pixel groups, written whole. colour: how the picture's
    // numbers become colours (its matrix, else one guessed from its height; its range). false
    // when libswscale could not be set up for the sizes or the rows are short.
    bool scale(const std::uint8_t* const planes[3], const int pitches[3], QSize from, QImage& into,
               const PictureColour& colour = {});

private:
    bool prepare(QSize from, QSize to, const PictureColour& colour);

    SwsContext* resizer = nullptr;   // 4:2:0 to 4:2:0 at the new size; none when it is the same
    SwsContext* converter = nullptr; // 4:2:0 to 32-bit, at the new size
    QSize preparedFrom;
    QSize preparedTo;
    PictureColour preparedColour;
    std::unique_ptr<std::uint8_t[], void (*)(void*)> resized{nullptr, nullptr};
    // Four of each: libswscale reads as many, whatever the format.
    int resizedPitch[4] = {};
    std::uint8_t* resizedPlane[4] = {};
};
