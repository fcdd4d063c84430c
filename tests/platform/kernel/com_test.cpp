// Class objects registered by the process, CoCreateInstance over them, and per-thread error information.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ole/com.h"

namespace {

const CLSID kWidgetClass = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kWidgetIid = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};

// A new widget holds one reference for its creator and deletes itself when the last is released,
// so it must be made with new.
class Widget : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, kWidgetIid) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count is a plain integer. The tests join each thread right where they start it, so no
    // two threads change a count at once.
    ULONG AddRef() override { return ++count; }
    ULONG Release() override
    {
        const ULONG left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    ULONG count = 1;
    virtual ~Widget() = default;
};

// The factory lives on the test's stack, so Release only counts and does not delete. The test
// reads the count to see whether a registration holds a reference.
class WidgetFactory : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IClassFactory) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count; }
    ULONG Release() override { return --count; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* widget = new Widget;
        const HRESULT hr = widget->QueryInterface(iid, object);
        // Drops the creation reference. After a successful query the count goes 1, 2, 1 and the
        // caller owns the widget; after a refused one it goes 1, 0 and the widget is freed here.
        widget->Release();
        ++created;
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    ULONG count = 1;
    int created = 0;
};

TEST(Com, CreatesInstancesOfRegisteredClassesOnly)
{
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_ALL, kWidgetIid, &object), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated initialisation answers S_FALSE but still counts, so it needs the CoUninitialize
    // below; the first one stays in force.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_ALL, kWidgetIid, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    WidgetFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kWidgetClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    // One reference is the factory's own and one belongs to the registration; revoking must bring
    // it back to 1.
    EXPECT_EQ(factory.count, 2u);
    ASSERT_EQ(CoCreateInstance(kWidgetClass, nullptr, 7, kWidgetIid, &object), S_OK);
    ASSERT_NE(object, nullptr);
    // The result 0 shows that the caller held the last reference. The cast is valid because
    // QueryInterface stored a Widget pointer in the void pointer.
    EXPECT_EQ(static_cast<Widget*>(object)->Release(), 0u);
    // The class was registered as an in-process server, so asking for a local server alone finds
    // nothing.
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, CLSCTX_LOCAL_SERVER, kWidgetIid, &object), REGDB_E_CLASSNOTREG);
    WidgetFactory dummy;
    EXPECT_EQ(CoCreateInstance(kWidgetClass, &dummy, 7, kWidgetIid, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, 7, IID_IErrorInfo, &object), E_NOINTERFACE);

    // Another thread sees the class once it has initialised itself.
    HRESULT other = S_OK;
    std::thread([&] {
        void* mine = nullptr;
        CoInitialize(nullptr);
        other = CoCreateInstance(kWidgetClass, nullptr, 7, kWidgetIid, &mine);
        if (mine != nullptr)
            static_cast<Widget*>(mine)->Release();
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.count, 1u);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(CoCreateInstance(kWidgetClass, nullptr, 7, kWidgetIid, &object), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

TEST(Com, ErrorInformationIsPerThreadAndTakenOnce)
{
    IErrorInfo* info = platform::ole::NewErrorInfo(u"disk on fire", u"widget");
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    // After this the thread's error slot holds the remaining reference, and info is used below
    // merely as a non-null value.
    info->Release();

    // Starts non-null, so that the null found afterwards must have been written by GetErrorInfo on
    // the other thread.
    IErrorInfo* elsewhere = info;
    std::thread([&] { GetErrorInfo(0, &elsewhere); }).join();
    EXPECT_EQ(elsewhere, nullptr);

    IErrorInfo* taken = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
    ASSERT_NE(taken, nullptr);
    BSTR description = nullptr;
    ASSERT_EQ(taken->GetDescription(&description), S_OK);
    EXPECT_EQ(std::u16string(description, SysStringLen(description)), u"disk on fire");
    SysFreeString(description);
    taken->Release();
    // The first GetErrorInfo handed the object over and emptied the slot, so a second call has
    // nothing to give and clears the pointer.
    EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);
    EXPECT_EQ(taken, nullptr);
}

}  // namespace
