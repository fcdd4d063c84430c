/*
 * Implements the Win32 module calls over the dynamic linker, with the dlopen handle itself serving
 * as the HMODULE. A requested name is split into a host folder and an ELF file name, the file is
 * opened, and the handle is then counted in one process-wide table. That count decides when a
 * module's entry routine is run for attach and detach. Function lookups read the module's own
 * export table before they turn to dlsym. The module table and the name map share one recursive
 * lock.
 */
#include "platform/loader/loader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/drives/paths.h"
#include "platform/text/codepage.h"

namespace platform::loader {
namespace {

// Counts the LoadLibraryA calls on one handle that FreeLibrary has not yet matched. The dynamic
// linker keeps its own count beside it, and each successful load holds one dlopen reference.
struct Loaded {
    int count = 0;
    std::string path;
    uint64_t serial = 0;  // load order
};

struct LoaderState {
    std::recursive_mutex lock;  // entry routines may load other modules
    std::map<void*, Loaded> modules;
    // Keys are lower-case names without extension, as Lower and Stem produce them; values are
    // whole file names, used without the "lib" rule.
    std::map<std::string, std::string> names = {
        // Plug-ins and drivers keep their bare names; the system's own libraries are the layer.
        {"kestrelstrjp", "kestrelStrJp.so"}, {"kestrelbmpjp", "kestrelBmpJp.so"},
        {"kestrelextendbmpjp", "kestrelExtendBmpJp.so"},
        {"halyard", "Halyard.so"},   {"zovplugin", "ZovPlugIn.so"}, {"drumlin", "Drumlin.so"},
        {"shoalmark", "Shoalmark.so"}, {"saltings", "Saltings.so"}, {"fenwick", "Fenwick.so"},
        {"marram", "Marram.so"},     {"kernel32", "libplatform.so"}, {"user32", "libplatform.so"},
        {"gdi32", "libplatform.so"}, {"advapi32", "libplatform.so"}, {"ole32", "libplatform.so"},
        {"oleaut32", "libplatform.so"}, {"winmm", "libplatform.so"}, {"shell32", "libplatform.so"},
    };
};

// The state is created on first use and never destroyed, so code that runs during process exit can
// still take the lock.
LoaderState& Loader() {
    static LoaderState* state = new LoaderState;
    return *state;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// RTLD_NOW makes an unresolved function fail here instead of in the middle of a later call.
// RTLD_LOCAL keeps the modules' same-named symbols out of the lookup of libraries loaded
// afterwards.
void* TryOpen(const std::string& path, int extraFlags = 0) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | extraFlags);
}

// Opens `file` in `folder`, taking a file whose name differs only in case when the exact one is absent
// (module names are not case-sensitive on the system's side).
void* TryOpenIn(const std::string& folder, const std::string& file, int extraFlags = 0) {
    // The folder is read only when the exact path does not open. With RTLD_NOLOAD in the extra
    // flags, null also means that the file is there but not loaded.
    if (void* handle = TryOpen(folder + "/" + file, extraFlags)) return handle;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return nullptr;
    std::string match;
    while (dirent* entry = readdir(dir)) {
        // The first entry in directory order wins when several names differ only in case.
        if (strcasecmp(entry->d_name, file.c_str()) == 0) {
            match = entry->d_name;
            break;
        }
    }
    closedir(dir);
    // A match equal to the requested name has already failed above, so only a different spelling
    // is tried, such as "libZovCore.so" for "libzovcore.so".
    return match.empty() || match == file ? nullptr : TryOpen(folder + "/" + match, extraFlags);
}

// The module's own export table. dlsym on a handle also searches the module's dependencies, so a
// table found there (ZovCore's, say, for a module that links it) is not this module's.
const PlatformExportTable* TableOf(void* handle) {
    void* symbol = dlsym(handle, "orvella_exports");
    if (!symbol)
        return nullptr;
    link_map* map = nullptr;
    Dl_info where{};
    // The table counts only if the file that holds the symbol is the file of the handle. The main
    // program has an empty link-map name, so the comparison is skipped for it.
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && map->l_name[0] != '\0' &&
        (dladdr(symbol, &where) == 0 || !where.dli_fname || std::strcmp(where.dli_fname, map->l_name) != 0))
        return nullptr;
    using TableFunction = const PlatformExportTable* (*)();
    // The symbol is a function that returns the table, so it is called, not read as data.
    return reinterpret_cast<TableFunction>(symbol)();
}

