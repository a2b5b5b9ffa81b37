// What a CD recorder checks in the raw blocks a host hands it: data sectors
// (sync, header, mode, EDC, ECC, scrambling), the Q subchannel (CRC and
// position) and the CD-Text packs carried in R-W of the lead-in.
#pragma once

#include <cstdint>
#include <string>

namespace QuillonSim {

constexpr uint32_t kCdSectorSize = 2352;
constexpr uint32_t kCdSubchannelSize = 96;
constexpr uint32_t kCdPqSize = 16;
constexpr uint32_t kCdTextPackSize = 18;

// Block address from binary minute, second and frame (00:00:00 is -150;
// 90 minutes and above count back from the lead-in's 100 minutes).
int32_t CdMsfToLba(uint32_t minute, uint32_t second, uint32_t frame);
// The same from the BCD bytes of a header or a Q frame; false when a digit
// is no decimal digit.
bool CdBcdMsfToLba(const uint8_t msf[3], int32_t* lba);
uint8_t CdFromBcd(uint8_t bcd);

// Checks a data sector as written at lba and leaves its descrambled form in
// out. scrambled: the host scrambled it (raw writing). Empty on success,
// else what is wrong. *mode gets the mode byte.
std::string CheckDataSector(const uint8_t* sector, int32_t lba, bool scrambled, uint8_t* out, uint8_t* mode);

// Completes a sector from host user data as a drive does: mode 1 (2048
// bytes), mode 2 (2336 bytes: subheader and the rest; the form comes from
// the subheader) or audio (2352 bytes as they are).
void EncodeHostSector(const uint8_t* user, uint32_t size, uint8_t mode, int32_t lba, uint8_t* sector);

// The 12 Q bytes of the 16 PQ bytes or of the 96 P-W symbols after a
// sector; *p gets the P flag.
void ExtractQ(const uint8_t* subchannel, bool rawPw, uint8_t q[12], bool* p);
bool QCrcGood(const uint8_t q[12]);

// The four 18-byte packs held by the R-W bits of 96 P-W symbols.
void ExtractCdTextPacks(const uint8_t* symbols, uint8_t packs[4][kCdTextPackSize]);
bool CdTextPackCrcGood(const uint8_t* pack);

} // namespace QuillonSim
