// The main of a test program whose cases start the program again in a child role (a second process
// that meets the first over a shared resource): the child runs its role and exits, the parent runs the tests.
#include <gtest/gtest.h>

#include "tests/support/child_process.h"

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (test_support::RunChildRoleIfAsked(argc, argv, exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
