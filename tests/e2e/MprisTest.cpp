/*
 * End-to-end tests drive the player's MPRIS interface on a private session bus, with a fake screen
 * saver service served on that same bus. SetUp brings up both before any test body runs, and
 * startOnBus then starts the player and waits for its well-known name before any property read or
 * method call. Reads and calls go through the SessionBus helper, addressed to the service name and
 * the Player interface. Most checks poll with waitFor or holdsFor because the player answers and
 * announces changes asynchronously. Parameterized suites cover OpenUri targets, commands sent
 * right behind an open, and the ways screen saver inhibition is let go.
 */
#include "Desktop.h"
#include "FakeScreenSaver.h"
#include "NamedCases.h"
#include "PropertiesRecorder.h"
#include "SessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QImage>
#include <QUrl>
#include <algorithm>
#include <optional>

namespace e2e {
namespace {

using namedcases::PrintTo;

// The well-known name of the first copy; a second copy takes this name plus ".instance<pid>", as
// ASecondCopyTakesAnInstanceName checks.
const QString service = QStringLiteral("org.mpris.MediaPlayer2.corvilo");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The player on a private session bus, with a screen saver service there to talk to.
class MprisTest : public DesktopTest {
protected:
    // The base setup runs first; any failed ASSERT here ends the test before its body runs.
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(bus.start()) << "no private dbus-daemon";
        // The screen saver must be on the bus before the player starts, since the tests expect an
        // inhibit call as soon as video plays.
        ASSERT_TRUE(screenSaver.serveOn(bus.connection()));
    }

    // Starts the player and waits until it owns its name on the bus.
    [[nodiscard]] bool startOnBus(const Launch& launch) {
        // Callers ASSERT on the result, so a failed start stops the test here.
        if (!start(launch))
            return false;
        // The name appears some time after the process starts, so the bus names are polled for up
        // to 3000 ms.
        if (waitFor([&] { return bus.names().contains(service); }, 3000))
            return true;
        // Records the reason, since the caller's ASSERT only sees false.
        ADD_FAILURE() << "the player took no name on the bus";
        return false;
    }

    QVariant property(const QString& name) const {
        return bus.property(service, playerInterface, name);
    }
    // Metadata is a map; a property that cannot be read gives an empty map, so lookups then yield
    // invalid values rather than crashing.
    QVariantMap metadata() const { return property(QStringLiteral("Metadata")).toMap(); }
    ::testing::AssertionResult waitForProperty(const QString& name, const QVariant& value,
                                               int timeoutMs = 2000) {
        // Returning an AssertionResult lets a failure report the value last read, which is read
        // again and may differ from the polled one.
        if (waitFor([&] { return property(name) == value; }, timeoutMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << name.toStdString() << " is " << property(name).toString().toStdString();
    }
    bool call(const QString& method, const QStringList& args = {}) {
        bool ok = false;
        // The method name is joined to the interface, e.g. "Seek" becomes
        // "org.mpris.MediaPlayer2.Player.Seek"; only success is reported and any reply value is
        // dropped.
        bus.call(service, playerInterface + u'.' + method, args, &ok);
        return ok;
    }
    bool setVolume(const QString& value) {
        bool ok = false;
        // Volume is written through the standard Properties.Set method, with the value sent as
        // text in angle brackets, e.g. "0.3" as "<0.3>".
        bus.call(service, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                 {playerInterface, QStringLiteral("Volume"), QStringLiteral("<%1>").arg(value)},
                 &ok);
        return ok;
    }
    // Waits until the file has played a little: a file that has just started is not
    // skipped, by keys or by the bus.
    bool waitUntilUnderway() {
        // Position is in microseconds, so any value above 0 means the engine's clock has started
        // moving.
        return waitFor([&] { return property(QStringLiteral("Position")).toLongLong() > 0; }, 3000);
    }

    SessionBus bus;
    FakeScreenSaver screenSaver;
};

// Compared with the PlaybackStatus property, which reads back as one of these strings.
const QString playing = QStringLiteral("Playing");
const QString paused = QStringLiteral("Paused");

// steps.mp4 is red, green, blue and white for 5 s each.
TEST_F(MprisTest, SeekPlayPauseAndVolumeWorkAsTheKeysDo) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("steps/steps.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")), playing);
    EXPECT_EQ(property(QStringLiteral("CanSeek")), true);

