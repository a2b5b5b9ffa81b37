// CMsvcRandom: the Microsoft C runtime's rand() generator, reproduced
// exactly, because "settings.dat" was scrambled with it:
// state = state * 214013 + 2531011 (mod 2^32), result = bits 16 to 30.
// Seed 529 gives 1766, 24762, 1433, 17946, ...
#pragma once

#include <cstdint>

class CMsvcRandom {
public:
    explicit CMsvcRandom(uint32_t seed) : state_(seed) {}

    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};
