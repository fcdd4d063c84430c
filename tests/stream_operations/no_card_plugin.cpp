// These tests run the stream processor without a card device plug-in, whatever the build folder holds:
// its name maps to a file that is not there before the module is first loaded.
#include <gtest/gtest.h>

#include "platform/loader/loader.h"

namespace {

class NoCardPlugIn : public ::testing::Environment {
public:
    void SetUp() override { platform::loader::AddModuleName("Halyard.dll", "NoCardPlugInInThisTest.so"); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new NoCardPlugIn);

}  // namespace
