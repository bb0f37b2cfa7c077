#include "ui/PictureFit.h"

#include <cstdint>

namespace fit {

int fittedWidth(const PictureShape& shape, QSize window) {
    if (shape.isEmpty() || window.width() <= 0 || window.height() <= 0)
        return 0;
    // The engine's own integer arithmetic, rounding down.
    const std::int64_t fillingHeight = std::int64_t(shape.width) * window.height() * shape.sarNum /
                                       (std::int64_t(shape.height) * shape.sarDen);
    return fillingHeight <= window.width() ? int(fillingHeight) : window.width();
}

QRect evenFit(const PictureShape& shape, const QRect& area) {
    const int fitted = fittedWidth(shape, area.size());
    if (fitted % 2 == 0 || fitted < 3)
        return area;
    // Narrower than the picture that fills the height, the window has the engine fill its
    // width instead, which is now even.
    const int width = fitted - 1;
    return QRect(area.x() + (area.width() - width) / 2, area.y(), width, area.height());
}

} // namespace fit
