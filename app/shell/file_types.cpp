/*
 * Registers the two file types twice over: as keys under HKEY_CLASSES_ROOT that lead from the
 * extension to a class and its open command, and as desktop entries. The registry commands carry
 * the module path, the desktop entries the host path. No failure is reported to the caller.
 */
#include "app/shell/file_types.h"

#include <cstring>

#include "app/shell/desktop_entries.h"
#include "app/shell/module_path.h"
#include "platform/loader/loader.h"
#include "platform/registry/registry.h"

void SetClassesRootValue(const char* subKey, const char* value)
{
    HKEY key = nullptr;
    // Creates the key with its missing parents, so "sdi_auto_file\shell\open\command" needs no
    // calls for the levels between.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(std::strlen(value)));
    RegFlushKey(key);
    RegCloseKey(key);
}

namespace shell {

std::string OpenCommand(const std::string& modulePath)
{
    // The quotes keep a path with blanks in one piece: C:\My Music\a.exe gives "C:\My Music\a.exe"
    // "%1".
    return "\"" + modulePath + "\" \"%1\"";
}

void RegisterFileTypesFor(const std::string& modulePath, const std::string& hostProgram)
{
    const std::string command = OpenCommand(modulePath);
    SetClassesRootValue("sdi_auto_file", "Orvella File");
    SetClassesRootValue("sdi_auto_file\\shell\\open\\command", command.c_str());
    SetClassesRootValue(".sdi", "sdi_auto_file");
    SetClassesRootValue("aacx_auto_file", "Orvella File");
    SetClassesRootValue("aacx_auto_file\\shell\\open\\command", command.c_str());
    SetClassesRootValue(".aacx", "aacx_auto_file");
    WriteFileTypeEntries(hostProgram);
}

void RegisterFileTypes()
{
    RegisterFileTypesFor(ModulePath(), platform::loader::ExecutablePath());
}

}  // namespace shell
