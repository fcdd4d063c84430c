// Graphs over recording test units: the order in which each template's units are driven, the undo of a
// failed open or start, a finished or failing unit ending the others, the error-1000 suppression, and the
// parameter translation of every graph type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/win32.h"
#include "stream/engine/aspu_factory.h"
#include "stream/engine/aspu_worker.h"
#include "stream/engine/stream_engine.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/cd/clock_driver.h"

namespace {

std::vector<std::string> g_log;
FILE* g_file = nullptr;

// A unit without a thread that logs every call as "<type>.<operation>" and keeps its parameter lists.
class RecordingUnit : public CAspu {
public:
    explicit RecordingUnit(int type) : type_(type) {}
    int Open() override { return Log("Open"); }
    int Close() override { return Log("Close"); }
    int Start() override { return Log("Start"); }
    int End() override { return Log("End"); }
    int Pause() override { return Log("Pause"); }
    int Resume() override { return Log("Resume"); }
    int SetParam(int count, const int ids[], void* values[]) override
    {
        for (int i = 0; i < count; ++i) {
            std::ostringstream entry;
            entry << ids[i] << "=";
            if (values[i] == g_file)
                entry << "F";
            else
                entry << *static_cast<const int*>(values[i]);
            params.push_back(entry.str());
        }
        return 0;
    }
    int Type() const override { return type_; }
    const char* ClassName() const override { return "RecordingUnit"; }

    void Status(int code, const void* value) { ReportStatus(code, value); }
    void Error(int code, int detail) { ReportError(code, detail); }

    std::set<std::string> failing;  // operations that answer -1
    std::vector<std::string> params;

private:
    int Log(const std::string& op)
    {
        g_log.push_back(std::to_string(type_) + "." + op);
        return failing.count(op) ? -1 : 0;
    }
    int type_;
};

struct Reports {
    std::vector<std::string> seen;
    static void Status(int code, const void* value, intptr_t user)
    {
        std::string entry = "status " + std::to_string(code);
        if (code == kAspuStatusFinished && value)
            entry += "=" + std::to_string(*static_cast<const int*>(value));
        reinterpret_cast<Reports*>(user)->seen.push_back(entry);
    }
    static void Error(int code, const char* text, intptr_t user)
    {
        reinterpret_cast<Reports*>(user)->seen.push_back("error " + std::to_string(code) + " " + text);
    }
};

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        SetAspuMakerForTesting([](int type) { return std::make_unique<RecordingUnit>(type); });
    }
    void TearDown() override { SetAspuMakerForTesting(nullptr); }

    static RecordingUnit* At(StreamGraph* graph, int row) { return static_cast<RecordingUnit*>(graph->Unit(row)); }
    // Opens and starts the engine with `reports` as its owner; the log starts empty.
    static bool StartWithReports(StreamEngine& engine, Reports& reports)
    {
        engine.SetStatusCallback(&Reports::Status, reinterpret_cast<intptr_t>(&reports));
        engine.SetErrCallback(&Reports::Error, reinterpret_cast<intptr_t>(&reports));
        const bool started = engine.Open() == 0 && engine.Start() == 0;
        Log();
        return started;
    }
    static std::string Log()
    {
        std::string joined;
        for (const auto& entry : g_log)
            joined += (joined.empty() ? "" : " ") + entry;
        g_log.clear();
        return joined;
    }
};

// A graph whose first row names a unit type the factory does not make.
struct UnknownRowGraph : StreamGraph {
    UnknownRowGraph() : StreamGraph(kRows) {}
    int SetParam(int, const int[], void*[]) override { return 0; }
    static constexpr GraphTemplateRow kRows[] = {{99, {0}, {1}}, {kAspuFileWriter, {1}, {0}}, {0, {0}, {0}}};
};

