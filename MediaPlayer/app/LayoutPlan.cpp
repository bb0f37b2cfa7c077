#include "app/LayoutPlan.h"

#include <algorithm>

int barSpaceFor(bool fullScreen, bool barVisible, int barHeight) {
    return fullScreen && !barVisible ? 0 : barHeight;
}

QSize wantedClientSize(QSize client, int barSpace, bool fullScreen) {
    if (fullScreen)
        return client;
    const int width = std::max(client.width(), minimumClientWidth);
    const int height = client.height() - barSpace >= minimumVideoHeight
                           ? client.height()
                           : barSpace + minimumVideoHeight;
    return {width, height};
}

ChildPlacement placeChildren(QSize client, int barSpace, int barHeight) {
    const int w = client.width();
    const int h = client.height();
    return {QRect(0, 0, w, h - barSpace), QRect(0, h - barHeight, w, barHeight)};
}
