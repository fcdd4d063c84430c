#include "card/access/dd_geometry.h"

#include "card/access/quayside.h"

namespace quayside {

namespace {

struct Chs {
    WORD sectorsPerTrack;
    WORD heads;
    DWORD cylinders;
};

// Geometry class k = READ_BL_LEN + C_SIZE_MULT with N = C_SIZE + 1; false for a class without one.
bool GeometryForClass(unsigned k, DWORD n, Chs& chs)
{
    switch (k) {
    case 9:
        chs = n % 16 == 0 ? Chs{32, 2, n / 16} : Chs{2, 2, n};
        return true;
    case 10:
        chs = n % 8 == 0 ? Chs{32, 2, n / 8} : Chs{4, 2, n};
        return true;
    case 11:
        chs = n % 8 == 0 ? Chs{32, 4, n / 8} : Chs{8, 2, n};
        return true;
    case 12:
        chs = n % 4 == 0 ? Chs{32, 4, n / 4} : Chs{8, 4, n};
        return true;
    case 13: chs = {32, 2, n}; return true;
    case 14: chs = {32, 4, n}; return true;
    case 15: chs = {32, 8, n}; return true;
    case 16: chs = {32, 16, n}; return true;
    case 17: chs = {32, 16, 2 * n}; return true;
    case 18: chs = {32, 16, 4 * n}; return true;
    default: return false;
    }
}

}  // namespace

DWORD DecodeCardGeometry(const scsi::CsdRegister& csd, CardGeometry& out)
{
    scsi::CsdFields f = scsi::DecodeCsd(csd);
    // A high-capacity register has no C_SIZE_MULT and sizes the card differently; reading it as
    // version 1 would give a size unrelated to the card, and the formatter would write past its end.
    if (f.structure != scsi::kCsdVersion1)
        return DD_E_GEOMETRY;

    // The capacity counts read blocks: a card whose write block is larger than its read block would
    // otherwise report more sectors than it holds.
    int shift = int(f.cSizeMult) + int(f.readBlLen) - 7;
    DWORD n = f.cSize + 1;
    out.sectors = shift >= 0 ? n << shift : n >> -shift;
    out.eraseSectors = DWORD(int32_t((uint32_t(f.sectorSize) + 1) << f.writeBlLen) / 512);

    Chs chs;
    if (!GeometryForClass(unsigned(f.readBlLen) + f.cSizeMult, n, chs))
        return DD_E_GEOMETRY;
    out.sectorsPerTrack = chs.sectorsPerTrack;
    out.heads = chs.heads;
    out.cylinders = WORD(chs.cylinders);
    out.readBlockLength = f.readBlLen;
    out.cSize = WORD(f.cSize);
    out.cSizeMult = f.cSizeMult;
    return DD_OK;
}

}  // namespace quayside
