/*
 * Copies this process's environment except for entries that match a list of prefixes, then appends
 * the benchmark's own settings. The dropping keeps an inherited value from standing ahead of the
 * new one under the same name.
 */
#include "bench/common/program_environment.h"

#include <cstring>

extern char** environ;

namespace benchsupport {

std::vector<std::string> PrivateProgramEnvironment(const std::string& base, std::initializer_list<const char*> alsoDropped)
{
    // Without an equals sign "ORVELLA_" matches every variable that starts so, while "HOME="
    // matches that one name only.
    std::vector<const char*> replaced = {"ORVELLA_", "XDG_DATA_HOME=", "HOME="};
    replaced.insert(replaced.end(), alsoDropped.begin(), alsoDropped.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        bool drop = false;
        for (const char* prefix : replaced)
            drop = drop || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (!drop)
            environment.push_back(*entry);
    }
    for (const char* setting : {"ORVELLA_CONFIG_DIR=/config", "XDG_DATA_HOME=/data", "HOME=/home",
                                "ORVELLA_DRIVES=/drives.conf", "ORVELLA_RUNTIME_DIR=/run",
                                "ORVELLA_BROKER_SOCKET=/broker.sock"}) {
        // The base goes in after the equals sign: with base /tmp/x, "HOME=/home" becomes
        // "HOME=/tmp/x/home".
        const std::string text = setting;
        const size_t equals = text.find('=');
        environment.push_back(text.substr(0, equals + 1) + base + text.substr(equals + 1));
    }
    environment.push_back("ORVELLA_DEBUG_OUTPUT=1");
    // Without a sound device the player would say so in a box that waits for its OK.
    environment.push_back("ORVELLA_WAVE=simulated");
    return environment;
}

}  // namespace benchsupport
