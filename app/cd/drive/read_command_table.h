// Which command reads CD-DA sectors from a drive, by its INQUIRY answer.
#pragma once

#include <cstdint>
#include <string_view>

struct ReadCommandChoice {
    int32_t readCommand;
    int32_t readFlag;
    int32_t densityCode;
    int32_t blockLength;
};

// `text` is the vendor and product of the INQUIRY answer (up to 24 characters), `version` its version
// byte, `peripheralType` its device type (5 or 7).
ReadCommandChoice ChooseReadCommand(std::string_view text, int version, int peripheralType);

// Whether a drive needs the 6-byte MODE SENSE and MODE SELECT forms.
bool UsesSixByteModeCommands(std::string_view text);
