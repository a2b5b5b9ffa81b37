// The recorded content of the simulated "used" media: an empty but valid
// ISO 9660 volume (ECMA-119 §8.4 primary descriptor, §9.1 directory records,
// §9.4 path tables), so that the blank probes and outside tools see a volume.
#include "sim/sim_medium.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace QuillonSim {

namespace {

// The five blocks written by WriteEmptyVolume sit at consecutive addresses from kPvdLba:
// descriptor 16, terminator 17, root 18, then the two path tables 19 and 20. The buffer offsets
// there assume this order.
constexpr uint32_t kPvdLba = 16;
constexpr uint32_t kRootLba = 18;
constexpr uint32_t kLPathLba = 19;
constexpr uint32_t kMPathLba = 20;

// Stores v little-endian in bytes 0-3 and big-endian in bytes 4-7, as ECMA-119 both-byte-order
// fields require; 0x12345678 becomes 78 56 34 12 12 34 56 78.
void BothEndian32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
        p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void BothEndian16(uint8_t* p, uint16_t v)
{
    p[0] = p[3] = static_cast<uint8_t>(v);
    p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}

// Fills n bytes with spaces and copies text over the start, without a terminator; longer text is
// cut at n.
void Padded(uint8_t* p, size_t n, const char* text)
{
    std::memset(p, ' ', n);
    std::memcpy(p, text, std::min(n, std::strlen(text)));
}

// A fixed time keeps the medium reproducible: 2007-02-20 12:00:00 UTC.
void DirectoryTime(uint8_t* p)
{
    const uint8_t t[7] = {107, 2, 20, 12, 0, 0, 0};
    std::memcpy(p, t, 7);
}

void VolumeTime(uint8_t* p)
{
    std::memcpy(p, "2007022012000000", 16);
    p[16] = 0;
}

// Writes a 34-byte directory record one block long. Name 0 is the directory itself and 1 its
// parent, which for the root is the root again, so both point at kRootLba.
void RootRecord(uint8_t* p, uint8_t name)
{
    p[0] = 34;
    BothEndian32(p + 2, kRootLba);
    BothEndian32(p + 10, kBlockSize);
    DirectoryTime(p + 18);
    p[25] = 0x02; // directory
    BothEndian16(p + 28, 1);
    p[32] = 1;
    p[33] = name;
}

} // namespace

bool SimMedium::WriteEmptyVolume(uint32_t blocks, const char* label)
{
    std::vector<uint8_t> area(5 * kBlockSize, 0);
    uint8_t* pvd = area.data();
    pvd[0] = 1;
    std::memcpy(pvd + 1, "CD001", 5);
    pvd[6] = 1;
    Padded(pvd + 8, 32, "LINUX");
    Padded(pvd + 40, 32, label);
    BothEndian32(pvd + 80, blocks);
    BothEndian16(pvd + 120, 1);
    BothEndian16(pvd + 124, 1);
    BothEndian16(pvd + 128, kBlockSize);
    // Path table size: one entry of 8 header bytes, a 1-byte name and 1 pad byte.
    BothEndian32(pvd + 132, 10);
    // Only the low byte of each location field is set, which holds because both path table
    // addresses are below 256.
    pvd[140] = kLPathLba; // little-endian location
    pvd[151] = kMPathLba; // big-endian location (bytes 148-151)
    RootRecord(pvd + 156, 0);
    Padded(pvd + 190, 128, "");
    Padded(pvd + 318, 128, "");
    Padded(pvd + 446, 128, "");
    Padded(pvd + 574, 128, "");
    Padded(pvd + 702, 37 * 3, "");
    VolumeTime(pvd + 813);
    VolumeTime(pvd + 830);
    std::memset(pvd + 847, '0', 16);
    std::memset(pvd + 864, '0', 16);
    pvd[881] = 1;

    uint8_t* terminator = area.data() + kBlockSize;
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;

    uint8_t* root = area.data() + 2 * kBlockSize;
    RootRecord(root, 0);
    RootRecord(root + 34, 1);

    uint8_t* lpath = area.data() + 3 * kBlockSize;
    lpath[0] = 1;
    lpath[2] = kRootLba;
    lpath[6] = 1;
    uint8_t* mpath = area.data() + 4 * kBlockSize;
    mpath[0] = 1;
    mpath[5] = kRootLba;
    mpath[7] = 1;
    return WriteBlocks(kPvdLba, 5, area.data());
}

} // namespace QuillonSim
