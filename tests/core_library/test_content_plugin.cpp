// A content plug-in module for the tests, with the ordinal-1 factory of the import plug-ins. Open reads
// the path as title names joined by ';', makes each title through the core's title factory, marks it
// with the cookie, adds it, and answers `param` (so a test can make Open fail after adding titles).
#include <string>

#include "content_library.h"
#include "platform/loader/loader.h"

namespace {

using TitleFactory = HRESULT (*)(ITitle**);

class CTestContentPlugIn final : public CZovObject<IContentPlugIn> {
public:
    HRESULT Open(const char* path, IContentLibrary* library, int32_t param, int32_t cookie) override
    {
        HMODULE core = LoadLibraryA("ZovCore.dll");
        auto factory = reinterpret_cast<TitleFactory>(GetProcAddress(core, MAKEINTRESOURCEA(6)));
        if (factory == nullptr || library == nullptr)
            return E_FAIL;
        std::string names = path != nullptr ? path : "";
        size_t start = 0;
        while (start < names.size()) {
            size_t end = names.find(';', start);
            if (end == std::string::npos)
                end = names.size();
            ITitle* title = nullptr;
            if (factory(&title) == S_OK) {
                title->Init(library, 0, 1, nullptr);
                title->SetName(names.substr(start, end - start).c_str());
                title->SetSourceCookie(cookie);
                library->AddTitle(title);
                title->Release();
            }
            start = end + 1;
        }
        FreeLibrary(core);
        return param;
    }
};

}  // namespace

extern "C" __attribute__((visibility("hidden"))) HRESULT CTestContentPlugIn_CoCreateInstance(IContentPlugIn** out)
{
    return ZovCreateInstance<CTestContentPlugIn>(out);
}

namespace {

const PlatformExport kExports[] = {
    {1, nullptr, reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&CTestContentPlugIn_CoCreateInstance))},
};

}  // namespace

ORVELLA_EXPORT_TABLE(kExports);
