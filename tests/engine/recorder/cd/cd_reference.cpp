/*
 * Bit-by-bit models of the CD codes, used by the tests to check the encoder's table-driven output.
 * GfMul and GfPow do the GF(2^8) arithmetic that ParityFault needs to compute P and Q syndromes
 * over a sector's 16-bit words. Edc and Crc16 are shift-register CRCs with initial value 0 and no
 * final inversion; callers that need an inverted CRC apply ~ themselves. Scrambler rebuilds the
 * 2340-byte sequence from its recurrence, and UnpackQ pulls the Q channel out of P-W symbols.
 */
#include "cd_reference.h"

#include <cstdio>

namespace cdref {

namespace {

// Shift-and-add multiply, most significant bit of b first: each step doubles the product and
// reduces it by 0x11D once bit 8 appears, then adds a if the current bit of b is set.
uint8_t GfMul(uint8_t a, uint8_t b)
{
    uint16_t product = 0;
    for (int bit = 7; bit >= 0; --bit) {
        product = static_cast<uint16_t>(product << 1);
        if (product & 0x100)
            product ^= 0x11D;
        if ((b >> bit) & 1)
            product ^= a;
    }
    return static_cast<uint8_t>(product);
}

// Alpha to the power n, built by n doublings; n = 0 gives 1.
uint8_t GfPow(int n)
{
    uint8_t x = 1;
    for (int i = 0; i < n; ++i)
        x = GfMul(x, 2);
    return x;
}

// Moves bit i to bit 31 - i, so the polynomial can drive a right-shifting register.
uint32_t Reverse32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

} // namespace

// Carry-less product of the two 17-bit factors: each set bit i of a XORs b shifted left by i; the
// test expects 0x8001801B.
uint32_t EdcPolynomial()
{
    const uint64_t a = (1ull << 16) | (1ull << 15) | (1ull << 2) | 1;
    const uint64_t b = (1ull << 16) | (1ull << 2) | (1ull << 1) | 1;
    uint64_t product = 0;
    for (int i = 0; i < 17; ++i)
        if ((a >> i) & 1)
            product ^= b << i;
    return static_cast<uint32_t>(product); // drops x^32
}

// Reflected CRC: each byte's bits enter least significant first, and the register's low bit
// decides whether the reflected polynomial is XORed in after the shift.
uint32_t Edc(const uint8_t* data, size_t size)
{
    const uint32_t reflected = Reverse32(EdcPolynomial());
    uint32_t reg = 0;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            const uint32_t in = ((data[i] >> bit) ^ reg) & 1;
            reg >>= 1;
            if (in)
                reg ^= reflected;
        }
    return reg;
}

// MSB-first CRC with polynomial 0x1021: the incoming bit is compared with register bit 15 before
// the shift.
uint16_t Crc16(const uint8_t* data, size_t size)
{
    uint16_t reg = 0;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = (((data[i] >> bit) & 1) ^ (reg >> 15)) != 0;
            reg = static_cast<uint16_t>(reg << 1);
            if (in)
                reg ^= 0x1021;
        }
    return reg;
}

// Returns an empty string for a zero-syndrome sector, else the first failing vector; plane 0 is
// the even byte of each 16-bit word and plane 1 the odd byte.
std::string ParityFault(const uint8_t* sector)
{
    // Words are counted from the header, so word 1169, the last Q parity word, ends at byte 2351,
    // the sector's final byte.
    const uint8_t* words = sector + 12;
    char text[128];
    for (int plane = 0; plane < 2; ++plane) {
        for (int np = 0; np < 43; ++np) {
            uint8_t s0 = 0, s1 = 0;
            for (int mp = 0; mp < 26; ++mp) {
                // P vector np takes word np from each of the 26 rows of 43 words; the last two
                // rows are the P parity.
                const uint8_t v = words[2 * (43 * mp + np) + plane];
                s0 ^= v;
                s1 ^= GfMul(GfPow(25 - mp), v);
            }
            if (s0 || s1) {
                snprintf(text, sizeof(text), "P vector %d plane %d: syndromes %02X %02X", np, plane, s0, s1);
                return text;
            }
        }
        for (int nq = 0; nq < 26; ++nq) {
            uint8_t s0 = 0, s1 = 0;
            for (int mq = 0; mq < 45; ++mq) {
                // Q diagonal nq steps 44 words at a time, modulo 1118; for example nq = 1, mq = 0
                // gives word 43. The two Q parity words for diagonal nq sit at 1118 + nq and 1144
                // + nq.
                const int w = mq < 43 ? (44 * mq + 43 * nq) % 1118 : (mq == 43 ? 1118 + nq : 1144 + nq);
                const uint8_t v = words[2 * w + plane];
                s0 ^= v;
                s1 ^= GfMul(GfPow(44 - mq), v);
            }
            if (s0 || s1) {
                snprintf(text, sizeof(text), "Q vector %d plane %d: syndromes %02X %02X", nq, plane, s0, s1);
                return text;
            }
        }
    }
    return std::string();
}

void Scrambler(uint8_t out[2340])
{
    // Static storage keeps the 18720-entry bit buffer off the stack; it is rebuilt in full on
    // every call.
    static uint8_t bits[2340 * 8];
    // The register starts as a 1 followed by fourteen 0s.
    bits[0] = 1;
    for (int n = 1; n < 15; ++n)
        bits[n] = 0;
    for (int n = 15; n < 2340 * 8; ++n)
        bits[n] = bits[n - 15] ^ bits[n - 14];
    // Packs eight sequence bits per byte, with the earliest bit as the least significant.
    for (int i = 0; i < 2340; ++i) {
        out[i] = 0;
        for (int bit = 0; bit < 8; ++bit)
            out[i] = static_cast<uint8_t>(out[i] | (bits[8 * i + bit] << bit));
    }
}

// Q is bit 6 (0x40) of each symbol. Eight consecutive symbols make one byte, and the first symbol
// supplies the most significant bit.
void UnpackQ(const uint8_t* symbols, uint8_t q[12])
{
    for (int k = 0; k < 12; ++k) {
        q[k] = 0;
        for (int i = 0; i < 8; ++i)
            q[k] = static_cast<uint8_t>((q[k] << 1) | ((symbols[8 * k + i] >> 6) & 1));
    }
}

} // namespace cdref
