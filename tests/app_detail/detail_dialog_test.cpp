// The track detail dialog: what it shows of tracks of each kind, its modes, the checks of its OK and the
// save through the real controller into the track's content file, and the links it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/controller/new_playlist_info.h"
#include "app/model/library_model.h"
#include "app/shell/name_code.h"
#include "app/shell/profile_settings.h"
#include "app/windows/detail/detail_dialog.h"
#include "app/windows/player/player_ids.h"
#include "app/windows/playlist/playlist_dialog.h"
#include "app/windows/playlist/playlist_ids.h"
#include "core_factories.h"
#include "platform/drives/paths.h"
#include "platform/input/input.h"
#include "platform/present/present.h"
#include "platform/shell/shell.h"
#include "tests/app_settings/settings_fixture.h"
#include "tests/support/aac_encode.h"
#include "tests/support/core/content_audio.h"
#include "tests/support/core/format_library.h"
#include "tests/support/core/format_stream_operation.h"

namespace detail_test {
namespace {

using settings_test::SettingsTest;
using Format = test_support::StreamFormat;

using FormatLibrary = test_support::FormatOperationLibrary;

// What the dialog showed, read from its controls.
struct Shown {
    std::map<int, std::string> texts;
    bool editEnabled = false;
    bool titleReadOnly = false;
    // Starts at -1, apart from the 0 and 1 the tests expect of Editing(), so a dialog whose
    // reading step never ran can't pass for one that was viewing.
    int editing = -1;
};

// Base of the dialog tests: Track() makes a track on a fake library, Run() drives a modal dialog
// through queued steps, and Show() uses Run() to open a dialog, take a Read() of it and cancel it.
class DetailDialogTest : public SettingsTest {
protected:
    // The link tests swap the shared opener for lambdas, one of which refers to a local vector of
    // its test, so the saved opener goes back here. The tracks are released while library_, which
    // they were initialised with, still exists.
    void TearDown() override
    {
        for (ITrack* track : made_)
            track->Release();
        made_.clear();
        CDetailDlg::Opener() = opener_;
        SettingsTest::TearDown();
    }

    // Makes a track whose stream format comes from library_. The operation is filed under the same
    // reference string the track gets, so the two have to match. With a null format nothing is
    // filed, and the dialog then shows no codec, folder, rates or channels (the "missing" row
    // below). The returned pointer is borrowed: TearDown() releases the track.
    ITrack* Track(const std::string& reference, const Format* format, const char* name = "", const char* artist = "")
    {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        track->Init(&library_);
        track->SetAudioCel(reference.c_str());
        track->SetName(name);
        track->SetArtist(artist);
        if (format != nullptr) {
            auto* operation = new test_support::FormatStreamOperation(*format);
            operation->AddRef();
            library_.operations[reference] = operation;
        }
        made_.push_back(track);
        return track;
    }

    // Needs the dialog's window, so it is called from inside a step. It copies the texts out of
    // the controls, and the result can be checked after the window is gone.
    static Shown Read(CDetailDlg& d)
    {
        Shown shown;
        for (int id : {CDetailDlg::kTitle, CDetailDlg::kTitleReading, CDetailDlg::kArtist, CDetailDlg::kArtistReading,
                       CDetailDlg::kTime, CDetailDlg::kCodec, CDetailDlg::kFolder, CDetailDlg::kChannels,
                       CDetailDlg::kSamplingRate, CDetailDlg::kBitRate, CDetailDlg::kRecordCompany,
                       CDetailDlg::kLabelName, CDetailDlg::kCopyright}) {
            CString text;
            d.GetDlgItemText(id, text);
            shown.texts[id] = static_cast<const char*>(text);
        }
        shown.editEnabled = d.GetDlgItem(CDetailDlg::kEdit)->IsWindowEnabled() != FALSE;
        // The title's style bit stands for the mode of the text fields; the artist and the
        // readings are not looked at.
        shown.titleReadOnly = (d.GetDlgItem(CDetailDlg::kTitle)->GetStyle() & ES_READONLY) != 0;
        shown.editing = d.Editing();
        return shown;
    }

