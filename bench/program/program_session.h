// The whole program run as a child process for the program benchmarks: its private settings below one
// folder (drive M: is that folder, the media folder M:\media), its debugger output read line by line, and
// its CPU time and peak memory read while it runs. The benchmarks run under a private X server (Xvfb),
// so that the player window is presented as on a desktop.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace programbench {

// Starts the benchmark again under xvfb-run when it does not run under one yet; returns only when it
// already does (true) or xvfb-run is missing (false, said on stderr).
bool EnsureUnderXvfb(int argc, char** argv);

// The program's folders and settings below `base`: drive M: at `base`, the media folder M:\media.
bool PrepareProgramFolders(const std::string& base);

// Stops the manager service a run of the program left running, so that the next run starts its own.
void StopProgramManagerService(const std::string& base);

class ProgramSession {
public:
    // Starts the program with the settings below `base` and the given command line.
    ProgramSession(const std::string& base, const std::vector<std::string>& arguments);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Reads the debugger output until a line begins with `start` or the time runs out.
    bool WaitForLine(const std::string& start, std::chrono::milliseconds limit);
    // Waits until a visible X window of the program has a size other than `notWidth` x `notHeight`.
    bool WaitForWindowOtherThan(int notWidth, int notHeight, std::chrono::milliseconds limit);
    // Waits until the program has used less than `quietSeconds` of CPU in each of two spans of `span`.
    void WaitUntilIdle(std::chrono::milliseconds span, double quietSeconds);
    // CPU time (user + system, every thread) the running program has used so far; negative when gone.
    double CpuSeconds() const;
    // Its peak resident memory so far.
    double PeakMegabytes() const;
    // SIGTERM, then waits for the end (SIGKILL after a bound); true when it ended with code 0.
    bool End();
    const std::string& Output() const { return output_; }

private:
    void ReadAvailable(int waitMs);

    pid_t pid_ = -1;
    int outputFd_ = -1;
    std::string pending_;
    std::string output_;
    std::vector<std::string> lines_;
    size_t linesSeen_ = 0;
};

// Runs the program once to its end (a second start that hands over and ends) and returns its CPU time,
// or a negative value when it failed; its debugger output is appended to `output`.
double RunProgramToEnd(const std::string& base, const std::vector<std::string>& arguments, std::string& output);

}  // namespace programbench
