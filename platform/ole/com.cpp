/*
 * Keeps a process-wide table of class objects and creates instances from it. CoRegisterClassObject
 * adds an entry, CoCreateInstance finds the factory through CoGetClassObject and asks it for the
 * object, and CoRevokeClassObject drops the entry. The table and the cookie counter are shared
 * under TableLock, while the initialisation count and the error information are kept per thread. A
 * thread must call CoInitialize before it can get a class object.
 */
#include "platform/ole/com.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassRegistration {
    DWORD cookie;
    CLSID clsid;
    // Holds one reference, taken on registration and released on revocation.
    IUnknown* classObject;
    DWORD context;
    DWORD flags;
};

std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ClassRegistration>& Table()
{
    static std::vector<ClassRegistration> table;
    return table;
}

DWORD nextCookie = 1;
thread_local int initialisations = 0;
// Owns one reference while it is not null.
thread_local IErrorInfo* threadErrorInfo = nullptr;

class ErrorInfo final : public platform::ole::ComObject<IErrorInfo> {
public:
    ErrorInfo(const std::u16string& description, const std::u16string& source)
        : ComObject(IID_IErrorInfo), description_(description), source_(source) {}

    HRESULT GetGUID(GUID* guid) override
    {
        if (guid == nullptr)
            return E_POINTER;
        *guid = GUID{};
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Copy(std::u16string(), helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        if (helpContext == nullptr)
            return E_POINTER;
        *helpContext = 0;
        return S_OK;
    }

private:
    // The caller gets a new BSTR to free with SysFreeString; empty text gives an empty BSTR, not
    // null.
    static HRESULT Copy(const std::u16string& text, BSTR* out)
    {
        if (out == nullptr)
            return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    std::u16string description_;
    std::u16string source_;
};

}  // namespace

// {00000000-0000-0000-C000-000000000046}, {00000001-...}, {1CF2B120-547D-101B-8E65-08002B2BD119}
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

HRESULT CoInitialize(LPVOID)
{
    // The count rises on S_FALSE too, so each call needs its own CoUninitialize.
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // Without this test a surplus call would leave -1, and the next CoInitialize would only bring
    // the count back to 0.
    if (initialisations > 0)
        --initialisations;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie)
{
    if (classObject == nullptr || cookie == nullptr)
        return E_INVALIDARG;
    classObject->AddRef();
    std::lock_guard<std::mutex> hold(TableLock());
    *cookie = nextCookie++;
    Table().push_back(ClassRegistration{*cookie, clsid, classObject, context, flags});
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie)
{
    IUnknown* released = nullptr;
    {
        std::lock_guard<std::mutex> hold(TableLock());
        auto& table = Table();
        for (auto it = table.begin(); it != table.end(); ++it) {
            if (it->cookie == cookie) {
                released = it->classObject;
                table.erase(it);
                break;
            }
        }
    }
    if (released == nullptr)
        return E_INVALIDARG;
    // Released after the lock is dropped: the last Release can run a destructor, and one that
    // calls back into the table would lock the same mutex again.
    released->Release();
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (initialisations == 0)
        return CO_E_NOTINITIALIZED;
    IUnknown* classObject = nullptr;
    {
        std::lock_guard<std::mutex> hold(TableLock());
        for (auto& entry : Table()) {
            // The first match in order of registration wins, and one shared context bit is enough:
            // CLSCTX_ALL (7) finds an entry registered with 1.
            if (IsEqualGUID(entry.clsid, clsid) && (entry.context & context) != 0) {
                classObject = entry.classObject;
                // Taken under the lock, so a concurrent CoRevokeClassObject cannot release the
                // last reference before QueryInterface runs.
                classObject->AddRef();
                break;
            }
        }
    }
    if (classObject == nullptr)
        return REGDB_E_CLASSNOTREG;
    const HRESULT hr = classObject->QueryInterface(iid, object);
    classObject->Release();
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, iid, object);
    // The factory reference ends here whether or not CreateInstance succeeded.
    factory->Release();
    return hr;
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info)
{
    // Added before the old reference is released, so setting the object that is already set does
    // not delete it.
    if (info != nullptr)
        info->AddRef();
    if (threadErrorInfo != nullptr)
        threadErrorInfo->Release();
    threadErrorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = threadErrorInfo;
    // The thread's reference passes to the caller, so no AddRef is needed and the caller must
    // release it.
    threadErrorInfo = nullptr;
    return *info != nullptr ? S_OK : S_FALSE;
}

namespace platform::ole {

IErrorInfo* NewErrorInfo(const std::u16string& description, const std::u16string& source)
{
    // The one reference belongs to the caller. SetErrorInfo adds its own, so the caller still has
    // to release this one.
    return new ErrorInfo(description, source);
}

}  // namespace platform::ole
