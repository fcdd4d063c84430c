// File imports and card check-outs started by the library, with fake jobs in place of the real ones.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/library/library_jobs.h"
#include "core/util/references.h"
#include "library_fixture.h"
#include "tests/support/temp_folder.h"
#include "zov_result.h"

namespace library_test {
namespace {

// What the fake jobs were asked to do; shared so it outlives a deleted job.
struct JobLog {
    // Goes up in the constructor as deleted does in the destructor, so made minus deleted is the
    // number of fake jobs alive at that moment.
    int made = 0;
    int inits = 0;
    int begins = 0;
    int stops = 0;
    int finishes = 0;
    int deleted = 0;
    bool sourceOpenAtInit = false;
    // Stays -1 until a fake Begin runs, so a check against a real type also proves that Begin was
    // reached.
    int32_t contentType = -1;
    zov::WaveDataChunk data;
    uint32_t device = 0;
    uint32_t playlist = 0;
    std::vector<std::string> calls;  // stop, finish, delete in the order they came
};

// Holds what the three fakes share: counting, the two ending steps and the destructor. Each
// derived class adds only the start methods of its own base.
template <class Base>
class FakeJob : public Base {
public:
    // The body counts through the member log_, because the parameter log has already been moved
    // from and is empty. A job counts as made even when it is set to fail later.
    FakeJob(std::shared_ptr<JobLog> log, bool succeed) : log_(std::move(log)), succeed_(succeed) { ++log_->made; }
    ~FakeJob() override
    {
        ++log_->deleted;
        log_->calls.push_back("delete");
    }
    // Answers true whatever succeed_ says: the configured failure concerns starting a job, and the
    // ending steps succeed in either case.
    bool StopHook() override
    {
        ++log_->stops;
        log_->calls.push_back("stop");
        return true;
    }
    bool Finish() override
    {
        ++log_->finishes;
        log_->calls.push_back("finish");
        return true;
    }

protected:
    std::shared_ptr<JobLog> log_;
    // Fixed when the job is made, so changing jobsSucceed_ in a test affects the next job and not
    // one already running.
    bool succeed_;
};

// Init of an MP3 job answers the configured success (a failed Init is tested through it); a WAVE
// job's Init always succeeds and its Begin answers instead.
template <class Base, bool kInitDecides>
class FakeImportJob : public FakeJob<Base> {
public:
    using FakeJob<Base>::FakeJob;
    bool Begin(const char*, BSTR*, const char*, const char*, const char*, const char*, void*, int32_t,
               int32_t contentType, int32_t) override
    {
        // log_ lives in a base that depends on the template parameter, so it is found only through
        // this->.
        ++this->log_->begins;
        this->log_->contentType = contentType;
        return kInitDecides ? true : this->succeed_;
    }

protected:
    // The two Init methods differ in their parameters, so each passes on just the source, and the
    // counting and the answer stay in one place.
    bool Initialised(FILE* source)
    {
        ++this->log_->inits;
        this->log_->sourceOpenAtInit = source != nullptr;
        return kInitDecides ? this->succeed_ : true;
    }
};

class FakeWaveJob final : public FakeImportJob<zov::WaveImportJob, false> {
public:
    using FakeImportJob::FakeImportJob;
    bool Init(IEventManager*, const int32_t*, FILE* source) override { return Initialised(source); }
};

class FakeMp3Job final : public FakeImportJob<zov::Mp3ImportJob, true> {
public:
    using FakeImportJob::FakeImportJob;
    bool Init(IEventManager*, const int32_t*, FILE* source, int32_t) override { return Initialised(source); }
};

class FakeCheckOutJob final : public FakeJob<zov::CheckOutJob> {
public:
    using FakeJob::FakeJob;
    // Records the numbers before answering, so a test can read what was taken from the package
    // path even when the start is set to fail.
    bool Start(IEventManager*, ITrack**, int32_t, uint32_t device, uint32_t playlist) override
    {
        log_->device = device;
        log_->playlist = playlist;
        return succeed_;
    }
};

// Appends the low byte first, whatever the byte order of the machine: 32000 is 0x7D00 and becomes
// 00 7D 00 00.
void PutLe32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::string Le32(uint32_t value)
{
    std::string out;
    PutLe32(out, value);
    return out;
}

// The id must have four characters, which is why "fmt " carries a space. The size field counts the
// body without the pad byte: a body of 7 bytes says 7 but takes 8 + 7 + 1 = 16 bytes in the file.
std::string Chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    PutLe32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out.push_back('\0');
    return out;
}

// Fields lie at these offsets: format 0, channels 2, rate 4, bytes per second 8, frame size 12,
// sample bits 14. The refusal tests patch the body by these offsets, so they must not move.
std::string FormatBody(uint32_t rate, size_t bytes = 16)
{
    std::string body;
    // The explicit length is needed because the text contains zero bytes, at which a plain literal
    // would end.
    body += std::string("\x01\x00\x02\x00", 4);  // PCM, two channels
    PutLe32(body, rate);
    // Two channels of two bytes make 4 bytes per frame, so 44100 gives 176400.
    PutLe32(body, rate * 4);
    body += std::string("\x04\x00\x10\x00", 4);
    // Lengthens or cuts: 18 adds two zero bytes, while 8 cuts the body right after the rate and so
    // loses the sample bits.
    body.resize(bytes, '\0');
    return body;
}

std::string Riff(const char* form, const std::string& chunks)
{
    std::string out("RIFF");
    // The RIFF size leaves out the first eight bytes but counts the four of the form, hence the +
    // 4.
    PutLe32(out, static_cast<uint32_t>(chunks.size() + 4));
    return out + form + chunks;
}

class LibraryJobsTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ASSERT_FALSE(folder_.path().empty());
        log_ = std::make_shared<JobLog>();
        zov::LibraryJobMakers& makers = zov::JobMakers();
        // The makers capture the fixture and read log_ and jobsSucceed_ only when a job is made,
        // so a test may set jobsSucceed_ after SetUp.
        makers.waveImport = [this](const zov::WaveDataChunk& data) {
            log_->data = data;
            return std::make_unique<FakeWaveJob>(log_, jobsSucceed_);
        };
        makers.mp3Import = [this]() { return std::make_unique<FakeMp3Job>(log_, jobsSucceed_); };
        makers.checkOut = [this]() { return std::make_unique<FakeCheckOutJob>(log_, jobsSucceed_); };
    }
    // A held job is ended first, while the fixture is whole. Then the default makers return,
    // because the lambdas point at this fixture and would dangle in the next test. library_ is
    // null when a test has released it itself.
    void TearDown() override
    {
        if (library_ != nullptr)
            library_->CloseImport();
        zov::JobMakers() = zov::DefaultJobMakers();
        LibraryTest::TearDown();
    }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder_.path() + "/" + name;
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before an import opens it. Writing the same name again replaces the old
        // content.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The tests pass mode 0 or 1 for MP3 files and 2 for WAVE files. The name handed back belongs
    // to the caller and is freed here; freeing a null one does nothing.
    HRESULT Import(const std::string& path, int32_t mode)
    {
        BSTR fileName = nullptr;
        const int32_t bitRate = 128;
        const HRESULT result = library_->ImportFileShort(folder_.path().c_str(), path.c_str(), mode, "name",
                                                         "artist", nullptr, &fileName, 3, 1, &bitRate);
        SysFreeString(fileName);
        return result;
    }

    ITitle* CardPlaylist(const char* packagePath, int32_t kind = 3)
    {
        ITitle* title = AddTitle("playlist", {}, kind);
        title->SetPackagePath(packagePath);
        return title;
    }

    test_support::TempFolder folder_{"core-library"};
    std::shared_ptr<JobLog> log_;
    bool jobsSucceed_ = true;
};

