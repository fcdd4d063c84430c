// The transfer transaction onto a FAT card image: a title of two tracks from package files, from
// packages in memory and from streamed chunks, judged by fsck.fat and by reading the audio objects
// back; the state machine's refusals; and transfers broken at each step, which must leave the card with
// its catalogue (or with the tracks wholly written) and no temporary file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "asp_frame_list.h"
#include "big_endian.h"
#include "card/plugin/reader/track_reader.h"
#include "card/plugin/transfer/frame_parsers.h"
#include "codecs/aac/decoder/aac_decoder_api.h"
#include "codecs/mp3/mp3_dec_if.h"
#include "card/plugin/catalog/catalog_interface.h"
#include "card/plugin/device/change_watcher.h"
#include "card/plugin/device/device_monitor.h"
#include "card/plugin/device/device_table.h"
#include "card/plugin/extras/track_extras.h"
#include "card/plugin/sdaudio/management_functions.h"
#include "card/plugin/sdaudio/picture_manager_file.h"
#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/playlist_operations.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/transfer/transfer_interface.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/wait.h"
#include "tests/card_plugin/card_image_fixture.h"
#include "tests/card_plugin/transfer_fixture.h"
#include "tests/card_plugin/device_events.h"
#include "tests/card_plugin/reference_audio.h"
#include "tests/card_plugin/test_package.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scope_end.h"
#include "tests/support/temp_folder.h"

namespace cardplug_test {
namespace {

TEST_F(Transfer, LongTracksArriveWholeFromFilesAndMemory)
{
    // Tracks of some hundreds of kilobytes: a package file is read in several pieces, whose ends fall
    // inside frames and frame headers; a package in memory goes in one.
    package_.tracks[0].audio = AdtsFrames(2500, 371, 5);
    package_.tracks[1].audio = AdtsFrames(1400, 419, 6);
    bytes_ = package_.Bytes();
    fat_test::WriteWholeFile(hostPackage_, std::string(bytes_.begin(), bytes_.end()));
    for (Source source : {Source::Files, Source::Memory}) {
        SCOPED_TRACE(int(source));
        ASSERT_EQ(RunTransfer(source), 0u);
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(FsckProblems(), "");
        const auto audio = TrackAudio();
        ASSERT_GE(audio.size(), 2u);
        EXPECT_TRUE(audio[audio.size() - 2] == package_.tracks[0].audio);
        EXPECT_TRUE(audio[audio.size() - 1] == package_.tracks[1].audio);
    }
}

TEST_F(Transfer, TwoTracksFromEachKindOfSource)
{
    for (Source source : {Source::Files, Source::Memory, Source::Streamed}) {
        SCOPED_TRACE(int(source));
        sdaudio::SdPlaylistHandle* playlist = nullptr;
        ASSERT_EQ(sdaudio::CreatePlaylist(Info(), &playlist), 0);
        ASSERT_EQ(RunTransfer(source, Fault::None, playlist), 0u);
        EXPECT_FALSE(reader_->Locked());
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(FsckProblems(), "");
        ASSERT_EQ(ReloadedTrackCount(), 2u);
        const auto audio = TrackAudio();
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_TRUE(audio[0] == package_.tracks[0].audio);
        EXPECT_TRUE(audio[1] == package_.tracks[1].audio);
        // Records: coding, ISRC, texts and the playlist that received the tracks.
        sdaudio::CSdAudioInfo* info = Info();
        const uint8_t* e = info->tracks[0].entry;
        EXPECT_EQ(e[sdaudio::tkm::kCodingType], 0);
        EXPECT_EQ(e[sdaudio::tkm::kCodingParameter], 64);
        EXPECT_EQ(e[sdaudio::tkm::kCodingFormat], 0x12);
        const uint8_t isrc[10] = {0x80, 'J' - 0x30, 'P' - 0x30, 'K' - 0x30, 0, 1, 0x26, 0x00, 0x00, 0x00};
        EXPECT_EQ(std::memcmp(e + sdaudio::tkm::kIsrc, isrc, 10), 0);
        EXPECT_EQ(be::Load16(e + sdaudio::tkm::kTextCode1), 2);
        EXPECT_EQ(std::memcmp(e + sdaudio::tkm::kText + 1, "Opening", 7), 0);
        EXPECT_EQ(be::Load32(e + sdaudio::tkm::kTime), 200u * 1024 * 1000 / 44100);
        EXPECT_EQ(be::Load32(info->plm.data() + sdaudio::plm::kTotalTime),
                  be::Load32(e + sdaudio::tkm::kTime) + be::Load32(info->tracks[1].entry + sdaudio::tkm::kTime));
        ASSERT_EQ(info->playlistCount, 1);
        EXPECT_EQ(info->playlists[0].entryCount, 2);
        EXPECT_EQ(Devices().slots[slot_].aobSizes[info->tracks[0].firstNumber] % 2048, 0u);
        // Empty the card for the next source.
        while (info->trackCount > 0) {
            std::vector<uint16_t> numbers;
            ASSERT_EQ(sdaudio::TrackParts(info, info->tracks[0].handle, &numbers), 0);
            ASSERT_EQ(sdaudio::DeleteTrack(info, info->tracks[0].handle), 0);
            sdaudio::DeleteAudioObjects(kCardDrive, unsigned(numbers.size()), numbers.data());
        }
        playlist = sdaudio::PlaylistHandleByNumber(info, 1);
        ASSERT_EQ(sdaudio::DeletePlaylist(info, playlist), 0);
        ASSERT_EQ(sdaudio::SdAudioInfoSave(info, kCardDrive), 0);
        RecordLoadedState(Devices().slots[slot_]);
    }
}

TEST_F(Transfer, StateMachineRefusals)
{
    const TransferControlInterface& x = TransferControl();
    uint32_t id = 7;
    EXPECT_EQ(x.BeginTransfer(0, 0, &id), kXferBeginFlag);
    EXPECT_EQ(x.BeginTransfer(0, 1, nullptr), kXferNullBeginOut);
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(x.BeginTransfer(0, 1, &id), uint32_t(kPdBusy)); // the running one stays
    EXPECT_EQ(x.IsActiveTransfer(0), 0u);
    EXPECT_EQ(x.IsActiveTransfer(1), uint32_t(kPdNullArgument));
    const void* sources[1] = {bytes_.data()};
    const uintptr_t sizes[1] = {bytes_.size()};
    // Before StartTransferProgress: refused, and the transaction ends.
    EXPECT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2),
              uint32_t(kPdBusy));
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    TransferProgressHandle* handle = nullptr;
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    // A playlist of 99 tracks cannot take another; the card lock is given back.
    sdaudio::SdPlaylistHandle* full = nullptr;
    {
        std::vector<uint16_t> numbers;
        ASSERT_EQ(sdaudio::NextFreePartNumbers(Info(), 1, &numbers), 0);
        sdaudio::NewTrackRequest r;
        r.codingParameter = 16;
        r.samplingFrequency = 44100;
        r.channels = 2;
        r.unitDurationMs = 2000;
        r.totalFrames = 10;
        r.parts.push_back({numbers[0], 0, {1000}});
        sdaudio::SdTrackHandle* t = nullptr;
        ASSERT_EQ(sdaudio::AddTrack(Info(), r, &t), 0);
        ASSERT_EQ(sdaudio::CreatePlaylist(Info(), &full), 0);
        for (int i = 0; i < 99; ++i)
            ASSERT_EQ(sdaudio::AppendToPlaylist(full, t), 0);
    }
    EXPECT_EQ(x.OpenTransferPackage(full, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2), kXferPlaylistFull);
    EXPECT_FALSE(reader_->Locked());
    // A failed card lock.
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    RefuseNextLock(*reader_);
    EXPECT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2),
              uint32_t(kPdLockFailed));
    EXPECT_FALSE(reader_->Locked());
    // Write protection comes from the reader's card test; a card taken out is first seen as a changed
    // card (its management files are gone). Either way the card stays unlocked.
    for (const bool removed : {false, true}) {
        ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
        ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
        if (removed)
            reader_->SetPresent(false);
        else
            reader_->SetWriteProtected(true);
        EXPECT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2),
                  removed ? uint32_t(kPdCardChanged) : uint32_t(kPdWriteProtected));
        EXPECT_FALSE(reader_->Locked());
        reader_->SetWriteProtected(false);
        reader_->SetPresent(true);
    }
    // SelectTransferDevice answers the same for a write-protected card.
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    reader_->SetWriteProtected(true);
    EXPECT_EQ(x.SelectTransferDevice(&Devices().slots[slot_].info, 1), uint32_t(kPdWriteProtected));
    EXPECT_FALSE(reader_->Locked());
    reader_->SetWriteProtected(false);
    // The card is locked in its reader while a transaction writes to it.
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    ASSERT_EQ(x.SelectTransferDevice(&Devices().slots[slot_].info, 1), 0u);
    EXPECT_TRUE(reader_->Locked());
    EXPECT_EQ(x.EndTransfer(0), uint32_t(kPdBusy)); // no track committed: it ends the transaction all the same
    EXPECT_FALSE(reader_->Locked());
    // EndTransfer(1) after a committed track answers 32 and still ends the transaction.
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    ASSERT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2), 0u);
    const std::string cel = package_.AudioCel(0);
    ASSERT_EQ(x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), 0, nullptr), 0u);
    uint32_t r[7];
    EXPECT_EQ(x.WriteTransferTrack(handle, 1, 1, &r[0], nullptr, &r[2], &r[3], &r[4], &r[5], &r[6]), 470u);
    EXPECT_TRUE(TemporaryFiles().empty());
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    ASSERT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2), 0u);
    ASSERT_EQ(x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), 0, nullptr), 0u);
    ASSERT_EQ(x.WriteTransferTrack(handle, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]), 0u);
    ASSERT_EQ(x.FinishTransferTracks(handle), 0u);
    EXPECT_EQ(x.EndTransfer(1), uint32_t(kPdBadDevice));
    EXPECT_EQ(x.BeginTransfer(0, 1, &id), 0u); // ended: a new one begins
    EXPECT_EQ(x.EndTransfer(0), uint32_t(kPdBusy));
    EXPECT_EQ(ReloadedTrackCount(), 2u);
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(Transfer, EndingAWrittenTrackCommitsIt)
{
    const TransferControlInterface& x = TransferControl();
    uint32_t id = 0;
    TransferProgressHandle* handle = nullptr;
    const void* sources[1] = {bytes_.data()};
    const uintptr_t sizes[1] = {bytes_.size()};
    const std::string cel = package_.AudioCel(1);
    uint32_t r[7];
    ASSERT_EQ(x.BeginTransfer(0, 1, &id), 0u);
    ASSERT_EQ(x.StartTransferProgress(0, nullptr, 0, &handle), 0u);
    ASSERT_EQ(x.OpenTransferPackage(&Info()->catalogue, 1, 0, nullptr, 0, 1, 1, 0, sizes, sources, 2), 0u);
    ASSERT_EQ(x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), 0, nullptr), 0u);
    ASSERT_EQ(x.WriteTransferTrack(handle, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]), 0u);
    EXPECT_EQ(x.EndTransfer(0), uint32_t(kPdBusy));
    EXPECT_FALSE(reader_->Locked());
    EXPECT_TRUE(TemporaryFiles().empty());
    ASSERT_EQ(ReloadedTrackCount(), 1u);
    EXPECT_TRUE(TrackAudio()[0] == package_.tracks[1].audio);
}

