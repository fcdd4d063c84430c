#include "platform/loader/lazy_symbols.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace platform::lazy {

void* Symbol(const char* soname, const char* symbol)
{
    static std::mutex lock;
    static std::map<std::string, void*> libraries;  // kept for the process
    std::lock_guard<std::mutex> guard(lock);
    void*& library = libraries[soname];
    if (library == nullptr)
        library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    void* address = library != nullptr ? dlsym(library, symbol) : nullptr;
    if (address == nullptr) {
        std::fprintf(stderr, "platform: %s from %s cannot be loaded: %s\n", symbol, soname, dlerror());
        std::abort();
    }
    return address;
}

}  // namespace platform::lazy
