// The object files on a card image: the audio reader across parts and its seeking, picture objects,
// the commit of temporary files, the asynchronous writer, the temporary object writer with its frame
// parsers, and the progress reporter on the layer's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "card/plugin/device/device_table.h"
#include "card/plugin/sdaudio/async_file.h"
#include "card/plugin/sdaudio/card_files.h"
#include "card/plugin/sdaudio/object_files.h"
#include "card/plugin/transfer/file_helpers.h"
#include "card/plugin/transfer/frame_parsers.h"
#include "card/plugin/transfer/progress_reporter.h"
#include "card/plugin/transfer/temp_object_writer.h"
#include "platform/files/files.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "tests/card_plugin/card_image_fixture.h"

namespace cardplug_test {
namespace {

using namespace sdaudio;
using namespace cardplug;

class CardFileTest : public CardImageTest {};

// Reads until a read succeeds with no bytes, which is how the audio reader marks its end. `got`
// starts at 0 in each round, so a failing read that leaves it alone also ends the loop.
std::vector<uint8_t> ReadAll(AudioObjectReader& reader, uint32_t request, std::vector<unsigned>* partOfEachRead)
{
    std::vector<uint8_t> out, chunk(request);
    for (;;) {
        uint32_t got = 0;
        unsigned part = 99, percent = 0;
        EXPECT_EQ(reader.Read(request, chunk.data(), &got, &part, &percent), 0u);
        if (got == 0)
            break;
        // A read may deliver less than was asked for, so only `got` bytes of the chunk are kept.
        out.insert(out.end(), chunk.begin(), chunk.begin() + got);
        if (partOfEachRead)
            partOfEachRead->push_back(part);
    }
    return out;
}

TEST_F(CardFileTest, AudioReaderDeliversBothPartsAndSeeks)
{
    // Part 5 holds 5000 bytes from offset 0; part 9 holds 3000 bytes from offset 700 (inside its first
    // cluster), with other bytes around.
    const std::vector<uint8_t> a = Pattern(5000, 1), b = Pattern(4000, 2);
    PutCardFile("\\SD_AUDIO\\AOB005.SA1", a);
    PutCardFile("\\SD_AUDIO\\AOB009.SA1", b);
    const uint16_t numbers[] = {5, 9};
    const uint32_t offsets[] = {0, 700}, sizes[] = {5000, 3000};
    std::unique_ptr<AudioObjectReader> reader;
    ASSERT_EQ(AudioObjectReader::Open(kCardDrive, 2, numbers, offsets, sizes, &reader), 0u);
    std::vector<unsigned> parts;
    const std::vector<uint8_t> got = ReadAll(*reader, 1000, &parts);
    std::vector<uint8_t> expected(a);
    // Bytes 700 to 3699 of the second object; the 700 before and the 300 after must not turn up.
    expected.insert(expected.end(), b.begin() + 700, b.begin() + 3700);
    EXPECT_EQ(got, expected);
    // The reader names a part by its place in the arrays, 0 or 1, and not by its object number 5
    // or 9.
    EXPECT_EQ(parts.front(), 0u);
    EXPECT_EQ(parts.back(), 1u);

    // Seek takes an object number and a position in that object's file, not one counted from the
    // part's start. For part 9 that means 700 up to 3699.
    EXPECT_EQ(reader->Seek(9, 3700), kObjBadPosition); // the very end of the last part
    // Object 7 exists in neither array, so no position in it can be right.
    EXPECT_EQ(reader->Seek(7, 0), kObjBadPosition);
    ASSERT_EQ(reader->Seek(9, 1000), 0u);
    // 2700 bytes are left, which 777 does not divide, so the last read is a short one of 369
    // bytes.
    std::vector<uint8_t> tail = ReadAll(*reader, 777, nullptr);
    EXPECT_EQ(tail, std::vector<uint8_t>(b.begin() + 1000, b.begin() + 3700));
    ASSERT_EQ(reader->Seek(5, 0), 0u);
    uint8_t first[10];
    uint32_t n = 0;
    // `percent` starts at 50 so that the 0 expected below must have been written by the reader.
    unsigned part = 0, percent = 50;
    ASSERT_EQ(reader->Read(10, first, &n, &part, &percent), 0u);
    EXPECT_EQ(percent, 0u);
    EXPECT_EQ(std::memcmp(first, a.data(), 10), 0);

    // A part that claims more than its file holds is refused before anything is read.
    const uint32_t tooLong[] = {5000, 3301};
    // 700 + 3301 = 4001, one byte more than the 4000 the file holds.
    EXPECT_EQ(AudioObjectReader::Open(kCardDrive, 2, numbers, offsets, tooLong, &reader), kObjPartMissing);
    // 0xFFFFFF00 + 5000 wraps to 4744 in 32 bits, which would look as if it fitted into 5000
    // bytes. The second part, 512 + 3000, is in range, so the first alone must cause the refusal.
    const uint32_t wrapping[] = {0xFFFFFF00u, 0x200};
    EXPECT_EQ(AudioObjectReader::Open(kCardDrive, 2, numbers, wrapping, sizes, &reader), kObjPartMissing);
}

// The slot's table of audio object sizes holds the files named with a three-digit number only.
TEST_F(CardFileTest, ObjectSizeTableListsNumberedAudioObjects)
{
    PutCardFile("\\SD_AUDIO\\AOB007.SA1", std::vector<uint8_t>(3000, 1));
    PutCardFile("\\SD_AUDIO\\AOB999.SA1", std::vector<uint8_t>(10, 2));
    PutCardFile("\\SD_AUDIO\\AOB01A.SA1", std::vector<uint8_t>(20, 3));
    PutCardFile("\\SD_AUDIO\\AOB000.SA1", std::vector<uint8_t>(30, 4));
    auto slot = std::make_unique<cardplug::DeviceSlot>();
    slot->info.drive = kCardDrive;
    slot->aobSizes[5] = 77; // forgotten: no such file now
    cardplug::RecordObjectSizes(*slot);
    // All 1000 entries are compared, so the stale one at 5 must be cleared. Entry 0 stays 0
    // although AOB000 has 30 bytes, and AOB01A leaves no trace.
    for (unsigned n = 0; n < 1000; ++n) {
        const uint32_t expected = n == 7 ? 3000 : n == 999 ? 10 : 0;
        EXPECT_EQ(slot->aobSizes[n], expected) << n;
    }
}

TEST_F(CardFileTest, PictureObjects)
{
    std::vector<uint8_t> sp1 = {0xFF, 0xE0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> body = Pattern(3000, 3);
    sp1.insert(sp1.end(), body.begin(), body.end());
    PutCardFile("\\SD_AUDIO\\POB007.SP1", sp1);
    std::unique_ptr<PictureObjectReader> reader;
    ASSERT_EQ(PictureObjectReader::Open(kCardDrive, 7, &reader), 0u);
    std::vector<uint8_t> got(4000);
    uint32_t n = 0;
    ASSERT_EQ(reader->Read(4000, &n, got.data()), 0u);
    // 4000 bytes were asked for, but 3008 exist: 8 of header and 3000 of picture.
    got.resize(n);
    EXPECT_EQ(got, sp1); // delivered with its header
    // At its end this reader reports a failure, where the audio reader succeeds with 0 bytes.
    EXPECT_EQ(reader->Read(10, &n, got.data()), kObjReadFailed);
    // Checked before POB008 is made further down; the same code then stands for a file that exists
    // but is refused for its link.
    EXPECT_EQ(PictureObjectReader::Open(kCardDrive, 8, &reader), kObjPartMissing);
    // A link that leaves the card's folder is not followed.
    const std::string link = "G:\\SD_AUDIO\\..\\X.JPG";
    // The last header byte counts the header and the link together: 8 + 20 = 28.
    std::vector<uint8_t> linked = {0xFF, 0xE0, 0, 1, 0, 0, 0, uint8_t(8 + link.size())};
    for (char c : link)
        linked.push_back(uint8_t(c));
    PutCardFile("\\SD_AUDIO\\POB008.SP1", linked);
    EXPECT_EQ(PictureObjectReader::Open(kCardDrive, 8, &reader), kObjPartMissing);
}

TEST_F(CardFileTest, CommitReplacesAudioObjectsAndCleansUp)
{
    PutCardFile("\\SD_AUDIO\\TMP001.SA1", Pattern(100, 1));
    PutCardFile("\\SD_AUDIO\\TMP002.SA1", Pattern(200, 2));
    PutCardFile("\\SD_AUDIO\\TMP003.SA1", Pattern(300, 3));
    PutCardFile("\\SD_AUDIO\\AOB009.SA1", Pattern(50, 4));
    // The old object gets the card's attributes first, so the commit has to replace a file that
    // carries them.
    SetFileAttributesA(CardPath("\\SD_AUDIO\\AOB009.SA1").c_str(), kCardFileAttributes);
    const uint16_t numbers[] = {5, 9};
    // Temporary files are matched by position: TMP001 becomes object 5 and TMP002 object 9. With a
    // count of 2, TMP003 is left for the clean-up.
    EXPECT_EQ(CommitTemporaryFiles(kCardDrive, 2, numbers), 0u);
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\AOB005.SA1"), Pattern(100, 1));
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\AOB009.SA1"), Pattern(200, 2));
    // The replacement must end up with the attributes too, not only with the new bytes.
    EXPECT_EQ(GetFileAttributesA(CardPath("\\SD_AUDIO\\AOB009.SA1").c_str()), kCardFileAttributes);
    EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{"TMP003.SA1"});
    EXPECT_TRUE(RemoveTemporaryFiles(kCardDrive));
    EXPECT_TRUE(TemporaryFiles().empty());
    DeleteAudioObjects(kCardDrive, 2, numbers);
    EXPECT_FALSE(CardHas("\\SD_AUDIO\\AOB005.SA1"));
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(CardFileTest, AsyncFileWritesEveryChunkInOrder)
{
    // Five full chunks and a rest of 1234 bytes, so the end of the data can only reach the card
    // when a partly filled chunk is written out.
    const std::vector<uint8_t> data = Pattern(5 * AsyncFile::kChunkSize + 1234, 9);
    auto file = AsyncFile::Open(CardPath("\\SD_AUDIO\\A.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0xA0000000);
    ASSERT_TRUE(file);
    size_t done = 0;
    while (done < data.size()) {
        // Write may take less than it is offered. The loop moves on by `taken`, and offers the
        // remainder again.
        uint32_t taken = 0;
        const uint32_t piece = uint32_t(std::min<size_t>(data.size() - done, 10000));
        ASSERT_TRUE(file->Write(data.data() + done, piece, &taken));
        done += taken;
    }
    // Contents are compared only after Close, as writes may still be under way until then.
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\A.BIN"), data);
    // A card that fills up: the error of an earlier chunk surfaces at a later call or at the flush.
    reader_->SetWriteProtected(true);
    auto blocked = AsyncFile::Open(CardPath("\\SD_AUDIO\\B.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    // CREATE_ALWAYS needs to write to the card, so with protection already on no file object comes
    // back.
    EXPECT_FALSE(blocked);
    reader_->SetWriteProtected(false);
}

TEST_F(CardFileTest, AsyncFileWritesLastingBytesWhereTheyLie)
{
    // Copied and lasting bytes mixed: pieces that follow one another in memory, one that does not, one
    // longer than a request. Once WaitWritten has answered, the caller's bytes may change.
    const std::vector<uint8_t> data = Pattern(3 * AsyncFile::kLastingRequestSize + 2 * AsyncFile::kChunkSize, 5);
    // The writer gets this copy, which is spoilt later; `data` stays intact for the comparison.
    std::vector<uint8_t> lasting(data);
    auto file = AsyncFile::Open(CardPath("\\SD_AUDIO\\L.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    ASSERT_TRUE(file);
    // The lengths repeat every 8 rounds while the kind of write follows 3 and 5, so sizes and
    // kinds meet in changing pairs. Rounds 0, 1 and 3 write in place, 2 and 5 copy, and 4 writes
    // from other memory.
    const uint32_t pieces[] = {2048, 2048, 3000, 4096, 5000, AsyncFile::kLastingRequestSize + 777, 65536, 1};
    std::vector<uint8_t> elsewhere;
    size_t done = 0;
    for (size_t i = 0; done < data.size(); ++i) {
        const uint32_t n = uint32_t(std::min<size_t>(pieces[i % std::size(pieces)], data.size() - done));
        if (i % 3 == 2) {
            uint32_t taken = 0;
            // The copying call may take only part of the piece; the lasting calls below take the
            // whole piece or fail, so they advance by `n`.
            ASSERT_TRUE(file->Write(data.data() + done, n, &taken));
            done += taken;
        } else if (i % 5 == 4) {
            elsewhere.assign(data.begin() + long(done), data.begin() + long(done + n)); // not after the last piece
            ASSERT_TRUE(file->WriteLasting(elsewhere.data(), n));
            // `elsewhere` is filled again in a later round, and a lasting write reads the caller's
            // memory directly. Without this wait the next assign could change bytes that are still
            // to be written.
            ASSERT_TRUE(file->WaitWritten(file->Mark()));
            // Overwritten at once, so that bytes read too late would show up as 0xEE in the file.
            std::fill(elsewhere.begin(), elsewhere.end(), uint8_t(0xEE));
            done += n;
        } else {
            ASSERT_TRUE(file->WriteLasting(lasting.data() + done, n));
            done += n;
        }
    }
    // The mark counts bytes handed in, copied and lasting alike, from the start of the file.
    EXPECT_EQ(file->Mark(), data.size());
    ASSERT_TRUE(file->WaitWritten(file->Mark()));
    // Spoilt before Close, to show that closing no longer needs the caller's memory.
    std::fill(lasting.begin(), lasting.end(), uint8_t(0xEE));
    ASSERT_TRUE(file->Close());
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\L.BIN"), data);

    // A card that turns write-protected: a failed write surfaces at the call that takes its request
    // again, and at the close.
    auto blocked = AsyncFile::Open(CardPath("\\SD_AUDIO\\M.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    // Opened while the card can still be written; protection follows afterwards, so that the
    // writes fail and not the open.
    ASSERT_TRUE(blocked);
    reader_->SetWriteProtected(true);
    bool failed = false;
    // One round more than there are requests, so that one of them must be used again and its
    // failure seen. Either call may report it.
    for (int i = 0; i <= AsyncFile::kRequests && !failed; ++i)
        failed = !blocked->WriteLasting(data.data(), AsyncFile::kLastingRequestSize) ||
                 !blocked->WaitWritten(blocked->Mark());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(blocked->Close());
    // Read directly after Close, before another call can replace the thread's last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_WRITE_PROTECT));
    reader_->SetWriteProtected(false);
}

TEST_F(CardFileTest, AsyncFileWriterServesFilesInTurn)
{
    // One writer, three files: each holds its own bytes, and a file that cannot be made leaves the
    // writer able to stop.
    const std::vector<uint8_t> first = Pattern(2 * AsyncFile::kChunkSize + 77, 3);
    const std::vector<uint8_t> second = Pattern(AsyncFile::kChunkSize - 5, 4);
    auto file = AsyncFile::Open(CardPath("\\SD_AUDIO\\C.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
    ASSERT_TRUE(file);
    // The lambda returns nothing, so ASSERT can be used inside; on failure it leaves the lambda
    // only.
    auto writeAll = [&](const std::vector<uint8_t>& data) {
        for (size_t done = 0; done < data.size();) {
            uint32_t taken = 0;
            ASSERT_TRUE(file->Write(data.data() + done, uint32_t(std::min<size_t>(data.size() - done, 3000)), &taken));
            done += taken;
        }
    };
    writeAll(first);
    // Ends the file but keeps the writer, which CreateNext then gives another file.
    ASSERT_TRUE(file->CloseFile());
    EXPECT_FALSE(file->CloseFile()); // nothing open
    ASSERT_TRUE(file->CreateNext(CardPath("\\SD_AUDIO\\D.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
    writeAll(second);
    ASSERT_TRUE(file->CloseFile());
    // Both files are compared while the writer is still alive. The second is shorter than a chunk,
    // so bytes left over from the first would show in its length or contents.
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\C.BIN"), first);
    EXPECT_EQ(GetCardFile("\\SD_AUDIO\\D.BIN"), second);
    reader_->SetWriteProtected(true);
    EXPECT_FALSE(file->CreateNext(CardPath("\\SD_AUDIO\\E.BIN").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
    reader_->SetWriteProtected(false);
    // With no file open after the failed CreateNext, closing only has to stop the writer, and that
    // succeeds.
    EXPECT_TRUE(file->Close());
    EXPECT_FALSE(CardHas("\\SD_AUDIO\\E.BIN"));
    EXPECT_EQ(FsckProblems(), "");
}

TEST(FrameParsers, MpegAndAdtsLengths)
{
    // A length of 0 stands for a header that the parser refuses.
    struct Case {
        uint8_t h[4];
        uint32_t length;
    } cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 417}, // MPEG-1 layer III 128 kbit/s 44.1 kHz
        {{0xFF, 0xFB, 0x92, 0x00}, 418}, // with padding
        {{0xFF, 0xFB, 0x9C, 0x00}, 0},   // frequency index 3
        {{0xFF, 0xFB, 0x00, 0x00}, 0},   // free format
        {{0xFF, 0xFB, 0xF0, 0x00}, 0},   // bit-rate index 15
        {{0xFF, 0xF3, 0x80, 0x00}, 208}, // MPEG-2 layer III 64 kbit/s 22.05 kHz
        {{0xFF, 0xFD, 0x90, 0x00}, 522}, // MPEG-1 layer II 160 kbit/s 44.1 kHz
        {{0xFF, 0xFF, 0x90, 0x00}, 312}, // MPEG-1 layer I 288 kbit/s 44.1 kHz
        {{0xFF, 0xF9, 0x90, 0x00}, 0},   // layer bits 0
        {{0xFF, 0xE3, 0x90, 0x00}, 0},   // the 2.5 extension
    };
    for (const Case& c : cases) {
        uint32_t version = 0;
        EXPECT_EQ(MpegFrameLength(c.h, &version), c.length) << std::hex << int(c.h[1]) << ' ' << int(c.h[2]);
    }
    uint32_t version = 0;
    // Index 5 is the MPEG-2 row; a row put in above it must move this index.
    MpegFrameLength(cases[5].h, &version);
    EXPECT_EQ(version, 2u);
    const uint8_t adts[7] = {0xFF, 0xF1, 0x50, 0x80, 0x2E, 0x7F, 0xFC}; // 0x173 = 371 bytes
    // The 13-bit length lies across three bytes: the low 2 bits of 0x80 give 0, 0x2E shifted left
    // by 3 gives 0x170, and the top 3 bits of 0x7F give 3.
    EXPECT_EQ(AdtsFrameLength(adts), 371u);
    const uint8_t shortAdts[7] = {0xFF, 0xF1, 0x50, 0x80, 0x00, 0xDF, 0xFC}; // 6 bytes
    // A frame of 6 bytes would be shorter than its own 7-byte header, so it is refused.
    EXPECT_EQ(AdtsFrameLength(shortAdts), 0u);
}

// ADTS frames of `size` bytes (header included), numbered in their payload.
std::vector<uint8_t> AdtsStream(unsigned frames, unsigned size)
{
    std::vector<uint8_t> s;
    for (unsigned i = 0; i < frames; ++i) {
        // Each frame is seeded with its number, so a lost or swapped frame shows in the
        // comparison. Only the sync and length fields are then set; the other header bits keep the
        // pattern.
        std::vector<uint8_t> f = Pattern(size, i);
        f[0] = 0xFF;
        f[1] = 0xF1;
        // The length is spread over three bytes: 101 puts 0 into the low bits here, 12 into the
        // next byte and 5 into the top three bits after that, as 12 * 8 + 5 = 101. Sizes must stay
        // below 8192.
        f[3] = uint8_t((f[3] & 0xFC) | ((size >> 11) & 3));
        f[4] = uint8_t(size >> 3);
        f[5] = uint8_t(((size & 7) << 5) | (f[5] & 0x1F));
        s.insert(s.end(), f.begin(), f.end());
    }
    return s;
}

TEST_F(CardFileTest, TempWriterCutsUnitsAndSplitsFilesAfter252)
{
    // 44.1 kHz AAC with 2000 ms units: 86 frames a unit; 253 units make two files. The stream comes in
    // pieces shorter than a cluster, in pieces of many clusters, and whole, copied or lasting (two
    // buffers in turn, each filled again once written): the files are the same.
    const unsigned frameSize = 101;
    const std::vector<uint8_t> stream = AdtsStream(253 * 86, frameSize);
    // The first file gets 252 units, 2,188,872 bytes of stream, and the second the one unit left,
    // 8686 bytes.
    const uint32_t size0 = 252 * 86 * frameSize, size1 = 86 * frameSize;
    // Lasting pieces may come with the first bytes of the next one, to read their last frame headers in.
    struct Feed {
        // `lookahead` bytes follow the piece in its buffer and come again as the start of the next
        // piece; they may be read but do not count as data yet.
        size_t piece;
        bool lasting;
        uint32_t lookahead;
    };
    constexpr uint32_t kAhead = TempObjectWriter::kLookahead;
    // 1024 and 50001 are no multiples of the 101-byte frame, so piece edges fall inside frames. A
    // lookahead of 3 is shorter than the 7-byte ADTS header, so a header can still be cut in two.
    for (const Feed feed : {Feed{1024, false, 0}, Feed{50001, false, 0}, Feed{stream.size(), false, 0},
                            Feed{1024, true, 0}, Feed{50001, true, 0}, Feed{262144, true, 0},
                            Feed{stream.size(), true, 0}, Feed{1024, true, kAhead}, Feed{50001, true, kAhead},
                            Feed{262144, true, 3}, Feed{262144, true, kAhead}}) {
        const size_t piece = feed.piece;
        SCOPED_TRACE(testing::Message() << piece << (feed.lasting ? " lasting" : "") << " ahead " << feed.lookahead);
        std::unique_ptr<TempObjectWriter> w;
        unsigned lastPercent = 0;
        ASSERT_EQ(TempObjectWriter::Open(kCardDrive, 44100, FrameKind::Adts, [&](unsigned p) { lastPercent = p; },
                                         uint32_t(stream.size()), 2000, &w),
                  0u);
        // An AAC frame holds 1024 samples: 44100 / 1024 gives 43 whole frames a second, and so 86
        // in 2000 ms.
        EXPECT_EQ(w->FramesPerUnit(), 86u);
        // Room for the lookahead behind a full piece.
        std::vector<uint8_t> buffers[2] = {std::vector<uint8_t>(piece + kAhead), std::vector<uint8_t>(piece + kAhead)};
        uint64_t marks[2] = {};
        // `k` switches between buffers 0 and 1 with each piece.
        for (size_t done = 0, k = 0; done < stream.size(); done += piece, k ^= 1) {
            const size_t n = std::min(piece, stream.size() - done);
            if (!feed.lasting) {
                ASSERT_EQ(w->Write(stream.data() + done, uint32_t(n)), 0u);
                continue;
            }
            // Buffer `k` is about to be filled again, so the piece it held two rounds ago must be
            // on the card. In the first two rounds the mark is 0 and there is nothing to wait for.
            ASSERT_EQ(w->WaitWritten(marks[k]), 0u);
            // Cut at the end of the stream: the last piece has nothing behind it.
            const size_t ahead = std::min<size_t>(feed.lookahead, stream.size() - done - n);
            std::copy_n(stream.begin() + long(done), n + ahead, buffers[k].begin());
            ASSERT_EQ(w->WriteLasting(buffers[k].data(), uint32_t(n), uint32_t(ahead)), 0u);
            // Taken right after the piece is handed in, so waiting for it covers all bytes of this
            // buffer.
            marks[k] = w->Mark();
        }
        uint16_t files = 0;
        ASSERT_EQ(w->Close(&files), 0u);
        // Closed, the writer holds none of the caller's bytes.
        buffers[0].assign(buffers[0].size(), 0xEE);
        // Assigning the same size keeps the vector's memory, so this really overwrites the bytes
        // the writer was given.
        buffers[1].assign(buffers[1].size(), 0xEE);
        EXPECT_EQ(lastPercent, 100u);
        ASSERT_EQ(files, 2);
        EXPECT_EQ(w->Frames(), 253u * 86);
        ASSERT_EQ(w->Files()[0].unitSizes.size(), 252u);
        ASSERT_EQ(w->Files()[1].unitSizes.size(), 1u);
        // A unit's size counts stream bytes only, 86 * 101 = 8686, without what fills up a
        // cluster.
        EXPECT_EQ(w->Files()[0].unitSizes[0], 86 * frameSize);
        // The files hold whole clusters, and the stream reads back through the audio reader.
        const uint32_t start1 = w->Files()[1].startOffset;
        EXPECT_GT(start1, 0u);
        // The second part begins at the same place within a 1024-byte block as the first one ends:
        // 2,188,872 leaves 584.
        EXPECT_EQ(size0 % 1024, start1 % 1024);
        const uint16_t tmpNumbers[] = {1, 2};
        // The audio reader opens numbered objects, not temporary files, so both are committed
        // first.
        ASSERT_EQ(CommitTemporaryFiles(kCardDrive, 2, tmpNumbers), 0u);
        const uint32_t offsets[] = {0, start1}, sizes[] = {size0, size1};
        std::unique_ptr<AudioObjectReader> reader;
        ASSERT_EQ(AudioObjectReader::Open(kCardDrive, 2, tmpNumbers, offsets, sizes, &reader), 0u);
        EXPECT_EQ(ReadAll(*reader, 4096, nullptr), stream);
        // The reader is let go before its objects are checked and deleted.
        reader.reset();
        EXPECT_EQ(FsckProblems(), "");
        // The next feed commits to the same two numbers and must start without them.
        DeleteAudioObjects(kCardDrive, 2, tmpNumbers);
    }
}

TEST_F(CardFileTest, TempWriterTakesOverAnIdleWriter)
{
    // The second stream goes through the first one's writer; each file holds its own stream.
    const std::vector<uint8_t> first = AdtsStream(300, 101), second = AdtsStream(200, 77);
    std::unique_ptr<TempObjectWriter> w;
    ASSERT_EQ(TempObjectWriter::Open(kCardDrive, 44100, FrameKind::Adts, nullptr, 0, 2000, &w), 0u);
    ASSERT_EQ(w->Write(first.data(), uint32_t(first.size())), 0u);
    // The number of files is optional; null means that it is not wanted.
    ASSERT_EQ(w->Close(nullptr), 0u);
    // Read now, because the second stream uses the same file name again.
    const std::vector<uint8_t> firstFile = GetCardFile("\\SD_AUDIO\\TMP001.SA1");
    // Taken after Close, when no file is open in the writer, and before the object that held it is
    // destroyed.
    std::unique_ptr<AsyncFile> idle = w->TakeWriter();
    ASSERT_TRUE(idle);
    w.reset();
    ASSERT_TRUE(RemoveTemporaryFiles(kCardDrive));
    ASSERT_EQ(TempObjectWriter::Open(kCardDrive, 44100, FrameKind::Adts, nullptr, 0, 2000, &w, std::move(idle)), 0u);
    ASSERT_EQ(w->Write(second.data(), uint32_t(second.size())), 0u);
    uint16_t files = 0;
    ASSERT_EQ(w->Close(&files), 0u);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(w->Frames(), 200u);
    const std::vector<uint8_t> secondFile = GetCardFile("\\SD_AUDIO\\TMP001.SA1");
    // The file may be longer than the stream, as its last cluster is filled up. These checks also
    // keep std::equal from running past the end of a shorter file.
    ASSERT_GE(firstFile.size(), first.size());
    ASSERT_GE(secondFile.size(), second.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), firstFile.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), secondFile.begin()));
    // The first stream was the longer one, 30300 bytes against 15400, so old bytes left in a
    // reused buffer would appear here instead of zeros.
    EXPECT_TRUE(std::all_of(secondFile.begin() + long(second.size()), secondFile.end(), [](uint8_t b) { return b == 0; }));
    w.reset();
    RemoveTemporaryFiles(kCardDrive);
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(CardFileTest, TempWriterRefusals)
{
    std::unique_ptr<TempObjectWriter> w;
    EXPECT_EQ(TempObjectWriter::Open(kCardDrive, 11025, FrameKind::Adts, nullptr, 0, 2000, &w), kWriterBadFrame);
    // The sample rate is refused before a file is made, so there is nothing to clean up.
    EXPECT_TRUE(TemporaryFiles().empty());
    // A bad header in the second file's data removes every file written.
    std::vector<uint8_t> stream = AdtsStream(300 * 86, 101);
    // Breaks the sync byte of the first frame of unit 260. The first file ends after 252 units, so
    // by then it is complete and the second is being written.
    stream[size_t(260) * 86 * 101] = 0x00;
    ASSERT_EQ(TempObjectWriter::Open(kCardDrive, 44100, FrameKind::Adts, nullptr, 0, 2000, &w), 0u);
    uint32_t rc = 0;
    // Stops at the first error, so `rc` keeps the code of the write that met the bad header.
    for (size_t done = 0; done < stream.size() && rc == 0; done += 4096)
        rc = w->Write(stream.data() + done, uint32_t(std::min<size_t>(4096, stream.size() - done)));
    EXPECT_EQ(rc, kWriterBadFrame);
    EXPECT_TRUE(TemporaryFiles().empty());
    // MPEG frames at the MPEG factor: 44.1 kHz gives 38 frames a second.
    ASSERT_EQ(TempObjectWriter::Open(kCardDrive, 44100, FrameKind::Mpeg, nullptr, 0, 2000, &w), 0u);
    EXPECT_EQ(w->FramesPerUnit(), 76u);
    w.reset();
    RemoveTemporaryFiles(kCardDrive);
}

TEST(ProgressReporter, ReportsOnTheClockAndOnceMoreWhenStopped)
{
    // Time stands still unless a test moves it, so periodic reports cannot come in between at
    // random.
    platform::clock::UseManualClock();
    struct Calls {
        std::atomic<int> count{0};
        std::atomic<unsigned> last{0};
    } calls;
    // The reporter takes a plain function, so the lambda captures nothing and finds its counters
    // through `user`. The percentage is the low byte of the first argument.
    auto callback = [](uint32_t percent, uint32_t, uint32_t, uint32_t, uintptr_t user) {
        auto* c = reinterpret_cast<Calls*>(user);
        c->last = percent & 0xFF;
        ++c->count;
    };
    std::unique_ptr<ProgressReporter> r;
    ASSERT_EQ(ProgressReporter::Start(callback, reinterpret_cast<uintptr_t>(&calls), 0, 1, 1, &r), 0u);
    r->SetPhase(0, 1, 1, 60, 100, 1);
    // The counter is reached without an object, so it does not belong to one reporter.
    ProgressReporter::AddToCounter(10);
    EXPECT_EQ(r->CurrentPercent(), 65u); // 10 / 2.0 + 60
    r->Stop();
    // Progress stood at 65, so the 100 can only come from the final report that Stop makes.
    EXPECT_EQ(calls.last, 100u);
    const int afterStop = calls.count;
    r.reset();
    // Stop has already made the last report; freeing the reporter must not repeat it.
    EXPECT_EQ(calls.count, afterStop);
    // Freeing a running reporter makes no final report.
    Calls quiet;
    ASSERT_EQ(ProgressReporter::Start(callback, reinterpret_cast<uintptr_t>(&quiet), 1, 1, 1, &r), 0u);
    r.reset();
    EXPECT_NE(quiet.last, 100u);
    // Without a callback the reporter still keeps the phase and the counter.
    ASSERT_EQ(ProgressReporter::Start(nullptr, 0, 0, 1, 1, &r), 0u);
    r->SetPhase(0, 1, 1, 0, 60, 1);
    r->PhaseDone(50);
    // Half of a phase that spans 0 to 60 moves the base to 30.
    EXPECT_EQ(r->Base(), 30u);
    r->Stop();
    r.reset();
    // The clock is shared by the whole process, so later tests need the real one back.
    platform::clock::UseRealClock();
}

} // namespace
} // namespace cardplug_test

namespace cardplug_test {
namespace {

using namespace cardplug;

// Adds a look at a file's size while a writer still has it open.
class FileHelperTest : public CardImageTest {
protected:
    static uint64_t SizeOnCard(const std::string& path)
    {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExA(CardPath(path).c_str(), GetFileExInfoStandard, &data))
            return ~0ull;
        return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    }
};

TEST_F(FileHelperTest, BufferedWriterHandsTheFileWholeClustersAndHidesItAtTheEnd)
{
    uint32_t cluster = 0;
    ASSERT_TRUE(sdaudio::ClusterSize(kCardDrive, &cluster));
    // Two and a half clusters, so that half a cluster is left over for the close.
    std::vector<uint8_t> bytes(cluster * 5 / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    std::vector<unsigned> percents;
    std::unique_ptr<BufferedFileWriter> writer;
    const std::string path = "\\SD_AUDIO\\EXTRA.BIN";
    PutCardFile(path, std::vector<uint8_t>(10, 1)); // replaced
    ASSERT_EQ(BufferedFileWriter::Open(CardPath(path).c_str(), [&](unsigned p) { percents.push_back(p); },
                                       bytes.size(), &writer),
              0u);
    const uint32_t first = cluster + cluster / 2;
    ASSERT_EQ(BufferedWrite(writer.get(), bytes.data(), first), 0u);
    EXPECT_EQ(SizeOnCard(path), cluster); // only the whole cluster so far
    // The half cluster held back and this one make up the second whole cluster.
    ASSERT_EQ(BufferedWriteAndFlush(writer.get(), bytes.data() + first, cluster / 2), 0u);
    EXPECT_EQ(SizeOnCard(path), 2ull * cluster); // everything given is in the file
    ASSERT_EQ(BufferedWrite(writer.get(), bytes.data() + 2 * cluster, uint32_t(bytes.size() - 2 * cluster)), 0u);
    // The last half cluster is taken but still held in memory, so the count stays at two.
    EXPECT_EQ(writer->BytesWritten(), 2ull * cluster);
    // The writer is moved in: the call writes the rest, sets the attributes and ends the object,
    // leaving `writer` empty.
    ASSERT_EQ(BufferedClose(std::move(writer)), 0u);
    EXPECT_EQ(GetCardFile(path), bytes);
    // One report for each write to the file: 1, 2 and 2.5 of 2.5 clusters.
    EXPECT_EQ(percents, (std::vector<unsigned>{40, 80, 100}));
    const DWORD attributes = GetFileAttributesA(CardPath(path).c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    // A second writer replaces the hidden, read-only file.
    ASSERT_EQ(BufferedFileWriter::Open(CardPath(path).c_str(), nullptr, 0, &writer), 0u);
    ASSERT_EQ(writer->Write(bytes.data(), 3), 0u);
    ASSERT_EQ(BufferedClose(std::move(writer)), 0u);
    // Only the 3 new bytes remain, so the old contents were dropped and not just overwritten at
    // the start.
    EXPECT_EQ(SizeOnCard(path), 3u);
    EXPECT_EQ(FsckProblems(), "");
}

TEST_F(FileHelperTest, BufferedWriterRefusals)
{
    std::unique_ptr<BufferedFileWriter> writer;
    // A path without a drive is refused with the same code as a null path.
    EXPECT_EQ(BufferedFileWriter::Open("SD_AUDIO\\X.BIN", nullptr, 0, &writer), kFileBadPath);
    EXPECT_EQ(BufferedFileWriter::Open(nullptr, nullptr, 0, &writer), kFileBadPath);
    EXPECT_EQ(BufferedFileWriter::Open(CardPath("\\SD_AUDIO\\X.BIN").c_str(), nullptr, 0, nullptr), kFileNullOut);
    EXPECT_EQ(BufferedFileWriter::Open(CardPath("\\NOFOLDER\\X.BIN").c_str(), nullptr, 0, &writer), kFileOpenFailed);
    const uint8_t byte = 1;
    EXPECT_EQ(BufferedWrite(nullptr, &byte, 1), kFileNullWriter);
    EXPECT_EQ(BufferedWriteAndFlush(nullptr, &byte, 1), kFileNullWriter);
    // Closing nothing reports a bad path, unlike the two write calls, which name the missing
    // writer.
    EXPECT_EQ(BufferedClose(nullptr), kFileBadPath);
    ASSERT_EQ(BufferedFileWriter::Open(CardPath("\\SD_AUDIO\\X.BIN").c_str(), nullptr, 0, &writer), 0u);
    EXPECT_EQ(BufferedWrite(writer.get(), nullptr, 1), kFileBadPath);
    // A refused null buffer leaves the writer usable, and it still closes normally.
    ASSERT_EQ(BufferedClose(std::move(writer)), 0u);
    // A card that refuses writes: the flush reports the failed write.
    ASSERT_EQ(BufferedFileWriter::Open(CardPath("\\SD_AUDIO\\Y.BIN").c_str(), nullptr, 0, &writer), 0u);
    // Set after the open, which would otherwise fail before the flush is reached.
    reader_->SetWriteProtected(true);
    EXPECT_EQ(BufferedWriteAndFlush(writer.get(), &byte, 1), kFileWriteFailed);
    // The byte never reached the card, so the close must report a failure as well.
    EXPECT_EQ(BufferedClose(std::move(writer)), kFileWriteFailed);
    reader_->SetWriteProtected(false);
}

TEST_F(FileHelperTest, OneFileReaderAndTheDeleters)
{
    OneFileReader reader;
    uint8_t buffer[8];
    uint32_t count = 9;
    // A reader with no file open answers with the code for a missing writer.
    EXPECT_EQ(reader.Read(8, buffer, &count), kFileNullWriter);
    EXPECT_EQ(reader.Open(CardPath("\\SD_AUDIO\\NONE.BIN").c_str()), kFileOpenFailed);
    PutCardFile("\\SD_AUDIO\\POB002.JPG", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    PutCardFile("\\SD_AUDIO\\POB002.SP1", {1});
    SetFileAttributesA(CardPath("\\SD_AUDIO\\POB002.SP1").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    ASSERT_EQ(reader.Open(CardPath("\\SD_AUDIO\\POB002.JPG").c_str()), 0u);
    EXPECT_EQ(reader.Read(8, nullptr, &count), kFileNullOut);
    // Gets the first 8 bytes, so the refused call with a null buffer did not move the position.
    ASSERT_EQ(reader.Read(8, buffer, &count), 0u);
    EXPECT_EQ(count, 8u);
    ASSERT_EQ(reader.Read(8, buffer, &count), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(buffer[2], 11);
    // The 11 bytes came as 8 and 3. The end is an error code here, not a success with a count of
    // 0.
    EXPECT_EQ(reader.Read(8, buffer, &count), kFileNothingRead);
    reader.Close();

    // Both files of picture 2 go, the .SP1 in spite of its read-only and hidden attributes.
    DeletePictureFiles(kCardDrive, 2);
    EXPECT_FALSE(CardHas("\\SD_AUDIO\\POB002.JPG"));
    EXPECT_FALSE(CardHas("\\SD_AUDIO\\POB002.SP1"));
    DeletePictureFiles(kCardDrive, 3); // nothing there: no harm
    // From the outermost folder inwards, because CreateDirectoryA makes one level at a time.
    for (const char* folder : {"\\private", "\\private\\TALVERON", "\\private\\TALVERON\\QUOR",
                               "\\private\\TALVERON\\QUOR\\V1.0"})
        CreateDirectoryA(CardPath(folder).c_str(), nullptr);
    PutCardFile("\\private\\TALVERON\\QUOR\\V1.0\\CRF001.crn", {1});
    PutCardFile("\\private\\TALVERON\\QUOR\\V1.0\\CRF007.crn", {7});
    SetFileAttributesA(PrivateFilePath(kCardDrive, 7).c_str(), FILE_ATTRIBUTE_READONLY);
    // No file exists for 4, which must do no harm; CRF001 is not in the list and has to stay.
    const uint16_t numbers[] = {7, 4};
    DeletePrivateFiles(kCardDrive, numbers, 2);
    EXPECT_TRUE(CardHas("\\private\\TALVERON\\QUOR\\V1.0\\CRF001.crn"));
    EXPECT_FALSE(CardHas("\\private\\TALVERON\\QUOR\\V1.0\\CRF007.crn"));
    DeletePrivateFiles(kCardDrive, numbers, 0);
    // DeleteFileA refuses read-only files, so the attributes are cleared first.
    SetFileAttributesA(PrivateFilePath(kCardDrive, 1).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(PrivateFilePath(kCardDrive, 1).c_str());
    // In the opposite order to their creation, because RemoveDirectoryA takes only empty folders.
    for (const char* folder : {"\\private\\TALVERON\\QUOR\\V1.0", "\\private\\TALVERON\\QUOR", "\\private\\TALVERON",
                               "\\private"})
        RemoveDirectoryA(CardPath(folder).c_str());
    EXPECT_EQ(FsckProblems(), "");
}

} // namespace
} // namespace cardplug_test
