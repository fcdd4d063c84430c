// A long seeded sequence of file and folder operations through the drive, mirrored in a model; afterwards
// fsck.fat finds nothing and mtools sees the model's tree with the model's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "card_calls.h"
#include "card_image.h"
#include "platform/win32.h"

namespace {

using fat_test::CardImage;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 0x7F can give.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The card as the operations should have left it: card paths ("/A/B.TXT", as created) to contents, and folders.
struct Model {
    std::map<std::string, std::string> files;
    // The root is the empty string, so a folder plus "/" plus a name gives "/tmp3.txt" for a file
    // in it. RemoveFolder leaves the root alone, so the set is never empty and Folder() has
    // something to pick.
    std::set<std::string> folders{""};

    // The map and set keys are case-sensitive while names on the card are not, so both are scanned
    // with upper-cased names instead of being looked up. A file and a folder cannot share a name
    // either, hence the two loops.
    bool Exists(const std::string& path) const {
        const std::string key = Upper(path);
        for (const auto& [p, c] : files) {
            if (Upper(p) == key) return true;
        }
        for (const auto& f : folders) {
            if (Upper(f) == key) return true;
        }
        return false;
    }
    // The prefix ends in a slash so that a file in "/AB" does not count as being inside "/A".
    // rfind(prefix, 0) == 0 tests for the prefix at the start alone. Callers pass folders taken
    // from the model.
    bool FolderEmpty(const std::string& folder) const {
        const std::string prefix = Upper(folder) + "/";
        for (const auto& [p, c] : files) {
            if (Upper(p).rfind(prefix, 0) == 0) return false;
        }
        for (const auto& f : folders) {
            if (Upper(f).rfind(prefix, 0) == 0) return false;
        }
        return true;
    }
    // Builds the listing in the form compared with CardImage::Tree(): "::" before the card path, a
    // slash after a folder, the root left out. Sorting comes last because files and folders are
    // gathered separately.
    std::vector<std::string> Tree() const {
        std::vector<std::string> lines;
        for (const auto& [p, c] : files) lines.push_back("::" + p);
        for (const auto& f : folders) {
            if (!f.empty()) lines.push_back("::" + f + "/");
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

// For example "/A/B.TXT" becomes "E:\A\B.TXT"; the letter has to match the one the test maps the
// card as.
std::string DrivePath(const std::string& cardPath) {
    std::string p = "E:" + cardPath;
    std::replace(p.begin(), p.end(), '/', '\\');
    return p;
}

class Operations {
public:
    Operations(Model& model, unsigned seed) : model_(model), random_(seed) {}

    // Runs one operation, drawn with equal weight from ten numbers; creating has two of them, so
    // files tend to build up. Operations that find nothing to work on return without touching card
    // or model.
    void Step() {
        switch (Pick(10)) {
            case 0: case 1: Create(); break;
            case 2: Append(); break;
            case 3: Overwrite(); break;
            case 4: Truncate(); break;
            case 5: Rename(); break;
            case 6: Delete(); break;
            case 7: Attributes(); break;
            case 8: MakeFolder(); break;
            default: RemoveFolder(); break;
        }
    }

private:
    // n must be at least 1: n - 1 wraps round for 0. Callers check for an empty model first or add
    // to the size.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

    // Each byte takes a draw from the shared generator, so changing a size or adding a draw
    // anywhere changes all the operations that follow it.
    std::string Bytes(size_t size) {
        std::string s(size, '\0');
        for (char& c : s) c = static_cast<char>(Pick(256));
        return s;
    }

    // Short upper-case, short lower-case and long names (some longer than one long-name entry).
    std::string Name() {
        // 6 stems, 40 numbers and 5 extensions give 1200 names, few enough that a later operation
        // can hit a name already taken.
        static const char* stems[] = {"AOB", "tmp", "Track list", "a name longer than thirteen", "PLM", "Pic"};
        static const char* exts[] = {".SA1", ".txt", "", ".jpeg", ".POM"};
        return std::string(stems[Pick(6)]) + std::to_string(Pick(40)) + exts[Pick(5)];
    }

    std::string Folder() {
        auto it = model_.folders.begin();
        std::advance(it, static_cast<long>(Pick(model_.folders.size())));
        return *it;
    }

    std::string AnyFile() {
        auto it = model_.files.begin();
        std::advance(it, static_cast<long>(Pick(model_.files.size())));
        return it->first;
    }

    void Create() {
        const std::string path = Folder() + "/" + Name();
        if (model_.Exists(path)) return;
        const std::string content = Bytes(Pick(6000));
        ASSERT_EQ(fat_test::WriteCardFile(DrivePath(path), content, CREATE_NEW), ERROR_SUCCESS) << path;
        model_.files[path] = content;
    }

    void Append() {
        if (model_.files.empty()) return;
        const std::string path = AnyFile();
        const std::string more = Bytes(Pick(3000));
        ASSERT_EQ(fat_test::AppendCardFile(DrivePath(path), more), ERROR_SUCCESS) << path;
        model_.files[path] += more;
    }

    void Overwrite() {
        if (model_.files.empty()) return;
        const std::string path = AnyFile();
        std::string& content = model_.files[path];
        // The offset runs from 0 to the size inclusive, so a write can start exactly at the end
        // and act as an append.
        const size_t at = Pick(content.size() + 1);
        const std::string bytes = Bytes(Pick(1500));
        HANDLE h = CreateFileA(DrivePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        SetFilePointer(h, static_cast<LONG>(at), nullptr, FILE_BEGIN);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(h);
        // The model grows before the replace, which then swaps equal lengths. With 100 bytes held,
        // 50 written at 90 need 140, while 20 written at 10 leave the size alone.
        if (content.size() < at + bytes.size()) content.resize(at + bytes.size());
        content.replace(at, bytes.size(), bytes);
    }

    void Truncate() {
        if (model_.files.empty()) return;
        const std::string path = AnyFile();
        std::string& content = model_.files[path];
        // The new size can be up to 1999 bytes beyond the present one, so this also extends files;
        // the model expects the added part to read as zeros.
        const size_t size = Pick(content.size() + 2000);
        HANDLE h = CreateFileA(DrivePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        SetFilePointer(h, static_cast<LONG>(size), nullptr, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(h));
        CloseHandle(h);
        content.resize(size, '\0');
    }

    void Rename() {
        if (model_.files.empty()) return;
        const std::string from = AnyFile();
        const std::string to = Folder() + "/" + Name();
        const BOOL ok = MoveFileA(DrivePath(from).c_str(), DrivePath(to).c_str());
        // The move has already run; the model, still unchanged, now says what its result had to
        // be. A target that differs from the source in case alone, or not at all, is the file
        // itself and must succeed.
        if (model_.Exists(to) && Upper(to) != Upper(from)) {
            ASSERT_FALSE(ok) << from << " -> " << to;
            ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
            return;
        }
        ASSERT_TRUE(ok) << from << " -> " << to << " " << GetLastError();
        // The content is copied out and the old key erased before the new one is stored. In the
        // other order a rename to the identical path would drop the file from the model.
        const std::string content = model_.files[from];
        model_.files.erase(from);
        model_.files[to] = content;
    }

    void Delete() {
        if (model_.files.empty()) return;
        const std::string path = AnyFile();
        ASSERT_TRUE(DeleteFileA(DrivePath(path).c_str())) << path;
        model_.files.erase(path);
    }

    void Attributes() {
        if (model_.files.empty()) return;
        const std::string path = AnyFile();
        // Neither value includes the read-only attribute, which would make later writes and
        // deletes of the file fail where the model expects success.
        const DWORD value = Pick(2) ? FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_SYSTEM;
        ASSERT_TRUE(SetFileAttributesA(DrivePath(path).c_str(), value));
        ASSERT_EQ(GetFileAttributesA(DrivePath(path).c_str()), value);
    }

    void MakeFolder() {
        const std::string path = Folder() + "/" + Name();
        // A path with more than three slashes is refused, so folders nest three deep and files lie
        // at most one level below that.
        if (model_.Exists(path) || std::count(path.begin(), path.end(), '/') > 3) return;
        ASSERT_TRUE(CreateDirectoryA(DrivePath(path).c_str(), nullptr)) << path;
        model_.folders.insert(path);
    }

    void RemoveFolder() {
        const std::string path = Folder();
        if (path.empty()) return;
        const BOOL ok = RemoveDirectoryA(DrivePath(path).c_str());
        // The model decides after the call which outcome was right: a folder with anything in it
        // must be refused and stay in the model.
        if (!model_.FolderEmpty(path)) {
            ASSERT_FALSE(ok);
            ASSERT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
            return;
        }
        ASSERT_TRUE(ok) << path;
        model_.folders.erase(path);
    }

    // Held by reference, so the test's model must outlive this object and shows the result of each
    // step at once.
    Model& model_;
    std::mt19937 random_;
};

class RandomOperationsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { fat_test::ResetDrives(); }
    void TearDown() override { fat_test::ResetDrives(); }
};

TEST_P(RandomOperationsTest, LeaveAConsistentCardThatMtoolsReadsAsTheModel) {
    const int fatBits = GetParam();
    CardImage card(fatBits, fatBits == 12 ? 1024 : 8192);
    auto reader = card.MapAs('E');
    Model model;
    // The seed is fixed and differs by FAT width, so a failing run can be repeated while the two
    // cards get different sequences.
    Operations operations(model, 20261216u + static_cast<unsigned>(fatBits));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 150; ++i) {
            operations.Step();
            // An ASSERT inside an operation returns from that method alone. Without this check the
            // steps would go on with card and model out of agreement.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // The checker runs after 150, 300 and 450 steps with the card still mapped, which narrows
        // down where damage began.
        const auto fsck = card.Fsck();
        ASSERT_EQ(fsck.exitCode, 0) << "after round " << round << ":\n" << fsck.output;
    }
    EXPECT_EQ(card.Tree(), model.Tree());
    const std::string copied = card.CopyOut();
    // Contents are compared by two routes, the copy taken out of the image and a read through the
    // drive, so an error common to the drive's own reading and writing still shows.
    for (const auto& [path, content] : model.files) {
        EXPECT_EQ(fat_test::ReadWholeFile(copied + path), content) << path;
        std::string read;
        EXPECT_EQ(fat_test::ReadCardFile(DrivePath(path), &read, 999), ERROR_SUCCESS);
        EXPECT_EQ(read, content) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(FatTypes, RandomOperationsTest, ::testing::Values(12, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Fat" + std::to_string(info.param); });

}  // namespace
