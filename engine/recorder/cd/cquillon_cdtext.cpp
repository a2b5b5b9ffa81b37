/*
 * Builds CD-Text from per-track performer and title strings. SetEntry converts each text to ISO
 * 8859-1 and widens the track range, and PrepareSubChannels turns the entries into packs and then
 * into groups of 6-bit symbols. Packs are appended to packs_ in a fixed order: title packs, then
 * performer packs, then three size-information packs. Each pack's sequence number is its index in
 * packs_, so AddTextPacks and AddSizePacks must run in that order on a cleared packs_. Entry 0
 * holds the album texts, and entries firstTrack_ to lastTrack_ hold the tracks.
 */
#include "cd/cquillon_cdtext.h"

#include "cd/quillon_subchannel.h"
#include "common/cquillon_exception.h"
#include "quillon_debug.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kPackTitle = 0x80;
constexpr uint8_t kPackPerformer = 0x81;
constexpr uint8_t kPackSizeInfo = 0x8F;
// Text bytes per pack, placed at 4 to 15. FinishPack puts the CRC at 16 and 17.
constexpr uint32_t kPayload = 12;
constexpr uint8_t kLanguageEnglish = 0x09;

// UTF-8 to ISO 8859-1; what it cannot hold becomes '?'.
std::string ToLatin1(const std::string& utf8)
{
    std::string out;
    // Decodes one sequence per step: the lead byte gives the length and its own payload bits, and
    // each continuation byte adds six more. C3 A9 gives 0xE9 and is kept, while E2 82 AC gives
    // 0x20AC, which is above 0xFF and becomes '?'.
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = static_cast<uint8_t>(utf8[i]);
        uint32_t code = 0;
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
        } else {
            code = '?';
        }
        bool valid = length == 1 || i + length <= utf8.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // A truncated sequence, or one with a non-continuation byte, emits one '?' and restarts at
        // the next byte.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        if (code == 0)
            break; // a text ends at its terminator
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += length;
    }
    return out;
}

} // namespace

CQuillon_CdText::CQuillon_CdText() = default;

void CQuillon_CdText::SetEntry(uint32_t entry, const std::string& performer, const std::string& title)
{
    // The index is checked before anything changes.
    if (entry >= kMaxEntries)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_CdText::SetEntry(): entry %u is past the last track 99!!!", entry);
    Entry converted;
    converted.set = true;
    converted.performer = ToLatin1(performer);
    converted.title = ToLatin1(title);
    // Length is counted in converted bytes, with room left for the terminator, so each text holds
    // at most kTextBytes - 1 bytes. A throw leaves the entry as it was.
    if (converted.performer.size() >= kTextBytes || converted.title.size() >= kTextBytes)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                      "CQuillon_CdText::SetEntry(): text of entry %u is longer than %u characters!!!",
                      entry, kTextBytes - 1);
    entries_[entry] = converted;
    // Entry 0 does not touch the track range. The range only ever grows, so a track later set to
    // empty texts stays inside it.
    if (entry > 0) {
        if (firstTrack_ < 0 || static_cast<int>(entry) < firstTrack_)
            firstTrack_ = static_cast<int>(entry);
        if (static_cast<int>(entry) > lastTrack_)
            lastTrack_ = static_cast<int>(entry);
    }
}

void CQuillon_CdText::Clear()
{
    for (Entry& e : entries_)
        e = Entry();
    firstTrack_ = lastTrack_ = -1;
    packs_.clear();
    groups_.clear();
}

bool CQuillon_CdText::Empty() const
{
    // Only the texts count, and the set flag is ignored.
    for (const Entry& e : entries_)
        if (!e.performer.empty() || !e.title.empty())
            return false;
    return true;
}

void CQuillon_CdText::FinishPack(uint8_t* pack)
{
    // The CRC over the first 16 bytes is inverted and stored high byte first.
    const uint16_t crc = static_cast<uint16_t>(~Quillon_Crc16(pack, 16));
    pack[16] = static_cast<uint8_t>(crc >> 8);
    pack[17] = static_cast<uint8_t>(crc);
    static const char kPrefix[] = "Quillon:CDText Pack (may be repeated) : ";
    // Sized for the prefix plus three characters ("%02X ") per pack byte, so the dump fits.
    char line[sizeof(kPrefix) + 3 * kPackSize];
    int used = snprintf(line, sizeof(line), "%s", kPrefix);
    for (uint32_t i = 0; i < kPackSize; ++i)
        used += snprintf(line + used, sizeof(line) - used, "%02X ", pack[i]);
    Quillon_DebugPrint("%s\n", line);
}

