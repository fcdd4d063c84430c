// Stops the program's manager service when it runs: the program leaves it running, and a test or
// benchmark run that started it must leave no process behind for the next one. The service is the one
// of the runtime folder set at the time.
#pragma once

#include "app/shell/manager_service.h"
#include "platform/service/service.h"

namespace test_support {

inline void StopManagerService()
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, kManagerServiceName, SERVICE_STOP);
    SERVICE_STATUS status{};
    if (service != nullptr)
        ControlService(service, SERVICE_CONTROL_STOP, &status);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
}

}  // namespace test_support