// The second track's transfer fails at each step: the card keeps the first track with its audio, the
// second is neither listed nor left in files.
TEST_F(Transfer, FailuresLeaveTheCatalogueWhole)
{
    const struct Case {
        Fault fault;
        uint32_t result;
        const char* what;
    } cases[] = {
        {Fault::WriteProtectBeforeImport, kXferUnreadable, "write-protected before the import"},
        {Fault::FullBeforeImport, kXferNoRoom, "card full before the import"},
        {Fault::RemoveBeforeFinish, kXferUnreadable, "card removed before the commit"},
        {Fault::AobNameTaken, kXferUnreadable, "audio object name taken"},
        {Fault::FullBeforeFinish, kXferUnreadable, "card full before the save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunTransfer(Source::Memory, c.fault), c.result);
        reader_->SetWriteProtected(false);
        if (!reader_->Present()) {
            // The card comes back; registering it again removes what the transfer left.
            reader_->SetPresent(true);
            platform::drives::ClearDrives();
            reader_ = image_->MapAs(kCardLetter);
            TableLock lock;
            UnregisterCard(slot_);
            slot_ = RegisterCard(kCardDrive, 0x1234ABCD);
        }
        Unfill();
        RemoveDirectoryA(CardPath("\\SD_AUDIO\\AOB002.SA1").c_str());
        EXPECT_FALSE(reader_->Locked());
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(ReloadedTrackCount(), 1u);
        const auto audio = TrackAudio();
        ASSERT_EQ(audio.size(), 1u);
        EXPECT_TRUE(audio[0] == package_.tracks[0].audio);
        EXPECT_FALSE(CardHas("\\SD_AUDIO\\AOB002.SA1"));
        EXPECT_EQ(FsckProblems(), "");
        // Back to an empty card.
        sdaudio::CSdAudioInfo* info = Info();
        std::vector<uint16_t> numbers;
        ASSERT_EQ(sdaudio::TrackParts(info, info->tracks[0].handle, &numbers), 0);
        ASSERT_EQ(sdaudio::DeleteTrack(info, info->tracks[0].handle), 0);
        ASSERT_EQ(sdaudio::SdAudioInfoSave(info, kCardDrive), 0);
        RecordLoadedState(Devices().slots[slot_]);
        sdaudio::DeleteAudioObjects(kCardDrive, unsigned(numbers.size()), numbers.data());
    }
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

class Watcher : public Transfer {
protected:
    // Starts a watcher on the manual clock that counts its change reports.
    std::unique_ptr<ChangeWatcher> StartCounting()
    {
        platform::clock::UseManualClock(0, platform::clock::kDefaultManualFileTime);
        return ChangeWatcher::Start(slot_, [this](int) {
            std::lock_guard lock(m_);
            ++events_;
        });
    }

    int Events()
    {
        std::lock_guard lock(m_);
        return events_;
    }

    // Moves the clock on while the watcher works through a change: no sleep, a bounded number of steps.
    void StepUntilReported(ChangeWatcher& w)
    {
        for (int step = 0; step < 2000 && Events() == 0; ++step) {
            ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(w.Thread()));
            platform::clock::Advance(1000);
        }
    }

private:
    std::mutex m_;
    int events_ = 0;
};

TEST_F(Watcher, ReloadsOnceAfterAnOutsideWriteAndNotAfterItsOwnSave)
{
    auto w = StartCounting();
    ASSERT_TRUE(w);
    // The plug-in's own save records its times.
    {
        TableLock lock;
        ASSERT_EQ(sdaudio::CreatePlaylist(Info(), nullptr), 0);
        ASSERT_EQ(sdaudio::SdAudioInfoSave(Info(), kCardDrive), 0);
    }
    platform::clock::Advance(4000);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(w->Thread()));
    // Another program adds a playlist. Its save is one change for the watcher: under the table, so that
    // the watcher, which reloads under the table, never reads the card between two of the save's files.
    {
        TableLock lock;
        sdaudio::CSdAudioInfo* other = nullptr;
        ASSERT_EQ(sdaudio::SdAudioInfoCreate(kCardDrive, {}, &other), 0);
        ASSERT_EQ(sdaudio::CreatePlaylist(other, nullptr), 0);
        ASSERT_EQ(sdaudio::SdAudioInfoSave(other, kCardDrive), 0);
        sdaudio::SdAudioInfoFree(other);
    }
    ASSERT_NO_FATAL_FAILURE(StepUntilReported(*w));
    ASSERT_EQ(Events(), 1);
    {
        TableLock lock;
        EXPECT_EQ(Info()->playlistCount, 2);
    }
    for (int i = 0; i < 3; ++i) {
        platform::clock::Advance(1000);
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(w->Thread()));
    }
    w.reset();
    platform::clock::UseRealClock();
    EXPECT_EQ(Events(), 1);
}

