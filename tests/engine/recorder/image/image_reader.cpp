/*
 * Reads a written test image back from a string so tests can check its layout without mounting it.
 * IsoEntries walks the ISO 9660 tree from the root record in the primary volume descriptor.
 * UdfFiles goes from the UDF anchor at sector 256 to the partition descriptor, then recurses
 * through file entries and their file identifiers. BadTags scans every 2048-byte sector for
 * descriptor tags and recomputes their checksum and CRC. Every read indexes the string directly,
 * so the image must contain each sector these walks reach.
 */
#include "image_reader.h"

#include "image/ecma167_descriptors.h"

#include <cstring>
#include <functional>

namespace imagereader {

namespace {

uint16_t LE16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
// Built from two 16-bit reads; for example, bytes 01 02 03 04 give 0x04030201.
uint32_t LE32(const std::string& s, size_t at)
{
    return LE16(s, at) | (static_cast<uint32_t>(LE16(s, at + 2)) << 16);
}
uint64_t LE64(const std::string& s, size_t at)
{
    return LE32(s, at) | (static_cast<uint64_t>(LE32(s, at + 4)) << 32);
}

void WalkIso(const std::string& image, uint32_t extent, uint32_t length, const std::string& prefix,
             std::map<std::string, Entry>& out)
{
    const size_t base = static_cast<size_t>(extent) * 2048;
    size_t offset = 0;
    while (offset < length) {
        const uint8_t recordLength = static_cast<uint8_t>(image[base + offset]);
        // Directory records never cross a sector, so a zero length jumps to the next 2048
        // boundary; for example, offset 2100 becomes 4096.
        if (recordLength == 0) { // rest of the sector is padding
            offset = (offset / 2048 + 1) * 2048;
            continue;
        }
        const size_t r = base + offset;
        const uint8_t nameLength = static_cast<uint8_t>(image[r + 32]);
        const std::string name = image.substr(r + 33, nameLength);
        Entry e;
        // Offsets 2 and 10 are the little-endian halves of the record's extent and size fields,
        // and bit 1 of byte 25 marks a directory.
        e.extent = LE32(image, r + 2);
        e.length = LE32(image, r + 10);
        e.folder = (image[r + 25] & 2) != 0;
        // One-byte names 0 and 1 are the self and parent records; descending into them would
        // recurse forever.
        if (!(nameLength == 1 && static_cast<uint8_t>(name[0]) <= 1)) {
            out[prefix + name] = e;
            if (e.folder)
                WalkIso(image, e.extent, static_cast<uint32_t>(e.length), prefix + name + "/", out);
        }
        offset += recordLength;
    }
}

} // namespace

std::map<std::string, Entry> IsoEntries(const std::string& image, uint32_t pvdSector)
{
    std::map<std::string, Entry> out;
    const size_t pvd = static_cast<size_t>(pvdSector) * 2048;
    // The root directory record sits at offset 156 of the primary volume descriptor.
    WalkIso(image, LE32(image, pvd + 156 + 2), LE32(image, pvd + 156 + 10), "", out);
    return out;
}

std::map<std::string, UdfFile> UdfFiles(const std::string& image, uint32_t* partitionStart)
{
    std::map<std::string, UdfFile> out;
    // The anchor's main volume descriptor sequence location is read at offset 20, after the 4-byte
    // length at 16.
    const uint32_t mainVds = LE32(image, 256 * 2048 + 20);
    uint32_t start = 0;
    // Scans 16 sectors for tag 5, the partition descriptor, and takes its start from offset 188;
    // if none is found, start stays 0.
    for (uint32_t s = mainVds; s < mainVds + 16; ++s)
        if (LE16(image, s * 2048) == 5)
            start = LE32(image, s * 2048 + 188);
    *partitionStart = start;
    auto block = [&](uint32_t b) { return static_cast<size_t>(start + b) * 2048; };
    // Partition block 0 holds the file set descriptor, and the root's location is read at offset
    // 404 within it.
    const uint32_t rootBlock = LE32(image, block(0) + 404);

    std::function<void(uint32_t, const std::string&)> readEntry = [&](uint32_t feBlock,
                                                                      const std::string& path) {
        const size_t fe = block(feBlock);
        UdfFile f;
        // The file type sits at offset 27, and 4 means a directory.
        f.folder = image[fe + 27] == 4;
        f.linkCount = LE16(image, fe + 48);
        f.length = LE64(image, fe + 56);
        f.uniqueId = LE64(image, fe + 160);
        const uint32_t eaLength = LE32(image, fe + 168);
        const uint32_t adLength = LE32(image, fe + 172);
        // Allocation descriptors follow the extended attributes at 176 in 8-byte steps, stored as
        // a (length, position) pair.
        for (uint32_t i = 0; i < adLength; i += 8)
            f.extents.emplace_back(LE32(image, fe + 176 + eaLength + i),
                                   LE32(image, fe + 176 + eaLength + i + 4));
        // firstSector is absolute: the partition start plus the first extent's position, or 0 for
        // an empty file.
        f.firstSector = f.extents.empty() || f.length == 0 ? 0 : start + f.extents[0].second;
        out[path] = f;
        if (!f.folder)
            return;
        const size_t data = block(f.extents[0].second);
        size_t offset = 0;
        while (offset < f.length) {
            const size_t fid = data + offset;
            const uint8_t characteristics = static_cast<uint8_t>(image[fid + 18]);
            const uint8_t idLength = static_cast<uint8_t>(image[fid + 19]);
            const uint32_t target = LE32(image, fid + 24);
            const uint16_t iuLength = LE16(image, fid + 36);
            // Characteristics bit 8 marks the parent entry, which is skipped.
            if (!(characteristics & 8)) {
                // The first identifier byte is not part of the name, so only idLength - 1 bytes
                // are taken.
                const std::string name = image.substr(fid + 38 + iuLength + 1, idLength - 1);
                readEntry(target, path.empty() ? name : path + "/" + name);
            }
            // Identifiers are padded to 4 bytes; for example, 38 + 0 + 9 = 47 rounds up to 48.
            offset += (38 + iuLength + idLength + 3) & ~size_t(3);
        }
    };
    readEntry(rootBlock, "");
    return out;
}

std::vector<std::string> BadTags(const std::string& image)
{
    std::vector<std::string> bad;
    for (size_t s = 0; s * 2048 < image.size(); ++s) {
        const size_t d = s * 2048;
        const uint16_t id = LE16(image, d);
        // Only tag identifiers 1–9 and 256–266 with version 2 are checked; other sectors are taken
        // as data.
        if (!((id >= 1 && id <= 9) || (id >= 256 && id <= 266)) || LE16(image, d + 2) != 2)
            continue;
        // The checksum is the byte sum of the 16-byte tag, skipping byte 4, which holds the
        // checksum itself.
        uint8_t sum = 0;
        for (int i = 0; i < 16; ++i)
            if (i != 4)
                sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(image[d + i]));
        // The CRC covers crcLength bytes starting right after the tag.
        const uint16_t crcLength = LE16(image, d + 10);
        const uint16_t crc = ecma167::Crc16(reinterpret_cast<const uint8_t*>(image.data() + d + 16), crcLength);
        if (sum != static_cast<uint8_t>(image[d + 4]) || crc != LE16(image, d + 8))
            bad.push_back("sector " + std::to_string(s) + " tag " + std::to_string(id));
    }
    return bad;
}

} // namespace imagereader
