// The simulated drive's identity and ability commands: INQUIRY, MODE
// SENSE/SELECT(10), GET CONFIGURATION, GET PERFORMANCE, SET STREAMING and
// READ BUFFER CAPACITY (SPC-3 §6.4, MMC-5 §6.6, §6.8, §6.26, §6.39, §7).
#include "sim/sim_drive.h"

#include "mmc/mmc_bytes.h"
#include "mmc/mmc_opcodes.h"

#include <algorithm>
#include <cstring>

namespace QuillonSim {

using namespace Quillon;

namespace {

// Value of page 5's length byte: the bytes that follow its two-byte header. ModeSense reports 2 +
// this as the page size.
constexpr uint32_t kPage05Length = 0x32;

// Fills all n bytes with spaces, then copies text over the start, cutting off anything longer than
// n. INQUIRY identification fields are fixed-width and space-padded.
void PutPadded(uint8_t* p, size_t n, const std::string& text)
{
    std::memset(p, ' ', n);
    std::memcpy(p, text.data(), std::min(n, text.size()));
}

} // namespace

CSimDrive::Outcome CSimDrive::Inquiry(const Request& r)
{
    // 96-byte standard INQUIRY reply. Byte 4, the additional length, is 96 - 5 = 91. Answer clips
    // the reply to the allocation length in CDB byte 4.
    uint8_t a[96] = {};
    a[0] = switches_.deviceType & 0x1F;
    a[1] = 0x80; // removable
    a[2] = 0x05;
    a[3] = 0x02;
    a[4] = 91;
    PutPadded(a + 8, 8, preset_.vendor);
    PutPadded(a + 16, 16, preset_.product);
    PutPadded(a + 32, 4, preset_.revision);
    return Answer(r, a, sizeof(a), r.cdb[4]);
}

// Returns 0 with no speeds listed. Without speed tracking or a SET STREAMING rate, it returns the
// fastest speed. Otherwise it returns the fastest speed not above streamingKbps_, or the slowest
// speed if all are above it. For example, {4000,8000,16000} with 10000 gives 8000, and with 2000
// gives 4000.
uint32_t CSimDrive::CurrentWriteSpeed() const
{
    const std::vector<uint32_t>& speeds = switches_.writeSpeeds;
    if (speeds.empty())
        return 0;
    const uint32_t top = *std::max_element(speeds.begin(), speeds.end());
    if (!preset_.speedTracking || streamingKbps_ == 0)
        return top;
    uint32_t best = *std::min_element(speeds.begin(), speeds.end());
    for (uint32_t s : speeds)
        if (s <= streamingKbps_)
            best = std::max(best, s);
    return best;
}

void CSimDrive::BuildPage05(uint8_t* page, bool defaults) const
{
    // Default values use a fresh parameter set with only the write type taken from the preset.
    // Bytes 6, 7 and 9 onwards stay as the caller zeroed them.
    SimWriteParameters p;
    if (defaults)
        p.writeType = preset_.defaultPacket ? 0 : 1;
    else
        p = page05_;
    page[0] = 0x05;
    page[1] = kPage05Length;
    // Byte 2 packs the write type in bits 0-3, test write in bit 4, LS_V in bit 5 and BUFE in bit
    // 6. ModeSelect unpacks the same bits, so a page read back can be sent unchanged.
    page[2] = static_cast<uint8_t>((p.writeType & 0x0F) | (p.testWrite ? 0x10 : 0) |
                                   (p.lsValid ? 0x20 : 0) | (p.bufe ? 0x40 : 0));
    page[3] = static_cast<uint8_t>((p.trackMode & 0x0F) | (p.multisession << 6));
    page[4] = p.dataBlockType & 0x0F;
    page[5] = p.linkSize;
    page[8] = p.sessionFormat;
}

CSimDrive::Outcome CSimDrive::ModeSense(const Request& r)
{
    const uint8_t code = r.cdb[2] & 0x3F;
    // Only page control 2 (default values) is treated specially; every other value reports the
    // current settings.
    const uint8_t control = r.cdb[2] >> 6;
    // An 8-byte mode parameter header followed by one page of at most 64 bytes. Page 5 takes 52
    // bytes and page 2A takes 32.
    uint8_t a[8 + 64] = {};
    uint8_t* page = a + 8;
    uint32_t pageSize = 0;
    switch (code) {
    case 0x05:
        BuildPage05(page, control == 2);
        pageSize = 2 + kPage05Length;
        break;
    case 0x2A: {
        const std::vector<uint32_t>& speeds = switches_.writeSpeeds;
        const uint32_t maxWrite = speeds.empty() ? 0 : *std::max_element(speeds.begin(), speeds.end());
        page[0] = 0x2A;
        page[1] = 30;
        page[2] = switches_.page2ARead;
        page[3] = switches_.page2AWrite;
        page[4] = switches_.bufCapable ? 0x80 : 0x00;
        // Page 2A holds the maximum read speed at bytes 8-9, the buffer size at 12-13, the current
        // read speed at 14-15, the maximum write speed at 18-19 and the current write speed at
        // 20-21.
        PutBe16(page + 8, switches_.maxReadKbps);
        PutBe16(page + 12, switches_.bufferKb);
        PutBe16(page + 14, switches_.maxReadKbps);
        PutBe16(page + 18, maxWrite);
        PutBe16(page + 20, CurrentWriteSpeed());
        pageSize = 32;
        break;
    }
    case 0x30:
        if (!switches_.page30Present)
            return Check(5, 0x24, 0x00);
        page[0] = 0x30;
        page[1] = 6;
        page[2] = 0x01;
        // Default values report the page as disabled. Otherwise the last value set by MODE SELECT
        // is reported.
        page[3] = control == 2 ? 0x00 : (page30Enabled_ ? 0x01 : 0x00);
        pageSize = 8;
        break;
    case 0x01:
        page[0] = 0x01;
        page[1] = 10;
        pageSize = 12;
        break;
    default:
        return Check(5, 0x24, 0x00);
    }
    // The mode data length counts the 6 header bytes after itself plus the page; for page 5 that
    // is 6 + 52 = 58. The block descriptor length is whatever the switch holds, and the page still
    // starts at byte 8.
    PutBe16(a, 6 + pageSize);
    PutBe16(a + 6, switches_.bogusBlockDescriptorLength);
    return Answer(r, a, 8 + pageSize, GetBe16(r.cdb + 7));
}

// Used by both ModeSelect and Write10, so parameters accepted with no disc loaded are checked
// again at each write. With no medium, nothing is refused. Non-CD media accept only write types
// 0-2 with data block type 8.
bool CSimDrive::WriteTypeRefused(const SimWriteParameters& p, uint8_t* asc) const
{
    *asc = 0x26;
    if (!medium_.Present())
        return false;
    if (p.writeType > 4)
        return true;
    if (!medium_.IsCd() && (p.writeType > 2 || p.dataBlockType != 8))
        return true;
    const bool dashR = medium_.profile == kProfileDvdRSequential || medium_.profile == kProfileDvdRwSequential;
    if (switches_.strictWriteType && dashR && p.writeType == 1)
        return true;
    if (switches_.minimalBlankRefusesDao && medium_.minimallyBlanked && !medium_.IsCd() && p.writeType == 2) {
        *asc = 0x64;
        return true;
    }
    return false;
}

CSimDrive::Outcome CSimDrive::ModeSelect(const Request& r)
{
    // The smaller of the CDB parameter list length and the buffer is used. At least the 8-byte
    // header and the 2-byte page header are needed.
    const uint32_t length = std::min<uint32_t>(GetBe16(r.cdb + 7), r.length);
    if (length < 10 || !r.buffer)
        return Check(5, 0x1A, 0x00); // parameter list length error
    const uint8_t* d = r.buffer;
    // The header's mode data length and block descriptor length must both be zero, so the page
    // always starts at byte 8.
    if (GetBe16(d) != 0 || GetBe16(d + 6) != 0)
        return Check(5, 0x26, 0x00);
    const uint8_t* page = d + 8;
    switch (page[0] & 0x3F) {
    case 0x05: {
        // Page 5 is read up to page[8], the session format, which needs 17 bytes.
        if (length < 8 + 9)
            return Check(5, 0x1A, 0x00);
        SimWriteParameters p;
        p.writeType = page[2] & 0x0F;
        p.testWrite = page[2] & 0x10;
        p.lsValid = page[2] & 0x20;
        p.bufe = page[2] & 0x40;
        p.trackMode = page[3] & 0x0F;
        p.multisession = page[3] >> 6;
        p.dataBlockType = page[4] & 0x0F;
        p.linkSize = page[5];
        p.sessionFormat = page[8];
        uint8_t asc = 0;
        if (WriteTypeRefused(p, &asc))
            return Check(5, asc, 0x00);
        // page05_ is replaced only after the check passes, so a refused select leaves the earlier
        // parameters in force.
        page05_ = p;
        page05Set_ = true;
        return Outcome{};
    }
    case 0x30:
        if (!switches_.page30Present)
            return Check(5, 0x24, 0x00);
        // A list shorter than 12 bytes is accepted, but the setting is left unchanged.
        if (length >= 8 + 4)
            page30Enabled_ = page[3] & 0x01;
        return Outcome{};
    case 0x01:
        return Outcome{};
    default:
        return Check(5, 0x26, 0x00);
    }
}

CSimDrive::Outcome CSimDrive::GetConfiguration(const Request& r)
{
    if (!switches_.getConfigurationSupported)
        return Check(5, 0x20, 0x00);
    const uint16_t feature = GetBe16(r.cdb + 2);
    uint8_t a[8 + 16] = {};
    // Header bytes 6-7 carry the current profile. The reply holds at most one feature descriptor,
    // the one whose code is in CDB bytes 2-3.
    PutBe16(a + 6, medium_.profile);
    uint8_t* f = a + 8;
    bool present = true;
    switch (feature) {
    case 0x0000: // profile list: the current profile only
        f[3] = 4;
        PutBe16(f + 4, medium_.profile);
        f[6] = medium_.Present() ? 1 : 0;
        break;
    case 0x001F: // DVD read
        f[3] = 4;
        f[6] = 0x01; // DualR
        break;
    case 0x002A: case 0x002B: case 0x003B: // DVD+RW, DVD+R, DVD+R DL: Write bit
        f[3] = 4;
        f[4] = 0x01;
        break;
    case 0x003A: // DVD+RW DL: readable only
        f[3] = 4;
        break;
    case 0x002F: // DVD-R/-RW write: BUF, test write, DVD-RW, DVD-R DL
        f[3] = 4;
        f[4] = 0x40 | 0x04 | 0x02 | 0x08;
        break;
    case 0x0040: case 0x0041:
        present = preset_.blurayFeatures;
        f[3] = 4;
        break;
    default:
        present = false;
        break;
    }
    // The switch can hide any feature except feature 0, the profile list.
    for (uint16_t absent : switches_.absentFeatures)
        if (absent == feature && feature != 0)
            present = false;
    if (!present) {
        // When the feature is absent, only the 8-byte header is sent, with a data length of 4.
        PutBe32(a, 4);
        return Answer(r, a, 8, GetBe16(r.cdb + 7));
    }
    PutBe16(f, feature);
    f[2] |= 0x01; // current
    // The data length counts from byte 4. For example, feature 2Fh with f[3] = 4 gives 4 + 4 + 4 =
    // 12, and 16 bytes are sent.
    PutBe32(a, 4 + 4 + f[3]);
    return Answer(r, a, 8 + 4 + f[3], GetBe16(r.cdb + 7));
}

CSimDrive::Outcome CSimDrive::GetPerformance(const Request& r)
{
    const uint8_t dataType = r.cdb[1];
    const uint16_t maxDescriptors = std::min<uint16_t>(GetBe16(r.cdb + 8), 50);
    const uint8_t type = r.cdb[10];
    // The last block of the disc, or 0 when the capacity is 0.
    const uint32_t endLba = medium_.capacity ? medium_.capacity - 1 : 0;
    const std::vector<uint32_t>& speeds = switches_.writeSpeeds;
    const uint32_t maxWrite = speeds.empty() ? 0 : *std::max_element(speeds.begin(), speeds.end());
    std::vector<uint8_t> a(8);
    if (type == 0) {
        if (maxDescriptors >= 1) {
            uint8_t d[16] = {};
            // Type 0 returns one descriptor with the same start and end performance. Bit 2 of CDB
            // byte 1 picks the maximum write speed, otherwise the maximum read speed.
            const uint32_t perf = (dataType & 0x04) ? maxWrite : switches_.maxReadKbps;
            PutBe32(d + 4, perf);
            PutBe32(d + 8, endLba);
            PutBe32(d + 12, perf);
            a.insert(a.end(), d, d + 16);
        }
    } else if (type == 3) {
        std::vector<uint32_t> sorted(speeds);
        // Sorting through reverse iterators gives descending order, so the fastest write speed
        // comes first.
        std::sort(sorted.rbegin(), sorted.rend());
        for (size_t i = 0; i < sorted.size() && i < maxDescriptors; ++i) {
            uint8_t d[16] = {};
            PutBe32(d + 4, endLba);
            PutBe32(d + 8, switches_.maxReadKbps);
            PutBe32(d + 12, sorted[i]);
            a.insert(a.end(), d, d + 16);
        }
    } else {
        return Check(5, 0x24, 0x00);
    }
    // The length field excludes its own 4 bytes. For example, two descriptors give 8 + 32 - 4 =
    // 36.
    PutBe32(a.data(), static_cast<uint32_t>(a.size() - 4));
    return Answer(r, a.data(), static_cast<uint32_t>(a.size()), r.length);
}

CSimDrive::Outcome CSimDrive::SetStreaming(const Request& r)
{
    // The 28 bytes needed reach the end of the write time field.
    const uint32_t length = std::min<uint32_t>(GetBe16(r.cdb + 9), r.length);
    if (length < 28 || !r.buffer)
        return Check(5, 0x1A, 0x00);
    const uint32_t size = GetBe32(r.buffer + 20);
    const uint32_t time = GetBe32(r.buffer + 24);
    if (time == 0)
        return Check(5, 0x26, 0x00);
    // Write size (bytes 20-23) times 1000, divided by write time (bytes 24-27). For example, 11080
    // over 1000 gives 11080. The 64-bit product keeps large sizes from wrapping. The result steers
    // CurrentWriteSpeed.
    streamingKbps_ = static_cast<uint32_t>(static_cast<uint64_t>(size) * 1000 / time);
    streamingEndLba_ = GetBe32(r.buffer + 8);
    return Outcome{};
}

CSimDrive::Outcome CSimDrive::ReadBufferCapacity(const Request& r)
{
    uint8_t a[12] = {};
    const uint32_t total = switches_.bufferKb * 1024;
    const size_t used = CachedBytes();
    PutBe16(a, 10);
    PutBe32(a + 4, total);
    // Available space is the buffer size minus the cached bytes, and never less than 0.
    PutBe32(a + 8, used >= total ? 0 : static_cast<uint32_t>(total - used));
    return Answer(r, a, sizeof(a), GetBe16(r.cdb + 7));
}

} // namespace QuillonSim
