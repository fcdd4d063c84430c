// The skin bitmaps fit the layouts of the windows that show them, and every text colour stands out from
// the skin under it by a contrast of at least 4.5:1 (relative luminance as the web accessibility
// guidelines define it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/kit/color_track_list.h"
#include "app/kit/list_colors.h"
#include "app/resources/skin_layouts.h"
#include "app/resources/skin_palette.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"
#include "platform/resources/resources.h"

namespace {

namespace skins = app::resources::skins;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

double Luminance(COLORREF colour)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(GetRValue(colour)) + 0.7152 * linear(GetGValue(colour)) +
           0.0722 * linear(GetBValue(colour));
}

double Contrast(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

COLORREF Ref(skins::Rgb c) { return RGB(c.r, c.g, c.b); }

std::vector<std::string> Names(const char* list)
{
    std::vector<std::string> names;
    std::stringstream in(list ? list : "");
    std::string name;
    while (std::getline(in, name, ','))
        names.push_back(name);
    return names;
}

HBITMAP Load(const std::string& name)
{
    if (name[0] == '#')
        return LoadBitmapA(nullptr, MAKEINTRESOURCEA(std::stoi(name.substr(1))));
    return LoadBitmapA(nullptr, name.c_str());
}

const skins::Window& WindowOf(const char* window)
{
    for (const skins::Window& w : skins::kWindows)
        if (std::string(w.window) == window)
            return w;
    ADD_FAILURE() << "no layout for " << window;
    return skins::kWindows[0];
}

class SkinBitmaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        bitmaps_ = LoadLibraryA("kestrelBmpJp.dll");
        extended_ = LoadLibraryA("kestrelExtendBmpJp.dll");
        ASSERT_NE(bitmaps_, nullptr);
        ASSERT_NE(extended_, nullptr);
    }
    void TearDown() override
    {
        for (HMODULE m : {bitmaps_, extended_})
            if (m)
                FreeLibrary(m);
    }
    HMODULE bitmaps_ = nullptr;
    HMODULE extended_ = nullptr;
};

// Every bitmap at the size of the place that shows it: backgrounds and title bars at their window's size,
// frame buttons, skinned buttons, pictures and the plates under scrolling texts at their controls' sizes.
TEST_F(SkinBitmaps, EachHasTheSizeOfThePlaceThatShowsIt)
{
    struct Expected {
        std::string name;
        LONG width, height;
        std::string where;
    };
    std::vector<Expected> table;
    for (const skins::Window& w : skins::kWindows) {
        table.push_back({w.background, w.width, w.height, std::string(w.window) + " client area"});
        for (const std::string& bar : Names(w.bars))
            table.push_back({bar, w.width, w.barHeight, std::string(w.window) + " title bar"});
        for (const skins::Place& p : w.frame)
            for (const std::string& name : Names(p.bitmaps))
                table.push_back({name, p.width, p.height, std::string(w.window) + " frame button"});
        for (const skins::Place& p : w.controls)
            for (const std::string& name : Names(p.bitmaps))
                table.push_back({name, p.width, p.height, std::string(w.window) + " control " + std::to_string(p.id)});
    }
    // The lists' image list of the track kinds takes 16 x 16 pictures, masked on black.
    for (const char* kind : {"IMAGE_PC_AAC", "IMAGE_PC_MP3", "IMAGE_NET_PAYED", "IMAGE_CDICON", "IMAGE_SD_NORMAL"})
        table.push_back({kind, 16, 16, "CMediaList kind image list"});

    std::set<std::string> seen;
    for (const Expected& e : table) {
        HBITMAP bitmap = Load(e.name);
        ASSERT_NE(bitmap, nullptr) << e.name << " (" << e.where << ")";
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, e.width) << e.name << " (" << e.where << ")";
        EXPECT_EQ(info.bmHeight, e.height) << e.name << " (" << e.where << ")";
        DeleteObject(bitmap);
        seen.insert(e.name);
    }
    EXPECT_GT(seen.size(), 300u);  // the table reaches nearly every bitmap of the two libraries
}

std::vector<COLORREF> Pixels(const std::string& name)
{
    std::vector<COLORREF> pixels;
    HBITMAP bitmap = Load(name);
    if (!bitmap)
        return pixels;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return pixels;
}

// The pictures one control switches between (a button's normal, pressed, hover and disabled looks, the
// repeat modes, the play states) all differ, so that each state shows.
TEST_F(SkinBitmaps, ThePicturesOfOneControlAllDiffer)
{
    for (const skins::Window& w : skins::kWindows)
        for (std::span<const skins::Place> places : {w.frame, w.controls})
            for (const skins::Place& p : places) {
                const std::vector<std::string> names = Names(p.bitmaps);
                for (size_t i = 0; i < names.size(); ++i)
                    for (size_t j = i + 1; j < names.size(); ++j)
                        EXPECT_NE(Pixels(names[i]), Pixels(names[j]))
                            << w.window << " control " << p.id << ": " << names[i] << " looks as " << names[j];
            }
}

