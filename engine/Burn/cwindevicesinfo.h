// CWinDevicesInfo: opens one optical drive through the recording library and
// reads what the engine wants to know about it and its disc: identification,
// abilities, medium class, blank state, used and free size, volume label and
// the usable write speeds.
#pragma once

#include "quillon_call.h"
#include "quillon_drive.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace AVBased {

class CWinDevicesInfo {
public:
    // Medium class when there is no medium, or the unit is not ready.
    static constexpr uint32_t kNoMedium = QUILLON_MEDIUM_NOT_READY;
    static constexpr size_t kCapabilityCount = 20;

    CWinDevicesInfo();
    ~CWinDevicesInfo();
    CWinDevicesInfo(const CWinDevicesInfo&) = delete;
    CWinDevicesInfo& operator=(const CWinDevicesInfo&) = delete;

    // Makes the library burner object for the text (a drive path when
    // byDeviceName is 0, a drive name such as "sr0" when it is 1) and reads
    // the drive and its disc. False on any failure, which is reported to the
    // calling thread's pending error.
    bool Open(const char* text, uint8_t byDeviceName);
    void ReleaseBurner();
    void Close();
    // Opens the drive, ejects the tray and closes it again.
    bool Eject(const char* text);

    // The library burner object (null when closed); the recorder keeps it
    // for the length of an erase or a burn.
    QUILLON_HANDLE Burner() const { return burner_; }

    const std::string& DeviceName() const { return deviceName_; }
    const std::string& DriveText() const { return driveText_; }
    const char* Vendor() const { return vendor_; }
    const char* Product() const { return product_; }
    const char* Revision() const { return revision_; }
    uint32_t BufferSize() const { return bufferSize_; }
    const uint8_t* Capabilities() const { return capabilities_; }
    const uint8_t* WriteAbilities() const { return writeAbilities_; } // TAO, SAO, DAO PQ, DAO raw
    uint32_t MediumClass() const { return mediumClass_; }
    double UsedSize() const { return usedSize_; }
    double FreeSize() const { return freeSize_; }
    const std::string& VolumeLabel() const { return volumeLabel_; }
    uint8_t Blank() const { return blank_; }
    const std::vector<uint32_t>& EraseList() const { return eraseList_; }
    // Rates in kilobytes per second with their names ("4.0x").
    const std::vector<std::pair<uint32_t, const char*>>& SpeedList() const { return speedList_; }

    // What the last failing library call left.
    uint32_t LastResult() const { return last_.result; }
    const char* LastText() const { return last_.text; }
    const ScsiFailureInfo& LastFailure() const { return last_.failure; }

    // Speed names of the probe: rates in kilobytes per second and their texts.
    // The engine's speed codes 1..10 name these rates in order.
    static const std::vector<std::pair<uint32_t, const char*>>& SpeedNames();
    // The name of the table rate nearest a measured rate; null outside the table.
    static const char* SpeedName(uint32_t kbps);

private:
    void Clear();
    void ReadProperties();
    void ReadDisc();
    void ReadSpeeds();
    // Clears the failure fields and runs one library call; returns its result.
    template <class Call>
    uint32_t Library(Call&& call)
    {
        return last_.Run(call);
    }

    std::string deviceName_;
    std::string driveText_;
    QUILLON_HANDLE burner_ = nullptr;
    std::vector<uint32_t> eraseList_;
    std::vector<std::pair<uint32_t, const char*>> speedList_;
    char vendor_[1024] = {};
    char product_[1024] = {};
    char revision_[1024] = {};
    uint32_t bufferSize_ = 0;
    uint8_t capabilities_[kCapabilityCount] = {};
    uint8_t writeAbilities_[4] = {};
    uint32_t mediumClass_ = kNoMedium;
    double usedSize_ = 0;
    double freeSize_ = 0;
    std::string volumeLabel_;
    uint8_t blank_ = 0;
    QuillonCall last_;
};

} // namespace AVBased