// Another program's save made by a thread that ends holding the table: the watcher, waiting for the table
// to reload, owns it once it is abandoned, and gives it back after the reload.
TEST_F(Watcher, OwnsATableAbandonedDuringAnOutsideSaveAndGivesItBack)
{
    auto w = StartCounting();
    ASSERT_TRUE(w);
    int playlists = 0;
    {
        TableLock lock;
        playlists = Info()->playlistCount;
    }
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(w->Thread()));
    std::thread([&] {
        ASSERT_TRUE(HoldTable());
        sdaudio::CSdAudioInfo* other = nullptr;
        ASSERT_EQ(sdaudio::SdAudioInfoCreate(kCardDrive, {}, &other), 0);
        ASSERT_EQ(sdaudio::CreatePlaylist(other, nullptr), 0);
        ASSERT_EQ(sdaudio::SdAudioInfoSave(other, kCardDrive), 0);
        sdaudio::SdAudioInfoFree(other);
    }).join();
    ASSERT_NO_FATAL_FAILURE(StepUntilReported(*w));
    ASSERT_EQ(Events(), 1);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(w->Thread()));
    bool othersGetTheTable = false;
    std::thread([&] {
        const DWORD taken = WaitForSingleObject(TableMutexHandle(), 0);
        othersGetTheTable = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED_0;
        if (othersGetTheTable)
            ReleaseTable();
    }).join();
    w.reset(); // before the table is asked for here: a watcher that kept it gives it up when it ends
    platform::clock::UseRealClock();
    EXPECT_TRUE(othersGetTheTable) << "the watcher kept the table";
    TableLock lock;
    EXPECT_EQ(Info()->playlistCount, playlists + 1) << "loaded again";
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

// Collects what the track reader delivers.
struct Sink {
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint8_t> pcm;
    std::vector<uint32_t> kinds;
    bool ended = false;
    uint32_t takeAtMost = UINT32_MAX;
    static void Callback(int32_t, uintptr_t user, const uint8_t* data, uint32_t length, uint32_t kind, uint32_t* consumed)
    {
        auto* s = reinterpret_cast<Sink*>(user);
        std::lock_guard lock(s->m);
        s->kinds.push_back(kind);
        if (kind == kFramePcm) {
            const uint32_t n = std::min(length, s->takeAtMost);
            s->pcm.insert(s->pcm.end(), data, data + n);
            *consumed = n;
        } else {
            s->ended = true;
        }
        s->cv.notify_all();
    }
    // Waits (bounded) until the callback was called `n` times.
    bool WaitCalls(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, limit, [&] { return kinds.size() >= n; });
    }
    bool WaitEnd()
    {
        std::unique_lock lock(m);
        return cv.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
    }
};


class TrackReader : public Transfer {
protected:
    // Puts one track of `audio` on the card and answers its handle.
    sdaudio::SdTrackHandle* PutTrack(const std::vector<uint8_t>& audio, uint8_t codec, int32_t durationMs)
    {
        package_.tracks.resize(1);
        package_.tracks[0].audio = audio;
        package_.tracks[0].codec = codec;
        package_.tracks[0].durationMs = durationMs;
        bytes_ = package_.Bytes();
        EXPECT_EQ(RunTransfer(Source::Memory), 0u);
        return Info()->trackCount ? Info()->tracks[Info()->trackCount - 1].handle : nullptr;
    }

    // The ADTS frames of a sine of `hz` for `seconds` that ffmpeg encodes as the card's AAC; none when
    // ffmpeg fails.
    std::vector<std::vector<uint8_t>> SineAacFrames(const std::string& name, int hz, int seconds)
    {
        const std::string out = folder_.File(name);
        if (!test_support::RunQuietly("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=" + std::to_string(hz) +
                                      ":duration=" + std::to_string(seconds) +
                                      ":sample_rate=44100 -ac 2 -c:a aac -profile:a mpeg2_aac_low -aac_pns 0 -b:a 128k -f adts "
                                      "-write_mpeg2 1 " + out))
            return {};
        return Frames(ReadHostFile(out), true);
    }

