// The programs behind started services: started detached from the caller (a new session, reparented
// away from it so no zombie is left, no signal blocked whatever the caller blocks), and recorded by
// process id and start time so that a process id taken over by another program later is not mistaken
// for the service.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/types.h"

namespace platform::service {

struct ServiceProcess {
    pid_t pid = 0;
    uint64_t startTime = 0;  // clock ticks after boot, from /proc/<pid>/stat
};

// Starts `hostProgram` with `arguments`; ERROR_SUCCESS, or the error of the failed start
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
DWORD SpawnDetached(const std::string& hostProgram, const std::vector<std::string>& arguments, ServiceProcess* out);
// True while the recorded process runs (not ended, not a zombie, same start time).
bool IsRunning(const ServiceProcess& process);
// Waits at most `waitMs` for the process to end; true when it has ended.
bool WaitForEnd(const ServiceProcess& process, int waitMs);
// Asks the process to end and waits for it at most `waitMs`; true when it has ended.
bool Terminate(const ServiceProcess& process, int waitMs);

// The state file of a service in the runtime folder.
bool ReadState(const std::string& serviceName, ServiceProcess* out);
bool WriteState(const std::string& serviceName, const ServiceProcess& process);
void RemoveState(const std::string& serviceName);

}  // namespace platform::service
