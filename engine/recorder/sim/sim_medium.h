// The disc in a simulated drive: its profile and recording state, and the
// backing image file. The image is sparse (never-written and zero blocks are
// holes) and is itself a disc image that outside tools can read.
#pragma once

#include "sim/sim_cd_disc.h"
#include "sim/sim_types.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace QuillonSim {

constexpr uint32_t kBlockSize = 2048;

class SimMedium {
public:
    // Written ranges in write order; neighbours of the same kind are merged.
    struct Extent {
        uint32_t lba;
        uint32_t blocks;
        bool zero;
    };
    // Consecutive blocks of one write that are all zero or all data.
    struct Run {
        uint32_t blocks;
        bool zero;
    };

    SimMedium() = default;
    ~SimMedium();
    SimMedium(const SimMedium&) = delete;
    SimMedium& operator=(const SimMedium&) = delete;

    // Names accepted by Make: dvd-r, dvd-r-appendable, dvd-r-complete, dvd+r,
    // dvd+r-appendable, dvd-rw, dvd-rw-minimal, dvd-rw-used, dvd-rw-ro,
    // dvd-rw-ro-used, dvd+rw, dvd+rw-formatted, dvd+rw-used, dvd-r-dl,
    // dvd+r-dl, dvd-rom, dvd-ram, cd-r, cd-r-used, cd-rw, none.
    static const std::vector<std::string>& KindNames();
    static bool IsKnownKind(const std::string& kind);
    // Makes a fresh medium of the kind with its image at imagePath (replaced).
    // False with a reason when the kind is unknown or the file cannot be made.
    bool Make(const std::string& kind, const std::string& imagePath, std::string* error);
    // Opens the existing image of a medium whose state was loaded.
    bool OpenImage(const std::string& imagePath, std::string* error);
    void Unload(); // no medium at all

    // ---- state ---------------------------------------------------------------
    std::string kind = "none";
    uint16_t profile = 0;
    uint32_t capacity = 0;
    bool formatted = false;        // overwritable media
    bool minimallyBlanked = false; // DVD-RW after BLANK type 1
    uint32_t l0Capacity = 0;       // DVD+R DL
    bool l0Fixed = false;
    std::vector<SimTrack> tracks;  // sequential media; the last may be invisible
    SimCdDisc cd;                  // CD media: the sectors as recorded

    bool Present() const { return profile != 0; }
    bool IsSequential() const;
    bool IsOverwritable() const; // DVD+RW, DVD-RAM, DVD-RW restricted overwrite
    bool IsErasable() const;     // rewritable media
    bool IsCd() const;
    bool IsDvdRFamily() const;   // DVD-R, DVD-R DL, DVD-RW sequential: DAO by reservation
    bool IsWritable() const;
    // 0 empty, 1 incomplete, 2 complete.
    uint8_t DiscStatus() const;
    uint8_t LastSessionState() const;
    uint32_t Sessions() const;
    uint32_t FirstTrackOfLastSession() const;
    uint32_t LastTrack() const;
    SimTrack* InvisibleTrack();
    SimTrack* TrackByNumber(uint32_t number);
    // The end of the recorded area on sequential media (the invisible track's start).
    uint32_t RecordedEnd() const;

    // ---- image -----------------------------------------------------------------
    const std::string& ImagePath() const { return imagePath_; }
    bool ReadBlocks(uint32_t lba, uint32_t blocks, uint8_t* out) const;
    // Writes whole blocks; zero blocks become holes.
    bool WriteBlocks(uint32_t lba, uint32_t blocks, const uint8_t* data);
    // WriteBlocks in two steps, for a drive that puts a write on the disc
    // before it counts as recorded: StoreRuns writes the runs' blocks (zero
    // runs become holes), NoteRuns adds them to the extents and counters.
    bool StoreRuns(uint32_t lba, const std::vector<Run>& runs, const uint8_t* data);
    void NoteRuns(uint32_t lba, const std::vector<Run>& runs);
    // Makes blocks holes again (stored blocks that were never recorded).
    bool PunchBlocks(uint32_t lba, uint32_t blocks);
    // Makes the whole image holes again (full blank, wiping format).
    void PunchAll();
    const std::vector<Extent>& Extents() const { return extents_; }
    uint64_t DataBlocksWritten() const { return dataBlocks_; }
    uint64_t ZeroBlocksWritten() const { return zeroBlocks_; }

    // Writes an empty ISO 9660 volume of the given size from LBA 0 (the
    // recorded content of the "used" kinds).
    bool WriteEmptyVolume(uint32_t blocks, const char* label);

    // key=value lines of the state (not the image).
    void Save(std::ostream& out) const;
    void LoadKey(const std::string& key, const std::string& value);

private:
    bool CreateImage(const std::string& path, std::string* error);
    void NoteExtent(uint32_t lba, uint32_t blocks, bool zero);
    void CloseImage();
    std::string CdPath() const;

    std::string imagePath_;
    int fd_ = -1;
    std::vector<Extent> extents_;
    uint64_t dataBlocks_ = 0;
    uint64_t zeroBlocks_ = 0;
};

} // namespace QuillonSim
