// The detail dialog's texts of a track, as tables.
#include <gtest/gtest.h>

#include <string>

#include "app/windows/detail/detail_texts.h"

namespace {

TEST(DetailTexts, EachKindHasItsCodecName)
{
    // The rows -1 and 7 lie just outside the known kinds 0 to 6 and give an empty name and no
    // file. Having a file doesn't make a track editable: kinds 5 and 6 have one, yet the dialog
    // test expects Edit disabled for them.
    const struct {
        int kind;
        const char* name;
        bool file;
    } cases[] = {{0, "CD AUDIO", false},  {1, "MPEG-2 AAC", true}, {2, "SECURE MP3", true}, {3, "SD AUDIO", false},
                 {4, "WAVE SOUND", true}, {5, "EMD AAC", true},    {6, "MPEG-2 AAC", true}, {-1, "", false},
                 {7, "", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(detail_texts::CodecName(c.kind), c.name) << c.kind;
        EXPECT_EQ(detail_texts::HasFile(c.kind), c.file) << c.kind;
    }
}

TEST(DetailTexts, TheFolderIsTheTextBeforeTheLastSeparator)
{
    // With slashFirst the last slash is tried before the backslash, so "C:\\x/y\\z.sdi" is cut at
    // the slash and gives "C:\\x". A path without a separator gives an empty folder.
    const struct {
        std::string path;
        bool slashFirst;
        std::string folder;
    } cases[] = {
        {"D:\\Track01.cda", false, "D:"},
        {"C:\\music\\a.sdi", true, "C:\\music"},
        {"/srv/music/a.sdi", true, "/srv/music"},
        {"/a.sdi", true, ""},                       // nothing before the slash: the backslash decides
        {"C:\\x/y\\z.sdi", true, "C:\\x"},
        {"C:\\\x95\\\\a.sdi", true, "C:\\\x95\\"},  // "表" ends in 0x5C, which is no separator
        {"\x95\\", false, ""},
        {"plain", true, ""},
        {"", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail_texts::FolderOf(c.path, c.slashFirst), c.folder) << c.path;
}

TEST(DetailTexts, RatesAreShownInTheirUnits)
{
    // At least one decimal is kept and a second only when needed: 48000 gives 48.0 and 22050 gives
    // 22.05. Zero gives no text.
    const struct {
        int hertz;
        const char* text;
    } rates[] = {{44100, "44.1 kHz"}, {22050, "22.05 kHz"}, {48000, "48.0 kHz"}, {8000, "8.0 kHz"}, {0, ""}};
    for (const auto& c : rates)
        EXPECT_EQ(detail_texts::SamplingRateText(c.hertz), c.text) << c.hertz;
    // The top bit marks a variable rate and the rest is the number: 0x80000080 is the mark plus
    // 0x80, which is 128. As an int it is negative.
    const struct {
        int kbps;
        const char* text;
    } bits[] = {{128, "128kbps"}, {static_cast<int>(0x80000080u), "VBR128kbps"}, {0, ""}, {96, "96kbps"}};
    for (const auto& c : bits)
        EXPECT_EQ(detail_texts::BitRateText(c.kbps), c.text) << c.kbps;
}

TEST(DetailTexts, OnlyWebAddressesAreOpened)
{
    const struct {
        const char* link;
        bool opened;
    } cases[] = {
        {"http://a.example/", true},
        {"https://a.example/x", true},
        {"HTTPS://A.example", true},
        {"https://a.example/two words", true},
        {"http://", false},
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"C:\\music\\a.sdi", false},
        {"-e http://a.example/", false},
        {"javascript:alert(1)", false},
        {" http://a.example/", false},
        {"http://a.example/\nx", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail_texts::IsOpenableLink(c.link), c.opened) << c.link;
}

}  // namespace
