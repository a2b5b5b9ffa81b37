// CQuillon_ScsiDeviceCdvdRomReader: the MMC command wrappers of an optical
// drive (MMC-5 §6). Each fills a zeroed CDB, names the buffer, its length and
// the direction, and hands it to the transport; none interprets the answer.
#pragma once

#include "mmc/cquillon_scsidevicegeneric.h"

#include <cstdint>

class CQuillon_ScsiDeviceCdvdRomReader : public CQuillon_ScsiDeviceGeneric {
public:
    static constexpr uint8_t kCdDvdDeviceType = 0x05;

    // Throws number 9 for a device that is no CD/DVD device, and what the
    // capabilities page read throws.
    explicit CQuillon_ScsiDeviceCdvdRomReader(const char* deviceName);
    ~CQuillon_ScsiDeviceCdvdRomReader() override;

    // Slot 1: the 12-byte STOP PLAY/SCAN of one model's quirk.
    virtual void StopPlayScan();

    void TestUnitReady();
    void FormatUnit(uint8_t formatCode, bool cmpList, bool fmtData, uint16_t value, const uint8_t* list,
                    uint32_t length);
    void StartStopUnit(bool immed, bool start, bool loadEject);
    void ReadFormatCapacities(uint8_t* buffer, uint16_t allocation);
    void ReadCapacity(uint8_t* buffer, uint32_t length);
    void Read10(bool fua, uint32_t lba, uint16_t blocks, uint8_t* buffer, uint32_t length);
    void Write10(uint32_t lba, uint16_t blocks, const uint8_t* buffer, uint32_t length);
    void SynchronizeCache(bool immed, uint32_t lba, uint16_t blocks);
    void ReadTocPmaAtip(bool msf, uint8_t format, uint8_t track, uint8_t* buffer, uint16_t allocation);
    void GetConfiguration(uint8_t rt, uint16_t feature, uint8_t* buffer, uint16_t allocation);
    void ReadDiscInformation(uint8_t* buffer, uint16_t allocation);
    void ReadTrackInformation(uint8_t addressType, uint32_t address, uint8_t* buffer, uint16_t allocation);
    void ReserveTrack(uint32_t blocks);
    void SendOpcInformation(bool doOpc, const uint8_t* list, uint16_t length);
    void ModeSelect10(bool pageFormat, const uint8_t* list, uint16_t length);
    void ModeSense10(bool dbd, uint8_t page, uint8_t control, uint8_t* buffer, uint16_t allocation);
    void CloseTrackSession(bool immed, uint8_t function, uint8_t track);
    void ReadBufferCapacity(uint8_t* buffer, uint16_t allocation);
    void SendCueSheet(const uint8_t* sheet, uint32_t size);
    void Blank(uint8_t type, bool immed, uint32_t address);
    void GetPerformance(uint8_t dataType, uint32_t lba, uint16_t maxDescriptors, uint8_t type, uint8_t* buffer,
                        uint32_t length);
    void ReadDiscStructure(uint8_t mediaType, uint32_t address, uint8_t layer, uint8_t format, uint8_t agid,
                           uint8_t* buffer, uint16_t allocation);
    void SetStreaming(const uint8_t* list, uint16_t length);
    void SetCdSpeed(uint16_t readKbps, uint16_t writeKbps);
    void ReadCd(uint8_t sectorType, uint32_t lba, uint32_t blocks, uint8_t byte9, uint8_t subchannel,
                uint8_t* buffer, uint32_t length);
    void SendDiscStructure(uint8_t format, const uint8_t* list, uint16_t length);

    // Cached at creation from the capabilities page 2Ah.
    uint32_t BufferSizeBytes() const { return bufferSize_; }
    uint8_t ReadAbilities() const { return readAbilities_; }   // page byte 2
    uint8_t WriteAbilities() const { return writeAbilities_; } // page byte 3
    bool ReadDiscInformationProbed() const { return discInfoProbed_; }
    bool ReadDiscInformationSupported() const { return discInfoSupported_; }
    void SetReadDiscInformationProbe(bool probed, bool supported)
    {
        discInfoProbed_ = probed;
        discInfoSupported_ = supported;
    }

private:
    uint8_t LunBits() { return static_cast<uint8_t>(Lun() << 5); }

    uint32_t bufferSize_ = 0;
    uint8_t readAbilities_ = 0;
    uint8_t writeAbilities_ = 0;
    bool discInfoProbed_ = false;
    bool discInfoSupported_ = true;
};
