// IDevice: a self-contained description of one optical drive and the disc in
// it, as the burner manager lists it. It holds no handle to the drive.
#pragma once

#include <cstdint>

namespace AVBased {

// Disc types (GetDiscType).
enum DiscType : uint8_t {
    kDiscOther = 0, // CD and other media
    kDiscNone = 1,
    kDiscDvdRom = 2,
    kDiscDvdRam = 3,
    kDiscDvdR = 4,
    kDiscDvdRw = 5,
    kDiscDvdRDl = 6,
    kDiscDvdPlusR = 7,
    kDiscDvdPlusRw = 8,
    kDiscDvdPlusRDl = 9,
};

class IDevice {
public:
    // A new independent copy that the caller releases; null when it cannot be made.
    virtual IDevice* Clone() = 0;                                    // slot 0
    // The drive path followed by the vendor and product texts.
    virtual const char* GetName() = 0;                               // slot 1
    // The drive path (a device node, or a simulated drive's folder).
    virtual const char* GetPath() = 0;                               // slot 2
    // One-bit flags of the disc kinds the drive handles; count may be null.
    virtual const uint32_t* GetSupportedDiscTypes(int32_t* count) = 0; // slot 3
    virtual uint8_t GetDiscType() = 0;                               // slot 4
    virtual uint8_t IsDiscBlank() = 0;                               // slot 5
    // Free plus used size in bytes.
    virtual double GetDiscCapacity() = 0;                            // slot 6
    // Speed codes 1..10 (1.0x .. 16.0x DVD speed).
    virtual const uint32_t* GetWriteSpeeds(int32_t* count) = 0;      // slot 7
    // 1 disc at once, 2 track at once, 3 session at once.
    virtual const uint32_t* GetRecordModes(int32_t* count) = 0;      // slot 8
    // 1 full erase, 2 quick erase.
    virtual const uint32_t* GetEraseModes(int32_t* count) = 0;       // slot 9
    // Opens the drive by its path and opens the tray; true on success.
    virtual bool Eject() = 0;                                        // slot 10
    virtual void Release() = 0;                                      // slot 11

protected:
    ~IDevice() = default;
};

} // namespace AVBased
