/*
 * Decodes sense data into key, ASC and ASCQ, and turns a recorded command failure into one line of
 * text. ParseSense reads both formats and leaves zero in any field the data is too short to hold.
 * SenseInWords names the key from a 16-entry table and looks the ASC/ASCQ pair up in a list of
 * recorder codes. Quillon_FailureInWords puts a command name taken from the opcode before those
 * words and writes the result into the caller's buffer.
 */
#include "transport/scsi_sense.h"

#include "quillon_drive.h"

#include <cstdio>

namespace Quillon {

SenseCodes ParseSense(const uint8_t* sense, size_t length)
{
    SenseCodes codes;
    // Null or empty sense gives all zeros, which reads as NO SENSE 0/00/00.
    if (!sense || length < 1)
        return codes;
    // Bit 7 is the valid bit, so it is masked off before the format test.
    const uint8_t code = sense[0] & 0x7F;
    // Descriptor data shorter than 4 bytes yields all zeros, as does any other response code.
    if ((code == 0x72 || code == 0x73) && length >= 4) {
        codes.key = sense[1] & 0x0F;
        codes.asc = sense[2];
        codes.ascq = sense[3];
    } else if (code == 0x70 || code == 0x71) {
        // Each fixed-format field is read only if the data reaches it: 13 bytes give a key and an
        // ASC but ASCQ 0.
        if (length > 2)
            codes.key = sense[2] & 0x0F;
        if (length > 12)
            codes.asc = sense[12];
        if (length > 13)
            codes.ascq = sense[13];
    }
    return codes;
}

namespace {

// Indexed by the 4-bit key, so key & 0x0F always lands inside.
const char* const kKeyNames[16] = {"NO SENSE",        "RECOVERED ERROR", "NOT READY",      "MEDIUM ERROR",
                                   "HARDWARE ERROR",  "ILLEGAL REQUEST", "UNIT ATTENTION", "DATA PROTECT",
                                   "BLANK CHECK",     "VENDOR SPECIFIC", "COPY ABORTED",   "ABORTED COMMAND",
                                   "KEY 0CH",         "VOLUME OVERFLOW", "MISCOMPARE",     "KEY 0FH"};

struct AdditionalSense {
    uint8_t asc, ascq;
    const char* words;
};

// The additional sense codes a recorder answers while it writes (MMC).
const AdditionalSense kAdditional[] = {
    {0x00, 0x00, "no additional sense information"},
    {0x02, 0x00, "no seek complete"},
    {0x04, 0x00, "logical unit not ready"},
    {0x04, 0x01, "logical unit is in process of becoming ready"},
    {0x04, 0x02, "logical unit not ready, initializing command required"},
    {0x04, 0x04, "logical unit not ready, format in progress"},
    {0x04, 0x07, "logical unit not ready, operation in progress"},
    {0x04, 0x08, "logical unit not ready, long write in progress"},
    {0x09, 0x00, "track following error"},
    {0x0C, 0x00, "write error"},
    {0x0C, 0x07, "write error, recovery needed"},
    {0x0C, 0x09, "write error, loss of streaming"},
    {0x0C, 0x0A, "write error, padding blocks added"},
    {0x11, 0x00, "unrecovered read error"},
    {0x15, 0x00, "random positioning error"},
    {0x1A, 0x00, "parameter list length error"},
    {0x20, 0x00, "invalid command operation code"},
    {0x21, 0x00, "logical block address out of range"},
    {0x21, 0x02, "invalid address for write"},
    {0x24, 0x00, "invalid field in CDB"},
    {0x26, 0x00, "invalid field in parameter list"},
    {0x27, 0x00, "write protected"},
    {0x28, 0x00, "not ready to ready change, medium may have changed"},
    {0x29, 0x00, "power on, reset, or bus device reset occurred"},
    {0x2C, 0x00, "command sequence error"},
    {0x30, 0x00, "incompatible medium installed"},
    {0x30, 0x05, "cannot write medium, incompatible format"},
    {0x31, 0x00, "medium format corrupted"},
    {0x3A, 0x00, "medium not present"},
    {0x3A, 0x01, "medium not present, tray closed"},
    {0x3A, 0x02, "medium not present, tray open"},
    {0x44, 0x00, "internal target failure"},
    {0x57, 0x00, "unable to recover table of contents"},
    {0x5D, 0x00, "failure prediction threshold exceeded"},
    {0x63, 0x00, "end of user area encountered on this track"},
    {0x64, 0x00, "illegal mode for this track"},
    {0x72, 0x00, "session fixation error"},
    {0x72, 0x03, "session fixation error, incomplete track in session"},
    {0x72, 0x05, "no more track reservations allowed"},
    {0x73, 0x00, "CD control error"},
    {0x73, 0x03, "power calibration area error"},
};

} // namespace

std::string SenseInWords(uint8_t key, uint8_t asc, uint8_t ascq)
{
    std::string words = kKeyNames[key & 0x0F];
    const char* additional = nullptr;
    // The whole list is scanned and the last match wins. A pair not listed adds no words.
    for (const AdditionalSense& a : kAdditional)
        if (a.asc == asc && a.ascq == ascq)
            additional = a.words;
    if (additional)
        words += std::string(", ") + additional;
    char codes[32];
    // Key 2 with 04h/08h gives "NOT READY, logical unit not ready, long write in progress (sense
    // 2/04/08)". The code part is at most 16 characters, within the 32-byte buffer.
    std::snprintf(codes, sizeof(codes), " (sense %X/%02X/%02X)", key & 0x0F, asc, ascq);
    return words + codes;
}

} // namespace Quillon

