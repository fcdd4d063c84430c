/*
 * Finds a CD-ROM drive letter, trying the stored one first, and holds the one replaceable factory
 * that MakeCdDriveLookup calls.
 */
#include "app/model/cd_drives.h"

#include "app/shell/profile_settings.h"
#include "platform/drives/drives.h"

namespace {

CdDriveLookupFactory& Factory()
{
    // Built on first use, so it is ready even for a call made during static initialisation.
    static CdDriveLookupFactory factory;
    return factory;
}

bool IsCdDrive(char letter)
{
    const char root[] = {letter, ':', '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_CDROM;
}

}  // namespace

void SetCdDriveLookupFactory(CdDriveLookupFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<CCdDriveLookup> MakeCdDriveLookup()
{
    // Calling an empty std::function throws, so a missing factory gives null, which callers must
    // expect.
    return Factory() ? Factory()() : nullptr;
}

char FindCdDriveLetter()
{
    const std::string stored = settings::ReadText(settings::kCdMediaPath);
    if (!stored.empty() && IsCdDrive(stored[0]))
        return stored[0];
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (IsCdDrive(letter)) {
            const char text[] = {letter, '\0'};
            settings::WriteText(settings::kCdMediaPath, text);
            return letter;
        }
    }
    return 0;
}
