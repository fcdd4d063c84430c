/*
 * Prepares conversion runs for tests and measures the sound that comes out of them. SetUp gives
 * the controller media and source folders of the test's own and installs a handler that answers
 * modal boxes; MakeSources fills the source folder, and Open puts the dialog on the controller.
 * Execute posts the command and hands over to RunWithClock, where this thread pumps messages while
 * a helper thread advances the clock. A finished track can then go through PlaylistTracks,
 * PackagePath and DecodeContentAudio, and CompareAudio sets its samples against those of
 * DecodeSource.
 */
#include "tests/app_transfer/convert_fixture.h"

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/model/item_holders.h"
#include "content_library.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"
#include "app/transfer/import_notice_dialog.h"
#include "app/transfer/transfer_templates.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "core/util/bstr_text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/kernel/quiet.h"
#include "platform/kernel/threads.h"
#include "platform/shell/shell.h"
#include "platform/wave/wave.h"
#include "tests/app_transfer/transfer_fixture.h"
#include "tests/support/outside_tool.h"

namespace convert_test {

using test_support::HaveTool;
using test_support::RunQuietly;

namespace {

// Joins byte pairs, low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1. The halves
// go through uint8_t because a signed char would extend its sign over the other byte. An odd last
// byte is dropped, and a file that cannot be opened gives an empty vector.
std::vector<int16_t> ReadRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// Leaves its output beside the input as "<input>.raw", overwriting an earlier one. The path stands
// in single quotes in the command, so it may hold spaces but no single quote. A failed ffmpeg run
// gives an empty vector.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& input)
{
    const std::string raw = input + ".raw";
    if (!RunQuietly("ffmpeg -v error -xerror -y -i '" + input + "' -f s16le -ar 44100 -ac 2 '" + raw + "'"))
        return {};
    return ReadRaw(raw);
}

}  // namespace

std::vector<int16_t> DecodeContentAudio(const std::string& contentFile, const std::string& scratch)
{
    // Takes the audio block out of the package, writes it to `scratch` and lets ffmpeg decode
    // that, so both `scratch` and `scratch`.raw remain afterwards.
    HANDLE handle = CreateFileA(contentFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    carf::FileSource source(handle);
    carf::Package package;
    std::vector<uint8_t> audio;
    // The order matters: FindAudio is dereferenced only after the package was read and the block
    // found.
    const bool read = carf::ReadPackage(source, package) == carf::kCarfOk && package.FindAudio() != nullptr &&
                      carf::ReadBlockData(source, *package.FindAudio(), audio) == carf::kCarfOk;
    CloseHandle(handle);
    if (!read)
        return {};
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ffmpeg opens it.
    std::ofstream(scratch, std::ios::binary)
        .write(reinterpret_cast<const char*>(audio.data()), static_cast<std::streamsize>(audio.size()));
    return DecodeWithFfmpeg(scratch);
}

std::vector<int16_t> DecodeSource(const std::string& file)
{
    return DecodeWithFfmpeg(file);
}

AudioMatch CompareAudio(const std::vector<int16_t>& source, const std::vector<int16_t>& output)
{
    // Left channel only; the encoder's delay is found on a window of the source.
    auto left = [](const std::vector<int16_t>& s, size_t frame) { return double(s[2 * frame]); };
    const size_t sourceFrames = source.size() / 2, outputFrames = output.size() / 2;
    constexpr size_t kWindowStart = 8192, kWindow = 4096;
    constexpr int kMaxDelay = 8192;
    AudioMatch match;
    // The search reads output frames up to 8192 + 4096 + 8192 - 1 = 20479, so 20480 frames (about
    // 0.46 s at 44.1 kHz) are the least it accepts. Anything shorter returns the default match,
    // with delay -1.
    if (sourceFrames < kWindowStart + kWindow + kMaxDelay || outputFrames < kWindowStart + kWindow + kMaxDelay)
        return match;
    double best = -1e300;
    for (int delay = 0; delay <= kMaxDelay; ++delay) {
        double sum = 0;
        for (size_t i = kWindowStart; i < kWindowStart + kWindow; ++i)
            sum += left(source, i) * left(output, i + static_cast<size_t>(delay));
        // The delay with the largest correlation wins; on a tie the smallest one stays, so silence
        // gives 0.
        if (sum > best) {
            best = sum;
            match.delay = delay;
        }
    }
    double signal = 0, noise = 0;
    // Leaves 2048 frames out at both ends. With 88200 source frames, 90000 output frames and a
    // delay of 1105, min(88200, 88895) - 2048 = 86152. The length check above keeps this at 10240
    // or more, so the unsigned subtraction cannot wrap.
    const size_t end = std::min(sourceFrames, outputFrames - static_cast<size_t>(match.delay)) - 2048;
    for (size_t i = 2048; i < end; ++i)
        for (int channel = 0; channel < 2; ++channel) {
            const double s = source[2 * i + static_cast<size_t>(channel)];
            const double o = output[2 * (i + static_cast<size_t>(match.delay)) + static_cast<size_t>(channel)];
            signal += s * s;
            noise += (o - s) * (o - s);
        }
    // 200 dB stands for identical samples, where the division would be by zero. A signal energy
    // 100 times that of the noise gives 20 dB.
    match.snrDb = noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
    return match;
}

void ConvertTest::SetUp()
{
    // The skip returns before the base SetUp has run, which is why TearDown asks IsSkipped before
    // it calls the base.
    if (!HaveTool("ffmpeg") || !HaveTool("sox") || !HaveTool("lame"))
        GTEST_SKIP() << "lame, ffmpeg and sox make and judge the files";
    ControllerTest::SetUp();
    // The imports write into a media folder of this test's own, a copy of the shared one.
    controller_.reset();
    // Only the file name is kept, so the copies lie flat in one folder; two files of the same name
    // would make copy_file throw.
    for (const std::string& file : controller_test::TheMediaFolder()->files)
        std::filesystem::copy_file(file, media_.File(std::filesystem::path(file).filename().string()));
    settings::WriteText(settings::kMediaPath, LayerPath(media_.path()).c_str());
    settings::WriteText(settings::kFileImportPath, LayerPath(sources_.path()).c_str());
    // Made only after both paths are in the settings, so it cannot start out with the earlier
    // ones.
    controller_ = std::make_unique<CLibraryController>(&player_);
    controller_->SetPlaylistWindow(&playlist_);
    Pump();
    ASSERT_TRUE(transfer_test::LoadTransferResources());
    platform::shell::test::ClearAnswers();
    // Without an answer a modal box would hold up the test. A box with the kDontShow control is
    // taken for an import notice: its text is recorded and its OK command sent, so that the
    // dialog's own handling runs. Other boxes are ended with IDOK directly.
    platform::dialogs::SetModalIdleHandler([this](HWND dialog) {
        if (::GetDlgItem(dialog, CImportNoticeDlg::kDontShow) != nullptr) {
            char text[1024] = {};
            GetDlgItemTextA(dialog, CImportNoticeDlg::kMessage, text, sizeof text);
            notices_.push_back(text);
            if (silenceNextNotice_)
                CheckDlgButton(dialog, CImportNoticeDlg::kDontShow, BST_CHECKED);
            // Works for one notice only; a test sets the flag again for another.
            silenceNextNotice_ = false;
            ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return;
        }
        EndDialog(dialog, IDOK);
    });
}

void ConvertTest::TearDown()
{
    // The handler captures this fixture, so it goes first. The controller then lets go of its
    // dialog pointers before the dialog is destroyed.
    platform::dialogs::SetModalIdleHandler(nullptr);
    if (dialog_) {
        if (controller_) {
            controller_->SetConversionDialog(nullptr);
            controller_->SetProgressDialog(nullptr);
        }
        dialog_.reset();
    }
    if (!IsSkipped())
        ControllerTest::TearDown();
}

void ConvertTest::MakeSources(const std::vector<SourceFile>& files)
{
    for (const SourceFile& file : files) {
        std::string command = file.make;
        const std::string path = "'" + sources_.File(file.name) + "'";
        // Replaces each {} with the quoted path and searches on behind the inserted text, so a
        // path that itself holds {} is not expanded again.
        for (size_t at = command.find("{}"); at != std::string::npos; at = command.find("{}", at + path.size()))
            command.replace(at, 2, path);
        ASSERT_TRUE(RunQuietly(command)) << command;
    }
}

// The album goes into a shell command within single quotes, so it must not contain one.
void ConvertTest::MakeStandardSources(const std::string& album)
{
    MakeSources({
        {"01 first.mp3", "sox -n -r 44100 -c 2 -b 16 -t wav - synth 3 sine 440 gain -3 | lame --quiet -b 128 "
                         "--add-id3v2 --tt First --tl '" + album + "' - {}"},
        {"02 second.mp3", "ffmpeg -v error -f lavfi -i sine=frequency=660:duration=2.5:sample_rate=48000 -ac 2 "
                          "-b:a 160k -y {}"},
        {"03 low.mp3", "sox -n -r 22050 -c 2 -b 16 -t wav - synth 2 sine 330 gain -3 | lame --quiet -b 64 - {}"},
        {"04 wave.wav", "sox -n -r 44100 -c 2 -b 16 {} synth 2 sine 550 gain -6"},
        {"05 mono.mp3", "sox -n -r 44100 -c 1 -b 16 -t wav - synth 1 sine 440 | lame --quiet -m m -b 64 - {}"},
        {"06 eight.wav", "sox -n -r 44100 -c 2 -b 8 {} synth 1 sine 440"},
    });
}

// The reference stays valid until the next Open or TearDown, as dialog_ owns the dialog.
CFileConvertDlg& ConvertTest::Open()
{
    dialog_ = std::make_unique<CFileConvertDlg>();
    dialog_->SetController(controller_.get());
    controller_->SetConversionDialog(dialog_.get());
    EXPECT_TRUE(dialog_->Create(transfer::kFileConvertTemplate, nullptr));
    dialog_->ShowWindow(SW_SHOW);
    Pump();
    return *dialog_;
}

void ConvertTest::Click(int id)
{
    dialog_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog_->m_hWnd, id)));
    Pump();
}

