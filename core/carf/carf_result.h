// Why a container was refused. 0 is success; every refusal has a code of its own so that a caller can
// map it onto its own numbering (the import plug-ins' stream errors, the card plug-in's results).
#pragma once

namespace carf {

enum CarfResult : int {
    kCarfOk = 0,
    kCarfTooShort = 1,            // fewer than 64 bytes
    kCarfBadMagic = 2,            // the first four bytes are not "CARF"
    kCarfBlockTableOutside = 3,   // the block headers run past the end of the file
    kCarfDataOutside = 4,         // a block's data offset + length lies past the end of the file
    kCarfAttributesOutside = 5,   // a block's attribute area lies past the end of the file
    kCarfBadAttributeRecord = 6,  // a record shorter than its own 4 bytes or longer than what is left
    kCarfAttributeBodyShort = 7,  // a record whose body is shorter than its tag needs
    kCarfReadFailed = 8,          // the source could not deliver bytes it said it holds
    kCarfBufferTooSmall = 9,      // an encoder was handed too little room
};

}  // namespace carf
