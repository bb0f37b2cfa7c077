#include "Desktop.h"

#include <QTemporaryDir>

namespace e2e {
namespace {

// The place the tests move the window to: away from the centred first-run place.
const QRect movedTo(150, 90, 700, 430);

bool isMaximised(const QString& windowId) {
    const QByteArray state = runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId,
                                                               QStringLiteral("_NET_WM_STATE")});
    return state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
           state.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Double-clicks the title bar, which maximises or restores the window under openbox.
void doubleClickTitle(const QString& windowId) {
    const QRect inside = windowGeometry(windowId);
    clickAt(QPoint(inside.center().x(), inside.top() - 8), 1, 2);
}

// Moves and resizes the window through the window manager; its inside then, or an empty
// rectangle when it did not get there.
QRect moveAndResize(const QString& windowId) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), windowId, QString::number(movedTo.width()),
             QString::number(movedTo.height()), QStringLiteral("windowmove"), windowId,
             QString::number(movedTo.x()), QString::number(movedTo.y())});
    // Where the inside lands depends on the frame; near the wanted place is enough.
    const auto arrived = [&] {
        const QRect r = windowGeometry(windowId);
        return r.size() == movedTo.size() &&
               (r.topLeft() - movedTo.topLeft()).manhattanLength() < 40;
    };
    return waitFor(arrived, 3000) ? windowGeometry(windowId) : QRect();
}

struct Closing {
    const char* name;
    bool maximised;
};

void PrintTo(const Closing& c, std::ostream* os) {
    *os << c.name;
}

class RememberedPlacementTest : public DesktopTest, public testing::WithParamInterface<Closing> {
protected:
    // Two runs one after the other, remembering through one settings folder.
    [[nodiscard]] bool run() {
        Launch launch{{}};
        launch.configHome = config.path();
        return start(launch) && player->waitForTitle(QStringLiteral("Corvilo"), 3000);
    }

    QTemporaryDir config;
};

TEST_P(RememberedPlacementTest, WindowComesBackAsItWasClosed) {
    ASSERT_TRUE(config.isValid());
    ASSERT_TRUE(run());
    auto window = player->mainWindow();
    ASSERT_TRUE(window);
    const QRect normal = moveAndResize(window->id);
    ASSERT_FALSE(normal.isEmpty());
    if (GetParam().maximised) {
        doubleClickTitle(window->id);
        ASSERT_TRUE(waitFor(
            [&] {
                return isMaximised(window->id) &&
                       windowGeometry(window->id).width() > normal.width();
            },
            3000));
    }
    const QRect closedAt = windowGeometry(window->id);
    ASSERT_EQ(player->closeAndWait(5000), 0);

    ASSERT_TRUE(run());
    window = player->mainWindow();
    ASSERT_TRUE(window);
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    EXPECT_TRUE(waitFor([&] { return windowGeometry(window->id) == closedAt; }, 3000))
        << "closed at " << text(closedAt).toStdString() << ", back at "
        << text(windowGeometry(window->id)).toStdString();
    EXPECT_EQ(isMaximised(window->id), GetParam().maximised);

    if (GetParam().maximised) {
        // Restoring gives back the place it had before it was maximised.
        doubleClickTitle(window->id);
        EXPECT_TRUE(waitFor([&] { return windowGeometry(window->id) == normal; }, 3000))
            << "normal " << text(normal).toStdString() << ", restored to "
            << text(windowGeometry(window->id)).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, RememberedPlacementTest,
                         testing::Values(Closing{"MovedAndResized", false},
                                         Closing{"Maximised", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
