// What a simulated CD holds: its 2352-byte sectors from block -150 in a
// sparse file beside the medium image, the tracks with their indexes, the
// CD-Text packs of the lead-in, and the encoding errors the drive found in
// what the host wrote. It can be saved as a raw BIN with a CUE sheet.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace QuillonSim {

struct SimCdTrack {
    uint32_t number = 0;
    uint8_t control = 0; // Q control nibble: 4 data, 0 audio
    uint8_t mode = 0;    // 0 audio, 1 mode 1, 2 mode 2
    int32_t index0 = 0;  // pre-gap start (equal to index1 without a pre-gap)
    int32_t index1 = 0;  // track start
    int32_t end = 0;     // first block after the track
    bool Data() const { return control & 0x04; }
};

class SimCdDisc {
public:
    // Where the lead-in of a blank disc starts (ATIP 97:26:66).
    static constexpr int32_t kLeadInStart = -11634;
    static constexpr int32_t kFirstStored = -150;
    static constexpr uint32_t kMaxErrors = 50;

    SimCdDisc() = default;
    ~SimCdDisc();
    SimCdDisc(const SimCdDisc&) = delete;
    SimCdDisc& operator=(const SimCdDisc&) = delete;

    // Opens the sector file (fresh: emptied first).
    bool Open(const std::string& path, bool fresh, std::string* error);
    void Close();
    // Forgets everything recorded (a blank or a new disc).
    void Clear();

    bool WriteSector(int32_t lba, const uint8_t* sector);
    bool ReadSector(int32_t lba, uint8_t* sector) const;

    SimCdTrack* Track(uint32_t number);
    void AddError(const std::string& error);

    // Album (track 0) and track titles and performers from the packs.
    std::string Title(uint32_t track) const;
    std::string Performer(uint32_t track) const;

    void Save(std::ostream& out) const;
    // True when the key was one of ours.
    bool LoadKey(const std::string& key, const std::string& value);

    // Writes the sectors from track 1's start to the lead-out as a BIN and
    // a CUE sheet naming it (each written beside, then renamed).
    bool SaveBinCue(const std::string& binPath, const std::string& cuePath, std::string* error) const;

    std::vector<SimCdTrack> tracks; // recorded tracks, in order
    int32_t leadOut = 0;            // lead-out start once the disc is closed
    std::vector<uint8_t> cdTextPacks;
    std::vector<std::string> errors; // the first kMaxErrors
    uint64_t errorCount = 0;

private:
    std::string Text(uint8_t packType, uint32_t track) const;

    std::string path_;
    int fd_ = -1;
};

} // namespace QuillonSim