    // Puts the frames on the card as one AAC track of `seconds`.
    sdaudio::SdTrackHandle* PutAacTrack(const std::vector<std::vector<uint8_t>>& frames, int seconds)
    {
        std::vector<uint8_t> stream;
        for (const auto& f : frames)
            stream.insert(stream.end(), f.begin(), f.end());
        return stream.empty() ? nullptr : PutTrack(stream, 0, seconds * 1000);
    }
};

TEST_F(TrackReader, PcmEqualsTheDecodersOutputForAacAndMp3)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const TrackReaderControlInterface& reader = TrackReaderControl();
    for (bool aac : {true, false}) {
        SCOPED_TRACE(aac ? "AAC" : "MP3");
        const std::string out = folder_.File(aac ? "a.aac" : "a.mp3");
        ASSERT_TRUE(test_support::RunQuietly(
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=3:sample_rate=44100 -ac 2 " +
            std::string(aac ? "-c:a aac -profile:a mpeg2_aac_low -aac_pns 0 -b:a 128k -f adts -write_mpeg2 1 " : "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3 ") + out));
        std::vector<uint8_t> stream = ReadHostFile(out);
        const auto frames = Frames(stream, aac);
        ASSERT_GT(frames.size(), 50u);
        stream.clear();
        for (const auto& f : frames)
            stream.insert(stream.end(), f.begin(), f.end());
        const std::vector<uint8_t> expected = ReferencePcm(frames, aac);
        sdaudio::SdTrackHandle* track = PutTrack(stream, aac ? 0 : 5, 3000);
        ASSERT_NE(track, nullptr);
        Sink sink;
        PD_TrackReader* r = nullptr;
        ASSERT_EQ(reader.OpenCardTrack(track, &Sink::Callback, reinterpret_cast<uintptr_t>(&sink), 0, 0, &r), 0u);
        PD_TrackReader* second = nullptr;
        EXPECT_EQ(reader.OpenCardTrack(track, &Sink::Callback, 0, 0, 0, &second), uint32_t(kPdBusy));
        EXPECT_EQ(reader.StopCardTrack(r), uint32_t(kPdBusy)); // never started
        EXPECT_EQ(reader.SuspendCardTrack(r), uint32_t(kPdBusy));
        uint32_t trackTime = be::Load32(TrackOf(Info(), track)->entry + sdaudio::tkm::kTime);
        EXPECT_EQ(reader.PlayCardTrackFrom(trackTime, r), kPdStartBeyondTrack);
        ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
        ASSERT_TRUE(sink.WaitEnd());
        EXPECT_EQ(sink.kinds.back(), uint32_t(kFrameEnd));
        EXPECT_TRUE(sink.pcm == expected) << sink.pcm.size() << " vs " << expected.size();
        EXPECT_EQ(reader.StopCardTrack(r), 0u); // already stopped at the end
        // Again from the last moment of the track: a little PCM, then the end.
        {
            std::lock_guard lock(sink.m);
            sink.pcm.clear();
            sink.ended = false;
        }
        ASSERT_EQ(reader.PlayCardTrackFrom(trackTime - 1, r), 0u);
        ASSERT_TRUE(sink.WaitEnd());
        EXPECT_GT(sink.pcm.size(), 0u);
        EXPECT_LT(sink.pcm.size(), expected.size());
        EXPECT_EQ(reader.CloseCardTrack(r), 0u);
        EXPECT_EQ(reader.CloseCardTrack(r), uint32_t(kPdBusy));
        EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderIdle));
    }
}

TEST_F(TrackReader, AnOversizedFrameOnTheCardIsRefused)
{
    // A card whose first ADTS frame header claims 6,000 bytes: more than a frame slice of the reader's
    // buffer (a transfer never writes such a frame; a damaged or foreign card may hold one).
    sdaudio::SdTrackHandle* track = PutTrack(AdtsFrames(200, 150, 9), 0, 4000);
    ASSERT_NE(track, nullptr);
    const std::string aob = "\\SD_AUDIO\\AOB001.SA1";
    std::vector<uint8_t> bytes = GetCardFile(aob);
    ASSERT_GT(bytes.size(), 7u);
    bytes[3] = uint8_t((bytes[3] & 0xFC) | ((6000 >> 11) & 3));
    bytes[4] = uint8_t(6000 >> 3);
    bytes[5] = uint8_t(((6000 & 7) << 5) | (bytes[5] & 0x1F));
    PutCardFile(aob, bytes);
    const TrackReaderControlInterface& reader = TrackReaderControl();
    Sink sink;
    PD_TrackReader* r = nullptr;
    ASSERT_EQ(reader.OpenCardTrack(track, &Sink::Callback, reinterpret_cast<uintptr_t>(&sink), 0, 0, &r), 0u);
    ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
    ASSERT_TRUE(sink.WaitEnd());
    EXPECT_EQ(sink.kinds.back(), uint32_t(kFrameFailed));
    EXPECT_TRUE(sink.pcm.empty());
    // The record stays the host's until it closes it: a stop still finds it.
    EXPECT_EQ(reader.StopCardTrack(r), uint32_t(kPdBusy));
    EXPECT_EQ(reader.CloseCardTrack(r), 0u);
    EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderIdle));
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

class Catalog : public Transfer {};