// The host folder and file name a module name stands for; folder empty when none was given.
void Split(LPCSTR name, std::string* folder, std::string* file) {
    // In code page 932 the second byte of a character can equal a backslash. Converting to UTF-8
    // before looking for separators keeps a name from being cut inside a character; a name that
    // does not convert is used byte for byte.
    auto utf8 = text::Cp932ToUtf8(name);
    std::string n = utf8 ? *utf8 : std::string(name);
    const size_t cut = n.find_last_of("\\/");
    std::string base = cut == std::string::npos ? n : n.substr(cut + 1);
    *file = ModuleFileName(base);
    folder->clear();
    if (cut == std::string::npos) return;
    paths::Resolved r;
    // The separator stays with the folder: "C:\plug\Halyard.dll" gives "C:\plug\" here and
    // "Halyard.so" as the file.
    const std::string dir = n.substr(0, cut + 1);
    auto cp932 = text::Utf8ToCp932(dir);
    // A folder that does not convert or resolve to a volume leaves `folder` empty, and the callers
    // then search as they do for a bare name.
    if (cp932 && paths::Resolve(cp932->c_str(), &r) == ERROR_SUCCESS && r.volume) {
        *folder = r.volume->HostPath(r.path);
    }
}

}  // namespace

// The lower-case name without a Windows module extension: the key of the name table.
static std::string Stem(const std::string& name) {
    // The spelling is kept, because ModuleFileName builds "lib" + stem from it; callers lower-case
    // the result when they need a key.
    const size_t cut = name.find_last_of("\\/");
    std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    // At most one extension is removed, so "a.sys.dll" becomes "a.sys". Each one listed is four
    // characters long, which the resize relies on.
    for (const char* ext : {".dll", ".vxd", ".sys", ".exe"}) {
        if (EndsWithNoCase(base, ext)) {
            base.resize(base.size() - 4);
            break;
        }
    }
    return base;
}

// "KERNEL32.DLL" becomes the key "kernel32" and finds libplatform.so. "ZovCore.dll" has no entry
// and becomes "libZovCore.so", while a name that already ends in ".so" skips the table.
std::string ModuleFileName(const std::string& name) {
    const size_t cut = name.find_last_of("\\/");
    const std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
    if (EndsWithNoCase(base, ".so")) return base;
    const std::string stem = Stem(base);
    {
        std::lock_guard<std::recursive_mutex> guard(Loader().lock);
        auto it = Loader().names.find(Lower(stem));
        if (it != Loader().names.end()) return it->second;
    }
    return "lib" + stem + ".so";
}

// The key is normalised as in the lookup, so "Foo.DLL" and "foo" are one entry, and a later call
// replaces an earlier or built-in one.
void AddModuleName(const std::string& dllName, const std::string& fileName) {
    std::lock_guard<std::recursive_mutex> guard(Loader().lock);
    Loader().names[Lower(Stem(dllName))] = fileName;
}

std::string ExecutablePath() {
    char buffer[4096];
    // readlink does not terminate the text, so its return value gives the length. A failure gives
    // an empty string, which ExecutableFolder turns into ".".
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void* NativeHandle(HMODULE module) { return module; }

// The map is ordered by handle address, so the rows are sorted by serial to give load order.
// Modules that were only linked in have no row and are not listed.
std::vector<HMODULE> LoadedModules() {
    LoaderState& s = Loader();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    std::vector<std::pair<uint64_t, HMODULE>> order;
    for (auto& [handle, record] : s.modules) order.emplace_back(record.serial, static_cast<HMODULE>(handle));
    std::sort(order.begin(), order.end());
    std::vector<HMODULE> out;
    for (auto& entry : order) out.push_back(entry.second);
    return out;
}

}  // namespace platform::loader

using namespace platform::loader;
using platform::FailWith;

