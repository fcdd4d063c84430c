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

// A test program links some static libraries that a shared module it loads holds as well, so both
// register the same vague-linkage globals (type names); AddressSanitizer then still reports globals of
// one name whose sizes differ, the violation that corrupts memory.
extern "C" const char* __asan_default_options()
{
    return "detect_odr_violation=1";
}