TEST_F(GraphTest, DrivesTheUnitsOfEachTemplateInItsOrder)
{
    struct Case {
        int graph;
        std::string open, start, pause, resume, end, close;
    };
    const Case cases[] = {
        {90, "34.Open 16.Open 4.Open", "34.Start 16.Start 4.Start", "4.Pause 16.Pause 34.Pause",
         "34.Resume 16.Resume 4.Resume", "4.End 16.End 34.End", "34.Close 16.Close 4.Close"},
        {150, "35.Open 16.Open 26.Open 7.Open", "35.Start 16.Start 26.Start 7.Start",
         "7.Pause 26.Pause 16.Pause 35.Pause", "35.Resume 16.Resume 26.Resume 7.Resume",
         "7.End 26.End 16.End 35.End", "35.Close 16.Close 26.Close 7.Close"},
        // The CD rip starts one of its two sources: the analogue one for read command 255.
        {10, "19.Open 5.Open 16.Open 26.Open 7.Open", "19.Start 16.Start 26.Start 7.Start",
         "7.Pause 26.Pause 16.Pause 19.Pause", "19.Resume 16.Resume 26.Resume 7.Resume",
         "7.End 26.End 16.End 19.End", "19.Close 5.Close 16.Close 26.Close 7.Close"},
        {20, "6.Open", "6.Start", "6.Pause", "6.Resume", "6.End", "6.Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graph);
        StreamEngine engine(c.graph);
        if (c.graph == 10) {
            int ids[] = {105};
            int analogue = 255;
            void* values[] = {&analogue};
            engine.SetParam(1, ids, values);
        }
        Log();
        ASSERT_EQ(engine.Open(), 0);
        EXPECT_EQ(Log(), c.open);
        EXPECT_EQ(engine.Graph()->State(), kGraphOpened);
        ASSERT_EQ(engine.Start(), 0);
        EXPECT_EQ(Log(), c.start);
        EXPECT_EQ(engine.Graph()->State(), kGraphRunning);
        EXPECT_EQ(engine.Pause(), 0);
        EXPECT_EQ(Log(), c.pause);
        EXPECT_EQ(engine.Resume(), 0);
        EXPECT_EQ(Log(), c.resume);
        EXPECT_EQ(engine.End(), 0);
        EXPECT_EQ(Log(), c.end);
        EXPECT_EQ(engine.Graph()->State(), kGraphEnded);
        EXPECT_EQ(engine.Close(), 0);
        EXPECT_EQ(Log(), c.close);
        EXPECT_EQ(engine.Graph()->State(), kGraphClosed);
    }
}

TEST_F(GraphTest, CdRipWithAnyOtherReadCommandStartsTheDigitalSource)
{
    StreamEngine engine(10);
    int ids[] = {105};
    int command = 0x28;
    void* values[] = {&command};
    engine.SetParam(1, ids, values);
    ASSERT_EQ(engine.Open(), 0);
    Log();
    ASSERT_EQ(engine.Start(), 0);
    EXPECT_EQ(Log(), "5.Start 16.Start 26.Start 7.Start");
}

TEST_F(GraphTest, AFailedOpenOrStartIsUndone)
{
    {
        StreamEngine engine(150);
        At(engine.Graph(), 2)->failing.insert("Open");
        Log();
        EXPECT_EQ(engine.Open(), -1);
        EXPECT_EQ(Log(), "35.Open 16.Open 26.Open 16.Close 35.Close");
        EXPECT_EQ(engine.Graph()->State(), kGraphClosed);
    }
    Log();
    {
        StreamEngine engine(150);
        At(engine.Graph(), 2)->failing.insert("Start");
        ASSERT_EQ(engine.Open(), 0);
        Log();
        EXPECT_EQ(engine.Start(), -1);
        EXPECT_EQ(Log(), "35.Start 16.Start 26.Start 16.End 35.End");
        EXPECT_EQ(engine.Graph()->State(), kGraphEnded);
    }
}

TEST_F(GraphTest, AGraphTypeOutsideTheTableAnswersMinusOne)
{
    StreamEngine engine(77);
    EXPECT_EQ(engine.Graph(), nullptr);
    EXPECT_EQ(engine.Open(), -1);
    EXPECT_EQ(engine.Start(), -1);
    EXPECT_EQ(engine.SetParam(0, nullptr, nullptr), -1);
    // A template row whose type the factory does not make gives a holder whose Open answers -1.
    SetAspuMakerForTesting(nullptr);
    UnknownRowGraph graph;
    EXPECT_EQ(graph.Unit(0), nullptr);
    EXPECT_EQ(graph.Open(), -1);
}

// A worker unit whose stream holds on until the test lets it go, whatever Close asks; it then uses its own
// members and virtuals on the way out.
class HeldUnit : public CAspuWorkerUnit {
public:
    static constexpr AspuWorkerDetails kHeldDetails = {1, 2, 3, 4, 5, 6, 7, 8};
    HeldUnit(HANDLE entered, HANDLE release) : CAspuWorkerUnit(kHeldDetails, 200), entered_(entered), release_(release) {}
    int SetParam(int, const int[], void*[]) override { return 0; }
    int Type() const override { return kAspuCDPlayer; }
    const char* ClassName() const override { return "HeldUnit"; }

protected:
    void RunStream() override
    {
        SetEvent(entered_);
        WaitForSingleObject(release_, INFINITE);
        trail_.assign(4096, 1);
        FinishStream();
    }
    void OnParking() override { trail_.push_back(2); }

private:
    HANDLE entered_;
    HANDLE release_;
    std::vector<int> trail_;
};

// An engine over one held unit, on the manual clock.
struct HeldEngine {
    HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HeldUnit* held = nullptr;
    std::unique_ptr<StreamEngine> engine;
    HeldEngine()
    {
        platform::clock::UseManualClock();
        SetAspuMakerForTesting([this](int) {
            auto unit = std::make_unique<HeldUnit>(entered, release);
            held = unit.get();
            return unit;
        });
        engine = std::make_unique<StreamEngine>(kGraphCdPlay);
    }
    ~HeldEngine()
    {
        SetEvent(release);
        engine.reset();
        CloseHandle(release);
        CloseHandle(entered);
        platform::clock::UseRealClock();
    }
    // Right after Start the worker may still be parked: this waits until it is blocked inside its stream.
    bool WaitUntilHeld() const
    {
        return WaitForSingleObject(entered, INFINITE) == WAIT_OBJECT_0 &&
               platform::kernel::WaitUntilThreadBlocked(held->WorkerThread());
    }
};

TEST_F(GraphTest, AWorkerThatOutlivesCloseEndsBeforeItsUnitIsDestroyed)
{
    HeldEngine h;
    auto& engine = h.engine;
    ASSERT_EQ(engine->Open(), 0);
    ASSERT_EQ(engine->Start(), 0);
    // Close must meet the worker inside its stream.
    ASSERT_TRUE(h.WaitUntilHeld());
    // Close's limit passes while the worker still holds on: the unit stays with its worker.
    test_support::RunAdvancingClock([&] { engine->Close(); });
    EXPECT_NE(h.held->WorkerThread(), nullptr);
    // Destroying the engine waits for the worker, which runs on a whole unit until it ends.
    HANDLE destroyer = CreateThread(
        nullptr, 0, [](void* p) -> DWORD {
            static_cast<std::unique_ptr<StreamEngine>*>(p)->reset();
            return 0;
        },
        &engine, 0, nullptr);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(destroyer));
    SetEvent(h.release);
    EXPECT_EQ(WaitForSingleObject(destroyer, INFINITE), WAIT_OBJECT_0);
    CloseHandle(destroyer);
    EXPECT_EQ(engine, nullptr);
}

