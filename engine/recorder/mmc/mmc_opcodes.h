// Operation codes of the SPC/MMC commands the library sends (MMC-5 §6).
#pragma once

#include <cstdint>

namespace Quillon {

// Each value is the byte placed in CDB byte 0; the uint8_t base lets it initialize CDB arrays
// directly. The wrappers use 6-byte CDBs for 0x00–0x1F, 10-byte for 0x20–0x5F apart from the
// 12-byte STOP PLAY/SCAN, and 12-byte for 0xA0–0xBF.
enum MmcOpcode : uint8_t {
    kOpTestUnitReady = 0x00,
    kOpFormatUnit = 0x04,
    kOpInquiry = 0x12,
    kOpStartStopUnit = 0x1B,
    kOpReadFormatCapacities = 0x23,
    kOpReadCapacity = 0x25,
    kOpRead10 = 0x28,
    kOpWrite10 = 0x2A,
    kOpSynchronizeCache = 0x35,
    kOpReadTocPmaAtip = 0x43,
    kOpGetConfiguration = 0x46,
    kOpStopPlayScan = 0x4E,
    kOpReadDiscInformation = 0x51,
    kOpReadTrackInformation = 0x52,
    kOpReserveTrack = 0x53,
    kOpSendOpcInformation = 0x54,
    kOpModeSelect10 = 0x55,
    kOpModeSense10 = 0x5A,
    kOpCloseTrackSession = 0x5B,
    kOpReadBufferCapacity = 0x5C,
    kOpSendCueSheet = 0x5D,
    kOpBlank = 0xA1,
    kOpGetPerformance = 0xAC,
    kOpReadDiscStructure = 0xAD,
    kOpSetStreaming = 0xB6,
    kOpSetCdSpeed = 0xBB,
    kOpReadCd = 0xBE,
    kOpSendDiscStructure = 0xBF,
};

// MMC profiles (MMC-5 §5.3.1) of the media the library knows.
enum MmcProfile : uint16_t {
    // Profile numbers are 16-bit to match the two-byte current-profile field of a GET
    // CONFIGURATION answer.
    kProfileNone = 0x0000,
    kProfileCdRom = 0x0008,
    kProfileCdR = 0x0009,
    kProfileCdRw = 0x000A,
    kProfileDvdRom = 0x0010,
    kProfileDvdRSequential = 0x0011,
    kProfileDvdRam = 0x0012,
    kProfileDvdRwRestricted = 0x0013,
    kProfileDvdRwSequential = 0x0014,
    kProfileDvdRDlSequential = 0x0015,
    kProfileDvdRDlJump = 0x0016,
    kProfileDvdPlusRw = 0x001A,
    kProfileDvdPlusR = 0x001B,
    kProfileDvdPlusRDl = 0x002B,
};

} // namespace Quillon