    // Seek takes a relative offset in microseconds: 5000000 µs is 5 s, which moves from the red
    // step into the green one (5 to 10 s).
    ASSERT_TRUE(call(QStringLiteral("Seek"), {QStringLiteral("5000000")}));
    EXPECT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));
    // At least, not equal, because the offset is added to the time already played.
    EXPECT_GE(property(QStringLiteral("Position")).toLongLong(), 5000000);

    ASSERT_TRUE(call(QStringLiteral("PlayPause")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), paused));
    // The pause is checked both on the bus and in the player's error output.
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("handleProc: libvlc_MediaPlayerPaused"),
                                           1, 2000));
    // Pausing leaves the title unchanged.
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - steps.mp4"));
    ASSERT_TRUE(call(QStringLiteral("PlayPause")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), playing));

    // The bus and the keys move one and the same volume.
    ASSERT_TRUE(setVolume(QStringLiteral("0.3")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Volume"), 0.3));
    // Up raises the volume by 0.1 from wherever the bus set it: 0.3 becomes 0.4.
    ASSERT_TRUE(player->keys(QStringLiteral("Up")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Volume"), 0.4));
    ASSERT_TRUE(player->keys(QStringLiteral("m")));
    // Muting shows on the bus as a volume of 0.0.
    EXPECT_TRUE(waitForProperty(QStringLiteral("Volume"), 0.0));
    // A value above 1.0 is clamped, so 1.5 reads back as 1.0.
    ASSERT_TRUE(setVolume(QStringLiteral("1.5")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Volume"), 1.0)) << "full is as loud as it goes";

    EXPECT_EQ(player->closeAndWait(), 0);
}

// walk/ holds a.mp4 (red), b.mp4 (green) and c.mp4 (blue), 20 s each: no end comes between.
TEST_F(MprisTest, NextAndPreviousStepThroughTheFolder) {
    const QString first = clipPath(QStringLiteral("walk/a.mp4"));
    ASSERT_TRUE(startOnBus({{first}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a.mp4"), 3000));
    // Both are true on the folder's first file, a.mp4.
    EXPECT_EQ(property(QStringLiteral("CanGoNext")), true);
    EXPECT_EQ(property(QStringLiteral("CanGoPrevious")), true);
    const QVariantMap a = metadata();
    EXPECT_EQ(a.value(QStringLiteral("xesam:title")), QStringLiteral("a.mp4"));
    EXPECT_EQ(a.value(QStringLiteral("xesam:url")), QUrl::fromLocalFile(first).toString());
    // Length is in microseconds: 20 s is 20e6, allowed to differ by 0.2e6, i.e. 0.2 s.
    EXPECT_NEAR(a.value(QStringLiteral("mpris:length")).toDouble(), 20e6, 0.2e6) << "20 s in µs";

    ASSERT_TRUE(waitUntilUnderway());
    ASSERT_TRUE(call(QStringLiteral("Next")));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 3000));
    EXPECT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));
    const QVariantMap b = metadata();
    EXPECT_EQ(b.value(QStringLiteral("xesam:title")), QStringLiteral("b.mp4"));
    // Each file gets its own track id, so b's must differ from a's.
    EXPECT_NE(b.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
              a.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>());

    ASSERT_TRUE(waitUntilUnderway());
    // Previous from b.mp4 goes back to a.mp4.
    ASSERT_TRUE(call(QStringLiteral("Previous")));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a.mp4"), 3000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(MprisTest, SpaceIsAnnouncedOnTheBus) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), playing, 3000));
    // Recording starts only once playback is under way, so the changes it collects follow the key
    // presses.
    PropertiesRecorder recorder;
    ASSERT_TRUE(recorder.listenOn(bus.connection(), service));

    // Polls for up to 2000 ms for any recorded change carrying the wanted status; the order of
    // changes is not checked.
    const auto announced = [&](const QString& status) {
        return waitFor(
            [&] {
                const auto& all = recorder.changes();
                return std::any_of(all.begin(), all.end(), [&](const QVariantMap& c) {
                    return c.value(QStringLiteral("PlaybackStatus")) == status;
                });
            },
            2000);
    };
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    EXPECT_TRUE(announced(paused));
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    EXPECT_TRUE(announced(playing));
    // Checked over every change recorded across both presses.
    for (const QVariantMap& change : recorder.changes())
        EXPECT_FALSE(change.contains(QStringLiteral("Position"))) << "position is never announced";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// walk/ holds a.mp4 (red), b.mp4 (green) and c.mp4 (blue), 20 s each.
TEST_F(MprisTest, TheSpeedIsTheBussRateForTheKeysTheBusAndTheNextFile) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("walk/a.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));
    // The rate starts at 1.0 and may range from 0.25 to 4.0.
    EXPECT_EQ(property(QStringLiteral("Rate")), 1.0);
    EXPECT_EQ(property(QStringLiteral("MinimumRate")), 0.25);
    EXPECT_EQ(property(QStringLiteral("MaximumRate")), 4.0);
    PropertiesRecorder recorder;
    ASSERT_TRUE(recorder.listenOn(bus.connection(), service));
    const auto announced = [&](double rate) {
        return waitFor(
            [&] {
                const auto& all = recorder.changes();
                return std::any_of(all.begin(), all.end(), [&](const QVariantMap& c) {
                    return c.value(QStringLiteral("Rate")) == rate;
                });
            },
            2000);
    };

    // Each right bracket adds 0.25: 1.0 becomes 1.25, then 1.5.
    ASSERT_TRUE(player->keys(QStringLiteral("bracketright")));
    ASSERT_TRUE(player->keys(QStringLiteral("bracketright")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Rate"), 1.5));
    EXPECT_TRUE(announced(1.5));
    // The same rate is written to the error output, formatted as "1.5×".
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Speed: 1.5×"), 1, 2000));
    // Polls every 100 ms, for up to 1.5 s, for white at the top of the grabbed picture.
    EXPECT_TRUE(waitFor([&] { return whiteAtTheTop(player->grab()) > 30; }, 1500, 100))
        << "the note shows on the picture";
    // The left bracket takes off 0.25: 1.5 becomes 1.25.
    ASSERT_TRUE(player->keys(QStringLiteral("bracketleft")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Rate"), 1.25));
    // Equals resets the rate to 1.0, which the log shows as "normal".
    ASSERT_TRUE(player->keys(QStringLiteral("equal")));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Rate"), 1.0));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Speed: normal"), 1, 2000));
    // The left bracket goes to 0.75, and BackSpace returns to normal; that makes the second
    // "normal" in the output, after the one from equals.
    ASSERT_TRUE(player->keys(QStringLiteral("bracketleft")));
    ASSERT_TRUE(player->keys(QStringLiteral("BackSpace")));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Speed: 0.75×"), 1, 2000));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Speed: normal"), 2, 2000));

    // Writes Rate through Properties.Set, the same way setVolume writes Volume.
    const auto setRate = [&](const char* value) {
        bool ok = false;
        bus.call(service, QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                 {playerInterface, QStringLiteral("Rate"),
                  QStringLiteral("<%1>").arg(QString::fromLatin1(value))},
                 &ok);
        return ok;
    };
    // A rate between the steps is taken as given; one outside the range is ignored.
    ASSERT_TRUE(setRate("1.1"));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Rate"), 1.1));
    EXPECT_TRUE(announced(1.1));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Speed: 1.1×"), 1, 2000));
    // The results are not asserted; only the effect on Rate and the log is checked.
    for (const char* outside : {"0.1", "4.5"})
        setRate(outside);
    ASSERT_TRUE(setRate("2.0"));
    EXPECT_TRUE(waitForProperty(QStringLiteral("Rate"), 2.0));
    // Eight speed lines: 1.25, 1.5, 1.25, normal, 0.75, normal, 1.1 and 2.0, so the two
    // out-of-range rates logged nothing.
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("PlayLogic: Speed:")), 8)
        << player->errorOutput().toStdString();
    // Changing the rate does not pause playback.
    EXPECT_EQ(property(QStringLiteral("PlaybackStatus")), playing);

    // The next file plays at the same speed, and Position is the file's time: it runs ahead
    // of the clock. Each reading stands at the middle of its call, and only quick calls count.
    // A busy machine that holds the file up slows a stretch, never speeds one up, so the
    // fastest of a few stretches is the rate's; the time's steps make one at 1x read at most
    // about 1.2x.
    ASSERT_TRUE(waitUntilUnderway());
    // Next moves to b.mp4, the green one.
    ASSERT_TRUE(call(QStringLiteral("Next")));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));
    // The rate carries over to the next file.
    EXPECT_EQ(property(QStringLiteral("Rate")), 2.0);
    QElapsedTimer clock;
    clock.start();
    struct Reading {
        double atMs;
        double positionMs;
    };
    // A reading counts only if the call took 50 ms (50'000'000 ns) or less. It is placed at the
    // call's midpoint in ms, (asked + answered) / 2e6, with the position converted from µs to ms.
    const auto read = [&]() -> std::optional<Reading> {
        const qint64 asked = clock.nsecsElapsed();
        const qlonglong position = property(QStringLiteral("Position")).toLongLong();
        const qint64 answered = clock.nsecsElapsed();
        if (answered - asked > 50'000'000)
            return std::nullopt;
        return Reading{double(asked + answered) / 2e6, double(position) / 1000};
    };
    double fastest = 0;
    // At most four stretches, stopping early once one reads faster than 1.4x; a failed first
    // reading skips that stretch.
    for (int stretch = 0; stretch < 4 && fastest <= 1.4; ++stretch) {
        const std::optional<Reading> from = read();
        if (!from)
            continue;
        // Waits until 1500 ms past the first reading, polling every 50 ms for up to 2000 ms.
        waitFor([&] { return double(clock.elapsed()) >= from->atMs + 1500; }, 2000, 50);
        // Ratio of file time to clock time, e.g. 3000 ms of position over 1500 ms gives 2.0.
        if (const std::optional<Reading> to = read())
            fastest =
                std::max(fastest, (to->positionMs - from->positionMs) / (to->atMs - from->atMs));
    }
    // 1.4 lies above the roughly 1.2x that a 1x run can read and below the 2.0 that is set.
    EXPECT_GT(fastest, 1.4) << "the file's time ran at most " << fastest << "x the clock";

    // 0 is a Pause by the bus's rules; the speed stays for the play after it.
    ASSERT_TRUE(setRate("0.0"));
    EXPECT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), paused));
    EXPECT_EQ(property(QStringLiteral("Rate")), 2.0);
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(MprisTest, OpenUriPlaysAnMp4FileAndRefusesTheRest) {
    // Started with no file, so no track is loaded.
    ASSERT_TRUE(startOnBus({}));
    // The NoTrack path is what Metadata gives while nothing is loaded.
    EXPECT_EQ(metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
              QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    EXPECT_EQ(property(QStringLiteral("CanPlay")), false);

    // A non-file URI is refused: the call fails.
    EXPECT_FALSE(call(QStringLiteral("OpenUri"), {QStringLiteral("http://example.invalid/a.mp4")}));
    // A local file that is not .mp4 is refused as well.
    EXPECT_FALSE(call(QStringLiteral("OpenUri"),
                      {QUrl::fromLocalFile(clipPath(QStringLiteral("clip.txt"))).toString()}));

    const QString clip = clipPath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(call(QStringLiteral("OpenUri"), {QUrl::fromLocalFile(clip).toString()}));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - clip.mp4"), 3000));
    EXPECT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), playing));
    // CanPlay becomes true once a file is loaded.
    EXPECT_EQ(property(QStringLiteral("CanPlay")), true);
}

