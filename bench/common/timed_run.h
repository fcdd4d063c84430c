// A whole process's wall and CPU time, measured from here: for the benchmarks that compare a program
// with an outside tool by throughput, where the wall time counts as well as the CPU time.
#pragma once

#include <string>
#include <vector>

namespace benchsupport {

struct TimedRun {
    double wall = -1, cpu = -1;  // seconds; negative when the program could not run or did not end with 0
    long peakKb = 0;
};

// Runs the program (looked up on PATH) with its standard output thrown away and waits for it.
TimedRun RunTimed(std::vector<std::string> args);

}  // namespace benchsupport
