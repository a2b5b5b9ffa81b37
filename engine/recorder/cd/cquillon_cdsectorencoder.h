// CQuillon_CdSectorEncoder: turns user data into whole 2352-byte CD sectors
// by ECMA-130: sync, header and EDC (the sector clauses), the
// Reed-Solomon product code P and Q parity (Annex A) and the scrambler
// (Annex B). The tables are built once and only read afterwards, so one
// encoder serves every thread.
#pragma once

#include <cstddef>
#include <cstdint>

class CQuillon_CdSectorEncoder {
public:
    enum Mode : int {
        kMode0 = 0,          // header, then zeros
        kMode1 = 1,          // 2048 user bytes at 16, EDC, P and Q parity
        kMode2 = 2,          // formless: 2336 user bytes at 16, header only
        kMode2Form1 = 3,     // subheader at 16, 2048 user bytes at 24, EDC, parity
        kMode2Form2 = 4,     // subheader at 16, 2324 user bytes at 24, EDC
    };
    // Where the user data of a data sector starts.
    static constexpr size_t kMode1UserOffset = 16;
    static constexpr size_t kMode2FormUserOffset = 24;

    // The encoder every caller shares.
    static const CQuillon_CdSectorEncoder& Shared();

    CQuillon_CdSectorEncoder();

    // Completes a 2352-byte sector whose user data is in place: sync, header
    // for the block address, and the mode's EDC and parity. Returns 0, or -1
    // for an unknown mode (the sector is left as it was).
    int EncodeSector(uint8_t* sector, int mode, int32_t lba) const;

    // True when the sector begins with the 12-byte sync field of a data
    // sector (00h, ten FFh, 00h).
    static bool HasSync(const uint8_t* sector);

    // XORs bytes 12-2351 with the scrambler sequence (the same call
    // descrambles).
    void Scramble(uint8_t* sector) const;

    // The CD EDC of a byte range: CRC-32 of polynomial
    // (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), reflected, initial 0.
    uint32_t Edc(const uint8_t* data, size_t size) const;

    // The scrambler sequence for bytes 12-2351.
    const uint8_t* ScramblerTable() const { return scrambler_; }

private:
    void StoreEdc(uint8_t* sector, size_t from, size_t to) const;
    void ComputeParity(uint8_t* sector) const;

    uint32_t edcTable_[256];
    uint8_t scrambler_[2340];
    // Multiplication tables: product of x with the parity coefficients of
    // data symbol i, for the first and the second parity symbol.
    uint8_t pCoefficient_[24][2][256];
    uint8_t qCoefficient_[43][2][256];
};
