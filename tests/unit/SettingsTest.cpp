/*
 * Checks that the main window's placement survives a round trip through the registry store.
 * loadSettings reads the MAIN_WP value into the shared globals mainPlacement and placementValid,
 * and saveSettings writes them back as a REG_BINARY value. Each test points the registry at a
 * fresh file in its own temporary directory. The fixture resets both globals before and after
 * every test, so no test sees another's placement. Unusable stored values, a placement far off
 * screen, a store that cannot be opened and a fixture store copied from the source tree are each
 * traced through load and save.
 */
#include "settings/Settings.h"

#include "NamedCases.h"
#include "Waiting.h"
#include "platform/AppGlobals.h"
#include "platform/Registry.h"
#include "platform/WindowPlacement.h"
#include "settings/HandOff.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace platform;
using namedcases::PrintTo;

namespace {

const QString settingsKey = QStringLiteral("Software\\Ostrela\\Corvilo");

// Only the normal rectangle and show command carry meaning here. The length field is 44, the value
// load accepts; a length of 40 is among the unusable cases. The minimised and maximised positions
// are -1, -1.
WINDOWPLACEMENT placementAt(const QRect& normal, std::uint32_t showCmd = SW_SHOWNORMAL) {
    WINDOWPLACEMENT p;
    p.length = 44;
    p.showCmd = showCmd;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-1, -1};
    p.rcNormalPosition = fromQRect(normal);
    return p;
}

class SettingsTest : public testing::Test {
protected:
    // The registry path is set before any test body runs, so every RegistryKey call lands in this
    // test's temporary directory rather than a shared store.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setRegistryPath(dir.path() + QStringLiteral("/registry.db"));
        mainPlacement = WINDOWPLACEMENT{};
        placementValid = false;
    }
    // Clearing the path and the globals keeps a later test from reading this test's store or
    // placement.
    void TearDown() override {
        setRegistryPath(QString());
        mainPlacement = WINDOWPLACEMENT{};
        placementValid = false;
    }
    // Gives nullopt both when the key does not exist and when it holds no MAIN_WP. Callers then
    // check the type and bytes of whatever is there.
    std::optional<RegistryValue> stored() const {
        const auto key = RegistryKey::open(settingsKey);
        return key ? key->read(QStringLiteral("MAIN_WP")) : std::nullopt;
    }
    // Captures the placement, saves, and checks that exactly its bytes were stored.
    void saveAndExpectStored(const WINDOWPLACEMENT& placement) const {
        mainPlacement = placement;
        placementValid = true;
        EXPECT_TRUE(saveSettings());
        const auto value = stored();
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, REG_BINARY);
        EXPECT_EQ(value->data, placement.toBytes());
    }
    // Plants a raw value of any type under MAIN_WP, creating the key if needed. The ASSERTs only
    // return from this helper, so the caller goes on after a failed write.
    void store(std::uint32_t type, const QByteArray& data) const {
        const auto key = RegistryKey::create(settingsKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->write(QStringLiteral("MAIN_WP"), type, data));
    }

    QTemporaryDir dir;
};

} // namespace

// A first load on an empty store succeeds and creates the key but marks no placement. A save then
// writes nothing while placementValid is false. After a maximised placement is saved, clearing the
// globals and loading again must give back exactly what was saved.
TEST_F(SettingsTest, FirstRunCreatesTheKeyAndExitWritesFortyFourBytes) {
    EXPECT_TRUE(loadSettings());
    EXPECT_FALSE(placementValid);
    ASSERT_TRUE(RegistryKey::open(settingsKey));
    EXPECT_TRUE(saveSettings());
    EXPECT_FALSE(stored()) << "nothing to save before a placement was captured";

    saveAndExpectStored(placementAt(QRect(40, 50, 700, 500), SW_SHOWMAXIMIZED));

    // Copied first because mainPlacement is cleared on the next line.
    const WINDOWPLACEMENT saved = mainPlacement;
    mainPlacement = WINDOWPLACEMENT{};
    placementValid = false;
    EXPECT_TRUE(loadSettings());
    EXPECT_TRUE(placementValid);
    EXPECT_EQ(mainPlacement, saved);
}

// One unusable case; name becomes the printed case name through caseName.
struct UnusableValue {
    const char* name;
    std::uint32_t type;
    QByteArray data;
};

using UnusableSettingsTest = CaseTest<SettingsTest, UnusableValue>;

// Every unusable value still loads as success but leaves placementValid false. The next save must
// overwrite it with a proper REG_BINARY placement.
TEST_P(UnusableSettingsTest, IsIgnoredAtStartAndReplacedAtExit) {
    store(GetParam().type, GetParam().data);
    EXPECT_TRUE(loadSettings());
    EXPECT_FALSE(placementValid);

    saveAndExpectStored(placementAt(QRect(10, 20, 640, 480)));
}

