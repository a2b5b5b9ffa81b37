// A simulated MMC recorder: answers the commands of the recording library as
// a drive does, keeps its disc in a sparse image file, runs its own work
// (blank, format, flush, close) on the library's clock, and records every
// command. It has no threads; a mutex serialises commands and test calls.
// Several processes may hold the same folder: each command first takes in
// what another process saved there.
#pragma once

#include "sim/sim_cd_recorder.h"
#include "sim/sim_medium.h"
#include "sim/sim_types.h"
#include "transport/scsi_backend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QuillonSim {

// Change events: 1 arrival, 2 removal (unplug), 3 medium removed. The sink
// is called outside the drive's lock and may call the drive; once
// SetEventSink returns, the sink it replaced is no longer running on any
// other thread.
using SimEventSink = std::function<void(int event)>;

// The times and identity of a drive folder's state file, to notice another
// process's save.
struct SimFolderStamp {
    uint64_t device = 0, inode = 0;
    int64_t modifiedNs = 0, changedNs = 0, size = -1;
    bool operator==(const SimFolderStamp& o) const
    {
        return device == o.device && inode == o.inode && modifiedNs == o.modifiedNs && changedNs == o.changedNs &&
               size == o.size;
    }
};

class CSimDrive {
public:
    CSimDrive();
    ~CSimDrive();
    CSimDrive(const CSimDrive&) = delete;
    CSimDrive& operator=(const CSimDrive&) = delete;

    // ---- folder ----------------------------------------------------------------
    // Makes a drive folder holding a fresh medium of the kind.
    static bool CreateFolder(const std::string& folder, const std::string& kind,
                             const std::string& preset, std::string* error);
    bool LoadFolder(const std::string& folder, std::string* error);
    // Writes the state file beside the image (write beside, then rename)
    // when this process changed it; a state that another process saved
    // since this one last read it is left alone (the next command reads it).
    bool SaveFolder();
    const std::string& Folder() const { return folder_; }

    // ---- the wire ----------------------------------------------------------------
    Quillon::ScsiReply Execute(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                               int32_t direction);

    // ---- test calls ----------------------------------------------------------------
    // Loads a fresh medium (event 1, then 6/28/00 on the next command).
    bool Insert(const std::string& kind, std::string* error);
    // Opens the tray and takes the medium out (event 3).
    void Eject();
    void Unplug(); // the device name vanishes (event 2)
    bool Unplugged() const;
    void InjectFault(const SimFault& fault);
    void ClearFaults();
    void SetPreset(const SimPreset& preset);
    SimPreset Preset() const;
    void SetSwitches(const SimSwitches& switches);
    SimSwitches Switches() const;
    void SetDurations(const SimDurations& durations);
    void SetEventSink(SimEventSink sink);
    // Takes in a change another process made to the folder (a disc put in or
    // taken out); its events go to the sink now, not at the next command.
    void SyncWithFolder();

    // ---- recordings ------------------------------------------------------------------
    std::vector<SimLogEntry> Log() const;
    void ClearLog();
    std::string DumpLog() const;
    std::string DumpState() const;
    std::string MediumPath() const;
    std::string MediumKind() const;
    std::vector<uint8_t> CueSheet() const;
    uint8_t DiscStatus() const;
    // The medium's blocks from lba equal the file.
    bool ImageEquals(const std::string& path, uint32_t lba = 0) const;
    // Blocks [from, to) read as zeros (holes count as zeros).
    bool ZeroRange(uint32_t from, uint32_t to) const;
    bool WritesContiguous() const;
    int64_t FirstWriteLba() const;
    // CLOSE TRACK/SESSION calls as (function, track).
    std::vector<std::pair<int, int>> Closes() const;
    // The page 05h in force at the first WRITE; false when nothing was written.
    bool PagesAtFirstWrite(SimWriteParameters* out) const;
    // The log holds these opcodes in this order, others may come between.
    bool Subsequence(const std::vector<uint8_t>& opcodes) const;
    // Commands of an opcode that ended with this sense (key 0: GOOD ones).
    size_t Count(uint8_t opcode, uint8_t key = 0, uint8_t asc = 0, uint8_t ascq = 0) const;

