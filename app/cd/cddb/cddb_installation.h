// What identifies this installation to the CDDB service: the client id (7 decimal digits), the client key
// (32 upper-case hexadecimal digits), the registration text (nine lower-case letters) and the default user
// handle (ten decimal digits). They belong to the installation, not to the program: they are read from the
// machine-wide key "Software\Tavo\OrvellaV2\CDDB" (values "ClientId", "ClientKey", "Registration",
// "DefaultUserHandle"); a missing value reads as empty.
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

}  // namespace cddb
