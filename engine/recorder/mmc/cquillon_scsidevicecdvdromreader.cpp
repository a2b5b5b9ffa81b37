/*
 * Wraps each MMC command the recorder sends as one method that builds a zeroed CDB with the opcode
 * in byte 0, packs the arguments into their big-endian fields with the PutBe helpers, and ORs the
 * logical unit into bits 5–7 of byte 1 where the command takes it. The method then passes the CDB,
 * the caller's buffer, its length and a direction to the base class's Execute; no-data commands
 * pass a null buffer, length 0 and direction 0. Only the constructor reads an answer: it checks
 * the device type and caches three values from capabilities page 2Ah. The base constructor has
 * already opened the transport and run INQUIRY, which LunBits and Execute rely on.
 */
#include "mmc/cquillon_scsidevicecdvdromreader.h"

#include "common/cquillon_exception.h"
#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"
#include "mmc/mode_page.h"

#include <vector>

using namespace Quillon;

CQuillon_ScsiDeviceCdvdRomReader::CQuillon_ScsiDeviceCdvdRomReader(const char* deviceName)
    : CQuillon_ScsiDeviceGeneric(deviceName)
{
    // The type comes from the transport, so a non-CD/DVD device is rejected before any MODE SENSE
    // is sent.
    const uint8_t type = Transport().DeviceType();
    if (type != kCdDvdDeviceType)
        QUILLON_THROW(QUILLON_ERR_NOT_CDVD_DEVICE, 0,
                      "CQuillon_ScsiDeviceCdvdRomReader::CQuillon_ScsiDeviceCdvdRomReader_SharedConstructor(): Device "
                      "type 0x%02X instead of 0x%02X",
                      type, kCdDvdDeviceType);
    // The buffer starts zeroed, so bytes the drive does not return read as zero; ModeSense10 runs
    // with DBD set, so the drive is asked to leave out block descriptors.
    std::vector<uint8_t> answer(4096, 0);
    ModeSense10(true, 0x2A, 0, answer.data(), 4096);
    // ModePageOf skips the 8-byte header and any block descriptors the header names, and throws
    // when the page could not fit in the 4096 bytes.
    const uint8_t* page = ModePageOf(answer);
    // Page bytes 12–13 hold a size in KiB; widening to 32 bits before the multiply keeps 0xFFFF ×
    // 1024 from overflowing, and bytes 0x08 0x00 give 2048 × 1024 = 2,097,152 bytes.
    bufferSize_ = static_cast<uint32_t>(GetBe16(page + 12)) * 1024;
    // Bytes 2 and 3 are cached raw, and nothing here decodes their bits.
    readAbilities_ = page[2];
    writeAbilities_ = page[3];
}

CQuillon_ScsiDeviceCdvdRomReader::~CQuillon_ScsiDeviceCdvdRomReader() = default;