TEST_F(Catalog, PlaylistsAndTextsRoundTripAndDeletingATrackRemovesItsFilesAfterTheSave)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    const CatalogControlInterface& c = CatalogControl();
    PD_DeviceInfo* device = &Devices().slots[slot_].info;
    PD_Handle catalogue = nullptr, playlist = nullptr, first = nullptr, second = nullptr;
    ASSERT_EQ(c.GetCatalog(device, &catalogue), 0u);
    EXPECT_EQ(c.CreatePlaylist(device, 2, &playlist), 672u);
    ASSERT_EQ(c.CreatePlaylist(device, 1, &playlist), 0u);
    ASSERT_EQ(c.GetPlaylistTrack(catalogue, 1, &first), 0u);
    ASSERT_EQ(c.GetPlaylistTrack(catalogue, 2, &second), 0u);
    EXPECT_EQ(c.GetPlaylistTrack(catalogue, 3, &second), 672u);
    ASSERT_EQ(c.InsertPlaylistTrack(playlist, first, 1), 0u);
    ASSERT_EQ(c.InsertPlaylistTrack(playlist, second, 1), 0u);
    EXPECT_EQ(c.InsertPlaylistTrack(catalogue, second, 1), 698u);
    uint8_t name[200] = "Road";
    ASSERT_EQ(c.SetPlaylistText(playlist, 200, name, 1, 0), 0u);
    EXPECT_EQ(c.SetPlaylistText(playlist, 199, name, 1, 0), 676u);
    PD_TrackInfo info{};
    ASSERT_EQ(c.GetTrackInfo(first, &info), 0u);
    EXPECT_EQ(info.codingKind, 0);
    EXPECT_EQ(info.samplingFrequency, 44100u);
    EXPECT_EQ(info.channels, 2);
    EXPECT_GT(info.totalBytes, 0u);
    uint8_t text[256], p1[20], p2[20], code = 0, code2 = 0;
    ASSERT_EQ(c.GetTrackText(first, 256, text, p1, p2, &code, &code2), 0u);
    EXPECT_EQ(p1[0], 0);
    EXPECT_EQ(std::memcmp(text + 1, "Opening", 7), 0);
    EXPECT_EQ(c.GetTrackText(first, 255, text, p1, p2, &code, &code2), 676u);

    // Reloaded from the card: the playlist plays the second track, then the first, under its name.
    ReloadedTrackCount();
    sdaudio::CSdAudioInfo* loaded = Info();
    ASSERT_EQ(loaded->playlistCount, 1);
    ASSERT_EQ(loaded->playlists[0].entryCount, 2);
    EXPECT_EQ(loaded->playlists[0].entries[0].track->ordinal, 1);
    EXPECT_EQ(loaded->playlists[0].entries[1].track->ordinal, 0);
    EXPECT_EQ(std::memcmp(loaded->playlists[0].record + sdaudio::plrec::kName, "Road", 4), 0);

    // A playlist entry leaves its playlist only; a catalogue track leaves the card with its files.
    PD_Handle list = nullptr, entry = nullptr, track = nullptr;
    ASSERT_EQ(c.GetPlaylist(device, 1, &list), 0u);
    ASSERT_EQ(c.GetPlaylistTrack(list, 1, &entry), 0u);
    ASSERT_EQ(c.DeleteCardTrack(entry), 0u);
    EXPECT_EQ(Info()->trackCount, 2);
    EXPECT_EQ(Info()->playlists[0].entryCount, 1);
    ASSERT_EQ(c.GetCatalog(device, &catalogue), 0u);
    ASSERT_EQ(c.GetPlaylistTrack(catalogue, 1, &track), 0u);
    const uint16_t number = Info()->tracks[0].firstNumber;
    char aob[32];
    std::snprintf(aob, sizeof aob, "\\SD_AUDIO\\AOB%03u.SA1", unsigned(number));
    ASSERT_TRUE(CardHas(aob));
    ASSERT_EQ(c.DeleteCardTrack(track), 0u);
    EXPECT_FALSE(CardHas(aob));
    EXPECT_EQ(ReloadedTrackCount(), 1u);
    EXPECT_EQ(Info()->playlists[0].entryCount, 0); // its entry went with the track
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

// What a consumer does not take is offered again 300 ms later (on the layer's clock) from the buffer's
// start; suspend, resume and stop while the reader waits to offer it.
TEST_F(TrackReader, UnconsumedPcmIsOfferedAgainAndTheControlsFollowTheState)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    const auto frames = SineAacFrames("b.aac", 330, 2);
    ASSERT_FALSE(frames.empty());
    const std::vector<uint8_t> expected = ReferencePcm(frames, true);
    sdaudio::SdTrackHandle* track = PutAacTrack(frames, 2);
    ASSERT_NE(track, nullptr);
    platform::clock::UseManualClock();
    const TrackReaderControlInterface& reader = TrackReaderControl();
    Sink sink;
    sink.takeAtMost = 8 * 4096 / 2; // half of the first batch
    PD_TrackReader* r = nullptr;
    ASSERT_EQ(reader.OpenCardTrack(track, &Sink::Callback, reinterpret_cast<uintptr_t>(&sink), 0, 0, &r), 0u);
    EXPECT_EQ(reader.ResumeCardTrack(r), uint32_t(kPdBusy));
    ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
    auto calls = [&] {
        std::lock_guard lock(sink.m);
        return sink.kinds.size();
    };
    ASSERT_TRUE(sink.WaitCalls(1));
    ASSERT_EQ(calls(), 1u);
    EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderRunning));
    ASSERT_EQ(reader.SuspendCardTrack(r), 0u);
    EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderSuspended));
    ASSERT_EQ(reader.ResumeCardTrack(r), 0u);
    // The rest comes once the clock has moved 300 ms. Steps that come before the reader's thread took its
    // turn only move the clock further; the bound on the real time only ends a test whose call never comes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (calls() < 2 && std::chrono::steady_clock::now() < limit) {
        platform::clock::Advance(300);
        sink.WaitCalls(2, std::chrono::milliseconds(20));
    }
    ASSERT_GE(calls(), 2u);
    {
        std::lock_guard lock(sink.m);
        ASSERT_GE(sink.pcm.size(), 8u * 4096);
        EXPECT_TRUE(std::equal(sink.pcm.begin(), sink.pcm.begin() + 8 * 4096, expected.begin()));
    }
    ASSERT_EQ(reader.StopCardTrack(r), 0u);
    EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderStopped));
    const size_t after = calls();
    platform::clock::Advance(3000);
    EXPECT_EQ(calls(), after); // nothing after the stop returned
    EXPECT_EQ(reader.CloseCardTrack(r), 0u);
    platform::clock::UseRealClock();
}

