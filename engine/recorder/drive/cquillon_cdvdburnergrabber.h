// CQuillon_CdvdBurnerGrabber: the library's drive object, one per opened
// drive. It owns the reader device (and through it the transport), takes its
// lock for every public operation, and knows each medium's and each drive
// model's rules: identification and abilities, medium class, unit waits,
// disc and track state, write parameters, buffer-underrun protection,
// speeds, table of contents and eject.
#pragma once

#include "common/cquillon_object.h"
#include "drive/drive_models.h"
#include "mmc/cquillon_scsidevicecdvdromreader.h"
#include "quillon_drive.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class CQuillon_WriteCache;
class CQuillon_CdText;

class CQuillon_CdvdBurnerGrabber : public CQuillon_Object {
public:
    // Opens the drive (what the reader throws) and sets up the shared state.
    CQuillon_CdvdBurnerGrabber(QUILLON_PROGRESS_CALLBACK callback, void* context, const char* deviceName,
                               uint32_t cacheMiB);
    ~CQuillon_CdvdBurnerGrabber() override;

    std::recursive_mutex& Lock() { return lock_; }
    CQuillon_ScsiDeviceCdvdRomReader& Device() { return *device_; }
    Quillon::DriveIdentity Identity() const { return {device_->Vendor(), device_->Product()}; }

    // ---- identification and abilities (cached or GET CONFIGURATION) --------
    void GetDeviceInformation(char* vendor, char* product, char* revision, uint32_t* bufferSize);
    void GetSupportedMedia(uint8_t* out[10]);
    void GetCapabilities(uint8_t* out[6]);
    // 2 when the record is too small, else 0.
    uint32_t GetFeatures(QuillonFeatures* features);
    // A feature counts as present when the answer's data length is at least 12.
    bool FeaturePresent(uint16_t feature, uint8_t* descriptor = nullptr);

    // ---- medium and unit ------------------------------------------------------
    // The class of the loaded medium from its current profile; 0 when the
    // drive reports none or the command fails.
    uint32_t MediumClass();
    // Sends READ DISC INFORMATION and then TEST UNIT READY until each
    // succeeds (tries x sleep); never throws. False when the unit never
    // answered ready (no medium, or the tries ran out).
    bool WaitForUnit(uint32_t tries, uint32_t sleepMs, bool useDiscInformation, bool giveUpWithoutMedium);
    // Waits for the drive's own work (a flush, a close, an erase) to end. A
    // disc taken out meanwhile was not finished: the drive's answer to one
    // more TEST UNIT READY (medium not present) then fails the call.
    void WaitForWork(uint32_t tries, bool useDiscInformation);
    void TestUnitReady();
    void GetDiscInformation(QuillonDiscInformation* information);
    // The medium class, or 14 when the unit does not become ready; never throws.
    uint32_t GetDiscStatus();
    void GetWriteCapabilities(uint8_t* trackAtOnce, uint8_t* sessionAtOnce, uint8_t* discAtOncePq,
                              uint8_t* discAtOnceRawPw);
    void ReadTrackInformation(uint32_t trackNumber, QuillonTrackInformation* track);
    // What the DVD medium holds in blocks, whatever is written on it: the
    // larger of the current/maximum format capacity and the end of the
    // disc's last track (on a disc still open, the invisible track runs to
    // the end of the medium). 0 for other media.
    uint32_t MediumCapacity();
    void ReadTOC(QuillonToc* toc);
    void ReadVolumeLabel(char* label, uint32_t size);

    // ---- write parameters, protection, speeds ------------------------------------
    void SetWriteParameters(uint8_t writeType, uint8_t dataBlockType, uint8_t trackMode, bool testWrite,
                            bool multisession, uint8_t sessionFormat, const uint8_t subheader[4], bool linkSizeValid);
    // Selects a page 05h made from the drive's defaults, in the answer
    // buffer that holds it.
    void SelectDefaultWritePage(std::vector<uint8_t>& answer, uint8_t* page);
    void RestoreDefaultWriteParameters();
    void GetBUP(uint8_t* enabled, uint8_t* supported);
    void SetBUP(uint8_t enable);
    void SetSpeeds(uint32_t readKbps, uint32_t writeKbps);
    void GetSpeeds(uint32_t* currentRead, uint32_t* maximumRead, uint32_t* currentWrite, uint32_t* maximumWrite);
    void SendOPC();
    void Eject();

    // ---- ending a recording, erasing ---------------------------------------------
    // Flushes the drive's cache and waits for the unit, by model.
    void FlushCache();
    // Closes the track or session by medium (only after track at once).
    void CloseSession();
    // Erases a rewritable disc by medium: format or BLANK of the given type.
    void Blank(uint32_t blankingType);
    // DVD-RW quick format: 15h (restricted overwrite) or 13h (grow).
    void QuickFormat(bool full);
    void SetAppendMode(bool append) { appendMode_ = append; }
    void SetLastWriteMode(uint32_t mode) { lastWriteMode_ = mode; }
    // The disc was just blanked minimally (by any burner object): drives
    // refuse disc at once there, so the next track on a DVD-RW is written
    // incrementally. Taking the mark clears it.
    void SetBlankedMinimally(bool blanked) { blankedMinimally_ = blanked; }
    bool TakeBlankedMinimally() { return std::exchange(blankedMinimally_, false); }

    // The track that the last probe of track 255 resolved to.
    uint32_t CurrentTrack() const { return currentTrack_; }
    bool BufferUnderrunProtection() const { return bup_; }

    // ---- what the writers share (write/) -------------------------------------------
    // Calls the progress callback with a reason and its two pointers.
    void Progress(uint32_t reason, void* first = nullptr, void* second = nullptr)
    {
        if (callback_)
            callback_(reason, context_, first, second);
    }
    uint64_t CacheBytes() const { return cacheBytes_; }
    // The buffers and the cache thread, made at the first write run.
    CQuillon_WriteCache& WriteCache();
    // The CD-Text the CD writers put in the lead-in (write/cd_text_state.cpp).
    CQuillon_CdText& CdText();

private:
    bool DiscInformationSupported();
    void ReadRawTrackInformation(uint32_t trackNumber, uint8_t* answer);
    void BuildOverwritableTrack(uint32_t trackNumber, uint8_t* answer);
    uint32_t FormatCapacity(bool* formatted);
    void ReadTocForDvd(QuillonToc* toc);
    void ReadTocForCd(QuillonToc* toc);
    bool ReadFullTocForCd(QuillonToc* toc);
    void ReadCdTrackMode(QuillonTocEntry& entry);
    uint32_t RecordedVolumeBlocks();

    std::recursive_mutex lock_;
    std::unique_ptr<CQuillon_ScsiDeviceCdvdRomReader> device_;
    QUILLON_PROGRESS_CALLBACK callback_ = nullptr;
    void* context_ = nullptr;
    uint64_t cacheBytes_ = 0;
    bool bup_ = false;
    uint32_t currentTrack_ = 0;
    uint32_t lastWriteMode_ = 1;
    bool appendMode_ = false;
    bool blankedMinimally_ = false;
    std::unique_ptr<CQuillon_WriteCache> writeCache_;

    void Format(uint8_t formatCode, uint32_t blocks, uint8_t typeByte, uint32_t parameter);
    void Close(bool immed, uint8_t function, uint8_t track, bool discInformationWait);
    std::shared_ptr<CQuillon_CdText> cdText_;
};

// The library-wide table-of-contents flag (Quillon_SetTocReadFlag).
uint8_t Quillon_TocReadFlag();
