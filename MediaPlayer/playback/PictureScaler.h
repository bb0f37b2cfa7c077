#pragma once

// Converts an 8-bit 4:2:0 picture to a 32-bit image of another size with libswscale (fast
// bilinear), in one pass or in two: the planes scaled as they are, then converted at the new
// size. libswscale has fast paths for both steps of two passes, and most sizes cost about
// half as much so (1.2 ms against 2.1 ms a picture from 1280 x 720 to 1920 x 1080); at some
// widths one pass costs less (1250 x 703: 1.5 against 1.9 ms). Which does is libswscale's
// business, so for each pair of sizes the scaler times the first pictures both ways, on the
// thread's own clock, and keeps to the cheaper. Not thread-safe: one thread uses it.

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>

struct SwsContext;

class PictureScaler {
public:
    enum class Passes { Cheaper, One, Two };
    // passes: the cheaper of the two as timed, or one way always (tests).
    explicit PictureScaler(Passes passes = Passes::Cheaper) : passes(passes) {}
    ~PictureScaler();
    PictureScaler(const PictureScaler&) = delete;
    PictureScaler& operator=(const PictureScaler&) = delete;

    // An image to scale into: its rows hold whole 16-pixel groups, which the converter's
    // fast path needs to write every pixel (see also platform::ShmImage).
    static QImage makeImage(QSize size);
    // planes and pitches: Y, U and V of a picture of the given size; where it keeps its size,
    // rows whose pitches hold whole 16-pixel groups (read whole, so what lies past the
    // picture must be defined). into: a 32-bit image (Format_RGB32 or ARGB32) of the size
    // wanted whose rows hold whole 16-pixel groups, written whole. false when libswscale
    // could not be set up for the sizes or the rows are short.
    bool scale(const std::uint8_t* const planes[3], const int pitches[3], QSize from, QImage& into);
    // How the last picture of another size was scaled: One or Two (Cheaper before any).
    Passes lastPasses() const { return last; }
    // Once the cheaper way is known for the sizes prepared: what a picture cost each way at
    // best, in milliseconds of the thread's time; both 0 until then.
    struct Costs {
        double oneMs = 0;
        double twoMs = 0;
    };
    Costs costs() const;
    // Pictures timed each way before the scaler keeps to the cheaper.
    static constexpr int trialsEach = 3;

private:
    bool prepare(QSize from, QSize to);
    bool prepareResized();
    void scaleInTwo(const std::uint8_t* const source[4], const int sourcePitch[4], QSize from,
                    std::uint8_t* const destination[4], const int destinationPitch[4]);
    Passes choose();

    const Passes passes;
    Passes last = Passes::Cheaper;
    SwsContext* resizer = nullptr;   // 4:2:0 to 4:2:0 at the new size; none when it is the same
    SwsContext* converter = nullptr; // 4:2:0 to 32-bit, at the new size
    SwsContext* direct = nullptr;    // 4:2:0 to 32-bit at the new size at once; none when the same
    int trials = 0;                  // pictures timed for the sizes prepared
    double bestMs[2] = {};           // the cheapest picture each way, one pass then two
    QSize preparedFrom;
    QSize preparedTo;
    std::unique_ptr<std::uint8_t[], void (*)(void*)> resized{nullptr, nullptr};
    // Four of each: libswscale reads as many, whatever the format.
    int resizedPitch[4] = {};
    std::uint8_t* resizedPlane[4] = {};
};
