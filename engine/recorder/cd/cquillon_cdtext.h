// CQuillon_CdText: the disc's CD-Text (album and per-track title and
// performer) as the 18-byte packs of the lead-in's R-W subchannels, and the
// 96-byte R-W groups that carry them (four packs a group).
//
// Texts are UTF-8 and are stored as ISO 8859-1 (character code 0); a
// character outside it becomes '?'. Each text keeps at most 31 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CQuillon_CdText {
public:
    static constexpr uint32_t kPackSize = 18;
    static constexpr uint32_t kGroupSize = 96;
    static constexpr uint32_t kMaxEntries = 100;   // album + 99 tracks
    static constexpr uint32_t kTextBytes = 32;     // with the terminator
    static constexpr uint32_t kMaxPacks = 256;     // the sequence number is a byte

    CQuillon_CdText();

    // Entry 0 is the album, entry n track n. A text longer than 31 bytes or
    // an entry past 99 throws number 2.
    void SetEntry(uint32_t entry, const std::string& performer, const std::string& title);
    // Drops every entry.
    void Clear();
    // True when no entry holds a text.
    bool Empty() const;

    // Builds the packs (titles, performers, then three size-information
    // packs, each with its CRC) and the R-W groups. False, with nothing
    // built, when there is no text or the packs would not fit in one block
    // of 256 packs.
    bool PrepareSubChannels();

    int FirstTrack() const { return firstTrack_; }
    int LastTrack() const { return lastTrack_; }
    const std::vector<uint8_t>& Packs() const { return packs_; }
    uint32_t GroupCount() const { return static_cast<uint32_t>(groups_.size() / kGroupSize); }
    // The 96 R-W symbols (6 bits each) of group g.
    const uint8_t* Group(uint32_t g) const { return &groups_[static_cast<size_t>(g) * kGroupSize]; }

private:
    struct Entry {
        bool set = false;
        std::string performer;  // ISO 8859-1
        std::string title;
    };

    uint32_t AddTextPacks(uint8_t type, std::string Entry::*text);
    void AddSizePacks(uint32_t titlePacks, uint32_t performerPacks);
    void FinishPack(uint8_t* pack);

    Entry entries_[kMaxEntries];
    int firstTrack_ = -1;
    int lastTrack_ = -1;
    std::vector<uint8_t> packs_;
    std::vector<uint8_t> groups_;
};
