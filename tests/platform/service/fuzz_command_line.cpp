// A service's image path comes from the registry: splitting any text stays inside it, and a program
// path that is not quoted never holds a blank.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/service/service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::string program;
    std::vector<std::string> arguments;
    if (platform::service::SplitCommandLine(line.c_str(), &program, &arguments)) {
        const size_t start = line.find_first_not_of(" \t");
        const bool quoted = start != std::string::npos && line[start] == '"';
        if (program.empty() || (!quoted && program.find_first_of(" \t") != std::string::npos))
            std::abort();
    }
    return 0;
}