// A background is as wide as its title bar, which ends where the close button ends; it holds every
// control, and ends a margin below the lowest one.
TEST(SkinLayouts, EveryControlAndTheFrameButtonsLieOnTheirWindow)
{
    for (const skins::Window& w : skins::kWindows) {
        SCOPED_TRACE(w.window);
        ASSERT_FALSE(w.frame.empty());
        const skins::Place& close = w.frame[0];
        EXPECT_EQ(close.x + close.width, w.width) << "the title bar ends where the close button ends";
        for (const skins::Place& p : w.frame) {
            EXPECT_EQ(p.width, skins::kFrameButtonWidth);
            EXPECT_EQ(p.height, skins::kFrameButtonHeight);
            EXPECT_EQ(p.y * 2 + p.height, w.barHeight) << "frame button centred in the bar";
        }
        int lowest = 0;
        for (const skins::Place& p : w.controls) {
            SCOPED_TRACE(p.id);
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
            EXPECT_LE(p.x + p.width, w.width);
            EXPECT_LE(p.y + p.height, w.height);
            const int shown = p.height == skins::kDropDownHeight ? skins::kDropDownClosedHeight : p.height;
            lowest = std::max(lowest, p.y + shown);
        }
        EXPECT_LE(w.height - lowest, 16) << "the background runs on far below its controls";
    }
}

// The worst contrast between a text colour and the pixels of a bitmap (or of a part of it).
double WorstContrast(COLORREF text, const std::string& bitmapName, const RECT* part)
{
    HBITMAP bitmap = Load(bitmapName);
    EXPECT_NE(bitmap, nullptr) << bitmapName;
    if (!bitmap)
        return 0;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    const RECT whole{0, 0, info.bmWidth, info.bmHeight};
    const RECT area = part ? *part : whole;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    double worst = 1e9;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            worst = std::min(worst, Contrast(text, GetPixel(dc, x, y)));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return worst;
}

// The texts the windows write over skin bitmaps, with the colour each window gives them.
TEST_F(SkinBitmaps, EveryTextColourStandsOutFromTheSkinUnderIt)
{
    struct TextOnBitmap {
        const char* source;
        COLORREF text;
        const char* bitmap;
    } plates[] = {
        {"CPlayerDlg::ShowPlaylistName, scrolling text 1143", kWhite, "STC_PLAYLIST_SCROLL"},
        {"CPlayerDlg::ShowTrackTitle, scrolling text 1142", kWhite, "STC_KYOKU_SCROLL"},
        {"CPlayerDlg::ShowTrackTitle, scrolling text 1151", kWhite, "STC_ARTIST_SCROLL"},
        {"CTransferProgressDlg::OnInitDialog, action text 1036", kBlack, "STC_01ACTION"},
        {"CTransferProgressDlg::ShowRemaining, text 1037", kBlack, "STC_01REMAIN"},
        {"CTransferProgressDlg::OnNextItem, item number 1034", kBlack, "STC_01SONGCNT"},
        {"CTransferProgressDlg::OnNextItem, item count 1035", kBlack, "STC_01TOTALCNT"},
        {"CRecordDlg::ShowPcSpace, PC used 1038", kBlack, "STC_07PCUSE"},
        {"CRecordDlg::ShowPcSpace, PC free 1039", kBlack, "STC_07PCEMPTY"},
        {"CRecordDlg::SetCardFiguresEnabled(true), SD used 1040", kBlack, "STC_07SDUSE"},
        {"CRecordDlg::SetCardFiguresEnabled(true), SD free 1041", kBlack, "STC_07SDEMPTY"},
        {"CRecordDlg::SetCardFiguresEnabled(false), SD used 1040", kWhite, "STC_07SDUSE"},
        {"CRecordDlg::SetCardFiguresEnabled(false), SD free 1041", kWhite, "STC_07SDEMPTY"},
        {"CFileConvertDlg, current folder 1029", kBlack, "STC_08REFERENCEFOLDER"},
        {"CFileConvertDlg, PC used 1038", kBlack, "STC_08PCUSE"},
        {"CFileConvertDlg, PC free 1039", kBlack, "STC_08PCEMPTY"},
    };
    for (const TextOnBitmap& t : plates)
        EXPECT_GE(WorstContrast(t.text, t.bitmap, nullptr), 4.5) << t.source << " on " << t.bitmap;

    // Static texts, check boxes and radio buttons of the skinned dialogs are drawn transparently in the
    // default black (WM_CTLCOLOR answers a null brush and sets no colour), over the background.
    struct ControlOnBackground {
        const char* window;
        int id;
        int index;  // among the places of that id (template labels share -1)
    } statics[] = {
        {"CSettingDlg", 1013, 0},         {"CSettingDlg", 1012, 0},         {"CSettingDlg", 1019, 0},
        {"CSettingDlg", 1014, 0},         {"CSettingDlg", 1064, 0},         {"CCDDBSettingDlg", 1063, 0},
        {"CCDDetailSettingDlg", 1027, 0}, {"CCDDetailSettingDlg", 1028, 0}, {"CRecordDlg", 1013, 0},
        {"CFileConvertDlg", 1056, 0},     {"CFileConvertDlg", 1057, 0},     {"CCheckInDlg", -1, 0},
        {"CCheckInDlg", -1, 1},
    };
    for (const ControlOnBackground& s : statics) {
        const skins::Window& w = WindowOf(s.window);
        int seen = 0;
        for (const skins::Place& p : w.controls) {
            if (p.id != s.id || seen++ != s.index)
                continue;
            const RECT area{p.x, p.y, p.x + p.width, p.y + p.height};
            EXPECT_GE(WorstContrast(kBlack, w.background, &area), 4.5)
                << s.window << " static " << s.id << " on " << w.background;
        }
        EXPECT_GT(seen, s.index) << s.window << " has no place " << s.id;
    }
}