// A pause that comes as the reader reaches its track's end: the thread ends the stream (moving the
// state on to stopped) and parks at its next wait under the pause's suspension. The resume and stop that
// follow must still let it go, or the next play never runs.
TEST_F(TrackReader, APauseAtTheTracksEndStillLetsTheNextPlayRun)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    sdaudio::SdTrackHandle* track = PutAacTrack(SineAacFrames("c.aac", 550, 1), 1);
    ASSERT_NE(track, nullptr);
    // Takes every offer; holds the reader inside its first end call until the test lets it go.
    struct EndHold {
        std::mutex m;
        std::condition_variable cv;
        int ends = 0;
        bool release = false;
        static void Callback(int32_t, uintptr_t user, const uint8_t*, uint32_t length, uint32_t kind, uint32_t* consumed)
        {
            auto* h = reinterpret_cast<EndHold*>(user);
            if (kind == kFramePcm) {
                *consumed = length;
                return;
            }
            std::unique_lock lock(h->m);
            ++h->ends;
            h->cv.notify_all();
            h->cv.wait(lock, [&] { return h->release; });
        }
        bool WaitEnds(int n)
        {
            std::unique_lock lock(m);
            return cv.wait_for(lock, std::chrono::seconds(30), [&] { return ends >= n; });
        }
    } hold;
    const TrackReaderControlInterface& reader = TrackReaderControl();
    PD_TrackReader* r = nullptr;
    ASSERT_EQ(reader.OpenCardTrack(track, &EndHold::Callback, reinterpret_cast<uintptr_t>(&hold), 0, 0, &r), 0u);
    ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
    ASSERT_TRUE(hold.WaitEnds(1));
    // The pause, while the thread is still inside the stream.
    ASSERT_EQ(reader.SuspendCardTrack(r), 0u);
    {
        std::lock_guard lock(hold.m);
        hold.release = true;
    }
    hold.cv.notify_all();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30); // only a hang guard
    while (TrackReaderStateWord() != kReaderStopped && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_EQ(TrackReaderStateWord(), uint32_t(kReaderStopped)) << "the stream did not end";
    // What the card track unit does when it ends a paused stream, then the next play.
    reader.ResumeCardTrack(r);
    EXPECT_EQ(reader.StopCardTrack(r), 0u);
    ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
    EXPECT_TRUE(hold.WaitEnds(2)) << "the next play never ran";
    EXPECT_EQ(reader.CloseCardTrack(r), 0u);
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

// The track extras table over two transferred tracks: their files, attributes, time and pictures, the
// private files, and the device monitor's suspension.
class TrackExtras : public Transfer {
protected:
    const TrackExtrasControlInterface& x = TrackExtrasControl();
    PD_DeviceInfo* Device() { return &Devices().slots[slot_].info; }
    PD_Handle Track(unsigned ordinal) { return Info()->tracks[ordinal].handle; }
};

TEST_F(TrackExtras, TrackFilesAttributesAndTime)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    uint32_t count = 0;
    ASSERT_EQ(x.GetTrackFileCount(Track(0), &count), 0u);
    ASSERT_EQ(count, 1u);
    uint32_t numbers[2] = {};
    EXPECT_EQ(x.GetTrackFileNumbers(Track(0), 2, numbers), kPdPartCountDiffers);
    EXPECT_EQ(numbers[0], 0u) << "nothing written on a count mismatch";
    ASSERT_EQ(x.GetTrackFileNumbers(Track(0), 1, numbers), 0u);
    PD_Handle found = nullptr;
    ASSERT_EQ(x.FindTrackOfFile(Device(), numbers[0], &found), 0u);
    EXPECT_EQ(found, Track(0));
    EXPECT_EQ(x.FindTrackOfFile(Device(), 0, &found), kPdNoSuchFile);
    EXPECT_EQ(x.FindTrackOfFile(Device(), 998, &found), kPdNoSuchFile);
    EXPECT_EQ(x.FindTrackOfFile(Device(), numbers[0], nullptr), uint32_t(kPdNullArgument));
    EXPECT_EQ(x.GetTrackFileCount(Track(0), nullptr), uint32_t(kPdNullArgument));

    EXPECT_EQ(x.SetTrackAttribute(Track(0), 2, 0), kPdBadAttributeFlag);
    EXPECT_EQ(x.SetTrackAttribute(Track(0), 1, 3), kPdBadAttributeKind);
    ASSERT_EQ(x.SetTrackAttribute(Track(0), 1, 2), 0u);
    ASSERT_EQ(x.SetTrackTime(Track(1), 1234), 0u);
    ASSERT_EQ(ReloadedTrackCount(), 2u); // both changes were saved
    uint32_t flag = 0, kind = 0;
    ASSERT_EQ(x.GetTrackAttributes(Track(0), &flag, &kind), 0u);
    EXPECT_EQ(flag * 10 + kind, 12u);
    PD_TrackInfo info{};
    ASSERT_EQ(x.GetTrackInfo(Track(1), &info), 0u);
    EXPECT_EQ(info.trackTime, 1234u);
    uint8_t state = 9;
    ASSERT_EQ(x.CheckTrackFiles(Track(0), &state), 0u);
    EXPECT_EQ(state, 0) << "the track has its audio object, not only a text file";
    EXPECT_EQ(FsckProblems(), "");
}

// The core deletes a card track by deleting its pictures first and the track after: a picture that
// another track shows keeps its file and one use; the last track's delete takes the file.
TEST_F(TrackExtras, PicturesOfDeletedTracksAreReleasedOnce)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    {
        TableLock lock;
        void* picture = nullptr;
        ASSERT_EQ(sdaudio::SDA_AddPicture(Info(), 7, 0, 0, 0, 0, 11, sdaudio::kPictureFile, &picture), 0u);
        ASSERT_EQ(sdaudio::SDA_AttachPicture(Track(0), picture), 0u);
        ASSERT_EQ(sdaudio::SDA_AttachPicture(Track(1), picture), 0u);
        ASSERT_EQ(SaveCatalog(slot_), 0u);
    }
    std::vector<uint8_t> jpeg(11, 0);
    jpeg[0] = 0xFF;
    jpeg[1] = 0xD8;
    PutCardFile("\\SD_AUDIO\\POB007.JPG", jpeg);
    const CatalogControlInterface& c = CatalogControl();
    for (int left = 2; left > 0; --left) {
        SCOPED_TRACE(left);
        PD_Handle track = Track(0);
        uint32_t pictures = 0;
        ASSERT_EQ(x.GetTrackPictureCount(track, &pictures), 0u);
        ASSERT_EQ(pictures, 1u);
        PD_PictureRecord record{};
        ASSERT_EQ(x.GetTrackPictureList(track, 1, &record), 0u);
        EXPECT_EQ(record.words[0], 7u);
        EXPECT_EQ(record.words[6], 11u); // the file's size, read afresh
        EXPECT_EQ(record.words[8], uint32_t(left));
        ASSERT_EQ(x.DeleteTrackPictures(Device(), 1, &record), 0u);
        ASSERT_EQ(c.DeleteCardTrack(track), 0u);
        EXPECT_EQ(CardHas("\\SD_AUDIO\\POB007.JPG"), left == 2);
        ASSERT_EQ(ReloadedTrackCount(), unsigned(left - 1));
        EXPECT_EQ(sdaudio::PictureEntry(Info()->pom.data(), 7), left == 2 ? 0x4001 : 0);
    }
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(TrackExtras, PrivateFilesAndTheMonitorsSuspension)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    for (const char* folder : {"\\private", "\\private\\TALVERON", "\\private\\TALVERON\\QUOR",
                               "\\private\\TALVERON\\QUOR\\V1.0"})
        CreateDirectoryA(CardPath(folder).c_str(), nullptr);
    PutCardFile("\\private\\TALVERON\\QUOR\\V1.0\\CRF001.crn", {1});
    PutCardFile("\\private\\TALVERON\\QUOR\\V1.0\\CRF002.crn", {2});
    const uint32_t numbers[] = {1, 5};
    EXPECT_EQ(x.DeleteTrackPrivateFiles(Device(), 0, nullptr), 0u);
    EXPECT_EQ(x.DeleteTrackPrivateFiles(Device(), 1, nullptr), kPdNoSuchFile);
    ASSERT_EQ(x.DeleteTrackPrivateFiles(Device(), 2, numbers), 0u);
    EXPECT_FALSE(CardHas("\\private\\TALVERON\\QUOR\\V1.0\\CRF001.crn"));
    EXPECT_TRUE(CardHas("\\private\\TALVERON\\QUOR\\V1.0\\CRF002.crn"));
    const uint32_t two[] = {2};
    ASSERT_EQ(x.DeleteTrackPrivateFiles(Device(), 1, two), 0u);
    for (const char* folder : {"\\private\\TALVERON\\QUOR\\V1.0", "\\private\\TALVERON\\QUOR", "\\private\\TALVERON",
                               "\\private"})
        RemoveDirectoryA(CardPath(folder).c_str());

    // Suspended twice, the table stays held until the second resume.
    const auto othersGetTheTable = [] {
        DWORD result = 0;
        std::thread other([&] {
            result = WaitForSingleObject(TableMutexHandle(), 0);
            if (result == WAIT_OBJECT_0)
                ReleaseMutex(TableMutexHandle());
        });
        other.join();
        return result == WAIT_OBJECT_0;
    };
    ASSERT_EQ(x.SuspendDeviceMonitor(), 0u);
    ASSERT_EQ(x.SuspendDeviceMonitor(), 0u);
    EXPECT_FALSE(othersGetTheTable());
    ASSERT_EQ(x.ResumeDeviceMonitor(), 0u);
    EXPECT_FALSE(othersGetTheTable());
    ASSERT_EQ(x.ResumeDeviceMonitor(), 0u);
    EXPECT_TRUE(othersGetTheTable());
    EXPECT_EQ(x.ResumeDeviceMonitor(), 0u); // at 0 it does nothing
    EXPECT_TRUE(othersGetTheTable());
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

