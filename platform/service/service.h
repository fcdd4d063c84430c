// The service control calls the program uses to install, start and watch its manager service. Services
// are the user's own: a definition is kept in the layer's registry under
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\<name> (ImagePath, DisplayName, Type, Start,
// ErrorControl), and a started service is a program of this user, run detached from the caller, whose
// process id and start time are kept in <runtime folder>/services/<name>.pid so that any process of the
// user can ask for its state. The image path is a command line: a quoted program path, or the text up to
// the first blank, then the arguments; an unquoted path is never split at its blanks to guess a program.
#pragma once

#include <string>
#include <vector>

#include "platform/files/volume.h"  // DELETE
#include "platform/types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;

constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
constexpr DWORD SERVICE_START = 0x0010;
constexpr DWORD SERVICE_STOP = 0x0020;
constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
constexpr DWORD SERVICE_AUTO_START = 2;
constexpr DWORD SERVICE_DEMAND_START = 3;
constexpr DWORD SERVICE_ERROR_IGNORE = 0;
constexpr DWORD SERVICE_ERROR_NORMAL = 1;

constexpr DWORD SERVICE_STOPPED = 1;
constexpr DWORD SERVICE_START_PENDING = 2;
constexpr DWORD SERVICE_STOP_PENDING = 3;
constexpr DWORD SERVICE_RUNNING = 4;

constexpr DWORD SERVICE_CONTROL_STOP = 1;
constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;

constexpr DWORD ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
constexpr DWORD ERROR_SERVICE_NO_THREAD = 1054;
constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
constexpr DWORD ERROR_SERVICE_EXISTS = 1073;
constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};

// Only the local machine (a null or empty name) and the default database are served.
SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
inline SC_HANDLE OpenSCManager(LPCSTR machine, LPCSTR database, DWORD access)
{
    return OpenSCManagerA(machine, database, access);
}
// ERROR_SERVICE_EXISTS when a service of that name is defined already. Load-order group, tag,
// dependencies, account and password are not kept (every service runs as the calling user).
SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                         DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                         LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password);
inline SC_HANDLE CreateService(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                               DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                               LPDWORD tagId, LPCSTR dependencies, LPCSTR account, LPCSTR password)
{
    return CreateServiceA(manager, name, displayName, access, serviceType, startType, errorControl, binaryPath,
                          loadOrderGroup, tagId, dependencies, account, password);
}
// ERROR_SERVICE_DOES_NOT_EXIST when no such service is defined.
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
inline SC_HANDLE OpenService(SC_HANDLE manager, LPCSTR name, DWORD access)
{
    return OpenServiceA(manager, name, access);
}
// Starts the program of the image path with the image path's arguments followed by `arguments`.
// ERROR_SERVICE_ALREADY_RUNNING when it runs; ERROR_FILE_NOT_FOUND when the program is missing.
BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments);
inline BOOL StartService(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments)
{
    return StartServiceA(service, argumentCount, arguments);
}
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);
// SERVICE_CONTROL_STOP ends the program (SIGTERM) and waits for it, at most a few seconds;
// SERVICE_CONTROL_INTERROGATE reports the state.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);
// Removes the definition (a running program goes on until it is stopped).
BOOL DeleteService(SC_HANDLE service);
BOOL CloseServiceHandle(SC_HANDLE handle);

namespace platform::service {

// Splits an image path into the program (a layer path) and its arguments by the rule above. False for
// an empty program or an unterminated quote.
bool SplitCommandLine(const char* commandLine, std::string* program, std::vector<std::string>* arguments);

}  // namespace platform::service
