// Straightforward formulations of the ECMA-130 codes, written from the
// standard's definitions (bit by bit, no tables) to check the encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cdref {

// The EDC generator polynomial as the product the standard gives it in,
// without the x^32 term.
uint32_t EdcPolynomial();
// The EDC of a byte range: bits enter least significant first, the register
// is the reflected form.
uint32_t Edc(const uint8_t* data, size_t size);
// CRC-16 (x^16 + x^12 + x^5 + 1, initial 0), bit by bit.
uint16_t Crc16(const uint8_t* data, size_t size);
// Empty when every P and Q vector of the sector has zero syndromes; else a
// description of the first that does not.
std::string ParityFault(const uint8_t* sector);
// The scrambler sequence from the recurrence of x^15 + x + 1.
void Scrambler(uint8_t out[2340]);
// Reads the 12 Q bytes back from 96 P-W symbols.
void UnpackQ(const uint8_t* symbols, uint8_t q[12]);

} // namespace cdref
