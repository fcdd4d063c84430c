// A first instance of the program in a child process that holds the single-instance mutex and carries
// the mark on a window, but whose window never answers the hand-over: a second start's hand-over waits
// on it for as long as it lets it. The test program's main must be child_role_main.cpp.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class SilentFirstInstance {
public:
    // Starts it with the runtime folder where the second start looks for it.
    explicit SilentFirstInstance(const std::string& runtimeFolder);
    ~SilentFirstInstance();  // ends it
    SilentFirstInstance(const SilentFirstInstance&) = delete;
    SilentFirstInstance& operator=(const SilentFirstInstance&) = delete;

    // Blocks for its next report: 'R' once it is up, 'M' once a hand-over reached its window; 0 when
    // it ended.
    char NextReport();

private:
    int report_[2] = {-1, -1};
    int hold_[2] = {-1, -1};
    pid_t pid_ = -1;
};

}  // namespace test_support
