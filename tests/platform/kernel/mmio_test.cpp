/*
 * Builds a small WAVE file in memory and walks it with the mmio calls, once from a real file and
 * once from a memory buffer, expecting the same answers from both. Le32 and Chunk assemble the
 * bytes, and OpenMemory wraps them in a handle. The walk goes down into a chunk and back up before
 * it looks for the next one, because each search starts from the current position. A second test
 * cuts the same bytes short and checks the error codes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32.h"

namespace {

// RIFF sizes are little-endian, so the lowest byte goes first: 16 becomes 10 00 00 00 in hex.
std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// The size field holds the body length without the pad byte. A 3-byte body is written with size 3
// but takes 8 + 3 + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string out = id + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2 != 0) out += '\0';  // the pad byte after an odd chunk
    return out;
}

// RIFF/WAVE with fmt, a LIST chunk of odd size, an odd "junk" chunk, then data.
std::string WaveWithListBeforeData() {
    // The explicit lengths keep the zero bytes inside the literals. The 16 bytes are PCM, 2
    // channels, 44100 frames a second, 176400 bytes a second, 4 bytes a frame and 16 bits a
    // sample.
    const std::string fmt = std::string("\x01\x00\x02\x00", 4) + Le32(44100) + Le32(44100 * 4) +
                            std::string("\x04\x00\x10\x00", 4);
    const std::string list = Chunk("LIST", "INFO" + Chunk("INAM", "abc"));  // 4 + 8 + 3 + 1 pad = 16
    const std::string body = "WAVE" + Chunk("fmt ", fmt) + list + Chunk("junk", "xyz") + Chunk("data", "PCM!");
    return Chunk("RIFF", body);
}

// The handle reads from the caller's string, so the string must stay alive and unresized until
// mmioClose. The info structure is reset here, so callers may pass it uninitialised.
HMMIO OpenMemory(std::string& bytes, MMIOINFO* info) {
    *info = MMIOINFO{};
    info->fccIOProc = FOURCC_MEM;
    info->pchBuffer = bytes.data();
    info->cchBuffer = static_cast<LONG>(bytes.size());
    return mmioOpenA(nullptr, info, MMIO_READ);
}

TEST(Mmio, DescendFindsDataAfterAListChunkAndOddChunks) {
    std::string bytes = WaveWithListBeforeData();
    const auto path = std::filesystem::temp_directory_path() / ("orvella-mmio-" + std::to_string(getpid()) + ".wav");
    std::ofstream(path, std::ios::binary) << bytes;
    // 12 bytes of RIFF header, 24 of fmt, 24 of LIST, 12 of junk and the 8-byte data header put
    // the samples at offset 80.
    const std::string expectedOffset = std::to_string(bytes.find("PCM!"));

    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        MMIOINFO info{};
        HMMIO mmio = fromFile ? mmioOpenA(const_cast<LPSTR>(path.c_str()), nullptr, MMIO_READ | MMIO_DENYWRITE)
                              : OpenMemory(bytes, &info);
        ASSERT_NE(mmio, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        ASSERT_EQ(mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF), 0u);
        EXPECT_EQ(riff.dwDataOffset, 8u);
        // The RIFF size leaves out its own id and size field: 84 - 8 = 76.
        EXPECT_EQ(riff.cksize, bytes.size() - 8);

        MMCKINFO fmt{};
        fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
        ASSERT_EQ(mmioDescend(mmio, &fmt, &riff, MMIO_FINDCHUNK), 0u);
        char format[16];
        EXPECT_EQ(mmioRead(mmio, format, 16), 16);
        EXPECT_EQ(format[2], 2);  // two channels
        ASSERT_EQ(mmioAscend(mmio, &fmt, 0), 0u);

        MMCKINFO list{};
        list.fccType = mmioFOURCC('I', 'N', 'F', 'O');
        ASSERT_EQ(mmioDescend(mmio, &list, &riff, MMIO_FINDLIST), 0u);
        MMCKINFO name{};
        ASSERT_EQ(mmioDescend(mmio, &name, &list, 0), 0u);
        EXPECT_EQ(name.ckid, mmioFOURCC('I', 'N', 'A', 'M'));
        EXPECT_EQ(name.cksize, 3u);
        // Leaving the 3-byte chunk must also step over its pad byte, which brings the position
        // exactly to the end of the LIST.
        ASSERT_EQ(mmioAscend(mmio, &name, 0), 0u);
        // Nothing more inside the LIST: the search stops at its end.
        MMCKINFO none{};
        none.ckid = mmioFOURCC('d', 'a', 't', 'a');
        EXPECT_EQ(mmioDescend(mmio, &none, &list, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
        ASSERT_EQ(mmioAscend(mmio, &list, 0), 0u);

        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        ASSERT_EQ(mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK), 0u);
        EXPECT_EQ(std::to_string(data.dwDataOffset), expectedOffset);
        EXPECT_EQ(data.cksize, 4u);
        // Eight zeroed bytes for a 4-byte read leave a terminator in place for the string
        // comparison.
        char pcm[8] = {};
        EXPECT_EQ(mmioRead(mmio, pcm, sizeof pcm), 4);
        EXPECT_STREQ(pcm, "PCM!");
        EXPECT_EQ(mmioRead(mmio, pcm, sizeof pcm), 0);
        EXPECT_EQ(mmioSeek(mmio, static_cast<LONG>(data.dwDataOffset), SEEK_SET), static_cast<LONG>(data.dwDataOffset));
        EXPECT_EQ(mmioSeek(mmio, -1, SEEK_SET), -1);
        EXPECT_EQ(mmioClose(mmio, 0), 0u);
    }
    std::filesystem::remove(path);
}

TEST(Mmio, TruncatedOrMissingInputFailsCleanly) {
    const std::string whole = WaveWithListBeforeData();
    // Cut inside the RIFF header, inside a chunk header and inside the data's header.
    for (size_t cut : {size_t{6}, size_t{10}, whole.find("data") + 6}) {
        SCOPED_TRACE(cut);
        // The third cut falls at 72 + 6 = 78, where the data id is whole but only two of its four
        // size bytes remain.
        std::string bytes = whole.substr(0, cut);
        MMIOINFO info;
        HMMIO mmio = OpenMemory(bytes, &info);
        ASSERT_NE(mmio, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        // A very short input may already fail here, which is acceptable; the data search makes
        // sense only inside a RIFF chunk that was found.
        if (mmioDescend(mmio, &riff, nullptr, MMIO_FINDRIFF) == 0) {
            MMCKINFO data{};
            data.ckid = mmioFOURCC('d', 'a', 't', 'a');
            EXPECT_EQ(mmioDescend(mmio, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
        }
        mmioClose(mmio, 0);
    }
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenA(const_cast<LPSTR>("\\no\\such\\file.wav"), &info, MMIO_READ), nullptr);
    // The open itself only returns null, so the reason has to be read from the info structure.
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpenA(const_cast<LPSTR>("\\tmp\\x.wav"), &info, MMIO_CREATE | MMIO_WRITE), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTWRITE);
}

}  // namespace