// The URI is built by calling uri inside the test, not when the case list is made.
struct UriCase {
    const char* name;
    QString (*uri)();
    bool opens; // else refused, and the playing file plays on
};

using OpenUriTest = CaseTest<MprisTest, UriCase>;

TEST_P(OpenUriTest, AnswersTheCallerAndStopsNothingItCannotOpen) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    // The caller gets success exactly when the URI opens.
    EXPECT_EQ(call(QStringLiteral("OpenUri"), {GetParam().uri()}), GetParam().opens);
    if (GetParam().opens) {
        EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 3000));
    } else {
        // For 1.5 s the old file must keep its title and no dialog may appear.
        EXPECT_TRUE(holdsFor(
            [&] {
                return player->title() == QStringLiteral("Corvilo - long.mp4") &&
                       player->dialogs().empty();
            },
            1500))
            << "title " << player->title().toStdString();
        EXPECT_EQ(property(QStringLiteral("PlaybackStatus")), playing);
    }
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    , OpenUriTest,
    ::testing::Values(UriCase{"Localhost",
                              [] {
                                  return QStringLiteral("file://localhost") +
                                         clipPath(QStringLiteral("walk/b.mp4"));
                              },
                              true},
                      UriCase{"OtherHost",
                              [] {
                                  // Any other host is refused, although the path is good.
                                  return QStringLiteral("file://otherhost") +
                                         clipPath(QStringLiteral("walk/b.mp4"));
                              },
                              false},
                      UriCase{"MissingFile",
                              [] {
                                  // A well-formed local URI whose file does not exist.
                                  return QUrl::fromLocalFile(
                                             clipPath(QStringLiteral("no-such-clip.mp4")))
                                      .toString();
                              },
                              false}),
    caseName);

