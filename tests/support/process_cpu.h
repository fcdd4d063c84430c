// CPU time of whole processes, for the benchmarks that compare our programs with outside tools.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// Runs the program (searched on the PATH) with its output discarded and returns the CPU time (user +
// system) its process used, or -1 when it could not run or did not end with 0. `stdoutPath` (when
// not empty) receives its standard output instead.
double ChildCpuSeconds(std::vector<std::string> args, const std::string& stdoutPath = {});

}  // namespace test_support
