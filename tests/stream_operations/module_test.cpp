// The stream processor's module through the layer's loader: its export table and the forwarding of a card
// device plug-in that is not there.
#include <gtest/gtest.h>

#include "asp_byte_buffer.h"
#include "asp_operation.h"
#include "platform/loader/loader.h"

namespace {

// Loads the module afresh before each test and drops that load afterwards. The fatal assertion in
// SetUp keeps the test body from running with a null handle.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryA("OV004.dll");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    // Looks an export up by number; the caller names its signature, which nothing checks against
    // the real function. An ordinal that is not exported gives null, so a test that calls the
    // result directly relies on the export test above all.
    template <class Function>
    Function Entry(int ordinal)
    {
        return reinterpret_cast<Function>(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)));
    }

    HMODULE module_ = nullptr;
};

TEST_F(ModuleTest, ExportsItsOrdinalsAndNothingElse)
{
    // The loop checks both directions: 5 or 12 turning up fails just as 11 going missing does. A
    // new export has to be added here.
    const int exported[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 30, 70, 71, 72, 73, 74, 80, 81, 82, 83};
    for (int ordinal = 0; ordinal <= 100; ++ordinal) {
        const bool expected = std::find(std::begin(exported), std::end(exported), ordinal) != std::end(exported);
        EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(ordinal)) != nullptr, expected) << ordinal;
    }
    // Exports are reachable by ordinal only, so a lookup by name must find nothing.
    EXPECT_EQ(GetProcAddress(module_, "CAspZovAacPlayer_CoCreateInstance"), nullptr);
}

TEST_F(ModuleTest, FactoriesHandOutOperationsOfTheirKinds)
{
    // Several ordinals share a kind, such as 3, 8 and 10 for MP3. Ordinal 6 is left out because it
    // makes a byte buffer, not an operation.
    const struct {
        int ordinal;
        int32_t kind;
    } cases[] = {{1, kAspKindOwnAac}, {2, kAspKindCd},  {3, kAspKindMp3},       {4, kAspKindCd},
                 {7, kAspKindCardTrack}, {8, kAspKindMp3}, {9, kAspKindWave}, {10, kAspKindMp3},
                 {11, kAspKindPushedPcm}};
    for (const auto& c : cases) {
        auto factory = Entry<HRESULT (*)(IAspOperation**)>(c.ordinal);
        ASSERT_NE(factory, nullptr);
        IAspOperation* operation = nullptr;
        ASSERT_EQ(factory(&operation), S_OK);
        int32_t kind = -1;
        operation->GetKind(&kind);
        EXPECT_EQ(kind, c.kind) << c.ordinal;
        BSTR description = nullptr;
        EXPECT_EQ(operation->GetDescription(&description), S_OK);
        EXPECT_EQ(SysStringLen(description), 0u);  // never initialised: an empty text
        SysFreeString(description);
        // A count of zero shows that the factory handed out exactly one reference and that the two
        // getters kept none.
        EXPECT_EQ(operation->Release(), 0);
    }
    HINSTANCE handle = nullptr;
    auto getModule = Entry<HINSTANCE* (*)(HINSTANCE*)>(30);
    EXPECT_EQ(getModule(&handle), &handle);
    EXPECT_NE(handle, nullptr);
}

// Depends on NoCardPlugIn having mapped the plug-in's name away before the first load.
TEST_F(ModuleTest, WithoutTheCardPlugInTheForwardersGiveTheirOwnAnswers)
{
    int open = -1;
    EXPECT_EQ(Entry<int (*)(bool)>(72)(false), 0);
    EXPECT_EQ(Entry<HRESULT (*)(int*)>(74)(&open), S_OK);
    EXPECT_EQ(open, 1);  // the flag is set even though the layer could not be opened
    // Ordinal 73 also answers 0, and the flag read back through 74 stays 1.
    EXPECT_EQ(Entry<int (*)(bool)>(73)(false), 0);
    Entry<HRESULT (*)(int*)>(74)(&open);
    EXPECT_EQ(open, 1);
    int count = 0;
    EXPECT_EQ(Entry<HRESULT (*)(int*)>(71)(&count), E_FAIL);
    EXPECT_EQ(Entry<HRESULT (*)(int, int*)>(70)(0, &count), E_FAIL);
    for (int ordinal : {80, 81, 82, 83}) {
        void* table = nullptr;
        EXPECT_EQ(Entry<int (*)(int, void**)>(ordinal)(1, &table), -6) << ordinal;
    }
}

TEST_F(ModuleTest, ByteBufferKeepsItsBytesInOrder)
{
    IAspByteBuffer* buffer = nullptr;
    ASSERT_EQ(Entry<HRESULT (*)(IAspByteBuffer**)>(6)(&buffer), S_OK);
    BSTR bytes = nullptr;
    buffer->GetBytes(&bytes);
    EXPECT_EQ(SysStringByteLen(bytes), 0u);
    SysFreeString(bytes);
    buffer->AppendBytes(0, "\x01\x02\x03", 3);
    buffer->AppendBytes(0, "\x04\x00", 2);
    buffer->GetBytes(&bytes);
    // Five bytes are no whole number of wide characters, so the length is asked for in bytes. The
    // last byte is zero, hence the explicit 5 in the comparison: a plain C string would end before
    // it.
    ASSERT_EQ(SysStringByteLen(bytes), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 5), std::string("\x01\x02\x03\x04\x00", 5));
    SysFreeString(bytes);
    buffer->Release();
}

}  // namespace
