#include "stream/module/module_lock.h"

#include <memory>
#include <utility>
#include <vector>

namespace asp {
namespace {

struct EngineRegistry {
    std::vector<std::pair<EngineHolder*, intptr_t>> holders;
};

// Plain values: every object of the module is made and released on the GUI thread.
int32_t g_liveObjects = 0;
std::unique_ptr<EngineRegistry> g_registry;

}  // namespace

int32_t LockModule()
{
    if (g_liveObjects++ == 0 || !g_registry)
        g_registry = std::make_unique<EngineRegistry>();
    return g_liveObjects;
}

int32_t UnlockModule()
{
    if (g_liveObjects > 0 && --g_liveObjects == 0 && g_registry) {
        // Taken out first: a holder's destruction may make and release objects of its own.
        std::unique_ptr<EngineRegistry> registry = std::move(g_registry);
        for (auto& [holder, value] : registry->holders)
            holder->Destroy(value);
    }
    return g_liveObjects;
}

void RegisterEngineHolder(EngineHolder* holder, intptr_t value)
{
    if (!g_registry)
        g_registry = std::make_unique<EngineRegistry>();
    g_registry->holders.emplace_back(holder, value);
}

}  // namespace asp
