#include "plugins/drumlin/kept_packages.h"

#include <algorithm>

#include "platform/registry/profile.h"

namespace drumlin {
namespace {

// One entry a package, "Package1" onwards, with no gaps: the list is written whole at each change.
constexpr char kSection[] = "Downloads";

std::string EntryName(size_t index)
{
    return "Package" + std::to_string(index + 1);
}

bool WriteList(const std::vector<std::string>& packages)
{
    // Deleting a section that is not there fails; the writes below say whether the profile can be written.
    platform::profile::WriteProfileString(kSection, nullptr, nullptr);
    bool written = true;
    for (size_t i = 0; i < packages.size(); ++i)
        if (!platform::profile::WriteProfileString(kSection, EntryName(i).c_str(), packages[i].c_str()))
            written = false;
    return written;
}

}  // namespace

std::vector<std::string> KeptPackages()
{
    std::vector<std::string> packages;
    for (size_t i = 0;; ++i) {
        std::string path = platform::profile::GetProfileString(kSection, EntryName(i).c_str());
        if (path.empty())
            return packages;
        packages.push_back(std::move(path));
    }
}

bool KeepPackage(const std::string& path)
{
    std::vector<std::string> packages = KeptPackages();
    if (path.empty() || std::find(packages.begin(), packages.end(), path) != packages.end())
        return true;
    return platform::profile::WriteProfileString(kSection, EntryName(packages.size()).c_str(), path.c_str()) != FALSE;
}

bool ForgetPackage(const std::string& path)
{
    std::vector<std::string> packages = KeptPackages();
    const auto found = std::find(packages.begin(), packages.end(), path);
    if (found == packages.end())
        return true;
    packages.erase(found);
    return WriteList(packages);
}

}  // namespace drumlin
