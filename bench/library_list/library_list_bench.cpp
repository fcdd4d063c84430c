// Loading a media folder of 200 content files through the content library (library-list) against the
// least an outside reader must do with the same files: xmllint --noout over their 200 descriptions plus
// reading every file once (cat), as whole processes in one run; then the same with 2,000 files. Prints
// CPU seconds, peak memory and the ratio ours / theirs for each; the goal is a CPU ratio of at most 1.0. The files are written by the title package
// writer into a temporary folder (or the folder given as the argument, where they are kept), with Japanese texts, markers, links and lyrics on every track.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/process_comparison.h"
#include "bench/common/process_cost.h"
#include "content_model.h"
#include "core/carf/carf_header.h"
#include "core_factories.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kPackages = 200;
constexpr int kTracksPerPackage = 12;
constexpr int kRuns = 3;

const std::string kJapanese = "\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x83\x5E\x83\x43\x83\x67\x83\x8B";  // 日本語のタイトル
const std::string kLyrics = "\x89\xCC\x8E\x8C\x82\xCC\x8D\x73 ";                                   // 歌詞の行

bool WritePackage(const std::string& path, int number)
{
    ITitle* title = CreateCoreObject<ITitle>(kCoreTitle);
    if (title == nullptr)
        return false;
    title->Init(nullptr, 0, 0, "");
    title->SetMetadata("NAME", (kJapanese + " " + std::to_string(number)).c_str());
    title->SetMetadata("ARTIST", "Artist");
    title->SetMetadata("GENRE", "Pop");
    title->SetUserData("NOTE", "bench");
    std::string lyrics;
    for (int line = 0; line < 20; ++line)
        lyrics += kLyrics + std::to_string(line) + "\n";
    for (int i = 0; i < kTracksPerPackage; ++i) {
        ITrack* track = CreateCoreObject<ITrack>(kCoreTrack);
        track->SetAudioCel(("/music/" + std::to_string(number) + "-" + std::to_string(i) + ".sdi").c_str());
        track->SetIsrc(("JP00000" + std::to_string(number * 100 + i)).c_str());
        track->SetDuration(180000 + i);
        track->SetMetadata("NAME", (kJapanese + std::to_string(i)).c_str());
        track->SetMetadata("ARTIST", "Artist & Friends");
        track->AddUrl("http://example/?a=1&b=2", "site");
        track->AddText("lyrics", "L", lyrics.c_str());
        for (int m = 0; m < 4; ++m) {
            IMarker* marker = CreateCoreObject<IMarker>(kCoreMarker);
            marker->Init(track, ("mark " + std::to_string(m)).c_str(), 30000 * m, m);
            track->AddMarker(marker);
            marker->Release();
        }
        title->AddTrack(track);
        track->Release();
    }
    const bool written = title->WritePackage(path.c_str(), 0) == S_OK;
    title->Release();
    return written;
}

// The description block of a written package, copied out as its own file.
bool ExtractDescription(const std::string& package, const std::string& out)
{
    std::ifstream in(package, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    carf::Header header;
    if (carf::DecodeHeader(bytes.data(), bytes.size(), header) != carf::kCarfOk)
        return false;
    for (uint16_t i = 0; i < header.blockCount; ++i) {
        const uint64_t at = carf::BlockHeaderOffset(i);
        if (!carf::RangeWithin(at, carf::kBlockHeaderSize, bytes.size()))
            return false;
        carf::BlockHeader block;
        carf::DecodeBlockHeader(bytes.data() + at, block);
        if (block.type != static_cast<uint16_t>(carf::BlockType::kDescriptor) ||
            !carf::RangeWithin(block.dataOffset, block.dataLength, bytes.size()))
            continue;
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data() + block.dataOffset), block.dataLength);
        return true;
    }
    return false;
}

// Writes `packages` content files below `base` and compares the loads; 0, or 1 when library-list fails.
int CompareAt(const std::string& base, int packages)
{
    const std::string media = base + "/media";
    const std::string descriptions = base + "/descriptions";
    std::vector<std::string> xmllint = {"xmllint", "--noout"};
    std::vector<std::string> cat = {"cat"};
    std::error_code ignored;
    std::filesystem::create_directories(media, ignored);
    std::filesystem::create_directories(descriptions, ignored);
    for (int i = 0; i < packages; ++i) {
        const std::string package = media + "/title" + std::to_string(i) + ".sdi";
        const std::string description = descriptions + "/title" + std::to_string(i) + ".xml";
        if (!WritePackage(package, i) || !ExtractDescription(package, description)) {
            std::fprintf(stderr, "library_list_bench: package %d cannot be written\n", i);
            return 1;
        }
        xmllint.push_back(description);
        cat.push_back(package);
    }

    const benchsupport::ProcessCost ours =
        benchsupport::BestOf(kRuns, {benchsupport::BesideThisProgram("library-list"), media});
    const benchsupport::ProcessCost parse = benchsupport::BestOf(kRuns, xmllint);
    const benchsupport::ProcessCost read = benchsupport::BestOf(kRuns, cat);
    if (!ours.Ok()) {
        std::fprintf(stderr, "library_list_bench: library-list failed\n");
        return 1;
    }
    std::printf("Loading %d content files (%d tracks each), whole processes (best CPU time of %d runs, peak "
                "resident memory):\n",
                packages, kTracksPerPackage, kRuns);
    std::printf("  %-28s %9s %9s\n", "program", "CPU s", "peak MB");
    std::printf("  %-28s %9.3f %9.1f\n", "library-list", ours.cpuSeconds, ours.peakMegabytes);
    if (!parse.Ok() || !read.Ok()) {
        std::printf("  xmllint or cat cannot run: no comparison\n");
        return 0;
    }
    const std::string files = "(" + std::to_string(packages) + " files)";
    std::printf("  %-28s %9.3f %9.1f\n", ("xmllint --noout " + files).c_str(), parse.cpuSeconds, parse.peakMegabytes);
    std::printf("  %-28s %9.3f %9.1f\n", ("cat " + files).c_str(), read.cpuSeconds, read.peakMegabytes);
    const double theirs = parse.cpuSeconds + read.cpuSeconds;
    const double ratio = ours.cpuSeconds / std::max(theirs, 1e-3);
    const double memoryRatio = ours.peakMegabytes / std::max(std::max(parse.peakMegabytes, read.peakMegabytes), 1e-3);
    std::printf("  CPU ratio ours / (xmllint + cat) %.2f (goal <= 1.0 %s); peak memory ratio %.2f\n", ratio,
                ratio <= 1.0 ? "met" : "MISSED", memoryRatio);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // With a folder argument the files are written there and kept, for a look at them.
    test_support::TempFolder folder("library-list-bench");
    const std::string base = argc > 1 ? std::string(argv[1]) : folder.path();
    if (CompareAt(base, kPackages) != 0)
        return 1;
    // At ten times the work the start-up of one process, which the outside tools pay far less of, weighs
    // little: there the goal holds or not on the loading itself.
    std::printf("\nAt ten times the work:\n");
    return CompareAt(base + "/x10", 10 * kPackages);
}