// Another program used the card between the begin and the end of external access: at the end the
// management information is loaded again and the host hears that the card's contents changed.
TEST_F(TrackExtras, ExternalAccessReloadsTheCardAndTellsTheHost)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    DeviceEvents events;
    SetDeviceCallback(&DeviceEvents::Callback, reinterpret_cast<uintptr_t>(&events));
    const test_support::ScopeEnd withdraw([] { SetDeviceCallback(nullptr, 0); });
    EXPECT_EQ(x.BeginExternalAccess(25), 0u); // no card on Y: nothing to watch
    EXPECT_EQ(x.EndExternalAccess(), 0u);
    ASSERT_EQ(x.BeginExternalAccess(kCardDrive), 0u);
    ASSERT_EQ(x.BeginExternalAccess(kCardDrive), 0u); // nested: one watcher
    // The other program renames the catalogue in the card's playlist manager.
    std::vector<uint8_t> plm = GetCardFile("\\SD_AUDIO\\SD_AUDIO.PLM");
    ASSERT_GT(plm.size(), sdaudio::plm::kName + 5);
    std::memcpy(&plm[sdaudio::plm::kName], "Other", 5);
    SetFileAttributesA(CardPath("\\SD_AUDIO\\SD_AUDIO.PLM").c_str(), FILE_ATTRIBUTE_NORMAL);
    PutCardFile("\\SD_AUDIO\\SD_AUDIO.PLM", plm);
    ASSERT_EQ(x.EndExternalAccess(), 0u); // the inner end: the card is still the other program's
    EXPECT_EQ(events.Count(), 0u);
    ASSERT_EQ(x.EndExternalAccess(), 0u);
    std::unique_lock lock(events.m);
    ASSERT_TRUE(events.cv.wait_for(lock, std::chrono::seconds(30), [&] { return !events.seen.empty(); }));
    EXPECT_EQ(events.seen[0], std::make_pair(uint32_t(kCardChanged), uint32_t(kCardDrive)));
    lock.unlock();
    {
        TableLock table;
        EXPECT_EQ(std::memcmp(Info()->plm.data() + sdaudio::plm::kName, "Other", 5), 0) << "loaded again";
    }
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test


namespace cardplug_test {
namespace {

// The room a change needs: the management files' new copies beside the old ones, in whole clusters.
TEST_F(TrackExtras, CapacityKeepsRoomForTheManagementFiles)
{
    ASSERT_EQ(RunTransfer(Source::Memory), 0u);
    uint64_t usable = 0, total = 0, cluster = 0;
    ASSERT_EQ(CardCapacity(kCardDrive, &usable, &total, &cluster), 0u);
    ULARGE_INTEGER freeToCaller{}, totalBytes{}, totalFree{};
    const std::string root = CardPath("\\");
    ASSERT_TRUE(GetDiskFreeSpaceExA(root.c_str(), &freeToCaller, &totalBytes, &totalFree));
    const auto rounded = [&](uint64_t n) { return (n + cluster - 1) / cluster * cluster; };
    const uint64_t reserve = rounded(GetCardFile("\\SD_AUDIO\\SD_AUDIO.PLM").size()) +
                             rounded(GetCardFile("\\SD_AUDIO\\SD_AUDIO.TKM").size()) + rounded(512) + rounded(1024);
    EXPECT_EQ(total, totalBytes.QuadPart);
    EXPECT_EQ(usable, freeToCaller.QuadPart - reserve);
    FillCard();
    EXPECT_EQ(CardCapacity(kCardDrive, &usable, &total, &cluster), 54u);
    EXPECT_EQ(usable, 0u);
    PD_Handle playlist = nullptr;
    EXPECT_EQ(CatalogControl().CreatePlaylist(Device(), 1, &playlist), 54u) << "no room for the new catalogue";
    Unfill();
    EXPECT_EQ(CatalogControl().CreatePlaylist(Device(), 1, &playlist), 0u);
    EXPECT_EQ(CardCapacity(25, &usable, &total, &cluster), 56u) << "no drive Y:";
}


// A stop or pause asked right after play, before the reader's thread took its turn, holds: the thread is
// kept parked (by a suspension of the test's own) until the request was made, and then never delivers.
TEST_F(TrackReader, AStopOrPauseRightAfterPlayHoldsBeforeTheThreadWakes)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    sdaudio::SdTrackHandle* track = PutAacTrack(SineAacFrames("d.aac", 440, 2), 2);
    ASSERT_NE(track, nullptr);
    // Takes every offer and keeps the thread that made the first one.
    struct Counter {
        std::atomic<int> pcm{0};
        std::atomic<HANDLE> thread{nullptr};
        static void Callback(int32_t, uintptr_t user, const uint8_t*, uint32_t length, uint32_t kind, uint32_t* consumed)
        {
            auto* c = reinterpret_cast<Counter*>(user);
            if (kind != kFramePcm)
                return;
            *consumed = length;
            if (c->thread.load() == nullptr) {
                HANDLE copy = nullptr;
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS);
                c->thread = copy;
            }
            ++c->pcm;
        }
    };
    const TrackReaderControlInterface& reader = TrackReaderControl();
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "pause");
        Counter counter;
        PD_TrackReader* r = nullptr;
        ASSERT_EQ(reader.OpenCardTrack(track, &Counter::Callback, reinterpret_cast<uintptr_t>(&counter), 0, 0, &r), 0u);
        // A first play shows the test the reader's thread.
        ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
        while (counter.thread.load() == nullptr)
            std::this_thread::yield();
        ASSERT_EQ(reader.StopCardTrack(r), 0u);
        HANDLE thread = counter.thread.load();
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(thread));
        SuspendThread(thread);
        ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(thread));
        const int before = counter.pcm.load();

        ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
        if (stop) {
            // The stop waits for the thread to park: it runs beside the test until the thread is let go.
            struct StopCall {
                const TrackReaderControlInterface* reader;
                PD_TrackReader* track;
            } call{&reader, r};
            HANDLE stopper = CreateThread(
                nullptr, 0,
                [](void* p) -> DWORD {
                    auto* c = static_cast<StopCall*>(p);
                    return c->reader->StopCardTrack(c->track);
                },
                &call, 0, nullptr);
            ASSERT_NE(stopper, nullptr);
            // A stop that holds waits for the held thread; one that was lost has already returned.
            EXPECT_TRUE(platform::kernel::WaitUntilThreadBlocked(stopper)) << "the stop did not wait for the reader";
            ResumeThread(thread);
            WaitForSingleObject(stopper, INFINITE);
            DWORD code = UINT32_MAX;
            GetExitCodeThread(stopper, &code);
            CloseHandle(stopper);
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderStopped));
        } else {
            EXPECT_EQ(reader.SuspendCardTrack(r), 0u);
            EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderSuspended));
            ResumeThread(thread);  // the pause's own suspension still holds it
        }
        ASSERT_TRUE(platform::kernel::WaitUntilThreadBlocked(thread));
        EXPECT_EQ(counter.pcm.load(), before) << "the reader delivered after the request";
        if (!stop) {
            EXPECT_EQ(reader.ResumeCardTrack(r), 0u);
        }
        EXPECT_EQ(reader.CloseCardTrack(r), 0u);
        CloseHandle(thread);
    }
}

