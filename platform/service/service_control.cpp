/*
 * Maps the service control calls onto two stores: definitions are registry keys, and the running
 * state is a process record kept under the service name by the functions of service_process.h. A
 * handle is a heap record listed in a process-wide set. Calls that act on a handle first copy its
 * record out under the lock and then work on the copy, so registry and process work runs with the
 * lock free. Whether a service runs is not remembered here but worked out from its process record
 * at the moment of the call.
 */
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/drives/paths.h"
#include "platform/kernel/errors.h"
#include "platform/registry/unique_key.h"
#include "platform/service/service.h"
#include "platform/service/service_process.h"

namespace {

// Relative to HKEY_LOCAL_MACHINE; KeyOf appends a backslash and the service name.
constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services";
constexpr int kStopWaitMs = 5000;  // a service that ignores the stop request must not hold the caller

// What an SC_HANDLE points to. One type serves both kinds: a manager handle has `manager` set and
// no name, a service handle carries the name that leads to its registry key and its process
// record.
struct ScHandle {
    bool manager = false;
    // The rights asked for at opening, kept as given; later calls test single bits of them.
    DWORD access = 0;
    std::string name;  // service name as defined
};

// Guards the set of handles and the records it points to.
std::mutex& HandleLock()
{
    static std::mutex lock;
    return lock;
}

// Membership is what makes a handle valid: a pointer that is not in the set is turned down without
// being dereferenced.
std::set<ScHandle*>& Handles()
{
    static std::set<ScHandle*> handles;
    return handles;
}

// The set takes the record over as a raw pointer; CloseServiceHandle deletes it.
SC_HANDLE NewHandle(std::unique_ptr<ScHandle> handle)
{
    std::lock_guard<std::mutex> guard(HandleLock());
    ScHandle* raw = handle.release();
    Handles().insert(raw);
    return reinterpret_cast<SC_HANDLE>(raw);
}

// A copy of the handle's record, or false when the handle is not one of ours of the wanted kind.
bool Lookup(SC_HANDLE handle, bool manager, ScHandle* out)
{
    // The set is asked before `raw` is read, because the caller's value may point anywhere. The
    // copy is made under the lock, so another thread may close the handle while the caller goes on
    // with its copy.
    std::lock_guard<std::mutex> guard(HandleLock());
    auto* raw = reinterpret_cast<ScHandle*>(handle);
    if (Handles().count(raw) == 0 || raw->manager != manager)
        return false;
    *out = *raw;
    return true;
}

std::string KeyOf(const std::string& name)
{
    return std::string(kServicesKey) + "\\" + name;
}

// KeyOf puts the name straight into a registry path, where a backslash would lead to a nested key,
// so separators are refused. Null and empty names fail too, and 256 characters is the longest name
// accepted.
bool ValidServiceName(LPCSTR name)
{
    if (name == nullptr || *name == '\0' || std::string(name).size() > 256)
        return false;
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/')
            return false;
    return true;
}

using Key = platform::registry::UniqueKey;

LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The terminating NUL is stored with the text, so "abc" is written as 4 bytes. A null text is
// stored as an empty string.
LONG SetText(HKEY key, const char* name, DWORD type, const char* text)
{
    const std::string value = text != nullptr ? text : "";
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1));
}

bool ReadText(HKEY key, const char* name, std::string* out)
{
    DWORD size = 0;
    DWORD type = 0;
    // The first query fetches only the type and the size, so that the buffer can be made to fit; a
    // value of a non-string type fails here.
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    std::string buffer(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return false;
    // The stored size counts the terminator, so "abc" arrives as 4 bytes and is cut back to 3
    // characters.
    buffer.resize(size);
    while (!buffer.empty() && buffer.back() == '\0')
        buffer.pop_back();
    *out = buffer;
    return true;
}

// The host path of a program named in the layer's path form.
bool HostProgramPath(const std::string& program, std::string* out)
{
    // A path that resolves to another kind of object, or to no volume, has no host file to run and
    // fails.
    platform::paths::Resolved resolved;
    if (platform::paths::Resolve(program.c_str(), &resolved) != ERROR_SUCCESS ||
        resolved.kind != platform::paths::Resolved::Kind::File || !resolved.volume)
        return false;
    *out = resolved.volume->HostPath(resolved.path);
    return !out->empty();
}

// Knows only running and stopped; ControlService puts SERVICE_STOP_PENDING over the result itself.
// A missing process record counts as stopped, and the exit codes, check point and wait hint stay
// zero.
void FillStatus(const std::string& name, SERVICE_STATUS* status)
{
    platform::service::ServiceProcess process;
    const bool running = platform::service::ReadState(name, &process) && platform::service::IsRunning(process);
    *status = SERVICE_STATUS{};
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = running ? SERVICE_RUNNING : SERVICE_STOPPED;
    status->dwControlsAccepted = running ? 1u /* SERVICE_ACCEPT_STOP */ : 0u;
}

}  // namespace

SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access)
{
    // Any machine name is refused, even this machine's own.
    if (machine != nullptr && *machine != '\0')
        return platform::FailWith(ERROR_INVALID_NAME, static_cast<SC_HANDLE>(nullptr));
    // Null selects the default database; an empty string does not, and fails the comparison.
    if (database != nullptr && std::string(database) != "ServicesActive")
        return platform::FailWith(ERROR_INVALID_NAME, static_cast<SC_HANDLE>(nullptr));
    auto handle = std::make_unique<ScHandle>();
    handle->manager = true;
    handle->access = access;
    return NewHandle(std::move(handle));
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR, LPDWORD, LPCSTR, LPCSTR,
                         LPCSTR)
{
    ScHandle owner;
    if (!Lookup(manager, true, &owner))
        return platform::FailWith(ERROR_INVALID_HANDLE, static_cast<SC_HANDLE>(nullptr));
    if ((owner.access & SC_MANAGER_CREATE_SERVICE) == 0)
        return platform::FailWith(ERROR_ACCESS_DENIED, static_cast<SC_HANDLE>(nullptr));
    std::string program;
    std::vector<std::string> arguments;
    // The split serves only as a check of the form, and its results are dropped: the registry
    // keeps the text as given. Whether the program exists is looked at when the service is
    // started.
    if (!ValidServiceName(name) || binaryPath == nullptr ||
        !platform::service::SplitCommandLine(binaryPath, &program, &arguments))
        return platform::FailWith(ERROR_INVALID_PARAMETER, static_cast<SC_HANDLE>(nullptr));

    // RegCreateKeyExA also opens a key that exists already, and the writes below would then
    // replace another service's definition, so existence is tested first.
    Key existing;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, existing.out()) == ERROR_SUCCESS)
        return platform::FailWith(ERROR_SERVICE_EXISTS, static_cast<SC_HANDLE>(nullptr));
    Key key;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
    // Each write runs only while all before it succeeded, so `result` ends up holding the first
    // failure.
    if (result == ERROR_SUCCESS)
        result = SetText(key.get(), "ImagePath", REG_EXPAND_SZ, binaryPath);
    if (result == ERROR_SUCCESS)
        result = SetText(key.get(), "DisplayName", REG_SZ, displayName != nullptr ? displayName : name);
    if (result == ERROR_SUCCESS)
        result = SetDword(key.get(), "Type", serviceType);
    if (result == ERROR_SUCCESS)
        result = SetDword(key.get(), "Start", startType);
    if (result == ERROR_SUCCESS)
        result = SetDword(key.get(), "ErrorControl", errorControl);
    if (result != ERROR_SUCCESS)
        return platform::FailWith(static_cast<DWORD>(result), static_cast<SC_HANDLE>(nullptr));
    RegFlushKey(key.get());

    auto handle = std::make_unique<ScHandle>();
    handle->access = access;
    handle->name = name;
    return NewHandle(std::move(handle));
}

SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access)
{
    ScHandle owner;
    if (!Lookup(manager, true, &owner))
        return platform::FailWith(ERROR_INVALID_HANDLE, static_cast<SC_HANDLE>(nullptr));
    if (!ValidServiceName(name))
        return platform::FailWith(ERROR_INVALID_NAME, static_cast<SC_HANDLE>(nullptr));
    Key key;
    // The key is opened only to learn that the definition exists. The handle keeps just the name,
    // and StartServiceA opens the key again.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(name).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return platform::FailWith(ERROR_SERVICE_DOES_NOT_EXIST, static_cast<SC_HANDLE>(nullptr));
    auto handle = std::make_unique<ScHandle>();
    handle->access = access;
    handle->name = name;
    return NewHandle(std::move(handle));
}

