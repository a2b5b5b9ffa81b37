// CQuillon_ScsiDeviceGeneric: one SCSI device over its own transport, with
// the INQUIRY identification texts (SPC-3 §6.4).
#pragma once

#include "common/quillon_replies.h"
#include "transport/cquillon_scsitransportspti.h"

#include <cstdint>
#include <memory>

class CQuillon_ScsiDeviceGeneric {
public:
    // Opens the transport and reads the identification; throws what the
    // transport throws, or number 4 when it cannot be allocated.
    explicit CQuillon_ScsiDeviceGeneric(const char* deviceName);
    virtual ~CQuillon_ScsiDeviceGeneric();
    CQuillon_ScsiDeviceGeneric(const CQuillon_ScsiDeviceGeneric&) = delete;
    CQuillon_ScsiDeviceGeneric& operator=(const CQuillon_ScsiDeviceGeneric&) = delete;

    const char* Vendor() const { return texts_.vendor; }
    const char* Product() const { return texts_.product; }
    const char* Revision() const { return texts_.revision; }
    CQuillon_ScsiTransportSPTI& Transport() { return *transport_; }
    uint8_t Lun() const { return transport_->LogicalUnit(); }

    // INQUIRY with allocation length 96.
    void Inquiry(uint8_t* answer, uint32_t length);
    // Hands one CDB to the transport.
    void Execute(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length, int32_t direction);

private:
    std::unique_ptr<CQuillon_ScsiTransportSPTI> transport_;
    QuillonInquiryTexts texts_{};
};
