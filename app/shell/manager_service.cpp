/*
 * Installs, looks up and starts the manager service through the service control manager. Each
 * function opens the manager with just the right it needs, then the service, and ServiceHandle
 * closes both on every return, the service first. Installing needs the manager program in the
 * module's own folder.
 */
#include "app/shell/manager_service.h"

#include "app/shell/module_path.h"
#include "platform/files/files.h"
#include "platform/kernel/errors.h"
#include "platform/service/service.h"

namespace {

// Closes a service manager or service handle at scope end.
class ServiceHandle {
public:
    // Takes over the handle, null included, so a failed open can be passed straight in and tested
    // with get().
    explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
    ~ServiceHandle()
    {
        if (handle_ != nullptr)
            CloseServiceHandle(handle_);
    }
    // A copy would close the same handle a second time.
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    SC_HANDLE get() const { return handle_; }

private:
    SC_HANDLE handle_;
};

}  // namespace

namespace shell {

std::string ManagerServiceCommandLine(const std::string& programPath)
{
    // Quoted, so that a folder with blanks in its name cannot make the path name another program.
    return "\"" + programPath + "\" -service";
}

void InstallManagerServiceBeside(const std::string& modulePath)
{
    // The name is joined on directly, so this relies on FolderPart keeping the closing separator.
    const std::string program = FolderPart(modulePath) + kManagerProgramName;
    const DWORD attributes = GetFileAttributesA(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return;
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
    if (manager.get() == nullptr)
        return;
    const std::string commandLine = ManagerServiceCommandLine(program);
    // The outcome is not looked at. If a service of this name exists, the call fails and that
    // service keeps its old settings, its command line included.
    ServiceHandle service(CreateServiceA(manager.get(), kManagerServiceName, kManagerServiceName, SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE,
                                         commandLine.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
}

}  // namespace shell

bool ManagerServiceExists()
{
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    // False is kept for a certain answer that the service does not exist. An unreachable manager,
    // or a service that denies access, counts as existing.
    if (manager.get() == nullptr)
        return true;
    ServiceHandle service(OpenServiceA(manager.get(), kManagerServiceName, SERVICE_QUERY_STATUS));
    return service.get() != nullptr || GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST;
}

void InstallManagerService()
{
    shell::InstallManagerServiceBeside(shell::ModulePath());
}

bool StartManagerService()
{
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (manager.get() == nullptr)
        return false;
    ServiceHandle service(OpenServiceA(manager.get(), kManagerServiceName, SERVICE_START));
    if (service.get() == nullptr)
        return false;
    // A service that is already running counts as started. Otherwise true means that the start was
    // accepted, not that the service has finished starting.
    return StartServiceA(service.get(), 0, nullptr) != FALSE || GetLastError() == ERROR_SERVICE_ALREADY_RUNNING;
}
