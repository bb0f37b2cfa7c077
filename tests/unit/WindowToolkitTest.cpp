/*
 * Tests the window toolkit helpers: the credit link control with its colour and URL tables,
 * hyperlink colouring and opening, and the helpers that centre a window and set its client size.
 * The fixture starts the toolkit and sends opened URLs into a list instead of a browser. On
 * teardown it removes that hook, then shuts the toolkit down and starts it again, so a test that
 * shuts it down still leaves it usable for the next. centerWindow is checked against the real
 * primary screen, and centeredIn against fixed areas.
 */
#include "ui/WindowToolkit.h"
#include "platform/Browser.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "platform/WindowClass.h"
#include "res/Product.h"

#include "NamedCases.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namedcases::PrintTo;

class WindowToolkitTest : public testing::Test {
protected:
    void SetUp() override {
        initWindowToolkit();
        // The hook records each URL and reports success, so openHyperlink can be checked without
        // launching anything.
        platform::setOpenUrlHook([this](const QString& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override {
        platform::setOpenUrlHook(nullptr);
        // Start-up registers the class again for the next test that needs it.
        shutdownWindowToolkit();
        initWindowToolkit();
    }

    QWidget parent;
    QStringList opened;
};

TEST_F(WindowToolkitTest, CreditLinkIsAHandCursorStaticSizedToItsText) {
    QWidget* link = createCreditLink(nullptr, &parent);
    ASSERT_NE(link, nullptr);
    const QFont gui = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    EXPECT_EQ(link->font(), gui) << "no font stands for the default GUI font";
    const QFontMetrics metrics(gui);
    // The link sits at the parent's origin and is exactly as wide and tall as the credit text in
    // the system GUI font.
    EXPECT_EQ(
        link->geometry(),
        QRect(0, 0, metrics.horizontalAdvance(QString::fromUtf8(creditText)), metrics.height()));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(linkColors.at(link), hyperlinkColor);
    EXPECT_EQ(linkUrls.at(link), QString::fromUtf16(product::makerUrl));

    EXPECT_TRUE(openHyperlink(link));
    EXPECT_EQ(opened, QStringList{QString::fromUtf16(product::makerUrl)});

    // Deleting the widget must drop its table entries; afterwards the pointer is only used as a
    // lookup key, never dereferenced.
    delete link;
    EXPECT_FALSE(linkColors.contains(link)) << "a dead link's entries would outlive it";
    EXPECT_FALSE(linkUrls.contains(link));
}

TEST_F(WindowToolkitTest, ControlThatIsNoLinkKeepsItsColoursAndOpensNothing) {
    auto* plain =
        platform::createStaticText(QString::fromLatin1(platform::staticClassName),
                                   QStringLiteral("text"), platform::WS_CHILD, QRect(), &parent, 7);
    ASSERT_NE(plain, nullptr);
    QImage image(4, 4, QImage::Format_RGB32);
    QPainter dc(&image);
    dc.setPen(Qt::red);
    dc.setBackgroundMode(Qt::OpaqueMode);

    // For a control with no link entry, the colour hook returns null and leaves the painter's pen
    // and background mode as they were, so default colouring applies.
    EXPECT_EQ(hyperlinkCtlColor(plain, &dc), nullptr);
    EXPECT_EQ(dc.pen().color(), QColor(Qt::red));
    EXPECT_EQ(dc.backgroundMode(), Qt::OpaqueMode);
    EXPECT_FALSE(openHyperlink(plain));
    EXPECT_FALSE(openHyperlink(nullptr));
    EXPECT_TRUE(opened.isEmpty());

    QWidget* link = createCreditLink(nullptr, &parent);
    // For a link, it returns a brush with no fill, sets the pen to grey 0xC0 per channel and makes
    // the background transparent.
    const QBrush* brush = hyperlinkCtlColor(link, &dc);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->style(), Qt::NoBrush);
    EXPECT_EQ(dc.pen().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(dc.backgroundMode(), Qt::TransparentMode);
}

TEST_F(WindowToolkitTest, WithoutTheClassThereIsNoLink) {
    // After shutdown, creating a link fails and leaves no colour entry; once started again, a null
    // parent still fails.
    shutdownWindowToolkit();
    EXPECT_EQ(createCreditLink(nullptr, &parent), nullptr);
    EXPECT_TRUE(linkColors.empty());
    initWindowToolkit();
    EXPECT_EQ(createCreditLink(nullptr, nullptr), nullptr) << "a link needs a parent";
}

struct CenterCase {
    const char* name;
    int shrinkX, shrinkY; // the window is this much smaller than the area (negative: larger)
    int x, y;             // expected offset from the area's top left
};

class CenterWindowTest : public testing::TestWithParam<CenterCase> {};

// The window is sized relative to the real work area, so the expected offset does not depend on
// the screen's size.
TEST_P(CenterWindowTest, PlacesTheWindowInTheWorkArea) {
    const CenterCase& c = GetParam();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(area.width() - c.shrinkX, area.height() - c.shrinkY);
    centerWindow(&window);
    EXPECT_EQ(window.pos(), area.topLeft() + QPoint(c.x, c.y));
}

// Offsets are half the difference rounded down, so 101 / 2 = 50. A window larger than the area on
// one axis goes to that axis's edge, 0, never to a negative offset.
INSTANTIATE_TEST_SUITE_P(Cases, CenterWindowTest,
                         testing::Values(CenterCase{"EvenDifferences", 100, 60, 50, 30},
                                         CenterCase{"OddDifferencesRoundDown", 101, 61, 50, 30},
                                         CenterCase{"TooWide", -40, 60, 0, 30},
                                         CenterCase{"TooTall", 100, -40, 50, 0}),
                         caseName);

struct CentredCase {
    const char* name;
    QRect area;
    QSize size;
    QPoint expected;
};

class CenteredInTest : public testing::TestWithParam<CentredCase> {};

// The primary screen's work area may start anywhere: beside, below or above another.
TEST_P(CenteredInTest, StaysWithinTheAreasOwnEdges) {
    EXPECT_EQ(centeredIn(GetParam().area, GetParam().size), GetParam().expected);
}

// Each point is the area's top left plus half the size difference: 1920 + (1280 - 700) / 2 = 2210,
// and 1104 + (1026 - 500) / 2 = 1367. When too wide, x is the area's left edge while y is still
// centred: 30 + (994 - 500) / 2 = 277.
INSTANTIATE_TEST_SUITE_P(
    Areas, CenteredInTest,
    testing::Values(CentredCase{"AtTheOrigin", QRect(0, 0, 1280, 1024), QSize(700, 500),
                                QPoint(290, 262)},
                    CentredCase{"RightOfAnother", QRect(1920, 0, 1280, 1024), QSize(700, 500),
                                QPoint(2210, 262)},
                    CentredCase{"BelowAnotherWithAPanel", QRect(0, 1104, 1920, 1026),
                                QSize(700, 500), QPoint(610, 1367)},
                    CentredCase{"LeftOfAndAboveTheOrigin", QRect(-1280, -1024, 1280, 1024),
                                QSize(700, 500), QPoint(-990, -762)},
                    CentredCase{"TooWideKeepsItsTitleBarOnTheArea", QRect(1920, 30, 1280, 994),
                                QSize(1400, 500), QPoint(1920, 277)},
                    CentredCase{"TooLargeBothWays", QRect(1920, 30, 1280, 994), QSize(1400, 1100),
                                QPoint(1920, 30)}),
    caseName);

// The window's size is its client size here. A second call with the same size must leave it
// unchanged, and a null window is accepted and ignored.
TEST(SetClientSizeTest, GivesTheClientAreaTheWantedSize) {
    QWidget window;
    window.resize(300, 200);
    setClientSize(&window, 672, 420);
    EXPECT_EQ(window.size(), QSize(672, 420));
    setClientSize(&window, 672, 420);
    EXPECT_EQ(window.size(), QSize(672, 420));
    setClientSize(nullptr, 10, 10); // no window: nothing to do
}

} // namespace
