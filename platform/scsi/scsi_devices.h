// Whole-disk SCSI devices in the \\.\ namespace. Attaching a target to a drive letter makes
// "\\.\X:" and "\\.\PhysicalDriveN" open a device whose DeviceIoControl serves
// IOCTL_SCSI_PASS_THROUGH_DIRECT (run against the target) and IOCTL_STORAGE_GET_DEVICE_NUMBER.
// Other control codes sent to "\\.\X:" go to the drive's volume when one is given.
#pragma once

#include "platform/files/volume.h"
#include "platform/scsi/scsi_target.h"

#include <memory>
#include <string>

namespace scsi {

// Returns the device number N of "\\.\PhysicalDriveN" (from 1; 0 stands for the system disk).
// Attaching again to the same letter replaces the target and keeps the number.
DWORD AttachDisk(char letter, std::shared_ptr<Target> target);
void DetachDisk(char letter);
// The target attached to `letter`, or null.
std::shared_ptr<Target> AttachedTarget(char letter);
// Gives "\\.\X:" a volume that answers the control codes the SCSI device does not serve (volume
// locks and dismounts).
void SetDiskVolumeControl(char letter, std::weak_ptr<platform::files::Volume> volume);

// A device object over `target` that is not in the namespace (a handle the broker handed over).
std::shared_ptr<platform::files::FileObject> MakeDiskDevice(std::shared_ptr<Target> target, DWORD deviceNumber);

}  // namespace scsi