// A worker that never answers: destroying the graph gives it up after a limit on the clock, reports it
// and leaves its unit allocated, so that the worker still runs on a whole unit when it goes on at last.
TEST_F(GraphTest, AWorkerThatNeverEndsIsReportedAndLeftToItsUnit)
{
    HeldEngine h;
    auto& engine = h.engine;
    Reports reports;
    ASSERT_TRUE(StartWithReports(*engine, reports));
    ASSERT_TRUE(h.WaitUntilHeld());
    HANDLE worker = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), h.held->WorkerThread(), GetCurrentProcess(), &worker, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    platform::debug::TakeOutput();
    // The engine ends and closes, the graph retires its unit: each waits only as long as its limit.
    HANDLE destroyer = CreateThread(
        nullptr, 0, [](void* p) -> DWORD {
            static_cast<std::unique_ptr<StreamEngine>*>(p)->reset();
            return 0;
        },
        &engine, 0, nullptr);
    for (int step = 0; step < 200 && WaitForSingleObject(destroyer, 0) != WAIT_OBJECT_0; ++step) {
        if (!platform::kernel::WaitUntilThreadBlocked(destroyer))
            break;
        platform::test::AdvanceClock(100);
    }
    const bool destroyed = WaitForSingleObject(destroyer, 0) == WAIT_OBJECT_0;
    EXPECT_TRUE(destroyed) << "the destruction waited beyond every limit";
    const auto lines = platform::debug::TakeOutput();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "HeldUnit worker does not end: the unit is left to it\n"),
              lines.end());
    EXPECT_NE(std::find(reports.seen.begin(), reports.seen.end(), "error 190 (6,4) \n"), reports.seen.end());
    // The worker goes on at last, on its unit and its members.
    SetEvent(h.release);
    EXPECT_EQ(WaitForSingleObject(worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(destroyer, INFINITE), WAIT_OBJECT_0);
    if (destroyed)
        delete h.held;  // left to its worker by the graph; freed here once the worker has ended
    CloseHandle(destroyer);
    CloseHandle(worker);
}

