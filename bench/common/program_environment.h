// The environment the benchmarks start the program in: this process's, less the program's own settings,
// with its private folders below one base folder (as the program tests set them) and the simulated
// sound device, so that no run sees a user's settings or waits on a box about a missing device.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace benchsupport {

// `alsoDropped` names more entries (by prefix, "DISPLAY=") to leave out of this process's environment.
std::vector<std::string> PrivateProgramEnvironment(const std::string& base,
                                                   std::initializer_list<const char*> alsoDropped = {});

}  // namespace benchsupport
