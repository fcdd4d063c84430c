// The transfer fixture: a FAT card image registered in a device slot, a two-track title of ADTS audio
// as a package file on a mapped drive and in memory, and a transfer of it through the module's
// transfer table with a fault injected before one of its steps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card/plugin/device/device_table.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/sdaudio/track_operations.h"
#include "card/plugin/transfer/transfer_interface.h"
#include "platform/drives/drives.h"
#include "platform/files/files.h"
#include "platform/scsi/sim_card_reader.h"
#include "tests/card_plugin/card_image_fixture.h"
#include "tests/card_plugin/test_package.h"
#include "tests/support/temp_folder.h"

namespace cardplug_test {

using namespace cardplug;

// The reader answers its next card lock command with a failure.
inline void RefuseNextLock(scsi::SimCardReader& reader)
{
    // The fault is tied to the lock command's opcode and answers it with a check condition. The
    // transfer that meets it reports kPdLockFailed and leaves the card unlocked.
    scsi::SimFault refusal;
    refusal.opcode = scsi::kOpCardLock;
    refusal.answer = scsi::Outcome::Check(scsi::kSenseHardwareError, 0x44);
    reader.InjectFault(refusal);
}

// Files names the package by its path on the mapped drive. Memory hands over the whole package
// when it is opened. Streamed feeds the same bytes in small pieces, one import call after another.
enum class Source { Files, Memory, Streamed };

// A fault injected into the transfer of the second track, before the step named.
enum class Fault { None, WriteProtectBeforeImport, FullBeforeImport, RemoveBeforeFinish, AobNameTaken, FullBeforeFinish };

// Base for the tests that need a registered card with something to transfer. A test may change
// package_, but must then rebuild bytes_ and, for Source::Files, write hostPackage_ again, since
// both are made once in SetUp.
class Transfer : public CardImageTest {
protected:
    void SetUp() override
    {
        CardImageTest::SetUp();
        // The device table is shared with other threads, so the slot is registered and examined
        // under its lock, here held to the end of SetUp.
        TableLock lock;
        slot_ = RegisterCard(kCardDrive, 0x1234ABCD);
        // A negative slot would index outside the table in the next line and in Info().
        ASSERT_GE(slot_, 0);
        ASSERT_FALSE(Devices().slots[slot_].damaged);
        package_.packageId[31] = 0x77;
        for (int i = 0; i < 2; ++i) {
            TestTrack t;
            t.id = "T" + std::to_string(i);
            t.name = i == 0 ? "Opening" : "Closing";
            t.artist = "Band";
            t.isrc = "JP-K01-26-0000" + std::to_string(i);
            // 300 units would need two parts; keep it small but over one unit.
            t.audio = AdtsFrames(i == 0 ? 200 : 120, 150 + 10 * i, uint32_t(i + 1));
            // Whole milliseconds, rounded down: 200 frames of 1,024 samples at 44,100 Hz give
            // 4,643 and 120 frames give 2,786.
            t.durationMs = int32_t((i == 0 ? 200 : 120) * 1024 * 1000 / 44100);
            package_.tracks.push_back(t);
        }
        bytes_ = package_.Bytes();
        hostPackage_ = folder_.File("title.sdi");
        fat_test::WriteWholeFile(hostPackage_, std::string(bytes_.begin(), bytes_.end()));
        // RunTransfer opens the package as Q:\title.sdi, so the drive letter and the file name
        // above must stay in step with it.
        platform::drives::MapDirectoryDrive('Q', folder_.path());
    }
    void TearDown() override
    {
        // The drive goes before the folder behind it, which lives until the fixture object is
        // destroyed.
        platform::drives::UnmapDrive('Q');
        {
            TableLock lock;
            UnregisterCard(slot_);
        }
        // Takes back faults that no command has met, while reader_ is still there; the base class
        // takes the card down next.
        reader_->ClearFaults();
        CardImageTest::TearDown();
    }