// A play that comes as the reader's thread leaves a stream it ended by itself: the state says stopped a
// moment before the thread signals that it has left the stream. The thread is held there (by a suspension
// of the test's own, taken while it reports the end); the play must not take back the signal before it is
// given, or the signal stays set through the next stream and that stream's stop returns while the thread
// still delivers.
TEST_F(TrackReader, APlayAsTheThreadLeavesItsStreamLeavesTheNextStopWaiting)
{
    if (!test_support::HaveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    sdaudio::SdTrackHandle* track = PutAacTrack(SineAacFrames("e.aac", 660, 1), 1);
    ASSERT_NE(track, nullptr);
    // Holds the reader inside its first end call, and once `holdPcm` is set inside its next offer, until
    // the test lets it go; keeps the thread that made the first call.
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        int held = 0, pcmAfterRelease = 0;
        bool holdPcm = false, release = false;
        HANDLE thread = nullptr;
        static void Callback(int32_t, uintptr_t user, const uint8_t*, uint32_t length, uint32_t kind, uint32_t* consumed)
        {
            auto* h = reinterpret_cast<Hold*>(user);
            std::unique_lock lock(h->m);
            if (h->thread == nullptr)
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &h->thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS);
            if (kind == kFramePcm) {
                *consumed = length;
                if (!h->holdPcm)
                    return;
                if (h->release) {
                    ++h->pcmAfterRelease;
                    return;
                }
            }
            ++h->held;
            h->cv.notify_all();
            h->cv.wait(lock, [&] { return h->release; });
        }
        bool WaitHeld(int n)
        {
            std::unique_lock lock(m);
            return cv.wait_for(lock, std::chrono::seconds(30), [&] { return held >= n; });
        }
        void Release(bool value)
        {
            {
                std::lock_guard lock(m);
                release = value;
            }
            cv.notify_all();
        }
    } hold;
    struct Call {
        const TrackReaderControlInterface* reader;
        PD_TrackReader* track;
    };
    const auto start = [](LPTHREAD_START_ROUTINE body, Call* call) { return CreateThread(nullptr, 0, body, call, 0, nullptr); };
    const auto finish = [](HANDLE thread) {
        WaitForSingleObject(thread, INFINITE);
        DWORD code = UINT32_MAX;
        GetExitCodeThread(thread, &code);
        CloseHandle(thread);
        return code;
    };
    const TrackReaderControlInterface& reader = TrackReaderControl();
    PD_TrackReader* r = nullptr;
    ASSERT_EQ(reader.OpenCardTrack(track, &Hold::Callback, reinterpret_cast<uintptr_t>(&hold), 0, 0, &r), 0u);
    Call call{&reader, r};
    ASSERT_EQ(reader.PlayCardTrackFrom(0, r), 0u);
    ASSERT_TRUE(hold.WaitHeld(1));
    HANDLE thread = hold.thread;
    // The thread ends the stream under the test's suspension and parks before it signals.
    SuspendThread(thread);
    hold.Release(true);
    ASSERT_TRUE(platform::kernel::WaitUntilThreadParked(thread));
    ASSERT_EQ(TrackReaderStateWord(), uint32_t(kReaderStopped));
    {
        std::lock_guard lock(hold.m);
        hold.holdPcm = true;
        hold.release = false;
    }
    // The next play, while the thread is held (it may wait for the thread: it runs beside the test).
    HANDLE player = start([](void* p) -> DWORD {
        auto* c = static_cast<Call*>(p);
        return c->reader->PlayCardTrackFrom(0, c->track);
    }, &call);
    ASSERT_NE(player, nullptr);
    platform::kernel::WaitUntilThreadBlocked(player);  // it waits for the thread, or has played already
    ResumeThread(thread);
    EXPECT_EQ(finish(player), 0u);
    // The next stream's first offer holds the thread; the stop must wait for it to leave that stream.
    ASSERT_TRUE(hold.WaitHeld(2));
    HANDLE stopper = start([](void* p) -> DWORD {
        auto* c = static_cast<Call*>(p);
        return c->reader->StopCardTrack(c->track);
    }, &call);
    ASSERT_NE(stopper, nullptr);
    EXPECT_TRUE(platform::kernel::WaitUntilThreadBlocked(stopper)) << "the stop returned while the reader delivered";
    hold.Release(true);
    EXPECT_EQ(finish(stopper), 0u);
    EXPECT_EQ(TrackReaderStateWord(), uint32_t(kReaderStopped));
    {
        std::lock_guard lock(hold.m);
        EXPECT_EQ(hold.pcmAfterRelease, 0) << "the reader delivered after the stop";
    }
    EXPECT_EQ(reader.CloseCardTrack(r), 0u);
    CloseHandle(thread);
}

} // namespace
} // namespace cardplug_test