HMODULE LoadLibraryA(LPCSTR name) {
    if (name == nullptr || *name == '\0') return FailWith(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
    std::string folder, file;
    Split(name, &folder, &file);
    void* handle = nullptr;
    if (!folder.empty()) {
        // A folder that resolved is the only place searched; there is no fallback to the
        // executable's folder.
        handle = TryOpenIn(folder, file);
    } else {
        handle = TryOpenIn(ExecutableFolder(), file);
        if (handle == nullptr) handle = TryOpen(file);  // the library path
    }
    if (handle == nullptr) return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});

    LoaderState& s = Loader();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // dlopen returns the same handle for a file that is already open, so a repeated load finds the
    // existing row.
    Loaded& record = s.modules[handle];
    // The count rises before the entry routine runs, so a routine that loads its own module again
    // sees 2 and is not entered a second time.
    if (++record.count == 1) {
        static uint64_t serial = 0;
        record.serial = ++serial;
        record.path = folder.empty() ? file : folder + "/" + file;
        auto entry = reinterpret_cast<PlatformModuleEntry>(dlsym(handle, "orvella_module_entry"));
        // An entry routine that returns FALSE refuses the load: the row and the dlopen reference
        // are given up, and no detach call follows.
        if (entry != nullptr && !entry(static_cast<HINSTANCE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
            s.modules.erase(handle);
            dlclose(handle);
            return FailWith(ERROR_DLL_INIT_FAILED, HMODULE{nullptr});
        }
    }
    return static_cast<HMODULE>(handle);
}

BOOL FreeLibrary(HMODULE module) {
    LoaderState& s = Loader();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto it = s.modules.find(module);
    // Only handles counted by LoadLibraryA are accepted; one that came from GetModuleHandleA alone
    // has no row.
    if (it == s.modules.end()) return FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (--it->second.count == 0) {
        auto entry = reinterpret_cast<PlatformModuleEntry>(dlsym(module, "orvella_module_entry"));
        // The detach call must come before dlclose, while the module's code is still mapped.
        if (entry != nullptr) entry(module, DLL_PROCESS_DETACH, nullptr);
        s.modules.erase(it);
    }
    // Each call gives back one dlopen reference, also when the count is still above zero.
    dlclose(module);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    // Null is refused first because it would also pass the IS_INTRESOURCE test below.
    if (module == nullptr || name == nullptr) return FailWith(ERROR_INVALID_HANDLE, FARPROC{nullptr});
    const PlatformExportTable* table = TableOf(module);
    if (IS_INTRESOURCE(name)) {
        const auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        // Ordinal 0 marks rows exported by name only, so it must not match them.
        if (table != nullptr && ordinal != 0) {
            for (size_t i = 0; i < table->count; ++i) {
                if (table->rows[i].ordinal == ordinal) return table->rows[i].function;
            }
        }
        // ELF symbols have no ordinals, so there is no dlsym fallback on this path.
        return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    }
    if (table != nullptr) {
        for (size_t i = 0; i < table->count; ++i) {
            if (table->rows[i].name != nullptr && std::strcmp(table->rows[i].name, name) == 0) {
                return table->rows[i].function;
            }
        }
    }
    // Reached by modules without a table and by names the table does not list.
    if (void* symbol = dlsym(module, name)) return reinterpret_cast<FARPROC>(symbol);
    return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
}

HMODULE GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) {
        // Opened once and kept, so later calls return the same handle without taking more
        // references.
        static void* self = dlopen(nullptr, RTLD_NOW);
        return static_cast<HMODULE>(self);
    }
    std::string folder, file;
    Split(name, &folder, &file);
    void* handle = nullptr;
    if (!folder.empty()) handle = TryOpenIn(folder, file, RTLD_NOLOAD);
    // Unlike LoadLibraryA, the search goes on after a given folder fails, so a module loaded from
    // elsewhere can still be found by its file name.
    if (handle == nullptr) handle = TryOpenIn(ExecutableFolder(), file, RTLD_NOLOAD);
    if (handle == nullptr) handle = TryOpen(file, RTLD_NOLOAD);
    if (handle == nullptr) return FailWith(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    dlclose(handle);  // RTLD_NOLOAD took a reference; the module stays loaded by whoever loaded it
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string host;
    if (module == nullptr || module == GetModuleHandleA(nullptr)) {
        host = ExecutablePath();
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            return FailWith(ERROR_INVALID_HANDLE, DWORD{0});
        }
        char resolved[4096];
        // realpath removes symbolic links and relative parts; if it fails, the linker's own name
        // is used.
        host = realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
    }
    const std::string path = platform::paths::HostPathToWindows(host);
    if (buffer == nullptr || size == 0) return FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    // The terminator must fit too. With size 8, a path of 7 characters fits and returns 7; one of
    // 10 is cut to 7 plus the terminator and returns 8 with ERROR_INSUFFICIENT_BUFFER.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
