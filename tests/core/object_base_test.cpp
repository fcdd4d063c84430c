// The object base: factories by ordinal, reference counts, QueryInterface and the last Release.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "event_manager.h"
#include "platform/loader/loader.h"
#include "tests/support/core/fake_card_plugin.h"
#include "zov_object.h"

namespace {

using Factory = HRESULT (*)(IEventManager**);

// MAKEINTRESOURCEA puts the number where a name pointer is expected, which makes GetProcAddress
// search by ordinal. A missing export comes back as null through both casts, so callers test the
// result before calling it.
Factory FactoryByOrdinal(HMODULE module, WORD ordinal)
{
    const auto generic = reinterpret_cast<void (*)()>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    return reinterpret_cast<Factory>(generic);
}

class CoreModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake plug-in is in place before the module loads and goes only after the module is
        // freed, so it is there for the module's whole life.
        test_support::FakeCardPlugIn::Install();
        module_ = LoadLibraryA("ZovCore.dll");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override
    {
        FreeLibrary(module_);
        test_support::FakeCardPlugIn::Uninstall();
    }
    HMODULE module_ = nullptr;
};

TEST_F(CoreModule, EventManagerFactoryByOrdinalHandsOutOneReference)
{
    Factory factory = FactoryByOrdinal(module_, 2);
    ASSERT_NE(factory, nullptr);
    IEventManager* object = nullptr;
    ASSERT_EQ(factory(&object), S_OK);
    ASSERT_NE(object, nullptr);
    // The factory's own reference counts as one, so AddRef answers 2 and two releases are needed
    // to reach 0.
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(object->Release(), 0);
}

TEST_F(CoreModule, FactoriesAreNotExportedByName)
{
    EXPECT_EQ(GetProcAddress(module_, "CZovEventManager_CoCreateInstance"), nullptr);
}

// A class of the object base that logs its last steps.
class Probe final : public CZovObject<IZovObject> {
public:
    // The log is borrowed and must outlive the probe, because the destructor still writes to it.
    explicit Probe(std::vector<std::string>* log) : log_(log) {}
    // ZovCreateInstance passes no constructor arguments, so the probes it makes use this
    // constructor and log nothing.
    Probe() : log_(nullptr) {}
    ~Probe() override
    {
        if (log_ != nullptr)
            log_->push_back("destructor");
    }
    void FinalRelease() override
    {
        if (log_ != nullptr)
            log_->push_back("FinalRelease");
    }

private:
    std::vector<std::string>* log_;
};

TEST(ObjectBase, QueryInterfaceAnswersNotImplementedAndLeavesTheOutPointer)
{
    const GUID ids[] = {
        {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},                                        // null id
        {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}},               // the base interface
        {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}},                     // anything else
    };
    IZovObject* probe = nullptr;
    ASSERT_EQ((ZovCreateInstance<Probe>(&probe)), S_OK);
    for (const GUID& id : ids) {
        // The marker address is never dereferenced. It shows that the refused call leaves the out
        // pointer untouched, so a caller can't rely on finding null there.
        void* out = reinterpret_cast<void*>(0x1234);
        EXPECT_EQ(probe->QueryInterface(id, &out), E_NOTIMPL);
        EXPECT_EQ(out, reinterpret_cast<void*>(0x1234));
    }
    probe->Release();
}

TEST(ObjectBase, LastReleaseRunsFinalReleaseOnceThenTheDestructor)
{
    std::vector<std::string> log;
    auto* probe = new Probe(&log);
    // An object made with plain `new` starts without a reference; this first AddRef takes the
    // count to 1, and each round of the loop goes to 2 and back.
    probe->AddRef();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(probe->AddRef(), 2);
        EXPECT_EQ(probe->Release(), 1);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(probe->Release(), 0);
    // The probe is gone by now, but the log belongs to the test and can still be read.
    EXPECT_EQ(log, (std::vector<std::string>{"FinalRelease", "destructor"}));
}

// Throwing from the constructor stands for a failed allocation without using up memory.
class Unallocatable final : public CZovObject<IZovObject> {
public:
    Unallocatable() { throw std::bad_alloc(); }
};

TEST(ObjectBase, FactoryThatCannotAllocateAnswersOutOfMemoryWithNull)
{
    // Starting from a non-null marker proves that the factory itself writes the null.
    IZovObject* out = reinterpret_cast<IZovObject*>(0x1234);
    EXPECT_EQ((ZovCreateInstance<Unallocatable>(&out)), E_OUTOFMEMORY);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