namespace {

// Null for an unlisted opcode, so the caller prints it in hex.
const char* CommandName(uint8_t opcode)
{
    switch (opcode) {
    case 0x00: return "TEST UNIT READY";
    case 0x04: return "FORMAT UNIT";
    case 0x12: return "INQUIRY";
    case 0x1B: return "START STOP UNIT";
    case 0x23: return "READ FORMAT CAPACITIES";
    case 0x28: return "READ(10)";
    case 0x2A: return "WRITE(10)";
    case 0x35: return "SYNCHRONIZE CACHE";
    case 0x46: return "GET CONFIGURATION";
    case 0x51: return "READ DISC INFORMATION";
    case 0x52: return "READ TRACK INFORMATION";
    case 0x53: return "RESERVE TRACK";
    case 0x54: return "SEND OPC INFORMATION";
    case 0x55: return "MODE SELECT(10)";
    case 0x5A: return "MODE SENSE(10)";
    case 0x5B: return "CLOSE TRACK/SESSION";
    case 0x5C: return "READ BUFFER CAPACITY";
    case 0xA1: return "BLANK";
    case 0xAC: return "GET PERFORMANCE";
    case 0xAD: return "READ DISC STRUCTURE";
    case 0xB6: return "SET STREAMING";
    default: return nullptr;
    }
}

} // namespace

extern "C" void QUILLON_CALL Quillon_FailureInWords(const ScsiFailureInfo* failure, char* text, uint32_t textSize)
{
    if (!text || textSize == 0)
        return;
    // An empty string is the answer for a missing or unfilled record.
    text[0] = 0;
    if (!failure || !failure->filled)
        return;
    const Quillon::SenseCodes codes = Quillon::ParseSense(failure->sense, failure->senseLength);
    // The opcode is the first CDB byte.
    const char* name = CommandName(failure->cdb[0]);
    char command[32];
    if (name)
        std::snprintf(command, sizeof(command), "%s", name);
    else
        std::snprintf(command, sizeof(command), "command %02Xh", failure->cdb[0]);
    std::string words;
    // On BUSY status (08h) the sense is not described.
    if (failure->scsiStatus == 0x08)
        words = "the drive stayed busy";
    else
        words = Quillon::SenseInWords(codes.key, codes.asc, codes.ascq);
    // snprintf cuts the line to fit textSize, terminator included.
    std::snprintf(text, textSize, "%s failed: %s", command, words.c_str());
}
