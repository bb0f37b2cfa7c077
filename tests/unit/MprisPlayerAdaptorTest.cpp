#include "NamedCases.h"
#include "PlayerFixture.h"

#include "app/MprisPlayerAdaptor.h"
#include "app/MprisService.h"
#include "platform/AppGlobals.h"
#include "playback/PlayLogic.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namedcases::PrintTo;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr qlonglong longest = std::numeric_limits<qlonglong>::max();
constexpr qlonglong shortest = std::numeric_limits<qlonglong>::min();
// The file that plays is 20 s long.
constexpr std::int64_t lengthMs = 20'000;
constexpr qlonglong endUs = lengthMs * 1000;

// A call of the Player interface, with the id of the current file at hand.
using BusCall = void (*)(MprisPlayerAdaptor& player, const QDBusObjectPath& track);

struct BusCase {
    const char* name;
    bool starting; // sent while the file starts, which then plays
    BusCall call;
    std::vector<std::string> moves; // the engine's seeks and opens, file names alone
    int volume;                     // the player's volume afterwards, from 50
};

// The adaptor's calls as the bus delivers them, over the whole player with fake engines:
// a.mp4 plays, b.mp4 is next in the folder.
class MprisPlayerAdaptorTest : public PlayerFixture, public ::testing::WithParamInterface<BusCase> {
protected:
    // Without a bus connection: nothing goes on a bus, the calls run all the same.
    MprisService service{QDBusConnection(QStringLiteral("no bus"))};
    MprisPlayerAdaptor* player = new MprisPlayerAdaptor(&service);
};

// What the engine was told that moves in or between files.
std::vector<std::string> movesIn(const FakeEngine::Log& log, std::size_t from) {
    std::vector<std::string> moves;
    for (std::size_t i = from; i < log.size(); ++i) {
        const std::string& call = log[i];
        if (call.starts_with("setTime "))
            moves.push_back(call);
        else if (call.starts_with("openMedia "))
            moves.push_back(
                "openMedia " +
                QFileInfo(QString::fromStdString(call.substr(10))).fileName().toStdString());
    }
    return moves;
}

TEST_P(MprisPlayerAdaptorTest, TakesWhatTheBusAllowsAndIgnoresTheRest) {
    const BusCase& c = GetParam();
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->setVolume(50);
    // The engine says playing before it knows the file: the file starts until it has a length.
    ASSERT_EQ(engine()->state, statePlaying);
    const auto plays = [this] {
        engine()->length = lengthMs;
        engine()->time = 1000;
        playLogic->onEngineEvent(eventTimeChanged);
    };
    if (!c.starting)
        plays();
    ASSERT_EQ(playLogic->starting(), c.starting);
    const std::size_t before = log->size();

    c.call(*player, service.trackId());
    processEvents();
    if (c.starting) {
        EXPECT_TRUE(movesIn(*log, before).empty()) << "nothing moves before the file plays";
        plays();
        processEvents();
    }
    EXPECT_EQ(movesIn(*log, before), c.moves);
    EXPECT_EQ(playLogic->volume, c.volume);
}

const QDBusObjectPath staleTrack(QStringLiteral("/com/example/ostrela/corvilo/Track/0"));