TEST_F(LibraryJobsTest, WaveImportStartsWithTheProbedRateSizeAndOffset)
{
    const std::string path = folder_.path() + "/tone.wav";
    const std::string command = "sox -q -r 32000 -c 2 -n -b 16 '" + path + "' synth 100s sine 440";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ASSERT_EQ(Import(path, 2), S_OK);
    EXPECT_EQ(log_->data.sampleRate, 32000u);
    EXPECT_EQ(log_->data.size, 400u);  // 100 frames of two 16-bit samples
    // 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header.
    EXPECT_EQ(log_->data.offset, 44u);
    EXPECT_TRUE(log_->sourceOpenAtInit);
    EXPECT_EQ(log_->contentType, zov::kImportTypeWave);
    // The library still holds the running job; TearDown ends it.
    EXPECT_EQ(log_->deleted, 0);
}

TEST_F(LibraryJobsTest, WaveProbeReadsTheChunksWhereverTheyLie)
{
    // The length 7 cuts the text to "INFOtex". A probe that forgot the pad byte would look for the
    // next chunk one byte too early.
    const std::string listChunk = Chunk("LIST", std::string("INFOtext", 7));  // odd size: one pad byte
    const std::string file = Riff("WAVE", listChunk + Chunk("fmt ", FormatBody(32000, 18)) + Chunk("data", "abcd"));
    ASSERT_EQ(Import(Write("chunks.wav", file), 2), S_OK);
    EXPECT_EQ(log_->data.sampleRate, 32000u);
    EXPECT_EQ(log_->data.size, 4u);
    // RIFF header, LIST chunk with its pad byte, fmt chunk of 8 + 18 bytes and the data chunk's
    // own header: the samples begin at 62.
    EXPECT_EQ(log_->data.offset, 12u + 16u + 26u + 8u);
}

