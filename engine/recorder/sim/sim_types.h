// Records of the simulated MMC drive: identity, switches, faults, tracks and
// the command log. The drive itself is CSimDrive (sim_drive.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QuillonSim {

// Identity preset: the INQUIRY texts that the library's model rules match.
struct SimPreset {
    std::string name; // the short name used by the tool ("default", "tracking", ...)
    std::string vendor;
    std::string product;
    std::string revision;
    bool speedTracking = false;  // page 2Ah current write speed follows SET STREAMING
    bool blurayFeatures = false; // offers features 0040h and 0041h
    bool defaultPacket = false;  // default page 05h has write type 0 (packet)
};

const std::vector<SimPreset>& SimPresets();
// The preset by short name; null when unknown.
const SimPreset* FindSimPreset(const std::string& name);

// Capability switches, independent of the preset.
struct SimSwitches {
    bool page30Present = true;
    bool getConfigurationSupported = true;
    bool readDiscInformationSupported = true;
    bool descriptorSense = false;    // answer sense in descriptor format (72h)
    bool strictWriteType = false;    // refuse write type 1 on DVD-R/-RW
    bool minimalBlankRefusesDao = true; // refuse DAO on a minimally blanked DVD-RW
    bool formatWipes = false;        // FORMAT 26h on a formatted DVD+RW wipes the data
    bool readPastEndGivesZeros = false;
    bool flushFailureCompletes = false; // state after an injected flush failure on DAO
    uint8_t deviceType = 0x05;
    uint32_t bufferKb = 2048;
    uint32_t maxReadKbps = 11080;
    uint8_t page2ARead = 0x3B;  // CD-R, CD-RW, DVD-ROM, DVD-R, DVD-RAM
    uint8_t page2AWrite = 0x37; // CD-R, CD-RW, test write, DVD-R, DVD-RAM
    bool bufCapable = true;     // page 2Ah byte 4 bit 7
    uint16_t bogusBlockDescriptorLength = 0; // MODE SENSE header names descriptors that are not there
    std::vector<uint32_t> writeSpeeds{2770, 5540, 11080, 22160};
    std::vector<uint16_t> absentFeatures; // GET CONFIGURATION features not offered
};

// Virtual durations of the drive's own work, in milliseconds.
struct SimDurations {
    uint32_t load = 3000;
    uint32_t blankMinimal = 60000;
    uint32_t blankFull = 900000;
    uint32_t format = 60000;
    uint32_t flush = 2000;
    uint32_t closeTrack = 5000;
    uint32_t finalise = 30000;
};

// An injected fault. It fires on commands that match its trigger, `times`
// times (negative: for ever).
struct SimFault {
    enum Kind {
        kSense,        // CHECK CONDITION with key/asc/ascq
        kBusy,         // status 08h
        kOsError,      // the system call fails with osError
        kHostTimeout,  // the host adapter times out
        kPowerLoss,    // drop the volatile cache, then 6/29/00
        kMediumRemoved // unload the medium, then 2/3A/00
    };
    Kind kind = kSense;
    uint8_t key = 0, asc = 0, ascq = 0;
    int32_t osError = 0;
    int32_t opcode = -1;   // -1: any command
    int64_t lbaFrom = -1;  // READ/WRITE reaching this LBA or beyond; -1: any
    uint64_t fromTimeMs = 0;
    int32_t skip = 0;      // matching commands to let through first
    int32_t times = 1;
    std::string label;     // shown in the command log
};

// One track of a sequential medium.
struct SimTrack {
    enum State { kInvisible, kIncomplete, kReserved, kComplete };
    uint32_t number = 1;
    uint32_t session = 1;
    uint32_t start = 0;
    uint32_t size = 0;    // reserved or final size in blocks (invisible: free space)
    uint32_t written = 0; // blocks written from the start
    State state = kInvisible;
    bool damaged = false;
};

// The page 05h fields the log shows.
struct SimWriteParameters {
    uint8_t writeType = 1;
    bool testWrite = false;
    bool lsValid = false;
    bool bufe = false;
    uint8_t trackMode = 4;
    uint8_t dataBlockType = 8;
    uint8_t multisession = 0;
    uint8_t linkSize = 0;
    uint8_t sessionFormat = 0;
};

struct SimLogEntry {
    uint64_t sequence = 0;
    uint64_t timeMs = 0;
    uint8_t cdb[16] = {};
    uint8_t cdbLength = 0;
    int32_t direction = 0;
    uint32_t length = 0;
    // WRITE(10) only: first LBA, blocks, zero data, and an FNV-1a hash of the data.
    uint32_t lba = 0;
    uint32_t blocks = 0;
    bool zeroData = false;
    uint64_t hash = 0;
    uint32_t foldedWrites = 1; // consecutive zero writes folded into this entry
    uint8_t status = 0;
    uint8_t key = 0, asc = 0, ascq = 0;
    int32_t osError = 0;
    std::string fault; // label of the fault that fired
    SimWriteParameters page05;
};

} // namespace QuillonSim
