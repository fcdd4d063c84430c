// Loading the drivers and their Win32 side. A driver module exports "VxD_Descriptor", a function that
// returns its device descriptor block with the control procedure; the environment sends the control
// messages to that procedure as the virtual machine manager does.
//
// Applications reach a driver by opening "\\.\name": a driver not yet loaded is loaded then (dynamic
// loading), and DeviceIoControl on the handle arrives as W32_DEVICEIOCONTROL with the buffers mapped into
// the linear address space. The callers here are 64-bit, the drivers' records 32-bit: for
// IOCTL_SCSI_PASS_THROUGH_DIRECT the pass-through header is narrowed to its 44-byte 32-bit form on the
// way in (its data buffer becomes a linear address) and widened again on the way out; the bytes behind
// the header go across unchanged. Other codes pass their buffers as they are.
#pragma once

#include "platform/types.h"

namespace vxd {

constexpr DWORD SYS_DYNAMIC_DEVICE_INIT = 0x1B;
constexpr DWORD SYS_DYNAMIC_DEVICE_EXIT = 0x1C;
constexpr DWORD W32_DEVICEIOCONTROL = 0x23;
constexpr DWORD DIOC_OPEN = 0;
constexpr DWORD DIOC_CLOSEHANDLE = 0xFFFFFFFF;
constexpr DWORD VXD_SUCCESS = 0;
constexpr DWORD VXD_FAILURE = 1;
constexpr WORD UNDEFINED_DEVICE_ID = 0;
constexpr DWORD UNDEFINED_INIT_ORDER = 0x80000000;

// W32_DEVICEIOCONTROL parameters; buffers are linear addresses (0 when absent).
struct DiocParams {
    DWORD ioControlCode;
    DWORD inBuffer;
    DWORD inSize;
    DWORD outBuffer;
    DWORD outSize;
    DWORD bytesReturned;   // linear address of a DWORD
};

// Control procedure: for the init and exit messages 0 is success; for W32_DEVICEIOCONTROL the result is
// the Windows error code of the caller's DeviceIoControl (0 success). `params` is the message's
// parameter block (DiocParams for W32_DEVICEIOCONTROL, else null).
using ControlProc = DWORD (*)(DWORD message, void* params);

struct DeviceDescriptor {
    char name[8];              // blank-padded
    BYTE majorVersion;
    BYTE minorVersion;
    WORD ddkVersion;           // 0x400, 0x40A
    WORD deviceId;
    DWORD initOrder;
    ControlProc control;
    const void* serviceTable;  // null: none
};
using DescriptorExport = const DeviceDescriptor* (*)();
constexpr const char* kDescriptorExport = "VxD_Descriptor";

// Loads the driver module `name` ("Fenwick", "Marram": the loader's module names) and sends it
// Sys_Dynamic_Device_Init. 0 success; ERROR_DLL_INIT_FAILED when the driver refuses to start (it is
// unloaded again), ERROR_MOD_NOT_FOUND when there is no such module.
DWORD LoadDriver(const char* name);
// Sends Sys_Dynamic_Device_Exit and unloads the driver. False when it is not loaded.
bool UnloadDriver(const char* name);
// The descriptor of a loaded driver, or null.
const DeviceDescriptor* LoadedDriver(const char* name);
// Unloads every driver.
void UnloadAllDrivers();

// Serves "\\.\name" for the drivers from now on (idempotent); StopDriverDevices undoes it.
void StartDriverDevices();
void StopDriverDevices();

}  // namespace vxd
