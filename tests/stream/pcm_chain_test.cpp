// The PCM path end to end: WAV reader -> rate converter -> file writer over files, judged by an FFT of
// the output, and the converter's own arithmetic.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"
#include "stream/engine/aspu_worker.h"
#include "stream/engine/stream_graph.h"
#include "tests/support/row_graph.h"
#include "stream/units/pcm_freq_converter.h"
#include "tests/support/spectrum.h"

namespace {

// WAV reader, converter, file writer.
constexpr GraphTemplateRow kPcmFileRows[] = {
    {kAspuWaveReader, {0}, {1}}, {kAspuPcmFreqConverter, {1}, {2}}, {kAspuFileWriter, {2}, {0}}, {0, {0}, {0}}};

// Collects what a running graph reports: the status codes in order of arrival, and an event that
// ends the wait for the run. The event is manual-reset, so it stays signalled once set, even if
// the report comes before anyone waits.
struct Finish {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::mutex lock;
    std::vector<int> codes;
    ~Finish() { CloseHandle(event); }
    // The object's address arrives as the integer user value. Only the finish sets the event;
    // other codes are just recorded.
    static void Status(int code, const void*, intptr_t user)
    {
        auto* self = reinterpret_cast<Finish*>(user);
        std::lock_guard<std::mutex> guard(self->lock);
        self->codes.push_back(code);
        if (code == kAspuStatusFinished)
            SetEvent(self->event);
    }
    // An error ends the wait as well but records no code. A caller tells the two endings apart by
    // looking for kAspuStatusFinished in codes.
    static void Error(int, const char*, intptr_t user) { SetEvent(reinterpret_cast<Finish*>(user)->event); }
};

// Makes interleaved 16-bit samples, one sine per channel. Channel c is shifted by c radians, so a
// swap or mix of channels would show. 32000 Hz, two channels and 3.0 s give 96000 frames, that is
// 192000 samples. The amplitude must stay within 32767 for the narrowing to hold.
std::vector<int16_t> Tone(int rate, int channels, double seconds, double hz, double amplitude)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate + c)));
    return pcm;
}

// Runs the chain over the PCM and answers the converted PCM.
std::vector<int16_t> Convert(const std::vector<int16_t>& pcm, int inputRate, int outputRate, int channels,
                             std::vector<int>* codes = nullptr)
{
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    std::fwrite(pcm.data(), 2, pcm.size(), in);
    std::fseek(in, 0, SEEK_SET);
    int dataSize = static_cast<int>(pcm.size() * 2);
    int interval = 1000;
    // Ids and values pair up by index: 16000 takes the input rate, 16001 the output rate, 16002
    // the channel count. Numbers go in by address, the two files as the FILE pointers themselves.
    const int ids[] = {33000, 33001, 33002, 16000, 16001, 16002, 7000};
    void* values[] = {in, &dataSize, &interval, &inputRate, &outputRate, &channels, out};
    // Declared before the graph and so destroyed after it: the callbacks are given this object's
    // address, which must stay valid while the graph lives.
    Finish finish;
    std::vector<int16_t> result;
    test_support::RowGraph graph(kPcmFileRows);
    EXPECT_TRUE(graph.Run(&Finish::Status, &Finish::Error, reinterpret_cast<intptr_t>(&finish), finish.event, 7, ids,
                          values));
    std::fflush(out);
    const long bytes = std::ftell(out);
    result.resize(static_cast<size_t>(bytes) / 2);
    std::fseek(out, 0, SEEK_SET);
    EXPECT_EQ(std::fread(result.data(), 2, result.size(), out), result.size());
    std::fclose(in);
    std::fclose(out);
    if (codes)
        *codes = finish.codes;
    return result;
}

class PcmChainTest : public ::testing::Test {
protected:
    void SetUp() override { platform::clock::UseManualClock(); }
    void TearDown() override { platform::clock::UseRealClock(); }
};

