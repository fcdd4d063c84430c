// Modules over dlopen. ELF has no ordinals, so each module of ours exports one table, `orvella_exports`,
// of {ordinal, name, function} rows; GetProcAddress looks there first (by ordinal or by name) and falls
// back to dlsym by name for modules without it. A module's start and stop code (the entry routine, called
// with DLL_PROCESS_ATTACH on the first LoadLibrary and DLL_PROCESS_DETACH on the last FreeLibrary) is
// declared with ORVELLA_MODULE_ENTRY. Example, in a module's source:
//
//     static const PlatformExport kExports[] = {
//         {1, "DDInit", ORVELLA_PROC(DDInit)},
//         {2, nullptr, ORVELLA_PROC(CZovTitle_CoCreateInstance)},  // by ordinal only
//     };
//     ORVELLA_EXPORT_TABLE(kExports);
//     ORVELLA_MODULE_ENTRY(MyEntry);  // BOOL MyEntry(HINSTANCE, DWORD reason, LPVOID)
//
// The "name.dll" names the system uses map to our files: "X.dll" -> "libX.so", except plug-ins and drivers
// ("Halyard.dll" -> "Halyard.so", ...) and the system's own libraries (KERNEL32.DLL -> libplatform.so).
// Search order: the path as given (when it names a folder), the executable's folder, then the library path.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/types.h"

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;
constexpr DWORD ERROR_DLL_INIT_FAILED = 1114;

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

struct PlatformExport {
    WORD ordinal;          // 0: exported by name only
    const char* name;      // null: exported by ordinal only
    FARPROC function;
};

struct PlatformExportTable {
    const PlatformExport* rows;
    size_t count;
};

using PlatformModuleEntry = BOOL (*)(HINSTANCE module, DWORD reason, LPVOID reserved);

#define ORVELLA_PROC(f) (reinterpret_cast<FARPROC>(&(f)))
// The table is handed out by a function rather than exported as a variable: every module has one,
// and same-named exported variables in several loaded modules are a one-definition violation.
#define ORVELLA_EXPORT_TABLE(rows)                                                                 \
    extern "C" __attribute__((visibility("default"))) const PlatformExportTable* orvella_exports() { \
        static const PlatformExportTable table = {rows, sizeof(rows) / sizeof((rows)[0])};         \
        return &table;                                                                             \
    }
#define ORVELLA_MODULE_ENTRY(fn)                                                                    \
    extern "C" __attribute__((visibility("default"))) BOOL orvella_module_entry(HINSTANCE m, DWORD r, \
                                                                                 LPVOID p) {        \
        return fn(m, r, p);                                                                         \
    }

HMODULE LoadLibraryA(LPCSTR name);
inline HMODULE LoadLibrary(LPCSTR name) { return LoadLibraryA(name); }
BOOL FreeLibrary(HMODULE module);
// `name` is a name or an ordinal made with MAKEINTRESOURCE.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// Null name: the program itself. Otherwise a module already loaded (by LoadLibrary or by linking).
HMODULE GetModuleHandleA(LPCSTR name);
inline HMODULE GetModuleHandle(LPCSTR name) { return GetModuleHandleA(name); }
// The module's file (null: the executable) in the layer's path form; truncates like the original call.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    return GetModuleFileNameA(module, buffer, size);
}

namespace platform::loader {

// The file name a module name maps to ("ZovCore.dll" -> "libZovCore.so").
std::string ModuleFileName(const std::string& name);
// Adds a name the rule does not cover ("kestrelStrJp.dll" -> "libkestrelStrJp.so").
void AddModuleName(const std::string& dllName, const std::string& fileName);
// The host path of the running executable and its folder.
std::string ExecutablePath();
std::string ExecutableFolder();
// The dlopen handle behind a module (for services that look up their own symbols in it).
void* NativeHandle(HMODULE module);
// The modules loaded through LoadLibrary, in load order.
std::vector<HMODULE> LoadedModules();

}  // namespace platform::loader