// A command sent right behind an open is meant for the file that opens: it must take effect
// once that file plays, not be answered with success and dropped while the file starts.
struct RightAfterOpenCase {
    const char* name;
    // The Player method sent right behind OpenUri.
    const char* method;
    QVariantList (*args)();
    const char* status;  // PlaybackStatus once the file plays
    const char* colour;  // steps.mp4 is red, green, blue and white for 5 s each
    // The check waits until the position reaches this value; 0 accepts any position.
    qint64 fromPosition; // µs the position is at least
};

using RightAfterOpenTest = CaseTest<MprisTest, RightAfterOpenCase>;

TEST_P(RightAfterOpenTest, TakesEffectOnceTheFilePlays) {
    const RightAfterOpenCase& c = GetParam();
    ASSERT_TRUE(startOnBus({}));
    const QString uri = QUrl::fromLocalFile(clipPath(QStringLiteral("steps/steps.mp4"))).toString();
    // Both on the test's own connection, one right behind the other: they reach the player
    // in this order, with nothing in between.
    QDBusConnection connection = bus.connection();
    // The message is built by hand and sent with asyncCall, so both calls are in flight before
    // either answer comes back; each times out after 5000 ms.
    const auto method = [&](const QString& name, const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/mpris/MediaPlayer2"), playerInterface, name);
        message.setArguments(args);
        return connection.asyncCall(message, 5000);
    };
    QDBusPendingCall open = method(QStringLiteral("OpenUri"), {uri});
    QDBusPendingCall command = method(QString::fromLatin1(c.method), c.args());
    // Both calls are sent before either is awaited.
    open.waitForFinished();
    command.waitForFinished();
    ASSERT_FALSE(open.isError()) << open.error().message().toStdString();
    ASSERT_FALSE(command.isError()) << command.error().message().toStdString();

    EXPECT_TRUE(
        waitForProperty(QStringLiteral("PlaybackStatus"), QString::fromLatin1(c.status), 4000));
    if (c.colour != nullptr) { // a file paused as it starts may show no picture yet
        EXPECT_TRUE(player->waitForColour(QString::fromLatin1(c.colour), 4000));
    }
    // The picture can be at the new place a moment before the engine's clock is.
    EXPECT_TRUE(
        waitFor([&] { return property(QStringLiteral("Position")).toLongLong() >= c.fromPosition; },
                4000, 50))
        << "position " << property(QStringLiteral("Position")).toLongLong();
    // The status must then stay the same for 1 s.
    EXPECT_TRUE(holdsFor(
        [&] { return property(QStringLiteral("PlaybackStatus")) == QString::fromLatin1(c.status); },
        1000))
        << "and stays so";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// Pause and PlayPause both leave the starting file paused. Play keeps it playing on red. Seek by 5
// s lands on green, and SetPosition to 10 s on the first track lands on blue (10 to 15 s).
INSTANTIATE_TEST_SUITE_P(
    , RightAfterOpenTest,
    ::testing::Values(
        RightAfterOpenCase{"Pause", "Pause", [] { return QVariantList{}; }, "Paused", nullptr, 0},
        RightAfterOpenCase{"PlayPause", "PlayPause", [] { return QVariantList{}; }, "Paused",
                           nullptr, 0},
        RightAfterOpenCase{"Play", "Play", [] { return QVariantList{}; }, "Playing", "red", 0},
        RightAfterOpenCase{"Seek", "Seek", [] { return QVariantList{qlonglong(5'000'000)}; },
                           "Playing", "green", 5'000'000},
        RightAfterOpenCase{"SetPosition", "SetPosition",
                           [] {
                               // The first file a player opens is its first track.
                               return QVariantList{
                                   QVariant::fromValue(QDBusObjectPath(
                                       QStringLiteral("/com/example/ostrela/corvilo/Track/1"))),
                                   qlonglong(10'000'000)};
                           },
                           "Playing", "blue", 10'000'000}),
    caseName);

TEST_F(MprisTest, QuitClosesAsTheWindowDoes) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), playing, 3000));
    bool ok = false;
    // Quit belongs to the root org.mpris.MediaPlayer2 interface, not to Player.
    bus.call(service, QStringLiteral("org.mpris.MediaPlayer2.Quit"), {}, &ok);
    ASSERT_TRUE(ok);
    // The process must exit within 5 s, and then its name must leave the bus.
    EXPECT_TRUE(waitFor([&] { return !player->running(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return !bus.names().contains(service); }, 2000));
}