TEST_F(PcmChainTest, RaisesA32kHzToneTo44100WithoutImages)
{
    constexpr double kHz = 1000.0;
    const auto input = Tone(32000, 2, 3.0, kHz, 12000);
    std::vector<int> codes;
    const auto output = Convert(input, 32000, 44100, 2, &codes);
    const size_t inputFrames = input.size() / 2;
    const size_t outputFrames = output.size() / 2;
    // 96000 frames in make 96000 * 44100 / 32000 = 132300 out. The output may run up to 64 frames
    // over, but not one short.
    EXPECT_GE(outputFrames, static_cast<size_t>(inputFrames * 44100.0 / 32000.0)) << "the stream's last samples arrive";
    EXPECT_LE(outputFrames, static_cast<size_t>(inputFrames * 44100.0 / 32000.0) + 64);

    constexpr size_t kN = 65536;
    const auto spectrum = test_support::Spectrum(output, 4096 * 2, 2, kN);
    size_t peak = 0;
    for (size_t i = 1; i < spectrum.size(); ++i)
        if (spectrum[i] > spectrum[peak])
            peak = i;
    // One bin is about 0.673 Hz wide, so 1000 Hz falls near bin 1486.1, between two bins. Hence
    // the tolerance of one bin.
    const double binHz = 44100.0 / kN;
    EXPECT_LE(std::abs(peak * binHz - kHz), binHz) << "the tone stays at its frequency";
    double worst = 0;
    for (size_t i = 0; i < spectrum.size(); ++i)
        if (i + 8 < peak || i > peak + 8)
            worst = std::max(worst, spectrum[i]);
    const double imageDb = 20 * std::log10(worst / spectrum[peak]);
    EXPECT_LT(imageDb, -60.0) << "images and aliases stay 60 dB below the tone";

    // The tone reaches the end of the output: its last 10 ms are not silent.
    double tail = 0;
    // Looks at 441 frames, 10 ms or ten periods of the tone, and leaves out the last 64 frames,
    // the surplus the length check allows.
    for (size_t i = output.size() - 2 * 441 - 2 * 64; i < output.size() - 2 * 64; ++i)
        tail = std::max(tail, std::abs(double(output[i])));
    EXPECT_GT(tail, 6000.0);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), kAspuStatusFinished);
}

TEST_F(PcmChainTest, EqualRatesPassEveryByteUnchanged)
{
    for (int channels : {1, 2}) {
        // An odd length: the last block is short.
        auto input = Tone(44100, channels, 1.3, 441.0, 30000);
        input.resize(input.size() - channels * 7);
        const auto output = Convert(input, 44100, 44100, channels);
        EXPECT_EQ(output, input) << channels;
    }
}

TEST_F(PcmChainTest, EveryRatePairGivesTheExpectedLength)
{
    struct Case {
        int in, out;
    };
    const Case cases[] = {{44100, 32000}, {48000, 44100}, {24000, 44100}, {16000, 44100}, {22050, 32000},
                          {48000, 32000}, {22050, 44100}, {16000, 32000}, {24000, 32000}};
    for (const Case& c : cases) {
        const auto input = Tone(c.in, 2, 0.5, 500.0, 8000);
        const auto output = Convert(input, c.in, c.out, 2);
        // The integer division yields frames first, and multiplying before dividing keeps the
        // result whole: 22050 to 32000 Hz gives 11025 * 32000 / 22050 = 16000.
        const double expected = input.size() / 2 * double(c.out) / c.in;
        EXPECT_GE(output.size() / 2, static_cast<size_t>(expected)) << c.in << "->" << c.out;
        EXPECT_LE(output.size() / 2, static_cast<size_t>(expected) + 64) << c.in << "->" << c.out;
    }
}

// Each converter keeps its own state: a playback converting at the same time leaves a conversion's
// output exactly as it is when it runs alone.
TEST_F(PcmChainTest, TwoConversionsAtOnceDoNotDisturbEachOther)
{
    const auto a = Tone(32000, 2, 1.0, 700.0, 10000);
    const auto b = Tone(48000, 1, 1.0, 300.0, 10000);
    const auto aliceAlone = Convert(a, 32000, 44100, 2);
    const auto bobAlone = Convert(b, 48000, 32000, 1);
    std::vector<int16_t> alice, bob;
    // Only this thread writes bob, which is read after the join. The two runs differ in rates and
    // channel count, so state shared between them would show against the outputs made alone.
    std::thread other([&] { bob = Convert(b, 48000, 32000, 1); });
    alice = Convert(a, 32000, 44100, 2);
    other.join();
    EXPECT_EQ(alice, aliceAlone);
    EXPECT_EQ(bob, bobAlone);
}

