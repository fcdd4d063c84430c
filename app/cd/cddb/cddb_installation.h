// What identifies this installation to the CDDB service: the client id (7 decimal digits), the client key
// (32 upper-case hexadecimal digits), the registration text (nine lower-case letters) and the default user
// handle (ten decimal digits). They belong to the installation, not to the program: they are read from the
// machine-wide key "Software\Tavo\OrvellaV2\CDDB" (values "ClientId", "ClientKey", "Registration",
// "DefaultUserHandle"); a missing value reads as empty. The installation (the program's first start) puts
// them in place: values an administrator configured stay, missing ones are made for this installation.
#pragma once

#include <string>

namespace cddb {

constexpr char kInstallationKey[] = "Software\\Tavo\\OrvellaV2\\CDDB";

struct CddbInstallation {
    std::string clientId;
    std::string clientKey;
    std::string registration;
    std::string defaultUserHandle;
};

CddbInstallation ReadCddbInstallation();

// Writes each missing or empty value, drawn at random in its form, so that no installation shares another's
// key or default user handle, and the machine-wide first-run `UseCDDB` (look-ups on) when there is none.
// False when a value cannot be written.
bool PutCddbInstallationInPlace();

}  // namespace cddb