    // Runs the dialog: `act` on the first idle turn, `after` (when still open) on the next.
    INT_PTR Run(CDetailDlg& dialog, const std::function<void(CDetailDlg&)>& act,
                const std::function<void(CDetailDlg&)>& after = {})
    {
        // The steps are queued first because DoModal() blocks until the dialog ends. They hold
        // `act`, `after` and `dialog` by reference, so the dialog has to run within this call.
        Steps({[&](HWND) { act(dialog); },
               [&](HWND window) {
                   if (after)
                       after(dialog);
                   // -2 is neither IDOK nor IDCANCEL, so a caller that gets it knows that `act`
                   // left the dialog open.
                   EndDialog(window, -2);
               }});
        return dialog.DoModal();
    }
    // `before` gets the dialog object while it has no window yet. The reading comes before
    // IDCANCEL because the controls go away with the window.
    Shown Show(ITrack* track, const std::function<void(CDetailDlg&)>& before = {})
    {
        CDetailDlg dialog(nullptr, nullptr, track);
        if (before)
            before(dialog);
        Shown shown;
        Run(dialog, [&](CDetailDlg& d) {
            shown = Read(d);
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        return shown;
    }

    FormatLibrary library_;
    // One reference per track made by Track().
    std::vector<ITrack*> made_;
    // Copied when the fixture is constructed, before a test body can replace the opener.
    CDetailDlg::LinkOpener opener_ = CDetailDlg::Opener();
};

TEST_F(DetailDialogTest, EachKindShowsItsFormatFolderAndTime)
{
    // Of the paths in the table only song.mp3 gets a file here, and it alone is expected to show a
    // time.
    std::filesystem::create_directories(drive_.File("root/music"));
    { std::ofstream(drive_.File("root/music/song.mp3")) << "x"; }
    const Format cd{0, 44100, 16, 2, 0, 0, 0};
    // The bit rate shown is the format's rate times its channels: 64000 on two channels gives
    // 128kbps, while the card's 64000 on one channel gives 64kbps. In mp3Vbr the 64000 stands in
    // the last field instead, and the text becomes VBR128kbps.
    const Format aac{1, 22050, 16, 2, 0, 64000, 0};
    const Format mp3Vbr{2, 44100, 16, 2, 0, 0, 64000};
    const Format card{3, 44100, 16, 1, 0, 64000, 0};
    const Format wave{4, 48000, 16, 2, 0, 0, 0};
    const Format download{5, 32000, 16, 1, 0, 48000, 0};
    // Kind 6 shows the same codec name as kind 1 but has Edit disabled, so the codec text doesn't
    // tell whether a track can be edited.
    const Format moved{6, 44100, 16, 2, 0, 48000, 0};
    const std::string unknown = Text(58740);
    // Text(58738) goes with two channels and Text(58737) with one. The last row has no format,
    // which blanks its format texts but leaves Edit enabled.
    const struct {
        const char* name;
        std::string reference;
        const Format* format;
        std::string codec, folder, rate, bits, channels;
        bool knownTime;
        bool editable;
    } cases[] = {
        {"cd", "D:\\Track01.cda", &cd, "CD AUDIO", "D:", "44.1 kHz", "", Text(58738), false, false},
        {"aac", "C:\\music\\gone.sdi", &aac, "MPEG-2 AAC", "C:\\music", "22.05 kHz", "128kbps", Text(58738), false, true},
        {"mp3", "C:\\music\\song.mp3", &mp3Vbr, "SECURE MP3", "C:\\music", "44.1 kHz", "VBR128kbps", Text(58738), true,
         true},
        {"card", "sdcard://00000001,00000002", &card, "SD AUDIO", "", "44.1 kHz", "64kbps", Text(58737), false, false},
        {"wave", "C:\\music\\w.wav", &wave, "WAVE SOUND", "C:\\music", "48.0 kHz", "", Text(58738), false, true},
        {"download", "/srv/dl/a.sdi", &download, "EMD AAC", "/srv/dl", "32.0 kHz", "48kbps", Text(58737), false, false},
        {"moved", "C:\\x\\m.sdi", &moved, "MPEG-2 AAC", "C:\\x", "44.1 kHz", "96kbps", Text(58738), false, false},
        {"missing", "C:\\x\\none.sdi", nullptr, "", "", "", "", "", false, true},
    };
    for (const auto& c : cases) {
        const Shown shown = Show(Track(c.reference, c.format, "\xF8\x61", "\xF8\x62"));
        EXPECT_EQ(shown.texts.at(CDetailDlg::kCodec), c.codec) << c.name;
        EXPECT_EQ(shown.texts.at(CDetailDlg::kFolder), c.folder) << c.name;
        EXPECT_EQ(shown.texts.at(CDetailDlg::kSamplingRate), c.rate) << c.name;
        EXPECT_EQ(shown.texts.at(CDetailDlg::kBitRate), c.bits) << c.name;
        EXPECT_EQ(shown.texts.at(CDetailDlg::kChannels), c.channels) << c.name;
        if (c.knownTime) {
            // The time depends on when the file was written, so only its length is checked: four
            // digits of the year, four pairs of digits and four separators make 16.
            EXPECT_EQ(shown.texts.at(CDetailDlg::kTime).size(), 16u) << shown.texts.at(CDetailDlg::kTime);
        } else {
            EXPECT_EQ(shown.texts.at(CDetailDlg::kTime), unknown) << c.name;
        }
        EXPECT_EQ(shown.editEnabled, c.editable) << c.name;
        EXPECT_TRUE(shown.titleReadOnly) << c.name << ": the dialog opens viewing";
        EXPECT_EQ(shown.editing, 0) << c.name;
    }
}

// A folder wider than its box stays on its one line: whatever it draws lies within the first line's
// height of the folder's box, clear of the channel row below it.
TEST_F(DetailDialogTest, ALongFolderStaysOnOneLine)
{
    const Format aac{1, 44100, 16, 2, 0, 128000, 0};
    CDetailDlg dialog(nullptr, nullptr,
                      Track("C:\\Music Library\\An Artist With A Long Name\\An Album With A Long Title\\Disc One\\t.sdi",
                            &aac));
    // Two pictures of the same dialog, with and without the folder's text. The pixels that differ
    // between them are the ones the text drew.
    platform::gdi::Bitmap withFolder, without;
    CRect box;
    int lineHeight = 0;
    // The dialog as it opened, then again once the folder is emptied.
    Steps({[&](HWND window) {
               CWnd* folder = dialog.GetDlgItem(CDetailDlg::kFolder);
               CString text;
               folder->GetWindowText(text);
               EXPECT_EQ(std::string(text),
                         "C:\\Music Library\\An Artist With A Long Name\\An Album With A Long Title\\Disc One");
               // Measures with the control's own font, as the line height depends on it. The font
               // the DC had before is put back ahead of releasing the DC.
               HDC dc = ::GetDC(folder->m_hWnd);
               HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(folder->SendMessage(WM_GETFONT)));
               TEXTMETRICA metrics{};
               ::GetTextMetricsA(dc, &metrics);
               ::SelectObject(dc, old);
               ::ReleaseDC(folder->m_hWnd, dc);
               lineHeight = metrics.tmHeight;
               // GetWindowRect gives screen coordinates, while the snapshot is indexed from the
               // dialog's corner, so the box is shifted by the position of the frame.
               CRect frame;
               ::GetWindowRect(window, &frame);
               folder->GetWindowRect(&box);
               box.OffsetRect(-frame.left, -frame.top);
               EXPECT_TRUE(platform::present::Snapshot(window, withFolder));
               // Emptied after the first snapshot; the second is taken in the next step, which
               // gives the window a turn to repaint.
               folder->SetWindowText("");
           },
           [&](HWND window) {
               EXPECT_TRUE(platform::present::Snapshot(window, without));
               EndDialog(window, IDCANCEL);
           }});
    dialog.DoModal();
    // Still 0 if the first step never ran. The check after it makes sure the box is taller than
    // one line, since otherwise a wrapped line would be clipped away and go unnoticed.
    ASSERT_GT(lineHeight, 0);
    ASSERT_LT(lineHeight, box.Height()) << "a second line would show in the box";
    // The loops read the same x and y from both bitmaps, so their sizes have to agree.
    ASSERT_EQ(withFolder.Width(), without.Width());
    ASSERT_EQ(withFolder.Height(), without.Height());
    int drawn = 0, beyondTheLine = 0;
    // Compares the low 24 bits of the pixels and leaves the top byte out.
    for (int y = 0; y < withFolder.Height(); ++y)
        for (int x = 0; x < withFolder.Width(); ++x)
            if ((withFolder.At(x, y) & 0xFFFFFF) != (without.At(x, y) & 0xFFFFFF)) {
                ++drawn;
                // Adds 1 for a changed pixel outside the first line. With a box top of 100 and a
                // line height of 12, rows 100 to 111 are inside, and row 112 counts as beyond
                // although the box still covers it.
                beyondTheLine += !(box.PtInRect(CPoint(x, y)) && y < box.top + lineHeight);
            }
    // Without this lower bound a folder that drew nothing would pass the next check.
    EXPECT_GT(drawn, 50) << "the folder shows";
    EXPECT_EQ(beyondTheLine, 0) << "pixels of the folder outside its first line";
}

TEST_F(DetailDialogTest, TextsAndLabelsComeFromTheTrackAndNoPlaceholderShows)
{
    // The coded name bytes F8 61 and F8 62 have to appear as "A" and "B", so names are decoded for
    // display, while the readings "a" and "b" come back as they were set.
    ITrack* named = Track("C:\\a.sdi", nullptr, "\xF8\x61", "\xF8\x62");
    named->SetRomanizedName("a");
    named->SetRomanizedArtist("b");
    named->SetMetadata("LABELNAME", "Label");
    named->SetMetadata("RECORD_COMPANY", "Records");
    named->SetUserData("COPYRIGHT", "(c) 2026");
    Shown shown = Show(named);
    EXPECT_EQ(shown.texts.at(CDetailDlg::kTitle), "A");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kArtist), "B");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kTitleReading), "a");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kArtistReading), "b");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kLabelName), "Label");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kRecordCompany), "Records");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kCopyright), "(c) 2026");
    shown = Show(Track("C:\\b.sdi", nullptr));
    EXPECT_EQ(shown.texts.at(CDetailDlg::kTitle), "");
    EXPECT_EQ(shown.texts.at(CDetailDlg::kArtist), "");
}

