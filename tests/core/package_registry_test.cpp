// The package registry: keys of raw id bytes, replacement, neutral answers for what it does not hold.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/registry/zov_package_registry.h"
#include "core/util/bstr_text.h"
#include "package_registry.h"

namespace {

using Id = std::array<uint8_t, 33>;  // one byte more than an id, for the over-long case

// Byte 31 is the last one of a 32-byte id, so `last` makes ids that differ only at their very end.
// The extra byte 32 stays zero.
Id MakeId(uint8_t first, uint8_t last = 0)
{
    Id id{};
    id[0] = first;
    id[31] = last;
    return id;
}

// Takes over the string: it is freed here, and the caller must not use it again.
std::string Narrow(BSTR text)
{
    std::string out;
    zov::BstrToNarrow(text, out);
    SysFreeString(text);
    return out;
}

class PackageRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(zov::CZovPackageRegistry_Create(&registry_), S_OK); }
    // A count other than 0 means that a test or the registry kept a reference, so each test also
    // checks for leaks.
    void TearDown() override { EXPECT_EQ(registry_->Release(), 0); }

    // The text is converted and freed whatever the result is, because a failed search hands out a
    // string as well. `source` may stay null for callers that don't want the handle.
    HRESULT FindPath(const Id& id, uint32_t length, std::string& path, PackageSourceHandle* source = nullptr)
    {
        BSTR text = nullptr;
        const HRESULT result = registry_->FindPackage(id.data(), length, &text, source);
        EXPECT_NE(text, nullptr) << "a path is always handed out";
        path = Narrow(text);
        return result;
    }

    IPackageRegistry* registry_ = nullptr;
};

// The first call stores handle 0 and the second 42, so finding 42 shows that the source was
// replaced together with the path.
TEST_F(PackageRegistryTest, AddingAPackageTwiceKeepsTheSecondPathAndSource)
{
    const Id id = MakeId(7);
    registry_->AddPackage(id.data(), 32, "C:\\music\\first.sdi", 0);
    EXPECT_EQ(registry_->AddPackage(id.data(), 32, "C:\\music\\second.sdi", 42), S_OK);
    std::string path;
    PackageSourceHandle source = 0;
    EXPECT_EQ(FindPath(id, 32, path, &source), S_OK);
    EXPECT_EQ(path, "C:\\music\\second.sdi");
    EXPECT_EQ(source, 42u);
}

// The two outputs behave differently on a miss: the path is overwritten with an empty one, while
// the source handle keeps what the caller put in, here 99.
TEST_F(PackageRegistryTest, UnknownPackageGivesAnEmptyPathAndLeavesTheSource)
{
    std::string path = "x";
    PackageSourceHandle source = 99;
    EXPECT_EQ(FindPath(MakeId(1), 32, path, &source), E_FAIL);
    EXPECT_EQ(path, "");
    EXPECT_EQ(source, 99u);
}

TEST_F(PackageRegistryTest, ShiftJisPathsComeBackAsTheyWent)
{
    const Id id = MakeId(3);
    // The byte 0x5C is also the backslash, so code that handled the path byte by byte could take
    // half a character for a separator. The path has to survive the way into a BSTR and back
    // unchanged.
    const std::string path = "C:\\\x89\xb9\x8a\x79\\\x83\x5c.sdi";  // a 0x5C second byte inside
    registry_->AddPackage(id.data(), 32, path.c_str(), 0);
    std::string found;
    EXPECT_EQ(FindPath(id, 32, found), S_OK);
    EXPECT_EQ(found, path);
}

// `offset` and `size` are what the outputs must hold after the call, also for the rows that fail.
struct EntryLookup {
    const char* name;
    Id package, block;
    uint32_t packageLength, blockLength;
    HRESULT result;
    uint32_t offset, size;
};

// The parameter comes in through WithParamInterface because PackageRegistryTest already derives
// from Test; TestWithParam would bring in a second Test base.
class EntryLookupTest : public PackageRegistryTest, public ::testing::WithParamInterface<EntryLookup> {};

// Registered: package 1 (last byte 0) with block 2 at offset 100 and size 50.
TEST_P(EntryLookupTest, FindsOnlyTheExactKey)
{
    const Id package = MakeId(1), block = MakeId(2);
    registry_->AddEntry(package.data(), 32, block.data(), 32, 100, 50);
    const EntryLookup& c = GetParam();
    // The value 77 appears in no row, so the zeros expected on failure must have been written by
    // the call.
    uint32_t offset = 77, size = 77;
    EXPECT_EQ(registry_->FindEntry(c.package.data(), c.packageLength, c.block.data(), c.blockLength, &offset, &size),
              c.result);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(size, c.size);
}

