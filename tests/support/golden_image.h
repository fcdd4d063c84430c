// Exact comparison of a kit bitmap with a golden PNG under tests/data/<folder>/. With
// ORVELLA_UPDATE_GOLDEN=1 in the environment the golden file is (re)written instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/png_file.h"

namespace test_support {

// Looks for the golden file under ORVELLA_SOURCE_DIR, or under the working directory when that is
// unset. In update mode it succeeds without comparing anything, so such a run proves nothing about
// the image.
inline ::testing::AssertionResult MatchesGolden(const platform::gdi::Bitmap& actual, const std::string& relativePath)
{
    const char* source = std::getenv("ORVELLA_SOURCE_DIR");
    const std::string path = std::string(source ? source : ".") + "/tests/data/" + relativePath;
    const char* update = std::getenv("ORVELLA_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; "0" or "true" still compares.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!platform::gdi::WritePng(actual, path))
            return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess();
    }
    platform::gdi::Bitmap expected;
    if (!platform::gdi::ReadPng(path, expected))
        return ::testing::AssertionFailure() << "no golden image " << path << " (ORVELLA_UPDATE_GOLDEN=1 makes it)";
    // Only the file name is kept, so goldens of the same name in different folders share this
    // path.
    const std::string saved = (std::filesystem::temp_directory_path() / std::filesystem::path(path).filename()).string();
    // Compared first, so that the loops below can use the same coordinates in both images.
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        platform::gdi::WritePng(actual, saved);
        return ::testing::AssertionFailure() << relativePath << ": size " << actual.Width() << "x" << actual.Height()
                                             << ", golden " << expected.Width() << "x" << expected.Height()
                                             << "; actual saved as " << saved;
    }
    // Goes row by row, so the topmost difference is reported, and the leftmost within its row: 5,2
    // comes before 1,3. The coordinates print in decimal because std::hex enters the stream after
    // them.
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x)
            if (actual.At(x, y) != expected.At(x, y)) {
                platform::gdi::WritePng(actual, saved);
                return ::testing::AssertionFailure()
                       << relativePath << ": first difference at " << x << "," << y << " (0x" << std::hex
                       << actual.At(x, y) << " vs golden 0x" << expected.At(x, y) << "); actual saved as " << saved;
            }
    return ::testing::AssertionSuccess();
}

}  // namespace test_support
