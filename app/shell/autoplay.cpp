#include "app/shell/autoplay.h"

#include <cstring>
#include <vector>

#include "app/shell/desktop_entries.h"
#include "app/shell/module_path.h"
#include "app/shell/profile_settings.h"
#include "platform/loader/loader.h"
#include "platform/registry/unique_key.h"

namespace shell {

namespace {

constexpr DWORD kCommandBytes = 1000;
constexpr DWORD kVerbBytes = 20;

// A key under HKEY_CLASSES_ROOT opened with all access; empty when it does not open.
class ClassesKey {
public:
    explicit ClassesKey(const char* subKey) { key_.Open(HKEY_CLASSES_ROOT, subKey, KEY_ALL_ACCESS); }
    HKEY get() const { return key_.get(); }

    // The default value as text, at most `limit` bytes with its terminator; false when it cannot be read.
    bool ReadDefault(DWORD limit, std::string* out) const
    {
        std::vector<char> buffer(limit + 1, '\0');
        DWORD size = limit;
        if (RegQueryValueExA(key_.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
            ERROR_SUCCESS)
            return false;
        *out = buffer.data();
        return true;
    }
    bool SetDefault(const std::string& text) const
    {
        return RegSetValueExA(key_.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    }

private:
    platform::registry::UniqueKey key_;
};

bool Names(const std::string& text, const std::string& moduleName)
{
    return !moduleName.empty() && text.find(moduleName) != std::string::npos;
}

}  // namespace

std::string AutoPlayProgramPath(const std::string& moduleName)
{
    const std::string folder = settings::ReadText(settings::kProgramPath);
    if (folder.empty())
        return kDefaultProgramPath;
    return folder + "\\" + moduleName + ".exe";
}

void RedirectAudioCdAutoPlayFor(const std::string& moduleName, const std::string& hostProgram)
{
    if (ClassesKey command(kAutoPlayCommandKey); command.get() != nullptr) {
        const std::string program = AutoPlayProgramPath(moduleName);
        std::string current;
        command.ReadDefault(kCommandBytes, &current);
        // A command that is already the program's own is what a run killed before its restore left
        // behind: saving it would lose the user's command for good.
        const bool ours = current == program || Names(current, moduleName);
        if (!ours && settings::ReadText(settings::kAutoPlayCommand).empty())
            settings::WriteText(settings::kAutoPlayCommand, current.c_str());
        if (!Names(current, moduleName)) {
            command.SetDefault(program);
            RegFlushKey(command.get());
        }
    }
    if (ClassesKey shell(kAutoPlayShellKey); shell.get() != nullptr) {
        std::string verb;
        if (!shell.ReadDefault(kVerbBytes, &verb))
            verb = "play";
        if (settings::ReadText(settings::kAutoPlayShell).empty())
            settings::WriteText(settings::kAutoPlayShell, verb.c_str());
        shell.SetDefault("");
        RegFlushKey(shell.get());
    }
    WriteAudioCdHandler(hostProgram);
}

void RestoreAudioCdAutoPlayFor(const std::string& moduleName)
{
    if (ClassesKey shell(kAutoPlayShellKey); shell.get() != nullptr) {
        std::string verb = settings::ReadText(settings::kAutoPlayShell);
        if (verb.empty())
            verb = "play";
        if (shell.SetDefault(verb))
            settings::DeleteEntry(settings::kAutoPlayShell);
        RegFlushKey(shell.get());
    }
    if (ClassesKey command(kAutoPlayCommandKey); command.get() != nullptr) {
        const std::string saved = settings::ReadText(settings::kAutoPlayCommand);
        if (!saved.empty()) {
            if (Names(saved, moduleName)) {
                settings::DeleteEntry(settings::kAutoPlayCommand);
            } else if (command.SetDefault(saved)) {
                settings::DeleteEntry(settings::kAutoPlayCommand);
            }
        } else {
            // Nothing to put back: the command was empty before the program pointed it at itself, so
            // the program's own command goes back to empty (a command of another form stays).
            std::string current;
            if (command.ReadDefault(kCommandBytes, &current) && current == AutoPlayProgramPath(moduleName))
                command.SetDefault("");
            settings::DeleteEntry(settings::kAutoPlayCommand);
        }
        RegFlushKey(command.get());
    }
    RemoveAudioCdHandler();
}

void RedirectAudioCdAutoPlay()
{
    RedirectAudioCdAutoPlayFor(ModuleName(), platform::loader::ExecutablePath());
}

void RestoreAudioCdAutoPlay()
{
    RestoreAudioCdAutoPlayFor(ModuleName());
}

}  // namespace shell
