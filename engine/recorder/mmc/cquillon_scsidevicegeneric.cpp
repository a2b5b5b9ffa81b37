/*
 * Owns one SPTI transport opened by device name and identifies the device once at construction by
 * sending INQUIRY and parsing its vendor, product and revision texts; every later command goes
 * through Execute to that transport.
 */
#include "mmc/cquillon_scsidevicegeneric.h"

#include "common/cquillon_exception.h"
#include "mmc/mmc_opcodes.h"

#include <new>

CQuillon_ScsiDeviceGeneric::CQuillon_ScsiDeviceGeneric(const char* deviceName)
{
    // Nothrow new turns an allocation failure into the library's own error rather than
    // std::bad_alloc.
    transport_.reset(new (std::nothrow) CQuillon_ScsiTransportSPTI(deviceName));
    if (!transport_)
        QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                      "CQuillon_ScsiDeviceGeneric::CQuillon_ScsiDeviceGeneric(): new CQuillon_ScsiTransportSPTI() failed");
    // The transport must exist before this, since Inquiry calls Lun and Execute, which both
    // dereference it.
    uint8_t answer[96] = {};
    Inquiry(answer, sizeof(answer));
    Quillon_ParseInquiryTexts(answer, sizeof(answer), &texts_);
}

CQuillon_ScsiDeviceGeneric::~CQuillon_ScsiDeviceGeneric() = default;

void CQuillon_ScsiDeviceGeneric::Inquiry(uint8_t* answer, uint32_t length)
{
    // The allocation byte is fixed at 96, and the LUN sits in bits 5–7 of byte 1.
    const uint8_t cdb[6] = {Quillon::kOpInquiry, static_cast<uint8_t>(Lun() << 5), 0, 0, 96, 0};
    Execute(cdb, sizeof(cdb), answer, length, Quillon::kDirectionIn);
}

void CQuillon_ScsiDeviceGeneric::Execute(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                                         int32_t direction)
{
    transport_->ExecuteCDB(cdb, cdbLength, buffer, length, direction);
}
