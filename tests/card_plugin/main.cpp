/*
 * Plays a requested child role and returns its exit code, otherwise runs the tests.
 */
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
