// Card capacity and drive geometry from the card's CSD register, as DDIdentify reports them.
#pragma once

#include "platform/scsi/sd_csd.h"
#include "platform/types.h"

namespace quayside {

struct CardGeometry {
    DWORD sectors = 0;          // user area in 512-byte sectors
    DWORD eraseSectors = 0;     // erase sector in 512-byte sectors
    WORD cylinders = 0;
    WORD heads = 0;
    WORD sectorsPerTrack = 0;
    BYTE readBlockLength = 0;   // READ_BL_LEN
    WORD cSize = 0;             // C_SIZE as stored (not plus one)
    BYTE cSizeMult = 0;         // C_SIZE_MULT
};

// 0 with every field set, or DD_E_GEOMETRY for a register of another CSD version or a capacity
// class without a geometry (then only `sectors` and `eraseSectors` are set, for a version-1 register).
DWORD DecodeCardGeometry(const scsi::CsdRegister& csd, CardGeometry& out);

}  // namespace quayside
