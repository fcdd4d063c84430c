// Compiled into every test program: gives the tests the locations of the source tree, the shared
// conformance data and the built modules, unless the caller's environment already names them.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment()
    {
        setenv("ORVELLA_SOURCE_DIR", ORVELLA_DEFAULT_SOURCE_DIR, 0);
        setenv("ORVELLA_TESTDATA", ORVELLA_DEFAULT_TESTDATA, 0);
        setenv("ORVELLA_BIN_DIR", ORVELLA_DEFAULT_BIN_DIR, 0);
    }
};

const TestEnvironment environment;

}  // namespace
