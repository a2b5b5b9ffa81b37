// Questions put to one drive description: which disc it holds, and which
// erase mode, record mode and write speed to burn with.
#pragma once

#include "base_exception.h"
#include "idevice.h"

#include <algorithm>
#include <cstdint>

namespace disc_burn_detail {
constexpr const char* kSource = "disc_burn_utility";

inline void CheckDevice(AVBased::IDevice* device)
{
    if (!device)
        KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
}

template <typename Get>
inline bool ListHas(Get get, uint32_t value)
{
    int32_t count = 0;
    const uint32_t* values = get(&count);
    return values && count > 0 && std::find(values, values + count, value) != values + count;
}
} // namespace disc_burn_detail

// Whether the drive writes (rewritable) or reads the disc it holds: the disc
// type's flag among the drive's supported-type flags.
inline bool GetDeviceRWProperties(AVBased::IDevice* device, bool lowerFlag)
{
    disc_burn_detail::CheckDevice(device);
    int32_t count = 0;
    const uint32_t* types = device->GetSupportedDiscTypes(&count);
    if (!types || count <= 0)
        KALVO_THROW(KALVO_ERR_STD_EXCEPTION, "Invalid Device,can not get RW properties.",
                    disc_burn_detail::kSource);
    uint32_t flags = 0;
    for (int32_t i = 0; i < count; ++i)
        flags += types[i];
    const int type = device->GetDiscType();
    if (type < 2 || type > 9)
        return false;
    const uint32_t flag = lowerFlag ? (1u << (type - 2)) : (0x400u << (type - 2));
    return (flags & flag) != 0;
}

inline bool IsEraseModeSupported(AVBased::IDevice* device, uint32_t mode)
{
    disc_burn_detail::CheckDevice(device);
    return disc_burn_detail::ListHas([device](int32_t* n) { return device->GetEraseModes(n); }, mode);
}

inline bool IsRecordModeSupported(AVBased::IDevice* device, uint32_t mode)
{
    disc_burn_detail::CheckDevice(device);
    return disc_burn_detail::ListHas([device](int32_t* n) { return device->GetRecordModes(n); }, mode);
}

inline bool IsWriteSpeedSupported(AVBased::IDevice* device, uint32_t speed)
{
    disc_burn_detail::CheckDevice(device);
    return disc_burn_detail::ListHas([device](int32_t* n) { return device->GetWriteSpeeds(n); }, speed);
}

// The first of the preferred values that the list holds, else 0; an empty
// list throws with the given message.
template <typename Get>
inline int32_t PickPreferred(AVBased::IDevice* device, Get get, std::initializer_list<uint32_t> preferred,
                             const char* emptyMessage)
{
    disc_burn_detail::CheckDevice(device);
    int32_t count = 0;
    const uint32_t* values = get(&count);
    if (!values || count <= 0)
        KALVO_THROW(KALVO_ERR_STD_EXCEPTION, emptyMessage, disc_burn_detail::kSource);
    for (uint32_t p : preferred)
        if (std::find(values, values + count, p) != values + count)
            return static_cast<int32_t>(p);
    return 0;
}

// Quick erase when offered, else full erase.
inline int32_t GetDeviceEraseMode(AVBased::IDevice* device)
{
    return PickPreferred(device, [device](int32_t* n) { return device->GetEraseModes(n); }, {2, 1},
                         "Invalid device,can not get erase mode.");
}

// Disc at once when offered, else track at once, else session at once.
inline int32_t GetDeviceRecordMode(AVBased::IDevice* device)
{
    return PickPreferred(device, [device](int32_t* n) { return device->GetRecordModes(n); }, {1, 2, 3},
                         "Invalid device,can not get disc record info.");
}

// The next-to-last speed of the drive's list (the only one when it has one):
// fast, but below the drive's top speed.
inline int32_t GetDeviceWriteSpeed(AVBased::IDevice* device)
{
    disc_burn_detail::CheckDevice(device);
    int32_t count = 0;
    const uint32_t* speeds = device->GetWriteSpeeds(&count);
    if (!speeds || count <= 0)
        KALVO_THROW(KALVO_ERR_STD_EXCEPTION, "Invalid device,can not get disc speed info.",
                    disc_burn_detail::kSource);
    return static_cast<int32_t>(speeds[count == 1 ? 0 : count - 2]);
}

// The erase mode for a burn: none for a disc the drive cannot erase (a
// write-once disc is only ever burnt blank), else the drive's choice.
inline int32_t GetBurnEraseMode(AVBased::IDevice* device)
{
    return IsEraseModeSupported(device, 1) || IsEraseModeSupported(device, 2) ? GetDeviceEraseMode(device) : 0;
}
