// A FAT16 card image made by mkfs.fat, in a simulated reader mapped to a drive letter, with helpers
// that put and get files through the layer's file calls. One image serves a whole test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/card_plugin/test_package.h"
#include "tests/platform/fat/card_image.h"

namespace cardplug_test {

constexpr char kCardLetter = 'G';
constexpr unsigned kCardDrive = kCardLetter - '@'; // 1 = A:

class CardImageTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A path on the card ("\\SD_AUDIO\\X") with the drive letter in front.
    static std::string CardPath(const std::string& path);
    static void PutCardFile(const std::string& path, const std::vector<uint8_t>& bytes);
    static std::vector<uint8_t> GetCardFile(const std::string& path, bool* ok = nullptr);
    static bool CardHas(const std::string& path);
    // Names of the plain files on the card that match a pattern ("\\SD_AUDIO\\*").
    static std::vector<std::string> CardFiles(const std::string& pattern);
    // Deletes the plain files of a card folder, read-only and hidden ones included.
    static void EmptyCardFolder(const std::string& folder);
    // Every "TMP???.SA1" left in the card's SD_AUDIO folder.
    static std::vector<std::string> TemporaryFiles();
    // fsck.fat -n of the image; empty when clean.
    static std::string FsckProblems();

    static std::unique_ptr<fat_test::CardImage> image_;
    static std::shared_ptr<scsi::SimCardReader> reader_;
};

} // namespace cardplug_test
