#include "Desktop.h"

#include <QTemporaryDir>
#include <functional>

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

bool moveAndResize(const QString& windowId) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), windowId, QString::number(movedTo.width()),
             QString::number(movedTo.height()), QStringLiteral("windowmove"), windowId,
             QString::number(movedTo.x()), QString::number(movedTo.y())});
    return waitFor([&] { return windowGeometry(windowId) == movedTo; }, 3000);
}

struct Arrangement {
    const char* name;
    std::function<bool(const QString& windowId)> arrange;
    bool maximised;
};

void PrintTo(const Arrangement& a, std::ostream* os) {
    *os << a.name;
}

class RememberedPlacementTest : public DesktopTest, public testing::WithParamInterface<Arrangement> {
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
    ASSERT_TRUE(GetParam().arrange(window->id));
    const QRect closedAt = windowGeometry(window->id);
    ASSERT_EQ(player->closeAndWait(5000), 0);

    ASSERT_TRUE(run());
    window = player->mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitFor([&] { return windowGeometry(window->id) == closedAt; }, 3000))
        << "closed at " << closedAt.x() << ',' << closedAt.y() << ' ' << closedAt.width() << 'x'
        << closedAt.height() << ", back at " << windowGeometry(window->id).x() << ','
        << windowGeometry(window->id).y() << ' ' << windowGeometry(window->id).width() << 'x'
        << windowGeometry(window->id).height();
    EXPECT_EQ(isMaximised(window->id), GetParam().maximised);

    if (GetParam().maximised) {
        // Restoring gives back the place it had before it was maximised.
        doubleClickTitle(window->id);
        EXPECT_TRUE(waitFor([&] { return windowGeometry(window->id) == movedTo; }, 3000));
    }
}

INSTANTIATE_TEST_SUITE_P(Closed, RememberedPlacementTest,
                         testing::Values(Arrangement{"MovedAndResized", moveAndResize, false},
                                         Arrangement{"Maximised",
                                                     [](const QString& id) {
                                                         if (!moveAndResize(id))
                                                             return false;
                                                         doubleClickTitle(id);
                                                         return waitFor(
                                                             [&] {
                                                                 return isMaximised(id) &&
                                                                        windowGeometry(id).width() >
                                                                            movedTo.width();
                                                             },
                                                             3000);
                                                     },
                                                     true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
