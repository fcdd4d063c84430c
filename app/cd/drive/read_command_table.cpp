/*
 * Chooses, from a drive's INQUIRY answer, the command that reads its audio sectors and the density
 * and block length to select beforehand.
 */
#include "app/cd/drive/read_command_table.h"

#include "app/cd/drive/cd_drive_info.h"

namespace {

// substr stops at the end of the text, so a text shorter than the prefix simply does not match.
bool Begins(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

ReadCommandChoice ChooseReadCommand(std::string_view text, int version, int peripheralType)
{
    // What an unlisted drive gets. Version 0 is tested first and wins over every name.
    ReadCommandChoice c{kVendorCdDaRead, 1, 0, 2048};
    if (version == 0) {
        c.readCommand = kReadCd;
        c.readFlag = 0;
    } else if (Begins(text, "PLEXTOR") || Begins(text, "TEAC") || Begins(text, "PIONEER") || Begins(text, "YAMAHA")) {
        c.readCommand = kVendorCdDaRead;
    } else if (Begins(text, "TOLBRIKS")) {
        c.readCommand = peripheralType == 7 ? kVendorCdDaRead : kReadCd;
    } else if (Begins(text, "TOSHIBA") || Begins(text, "DEC")) {
        c.readCommand = kRead10;
    } else if ((text.size() == 24 && text.substr(16) == "RW7063A ") || Begins(text, "HITACHI DVD-RAM GF-2050")) {
        c.readCommand = kReadCd;
    }
    // Version 0 is excluded again, so that such a drive keeps density 0 and 2048 bytes whatever
    // its name.
    if (version != 0 && (Begins(text, "TOSHIBA") || Begins(text, "DEC"))) {
        c.densityCode = 0x82;
        c.blockLength = 2352;
    }
    return c;
}

// The whole 24 characters must match, padding included.
bool UsesSixByteModeCommands(std::string_view text) { return text == "        CD-R/RW RW7063A "; }