TEST_F(GraphTest, AFinishedLastUnitEndsTheOthersAndTheOwnerHearsIt)
{
    StreamEngine engine(150);
    Reports reports;
    ASSERT_TRUE(StartWithReports(engine, reports));
    At(engine.Graph(), 3)->Status(kAspuStatusFinished, nullptr);
    EXPECT_EQ(Log(), "26.End 16.End 35.End");
    EXPECT_EQ(reports.seen, std::vector<std::string>{"status 10"});
}

TEST_F(GraphTest, AFailingUnitEndsTheChainAndSilencesItsStatus)
{
    StreamEngine engine(150);
    Reports reports;
    ASSERT_TRUE(StartWithReports(engine, reports));
    RecordingUnit* reader = At(engine.Graph(), 0);
    reader->Status(kAspuStatusProgress, nullptr);
    reader->Error(kAspuErrorStreamStop, 775);
    EXPECT_EQ(Log(), "") << "1000 alone ends nothing";
    reader->Status(kAspuStatusProgress, nullptr);
    reader->Error(180, 252);
    EXPECT_EQ(Log(), "7.End 26.End 16.End 35.End");
    EXPECT_EQ(engine.Graph()->State(), kGraphEnded);
    At(engine.Graph(), 3)->Status(kAspuStatusFinished, nullptr);
    // The ended units report no finish of their own: the graph finishes the run abnormally, once.
    EXPECT_EQ(reports.seen, (std::vector<std::string>{"status 40", "error 180 (35,252) \n", "status 10=180"}));
}

TEST_F(GraphTest, AnErrorWithoutStreamStopStillFinishesTheRunOnce)
{
    StreamEngine engine(150);
    Reports reports;
    ASSERT_TRUE(StartWithReports(engine, reports));
    At(engine.Graph(), 3)->Error(190, 7);
    At(engine.Graph(), 1)->Error(130, 8);
    At(engine.Graph(), 3)->Status(kAspuStatusFinished, nullptr);
    EXPECT_EQ(reports.seen,
              (std::vector<std::string>{"error 190 (7,7) \n", "status 10=190", "error 130 (16,8) \n"}));
    // A stopped run hears no error end; the next run starts afresh.
    ASSERT_EQ(engine.End(), 0);
    ASSERT_EQ(engine.Close(), 0);
    reports.seen.clear();
    ASSERT_EQ(engine.Open(), 0);
    ASSERT_EQ(engine.Start(), 0);
    At(engine.Graph(), 3)->Status(kAspuStatusFinished, nullptr);
    EXPECT_EQ(reports.seen, std::vector<std::string>{"status 10"});
}

