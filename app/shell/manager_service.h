// The program's manager service, "QARN Manager": on this system the device-handle broker program
// "qarnmgr" beside the program, run with the argument "-service" through the layer's service manager.
#pragma once

#include <string>

inline constexpr char kManagerServiceName[] = "QARN Manager";
inline constexpr char kManagerProgramName[] = "qarnmgr";  // programs here carry no extension

// True unless the service manager answers that the service does not exist (also true when the
// manager cannot be reached).
bool ManagerServiceExists();
// Defines the service when its program is beside the running program; failures are silent.
void InstallManagerService();
// True when the service was started or runs already.
bool StartManagerService();

namespace shell {

// InstallManagerService for a program at `modulePath` (layer form).
void InstallManagerServiceBeside(const std::string& modulePath);
// The service's command line: the program's path in double quotes, then " -service".
std::string ManagerServiceCommandLine(const std::string& programPath);

}  // namespace shell
