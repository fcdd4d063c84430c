// Whole-disk SCSI devices in the \\.\ namespace. Attaching a target to a drive letter makes
// "\\.\X:" and "\\.\PhysicalDriveN" open a device whose DeviceIoControl serves
// IOCTL_SCSI_PASS_THROUGH_DIRECT (run against the target) and IOCTL_STORAGE_GET_DEVICE_NUMBER.
// Other control codes sent to "\\.\X:" (volume locks and dismounts) go to the drive's volume in the
// drive table.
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
// The device object for a descriptor received from the device-handle broker: the attached disk it
// stands for, else a real device spoken to over SG_IO. Takes ownership of `fd`; null when the
// descriptor is neither.
std::shared_ptr<platform::files::FileObject> AdoptDiskDescriptor(int fd);

// INQUIRY on `target` answered with the card reader's signature.
bool IsCardReader(Target& target);

}  // namespace scsi
