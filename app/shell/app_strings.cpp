#include "app/shell/app_strings.h"

#include "platform/resources/resources.h"

namespace {

std::function<std::string(UINT)>& Loader()
{
    static std::function<std::string(UINT)> loader;
    return loader;
}

}  // namespace

void SetAppStringLoader(std::function<std::string(UINT id)> loader)
{
    Loader() = std::move(loader);
}

std::string LoadAppString(UINT id)
{
    if (Loader())
        return Loader()(id);
    // The resource look-up: the program's own strings, then every loaded resource library.
    char text[4096];
    const int length = LoadStringA(nullptr, id, text, sizeof text);
    return std::string(text, static_cast<size_t>(length > 0 ? length : 0));
}
