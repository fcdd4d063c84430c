// The USB mass-storage driver that port drivers hand SCSI command blocks to, over simulated targets
// (one per LUN), and the PE loader service through which a port driver binds its four exports.
//
// A request block is the packed 34-byte record below; SDMAS_StartRequest reads it, queues the transfer
// as a deferred call (ios.h) and, when that runs, carries the command to the LUN's target, writes the
// status into the block and calls the device's completion routine with the same block. A check
// condition leaves the device's sense data for the REQUEST SENSE that follows, as a real device does.
#pragma once

#include "platform/scsi/scsi_target.h"
#include "platform/types.h"

#include <memory>
#include <string>
#include <vector>

namespace vxd {

// Request block layout.
constexpr size_t kUrbDevice = 0;
constexpr size_t kUrbIop = 4;
constexpr size_t kUrbCdb = 8;
constexpr size_t kUrbCdbLength = 12;
constexpr size_t kUrbBuffer = 13;
constexpr size_t kUrbLength = 17;
constexpr size_t kUrbBlockSize = 21;
constexpr size_t kUrbFlags = 25;
constexpr size_t kUrbStatus = 29;
constexpr size_t kUrbLun = 33;
constexpr size_t kUrbSize = 34;

constexpr DWORD kUrbFlagDataIn = 1;
constexpr DWORD kUrbFlagDataOut = 2;
constexpr DWORD kUrbFlagCharCommand = 4;

constexpr DWORD kUrbStatusGood = 0;
constexpr DWORD kUrbStatusPending = 1;
constexpr DWORD kUrbStatusCheckCondition = 2;
constexpr DWORD kUrbStatusLengthMismatch = 4;
constexpr DWORD kUrbStatusFailed = 5;

using UsbCompletion = void (*)(uint8_t* requestBlock);

// PE loader service. 0 success.
DWORD _PELDR_GetModuleHandle(const char* name, DWORD* module);
DWORD _PELDR_GetProcAddress(DWORD module, const char* name, void** proc);

constexpr const char* kUsbStorageModule = "KELPWORT.SYS";

namespace test {

// Plugs in a USB storage device with one target per LUN; its devnode's child is the adapter devnode
// that the supervisor announces (returned). `targets` must not be empty.
DWORD PlugUsbStorage(std::vector<std::shared_ptr<scsi::Target>> targets);
void UnplugAllUsbStorage();
// The storage driver is loaded (default) or not; an export can be hidden.
void SetUsbStorageLoaded(bool loaded);
void HideUsbExport(const std::string& name);

// One command as the storage driver started it.
struct StartedRequest {
    std::vector<uint8_t> cdb;
    BYTE lun;
    DWORD length;
    DWORD flags;
    DWORD blockSize;
};
std::vector<StartedRequest> TakeStartedRequests();
// The most requests that were on the wire at one time since the last call.
int TakePeakInFlight();

}  // namespace test
}  // namespace vxd
