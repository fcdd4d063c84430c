// Compiled into every test program: gives the tests the locations of the source tree, the shared
// conformance data and the built modules, unless the caller's environment already names them. Each test
// process also gets a card access lock, a device-handle broker socket and a runtime folder of its own,
// so that test programs running side by side (and a user's own broker and program) never meet over the
// card access library, and never see each other's windows (a popup menu open in one program is not
// another's "#32768").
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("ORVELLA_SOURCE_DIR", ORVELLA_DEFAULT_SOURCE_DIR, 0);
        setenv("ORVELLA_TESTDATA", ORVELLA_DEFAULT_TESTDATA, 0);
        setenv("ORVELLA_BIN_DIR", ORVELLA_DEFAULT_BIN_DIR, 0);
        const std::string own = "/tmp/orvella-test-" + std::to_string(::getpid());
        if (std::getenv("ORVELLA_CARD_LOCK") == nullptr) {
            cardLock = own + ".card.lock";
            setenv("ORVELLA_CARD_LOCK", cardLock.c_str(), 1);
        }
        setenv("ORVELLA_BROKER_SOCKET", (own + ".broker.sock").c_str(), 0);
        if (std::getenv("ORVELLA_RUNTIME_DIR") == nullptr) {
            runtimeFolder = own + ".runtime";
            setenv("ORVELLA_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        }
    }
    // The lock file and the runtime folder are this process's own only when it named them; processes it
    // starts inherit the names.
    ~TestEnvironment()
    {
        if (getpid() != owner)
            return;
        if (!cardLock.empty())
            ::unlink(cardLock.c_str());
        std::error_code ignored;
        if (!runtimeFolder.empty())
            std::filesystem::remove_all(runtimeFolder, ignored);
    }
    std::string cardLock;
    std::string runtimeFolder;
    pid_t owner = ::getpid();
};

const TestEnvironment environment;

}  // namespace

// A test program links some static libraries that a shared module it loads holds as well, so both
// register the same vague-linkage globals (type names); AddressSanitizer then still reports globals of
// one name whose sizes differ, the violation that corrupts memory.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}