void CQuillon_ScsiDeviceCdvdRomReader::StopPlayScan()
{
    // A 12-byte CDB holding only the opcode, with no LUN bits.
    const uint8_t cdb[12] = {kOpStopPlayScan};
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::TestUnitReady()
{
    // The second initializer puts the LUN into byte 1; the rest of the CDB stays zero.
    const uint8_t cdb[6] = {kOpTestUnitReady, LunBits()};
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::FormatUnit(uint8_t formatCode, bool cmpList, bool fmtData, uint16_t value,
                                                  const uint8_t* list, uint32_t length)
{
    uint8_t cdb[6] = {kOpFormatUnit};
    // For example, formatCode 1 with fmtData true, cmpList false and LUN 0 gives 0x11; format
    // codes above 7 lose their high bits.
    cdb[1] = static_cast<uint8_t>((formatCode & 0x07) | (cmpList ? 0x08 : 0) | (fmtData ? 0x10 : 0) | LunBits());
    PutBe16(cdb + 3, value);
    // const_cast only because Execute takes a non-const void*; length is not checked against the
    // list.
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(list), length, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::StartStopUnit(bool immed, bool start, bool loadEject)
{
    uint8_t cdb[6] = {kOpStartStopUnit};
    cdb[1] = static_cast<uint8_t>((immed ? 0x01 : 0) | LunBits());
    // start false with loadEject true gives 0x02, and start true with loadEject false gives 0x01.
    cdb[4] = static_cast<uint8_t>((start ? 0x01 : 0) | (loadEject ? 0x02 : 0));
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadFormatCapacities(uint8_t* buffer, uint16_t allocation)
{
    uint8_t cdb[10] = {kOpReadFormatCapacities};
    // The same allocation goes into CDB bytes 7–8 and to the transport, so the drive is never
    // allowed to return more than the buffer holds.
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadCapacity(uint8_t* buffer, uint32_t length)
{
    // This CDB has no length field, so length reaches only the transport.
    const uint8_t cdb[10] = {kOpReadCapacity, LunBits()};
    Execute(cdb, sizeof(cdb), buffer, length, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::Read10(bool fua, uint32_t lba, uint16_t blocks, uint8_t* buffer,
                                              uint32_t length)
{
    uint8_t cdb[10] = {kOpRead10};
    cdb[1] = static_cast<uint8_t>((fua ? 0x08 : 0) | LunBits());
    // LBA in bytes 2–5 and block count in bytes 7–8; the transfer length is passed separately and
    // is not checked against blocks.
    PutBe32(cdb + 2, lba);
    PutBe16(cdb + 7, blocks);
    Execute(cdb, sizeof(cdb), buffer, length, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::Write10(uint32_t lba, uint16_t blocks, const uint8_t* buffer, uint32_t length)
{
    uint8_t cdb[10] = {kOpWrite10};
    PutBe32(cdb + 2, lba);
    PutBe16(cdb + 7, blocks);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(buffer), length, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::SynchronizeCache(bool immed, uint32_t lba, uint16_t blocks)
{
    uint8_t cdb[10] = {kOpSynchronizeCache};
    // IMMED is bit 1 here, unlike bit 0 in StartStopUnit and CloseTrackSession.
    cdb[1] = immed ? 0x02 : 0x00;
    PutBe32(cdb + 2, lba);
    PutBe16(cdb + 7, blocks);
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadTocPmaAtip(bool msf, uint8_t format, uint8_t track, uint8_t* buffer,
                                                      uint16_t allocation)
{
    uint8_t cdb[10] = {kOpReadTocPmaAtip};
    cdb[1] = static_cast<uint8_t>((msf ? 0x02 : 0) | LunBits());
    // Only the low four bits of format are kept, so 0x12 becomes 0x02.
    cdb[2] = format & 0x0F;
    cdb[6] = track;
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::GetConfiguration(uint8_t rt, uint16_t feature, uint8_t* buffer,
                                                        uint16_t allocation)
{
    uint8_t cdb[10] = {kOpGetConfiguration};
    // rt is masked to its two bits, so rt 5 is sent as 1.
    cdb[1] = static_cast<uint8_t>((rt & 0x03) | LunBits());
    PutBe16(cdb + 2, feature);
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadDiscInformation(uint8_t* buffer, uint16_t allocation)
{
    uint8_t cdb[10] = {kOpReadDiscInformation, LunBits()};
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadTrackInformation(uint8_t addressType, uint32_t address, uint8_t* buffer,
                                                            uint16_t allocation)
{
    uint8_t cdb[10] = {kOpReadTrackInformation};
    // Only bit 0 of addressType is kept, choosing how the 32-bit address in bytes 2–5 is read.
    cdb[1] = static_cast<uint8_t>((addressType & 0x01) | LunBits());
    PutBe32(cdb + 2, address);
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReserveTrack(uint32_t blocks)
{
    uint8_t cdb[10] = {kOpReserveTrack};
    // The 32-bit block count fills bytes 5–8, the last four bytes of the 10-byte CDB.
    PutBe32(cdb + 5, blocks);
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::SendOpcInformation(bool doOpc, const uint8_t* list, uint16_t length)
{
    uint8_t cdb[10] = {kOpSendOpcInformation};
    cdb[1] = doOpc ? 0x01 : 0x00;
    PutBe16(cdb + 7, length);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(list), length, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::ModeSelect10(bool pageFormat, const uint8_t* list, uint16_t length)
{
    uint8_t cdb[10] = {kOpModeSelect10};
    // pageFormat sets bit 4 (0x10) of byte 1, beside the LUN bits.
    cdb[1] = static_cast<uint8_t>((pageFormat ? 0x10 : 0) | LunBits());
    PutBe16(cdb + 7, length);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(list), length, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::ModeSense10(bool dbd, uint8_t page, uint8_t control, uint8_t* buffer,
                                                   uint16_t allocation)
{
    uint8_t cdb[10] = {kOpModeSense10};
    cdb[1] = static_cast<uint8_t>((dbd ? 0x08 : 0) | LunBits());
    // Page code in the low six bits, page control in the top two: page 0x2A with control 1 gives
    // 0x6A, and control values above 3 lose their high bits in the cast.
    cdb[2] = static_cast<uint8_t>((page & 0x3F) | (control << 6));
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::CloseTrackSession(bool immed, uint8_t function, uint8_t track)
{
    uint8_t cdb[10] = {kOpCloseTrackSession};
    cdb[1] = immed ? 0x01 : 0x00;
    // function keeps three bits, and track goes to byte 5.
    cdb[2] = function & 0x07;
    cdb[5] = track;
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadBufferCapacity(uint8_t* buffer, uint16_t allocation)
{
    uint8_t cdb[10] = {kOpReadBufferCapacity};
    PutBe16(cdb + 7, allocation);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::SendCueSheet(const uint8_t* sheet, uint32_t size)
{
    uint8_t cdb[10] = {kOpSendCueSheet};
    // The size fills the 24-bit field at bytes 6–8.
    PutBe24(cdb + 6, size);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(sheet), size, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::Blank(uint8_t type, bool immed, uint32_t address)
{
    uint8_t cdb[12] = {kOpBlank};
    // Blanking type in bits 0–2 and IMMED at 0x10: type 1 with immed gives 0x11.
    cdb[1] = static_cast<uint8_t>((type & 0x07) | (immed ? 0x10 : 0));
    PutBe32(cdb + 2, address);
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::GetPerformance(uint8_t dataType, uint32_t lba, uint16_t maxDescriptors,
                                                      uint8_t type, uint8_t* buffer, uint32_t length)
{
    uint8_t cdb[12] = {kOpGetPerformance};
    // dataType is written raw, unmasked.
    cdb[1] = dataType;
    PutBe32(cdb + 2, lba);
    PutBe16(cdb + 8, maxDescriptors);
    cdb[10] = type;
    Execute(cdb, sizeof(cdb), buffer, length, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadDiscStructure(uint8_t mediaType, uint32_t address, uint8_t layer,
                                                         uint8_t format, uint8_t agid, uint8_t* buffer,
                                                         uint16_t allocation)
{
    uint8_t cdb[12] = {kOpReadDiscStructure};
    // LUN bits are added only when mediaType is 0; mediaType 1 with LUN 1 gives 0x01, mediaType 0
    // with LUN 1 gives 0x20.
    cdb[1] = static_cast<uint8_t>((mediaType & 0x0F) | (mediaType == 0 ? LunBits() : 0));
    PutBe32(cdb + 2, address);
    cdb[6] = layer;
    cdb[7] = format;
    PutBe16(cdb + 8, allocation);
    // The AGID goes into the top two bits of byte 10, so agid 2 gives 0x80.
    cdb[10] = static_cast<uint8_t>((agid & 0x03) << 6);
    Execute(cdb, sizeof(cdb), buffer, allocation, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::SetStreaming(const uint8_t* list, uint16_t length)
{
    uint8_t cdb[12] = {kOpSetStreaming, LunBits()};
    // This command's parameter length sits at bytes 9–10, not 7–8.
    PutBe16(cdb + 9, length);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(list), length, kDirectionOut);
}

void CQuillon_ScsiDeviceCdvdRomReader::SetCdSpeed(uint16_t readKbps, uint16_t writeKbps)
{
    uint8_t cdb[12] = {kOpSetCdSpeed};
    // Read speed in bytes 2–3 and write speed in bytes 4–5.
    PutBe16(cdb + 2, readKbps);
    PutBe16(cdb + 4, writeKbps);
    Execute(cdb, sizeof(cdb), nullptr, 0, 0);
}

void CQuillon_ScsiDeviceCdvdRomReader::ReadCd(uint8_t sectorType, uint32_t lba, uint32_t blocks, uint8_t byte9,
                                              uint8_t subchannel, uint8_t* buffer, uint32_t length)
{
    uint8_t cdb[12] = {kOpReadCd};
    // The sector type moves into bits 2–4, so sectorType 1 gives 0x04.
    cdb[1] = static_cast<uint8_t>((sectorType & 0x07) << 2);
    PutBe32(cdb + 2, lba);
    // Block count is 24 bits at bytes 6–8; byte9 and subchannel are written unchanged.
    PutBe24(cdb + 6, blocks);
    cdb[9] = byte9;
    cdb[10] = subchannel;
    Execute(cdb, sizeof(cdb), buffer, length, kDirectionIn);
}

void CQuillon_ScsiDeviceCdvdRomReader::SendDiscStructure(uint8_t format, const uint8_t* list, uint16_t length)
{
    uint8_t cdb[12] = {kOpSendDiscStructure, LunBits()};
    // Format in byte 7 and the parameter length in bytes 8–9.
    cdb[7] = format;
    PutBe16(cdb + 8, length);
    Execute(cdb, sizeof(cdb), const_cast<uint8_t*>(list), length, kDirectionOut);
}
