// The file conversion dialog on the real controller, core and stream processor: a folder made by lame,
// ffmpeg and sox is listed, imported into the media folder and gathered into a playlist; ffmpeg judges
// the audio and xmllint the descriptions.
#include <filesystem>
#include <fstream>

#include "app/shell/app_strings.h"
#include "app/transfer/import_notice_dialog.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "platform/shell/shell.h"
#include "tests/app_transfer/convert_fixture.h"
#include "tests/support/outside_tool.h"

namespace convert_test {
namespace {

namespace boxes = platform::shell::test;
using test_support::RunQuietly;

// The description of a content file, as stored.
std::vector<uint8_t> DescriptionOf(const std::string& contentFile)
{
    HANDLE handle = CreateFileA(contentFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    carf::FileSource source(handle);
    carf::Package package;
    std::vector<uint8_t> description;
    if (carf::ReadPackage(source, package) != carf::kCarfOk ||
        package.FindFirst(carf::BlockType::kDescriptor) == nullptr ||
        carf::ReadBlockData(source, *package.FindFirst(carf::BlockType::kDescriptor), description) != carf::kCarfOk)
        description.clear();
    CloseHandle(handle);
    return description;
}

TEST_F(ConvertTest, AFolderOfFilesBecomesContentFilesOfANewPlaylistNamedAfterTheAlbum)
{
    MakeStandardSources();
    CFileConvertDlg& dialog = Open();
    const std::string folder = LayerPath(sources_.path()) + "\\";
    // Left out with a notice each: the mono MP3 and the 8-bit WAVE.
    EXPECT_EQ(FileRowNames(), (std::vector<std::string>{"01 first", "02 second", "03 low", "04 wave"}));
    EXPECT_EQ(notices_, (std::vector<std::string>{CImportNoticeDlg::MessageFor(folder + "05 mono.mp3", 103).Std(),
                                                   CImportNoticeDlg::MessageFor(folder + "06 eight.wav", 202).Std()}));
    EXPECT_EQ(dialog.ShownText(CFileConvertDlg::kFolderText), LayerPath(sources_.path()));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));

    Click(CFileConvertDlg::kSelectAll);
    EXPECT_EQ(dialog.CheckedCount(), 4);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));
    boxes::TakeAskedBoxes();
    ASSERT_TRUE(Execute());
    ASSERT_EQ(dialog.EndResult(), -1);
    // The completion box of the progress window, nothing else.
    const std::vector<boxes::AskedBox> asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(58847));

    const std::vector<ITrack*> tracks = PlaylistTracks("Night Songs");
    ASSERT_EQ(tracks.size(), 4u);
    const char* sources[] = {"01 first.mp3", "02 second.mp3", "03 low.mp3", "04 wave.wav"};
    for (size_t i = 0; i < tracks.size(); ++i) {
        SCOPED_TRACE(sources[i]);
        const std::string content = PackagePath(tracks[i]);
        EXPECT_EQ(std::filesystem::path(content).parent_path(), std::filesystem::path(media_.path()));
        const std::vector<int16_t> source = DecodeSource(sources_.File(sources[i]));
        const std::vector<int16_t> output = DecodeContentAudio(content, media_.File("scratch.aac"));
        ASSERT_FALSE(source.empty());
        ASSERT_FALSE(output.empty());
        const AudioMatch match = CompareAudio(source, output);
        EXPECT_GE(match.snrDb, 15.0) << "delay " << match.delay;
        // As long as the source within one AAC frame (at the 22.05 kHz source's rate, two at 44.1 kHz); the
        // delay is the codecs' own and is not added to the length.
        const long frame = i == 2 ? 2048 : 1024;
        EXPECT_NEAR(static_cast<long>(output.size() / 2), static_cast<long>(source.size() / 2), frame);
        const std::vector<uint8_t> description = DescriptionOf(content);
        ASSERT_FALSE(description.empty());
        const std::string xml = media_.File("description.xml");
        std::ofstream(xml, std::ios::binary)
            .write(reinterpret_cast<const char*>(description.data()), static_cast<std::streamsize>(description.size()));
        EXPECT_TRUE(RunQuietly("iconv -f CP932 -t UTF-8 '" + xml + "' | sed 's/shift_jis/UTF-8/' | xmllint --noout -"));
    }
    // The dialog is ready for the next run: no checks, no rows of a run, the next default name.
    EXPECT_EQ(dialog.CheckedCount(), 0);
    EXPECT_EQ(dialog.PlaylistList().GetItemCount(), 0);
    EXPECT_EQ(dialog.Progress(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(dialog.m_hWnd));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, CFileConvertDlg::kExecute)));
}

}  // namespace
}  // namespace convert_test