INSTANTIATE_TEST_SUITE_P(
    , MprisPlayerAdaptorTest,
    ::testing::Values(
        // Not a number is no volume; infinities are as loud or as quiet as it goes.
        BusCase{"VolumeNaN", false, [](auto& p, auto&) { p.setVolume(nan); }, {}, 50},
        BusCase{"VolumeInfinity", false, [](auto& p, auto&) { p.setVolume(infinity); }, {}, 100},
        BusCase{
            "VolumeMinusInfinity", false, [](auto& p, auto&) { p.setVolume(-infinity); }, {}, 0},
        // Past the end is the next file; before the start is the start.
        BusCase{
            "SeekLongest", false, [](auto& p, auto&) { p.Seek(longest); }, {"openMedia b.mp4"}, 50},
        BusCase{"SeekShortest", false, [](auto& p, auto&) { p.Seek(shortest); }, {"setTime 0"}, 50},
        BusCase{"SeekLongestWhileStarting",
                true,
                [](auto& p, auto&) { p.Seek(longest); },
                {"openMedia b.mp4"},
                50},
        BusCase{"SetPosition",
                false,
                [](auto& p, auto& t) { p.SetPosition(t, 7'000'000); },
                {"setTime 7000"},
                50},
        BusCase{"SetPositionAtTheEnd",
                false,
                [](auto& p, auto& t) { p.SetPosition(t, endUs); },
                {"setTime 20000"},
                50},
        BusCase{
            "SetPositionNegative", false, [](auto& p, auto& t) { p.SetPosition(t, -1); }, {}, 50},
        BusCase{"SetPositionShortest",
                false,
                [](auto& p, auto& t) { p.SetPosition(t, shortest); },
                {},
                50},
        BusCase{"SetPositionStaleTrack",
                false,
                [](auto& p, auto&) { p.SetPosition(staleTrack, 7'000'000); },
                {},
                50},
        BusCase{"SetPositionPastTheEnd",
                false,
                [](auto& p, auto& t) { p.SetPosition(t, endUs + 1); },
                {},
                50},
        BusCase{"SetPositionLongest",
                false,
                [](auto& p, auto& t) { p.SetPosition(t, longest); },
                {},
                50},
        BusCase{"SetPositionWhileStarting",
                true,
                [](auto& p, auto& t) { p.SetPosition(t, 7'000'000); },
                {"setTime 7000"},
                50},
        // The file's end is known only once it plays; a position past it then is ignored
        // as it would have been had the file played already, not clamped to the end.
        BusCase{"SetPositionPastTheEndWhileStartingIsIgnored",
                true,
                [](auto& p, auto& t) { p.SetPosition(t, endUs + 1); },
                {},
                50}),
    caseName);

class MprisRateTest : public PlayerFixture {
protected:
    MprisService service{QDBusConnection(QStringLiteral("no bus"))};
    MprisPlayerAdaptor* player = new MprisPlayerAdaptor(&service);
};

// Any rate in the range is taken as given, between the steps too; anything else but 0 leaves
// the speed and plays on.
TEST_F(MprisRateTest, TheRateIsTheSpeedWithinItsRange) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    EXPECT_EQ(player->minimumRate(), 0.25);
    EXPECT_EQ(player->maximumRate(), 4.0);
    const struct {
        double given, rate;
    } rows[] = {{1.1, 1.1},  {nan, 1.1},  {-infinity, 1.1}, {infinity, 1.1},
                {4.01, 1.1}, {0.2, 1.1},  {1e-300, 1.1},    {0.25, 0.25},
                {4.0, 4.0},  {-1.0, 4.0}, {1.0, 1.0}};
    for (const auto& row : rows) {
        player->setRate(row.given);
        processEvents();
        EXPECT_EQ(player->rate(), row.rate) << row.given;
        EXPECT_EQ(engine()->playRate, row.rate) << row.given;
    }
    EXPECT_EQ(engine()->state, statePlaying);
    EXPECT_EQ(engine()->shownTexts,
              QStringList({"Speed: 1.1×", "Speed: 0.25×", "Speed: 4×", "Speed: normal"}));
}

// By the bus's rules a client should not set 0, and a player that gets it acts as though
// Pause was called: the file pauses at the speed it had.
TEST_F(MprisRateTest, RateZeroPausesAtTheSameSpeed) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = lengthMs;
    player->setRate(1.5);
    processEvents();
    for (const double zero : {0.0, -0.0}) {
        SCOPED_TRACE(zero);
        playLogic->play();
        ASSERT_EQ(engine()->state, statePlaying);
        player->setRate(zero);
        processEvents();
        EXPECT_EQ(engine()->state, statePaused);
        EXPECT_EQ(player->rate(), 1.5);
        EXPECT_EQ(engine()->playRate, 1.5);
    }
}

} // namespace