// `before` acts on a dialog without a window and `after` on an open one, so SetReadOnly() must
// both keep a mode for the window to come and update existing controls. A disabled Edit button has
// two meanings in the table: with a writable title, editing is under way; with a read-only title,
// editing is not allowed.
TEST_F(DetailDialogTest, ReadOnlyAndViewOnlyBeforeAndAfterTheWindowExists)
{
    const Format aac{1, 44100, 16, 2, 0, 64000, 0};
    const Format cd{0, 44100, 16, 2, 0, 0, 0};
    ITrack* own = Track("C:\\own.sdi", &aac);
    ITrack* disc = Track("D:\\Track02.cda", &cd);
    const struct {
        const char* name;
        ITrack* track;
        std::function<void(CDetailDlg&)> before;
        std::function<void(CDetailDlg&)> after;
        bool editEnabled;
        bool readOnly;
        int editing;
    } cases[] = {
        {"editing asked before", own, [](CDetailDlg& d) { d.SetReadOnly(0); }, {}, false, false, 1},
        {"editing asked after", own, {}, [](CDetailDlg& d) { d.SetReadOnly(0); }, false, false, 1},
        {"edit button", own, {}, [](CDetailDlg& d) { d.SendMessage(WM_COMMAND, CDetailDlg::kEdit, 0); }, false, false, 1},
        {"viewing again", own, [](CDetailDlg& d) { d.SetReadOnly(0); }, [](CDetailDlg& d) { d.SetReadOnly(1); }, true,
         true, 0},
        {"view only", own, [](CDetailDlg& d) { d.m_viewOnly = 1; }, [](CDetailDlg& d) { d.SetReadOnly(0); }, false, true,
         0},
        {"view only asked to edit first", own,
         [](CDetailDlg& d) {
             // Editing is requested before m_viewOnly is set, yet the window is expected to open
             // with a read-only title and Edit disabled: the flag still counts when the window is
             // built.
             d.SetReadOnly(0);
             d.m_viewOnly = 1;
         },
         {}, false, true, 1},
        {"cd track asked to edit", disc, {}, [](CDetailDlg& d) { d.SetReadOnly(0); }, false, true, 0},
    };
    for (const auto& c : cases) {
        CDetailDlg dialog(nullptr, nullptr, c.track);
        if (c.before)
            c.before(dialog);
        Shown shown;
        // The change and the reading share one step, so the controls must show the new mode as
        // soon as `after` returns.
        Run(dialog, [&](CDetailDlg& d) {
            if (c.after)
                c.after(d);
            shown = Read(d);
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(shown.editEnabled, c.editEnabled) << c.name;
        EXPECT_EQ(shown.titleReadOnly, c.readOnly) << c.name;
        // For this row only the controls are compared; the value of Editing() is left open.
        if (std::string(c.name) != "view only asked to edit first") {
            EXPECT_EQ(shown.editing, c.editing) << c.name;
        }
    }
}

TEST_F(DetailDialogTest, EnterAndEscapeDoNothingAndAltF4Closes)
{
    CDetailDlg dialog(nullptr, nullptr, Track("C:\\k.sdi", nullptr));
    BOOL enter = FALSE, escape = FALSE;
    const INT_PTR result = Run(dialog, [&](CDetailDlg& d) {
        // PreTranslateMessage() gets hand-built key messages. TRUE means the key was consumed and
        // goes no further; the standard dialog handling would turn Enter into the default button
        // and Escape into IDCANCEL.
        MSG key{d.GetDlgItem(CDetailDlg::kTitle)->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        enter = d.PreTranslateMessage(&key);
        key.wParam = VK_ESCAPE;
        escape = d.PreTranslateMessage(&key);
        // Pressed last in the step. The dialog has to close on them before the second step of
        // Run() ends it with -2, which is what the IDCANCEL below proves.
        platform::input::Key(VK_MENU, true);
        platform::input::Key(VK_F4, true);
    });
    // The step only presses the keys, so they are released here to keep them from staying down for
    // later tests.
    platform::input::Key(VK_F4, false);
    platform::input::Key(VK_MENU, false);
    EXPECT_TRUE(enter);
    EXPECT_TRUE(escape);
    EXPECT_EQ(result, IDCANCEL);
}

// `refusal` is the id of the message text expected, or 0 when the texts are accepted. `focus` is
// the control that must hold the focus after a refusal and is not looked at when `refusal` is 0.
struct CheckCase {
    const char* name;
    std::string title, artist, titleReading, artistReading;
    UINT refusal;
    int focus;
};

class DetailChecksTest : public DetailDialogTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(DetailChecksTest, OkChecksTheTextsInOrder)
{
    const CheckCase& c = GetParam();
    CDetailDlg dialog(nullptr, nullptr, Track("C:\\c.sdi", nullptr));
    dialog.SetReadOnly(0);
    int focus = 0;
    int selectedTo = 0;
    const INT_PTR result = Run(dialog, [&](CDetailDlg& d) {
        d.SetDlgItemText(CDetailDlg::kTitle, c.title.c_str());
        d.SetDlgItemText(CDetailDlg::kArtist, c.artist.c_str());
        d.SetDlgItemText(CDetailDlg::kTitleReading, c.titleReading.c_str());
        d.SetDlgItemText(CDetailDlg::kArtistReading, c.artistReading.c_str());
        // SendMessage returns once OK has been handled, so the focus and the selection can be read
        // straight after it.
        d.SendMessage(WM_COMMAND, IDOK, 0);
        focus = GetDlgCtrlID(GetFocus());
        DWORD from = 0, to = 0;
        // EM_GETSEL writes the start and the end of the selection through the two pointers; only
        // the end is kept.
        SendMessageA(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        selectedTo = static_cast<int>(to);
    });
    const auto boxes = Boxes();
    if (c.refusal == 0) {
        // No controller takes the texts: the save fails, and the dialog still ends with IDOK.
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(boxes, (std::vector<std::string>{Text(50046) + "|" + Text(58762)}));
        return;
    }
    // The -2 comes from the second step of Run(), so the refusal left the dialog open.
    EXPECT_EQ(result, -2);
    // Refused texts and a failed save differ in the second part of the box as well: Text(58001)
    // here, Text(58762) above.
    EXPECT_EQ(boxes, (std::vector<std::string>{Text(c.refusal) + "|" + Text(58001)}));
    EXPECT_EQ(focus, c.focus);
    EXPECT_GT(selectedTo, 0) << "the offending text is selected";
}

const std::string k30 = std::string(30, 'x');
const std::string k31 = std::string(31, 'x');
const std::string k60 = std::string(60, 'y');
const std::string k61 = std::string(61, 'y');
// Thirty two-byte Shift_JIS characters, 60 bytes together, which tells a limit in characters from
// one in bytes.
const std::string kWide30 = [] {
    std::string s;
    for (int i = 0; i < 30; ++i)
        s += "\x82\xa0";  // あ
    return s;
}();

// Rows that break several rules at once fix the order of the checks: wide characters in the title
// reading, then in the artist reading, then the length of the title, the artist, the title reading
// and the artist reading. Title and artist may have 30 characters and the readings 60. The first
// row's title is 60 bytes long and still passes, so characters are counted, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Texts, DetailChecksTest,
    ::testing::Values(CheckCase{"AllAtTheirLimits", kWide30, k30, k60, k60, 0, 0},
                      CheckCase{"WideTitleReading", k31, k31, "\x82\xa0", "\x82\xa0", 50023, CDetailDlg::kTitleReading},
                      CheckCase{"WideArtistReading", k31, k31, "a", "\x82\xa0", 50023, CDetailDlg::kArtistReading},
                      CheckCase{"LongTitleBeforeLongArtist", k31, k31, k61, k61, 58823, CDetailDlg::kTitle},
                      CheckCase{"LongWideTitle", kWide30 + "\x82\xa0", "a", "a", "a", 58823, CDetailDlg::kTitle},
                      CheckCase{"LongArtist", k30, k31, k61, k61, 58823, CDetailDlg::kArtist},
                      CheckCase{"LongTitleReading", k30, k30, k61, k61, 58824, CDetailDlg::kTitleReading},
                      CheckCase{"LongArtistReading", k30, k30, k60, k61, 58824, CDetailDlg::kArtistReading}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

TEST_F(DetailDialogTest, OkWithoutEditingStoresNothing)
{
    CDetailDlg dialog(nullptr, nullptr, Track("C:\\n.sdi", nullptr, "\xF8\x61"));
    const INT_PTR result = Run(dialog, [&](CDetailDlg& d) {
        // SetDlgItemText also changes a read-only field, so OK meets a changed title and only the
        // viewing mode keeps it from being stored. This dialog has no controller, so a save would
        // have failed and raised a box; an empty list shows that none was tried.
        d.SetDlgItemText(CDetailDlg::kTitle, "changed");
        d.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(Boxes().empty()) << "no save was tried";
}

struct LinkCase {
    const char* name;
    std::string link;
    std::string browser;  // "" leaves the default
    bool opened;
};

class DetailLinkTest : public DetailDialogTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(DetailLinkTest, OnlyWebLinksReachTheOpenerAsOneArgument)
{
    const LinkCase& c = GetParam();
    // Written before the dialog runs; the same text is then expected as the program handed to the
    // opener.
    if (!c.browser.empty())
        settings::WriteText(settings::kBrowsePath, c.browser.c_str());
    ITrack* track = Track("C:\\l.sdi", nullptr);
    track->AddUrl(c.link.c_str(), Text(58889).c_str());
    std::vector<std::pair<std::string, std::string>> calls;
    // Records the call in place of starting a program. It refers to the local `calls`, so it must
    // not be used once the test body has ended.
    CDetailDlg::Opener() = [&](const std::string& program, const std::string& link) {
        calls.emplace_back(program, link);
        return 33;
    };
    CDetailDlg dialog(nullptr, nullptr, track);
    Run(dialog, [&](CDetailDlg& d) {
        // The message a static control sends its parent on a click: the control id in the low
        // word, STN_CLICKED in the high word and the control's handle in lParam.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CDetailDlg::kLink, STN_CLICKED),
                      reinterpret_cast<LPARAM>(d.GetDlgItem(CDetailDlg::kLink)->m_hWnd));
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    if (c.opened) {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].first, c.browser);
        EXPECT_EQ(calls[0].second, c.link);
    } else {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(calls.empty()) << calls.front().second;
    }
}

// The link with blanks and a semicolon has to arrive whole, as one string. The "Option" row does
// contain a web address but starts with other text, so it is refused: the scheme must open the
// link.
INSTANTIATE_TEST_SUITE_P(
    Links, DetailLinkTest,
    ::testing::Values(LinkCase{"Http", "http://a.example/", "", true},
                      LinkCase{"HttpsWithBlanks", "https://a.example/two words; rm -rf x", "", true},
                      LinkCase{"ToTheBrowser", "https://a.example/", "/usr/bin/web", true},
                      LinkCase{"File", "file:///etc/passwd", "", false},
                      LinkCase{"Path", "C:\\music\\a.sdi", "", false},
                      LinkCase{"Option", "-e http://a.example/", "/usr/bin/web", false},
                      LinkCase{"Script", "javascript:alert(1)", "", false}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

TEST_F(DetailDialogTest, AnOpenerThatIsNotFoundIsReported)
{
    ITrack* track = Track("C:\\l.sdi", nullptr);
    track->AddUrl("https://a.example/", Text(58889).c_str());
    // A result of 2 has to raise a message box. The link is accepted and the opener is called; it
    // is the opener's result that gets reported.
    CDetailDlg::Opener() = [](const std::string&, const std::string&) { return 2; };
    CDetailDlg dialog(nullptr, nullptr, track);
    Run(dialog, [&](CDetailDlg& d) {
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CDetailDlg::kLink, STN_CLICKED), 0);
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(58821) + "|" + Text(58762)}));
}

// The real library: a content file of the package writer in the media folder, edited through the dialog.
class DetailSaveTest : public DetailDialogTest {
protected:
    // The content file must be in place before a test calls StartPlayer(), since the tests ask for
    // the library's track right after it. A failed ASSERT in SetUp() keeps the test body from
    // running.
    void SetUp() override
    {
        DetailDialogTest::SetUp();
        const std::vector<uint8_t> adts =
            test_support::EncodeAdts(test_support::SineTone(440.0, 44100, 2, 1.0), 44100, 2, 128000);
        ASSERT_FALSE(test_support::WriteAacContentFile(drive_.File("root/music"), adts, "Tone").empty());
    }
    // Takes the first track of the playlist of all tracks; positions count from 1. Null covers
    // both a playlist that isn't there and a failed lookup, so callers check for it.
    ITrack* LibraryTrack()
    {
        ITitle* all = Controller().Model().AllTracksPlaylist();
        ITrack* track = nullptr;
        if (all == nullptr || all->GetTrackAt(1, &track) != S_OK)
            return nullptr;
        return track;
    }
    // Presses Edit first, because OK in viewing mode stores nothing. The reading is set to "new"
    // whatever the title, and the result is that of the dialog.
    INT_PTR Edit(ITrack* track, const char* title)
    {
        CDetailDlg dialog(player_.get(), nullptr, track);
        // With the real controller set, OK can save; the dialogs of the tests above have none.
        dialog.m_controller = &Controller();
        return Run(dialog, [&](CDetailDlg& d) {
            d.SendMessage(WM_COMMAND, CDetailDlg::kEdit, 0);
            d.SetDlgItemText(CDetailDlg::kTitle, title);
            d.SetDlgItemText(CDetailDlg::kTitleReading, "new");
            d.SendMessage(WM_COMMAND, IDOK, 0);
        });
    }
};

TEST_F(DetailSaveTest, AnEditReachesTheContentFileAndEveryPlaylistHoldingTheTrack)
{
    StartPlayer();
    ITrack* track = LibraryTrack();
    ASSERT_NE(track, nullptr);
    for (const char* name : {"Mix", "Other"}) {
        CTrackItem item(track);
        NewPlaylistInfo info;
        info.name = name;
        info.reading = "r";
        // The same item goes in twice, so the edit has to reach repeated entries of one playlist
        // as well as two separate playlists.
        info.tracks = {&item, &item};
        ASSERT_EQ(Controller().CreatePlaylist(info), 0) << name;
    }
    EXPECT_EQ(Edit(track, "Renamed"), IDOK);
    EXPECT_TRUE(Boxes().empty());
    // Read again from the files.
    Controller().ReloadLibrary();
    Pump();
    // Fetched anew, so the checks look at what the reload read and not at the track object that
    // was edited.
    ITrack* reread = LibraryTrack();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(CTrackItem(reread).GetDisplayTitle(), "Renamed");
    // The list title is expected to follow the reading typed in Edit(), the display title the
    // title itself.
    EXPECT_EQ(CTrackItem(reread).GetListTitle(), "new");
    for (const char* name : {"Mix", "Other"}) {
        std::string coded;
        // Playlists are looked up by the coded form of their name, so the plain text is encoded
        // first.
        EncodeWideName(coded, name);
        ITitle* playlist = nullptr;
        Controller().FindPlaylistByName(coded, &playlist);
        ASSERT_NE(playlist, nullptr) << name;
        int32_t count = 0;
        ASSERT_EQ(playlist->GetTrackCount(&count), S_OK);
        ASSERT_EQ(count, 2) << name;
        for (int32_t at = 1; at <= count; ++at) {
            ITrack* entry = nullptr;
            ASSERT_EQ(playlist->GetTrackAt(at, &entry), S_OK);
            EXPECT_EQ(CTrackItem(entry).GetDisplayTitle(), "Renamed") << name << " " << at;
        }
    }
}

TEST_F(DetailSaveTest, AFailingSaveIsReportedAndStillEndsWithOk)
{
    StartPlayer();
    ITrack* track = LibraryTrack();
    ASSERT_NE(track, nullptr);
    // The content file's folder goes away under the library: nothing can be written beside the file.
    std::filesystem::rename(drive_.File("root/music"), drive_.File("root/moved"));
    EXPECT_EQ(Edit(track, "Renamed"), IDOK);
    // The same box as for a dialog without a controller. The result is IDOK either way, so this
    // message is the only sign of the failure that the test sees.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Text(50046) + "|" + Text(58762)}));
}

TEST_F(DetailSaveTest, ThePlaylistWindowsDetailButtonOpensTheDialogForTheCurrentTrack)
{
    StartPlayer();
    player_->SendMessage(WM_COMMAND, player::kList);
    Pump();
    CPlaylistDlg& window = player_->PlaylistWindow();
    ASSERT_NE(window.m_hWnd, nullptr);
    // The Detail button works on the current track, so there has to be one before it is pressed.
    ASSERT_NE(Controller().Model().GetCurrentTrack(), nullptr);
    std::string title, codec, folder, time;
    bool editOffered = false;
    // The playlist window creates this dialog itself, so the test has no CDetailDlg object and
    // reads the controls through the window handle.
    Steps({[&](HWND dialog) {
        char text[64] = {};
        GetDlgItemTextA(dialog, CDetailDlg::kTitle, text, sizeof text);
        title = text;
        GetDlgItemTextA(dialog, CDetailDlg::kCodec, text, sizeof text);
        codec = text;
        GetDlgItemTextA(dialog, CDetailDlg::kFolder, text, sizeof text);
        folder = text;
        GetDlgItemTextA(dialog, CDetailDlg::kTime, text, sizeof text);
        time = text;
        editOffered = IsWindowEnabled(GetDlgItem(dialog, CDetailDlg::kEdit)) != FALSE;
        // Has to close the dialog within this step: it is the only one queued, and the SendMessage
        // below does not return while the modal dialog runs.
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }});
    window.SendMessage(WM_COMMAND, playlist::kDetailButton);
    Pump();
    EXPECT_EQ(steps_.Taken(), 1u) << "the dialog ran and ended";
    EXPECT_EQ(title, "Tone");
    EXPECT_EQ(codec, "MPEG-2 AAC");
    EXPECT_EQ(folder, "C:\\music");
    EXPECT_EQ(time.size(), 16u) << time << ": the content file's time, \"%Y/%m/%d/%H:%M\"";
    EXPECT_TRUE(editOffered);
    // A modal dialog disables its owner while it runs, so the playlist window must be enabled
    // again afterwards.
    EXPECT_TRUE(window.IsWindowEnabled());
}

}  // namespace
}  // namespace detail_test