// Sixteen bytes of MakeId(1) are 01 and fifteen zeros; filled up with zeros to 32 they equal the
// stored key, so the short ids find the entry. The rows that differ only in byte 31 show that the
// full 32 bytes are compared. Length 33 is an argument error and not a miss, yet it zeroes the
// outputs too.
INSTANTIATE_TEST_SUITE_P(
    Registry, EntryLookupTest,
    ::testing::Values(EntryLookup{"SameIds", MakeId(1), MakeId(2), 32, 32, S_OK, 100, 50},
                      EntryLookup{"ShortIdsPadWithZeros", MakeId(1), MakeId(2), 16, 16, S_OK, 100, 50},
                      EntryLookup{"OtherBlock", MakeId(1), MakeId(3), 32, 32, E_FAIL, 0, 0},
                      EntryLookup{"LastByteDiffers", MakeId(1, 9), MakeId(2), 32, 32, E_FAIL, 0, 0},
                      EntryLookup{"BlockLastByteDiffers", MakeId(1), MakeId(2, 1), 32, 32, E_FAIL, 0, 0},
                      EntryLookup{"IdLongerThan32Bytes", MakeId(1), MakeId(2), 33, 32, E_INVALIDARG, 0, 0}),
    [](const ::testing::TestParamInfo<EntryLookup>& info) { return info.param.name; });

// Both blocks sit under the same package, so a map shared by entries and texts would let one of
// the two crossed searches succeed.
TEST_F(PackageRegistryTest, EntryAndTextAreSeparateMaps)
{
    const Id package = MakeId(1), withEntry = MakeId(2), withText = MakeId(3);
    registry_->AddEntry(package.data(), 32, withEntry.data(), 32, 10, 20);
    registry_->AddEntryText(package.data(), 32, withText.data(), 32, "cover");

    BSTR text = nullptr;
    EXPECT_EQ(registry_->FindEntryText(package.data(), 32, withEntry.data(), 32, &text), E_FAIL);
    // The empty string of the failed search is freed here, before `text` is filled again further
    // down.
    EXPECT_EQ(Narrow(text), "");
    uint32_t offset = 1, size = 1;
    EXPECT_EQ(registry_->FindEntry(package.data(), 32, withText.data(), 32, &offset, &size), E_FAIL);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(registry_->FindEntryText(package.data(), 32, withText.data(), 32, &text), S_OK);
    EXPECT_EQ(Narrow(text), "cover");
}

// The array holds 33 bytes, so the calls with 64 and 1000 count on the length being refused before
// the id is read.
TEST_F(PackageRegistryTest, IdsLongerThan32BytesAreRefused)
{
    const Id longId = MakeId(5);
    EXPECT_EQ(registry_->AddPackage(longId.data(), 33, "a", 0), E_INVALIDARG);
    EXPECT_EQ(registry_->AddEntry(longId.data(), 32, longId.data(), 64, 1, 1), E_INVALIDARG);
    EXPECT_EQ(registry_->AddEntryText(longId.data(), 1000, longId.data(), 32, "t"), E_INVALIDARG);
    std::string path;
    EXPECT_EQ(FindPath(longId, 33, path), E_INVALIDARG);
    EXPECT_EQ(path, "");
    // Nothing was stored under the first 32 bytes either.
    EXPECT_EQ(FindPath(longId, 32, path), E_FAIL);
}

TEST(PackageDataSources, HandlesFindTheirSourceUntilWithdrawnAndAreNotReused)
{
    // The test compares only the addresses of the two sources and calls none of their methods.
    struct NullSource final : IPackageDataSource {
        HRESULT Open(const char*) override { return 0; }
        HRESULT ReadAt(int32_t, int32_t, int32_t*, void*) override { return E_FAIL; }
        HRESULT Close() override { return 0; }
        HRESULT GetSize(int32_t*) override { return 0; }
    } a, b;
    EXPECT_EQ(LookupPackageDataSource(0), nullptr);
    // Handle 0 means no source: registering null answers it, and looking it up gives null.
    EXPECT_EQ(RegisterPackageDataSource(nullptr), 0u);
    const PackageSourceHandle first = RegisterPackageDataSource(&a);
    const PackageSourceHandle second = RegisterPackageDataSource(&b);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(LookupPackageDataSource(first), &a);
    WithdrawPackageDataSource(first);
    EXPECT_EQ(LookupPackageDataSource(first), nullptr);
    EXPECT_EQ(LookupPackageDataSource(second), &b);
    // The same source gets a new number after it was withdrawn, so a handle somebody still holds
    // from the first registration can't come to life again.
    EXPECT_NE(RegisterPackageDataSource(&a), first);
}

}  // namespace
