/*
 * Tells by polling whether a drive holds a medium. Poll searches the registry afresh each time: it
 * enumerates the device keys, follows HardWareKey from each to a key under Enum in
 * HKEY_LOCAL_MACHINE, and looks for one whose assigned letters contain letter_. SetDrive chooses
 * that letter, with 0 for no drive, and deviceType_ carries the last type seen from one poll to
 * the next.
 */
#include "app/model/drive_media_status.h"

#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/unique_key.h"

using platform::registry::UniqueKey;

namespace {

// The key, or an empty holder when it does not open for reading.
UniqueKey OpenForReading(HKEY parent, const char* path)
{
    UniqueKey key;
    key.Open(parent, path, KEY_READ);
    return key;
}

bool ReadText(HKEY key, const char* name, DWORD limit, std::string* out)
{
    char buffer[260] = {};
    DWORD size = limit;
    // The limit must not exceed the 260-byte buffer; a longer value makes the query fail. A
    // registry string may lack its terminator, so the length is bounded by the size returned.
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    *out = std::string(buffer, strnlen(buffer, size));
    return true;
}

// Up to four bytes, low byte first.
bool ReadNumber(HKEY key, const char* name, int* out)
{
    BYTE bytes[4] = {};
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS)
        return false;
    uint32_t value = 0;
    // The bytes 01 02 give 1 + 2 * 256 = 513. A value longer than four bytes has already failed in
    // the query.
    for (DWORD i = 0; i < size && i < 4; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

bool CDriveMediaStatus::SetDrive(char letter)
{
    // Poll's search for the letter is case-sensitive, hence the upper case. A refused character
    // leaves the current drive as it was.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 0 && (letter < 'A' || letter > 'Z'))
        return false;
    letter_ = letter;
    deviceType_ = 0;
    // The answer is dropped: with a device type other than 0 this poll just records the type, so
    // that the next one can get past the comparison.
    Poll();
    return true;
}

int CDriveMediaStatus::Poll()
{
    if (letter_ == 0)
        return kNoDrive;
    const UniqueKey devices = OpenForReading(dynamicData_, "Config Manager\\Enum");
    if (!devices)
        return kNoAnswer;
    for (DWORD index = 0;; ++index) {
        char name[257] = {};
        // Set again on each round, since the call overwrites it with the length of the name found.
        DWORD nameChars = 256;
        if (RegEnumKeyExA(devices.get(), index, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        std::string hardwareKey;
        {
            const UniqueKey device = OpenForReading(devices.get(), name);
            if (!device || !ReadText(device.get(), "HardWareKey", 256, &hardwareKey))
                continue;
        }
        const UniqueKey enumKey = OpenForReading(HKEY_LOCAL_MACHINE, "Enum");
        if (!enumKey)
            continue;
        const UniqueKey hardware = OpenForReading(enumKey.get(), hardwareKey.c_str());
        if (!hardware)
            continue;
        std::string letters;
        if (!ReadText(hardware.get(), "CurrentDriveLetterAssignment", 10, &letters) ||
            letters.find(letter_) == std::string::npos)
            continue;
        int deviceType = 0;
        if (!ReadNumber(hardware.get(), "DeviceType", &deviceType))
            continue;
        // A changed type is remembered and answered with kNoAnswer once; the following poll finds
        // it equal and goes on.
        if (deviceType != deviceType_) {
            deviceType_ = deviceType;
            return kNoAnswer;
        }
        int notifies = 0;
        if (!ReadNumber(hardware.get(), "AutoInsertNotification", &notifies))
            continue;
        if (notifies == 1)
            return kDriveNotifies;
        const char root[] = {letter_, ':', '\\', '\0'};
        // The root's attributes can be read just when a readable medium is in. A drive that
        // notifies has returned above, so its root is not touched.
        const DWORD attributes = GetFileAttributesA(root);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kMedium
                                                                                                      : kNoMedium;
    }
    return kNoAnswer;
}
