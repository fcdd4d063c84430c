/*
 * Builds command results: plain success with a byte count, or a check condition carrying
 * fixed-format sense data from MakeSense. Both leave transportError at 0, which marks the command
 * as having reached the target.
 */
#include "platform/scsi/scsi_target.h"

namespace scsi {

SenseData MakeSense(uint8_t key, uint8_t asc, uint8_t ascq)
{
    SenseData s{};
    s[0] = 0x70;                          // current error, fixed format
    s[2] = key & 0x0F;
    s[7] = kFixedSenseLength - 8;         // additional sense length
    s[12] = asc;
    s[13] = ascq;
    return s;
}

Outcome Outcome::Good(size_t transferred)
{
    Outcome o;
    o.transferred = transferred;
    return o;
}

Outcome Outcome::Check(uint8_t key, uint8_t asc, uint8_t ascq)
{
    Outcome o;
    o.status = kStatusCheckCondition;
    o.sense = MakeSense(key, asc, ascq);
    return o;
}

}  // namespace scsi
