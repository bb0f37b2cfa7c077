// The stored window placement as read back at start-up, fitted onto screens of any size
// and position.

#include "Check.h"

#include "platform/WindowPlacement.h"

#include <QList>
#include <QRect>
#include <QRegion>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace {

// A screen's work area as X11 reports it: 16-bit position and size.
QRect workArea(FuzzedDataProvider& input) {
    const auto x = input.ConsumeIntegral<std::int16_t>();
    const auto y = input.ConsumeIntegral<std::int16_t>();
    const auto w = input.ConsumeIntegral<std::uint16_t>();
    const auto h = input.ConsumeIntegral<std::uint16_t>();
    return QRect(x, y, w, h);
}

bool contains(const QRect& outer, const QRect& inner) {
    return outer.isValid() && outer.contains(inner);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Mostly the 44 bytes the store keeps, sometimes a value of another size.
    const std::size_t storedSize = input.ConsumeBool()
                                       ? WINDOWPLACEMENT::storedSize
                                       : input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::vector<char> stored = input.ConsumeBytes<char>(storedSize);
    const QByteArray bytes(stored.data(), qsizetype(stored.size()));

    QList<QRect> areas;
    const int screens = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < screens; ++i)
        areas << workArea(input);
    // The primary screen is one of them; without screens there is none.
    const std::size_t primaryIndex = input.ConsumeIntegral<std::uint8_t>();
    const QRect primary = areas.isEmpty() ? QRect() : areas[qsizetype(primaryIndex) % areas.size()];

    const auto placement = WINDOWPLACEMENT::fromBytes(bytes);
    if (!placement) {
        FUZZ_CHECK(bytes.size() != qsizetype(WINDOWPLACEMENT::storedSize) ||
                   bytes.left(4) != QByteArray("\x2c\0\0\0", 4));
        return 0;
    }
    FUZZ_CHECK(placement->toBytes() == bytes);

    const RECT& outer = placement->rcNormalPosition;
    const QRect fitted = fitOnScreens(outer, areas, primary);
    const qint64 width = qint64(outer.right) - outer.left;
    const qint64 height = qint64(outer.bottom) - outer.top;
    if (width <= 0 || height <= 0) {
        FUZZ_CHECK(!fitted.isValid());
        return 0;
    }
    if (!fitted.isValid())
        return 0; // far off every screen with none to move it to
    // Never larger than what was stored, and either the stored rectangle itself or one that
    // lies within a single work area.
    FUZZ_CHECK(fitted.width() <= width && fitted.height() <= height);
    const bool unchanged = fitted.left() == outer.left && fitted.top() == outer.top &&
                           fitted.width() == width && fitted.height() == height;
    bool inOneArea = false;
    for (const QRect& area : areas)
        inOneArea = inOneArea || contains(area, fitted);
    FUZZ_CHECK(unchanged || inOneArea);
    if (inOneArea) {
        // A rectangle the screens show whole stays where it is.
        FUZZ_CHECK(fitOnScreens(fromQRect(fitted), areas, primary) == fitted);
    }
    QRegion shown;
    for (const QRect& area : areas)
        shown += area;
    const bool someScreen =
        std::any_of(areas.begin(), areas.end(), [](const QRect& area) { return area.isValid(); });
    const bool representable = std::max({std::abs(qint64(outer.left)), std::abs(qint64(outer.top)),
                                         std::abs(qint64(outer.right)),
                                         std::abs(qint64(outer.bottom))}) < (qint64(1) << 24);
    if (unchanged && someScreen) {
        // Kept where it was only when it is seen whole there (only the absence of every
        // screen leaves it where nothing shows it).
        FUZZ_CHECK(representable);
        FUZZ_CHECK((QRegion(fitted) - shown).isEmpty());
    }
    if (!unchanged && representable) {
        // What moved was not shown whole where it was.
        FUZZ_CHECK(
            !(QRegion(QRect(outer.left, outer.top, int(width), int(height))) - shown).isEmpty());
    }
    return 0;
}