namespace {
// Overwrites only the first byte, the length field, of an otherwise good placement. Size and type
// stay right, so that field alone makes it unusable.
QByteArray withLengthField(std::uint8_t length) {
    QByteArray bytes = placementAt(QRect(10, 20, 640, 480)).toBytes();
    bytes[0] = char(length);
    return bytes;
}
} // namespace

// Cases: 40 bytes (too short), REG_SZ holding good bytes (wrong type), 48 bytes (too long), a bad
// length field, and a zero-size rectangle.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnusableSettingsTest,
    testing::Values(
        UnusableValue{"FortyBytes", REG_BINARY, placementAt(QRect(1, 1, 9, 9)).toBytes().left(40)},
        UnusableValue{"Text", REG_SZ, placementAt(QRect(1, 1, 9, 9)).toBytes()},
        UnusableValue{"FortyEightBytes", REG_BINARY,
                      placementAt(QRect(1, 1, 9, 9)).toBytes() + QByteArray(4, '\0')},
        UnusableValue{"LengthFieldNotFortyFour", REG_BINARY, withLengthField(40)},
        UnusableValue{"NoArea", REG_BINARY, placementAt(QRect(100, 100, 0, 0)).toBytes()}),
    caseName);

// The stored rectangle starts 3000 pixels right of the primary screen's available area and 4000
// above the origin. Waiting for the 500 by 400 frame lets the window system settle before the
// position is checked.
TEST_F(SettingsTest, PlacementLeftOffScreenComesBackOnScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    store(REG_BINARY, placementAt(QRect(screen.right() + 3000, -4000, 500, 400)).toBytes());
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(placementValid);

    QWidget window;
    ASSERT_TRUE(setWindowPlacement(&window, mainPlacement));
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.frameGeometry().size() == QSize(500, 400); }, 2000));
    EXPECT_TRUE(screen.contains(window.frameGeometry()));

    // What is captured and saved at exit is the corrected placement.
    ASSERT_TRUE(getWindowPlacement(&window, &mainPlacement));
    ASSERT_TRUE(saveSettings());
    // Decoding the stored bytes checks what was written to the store, not just the global in
    // memory.
    const auto saved = WINDOWPLACEMENT::fromBytes(stored()->data);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(screen.contains(toQRect(saved->rcNormalPosition)));
}

// Nothing can be created under /dev/null, so load and save both report failure. Forcing
// placementValid true shows that save fails because of the store, not for lack of a placement.
TEST_F(SettingsTest, AnUnusableRegistryLeavesTheDefaults) {
    setRegistryPath(QStringLiteral("/dev/null/registry.db"));
    EXPECT_FALSE(loadSettings());
    EXPECT_FALSE(placementValid);
    placementValid = true;
    EXPECT_FALSE(saveSettings());

    // A null key must yield zero bytes read.
    std::array<std::byte, placementValueSize> buffer{};
    EXPECT_EQ(readPlacementValue(nullptr, buffer), 0u);
}

namespace {
// Empty when the file cannot be opened; the caller's ASSERT on isEmpty turns that into a failure.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The settings as release 1.0.0 left them on disk (tests/fixtures/make_store_fixture.cpp wrote
// them): the store is taken as ours, read whole, left as it was, and takes this release's writes.
TEST_F(SettingsTest, AStoreOfRelease100IsReadAndKept) {
    const QByteArray written =
        contentOf(QStringLiteral(CORVILO_SOURCE_DIR "/tests/fixtures/store-1.0.0.db"));
    ASSERT_FALSE(written.isEmpty());
    // This is the path SetUp handed to setRegistryPath, so copying the fixture here makes it the
    // live store.
    const QString path = dir.path() + QStringLiteral("/registry.db");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(written) == written.size());
    }

    // One load must yield the placement, the handed-off file name and the window handle stored in
    // the fixture, under two different keys.
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(placementValid);
    EXPECT_EQ(mainPlacement, placementAt(QRect(120, 80, 880, 620), SW_SHOWMAXIMIZED));
    const QString handedOff = QStringLiteral(u"/home/user/Vidéos/clip 1.mp4");
    EXPECT_EQ(readHandedOffFile(QStringLiteral("Corvilo")), handedOff);
    const auto handOffKey = RegistryKey::open(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(handOffKey);
    EXPECT_EQ(readMainWindowHandle(*handOffKey), 0x04a00007u);

    // Comparing the bytes and the directory listing shows that loading neither rewrote the store
    // nor left any other file beside it.
    EXPECT_EQ(contentOf(path), written) << "reading changed the store";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("registry.db")});

    // After a save into that store, the hand-off value must still read back unchanged.
    saveAndExpectStored(placementAt(QRect(30, 40, 500, 400)));
    EXPECT_EQ(readHandedOffFile(QStringLiteral("Corvilo")), handedOff);
}
