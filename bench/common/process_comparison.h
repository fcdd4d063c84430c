// Whole-process comparisons of our harness programs with outside programs doing the same work on the
// same files, printed as one table per job with the goals.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

struct Contender {
    std::string name;
    // The command line that turns the input file into the output file.
    std::function<std::vector<std::string>(const std::string& in, const std::string& out)> command;
    std::string outputSuffix;               // ".wav", ".aac"
    std::vector<std::string> extraEnv = {};  // "NAME=value"
};

struct BenchInput {
    std::string label;  // "10 s"
    std::string path;
};

// Runs every contender over every input (best CPU of three runs), the first contender being ours,
// and prints CPU seconds, peak megabytes and the ratios ours / peer, then whether the goals are met:
// CPU ratio at most 1.0 and memory ratio at most 2.0 against each peer, and our peak the same for
// every input. A peer that cannot run is reported and skipped. False when ours fails.
bool CompareWholeProcesses(const std::string& job, const std::vector<Contender>& contenders,
                           const std::vector<BenchInput>& inputs, const std::string& folder);

// Writes `seconds` of a stereo 44.1 kHz test signal (tones, a moving chord, noise and a beat, so that
// every coding tool comes up) as a 16-bit WAV file, through ffmpeg. False when ffmpeg fails.
bool MakeSignalWav(int seconds, const std::string& path);

// The path of a program built beside the running one (the harnesses live beside the benchmarks).
std::string BesideThisProgram(const std::string& name);

}  // namespace benchsupport