// The running check comes before the program is looked up, so a service that runs reports
// ERROR_SERVICE_ALREADY_RUNNING even when its program file has been removed since.
BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments)
{
    ScHandle handle;
    if (!Lookup(service, false, &handle))
        return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if ((handle.access & SERVICE_START) == 0)
        return platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
    Key key;
    std::string commandLine;
    // The key was there when the handle was made, so failing to open it now is reported as a
    // deleted service.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyOf(handle.name).c_str(), 0, KEY_READ, key.out()) != ERROR_SUCCESS)
        return platform::FailWith(ERROR_SERVICE_MARKED_FOR_DELETE, FALSE);
    if (!ReadText(key.get(), "ImagePath", &commandLine))
        return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);

    platform::service::ServiceProcess process;
    if (platform::service::ReadState(handle.name, &process) && platform::service::IsRunning(process))
        return platform::FailWith(ERROR_SERVICE_ALREADY_RUNNING, FALSE);

    std::string program;
    std::vector<std::string> commandArguments;
    std::string hostProgram;
    if (!platform::service::SplitCommandLine(commandLine.c_str(), &program, &commandArguments) ||
        !HostProgramPath(program, &hostProgram))
        return platform::FailWith(ERROR_FILE_NOT_FOUND, FALSE);
    // With an image path of "C:\m.exe" -a and the caller's argument b, the program gets -a and
    // then b. A null array adds nothing, whatever the count; a null entry becomes an empty
    // argument, so those after it keep their positions.
    for (DWORD i = 0; i < argumentCount && arguments != nullptr; ++i)
        commandArguments.push_back(arguments[i] != nullptr ? arguments[i] : "");

    // Success means that the program was executed, not that it is ready or still alive.
    const DWORD error = platform::service::SpawnDetached(hostProgram, commandArguments, &process);
    if (error != ERROR_SUCCESS)
        return platform::FailWith(error, FALSE);
    // Without a record no later call could find the process to query or stop it, so it is ended
    // again and the start fails.
    if (!platform::service::WriteState(handle.name, process)) {
        platform::service::Terminate(process, kStopWaitMs);
        return platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
    }
    return TRUE;
}

// Unlike the interrogate control, this succeeds for a stopped service too; the state is told by
// `status` alone.
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status)
{
    ScHandle handle;
    if (!Lookup(service, false, &handle))
        return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if ((handle.access & SERVICE_QUERY_STATUS) == 0)
        return platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
    if (status == nullptr)
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    FillStatus(handle.name, status);
    return TRUE;
}

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status)
{
    ScHandle handle;
    if (!Lookup(service, false, &handle))
        return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if (status == nullptr)
        return platform::FailWith(ERROR_INVALID_PARAMETER, FALSE);
    platform::service::ServiceProcess process;
    const bool running = platform::service::ReadState(handle.name, &process) && platform::service::IsRunning(process);
    switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
        // The status is filled in before the call fails for a stopped service, so the caller gets
        // the state together with the error.
        FillStatus(handle.name, status);
        return running ? TRUE : platform::FailWith(ERROR_SERVICE_NOT_ACTIVE, FALSE);
    case SERVICE_CONTROL_STOP:
        if ((handle.access & SERVICE_STOP) == 0)
            return platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
        if (!running) {
            FillStatus(handle.name, status);
            return platform::FailWith(ERROR_SERVICE_NOT_ACTIVE, FALSE);
        }
        // The process still runs, so its record is kept for a later query or stop to find.
        // FillStatus would say running; the pending state tells the caller that a stop was asked
        // for.
        if (!platform::service::Terminate(process, kStopWaitMs)) {
            FillStatus(handle.name, status);
            status->dwCurrentState = SERVICE_STOP_PENDING;
            return platform::FailWith(ERROR_SERVICE_REQUEST_TIMEOUT, FALSE);
        }
        // Reached only once the process has ended, so the record is no longer needed and
        // FillStatus reports the service as stopped.
        platform::service::RemoveState(handle.name);
        FillStatus(handle.name, status);
        return TRUE;
    default:
        return platform::FailWith(ERROR_INVALID_SERVICE_CONTROL, FALSE);
    }
}

// Only the registry key goes; the process record and open handles stay. A program still running
// can therefore be queried and stopped through a service handle opened earlier, while
// StartServiceA on it fails for want of the key.
BOOL DeleteService(SC_HANDLE service)
{
    ScHandle handle;
    if (!Lookup(service, false, &handle))
        return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    if ((handle.access & DELETE) == 0)
        return platform::FailWith(ERROR_ACCESS_DENIED, FALSE);
    const LONG result = RegDeleteTreeA(HKEY_LOCAL_MACHINE, KeyOf(handle.name).c_str());
    if (result != ERROR_SUCCESS)
        return platform::FailWith(ERROR_SERVICE_MARKED_FOR_DELETE, FALSE);
    return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    std::lock_guard<std::mutex> guard(HandleLock());
    auto* raw = reinterpret_cast<ScHandle*>(handle);
    // The erase is also the validity test: a value that is not in the set fails here, before
    // anything is deleted.
    if (Handles().erase(raw) == 0)
        return platform::FailWith(ERROR_INVALID_HANDLE, FALSE);
    delete raw;
    return TRUE;
}
