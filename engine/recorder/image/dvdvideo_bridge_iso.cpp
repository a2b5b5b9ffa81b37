/*
 * Writes the ISO 9660 half of a DVD-Video bridge image into a head buffer of 2048-byte sectors:
 * the primary volume descriptor at sector 16, the terminator at 17, the big- and little-endian
 * path tables at 257 and 258, the root at 259, then the VIDEO_TS and AUDIO_TS directories.
 * PlanLayout must run first; it sizes the VIDEO_TS directory with the same record placement
 * WriteIso uses and moves AUDIO_TS and the partition start back by the extra sectors. VIDEO_TS
 * file records point into the UDF partition at the partition start plus each file's first data
 * block.
 */
#include "image/dvdvideo_bridge_iso.h"

#include "quillon_text.h"

#include "image/iso9660_record.h"
#include "image/quillon_bytes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bridge {

namespace {

constexpr uint32_t kRootExtent = 259;
constexpr uint32_t kSystemUse = 6; // bytes of system use in each directory record
// Length of the "." and ".." records, whose names are one byte.
constexpr uint32_t kDotRecord = IsoRecordLength(1, kSystemUse);

std::string IsoName(const CQuillon_DVDVideoNode* file)
{
    // Every VIDEO_TS entry is written as a file, so each name takes ";1".
    return file->name + ";1";
}

uint32_t PutDots(uint8_t* p, uint32_t ownExtent, uint32_t ownLength, uint32_t parentExtent,
                 uint32_t parentLength, const uint8_t date[7])
{
    // The "." record is named by byte 0 and ".." by byte 1; flag 2 marks both as directories.
    PutIsoRecord(p, std::string(1, '\0'), ownExtent, ownLength, date, 2, kSystemUse);
    PutIsoRecord(p + kDotRecord, std::string(1, '\1'), parentExtent, parentLength, date, 2, kSystemUse);
    return 2 * kDotRecord;
}

std::vector<const CQuillon_DVDVideoNode*> SortedFiles(const CQuillon_DVDVideoNode* folder)
{
    std::vector<const CQuillon_DVDVideoNode*> files;
    // The firstChild/next list is copied into a vector, so sorting leaves the tree untouched.
    for (const CQuillon_DVDVideoNode* c = folder->firstChild; c; c = c->next)
        files.push_back(c);
    std::sort(files.begin(), files.end(),
              [](const CQuillon_DVDVideoNode* a, const CQuillon_DVDVideoNode* b) {
                  return IsoName(a) < IsoName(b);
              });
    return files;
}

// Places the records of a folder's files: calls put(sector, offset, file)
// and returns the sectors used.
template <class Put>
uint32_t PlaceRecords(const std::vector<const CQuillon_DVDVideoNode*>& files, Put put)
{
    // Sector 0 starts after the two dot records. A record goes to the next sector when it would
    // reach the sector's end, and the test uses <=, so one that would fill a sector exactly also
    // moves: with 2000 bytes used, a 48-byte record goes to offset 0 of sector 1.
    uint32_t sector = 0, used = 2 * kDotRecord;
    for (const CQuillon_DVDVideoNode* file : files) {
        const uint32_t length = IsoRecordLength(IsoName(file).size(), kSystemUse);
        if (2048 - used <= length) {
            ++sector;
            used = 0;
        }
        put(sector, used, file);
        used += length;
    }
    // Returns a count one past the last index, so a folder with no files still takes one sector.
    return sector + 1;
}

void PutVolumeDate(uint8_t* p, const Texts& t)
{
    char text[32];
    // Each field is reduced with % so the 16 digits keep their width; hundredths are milliseconds
    // / 10, so 987 ms gives 98. The byte after the digits, the time zone offset, is 0.
    snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d%02d", t.year % 10000, t.month % 100,
             t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, (t.millisecond / 10) % 100);
    memcpy(p, text, 16);
    p[16] = 0;
}

bool IsDChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void WritePrimaryDescriptor(uint8_t* d, const Texts& t, uint32_t totalSectors)
{
    d[0] = 1;
    memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    // The system identifier is all spaces; the volume identifier keeps upper-cased d-characters
    // and turns every other character into "_", so "My Disc" becomes "MY_DISC".
    memset(d + 8, ' ', 32); // system identifier
    std::string volume = t.label;
    for (char& c : volume) {
        const char upper = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        c = IsDChar(upper) ? upper : '_';
    }
    PutPadded(d + 40, 32, volume.c_str(), ' ');
    // Both-byte-order fields: volume space size, set size 1, sequence number 1, block size 2048,
    // then a path table size of 42, the root's 10 bytes plus 16 each for AUDIO_TS and VIDEO_TS.
    PutBoth32(d + 80, totalSectors);
    PutBoth16(d + 120, 1);
    PutBoth16(d + 124, 1);
    PutBoth16(d + 128, 2048);
    PutBoth32(d + 132, 42);
    PutLE32(d + 140, 258);
    PutBE32(d + 148, 257);
    // A fixed date for the descriptor's root record, independent of the texts.
    static const uint8_t kRootDate[7] = {104, 1, 1, 1, 1, 1, 12};
    // The descriptor's root record carries no system use.
    PutIsoRecord(d + 156, std::string(1, '\0'), kRootExtent, 2048, kRootDate, 2);

    // Volume set identifier: label and a random number, then every byte of
    // the field that is not a d-character becomes "_".
    char set[160];
    // The buffer is zeroed and longer than the 128 bytes read, so every byte read is defined; the
    // zero bytes after the text also become "_" and fill the field.
    memset(set, 0, sizeof(set));
    snprintf(set, sizeof(set), "%s%d", t.label.c_str(), t.randomNumber);
    for (int i = 0; i < 128; ++i) {
        const char c = static_cast<char>(toupper(static_cast<unsigned char>(set[i])));
        d[190 + i] = static_cast<uint8_t>(IsDChar(c) ? c : '_');
    }
    // The publisher text fills both the publisher and the data preparer fields.
    PutPadded(d + 318, 128, t.publisher.c_str(), ' ');
    PutPadded(d + 446, 128, t.publisher.c_str(), ' ');
    PutPadded(d + 574, 128, t.application.c_str(), ' ');
    memset(d + 702, ' ', 3 * 37);
    // Creation, modification and effective dates use the given time, the expiration date is all
    // zeros, and the structure version byte is 1.
    PutVolumeDate(d + 813, t);
    PutVolumeDate(d + 830, t);
    memcpy(d + 847, "0000000000000000", 16);
    d[863] = 0;
    PutVolumeDate(d + 864, t);
    d[881] = 1;
}

