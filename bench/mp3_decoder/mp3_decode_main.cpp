// mp3-decode IN.mp3 OUT.wav: decodes an MP3 file through the decoder's list entry into a 16-bit WAV
// file, reading and writing as it goes, for comparisons with the outside decoders. Exit status 1
// with a one-line reason on any error. A file that ends inside its last frame decodes every whole
// frame before it, as the other decoders and the program's import do, with a note on standard error.
#include <cstdio>
#include <string>

#include "bench/mp3_decoder/mp3_file.h"
#include "codecs/mp3/mp3_dec_if.h"
#include "tests/support/wav_stream.h"

namespace {

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "mp3-decode: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mp3-decode IN.mp3 OUT.wav\n");
        return 2;
    }
    mp3tools::Mp3Reader reader;
    std::string error;
    if (!reader.Open(argv[1], &error))
        return Fail(error);
    if (Mp3DecIfOpen() != 1)
        return Fail("decoder could not be opened");
    if (Mp3DecIfStart(reader.Mpeg1() ? 1 : 2, 3, reader.Channels()) < 0)
        return Fail("decoder could not be started");
    testsupport::WavFileWriter wav;
    if (!wav.Open(argv[2], static_cast<uint32_t>(reader.SampleRate()), static_cast<uint16_t>(reader.Channels()),
                  &error))
        return Fail(error);

    // One whole frame per entry, sixteen entries per call, as the decoding unit hands them over; each
    // frame gives one block of PCM.
    constexpr uint32_t kBatch = 16;
    constexpr uint32_t kMaxFrameBytes = 2048;  // a layer III frame is at most 1441 bytes (320 kbit/s, 32 kHz)
    AspFrameListBuffer in(kBatch, kMaxFrameBytes);
    AspFrameListBuffer out(kBatch, 2 * 2304);
    size_t frames = 0;
    for (bool end = false; !end;) {
        uint32_t count = 0;
        while (count < kBatch) {
            size_t length = 0;
            const int got = reader.Next(in[count].data, in[count].capacity, &length, &error);
            if (got < 0)
                return Fail(error);
            if (got == 0) {
                end = true;
                break;
            }
            in[count].length = static_cast<uint32_t>(length);
            in[count].flags = kAspFrameWholeFrame;
            ++count;
        }
        if (count == 0)
            break;
        in->count = count;
        out->capacity = kBatch;
        if (Mp3DecIfDecodeList(in.get(), out.get()) != kAspFrameListDone)
            return Fail("frames from " + std::to_string(frames) + " could not be decoded");
        for (uint32_t i = 0; i < out->count; ++i)
            wav.Write(out[i].data, out[i].length);
        frames += count;
    }
    Mp3DecIfEnd();
    Mp3DecIfClose();
    if (frames == 0)
        return Fail(reader.CutShort() ? "no whole MPEG audio frame: " + reader.CutShortNote()
                                      : std::string("no MPEG audio frames"));
    if (!wav.Finish(&error))
        return Fail(error);
    if (reader.CutShort())
        std::fprintf(stderr, "mp3-decode: %s; the %zu whole frames before it are decoded\n",
                     reader.CutShortNote().c_str(), frames);
    return 0;
}
