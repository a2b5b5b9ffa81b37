// Medium families and drive models the writers decide by.
#pragma once

#include "drive/drive_models.h"
#include "quillon_drive.h"

#include <cstdint>

namespace QuillonWrite {

inline bool IsCdFamily(uint32_t c) { return c < QUILLON_MEDIUM_DVD_ROM; }
inline bool IsOverwritable(uint32_t c)
{
    return c == QUILLON_MEDIUM_DVD_RAM || c == QUILLON_MEDIUM_DVD_PLUS_RW || c == QUILLON_MEDIUM_BD_RE;
}
inline bool IsDvdRw(uint32_t c) { return c == QUILLON_MEDIUM_DVD_RW_RO || c == QUILLON_MEDIUM_DVD_RW_SEQ; }
// Written by reservation (disc at once) unless appending.
inline bool IsDashFamily(uint32_t c)
{
    return c == QUILLON_MEDIUM_DVD_ROM || c == QUILLON_MEDIUM_DVD_R || c == QUILLON_MEDIUM_DVD_R_DL || IsDvdRw(c);
}
inline bool IsPlusFamily(uint32_t c)
{
    return c == QUILLON_MEDIUM_DVD_PLUS_RW || c == QUILLON_MEDIUM_DVD_PLUS_R || c == QUILLON_MEDIUM_DVD_PLUS_R_DL ||
           c == QUILLON_MEDIUM_BD_R || c == QUILLON_MEDIUM_BD_RE;
}

// PHILIPS "DVD8701" and HP "DVD Writer 640v" always write in append mode.
inline bool ModelAlwaysAppends(const Quillon::DriveIdentity& d)
{
    return Quillon::IsModel(d, "PHILIPS", "DVD8701") || Quillon::IsModel(d, "HP", "DVD Writer 640v");
}
// SAMSUNG "CD-R/RW SW-240B": STOP PLAY/SCAN before reading track 1 for kind 3.
inline bool ModelStopsBeforeTrackOne(const Quillon::DriveIdentity& d)
{
    return Quillon::IsModel(d, "SAMSUNG", "CD-R/RW SW-240B");
}

} // namespace QuillonWrite
