// Recording runs through the dialog: CD tracks become content files whose audio ffmpeg decodes back to
// the disc's samples, join a new playlist, and go on to the card, which fsck.fat and mtools check.
#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>

#include "app/model/playlist_item.h"
#include "app/shell/app_strings.h"
#include "app/transfer/transfer_ids.h"
#include "core/carf/carf_package.h"
#include "core/carf/carf_source.h"
#include "platform/shell/shell.h"
#include "platform/win32.h"
#include "tests/cd_dialogs/record_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/wav_io.h"

namespace record_test {
namespace {

namespace boxes = platform::shell::test;

// The audio block of a content file, written out as the ADTS stream it holds.
bool ExtractAudio(const std::string& content, const std::string& out)
{
    HANDLE handle = CreateFileA(content.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    carf::FileSource source(handle);
    carf::Package package;
    std::vector<uint8_t> audio;
    const bool ok = carf::ReadPackage(source, package) == carf::kCarfOk && package.FindAudio() != nullptr &&
                    carf::ReadBlockData(source, *package.FindAudio(), audio) == carf::kCarfOk;
    CloseHandle(handle);
    if (!ok)
        return false;
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(audio.data()),
                                               static_cast<std::streamsize>(audio.size()));
    return true;
}

// The correlation of the decoded samples with the disc's over the first `n` samples at a delay of `shift`.
double CorrelationAt(const std::vector<int16_t>& decoded, const std::vector<int16_t>& disc, size_t shift, size_t from,
                     size_t n)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double x = decoded[i + shift], y = disc[i];
        xy += x * y;
        xx += x * x;
        yy += y * y;
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : -1;
}

// The correlation of the decoded samples with the disc's at the best of the encoder's possible delays.
// The delays are ranked over a stretch of a tenth of a second (the disc is noise, so its peak is sharp),
// and the best few measured over two seconds: the whole search over two seconds took minutes under the
// sanitizers.
double BestCorrelation(const std::vector<int16_t>& decoded, const std::vector<int16_t>& disc)
{
    const size_t n = std::min<size_t>(disc.size(), 44100 * 2);
    const size_t from = std::min<size_t>(n / 2, 4096 * 2), stretch = std::min<size_t>(n - from, 4410 * 2);
    std::vector<std::pair<double, size_t>> ranked;
    for (size_t shift = 0; shift <= 4096 * 2 && shift + n <= decoded.size(); shift += 2)
        ranked.emplace_back(CorrelationAt(decoded, disc, shift, from, stretch), shift);
    const size_t kept = std::min<size_t>(ranked.size(), 3);
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept), ranked.end(), std::greater<>());
    double best = -1;
    for (size_t i = 0; i < kept; ++i)
        best = std::max(best, CorrelationAt(decoded, disc, ranked[i].second, 0, n));
    return best;
}

class RecordRun : public RecordTest {};

