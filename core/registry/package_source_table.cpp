// The process-wide table behind PackageSourceHandle. Handles count up from 1 and are never reused, so
// a stale handle finds nothing rather than another source.
#include <map>
#include <mutex>

#include "package_registry.h"

namespace {

struct SourceTable {
    std::mutex lock;  // sources are registered on the GUI thread but read by stream units too
    std::map<PackageSourceHandle, IPackageDataSource*> sources;
    PackageSourceHandle next = 1;
};

SourceTable& Table()
{
    static SourceTable table;
    return table;
}

}  // namespace

PackageSourceHandle RegisterPackageDataSource(IPackageDataSource* source)
{
    if (source == nullptr)
        return 0;
    SourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const PackageSourceHandle handle = table.next++;
    table.sources[handle] = source;
    return handle;
}

void WithdrawPackageDataSource(PackageSourceHandle handle)
{
    SourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.sources.erase(handle);
}

IPackageDataSource* LookupPackageDataSource(PackageSourceHandle handle)
{
    SourceTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const auto found = table.sources.find(handle);
    return found == table.sources.end() ? nullptr : found->second;
}
