// Rips a sector range of a simulated CD digitally to raw PCM, through the digital ripper unit.
//
//   cd-rip <drive settings file> <first sector> <last sector> <out.raw> [read command] [jitter mode]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output_file.h"
#include "platform/aspi/aspi.h"
#include "platform/cdrom/cd_drives.h"
#include "stream/engine/asp_buffer.h"
#include "stream/units/dig_cd_ripper.h"

// The ripper unit fills a ring buffer and this function empties it into the output file, which is
// committed only if no error was reported. Exits 2 on wrong usage and 1 on a failure.
int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: cd-rip <drive settings> <first> <last> <out.raw> [command] [jitter]\n");
        return 2;
    }
    aspi::ResetForTests();   // only the simulated drive
    cdrom::SimCdSettings settings;
    std::string error;
    if (!cdrom::LoadSimCdSettings(argv[1], &settings, &error) || !cdrom::MapSimCdDrive('D', settings, &error)) {
        std::fprintf(stderr, "cd-rip: %s\n", error.c_str());
        return 1;
    }
    // Settings without a disc load and map without an error, so this case needs its own check.
    if (settings.cuePath.empty()) {
        std::fprintf(stderr, "cd-rip: %s puts no disc in the drive (no \"cue\" setting)\n", argv[1]);
        return 1;
    }
    OutputFile output;
    if (!output.Open(argv[4], &error)) {
        std::fprintf(stderr, "cd-rip: %s\n", error.c_str());
        return 1;
    }
    FILE* out = output.get();
    // ids and values run in parallel: 5005 takes the read command (190 unless given), 5006 and
    // 5007 the first and last sector, 5015 the jitter mode (0 unless given).
    int ids[] = {5000, 5001, 5002, 5005, 5006, 5007, 5015};
    int values[] = {0, 0, 0, argc > 5 ? std::atoi(argv[5]) : 190, std::atoi(argv[2]), std::atoi(argv[3]),
                    argc > 6 ? std::atoi(argv[6]) : 0};
    void* pointers[7];
    for (int i = 0; i < 7; ++i)
        pointers[i] = &values[i];
    struct Errors {
        int count = 0;
        int first = 0;
    } errors;
    CAspuDigCDRipper unit;
    CAspBuffer ring;
    ring.Allocate(4 << 20);
    unit.AddOutput(&ring);
    // The lambda captures nothing; the address of errors travels as the user value, so errors has
    // to outlive the ripping. Only the first code is kept, later ones are just counted.
    unit.SetErrCallback(
        [](int code, const char*, intptr_t user) {
            auto* seen = reinterpret_cast<Errors*>(user);
            if (seen->count++ == 0)
                seen->first = code;
        },
        intptr_t(&errors));
    unit.SetParam(7, ids, pointers);
    // Start is tried only once Open has answered 0; Close follows a failure of either.
    if (unit.Open() != 0 || unit.Start() != 0) {
        std::fprintf(stderr, "cd-rip: the ripper does not start on %s (no disc, or no such sectors)\n", argv[1]);
        unit.Close();
        return 1;
    }
    std::vector<uint8_t> block(1 << 20);
    for (;;) {
        int got = 0;
        ring.Read(uint32_t(block.size()), &got, block.data());
        // A negative count ends the loop, while a count of 0 writes nothing and reads again.
        if (got < 0)
            break;
        std::fwrite(block.data(), 1, size_t(got), out);
    }
    unit.End();
    unit.Close();
    // Looked at only after End and Close, so that errors reported up to then count too. Returning
    // here skips Commit.
    if (errors.count != 0) {
        std::fprintf(stderr, "cd-rip: the rip failed with error %d (%d errors); nothing was written to %s\n",
                     errors.first, errors.count, argv[4]);
        return 1;
    }
    if (!output.Commit(&error)) {
        std::fprintf(stderr, "cd-rip: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