TEST_F(MprisTest, ASecondCopyTakesAnInstanceName) {
    ASSERT_TRUE(startOnBus({}));
    // Started with no file and not through startOnBus, since this copy cannot take the main name.
    Player second({});
    ASSERT_TRUE(second.start());
    // E.g. pid 4321 gives "org.mpris.MediaPlayer2.corvilo.instance4321".
    const QString instance = service + QStringLiteral(".instance%1").arg(second.pid());
    EXPECT_TRUE(waitFor([&] { return bus.names().contains(instance); }, 3000));
    bool ok = false;
    // Ping succeeds only if something owns the instance name and answers.
    bus.call(instance, QStringLiteral("org.freedesktop.DBus.Peer.Ping"), {}, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(bus.names().contains(service)) << "the first copy keeps its name";
}

// --- the screen saver --------------------------------------------------------------------

struct LetGoCase {
    const char* name;
    // Clip path passed to clipPath when starting the player.
    const char* clip;
    // What ends the playing; true when it was done.
    bool (*act)(MprisTest& test, Player& player);
};

// act receives a MprisTest&, where call is protected, so the Stop case casts back to this class to
// reach callStop.
class ScreenSaverTest : public CaseTest<MprisTest, LetGoCase> {
public:
    bool callStop() { return call(QStringLiteral("Stop")); }
};

TEST_P(ScreenSaverTest, HeldWhileVideoPlaysAndLetGoAfter) {
    ASSERT_TRUE(startOnBus({{clipPath(QString::fromLatin1(GetParam().clip))}}));
    // Exactly one inhibition must be held once video plays.
    ASSERT_TRUE(waitFor([&] { return screenSaver.held() == 1; }, 3000))
        << "no inhibition while video plays";
    // The count must stay at one for 500 ms, so a repeated inhibit would show.
    EXPECT_TRUE(holdsFor([&] { return screenSaver.inhibitCalls() == 1; }, 500))
        << "one inhibition, asked for once";

    // A false result from act aborts before the release is checked.
    ASSERT_TRUE(GetParam().act(*this, *player));
    // Whatever ends playback, the hold is let go within 5 s, through one inhibit and one matching
    // uninhibit.
    EXPECT_TRUE(waitFor([&] { return screenSaver.held() == 0; }, 5000));
    EXPECT_EQ(screenSaver.inhibitCalls(), 1);
    EXPECT_EQ(screenSaver.unInhibitCalls(), 1);
}

// The EndOfTheLastFile case does nothing itself; the release comes when c.mp4 ends.
INSTANTIATE_TEST_SUITE_P(
    , ScreenSaverTest,
    ::testing::Values(
        LetGoCase{"Pause", "long.mp4",
                  [](MprisTest&, Player& p) { return p.keys(QStringLiteral("space")); }},
        LetGoCase{
            "Stop", "long.mp4",
            [](MprisTest& t, Player&) { return static_cast<ScreenSaverTest&>(t).callStop(); }},
        // c.mp4 is the folder's last file: after it playback stays stopped.
        LetGoCase{"EndOfTheLastFile", "folder/c.mp4", [](MprisTest&, Player&) { return true; }},
        LetGoCase{"Close", "long.mp4",
                  [](MprisTest&, Player& p) { return p.closeAndWait() == 0; }}),
    caseName);

// The player alone keeps the screen saver off: the engine's own inhibitors, loaded anew for
// every file, would each connect to the session bus as well (and leak with every file).
TEST_F(MprisTest, ThePlayerIsTheOnlyOneOfItsProcessOnTheBus) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("walk/a.mp4"))}}));
    ASSERT_TRUE(waitFor([&] { return screenSaver.held() == 1; }, 3000));
    QDBusConnectionInterface* daemon = bus.connection().interface();
    // Counts the unique names (starting with ':') whose owning process id equals the player's pid.
    const auto connectionsOfPlayer = [&] {
        int count = 0;
        for (const QString& name : bus.names())
            if (name.startsWith(u':') && daemon->servicePid(name).value() == uint(player->pid()))
                ++count;
        return count;
    };
    // Runs on a.mp4 and then b.mp4, so each pass checks a newly loaded file.
    for (const char* title : {"Corvilo - a.mp4", "Corvilo - b.mp4"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(player->waitForTitle(QString::fromLatin1(title), 3000));
        ASSERT_TRUE(waitUntilUnderway());
        // Exactly one connection must hold for 1 s once the file is under way.
        EXPECT_TRUE(holdsFor([&] { return connectionsOfPlayer() == 1; }, 1000))
            << connectionsOfPlayer() << " connections";
        ASSERT_TRUE(call(QStringLiteral("Next")));
    }
    // After two files and two Next calls, the screen saver was still only asked once.
    EXPECT_EQ(screenSaver.inhibitCalls(), 1);
    EXPECT_EQ(player->closeAndWait(), 0);
}

// sound/sound.mp4 is 20 s of sound alone in its folder: no clip with a picture can follow it
// while the check watches.
TEST_F(MprisTest, SoundAloneDoesNotHoldTheScreenSaver) {
    ASSERT_TRUE(startOnBus({{clipPath(QStringLiteral("sound/sound.mp4"))}}));
    ASSERT_TRUE(waitForProperty(QStringLiteral("PlaybackStatus"), playing, 3000));
    // No inhibit call may come within 1.2 s of sound-only playback; on failure the callers are
    // listed.
    EXPECT_TRUE(holdsFor([&] { return screenSaver.inhibitCalls() == 0; }, 1200))
        << screenSaver.callers().join(u',').toStdString();
}

} // namespace
} // namespace e2e
