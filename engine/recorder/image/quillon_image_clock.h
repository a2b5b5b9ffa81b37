// The time and random numbers images are made with (see Quillon_SetImageClock).
#pragma once

#include "quillon_image.h"

#include <cstdint>
#include <ctime>

QuillonImageTime Quillon_ImageNow();

// The C runtime's rand() as the original platform defined it, private to
// each image so that nothing else in the process disturbs the sequence.
class CQuillon_Random {
public:
    explicit CQuillon_Random(uint32_t seed) : state_(seed) {}
    int32_t Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// The 7-byte ISO 9660 date: years since 1900 (mod 256), month, day, hour,
// minute, second, offset from GMT in signed 15-minute units.
void Quillon_IsoDateFromTime(const QuillonImageTime& time, uint8_t date[7]);
// A file time (seconds since the epoch) in local time, as the 7-byte date.
void Quillon_IsoDateFromFileTime(time_t seconds, uint8_t date[7]);
