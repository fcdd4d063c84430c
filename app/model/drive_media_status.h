// Whether a disc is in a drive, for systems whose dynamic device configuration in the registry tells it
// (HKEY_DYN_DATA "Config Manager\Enum"). Where that branch does not exist every poll answers 1 (no
// usable answer), so a watcher reports nothing there.
#pragma once

#include "platform/registry/registry.h"

#define HKEY_DYN_DATA (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000006u)))

class CDriveMediaStatus {
public:
    enum Result { kNoMedium = 0, kNoAnswer = 1, kMedium = 2, kDriveNotifies = 3, kNoDrive = 4 };

    // `dynamicData` is the root of the dynamic device configuration; tests give a key of their own.
    explicit CDriveMediaStatus(HKEY dynamicData = HKEY_DYN_DATA) : dynamicData_(dynamicData) {}
    virtual ~CDriveMediaStatus() = default;

    // 'A'-'Z' (either case) or 0; anything else is refused. Forgets the device type and polls once.
    bool SetDrive(char letter);
    char Drive() const { return letter_; }
    int Poll();

private:
    HKEY dynamicData_;
    char letter_ = 0;
    int deviceType_ = 0;
};