TEST_F(RecordRun, SelectAllWithSendToCardRecordsTheDiscIntoANewPlaylistAndOntoTheCard)
{
    MapDisc({300, 375, 450}, {"Disc", "One", "Two", "Three"}, {"Band", "A", "B", "C"});
    Start(true);
    LoggingRecordDlg& d = Open();
    ASSERT_EQ(d.CdList().GetItemCount(), 3);
    EXPECT_EQ(d.CdList().GetItemText(1, CRecordTrackList::kTitleColumn).Std(), "Two");
    EXPECT_EQ(d.CdList().GetItemText(2, CRecordTrackList::kNumberColumn).Std(), "  3");
    EXPECT_EQ(d.CdList().GetItemText(0, CRecordTrackList::kLengthColumn).Std(), "00:04");
    CString name;
    d.PlaylistCombo().GetWindowText(name);
    EXPECT_EQ(name.Std(), "Disc");
    // Single-byte CD-TEXT gives readings: the name comes from the disc's, and the list shows readings.
    EXPECT_EQ(d.CdList().View(), 0);
    CString text;
    d.ReadingEdit().GetWindowText(text);
    EXPECT_EQ(text.Std(), "Disc");
    d.ArtistReadingEdit().GetWindowText(text);
    EXPECT_EQ(text.Std(), "Band");
    EXPECT_TRUE(d.CardUsable());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(d.m_hWnd, CRecordDlg::kExecute)));

    Click(CRecordDlg::kSelectAll);
    EXPECT_EQ(d.CheckedCount(), 3);
    // 96 kbit/s: 12 bytes a millisecond, and 3000 per file.
    EXPECT_EQ(d.RequiredBytes(), 12 * (4000 + 5000 + 6000) + 3 * 3000);
    SetCheckBox(CRecordDlg::kSendToCard, true);
    EXPECT_EQ(d.SendToCard(), 1);
    boxes::QueueMessageBoxAnswer(IDOK);
    Click(CRecordDlg::kExecute);
    ASSERT_NE(d.Progress(), nullptr);
    EXPECT_EQ(d.Progress()->ModeValue(), 2);
    EXPECT_FALSE(d.IsWindowEnabled());
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(d.commands, (std::vector<UINT>{138, 138, 1180, 138, 138, 1180, 138, 138, 1180, 139, 1182, 1181, 1181,
                                             1181, 1182}));
    EXPECT_TRUE(d.IsWindowEnabled());
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(58849));

    // Three content files whose audio is the disc's.
    std::vector<std::filesystem::path> files;
    for (const auto& f : MediaFiles())
        if (f.stem() != "Disc")
            files.push_back(f);
    ASSERT_EQ(files.size(), 3u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        const std::string aac = temp_.File("track" + std::to_string(i) + ".aac");
        const std::string raw = temp_.File("track" + std::to_string(i) + ".raw");
        ASSERT_TRUE(ExtractAudio(files[i].string(), aac));
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -y -i " + aac + " -f s16le -ac 2 -ar 44100 " + raw));
        std::vector<int16_t> decoded;
        std::string error;
        ASSERT_TRUE(testsupport::ReadRawPcm16(raw, &decoded, &error)) << error;
        const std::vector<int16_t> disc = DiscPcm(static_cast<int>(i) + 1);
        EXPECT_NEAR(static_cast<double>(decoded.size()), static_cast<double>(disc.size()), 4096.0 * 2);
        // The expected error: ffmpeg's own encoder at the same bit rate on the same samples.
        const std::string pcm = temp_.File("disc.raw"), reference = temp_.File("reference.raw");
        std::ofstream(pcm, std::ios::binary).write(reinterpret_cast<const char*>(disc.data()),
                                                   static_cast<std::streamsize>(disc.size() * 2));
        ASSERT_TRUE(test_support::RunQuietly("ffmpeg -v error -y -f s16le -ac 2 -ar 44100 -i " + pcm +
                                             " -c:a aac -b:a 96k -f adts - | ffmpeg -v error -y -f aac -i - -f s16le " +
                                             reference));
        std::vector<int16_t> referenceDecoded;
        ASSERT_TRUE(testsupport::ReadRawPcm16(reference, &referenceDecoded, &error)) << error;
        const double expected = BestCorrelation(referenceDecoded, disc);
        EXPECT_GT(expected, 0.3);
        EXPECT_GT(BestCorrelation(decoded, disc), expected - 0.1);
    }

    // The new playlist holds them, in disc order.
    const int entry = d.PlaylistCombo().FindStringExact(-1, "Disc");
    ASSERT_GE(entry, 0);
    auto* item = static_cast<CPlaylistItem*>(d.PlaylistCombo().GetItemDataPtr(entry));
    ASSERT_NE(item, nullptr);
    ITitle* playlist = item->GetPlaylist();
    ASSERT_NE(playlist, nullptr);
    int32_t count = 0;
    ASSERT_EQ(playlist->GetTrackCount(&count), S_OK);
    EXPECT_EQ(count, 3);

    // The card took them into a playlist of that name.
    const std::string folder = CardFolder();
    size_t aobs = 0;
    for (size_t at = folder.find("AOB"); at != std::string::npos; at = folder.find("AOB", at + 1))
        ++aobs;
    EXPECT_EQ(aobs, 3u) << folder;
    const auto fsck = ImageOn(kCardLetter).Fsck();
    EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
    ASSERT_NE(d.CardPlaylist(), nullptr);
    EXPECT_EQ(CPlaylistItem(d.CardPlaylist()).GetDisplayName(), "Disc");
    // The dialog offers the disc again, the name now taken.
    d.PlaylistCombo().GetWindowText(name);
    EXPECT_EQ(name.Std(), "Disc\x81\x7C\x82\x4F");
    d.ReadingEdit().GetWindowText(text);
    EXPECT_EQ(text.Std(), "Disc-0");
}

TEST_F(RecordRun, StoppingTheCardTransferEndsItAfterTheTrackBeingSent)
{
    MapDisc({150, 150, 150}, {"Disc", "One", "Two", "Three"});
    Start(true);
    LoggingRecordDlg& d = Open();
    Click(CRecordDlg::kSelectAll);
    // The stop comes while the first track goes to the card.
    bool stopped = false;
    ASSERT_NO_FATAL_FAILURE(RecordStoppingTheSendAfterItsFirstTitle(d, stopped));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(d.EndResult(), -1);
    EXPECT_EQ(std::count(d.commands.begin(), d.commands.end(), ID_CARD_SEND_NEXT_ITEM), 1);
    const auto asked = boxes::TakeAskedBoxes();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, LoadAppString(58851));
    const std::string folder = CardFolder();
    size_t aobs = 0;
    for (size_t at = folder.find("AOB"); at != std::string::npos; at = folder.find("AOB", at + 1))
        ++aobs;
    EXPECT_EQ(aobs, 1u) << folder;
    EXPECT_EQ(ImageOn(kCardLetter).Fsck().exitCode, 0);
}

}  // namespace
}  // namespace record_test
