#include "transport/scsi_sense.h"

namespace Quillon {

SenseCodes ParseSense(const uint8_t* sense, size_t length)
{
    SenseCodes codes;
    if (!sense || length < 1)
        return codes;
    const uint8_t code = sense[0] & 0x7F;
    if ((code == 0x72 || code == 0x73) && length >= 4) {
        codes.key = sense[1] & 0x0F;
        codes.asc = sense[2];
        codes.ascq = sense[3];
    } else if (code == 0x70 || code == 0x71) {
        if (length > 2)
            codes.key = sense[2] & 0x0F;
        if (length > 12)
            codes.asc = sense[12];
        if (length > 13)
            codes.ascq = sense[13];
    }
    return codes;
}

} // namespace Quillon
