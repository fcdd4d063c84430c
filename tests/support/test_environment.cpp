// Compiled into every test program: gives the tests the locations of the source tree, the shared
// conformance data and the built modules, unless the caller's environment already names them. Each test
// process also gets a card access lock and a device-handle broker socket of its own, so that test
// programs running side by side (and a user's own broker) never meet over the card access library.
#include <cstdlib>
#include <string>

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
    }
    // The lock file is this process's own only when it named it; processes it starts inherit the name.
    ~TestEnvironment()
    {
        if (!cardLock.empty() && getpid() == owner)
            ::unlink(cardLock.c_str());
    }
    std::string cardLock;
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