// A start that the converter refuses, and the graph destroyed without End or Close, over and over: the
// reader started before the refusal may still be in its stream, so the destruction must end and join
// every worker before it frees a unit.
TEST_F(PcmChainTest, AGraphLeftOpenAfterARefusedStartEndsItsWorkersBeforeItGoes)
{
    const auto input = Tone(44100, 2, 0.5, 440.0, 8000);
    // 48000 as a target for 44100 is refused although the reverse pair converts, and so are 0 and
    // -1.
    for (int outputRate : {48000, 0, -1}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(std::to_string(outputRate) + " round " + std::to_string(round));
            FILE* in = std::tmpfile();
            FILE* out = std::tmpfile();
            std::fwrite(input.data(), 2, input.size(), in);
            std::fseek(in, 0, SEEK_SET);
            int dataSize = static_cast<int>(input.size() * 2);
            int interval = 1000;
            int inputRate = 44100;
            int channels = 2;
            const int ids[] = {33000, 33001, 33002, 16000, 16001, 16002, 7000};
            void* values[] = {in, &dataSize, &interval, &inputRate, &outputRate, &channels, out};
            std::vector<HANDLE> workers;
            {
                test_support::RowGraph graph(kPcmFileRows);
                graph.SetParam(7, ids, values);
                ASSERT_EQ(graph.Open(), 0);
                for (int row = 0; row < graph.UnitCount(); ++row) {
                    HANDLE copy = nullptr;
                    // The test's own duplicates stay valid after the graph and its handles are
                    // gone, so the threads can be checked from outside.
                    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(),
                                                static_cast<CAspuWorkerUnit*>(graph.Unit(row))->WorkerThread(),
                                                GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
                    workers.push_back(copy);
                }
                EXPECT_EQ(graph.Start(), -1);
            }
            for (HANDLE worker : workers) {
                // A timeout of 0 does not wait: each thread must have ended by the time the
                // graph's destructor returned.
                EXPECT_EQ(WaitForSingleObject(worker, 0), WAIT_OBJECT_0) << "a worker outlives its graph";
                CloseHandle(worker);
            }
            std::fclose(in);
            std::fclose(out);
        }
    }
}

TEST(PcmFreqConverter, ArithmeticAndRefusedPairs)
{
    // The expected values fit adding 0.5 and truncating toward zero: -1.2 becomes -0.7 and then 0,
    // 1.6 becomes 2.1 and then 2. Out-of-range input such as 40000 is held at 32767 instead of
    // wrapping.
    EXPECT_EQ(CAspuPcmFreqConverter::ToPcm16(-32768.0f), -32767);
    EXPECT_EQ(CAspuPcmFreqConverter::ToPcm16(32767.4f), 32767);
    EXPECT_EQ(CAspuPcmFreqConverter::ToPcm16(40000.0f), 32767);
    EXPECT_EQ(CAspuPcmFreqConverter::ToPcm16(-1.2f), 0);
    EXPECT_EQ(CAspuPcmFreqConverter::ToPcm16(1.6f), 2);
    // The sign is the answer: 0 for equal rates, above 0 for a supported pair, below 0 for a
    // refused one.
    EXPECT_EQ(CAspuPcmFreqConverter::ModeFor(44100, 44100), 0);
    EXPECT_LT(CAspuPcmFreqConverter::ModeFor(11025, 44100), 0);
    EXPECT_GT(CAspuPcmFreqConverter::ModeFor(32000, 44100), 0);

    CAspuPcmFreqConverter unit;
    int in = 11025, out = 44100;
    const int ids[] = {16000, 16001};
    void* values[] = {&in, &out};
    unit.SetParam(2, ids, values);
    // Open accepts the pair; the refusal comes from Start, which leaves the unit stopped, so it
    // can be closed without an End.
    ASSERT_EQ(unit.Open(), 0);
    EXPECT_EQ(unit.Start(), -1) << "an unsupported pair is refused";
    EXPECT_EQ(unit.State(), kAspuStopped);
    EXPECT_EQ(unit.Close(), 0);
}

}  // namespace