void ConvertTest::CheckRow(int row, bool check)
{
    // The message is sent by hand after the check mark is set, so that the dialog is told of the
    // row.
    dialog_->FileList().SetCheck(row, check ? TRUE : FALSE);
    dialog_->SendMessage(UM_CONVERT_ROW_CHECKED, static_cast<WPARAM>(row), 0);
    Pump();
}

bool ConvertTest::Execute()
{
    bool begun = false;
    // Posted, not sent, so that the command is handled inside RunWithClock's loop, with the clock
    // already moving.
    dialog_->PostMessage(WM_COMMAND, MAKEWPARAM(CFileConvertDlg::kExecute, BN_CLICKED),
                         reinterpret_cast<LPARAM>(::GetDlgItem(dialog_->m_hWnd, CFileConvertDlg::kExecute)));
    return RunWithClock([&] {
        // There is no progress dialog before the run starts either; without `begun` the condition
        // would hold at once.
        if (dialog_->Progress() != nullptr)
            begun = true;
        return (begun && dialog_->Progress() == nullptr) || dialog_->EndResult() != -1;
    });
}

// Must be called on the GUI thread. `done` is asked before each message and again after the loop,
// so it has to bear repeated calls.
bool ConvertTest::RunWithClock(const std::function<bool()>& done)
{
    struct Mover {
        HANDLE gui = nullptr;
        std::atomic<bool> stop{false};
    } mover;
    // GetCurrentThread gives a pseudo handle that would mean the mover itself when used there; the
    // duplicate names this thread.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &mover.gui, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* m = static_cast<Mover*>(p);
            const HANDLE gui[] = {m->gui};
            while (!m->stop) {
                // Only once nothing but the clock can make any thread go on.
                platform::wave::test::WaitForCallbacks();
                // Gets the stop flag too, so that the wait can be given up; false ends the mover.
                if (!platform::kernel::WaitUntilQuiet(gui, &m->stop))
                    break;
                platform::test::AdvanceClock(50);
            }
            return 0;
        },
        &mover, 0, nullptr);
    // A thread timer wakes the loop as the clock moves, so that it looks at `done` again.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    constexpr int kClockLimitSteps = 24000;  // 20 minutes of the clock: only a hung run reaches it
    int steps = 0;
    MSG msg;
    while (!done() && steps < kClockLimitSteps && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // Ticks of a thread timer carry no window, so timers belonging to windows do not count as
        // steps.
        if (msg.message == WM_TIMER && msg.hwnd == nullptr)
            ++steps;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, timer);
    // The mover works on a local of this function, so it must have ended before the handle is
    // closed and the function returns.
    mover.stop = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(mover.gui);
    Pump();
    // Asked after the last Pump, so a run that ends in those remaining messages still counts as
    // ended.
    if (!done())
        ADD_FAILURE() << "the run did not end: " << steps << " clock steps, progress "
                      << (dialog_ && dialog_->Progress() ? "open" : "none") << ", running "
                      << (dialog_ ? dialog_->Running() : -1) << ", row " << (dialog_ ? dialog_->CurrentRow() : -1);
    return done();
}

