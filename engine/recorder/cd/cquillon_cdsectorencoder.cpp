#include "cd/cquillon_cdsectorencoder.h"

#include "cd/quillon_cd_address.h"

#include <cstring>

namespace {

constexpr uint32_t kEdcPolynomialReflected = 0xD8018001; // 8001801Bh bit-reversed

// GF(2^8) with the field polynomial x^8 + x^4 + x^3 + x^2 + 1, primitive
// element alpha = x (ECMA-130 Annex A).
struct GaloisField {
    uint8_t exp[512];
    int log[256];
    GaloisField()
    {
        uint32_t x = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = static_cast<uint8_t>(x);
            log[x] = i;
            x <<= 1;
            if (x & 0x100)
                x ^= 0x11D;
        }
        exp[510] = exp[511] = exp[0];
        log[0] = -1;
    }
    uint8_t Mul(uint8_t a, uint8_t b) const
    {
        return (a && b) ? exp[log[a] + log[b]] : 0;
    }
    uint8_t Div(uint8_t a, uint8_t b) const // b != 0
    {
        return a ? exp[log[a] + 255 - log[b]] : 0;
    }
    uint8_t Power(int n) const { return exp[n % 255]; }
};

// A vector of n symbols (n - 2 data symbols, then parity P0, P1) satisfies
// sum(v_i) = 0 and sum(alpha^(n-1-i) v_i) = 0. Solving for the parity:
// P0 = sum(d_i c_i) with c_i = (1 + alpha^(n-1-i)) / (1 + alpha), and
// P1 = sum(d_i (1 + c_i)).
template <int Data>
void FillCoefficients(const GaloisField& gf, uint8_t (&table)[Data][2][256])
{
    const int n = Data + 2;
    const uint8_t onePlusAlpha = static_cast<uint8_t>(1 ^ gf.Power(1));
    for (int i = 0; i < Data; ++i) {
        const uint8_t c0 = gf.Div(static_cast<uint8_t>(1 ^ gf.Power(n - 1 - i)), onePlusAlpha);
        const uint8_t c1 = static_cast<uint8_t>(1 ^ c0);
        for (int x = 0; x < 256; ++x) {
            table[i][0][x] = gf.Mul(static_cast<uint8_t>(x), c0);
            table[i][1][x] = gf.Mul(static_cast<uint8_t>(x), c1);
        }
    }
}

} // namespace

const CQuillon_CdSectorEncoder& CQuillon_CdSectorEncoder::Shared()
{
    static const CQuillon_CdSectorEncoder encoder;
    return encoder;
}

CQuillon_CdSectorEncoder::CQuillon_CdSectorEncoder()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t edc = i;
        for (int bit = 0; bit < 8; ++bit)
            edc = (edc >> 1) ^ ((edc & 1) ? kEdcPolynomialReflected : 0);
        edcTable_[i] = edc;
    }

    // Annex B: x^15 + x + 1, register preset to 1, the low bit leaves first
    // and becomes the least significant bit of each byte.
    uint32_t shift = 1;
    for (uint8_t& out : scrambler_) {
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            byte = static_cast<uint8_t>(byte | ((shift & 1) << bit));
            const uint32_t feedback = (shift ^ (shift >> 1)) & 1;
            shift = (shift >> 1) | (feedback << 14);
        }
        out = byte;
    }

    const GaloisField gf;
    FillCoefficients(gf, pCoefficient_);
    FillCoefficients(gf, qCoefficient_);
}

uint32_t CQuillon_CdSectorEncoder::Edc(const uint8_t* data, size_t size) const
{
    uint32_t edc = 0;
    for (size_t i = 0; i < size; ++i)
        edc = edcTable_[(edc ^ data[i]) & 0xFF] ^ (edc >> 8);
    return edc;
}

void CQuillon_CdSectorEncoder::StoreEdc(uint8_t* sector, size_t from, size_t to) const
{
    const uint32_t edc = Edc(sector + from, to - from);
    for (int i = 0; i < 4; ++i)
        sector[to + i] = static_cast<uint8_t>(edc >> (8 * i)); // low byte first
}

// Annex A. Bytes 12-2247 are 1118 16-bit words S(n) (byte 12 + 2n and the
// one after it, each byte plane coded on its own). P: 43 vectors of 24
// words S(43 Mp + Np), parity words at 1032 + Np and 1075 + Np (bytes
// 2076-2247). Q: 26 vectors of 43 words S((44 Mq + 43 Nq) mod 1118) over the
// data and the P parity, parity words at 1118 + Nq and 1144 + Nq (bytes
// 2248-2351).
void CQuillon_CdSectorEncoder::ComputeParity(uint8_t* sector) const
{
    uint8_t* words = sector + 12;
    for (int plane = 0; plane < 2; ++plane) {
        for (int np = 0; np < 43; ++np) {
            uint8_t p0 = 0, p1 = 0;
            for (int mp = 0; mp < 24; ++mp) {
                const uint8_t d = words[2 * (43 * mp + np) + plane];
                p0 ^= pCoefficient_[mp][0][d];
                p1 ^= pCoefficient_[mp][1][d];
            }
            words[2 * (1032 + np) + plane] = p0;
            words[2 * (1075 + np) + plane] = p1;
        }
        for (int nq = 0; nq < 26; ++nq) {
            uint8_t q0 = 0, q1 = 0;
            for (int mq = 0; mq < 43; ++mq) {
                const uint8_t d = words[2 * ((44 * mq + 43 * nq) % 1118) + plane];
                q0 ^= qCoefficient_[mq][0][d];
                q1 ^= qCoefficient_[mq][1][d];
            }
            words[2 * (1118 + nq) + plane] = q0;
            words[2 * (1144 + nq) + plane] = q1;
        }
    }
}

bool CQuillon_CdSectorEncoder::HasSync(const uint8_t* sector)
{
    static const uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    return memcmp(sector, kSync, sizeof(kSync)) == 0;
}

int CQuillon_CdSectorEncoder::EncodeSector(uint8_t* sector, int mode, int32_t lba) const
{
    if (mode < kMode0 || mode > kMode2Form2)
        return -1;

    // The sync field.
    sector[0] = 0x00;
    memset(sector + 1, 0xFF, 10);
    sector[11] = 0x00;
    uint8_t header[4];
    Quillon_LbaToMsf(lba, header);
    header[3] = static_cast<uint8_t>(mode >= kMode2 ? 2 : mode);

    switch (mode) {
    case kMode0:
        memset(sector + 12, 0, kQuillonCdSectorSize - 12);
        break;
    case kMode1:
        memcpy(sector + 12, header, 4);
        StoreEdc(sector, 0, 2064);
        memset(sector + 2068, 0, 8);
        ComputeParity(sector);
        break;
    case kMode2:
        break;
    case kMode2Form1:
        // The header is not protected in form 1: parity is taken with it
        // zero, so that a sector keeps its parity when it moves.
        memset(sector + 12, 0, 4);
        StoreEdc(sector, 16, 2072);
        ComputeParity(sector);
        break;
    case kMode2Form2:
        StoreEdc(sector, 16, 2348);
        break;
    }
    memcpy(sector + 12, header, 4);
    return 0;
}

void CQuillon_CdSectorEncoder::Scramble(uint8_t* sector) const
{
    for (size_t i = 0; i < sizeof(scrambler_); ++i)
        sector[12 + i] ^= scrambler_[i];
}