// The texts of the album and of every track, each with its terminator, run
// on from pack to pack. A pack is labelled with the text its first byte
// belongs to and with how many of that text's characters came before it.
uint32_t CQuillon_CdText::AddTextPacks(uint8_t type, std::string Entry::*text)
{
    struct Owner {
        uint8_t track;
        uint32_t position;
    };
    std::vector<uint8_t> stream;
    std::vector<Owner> owners;
    // Entry 0 is always included. Tracks below firstTrack_ are skipped, and a track inside the
    // range that was never set adds just its terminator.
    for (int track = 0; track <= lastTrack_; ++track) {
        if (track > 0 && track < firstTrack_)
            continue;
        const std::string& s = entries_[track].*text;
        // Running i up to size adds the terminator. owners records the track and character index
        // of each byte.
        for (uint32_t i = 0; i <= s.size(); ++i) {
            stream.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
            owners.push_back({static_cast<uint8_t>(track), i});
        }
    }
    const uint32_t count = static_cast<uint32_t>((stream.size() + kPayload - 1) / kPayload);
    for (uint32_t p = 0; p < count; ++p) {
        uint8_t pack[kPackSize] = {};
        // The pack is labelled by whoever owns its first byte.
        const Owner& owner = owners[p * kPayload];
        pack[0] = type;
        pack[1] = owner.track;
        // The sequence number counts packs already built, so it runs on across pack types.
        pack[2] = static_cast<uint8_t>(packs_.size() / kPackSize);
        // The character position is capped at 15.
        pack[3] = static_cast<uint8_t>(owner.position < 15 ? owner.position : 15);
        // The final pack's unused text bytes stay zero.
        for (uint32_t i = 0; i < kPayload && p * kPayload + i < stream.size(); ++i)
            pack[4 + i] = stream[p * kPayload + i];
        FinishPack(pack);
        packs_.insert(packs_.end(), pack, pack + kPackSize);
    }
    return count;
}

void CQuillon_CdText::AddSizePacks(uint32_t titlePacks, uint32_t performerPacks)
{
    uint8_t info[36] = {};
    info[0] = 0; // ISO 8859-1
    info[1] = static_cast<uint8_t>(firstTrack_);
    info[2] = static_cast<uint8_t>(lastTrack_);
    info[4 + (kPackTitle - 0x80)] = static_cast<uint8_t>(titlePacks);
    info[4 + (kPackPerformer - 0x80)] = static_cast<uint8_t>(performerPacks);
    info[4 + (kPackSizeInfo - 0x80)] = 3;
    // Equals the total pack count minus one: title packs plus performer packs plus three, then
    // minus one.
    info[20] = static_cast<uint8_t>(titlePacks + performerPacks + 2); // last sequence number
    info[28] = kLanguageEnglish;
    // The 36 info bytes are split 12 per pack, and pack[1] carries the part index 0 to 2.
    for (uint8_t i = 0; i < 3; ++i) {
        uint8_t pack[kPackSize] = {};
        pack[0] = kPackSizeInfo;
        pack[1] = i;
        pack[2] = static_cast<uint8_t>(packs_.size() / kPackSize);
        memcpy(pack + 4, info + kPayload * i, kPayload);
        FinishPack(pack);
        packs_.insert(packs_.end(), pack, pack + kPackSize);
    }
}

bool CQuillon_CdText::PrepareSubChannels()
{
    packs_.clear();
    groups_.clear();
    if (Empty())
        return false;
    if (firstTrack_ < 0)
        firstTrack_ = lastTrack_ = 1; // album text only: it names the first track's disc

    // Count first: the sequence number of every pack must fit in a byte.
    uint32_t needed = 3;
    // Counts exactly as AddTextPacks does. An album title "A" (2 bytes) plus a 20-character track
    // title (21 bytes) gives 23 bytes, which is 2 packs.
    for (std::string Entry::*text : {&Entry::title, &Entry::performer}) {
        uint32_t bytes = 0;
        for (int track = 0; track <= lastTrack_; ++track)
            if (track == 0 || track >= firstTrack_)
                bytes += static_cast<uint32_t>((entries_[track].*text).size() + 1);
        needed += (bytes + kPayload - 1) / kPayload;
    }
    // A false return leaves packs_ and groups_ empty.
    if (needed > kMaxPacks)
        return false;

    const uint32_t titles = AddTextPacks(kPackTitle, &Entry::title);
    const uint32_t performers = AddTextPacks(kPackPerformer, &Entry::performer);
    AddSizePacks(titles, performers);

    // Four packs a group, taken round the pack list until the cycle closes.
    const uint32_t n = static_cast<uint32_t>(packs_.size() / kPackSize);
    // Picks the fewest groups whose 4 × groups packs is a multiple of n. For example, n = 8 gives
    // 2 groups, n = 6 gives 3 groups with each pack twice, and n = 5 gives 5 groups with each pack
    // four times.
    const uint32_t groups = n % 4 == 0 ? n / 4 : (n % 4 == 2 ? n / 2 : n);
    groups_.assign(static_cast<size_t>(groups) * kGroupSize, 0);
    for (uint32_t g = 0; g < groups; ++g) {
        uint8_t bytes[4 * kPackSize];
        for (uint32_t k = 0; k < 4; ++k)
            memcpy(bytes + k * kPackSize, &packs_[((4 * g + k) % n) * kPackSize], kPackSize);
        uint8_t* symbols = &groups_[static_cast<size_t>(g) * kGroupSize];
        // Each 3 bytes become four 6-bit symbols. For example, bytes 80 00 00 give 32, 0, 0, 0.
        for (uint32_t t = 0; t < 24; ++t) {
            const uint8_t a = bytes[3 * t], b = bytes[3 * t + 1], c = bytes[3 * t + 2];
            symbols[4 * t] = static_cast<uint8_t>(a >> 2);
            symbols[4 * t + 1] = static_cast<uint8_t>(((a & 0x03) << 4) | (b >> 4));
            symbols[4 * t + 2] = static_cast<uint8_t>(((b & 0x0F) << 2) | (c >> 6));
            symbols[4 * t + 3] = static_cast<uint8_t>(c & 0x3F);
        }
    }
    return true;
}