std::vector<ITrack*> ConvertTest::PlaylistTracks(const std::string& name)
{
    std::string coded;
    // The lookup takes the coded form of the name, not the plain text.
    EncodeWideName(coded, name);
    ITitle* title = nullptr;
    controller_->FindPlaylistByName(coded, &title);
    std::vector<ITrack*> tracks;
    if (title == nullptr)
        return tracks;
    CItemEnumerator walk;
    walk.AttachPlaylist(title);
    for (ITrack* track = walk.NextTrack(); track != nullptr; track = walk.NextTrack())
        tracks.push_back(track);
    return tracks;
}

std::string ConvertTest::PackagePath(ITrack* track)
{
    BSTR path = nullptr;
    std::string narrow;
    ITitle* title = nullptr;
    IContentLibrary* library = controller_->Model().Library();
    // Each step needs the one before it; if one fails, including for a null track, the result is
    // empty. SysFreeString accepts the null path left then.
    if (track && library && library->FindTitleOfTrack(track, &title) == S_OK && title &&
        title->GetPackagePath(&path) == S_OK)
        zov::BstrToNarrow(path, narrow);
    SysFreeString(path);
    std::replace(narrow.begin(), narrow.end(), '\\', '/');
    return narrow;
}

std::vector<std::string> ConvertTest::FileRowNames()
{
    std::vector<std::string> names;
    for (int row = 0; row < dialog_->FileList().GetItemCount(); ++row)
        names.push_back(dialog_->FileList().GetItemText(row, CConvertSourceList::kNameColumn).Std());
    return names;
}

}  // namespace convert_test
