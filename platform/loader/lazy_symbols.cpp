/*
 * Loads system libraries on first use and looks up symbols in them, so that a missing one matters
 * only when it is asked for. Available merely reports whether a library loads, while Symbol aborts
 * the process rather than return null. Both pass the name through the redirections and share one
 * table under one mutex.
 */
#include "platform/loader/lazy_symbols.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/debug/debug.h"

namespace platform::lazy {
namespace {

struct LazyLibraryTable {
    std::mutex lock;
    std::map<std::string, void*> loaded;  // kept for the process
    std::set<std::string> reported;       // missing, and said so
    std::map<std::string, std::string> redirections;
};

LazyLibraryTable& LazyLibraries()
{
    static LazyLibraryTable* state = new LazyLibraryTable;  // never destroyed: a late call at exit still finds it
    return *state;
}

std::string LazyNameLocked(LazyLibraryTable& s, const char* soname)
{
    const std::string name(soname);
    // Prefixes are tried in sorted order and the first match wins: with liba and libab both set,
    // libab.so takes the replacement for liba.
    for (const auto& [prefix, replacement] : s.redirections) {
        if (name.compare(0, prefix.size(), prefix) == 0)
            return replacement;
    }
    return name;
}

// The library's handle, or null when it cannot be loaded (said once per name).
void* LazyLoadLocked(LazyLibraryTable& s, const std::string& name)
{
    // A null entry does not count as a remembered failure: dlopen is tried again at the next call,
    // and only the message is limited to one.
    void*& library = s.loaded[name];
    if (library == nullptr)
        library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && s.reported.insert(name).second) {
        const char* reason = dlerror();
        OutputDebugStringA(("platform: the system library " + name + " is missing (" +
                            (reason != nullptr ? reason : "not found") + ")\n")
                               .c_str());
    }
    return library;
}

}  // namespace

bool Available(const char* soname)
{
    LazyLibraryTable& s = LazyLibraries();
    std::lock_guard<std::mutex> guard(s.lock);
    return LazyLoadLocked(s, LazyNameLocked(s, soname)) != nullptr;
}

void* Symbol(const char* soname, const char* symbol)
{
    LazyLibraryTable& s = LazyLibraries();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string name = LazyNameLocked(s, soname);
    void* library = LazyLoadLocked(s, name);
    void* address = library != nullptr ? dlsym(library, symbol) : nullptr;
    if (address == nullptr) {
        const char* reason = library != nullptr ? dlerror() : "the library is missing";
        std::fprintf(stderr, "platform: %s from %s cannot be loaded: %s\n", symbol, name.c_str(),
                     reason != nullptr ? reason : "not found");
        std::abort();
    }
    return address;
}

void RedirectForTests(const char* prefix, const char* replacement)
{
    LazyLibraryTable& s = LazyLibraries();
    std::lock_guard<std::mutex> guard(s.lock);
    // The replacement stands for the whole library name, not just the prefix. Handles are stored
    // under the replaced name, so a redirection also works after the original was loaded.
    if (replacement != nullptr)
        s.redirections[prefix] = replacement;
    else
        s.redirections.erase(prefix);
}

}  // namespace platform::lazy