    // ---- CD media (sim_cd_commands.cpp) ----------------------------------------------
    // What was wrong in the sectors, Q frames and CD-Text packs the host wrote.
    std::vector<std::string> CdEncodingErrors() const;
    uint64_t CdEncodingErrorCount() const;
    std::vector<SimCdTrack> CdTracks() const;
    int32_t CdLeadOut() const;
    // CD-Text of the recorded disc: track 0 is the album.
    std::string CdTextTitle(uint32_t track) const;
    // Saves the recorded disc as 2352-byte sectors with a CUE sheet.
    bool SaveBinCue(const std::string& binPath, const std::string& cuePath, std::string* error) const;

private:
    struct Outcome {
        uint8_t status = Quillon::kScsiStatusGood;
        uint8_t key = 0, asc = 0, ascq = 0;
        int32_t osError = 0;
        bool hostTimeout = false;
        uint32_t filled = 0; // bytes of the buffer the answer filled
    };
    // A write held in the volatile cache. On media whose unwritten blocks
    // are holes it is already stored in the image (stored: only its runs are
    // kept, and a drop punches them out again); elsewhere it holds the data.
    struct CachedWrite {
        uint32_t lba;
        uint32_t trackNumber;
        uint32_t blocks;
        bool stored;
        std::vector<uint8_t> data;
        std::vector<SimMedium::Run> runs;
    };
    struct ImmedWork {
        uint64_t endMs = 0;
        uint8_t ascq = 0; // 04h format, 07h blank/close, 08h flush
    };
    struct Request {
        const uint8_t* cdb;
        uint8_t cdbLength;
        uint8_t* buffer;
        uint32_t length;
        int32_t direction;
    };
    // The log's hash of a WRITE's data, and which of its whole blocks are
    // zero: worked out once per command, when first asked for.
    struct WriteScan {
        bool done = false;
        bool zero = true;
        uint64_t hash = 0;
        std::vector<SimMedium::Run> runs;
    };

    Quillon::ScsiReply ExecuteLocked(const uint8_t* cdb, uint8_t cdbLength, void* buffer, uint32_t length,
                                     int32_t direction, std::vector<int>* events);
    static Outcome Check(uint8_t key, uint8_t asc, uint8_t ascq);
    Outcome Answer(const Request& r, const uint8_t* data, uint32_t size, uint32_t alloc);
    Outcome Dispatch(const Request& r, std::string* faultLabel);
    bool FaultFires(const Request& r, Outcome* out, std::string* label);
    bool IsMediumAccess(uint8_t opcode) const;
    void StartWork(uint32_t durationMs, uint8_t ascq);
    void Deliver(const std::vector<int>& events); // call without the lock held
    void LoadMedium(uint64_t nowMs);

    // ---- folder (sim_folder.cpp) ----------------------------------------------------
    std::string StateTextLocked() const;
    bool ApplyStateTextLocked(const std::string& text, std::string* error);
    bool SaveFolderLocked();
    // Commands after which the disc may hold something new.
    static bool ChangesMedium(uint8_t op);
    // Takes in the folder's state when another process changed it; a swapped
    // disc queues its change event.
    void SyncWithFolderLocked();

    // command groups
    Outcome Inquiry(const Request& r);
    Outcome ModeSense(const Request& r);
    Outcome ModeSelect(const Request& r);
    Outcome GetConfiguration(const Request& r);
    Outcome GetPerformance(const Request& r);
    Outcome SetStreaming(const Request& r);
    Outcome ReadBufferCapacity(const Request& r);
    Outcome ReadDiscInformation(const Request& r);
    Outcome ReadTrackInformation(const Request& r);
    Outcome ReadFormatCapacities(const Request& r);
    Outcome ReadDiscStructure(const Request& r);
    Outcome SendDiscStructure(const Request& r);
    Outcome Read10(const Request& r);
    Outcome ReadToc(const Request& r);
    Outcome ReadCd(const Request& r);
    Outcome StartStopUnit(const Request& r);
    Outcome Write10(const Request& r);
    Outcome SynchronizeCache(const Request& r);
    Outcome ReserveTrack(const Request& r);
    Outcome CloseTrackSession(const Request& r);
    Outcome Blank(const Request& r);
    Outcome FormatUnit(const Request& r);
    Outcome SendCueSheet(const Request& r);
    Outcome WriteCd(const Request& r);