void WritePathTables(uint8_t* m, uint8_t* l, const Layout& layout)
{
    // Root, AUDIO_TS, VIDEO_TS, in their sorted order; every entry's parent number is 1, the root.
    struct Entry {
        const char* name;
        uint32_t extent;
    } entries[] = {{"", kRootExtent}, {"AUDIO_TS", layout.audioTsExtent},
                   {"VIDEO_TS", layout.videoTsExtent}};
    size_t offset = 0;
    for (const Entry& e : entries) {
        // The root's name length is 1 though its name is empty; no name byte is copied for it, and
        // it takes 8 + 1 + 1 = 10 bytes.
        const size_t nameLength = e.name[0] ? strlen(e.name) : 1;
        l[offset] = m[offset] = static_cast<uint8_t>(nameLength);
        PutLE32(l + offset + 2, e.extent);
        PutBE32(m + offset + 2, e.extent);
        PutLE16(l + offset + 6, 1);
        PutBE16(m + offset + 6, 1);
        memcpy(l + offset + 8, e.name, strlen(e.name));
        memcpy(m + offset + 8, e.name, strlen(e.name));
        // Entries of 10, 16 and 16 bytes give the 42 bytes stated in the descriptor.
        offset += 8 + nameLength + (nameLength % 2);
    }
}

} // namespace

std::string CleanText(const char* text, size_t keep)
{
    // A null text is handled as an empty one.
    return Quillon_IsoDCharacters(text ? text : "", keep);
}

Layout PlanLayout(const CQuillon_DVDVideoNode* videoTs)
{
    Layout layout;
    // A dry run of PlaceRecords with a callback that does nothing counts the sectors the VIDEO_TS
    // records need.
    layout.videoTsSectors =
        PlaceRecords(SortedFiles(videoTs), [](uint32_t, uint32_t, const CQuillon_DVDVideoNode*) {});
    // Each sector past the first moves AUDIO_TS and the partition back by one: with 3 sectors,
    // AUDIO_TS goes from 261 to 263 and the partition from 262 to 264.
    const uint32_t extra = layout.videoTsSectors - 1;
    layout.audioTsExtent += extra;
    layout.partitionStart += extra;
    return layout;
}

void WriteIso(uint8_t* head, const Layout& layout, const CQuillon_DVDVideoNode* videoTs,
              const CQuillon_DVDVideoNode* audioTs, const Texts& texts, uint32_t totalSectors)
{
    // head must span every sector written, up to the last one before the partition start.
    auto sector = [&](uint32_t n) { return head + static_cast<size_t>(n) * 2048; };
    WritePrimaryDescriptor(sector(16), texts, totalSectors);
    uint8_t* terminator = sector(17);
    terminator[0] = 255;
    memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;
    WritePathTables(sector(257), sector(258), layout);

    // Root: ".", "..", AUDIO_TS, VIDEO_TS.
    uint8_t* p = sector(kRootExtent);
    const uint32_t videoTsLength = layout.videoTsSectors * 2048;
    // The root's ".." points at the root itself.
    p += PutDots(p, kRootExtent, 2048, kRootExtent, 2048, audioTs->date);
    p += PutIsoRecord(p, "AUDIO_TS", layout.audioTsExtent, 2048, audioTs->date, 2, kSystemUse);
    PutIsoRecord(p, "VIDEO_TS", layout.videoTsExtent, videoTsLength, videoTs->date, 2, kSystemUse);

    // AUDIO_TS holds only its dot records; its date also serves for the root's dots and its own
    // root record.
    PutDots(sector(layout.audioTsExtent), layout.audioTsExtent, 2048, kRootExtent, 2048,
            audioTs->date);

    uint8_t* dir = sector(layout.videoTsExtent);
    PutDots(dir, layout.videoTsExtent, videoTsLength, kRootExtent, 2048, videoTs->date);
    PlaceRecords(SortedFiles(videoTs), [&](uint32_t s, uint32_t offset, const CQuillon_DVDVideoNode* f) {
        // Files without sectors get extent 0; others point into the UDF partition, so first data
        // block 5 with partition start 262 gives sector 267.
        const uint32_t extent = f->sectors ? layout.partitionStart + f->firstDataBlock : 0;
        // The size is cut to 32 bits for the record's data length.
        PutIsoRecord(dir + s * 2048 + offset, IsoName(f), extent, static_cast<uint32_t>(f->size), f->date, 0,
                     kSystemUse);
    });
}

} // namespace bridge