TEST_F(LibraryJobsTest, ImportsThatCannotStartAnswerOneAndHoldNothing)
{
    struct Case {
        const char* what;
        std::string bytes;
        int32_t mode;
    };
    // The last case is a good file, so only its mode can be the reason for the refusal.
    const Case cases[] = {
        {"no data chunk", Riff("WAVE", Chunk("fmt ", FormatBody(44100))), 2},
        {"short fmt chunk", Riff("WAVE", Chunk("fmt ", FormatBody(44100, 8)) + Chunk("data", "ab")), 2},
        {"not a WAVE form", Riff("AVI ", Chunk("fmt ", FormatBody(44100)) + Chunk("data", "ab")), 2},
        {"not RIFF at all", std::string(64, 'x'), 2},
        {"unknown mode", Riff("WAVE", Chunk("fmt ", FormatBody(44100)) + Chunk("data", "ab")), 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Import(Write("case.wav", c.bytes), c.mode), kZovImportNotStarted) << c.what;
    EXPECT_EQ(Import(folder_.path() + "/missing.mp3", 0), kZovImportNotStarted);
    // The refusals come before a maker is called, so there is no job to clean up.
    EXPECT_EQ(log_->made, 0);

    // Nothing is held: a good import starts next.
    EXPECT_EQ(Import(Write("good.wav", Riff("WAVE", Chunk("fmt ", FormatBody(44100)) + Chunk("data", "ab"))), 2),
              S_OK);
}

TEST_F(LibraryJobsTest, WaveFormatsTheConverterCannotReadAreRefusedWithTheImportChecksCodes)
{
    struct Case {
        const char* what;
        size_t at;  // within the fmt body
        std::string bytes;
        HRESULT code;  // 0: the import starts
    };
    const Case cases[] = {
        {"floating point", 0, std::string("\x03\x00", 2), kZovWaveNotPcm},
        {"one channel", 2, std::string("\x01\x00", 2), kZovWaveNotStereo},
        {"six channels", 2, std::string("\x06\x00", 2), kZovWaveNotStereo},
        {"8-bit samples", 14, std::string("\x08\x00", 2), kZovWaveNot16Bit},
        {"24-bit samples", 14, std::string("\x18\x00", 2), kZovWaveNot16Bit},
        {"no sample rate", 4, std::string(4, '\0'), kZovWaveSamplingRate},
        {"11025 Hz", 4, Le32(11025), kZovWaveSamplingRate},
        {"22050 Hz", 4, Le32(22050), kZovWaveSamplingRate},
        {"96000 Hz", 4, Le32(96000), kZovWaveSamplingRate},
        {"32000 Hz", 4, Le32(32000), S_OK},
        {"48000 Hz", 4, Le32(48000), S_OK},
    };
    int started = 0;
    for (const Case& c : cases) {
        // Starts from a body that would be accepted, so each case differs from it in one field.
        // The bytes per second stay at 176400 even where the rate is patched, and 32000 and 48000
        // still start.
        std::string body = FormatBody(44100);
        body.replace(c.at, c.bytes.size(), c.bytes);
        EXPECT_EQ(Import(Write("odd.wav", Riff("WAVE", Chunk("fmt ", body) + Chunk("data", "abcd"))), 2), c.code)
            << c.what;
        if (c.code == S_OK) {
            ++started;
            // Without this the next case would be refused as busy instead of getting its own code.
            library_->CloseImport();
        }
    }
    EXPECT_EQ(log_->made, started);
}

TEST_F(LibraryJobsTest, FailedBeginFinishesAndDeletesTheJob)
{
    jobsSucceed_ = false;
    const std::string wave = Write("a.wav", Riff("WAVE", Chunk("fmt ", FormatBody(44100)) + Chunk("data", "ab")));
    EXPECT_EQ(Import(wave, 2), kZovImportNotStarted);
    // Init succeeded and Begin failed, so the job is finished, but it never ran and there is no
    // stop.
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"finish", "delete"}));

    // An MP3 job whose Init fails is deleted without a finish.
    log_->calls.clear();
    EXPECT_EQ(Import(Write("a.mp3", std::string(16, '\xff')), 1), kZovImportNotStarted);
    EXPECT_EQ(log_->calls, std::vector<std::string>{"delete"});
    // The one Begin is the WAVE job's; the MP3 job was dropped before reaching it.
    EXPECT_EQ(log_->begins, 1);
}