// Texts on colours rather than bitmaps: the lists and the lyrics pop-up, which fill their own ground,
// and the labels the skin tool draws into the bitmaps (from the skin's palette).
TEST(SkinColours, EveryTextColourStandsOutFromItsGround)
{
    struct Pair {
        const char* source;
        COLORREF text;
        COLORREF ground;
    } pairs[] = {
        {"COwnerDrawListCtrl::DrawItem, row", kWhite, kit::kListBackground},
        {"COwnerDrawListCtrl::DrawItem, first row highlighted", RGB(0, 255, 255), kit::kListBackground},
        {"COwnerDrawListCtrl::DrawItem, selected row", kBlack, kit::kListSelection},
        {"COwnerDrawListCtrl::DrawItem, first row selected", RGB(0, 0, 255), kit::kListSelection},
        {"CSkinHeaderCtrl, header", kBlack, kit::kHeaderFace},
        {"CLyricsDlg, lyrics", kBlack, kWhite},
        {"skin labels on the dialogs' paper", Ref(skins::kInk), Ref(skins::kPaper)},
        {"skin labels on the dialogs' panels", Ref(skins::kInk), Ref(skins::kPanel)},
        {"skin headings on the dialogs' paper", Ref(skins::kHeadingInk), Ref(skins::kPaper)},
        {"skin headings on the dialogs' panels", Ref(skins::kHeadingInk), Ref(skins::kPanel)},
        {"button labels, top of the face", Ref(skins::kFaceInk), Ref(skins::kFaceTop)},
        {"button labels, bottom of the face", Ref(skins::kFaceInk), Ref(skins::kFaceBottom)},
        {"button labels hovered, top", Ref(skins::kFaceInk), Ref(skins::kHoverTop)},
        {"button labels hovered, bottom", Ref(skins::kFaceInk), Ref(skins::kHoverBottom)},
        {"active title, top of the bar", Ref(skins::kBarInk), Ref(skins::kBarTop)},
        {"active title, bottom of the bar", Ref(skins::kBarInk), Ref(skins::kBarBottom)},
        {"inactive title, top of the bar", Ref(skins::kBarGreyInk), Ref(skins::kBarGreyTop)},
        {"inactive title, bottom of the bar", Ref(skins::kBarGreyInk), Ref(skins::kBarGreyBottom)},
        {"close button hovered", Ref(skins::kBarInk), Ref(skins::kCloseHover)},
        {"frame button hovered", Ref(skins::kBarInk), Ref(skins::kHoverTop)},
        {"frame button pressed", Ref(skins::kBarInk), Ref(skins::kEdge)},
        {"player display captions and digits", Ref(skins::kAccent), Ref(skins::kDisplay)},
        {"start-up picture, name", Ref(skins::kBarInk), Ref(skins::kBarTop)},
        {"start-up picture, version", Ref(skins::kAccentLight), Ref(skins::kBody)},
    };
    for (const Pair& p : pairs)
        EXPECT_GE(Contrast(p.text, p.ground), 4.5) << p.source;

    // The transfer lists (CColorTrackList, the card list): each cell's text for every transfer state
    // (-1: a row without an item), on the list's own ground and on a selected row's (COLOR_BTNFACE, set
    // at the row's stage); the list's own colours where the row keeps them.
    const struct {
        const char* name;
        COLORREF colour;
    } grounds[] = {{"the list", GetSysColor(COLOR_WINDOW)}, {"a selected row", GetSysColor(COLOR_BTNFACE)}};
    for (int state = -1; state <= CColorTrackList::kDone; ++state)
        for (int column = 0; column < 3; ++column)
            for (const auto& ground : grounds) {
                const COLORREF set = kit::TransferRowText(state, column);
                const COLORREF text = set == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : set;
                EXPECT_GE(Contrast(text, ground.colour), 4.5)
                    << "transfer list, state " << state << ", column " << column << " on " << ground.name;
            }
    // A selected row of the focused list: the kit's highlight, whatever the row's colours.
    EXPECT_GE(Contrast(GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)), 4.5);
}

TEST(SkinColours, ContrastFollowsTheRelativeLuminanceFormula)
{
    struct Case {
        COLORREF a, b;
        double contrast;
    } cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kWhite, 1.0},
        {RGB(118, 118, 118), kWhite, 4.54},  // the lightest grey that still reads on white
        {RGB(255, 0, 0), kWhite, 4.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Contrast(c.a, c.b), c.contrast, 0.01);
}

}  // namespace