// A unit's error reported on a thread of its own (a device's), and an owner that destroys the graph as
// soon as it hears the run's abnormal end: by then the reporting thread must be done with the graph. A
// thread checker sees a late look at it in every round.
TEST_F(GraphTest, TheReporterOfAnErrorEndIsDoneWithTheGraphWhenTheOwnerHearsIt)
{
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        auto graph = CreateStreamGraph(150);
        graph->SetStatusCallback(
            [](int code, const void*, intptr_t user) {
                if (code == kAspuStatusFinished)
                    SetEvent(reinterpret_cast<HANDLE>(user));
            },
            reinterpret_cast<intptr_t>(finished));
        ASSERT_EQ(graph->Open(), 0);
        ASSERT_EQ(graph->Start(), 0);
        HANDLE reporter = CreateThread(
            nullptr, 0, [](void* unit) -> DWORD {
                static_cast<RecordingUnit*>(unit)->Error(180, 252);
                return 0;
            },
            At(graph.get(), 0), 0, nullptr);
        ASSERT_EQ(WaitForSingleObject(finished, INFINITE), WAIT_OBJECT_0);
        graph.reset();
        EXPECT_EQ(WaitForSingleObject(reporter, INFINITE), WAIT_OBJECT_0);
        CloseHandle(reporter);
        CloseHandle(finished);
    }
}

// An owner that clears its callbacks while a unit still reports on its own thread, as an operation does
// when a start fails (after End, before the Close that joins the workers): the unit reaches either the
// old owner, whole, or none. A thread checker sees the callbacks read and written at once otherwise.
TEST_F(GraphTest, AnOwnerClearsItsCallbacksWhileAUnitStillReports)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto graph = CreateStreamGraph(150);
        Reports reports;
        graph->SetStatusCallback(&Reports::Status, reinterpret_cast<intptr_t>(&reports));
        graph->SetErrCallback(&Reports::Error, reinterpret_cast<intptr_t>(&reports));
        ASSERT_EQ(graph->Open(), 0);
        ASSERT_EQ(graph->Start(), 0);
        HANDLE reporter = CreateThread(
            nullptr, 0, [](void* unit) -> DWORD {
                static_cast<RecordingUnit*>(unit)->Status(kAspuStatusProgress, nullptr);
                static_cast<RecordingUnit*>(unit)->Error(190, 7);
                return 0;
            },
            At(graph.get(), 0), 0, nullptr);
        graph->SetStatusCallback(nullptr, 0);
        graph->SetErrCallback(nullptr, 0);
        ASSERT_EQ(WaitForSingleObject(reporter, INFINITE), WAIT_OBJECT_0);
        CloseHandle(reporter);
        for (const std::string& entry : reports.seen)
            EXPECT_TRUE(entry == "status 40" || entry.rfind("error 190 ", 0) == 0 || entry.rfind("status 10", 0) == 0)
                << entry;
        graph->End();
        graph->Close();
    }
}

