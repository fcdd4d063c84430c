#include "app/shell/app_strings.h"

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
    return Loader() ? Loader()(id) : std::string();
}
