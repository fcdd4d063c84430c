// Every command-line program of the tree over bad input: a missing file, an empty file, random bytes, the
// first half of a valid file, a folder, an output in a folder that does not exist and /dev/full as the
// output. Each must end by itself with a non-zero exit code, say why on standard error in words, and
// leave nothing of its own making behind; the same program over the valid file must succeed, so that a
// case cannot pass because the program never ran. The build tools are in every tree; the harnesses
// under bench/ only in the normal one.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/cd/sim_disc.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { kValid, kMissing, kEmpty, kRandom, kHalf, kFolder, kNoOutputFolder, kFullDevice };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::kValid: return "valid input";
    case Kind::kMissing: return "missing file";
    case Kind::kEmpty: return "empty file";
    case Kind::kRandom: return "random bytes";
    case Kind::kHalf: return "first half of a valid file";
    case Kind::kFolder: return "a folder";
    case Kind::kNoOutputFolder: return "output in a missing folder";
    case Kind::kFullDevice: return "output to /dev/full";
    }
    return "?";
}

struct Result {
    int exitCode = -1;  // 128 + signal when a signal ended the program
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Runs the program in `folder` with its output in files. A program that has not ended after two minutes
// (a hang: the slowest run here takes a few seconds, under the sanitizers too) is ended by the alarm it
// inherits, which the test sees as a signal.
Result RunProgram(const std::vector<std::string>& args, const fs::path& folder, bool keepsFontCaches = false)
{
    const fs::path outPath = folder / ".stdout", errPath = folder / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || none < 0 || chdir(folder.c_str()) != 0)
            _exit(126);
        dup2(none, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        // cairo's font caches are never freed: the build runs the drawing tools without the leak check too.
        if (keepsFontCaches)
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Result result;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadText(outPath);
    result.err = ReadText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

// Every path below `folder`, with a hash of each file's bytes, but for the runs' own output captures.
std::map<std::string, size_t> Listing(const fs::path& folder)
{
    std::map<std::string, size_t> entries;
    std::error_code failed;
    for (auto it = fs::recursive_directory_iterator(folder, failed); it != fs::recursive_directory_iterator();
         it.increment(failed)) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (name == ".stdout" || name == ".stderr")
            continue;
        std::error_code ignored;
        entries[name] = it->is_regular_file(ignored) ? std::hash<std::string>()(ReadText(it->path())) : 0;
    }
    return entries;
}

// 16-bit stereo PCM WAVE at 44.1 kHz: a quarter second of a tone.
std::vector<uint8_t> ToneWave(double seconds = 0.25)
{
    const uint32_t frames = static_cast<uint32_t>(44100 * seconds);
    const uint32_t dataBytes = frames * 4;
    std::vector<uint8_t> w(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            w[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        w[at] = static_cast<uint8_t>(v);
        w[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(w.data(), "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(w.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(w.data() + 36, "data", 4);
    put32(40, dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
        put16(44 + 4 * i, static_cast<uint16_t>(sample));
        put16(46 + 4 * i, static_cast<uint16_t>(sample));
    }
    return w;
}

std::string SourceDir() { return std::getenv("ORVELLA_SOURCE_DIR"); }
std::string BinDir() { return std::getenv("ORVELLA_BIN_DIR"); }

// The valid inputs, made once: some by the programs under test themselves.
class Fixtures {
public:
    bool Make(std::string* why)
    {
        if (folder_.path().empty())
            return Fail("no temporary folder", why);
        const fs::path root = folder_.path();
        files_["wav"] = ToneWave();
        std::string strings = "# test strings\n";
        for (int id = 1; id <= 40; ++id)
            strings += std::to_string(id) + "\tString number " + std::to_string(id) + " of the test table\n";
        files_["strings"] = std::vector<uint8_t>(strings.begin(), strings.end());
        files_["png"] = ReadBytes(SourceDir() + "/tests/data/fuzz/core_picture_png/rgb.png");
        files_["mp3"] = ReadBytes(SourceDir() + "/tests/data/fuzz/mp3_probe/id3v2");
        files_["skins"] = ReadBytes(SourceDir() + "/app/resources/bitmaps.txt");
        WriteBytes(root / "strings.txt", files_["strings"]);
        if (RunProgram({BinDir() + "/pack_strings", "strings.txt", "strings.pack"}, root).exitCode != 0)
            return Fail("pack_strings made no pack", why);
        files_["pack"] = ReadBytes(root / "strings.pack");
#ifdef ORVELLA_BENCH_BUILT
        const std::string bench = BinDir() + "/../bench";
        WriteBytes(root / "tone.wav", files_["wav"]);
        if (RunProgram({bench + "/aac-encode", "tone.wav", "tone.aac"}, root).exitCode != 0)
            return Fail("aac-encode made no stream", why);
        files_["aac"] = ReadBytes(root / "tone.aac");
        if (RunProgram({bench + "/import-file", root / "tone.wav", root / "media"}, root).exitCode != 0)
            return Fail("import-file made no content file", why);
        for (const auto& entry : fs::directory_iterator(root / "media"))
            if (entry.path().extension() == ".sdi")
                files_["sdi"] = ReadBytes(entry.path());
        if (files_["sdi"].empty())
            return Fail("import-file made no content file", why);
        fs::create_directory(root / "disc");
        test_support::WriteSimDisc(root / "disc", {{150}});
        disc_ = ReadBytes(root / "disc/disc.bin");
        cue_ = ReadText(root / "disc/disc.cue");
        if (disc_.empty() || cue_.empty())
            return Fail("no simulated disc", why);
        if (!test_support::RunQuietly("truncate -s 16M " + (root / "card.img").string() + " && mkfs.fat -F 16 " +
                                      (root / "card.img").string()))
            return Fail("mkfs.fat made no card image", why);
        files_["card"] = ReadBytes(root / "card.img");
#endif
        return true;
    }

    const std::vector<uint8_t>& File(const std::string& name) const { return files_.at(name); }
    const std::vector<uint8_t>& Disc() const { return disc_; }
    const std::string& Cue() const { return cue_; }

private:
    static bool Fail(const char* text, std::string* why)
    {
        *why = text;
        return false;
    }

    test_support::TempFolder folder_{"orvella-tools"};
    std::map<std::string, std::vector<uint8_t>> files_;
    std::vector<uint8_t> disc_;
    std::string cue_;
};

// Puts the input of a case at `path`: the valid file, or the kind of bad input the case tries.
void PlaceInput(const fs::path& path, const std::vector<uint8_t>& valid, Kind kind)
{
    switch (kind) {
    case Kind::kMissing:
        break;
    case Kind::kEmpty:
        WriteBytes(path, {});
        break;
    case Kind::kRandom: {
        std::mt19937 generator(59);
        std::vector<uint8_t> noise(4096);
        for (uint8_t& byte : noise)
            byte = static_cast<uint8_t>(generator());
        WriteBytes(path, noise);
        break;
    }
    case Kind::kHalf:
        WriteBytes(path, std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(valid.size() / 2)));
        break;
    case Kind::kFolder:
        fs::create_directory(path);
        break;
    default:
        WriteBytes(path, valid);
        break;
    }
}

// One program: its arguments, where "{in}" is the input under test and "{out}" its output file.
struct Program {
    std::string label;
    std::string path;  // below the build tree
    std::vector<std::string> args;
    std::string input;  // a fixture name, or "disc" / "media" for the prepared inputs below
    std::string inputName;
    std::string outputName;  // empty: the program writes no file of its own
    std::set<Kind> skip = {};  // kinds that are no bad input for this program (said where they are set)
};

const std::vector<Program>& Programs()
{
    static const std::vector<Program> programs = [] {
        std::vector<Program> p;
        // A text table cut in half is a shorter table: no bad input.
        p.push_back({"pack_strings", "bin/pack_strings", {"{in}", "{out}"}, "strings", "in.txt", "out.pack",
                     {Kind::kHalf}});
        p.push_back({"draw_animation", "bin/draw_animation", {"{in}", "{out}"}, "pack", "in.pack", "out.pack"});
        p.push_back({"draw_icons", "bin/draw_icons", {"{in}", "{out}"}, "pack", "in.pack", "out.pack"});
        p.push_back({"draw_skins", "bin/draw_skins",
                     {"{in}", SourceDir() + "/app/resources/skin_labels.txt", "bmp", "{out}"}, "skins", "in.txt",
                     "out.pack", {Kind::kHalf}});
#ifdef ORVELLA_BENCH_BUILT
        p.push_back({"aac-decode", "bench/aac-decode", {"{in}", "{out}"}, "aac", "in.aac", "out.wav"});
        p.push_back({"aac-encode", "bench/aac-encode", {"{in}", "{out}"}, "wav", "in.wav", "out.aac"});
        // An MP3 stream cut in half ends inside a frame: its whole frames decode, as they do for the
        // other decoders (tools_mp3_decode_test).
        p.push_back({"mp3-decode", "bench/mp3-decode", {"{in}", "{out}"}, "mp3", "in.mp3", "out.wav", {Kind::kHalf}});
        p.push_back({"pcm-convert", "bench/pcm-convert", {"{in}", "{out}", "32000"}, "wav", "in.wav", "out.wav"});
        p.push_back({"pcm-convert --bare", "bench/pcm-convert", {"--bare", "{in}", "{out}", "32000"}, "wav",
                     "in.wav", "out.wav"});
        p.push_back({"effects_harness", "bench/effects_harness", {"{in}", "{out}"}, "wav", "in.wav", "out.wav"});
        p.push_back({"asp-convert wave", "bench/asp-convert", {"{in}", "{out}"}, "wav", "in.wav", "out.aac"});
        // The stream processor fills a last MP3 frame cut short with silence, as it does for the program.
        p.push_back({"asp-convert mp3", "bench/asp-convert", {"{in}", "{out}"}, "mp3", "in.mp3", "out.aac",
                     {Kind::kHalf}});
        p.push_back({"asp-play", "bench/asp-play", {"--sim", "{out}", "{in}"}, "aac", "in.aac", "out.wav"});
        p.push_back({"picture-decode", "bench/picture-decode", {"{in}", "{out}"}, "png", "in.png", "out.ppm"});
        p.push_back({"cd-rip", "bench/cd-rip", {"{in}", "0", "149", "{out}"}, "disc", "drive.conf", "out.raw"});
        p.push_back({"import-file", "bench/import-file", {"{in}", "{out}"}, "wav", "in.wav", "media"});
        p.push_back({"library-list", "bench/library-list", {"{in}"}, "media", "media", ""});
        p.push_back({"card-list", "bench/card-list", {"{in}"}, "card", "card.img", ""});
        p.push_back({"card-checkout", "bench/card-checkout", {"card.img", "{in}"}, "sdi", "in.sdi", ""});
        p.push_back({"card-transfer", "bench/card-transfer", {"card.img", "{in}"}, "sdi", "in.sdi", ""});
        // The programs that drive the windows over a work folder of their own run for seconds over valid
        // input, as their benchmarks do; here they meet a folder that is missing or a file in its place.
        const std::set<Kind> folderOnly = {Kind::kValid, Kind::kHalf, Kind::kFolder};
        p.push_back({"cd-record-run", "bench/cd-record-run", {"work", "{in}"}, "folder", "disc", "", folderOnly});
        p.push_back({"convert-run", "bench/convert-run", {"work", "{in}", "media"}, "folder", "source", "",
                     folderOnly});
        // An empty media folder is a library without titles, which the player opens at once.
        p.push_back({"playlist-open", "bench/playlist-open", {"{in}", "work"}, "folder", "media", "",
                     {Kind::kHalf, Kind::kFolder}});
        p.push_back({"popup-slideshow", "bench/popup-slideshow", {"{in}", "track.sdi"}, "folder", "work", "",
                     folderOnly});
        p.push_back({"save-track-info", "bench/save-track-info", {"open", "{in}", "-"}, "folder", "media", "",
                     folderOnly});
        p.push_back({"check-out-run media", "bench/check-out-run", {"work", "card.img", "{in}"}, "folder", "media", "",
                     folderOnly});
        // A card image of random bytes is a card without a file system, which the program waits for.
        p.push_back({"check-out-run card", "bench/check-out-run", {"work", "{in}", "media"}, "card", "card.img", "",
                     {Kind::kValid, Kind::kHalf, Kind::kRandom}});
#endif
        return p;
    }();
    return programs;
}

struct Case {
    const Program* program;
    Kind kind;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.program->label << " over " << KindName(c.kind); }

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.program->label + "_" + KindName(info.param.kind);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Program& program : Programs()) {
        for (Kind kind : {Kind::kValid, Kind::kMissing, Kind::kEmpty, Kind::kRandom, Kind::kHalf, Kind::kFolder,
                          Kind::kNoOutputFolder, Kind::kFullDevice}) {
            const bool output = kind == Kind::kNoOutputFolder || kind == Kind::kFullDevice;
            if (program.skip.count(kind) != 0 || (output && program.outputName.empty()))
                continue;
            // A folder named as the output is a folder, not a device.
            if (kind == Kind::kFullDevice && program.outputName.find('.') == std::string::npos)
                continue;
            cases.push_back({&program, kind});
        }
    }
    return cases;
}

class BadInputTest : public testing::TestWithParam<Case> {
public:
    static void SetUpTestSuite()
    {
        fixtures_ = new Fixtures;
        if (!fixtures_->Make(&why_))
            ready_ = false;
    }
    static void TearDownTestSuite()
    {
        delete fixtures_;
        fixtures_ = nullptr;
    }

protected:
    // Lays out the case's folder and answers the input argument.
    std::string Prepare(const Program& program, Kind kind, const fs::path& folder)
    {
        const fs::path in = folder / program.inputName;
        const bool inputKind = kind != Kind::kNoOutputFolder && kind != Kind::kFullDevice && kind != Kind::kValid;
        const Kind placed = inputKind ? kind : Kind::kValid;
        if (program.input == "disc") {
            // The drive settings name a disc; half of a disc is its image cut in half.
            std::vector<uint8_t> disc = fixtures_->Disc();
            if (placed == Kind::kHalf)
                disc.resize(disc.size() / 2);
            WriteBytes(folder / "disc.bin", disc);
            std::ofstream(folder / "disc.cue") << fixtures_->Cue();
            const std::string settings = "cue = " + (folder / "disc.cue").string() + "\n";
            PlaceInput(in, std::vector<uint8_t>(settings.begin(), settings.end()),
                       placed == Kind::kHalf ? Kind::kValid : placed);
        } else if (program.input == "media") {
            // A media folder; its bad forms are a missing folder, a file in its place, and a content file
            // in it that is empty, random bytes or cut in half.
            if (placed == Kind::kMissing)
                return in;
            if (placed == Kind::kFolder) {
                // The folder's counterpart: a file where the folder is expected.
                WriteBytes(in, fixtures_->File("sdi"));
                return in;
            }
            fs::create_directories(in);
            WriteBytes(in / "good.sdi", fixtures_->File("sdi"));
            if (placed != Kind::kValid)
                PlaceInput(in / "bad.sdi", fixtures_->File("sdi"), placed);
        } else if (program.input == "folder") {
            // A folder's bad forms: missing, or a file in its place.
            if (placed == Kind::kValid)
                fs::create_directories(in);
            else
                PlaceInput(in, {}, placed);
        } else {
            PlaceInput(in, fixtures_->File(program.input), placed);
        }
        if (std::find(program.args.begin(), program.args.end(), "media") != program.args.end())
            fs::create_directories(folder / "media");
        if (std::find(program.args.begin(), program.args.end(), "card.img") != program.args.end())
            WriteBytes(folder / "card.img", fixtures_->File("card"));
        return in;
    }

    static Fixtures* fixtures_;
    static std::string why_;
    static bool ready_;
};

Fixtures* BadInputTest::fixtures_ = nullptr;
std::string BadInputTest::why_;
bool BadInputTest::ready_ = true;

TEST_P(BadInputTest, FailsInWordsAndLeavesNothing)
{
    ASSERT_TRUE(ready_) << why_;
    const Program& program = *GetParam().program;
    const Kind kind = GetParam().kind;
    test_support::TempFolder folder("orvella-tools-case");
    ASSERT_FALSE(folder.path().empty());
    const std::string input = Prepare(program, kind, folder.path());
    std::string output;
    if (!program.outputName.empty())
        output = kind == Kind::kFullDevice       ? "/dev/full"
                 : kind == Kind::kNoOutputFolder ? folder.File("nowhere/" + program.outputName)
                                                 : folder.File(program.outputName);
    // A run over a cut input gets furthest before it fails: an output already there from an earlier run
    // must come out of it as it was, neither cut, nor replaced, nor removed.
    if (kind == Kind::kHalf && program.outputName.find('.') != std::string::npos) {
        const std::string earlier = "an earlier run's output";
        WriteBytes(output, std::vector<uint8_t>(earlier.begin(), earlier.end()));
    }
    std::vector<std::string> args = {BinDir() + "/../" + program.path};
    for (const std::string& arg : program.args)
        args.push_back(arg == "{in}" ? input : arg == "{out}" ? output : arg);
    const auto before = Listing(folder.path());
    const Result result = RunProgram(args, folder.path(), program.path.rfind("bin/draw_", 0) == 0);
    SCOPED_TRACE(program.label + " over " + KindName(kind) + "; stderr: " + result.err);
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos);
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos);
    if (kind == Kind::kValid) {
        EXPECT_EQ(result.exitCode, 0);
        if (!program.outputName.empty()) {
            EXPECT_TRUE(fs::exists(output));
        }
        return;
    }
    EXPECT_GE(result.exitCode, 1);
    EXPECT_LT(result.exitCode, 126) << "a crash, a hang or no program";
    // In words: at least two words of letters side by side, not only numbers and codes.
    EXPECT_TRUE(std::regex_search(result.err, std::regex("[A-Za-z]{2,}[ ,:]+[A-Za-z]{2,}")));
    // A program that never runs over valid input here must at least have seen this input.
    if (program.skip.count(Kind::kValid) != 0) {
        EXPECT_NE(result.err.find(fs::path(input).filename().string()), std::string::npos);
    }
    EXPECT_EQ(Listing(folder.path()), before) << "the run left a file behind or took one away";
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInputTest, testing::ValuesIn(Cases()), CaseName);

}  // namespace