TEST_F(LibraryJobsTest, EndingAnImportRunsTheRightStepsAndEndingNothingIsHarmless)
{
    const std::string mp3 = Write("a.mp3", std::string(16, '\xff'));
    EXPECT_EQ(library_->FinishImport(), S_OK);
    EXPECT_EQ(library_->CloseWaveImport(), S_OK);

    ASSERT_EQ(Import(mp3, 0), S_OK);
    EXPECT_EQ(log_->contentType, zov::kImportTypeMp3);
    library_->FinishImport();
    // FinishImport stops the job before finishing it, whereas CloseImport below goes straight to
    // finish.
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "finish", "delete"}));

    log_->calls.clear();
    ASSERT_EQ(Import(mp3, 1), S_OK);
    library_->CloseImport();
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"finish", "delete"}));
}

TEST_F(LibraryJobsTest, ReleasingTheLibraryEndsAJobStillHeld)
{
    ASSERT_EQ(Import(Write("a.mp3", std::string(16, '\xff')), 0), S_OK);
    library_->Release();
    // Keeps TearDown from using the released library.
    library_ = nullptr;
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "finish", "delete"}));
}

TEST_F(LibraryJobsTest, BusyPlayerOrHeldJobRefusesANewJob)
{
    const std::string mp3 = Write("a.mp3", std::string(16, '\xff'));
    ITitle* playlist = CardPlaylist("sdcard://00000001,00000002");
    // These play states refuse both kinds of job; the states 0, 3 and 4 further down allow them.
    for (int32_t state : {1, 2, 5, 6, 7, 8, 9}) {
        events_->playState = state;
        EXPECT_EQ(Import(mp3, 0), kZovBusy) << state;
        EXPECT_EQ(library_->StartCheckOut(playlist, nullptr, 0), kZovBusy) << state;
    }
    EXPECT_EQ(log_->made, 0);

    for (int32_t state : {0, 3, 4}) {
        events_->playState = state;
        ASSERT_EQ(Import(mp3, 0), S_OK) << state;
        // The running import is neither dropped nor replaced by a second start.
        EXPECT_EQ(Import(mp3, 0), kZovBusy) << state;
        EXPECT_EQ(library_->StartCheckOut(playlist, nullptr, 0), kZovBusy) << state;
        // Exactly one job is alive. In the second round two have been made and the first was
        // deleted by CloseImport, so 2 - 1 = 1.
        EXPECT_EQ(log_->deleted, log_->made - 1) << state;
        library_->CloseImport();
    }
}

TEST_F(LibraryJobsTest, CheckOutNeedsACardPlaylistWithDeviceAndPlaylistNumbers)
{
    struct Case {
        const char* what;
        int32_t kind;
        const char* path;
    };
    const Case refused[] = {
        {"package title", 0, "sdcard://00000001,00000002"},
        {"no card reference", 3, "C:\\media\\a.sdi"},
        {"playlist number 0", 3, "sdcard://00000001,00000000"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(library_->StartCheckOut(CardPlaylist(c.path, c.kind), nullptr, 0), E_INVALIDARG) << c.what;
    EXPECT_EQ(log_->made, 0);

    ASSERT_EQ(library_->StartCheckOut(CardPlaylist("sdcard://00000002,0000001a"), nullptr, 0), S_OK);
    EXPECT_EQ(log_->device, 2u);
    // The numbers in the path are hexadecimal: 1a is 26.
    EXPECT_EQ(log_->playlist, 26u);
    library_->EndCheckOutNoWait(0, 0);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "finish", "delete"}));
}

TEST_F(LibraryJobsTest, CheckOutThatDoesNotStartStaysHeldUntilEnded)
{
    jobsSucceed_ = false;
    ITitle* playlist = CardPlaylist("sdcard://00000001,00000002");
    EXPECT_EQ(library_->StartCheckOut(playlist, nullptr, 0), E_FAIL);
    // Unlike an import that fails to begin, the check-out job is kept, and the caller has to end
    // it.
    EXPECT_EQ(log_->deleted, 0);
    library_->EndCheckOut(0, 0);
    EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "finish", "delete"}));

    zov::JobMakers().checkOut = nullptr;  // no check-out job class yet
    // With no maker the answer is the same as for a job that does not start. TearDown puts the
    // default maker back.
    EXPECT_EQ(library_->StartCheckOut(playlist, nullptr, 0), E_FAIL);
}

}  // namespace
}  // namespace library_test