    // Looked up on every call because a test may register the card again and get another slot.
    sdaudio::CSdAudioInfo* Info() { return Devices().slots[slot_].sdInfo; }

    // Transfers the title's tracks; returns the first failing code (0 when all went through).
    uint32_t RunTransfer(Source source, Fault fault = Fault::None, PD_Handle target = nullptr)
    {
        const TransferControlInterface& x = TransferControl();
        // Starts at a value other than 0, the id a transfer gets, so an id that was not written
        // doesn't pass for a real one.
        uint32_t id = 99;
        // Returning early without EndTransfer is enough here and below: a failing step ends the
        // transaction itself. Otherwise the next RunTransfer would be answered kPdBusy at this
        // call.
        if (uint32_t rc = x.BeginTransfer(0, 1, &id))
            return rc;
        const char* path = "Q:\\title.sdi";
        // One source slot serves both forms: a pointer to the path text, or to the package bytes.
        // Its size is the byte count for a package in memory and 1 for a path.
        const void* sources[1] = {source == Source::Files ? static_cast<const void*>(path) : bytes_.data()};
        const uintptr_t sizes[1] = {source == Source::Files ? 1 : bytes_.size()};
        std::vector<std::string> cels;
        for (size_t i = 0; i < package_.tracks.size(); ++i)
            cels.push_back(package_.AudioCel(i));
        // The items point into the strings of cels, so cels must be complete first: adding to it
        // later could move the strings and leave these pointers dangling.
        std::vector<TransferTrackItem> items;
        for (const std::string& cel : cels)
            items.push_back({uint32_t(cel.size()), cel.c_str(), uint32_t(cel.size()), cel.c_str()});
        if (target == nullptr)
            target = &Info()->catalogue;
        for (size_t i = 0; i < package_.tracks.size(); ++i) {
            // Faults strike the second track only, after the first has been committed, so a test
            // can check that the first survives.
            const bool faulty = i == 1;
            TransferProgressHandle* handle = nullptr;
            if (uint32_t rc = x.StartTransferProgress(id, nullptr, 0, &handle))
                return rc;
            // Only a streamed transfer announces its items when opening; the other kinds pass a
            // count of 0.
            const uint32_t itemCount = source == Source::Streamed ? uint32_t(items.size()) : 0;
            if (uint32_t rc = x.OpenTransferPackage(target, 1, itemCount, items.data(), 0, 1, 1,
                                                    source == Source::Files ? 1 : 0, sizes, sources, 2))
                return rc;
            std::unique_ptr<std::string> filler;
            if (faulty && fault == Fault::WriteProtectBeforeImport)
                reader_->SetWriteProtected(true);
            if (faulty && fault == Fault::FullBeforeImport)
                FillCard();
            // A folder under the name of the second track's audio object keeps the file from being
            // created. The number 2 holds only on a card that was empty before this transfer.
            if (faulty && fault == Fault::AobNameTaken)
                CreateDirectoryA(CardPath("\\SD_AUDIO\\AOB002.SA1").c_str(), nullptr);
            uint32_t rc = 0;
            const std::string& cel = cels[i];
            if (source == Source::Streamed) {
                // Pieces of 777 bytes cut the package at places unrelated to its structure; the
                // last one is shorter. The loop stops at the first failing piece and keeps its
                // code.
                for (size_t done = 0; done < bytes_.size() && rc == 0; done += 777) {
                    const uint32_t n = uint32_t(std::min<size_t>(777, bytes_.size() - done));
                    rc = x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), n, bytes_.data() + done);
                }
            } else if (source == Source::Files) {
                rc = x.ImportPackageEntriesFromFile(handle, uint32_t(cel.size()), cel.c_str(), nullptr);
            } else {
                // No bytes are passed here: the package was already given as a source when it was
                // opened.
                rc = x.ImportPackageEntries(handle, uint32_t(cel.size()), cel.c_str(), 0, nullptr);
            }
            if (rc != 0)
                return rc;
            // All seven results need a place although none is looked at; a null in the second
            // makes the call fail with 470.
            uint32_t r[7];
            if (uint32_t rc2 = x.WriteTransferTrack(handle, 1, 1, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6]))
                return rc2;
            if (faulty && fault == Fault::RemoveBeforeFinish)
                reader_->SetPresent(false);
            if (faulty && fault == Fault::FullBeforeFinish)
                FillCard();
            // Commits this track before the next one starts.
            if (uint32_t rc3 = x.FinishTransferTracks(handle))
                return rc3;
        }
        return x.EndTransfer(0);
    }

    // Takes every free cluster of the card with one file.
    void FillCard()
    {
        const char root[4] = {kCardLetter, ':', '\\', 0};
        DWORD spc = 0, bps = 0, freeClusters = 0, total = 0;
        // A failing ASSERT leaves only this helper, not the transfer or test that called it.
        ASSERT_TRUE(GetDiskFreeSpaceA(root, &spc, &bps, &freeClusters, &total));
        // The cast makes the product a size_t instead of a 32-bit DWORD.
        PutCardFile("\\FILLER.BIN", std::vector<uint8_t>(size_t(freeClusters) * spc * bps, 0x5A));
    }
    void Unfill()
    {
        // DeleteFileA refuses a read-only file, so the attributes are cleared first. Both results
        // are ignored because callers also use this when no filler was written.
        SetFileAttributesA(CardPath("\\FILLER.BIN").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(CardPath("\\FILLER.BIN").c_str());
    }

    // The audio of every listed track read back through the object reader.
    std::vector<std::vector<uint8_t>> TrackAudio()
    {
        std::vector<std::vector<uint8_t>> out;
        sdaudio::CSdAudioInfo* info = Info();
        for (unsigned t = 0; t < info->trackCount; ++t) {
            std::vector<uint16_t> numbers;
            std::vector<uint32_t> offsets, sizes;
            // EXPECT and not ASSERT, here and below: ASSERT returns without a value, which doesn't
            // compile in a function that returns one.
            EXPECT_EQ(sdaudio::TrackPartExtents(info, info->tracks[t].handle, &numbers, &offsets, &sizes), 0);
            std::unique_ptr<sdaudio::AudioObjectReader> reader;
            EXPECT_EQ(sdaudio::AudioObjectReader::Open(kCardDrive, unsigned(numbers.size()), numbers.data(),
                                                       offsets.data(), sizes.data(), &reader),
                      0u);
            std::vector<uint8_t> audio;
            // A track that can't be opened still adds an empty entry, so positions in the result
            // keep matching the track list.
            if (!reader) {
                out.push_back(audio);
                continue;
            }
            std::vector<uint8_t> piece(4096);
            for (;;) {
                // Set to 0 on each round, so a read that fails without writing it ends the loop
                // instead of repeating forever.
                uint32_t got = 0;
                unsigned part = 0, percent = 0;
                EXPECT_EQ(reader->Read(4096, piece.data(), &got, &part, &percent), 0u);
                if (got == 0)
                    break;
                audio.insert(audio.end(), piece.begin(), piece.begin() + got);
            }
            out.push_back(audio);
        }
        return out;
    }

    // The card loaded afresh: the number of tracks, and every listed track's audio present.
    unsigned ReloadedTrackCount()
    {
        // Reloading and reading the count share one lock, so no other holder of the table can
        // change the slot in between.
        TableLock lock;
        ReloadCard(slot_);
        EXPECT_FALSE(Devices().slots[slot_].damaged);
        return Info()->trackCount;
    }

    // -1 until SetUp has registered the card.
    int slot_ = -1;
    TestPackage package_;
    // Sources in memory point into this buffer, so it must not change while a transfer runs.
    std::vector<uint8_t> bytes_;
    test_support::TempFolder folder_{"card-transfer"};
    std::string hostPackage_;
};

} // namespace cardplug_test