    void BuildPage05(uint8_t* page, bool defaults) const;
    uint8_t ControlAdr(uint8_t point) const;
    uint32_t CurrentWriteSpeed() const;
    // False when a write could not be stored (the image file failed).
    bool FlushCache(size_t keepBytes);
    // What never reached the disc is not recorded: stored writes are punched
    // out again, and with rollBack the tracks fall back to their flushed state.
    void DiscardCache(bool rollBack);
    void DropCache() { DiscardCache(true); }
    size_t CachedBytes() const { return cachedBytes_; }
    // Writes go to the image at once, as only a drop can undo them.
    bool StoresWrites() const;
    bool StoreWrite(const Request& r, uint32_t lba, uint32_t blocks);
    const WriteScan& ScanWrite(const Request& r);
    bool WriteTypeRefused(const SimWriteParameters& p, uint8_t* asc) const;
    void ReadAnswerDelay(const std::string& dir);
    void CompleteFullReservations();

    mutable std::mutex mutex_;
    std::string folder_;
    // Real (not virtual) milliseconds each answer other than a data transfer
    // takes: a drive spinning up, for tests of callers that must not wait on
    // it. From the file "answer-delay-ms" of the drive folder (read again
    // when the folder's state changes); 0 without it.
    std::atomic<uint32_t> answerDelayMs_{0};
    SimPreset preset_;
    SimSwitches switches_;
    SimDurations durations_;
    SimMedium medium_;
    SimWriteParameters page05_;
    bool page05Set_ = false;
    bool page30Enabled_ = false;
    bool trayOpen_ = false;
    bool unplugged_ = false;
    uint8_t pendingAttentionAsc_ = 0; // 28h after a load, 29h after a power loss
    uint64_t readyAtMs_ = 0;
    ImmedWork work_;
    uint32_t streamingKbps_ = 0;
    uint32_t streamingEndLba_ = 0;
    uint16_t cdReadKbps_ = 0;
    uint16_t cdWriteKbps_ = 0;
    bool opcDone_ = false;
    bool firstWriteSeen_ = false;
    std::deque<CachedWrite> cache_;
    size_t cachedBytes_ = 0;
    WriteScan writeScan_; // of the WRITE being executed
    std::vector<std::vector<uint8_t>> spareBuffers_; // of flushed writes, for the next ones
    std::vector<uint8_t> cueSheet_; // the last accepted cue sheet
    SimCdRecorder cdRecorder_;
    bool saveWanted_ = false;       // the disc changed: write the folder's state after the command
    SimFolderStamp stamp_;            // of the state file as last read or written here
    std::chrono::steady_clock::time_point lastSync_; // of the last look at the state file
    std::chrono::steady_clock::time_point lastSave_; // of the last save of the state
    std::string syncedText_;        // the state as last read or written here
    uint64_t discSerial_ = 0;       // changes whenever a disc is inserted or ejected
    std::vector<SimFault> faults_;
    std::vector<SimLogEntry> log_;
    std::vector<int> pendingEvents_; // raised after the command, outside the lock
    uint64_t sequence_ = 0;

    // Event delivery has its own lock, so that a sink may call the drive.
    std::mutex sinkMutex_;
    std::condition_variable sinkIdle_;
    std::vector<std::thread::id> delivering_; // threads inside a sink call
    SimEventSink sink_;
};

// The simulated drive folders that QUILLON_SIM_DRIVES lists, in order.
std::vector<std::string> ListedSimDrives();
// The listed folder that names the same folder as name ("./d" and "/abs/d"
// do), as listed; empty when none does.
std::string ListedSimDrive(const std::string& name);
// The drive object of a listed folder, shared by everybody in the process
// that opens the same folder; null with *error when the name is not listed or
// the folder cannot be loaded.
std::shared_ptr<CSimDrive> OpenSimDrive(const std::string& name, std::string* error);
// Why a folder that holds no drive state is no simulated drive, in words.
std::string NotADriveText(const std::string& folder);
// The drive object of any folder (tests and the tool), listed or not.
std::shared_ptr<CSimDrive> OpenSimDriveFolder(const std::string& folder, std::string* error);

} // namespace QuillonSim
