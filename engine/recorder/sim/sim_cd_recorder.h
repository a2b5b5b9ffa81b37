// The CD-R and CD-RW side of the simulated recorder: track at once (the
// drive encodes each sector), session at once after SEND CUE SHEET (block
// sizes by the sheet's data forms, writing from the lead-in or from -150),
// and raw disc at once (2368-byte PQ or 2448-byte P-W blocks from the
// lead-in start to the end of the lead-out). Every sector, Q frame and
// CD-Text pack the host builds is checked; what is wrong is kept as an
// encoding error of the disc, as a drive would burn it regardless.
#pragma once

#include "sim/sim_cd_disc.h"
#include "sim/sim_types.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace QuillonSim {

class SimMedium;

class SimCdRecorder {
public:
    struct Sense {
        uint8_t key = 0, asc = 0, ascq = 0;
    };

    // Drops a recording in progress (new medium, blank).
    void Reset();
    // Checks a cue sheet whose entries already passed the syntax checks
    // and keeps it for the session-at-once writes; a refusal is 5/26/00.
    Sense CueSheet(const uint8_t* sheet, uint32_t size);
    Sense Write(SimMedium& medium, const SimWriteParameters& page, int32_t lba, uint32_t blocks, const uint8_t* data,
                uint32_t length);
    // SYNCHRONIZE CACHE: closes a track written at once, or the disc after
    // a session or disc at once. True when the disc changed.
    bool Flush(SimMedium& medium, const SimWriteParameters& page);
    // CLOSE TRACK/SESSION on CD media.
    Sense Close(SimMedium& medium, uint8_t function);

private:
    struct CueEntry {
        uint8_t control; // high nibble of the CTL/ADR byte
        uint32_t track;  // binary; 0 lead-in, 100 lead-out
        uint32_t index;
        uint8_t form;
        int32_t lba;
    };

    Sense WriteTrackAtOnce(SimMedium& medium, const SimWriteParameters& page, int32_t lba, uint32_t blocks,
                           const uint8_t* data, uint32_t length);
    Sense WriteSession(SimMedium& medium, bool test, int32_t lba, uint32_t blocks, const uint8_t* data,
                       uint32_t length);
    Sense WriteRaw(SimMedium& medium, const SimWriteParameters& page, int32_t lba, uint32_t blocks,
                   const uint8_t* data, uint32_t length);
    const CueEntry& RegionAt(int32_t lba) const;
    static uint32_t HostSize(uint8_t form);
    // Records the sector of a program-area block and its user data.
    void Store(SimMedium& medium, bool test, int32_t lba, const uint8_t* sector, bool data, uint8_t mode);
    // A host-built sector as recorded: a data sector checked (and
    // descrambled), audio as it is.
    void TakeSector(SimMedium& medium, const uint8_t* in, int32_t lba, bool data, bool scrambled, uint8_t* sector,
                    uint8_t* mode);
    void NoteTrack(uint32_t number, uint8_t control, uint8_t mode, int32_t lba, uint32_t index);
    void CheckQ(SimMedium& medium, const uint8_t q[12], int32_t lba, int expectTrack, int expectIndex);
    void TakeCdText(SimMedium& medium, const uint8_t* symbols);
    void FinishDisc(SimMedium& medium, int32_t leadOut);

    std::vector<CueEntry> cue_;
    bool started_ = false;
    int32_t next_ = 0;
    // What the program area's Q channel (or the cue sheet) names.
    std::vector<SimCdTrack> found_;
    bool haveIndex1_ = false; // the last found track's index 1 was seen
    // Raw disc at once: the table of contents of the lead-in.
    std::map<uint32_t, std::pair<uint8_t, int32_t>> tocTracks_;
    int tocFirst_ = -1, tocLast_ = -1;
    int32_t tocLeadOut_ = 0;
    int32_t leadOutStart_ = 0;
    uint32_t leadOutBlocks_ = 0;
    // CD-Text packs by sequence number.
    std::map<uint8_t, std::array<uint8_t, 18>> packs_;
    bool packError_ = false;
};

} // namespace QuillonSim