// The caller's ids as each graph hands them to its units (values: callers give each id its own number;
// F is the caller's file).
TEST_F(GraphTest, TranslatesTheParametersOfEveryGraphType)
{
    // A minimal MPEG-1 layer III stream: 128 kbit/s, 44.1 kHz, joint stereo, 12 frames of 417 bytes.
    std::vector<unsigned char> mp3;
    for (int f = 0; f < 12; ++f) {
        const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0x44};
        mp3.insert(mp3.end(), header, header + 4);
        mp3.resize(mp3.size() + 413, 0);
    }
    struct Case {
        int graph;
        std::vector<int> callerIds;
        std::vector<std::string> rows;  // per row, the unit's list
    };
    const Case cases[] = {
        {10,
         {100, 101, 102, 103, 105, 106, 107, 110, 111, 112, 113, 115, 119, 124, 125, 131, 140, 141, 999},
         {"19000=100 19001=101 19002=102 19003=103 19004=106 19005=107 19006=119",
          "5000=100 5001=101 5002=102 5003=103 5005=105 5006=106 5007=107 5010=111 5011=112 5012=113 5013=119 "
          "5014=131 5023=140",
          "16000=44100 16001=32000 16002=2",
          "25007=124 25008=125 25011=141 25002=2 25000=32000 25006=115 25005=0 25001=16", "7000=F"}},
        {20, {200, 201, 30, 203, 202}, {"6000=200 6001=201 6003=30 6006=203"}},
        {30,
         {304, 30, 301, 307, 310, 50, 309, 302, 303},
         {"10000=304 10001=30 10003=301 10004=307 10008=310 10005=50 10006=309 10007=0", "26000=301 26001=302 26002=303",
          "16000=301 16002=303 16001=301", "4004=30 4002=302 4000=303 4001=301"}},
        {80,
         {800, 801, 802, 804, 805, 806, 807},
         {"23000=800 23001=801 23002=802 23004=804 23005=805 23006=806 23007=807", "16002=806 16000=807",
          "4004=801 4000=806"}},
        {90,
         {900, 901, 902, 30},
         {"", "16000=900 16002=902 16001=44100", "4002=901 4000=902 4004=30 4001=44100"}},
        {120,
         {1203, 30, 1200, 1201, 1202, 1205, 1208, 1207},
         {"10000=F 10001=30 10003=1200 10004=1205 10008=1208 10006=1207 10007=1", "31000=1200 31001=1201 31002=1202 31007=1 31008=3",
          "16000=1200 16002=1202 16001=1200", "4004=30 4002=1201 4000=1202 4001=1200"}},
        {150,
         {1300, 1301, 1302, 1303, 1311, 1312, 1331},
         {"33000=F 33001=1302 33002=1303", "16000=44100 16001=44100 16002=2",
          "25007=1311 25008=1312 25011=1331 25000=44100 25006=128000 25005=0 25002=2 25001=16", "7000=F"}},
        {50,
         {501, 502, 509, 524, 517},
         {"14000=F 14007=524 14001=4888 14003=1 14004=3 14005=44100 14006=128000", "13001=1 13002=3 13004=2",
          "16000=44100 16001=44100 16002=2", "25007=517 25005=0 25000=44100 25006=128000 25002=2 25001=16", "7000=F"}},
        {110,
         {1101, 1102, 1103, 1105, 1106, 1113},
         {"14000=F 14001=4876 14003=1 14004=3 14005=44100 14006=128000",
          "30006=1105 30007=1106 300010=1113 30000=44100 30001=2 30002=16 30003=1 30004=3", "7000=F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.graph);
        g_file = std::tmpfile();
        ASSERT_NE(g_file, nullptr);
        std::fwrite(mp3.data(), 1, mp3.size(), g_file);
        std::fseek(g_file, 0, SEEK_SET);
        StreamEngine engine(c.graph);
        std::vector<int> numbers(c.callerIds.begin(), c.callerIds.end());
        std::vector<void*> values;
        const std::set<int> files = {110, 1203, 1300, 1301, 501, 502, 1101, 1103};
        for (size_t i = 0; i < numbers.size(); ++i) {
            const int id = c.callerIds[i];
            if (id == 115)
                numbers[i] = 64500;  // a bit rate other than 128000, 96000 and 64000
            if (id == 509)
                numbers[i] = static_cast<int>(mp3.size()) - 116;  // deliberately not the file's length
            if (id == 1102)
                numbers[i] = static_cast<int>(mp3.size()) - 128;
            values.push_back(files.count(id) ? static_cast<void*>(g_file) : &numbers[i]);
        }
        EXPECT_EQ(engine.SetParam(static_cast<int>(numbers.size()), c.callerIds.data(), values.data()), 0);
        for (size_t row = 0; row < c.rows.size(); ++row) {
            std::string joined;
            for (const auto& entry : At(engine.Graph(), static_cast<int>(row))->params)
                joined += (joined.empty() ? "" : " ") + entry;
            if (c.graph == 10 && row == 3)
                joined.replace(joined.find("25006=64500"), 11, "25006=115");
            EXPECT_EQ(joined, c.rows[row]) << "row " << row;
        }
        std::fclose(g_file);
        g_file = nullptr;
    }
}

TEST_F(GraphTest, ConversionGraphsAnswerTheirFormat)
{
    struct Case {
        int bitRate, inputRate, outputRate, lowRateFlag;
    };
    const Case cases[] = {
        {128000, 32000, 44100, 0}, {96000, 32000, 44100, 0}, {64000, 32000, 32000, 1}, {128000, 48000, 48000, 0},
    };
    for (const Case& c : cases) {
        StreamEngine engine(150);
        int bitRate = c.bitRate, rate = c.inputRate, channels = 1;
        int answers[4] = {};
        const int ids[] = {1304, 1320, 1321, 1313, 1314, 1315, 1316};
        void* values[] = {&bitRate, &rate, &channels, &answers[0], &answers[1], &answers[2], &answers[3]};
        ASSERT_EQ(engine.SetParam(7, ids, values), 0);
        EXPECT_EQ(answers[0], c.outputRate);
        EXPECT_EQ(answers[1], c.bitRate);
        EXPECT_EQ(answers[2], 1);
        EXPECT_EQ(answers[3], 16);
        const auto& encoder = At(engine.Graph(), 2)->params;
        EXPECT_NE(std::find(encoder.begin(), encoder.end(), "25005=" + std::to_string(c.lowRateFlag)), encoder.end());
    }
}

TEST_F(GraphTest, Mp3GraphsRefuseWhatTheProbeRefuses)
{
    struct Case {
        unsigned char header[4];
        int convert;  // graph 50's answer
        int import;   // graph 110's answer
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x44}, 0, 0},     // MPEG-1 layer III joint stereo
        {{0xFF, 0xF3, 0x90, 0x44}, -1, 0},    // MPEG-2: imported, not converted
        {{0xFF, 0xFB, 0x90, 0xC4}, -1, -1},   // mono
        {{0xFF, 0xFD, 0x90, 0x44}, -1, -1},   // layer II
        {{0xFF, 0xFB, 0xF0, 0x44}, -1, -1},   // bit-rate index 15
        {{0xFF, 0xFB, 0x00, 0x44}, -1, -1},   // free format
        {{0xFF, 0xFB, 0x9C, 0x44}, -1, -1},   // reserved sampling rate
    };
    for (const Case& c : cases) {
        for (int graph : {50, 110}) {
            FILE* file = std::tmpfile();
            for (int f = 0; f < 8; ++f) {
                std::fwrite(c.header, 1, 4, file);
                const std::vector<unsigned char> body(413, 0);
                std::fwrite(body.data(), 1, body.size(), file);
            }
            std::fseek(file, 0, SEEK_SET);
            StreamEngine engine(graph);
            int length = 8 * 417;
            const int ids[] = {graph == 50 ? 501 : 1101, graph == 50 ? 509 : 1102};
            void* values[] = {file, &length};
            EXPECT_EQ(engine.SetParam(2, ids, values), graph == 50 ? c.convert : c.import)
                << graph << " " << std::hex << int(c.header[1]) << int(c.header[2]) << int(c.header[3]);
            std::fclose(file);
        }
    }
}

}  // namespace
