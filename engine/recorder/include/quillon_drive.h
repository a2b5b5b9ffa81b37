/* Quillon, drive side: the C functions over the burner object
 * CQuillon_CdvdBurnerGrabber (identification, abilities, speeds, disc and
 * track state, table of contents, eject) and the records they fill.
 * Conventions as in quillon_types.h. */
#pragma once

#include "quillon_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Progress callback of a burner object: reason, context, then two pointers
 * (or 0) whose meaning depends on the reason. */
typedef void(QUILLON_CALL* QUILLON_PROGRESS_CALLBACK)(uint32_t reason, void* context, void* first, void* second);

/* Medium classes (GetDiscStatus, from the current MMC profile). */
enum {
    QUILLON_MEDIUM_NONE = 0,
    QUILLON_MEDIUM_CD_ROM = 1,
    QUILLON_MEDIUM_CD_R = 2,
    QUILLON_MEDIUM_CD_RW = 3,
    QUILLON_MEDIUM_DVD_ROM = 4,
    QUILLON_MEDIUM_DVD_R = 5,
    QUILLON_MEDIUM_DVD_RAM = 6,
    QUILLON_MEDIUM_DVD_RW_RO = 7,   /* restricted overwrite */
    QUILLON_MEDIUM_DVD_RW_SEQ = 8,  /* sequential */
    QUILLON_MEDIUM_DVD_PLUS_RW = 9,
    QUILLON_MEDIUM_DDCD_ROM = 10,
    QUILLON_MEDIUM_DDCD_R = 11,
    QUILLON_MEDIUM_DDCD_RW = 12,
    QUILLON_MEDIUM_DVD_PLUS_R = 13,
    QUILLON_MEDIUM_NOT_READY = 14,  /* GetDiscStatus only: the unit did not become ready */
    QUILLON_MEDIUM_DVD_PLUS_R_DL = 15,
    QUILLON_MEDIUM_DVD_R_DL = 16,
    QUILLON_MEDIUM_BD_ROM = 17,
    QUILLON_MEDIUM_BD_R = 18,
    QUILLON_MEDIUM_BD_RE = 19
};

/* Features record: the caller sets size (at least 46); every other byte is
 * 0 or 1. */
typedef struct QuillonFeatures {
    uint32_t size;             /* 0 */
    uint8_t notBdr101a;        /* 4: 1 unless the drive is PIONEER "BDR-101A" */
    uint8_t cdRRead;           /* 5 */
    uint8_t cdRWrite;          /* 6 */
    uint8_t cdRwRead;          /* 7 */
    uint8_t cdRwWrite;         /* 8 */
    uint8_t dvdRomRead;        /* 9 */
    uint8_t dvdRRead;          /* 10 */
    uint8_t dvdRWrite;         /* 11 */
    uint8_t dvdRDlRead;        /* 12 */
    uint8_t dvdRDlWrite;       /* 13 */
    uint8_t dvdRwRead;         /* 14 */
    uint8_t dvdRwWrite;        /* 15 */
    uint8_t reserved16[2];     /* 16 */
    uint8_t dvdRamRead;        /* 18 */
    uint8_t dvdRamWrite;       /* 19 */
    uint8_t dvdPlusRwPresent;  /* 20 */
    uint8_t dvdPlusRwWrite;    /* 21 */
    uint8_t dvdPlusRwDlPresent;/* 22 */
    uint8_t dvdPlusRwDlWrite;  /* 23 */
    uint8_t dvdPlusRPresent;   /* 24 */
    uint8_t dvdPlusRWrite;     /* 25 */
    uint8_t dvdPlusRDlPresent; /* 26 */
    uint8_t dvdPlusRDlWrite;   /* 27 */
    uint8_t bdRomRead;         /* 28 */
    uint8_t bdRRead;           /* 29 */
    uint8_t bdRWrite;          /* 30 */
    uint8_t reserved31[2];     /* 31 */
    uint8_t bdReRead;          /* 33 */
    uint8_t bdReWrite;         /* 34 */
    uint8_t reserved35[2];     /* 35 */
    uint8_t hdDvdRomRead;      /* 37 */
    uint8_t hdDvdRRead;        /* 38 */
    uint8_t hdDvdRWrite;       /* 39 */
    uint8_t reserved40[2];     /* 40 */
    uint8_t hdDvdRamRead;      /* 42 */
    uint8_t hdDvdRamWrite;     /* 43 */
    uint8_t reserved44[2];     /* 44 */
} QuillonFeatures;

/* Disc information record (READ DISC INFORMATION, MMC-5 §6.22.3). */
typedef struct QuillonDiscInformation {
    uint8_t filled;            /* 0 */
    uint8_t discStatus;        /* 1: 0 empty, 1 incomplete, 2 complete, 3 other */
    uint8_t lastSessionState;  /* 2 */
    uint8_t erasable;          /* 3 */
    uint8_t firstTrack;        /* 4 */
    uint8_t sessions;          /* 5 */
    uint8_t firstTrackOfLastSession; /* 6 */
    uint8_t lastTrackOfLastSession;  /* 7 */
    uint8_t unrestrictedUse;   /* 8 */
    uint8_t barCodeValid;      /* 9 */
    uint8_t discIdValid;       /* 10 */
    uint8_t discType;          /* 11 */
    uint8_t answer12to23[12];  /* 12: disc id, last-session lead-in, last possible lead-out */
    uint8_t barCode[8];        /* 24 */
    uint8_t opcTables;         /* 32 */
} QuillonDiscInformation;

/* Track information record (READ TRACK INFORMATION, MMC-5 §6.27.3). */
typedef struct QuillonTrackInformation {
    uint8_t valid;             /* 0 */
    uint8_t trackNumber;       /* 1 */
    uint8_t sessionNumber;     /* 2 */
    uint8_t trackMode;         /* 3 */
    uint8_t copy;              /* 4 */
    uint8_t damage;            /* 5 */
    uint8_t dataMode;          /* 6 */
    uint8_t fixedPacket;       /* 7 */
    uint8_t packet;            /* 8 */
    uint8_t blank;             /* 9 */
    uint8_t reservedTrack;     /* 10 */
    uint8_t nextWritableValid; /* 11 */
    uint32_t trackStart;       /* 12 */
    uint32_t nextWritable;     /* 16 */
    uint32_t freeBlocks;       /* 20 */
    uint32_t fixedPacketSize;  /* 24 */
} QuillonTrackInformation;

#pragma pack(push, 1)
typedef struct QuillonTocEntry {
    uint8_t filled;            /* 0 */
    uint8_t track;             /* 1 */
    uint8_t session;           /* 2 */
    int32_t startLba;          /* 3 */
    uint8_t startMsf[3];       /* 7 */
    int32_t lastLba;           /* 10 */
    uint8_t lastMsf[3];        /* 14 */
    uint8_t adr2;              /* 17 */
    uint8_t adr3;              /* 18 */
    uint8_t fourChannel;       /* 19 */
    uint8_t preEmphasis;       /* 20 */
    uint8_t dataTrack;         /* 21 */
    uint8_t audioTrack;        /* 22 */
    uint8_t copyPermitted;     /* 23 */
    uint8_t dataMode;          /* 24 */
    uint8_t form;              /* 25 */
    uint32_t blockSize;        /* 26 */
    int32_t pregapStart;       /* 30 */
} QuillonTocEntry;

/* Table-of-contents record: 8923 bytes, zeroed by ReadTOC. */
typedef struct QuillonToc {
    uint8_t filled;            /* 0 */
    uint8_t dvd;               /* 1: 0 CD, 1 DVD or BD */
    uint8_t reserved2[7];      /* 2 */
    uint8_t sessions;          /* 9 */
    uint8_t trackCount;        /* 10 */
    uint8_t rawCount;          /* 11 */
    QuillonTocEntry tracks[100];      /* 12 */
    uint8_t trackRaw[100][11];        /* 3412 */
    uint8_t raw[401][11];             /* 4512: READ TOC format 2 descriptors */
} QuillonToc;
#pragma pack(pop)

uint32_t QUILLON_CALL Quillon_GetVersion(void);
void QUILLON_CALL Quillon_SetTocReadFlag(uint8_t flag);

/* The failure block in words for a user: the command and its sense, e.g.
 * "WRITE(10) failed: MEDIUM ERROR, write error (sense 3/0C/00)". An empty
 * text when the block is not filled. */
void QUILLON_CALL Quillon_FailureInWords(const ScsiFailureInfo* failure, char* text, uint32_t textSize);

/* cacheMiB: 0 the default cache (writing), 1 for reading drive information. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Create(QUILLON_HANDLE* handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       QUILLON_PROGRESS_CALLBACK callback, void* context,
                                                       const char* deviceName, uint32_t cacheMiB);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDeviceInformation(QUILLON_HANDLE handle, char* vendor,
                                                                     char* product, char* revision,
                                                                     uint32_t* bufferSize);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetSupportedMedia(
    QUILLON_HANDLE handle, uint8_t* cdRRead, uint8_t* cdRwRead, uint8_t* dvdRomRead, uint8_t* dvdRRead,
    uint8_t* dvdRamRead, uint8_t* testWrite, uint8_t* cdRWrite, uint8_t* cdRwWrite, uint8_t* dvdRWrite,
    uint8_t* dvdRamWrite);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetCapabilities(QUILLON_HANDLE handle, uint8_t* dvdPlusRw,
                                                                uint8_t* dvdPlusR, uint8_t* dvdPlusRDl,
                                                                uint8_t* dvdPlusRwWrite, uint8_t* dvdPlusRWrite,
                                                                uint8_t* dvdPlusRDlWrite);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetFeatures(QUILLON_HANDLE handle, QuillonFeatures* features);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetBUP(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       uint8_t* enabled, uint8_t* supported);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetBUP(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       uint8_t enable);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetSpeeds(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t readKbps, uint32_t writeKbps);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetSpeeds(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t* currentRead, uint32_t* maximumRead,
                                                          uint32_t* currentWrite, uint32_t* maximumWrite);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SendOPC(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Eject(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                     uint32_t* systemError, ScsiFailureInfo* failure);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TestUnitReady(QUILLON_HANDLE handle, char* text,
                                                             uint32_t textSize, uint32_t* systemError,
                                                             ScsiFailureInfo* failure);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDiscInformation(QUILLON_HANDLE handle, char* text,
                                                                  uint32_t textSize, uint32_t* systemError,
                                                                  ScsiFailureInfo* failure,
                                                                  QuillonDiscInformation* information);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ReadTOC(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                       uint32_t* systemError, ScsiFailureInfo* failure,
                                                       QuillonToc* toc);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ProbeMedia(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                          uint32_t* systemError, ScsiFailureInfo* failure,
                                                          uint32_t trackNumber, QuillonTrackInformation* track);
/* The blocks of 2048 bytes the DVD medium holds, written or not: from the
 * format capacities and the track information. 0 for other media. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetMediumCapacity(QUILLON_HANDLE handle, char* text,
                                                                 uint32_t textSize, uint32_t* systemError,
                                                                 ScsiFailureInfo* failure, uint32_t* blocks);
/* The medium class (QUILLON_MEDIUM_*), not an exception number. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetDiscStatus(QUILLON_HANDLE handle);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_GetWriteCapabilities(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure,
                                                                    uint8_t* trackAtOnce, uint8_t* sessionAtOnce,
                                                                    uint8_t* discAtOncePq,
                                                                    uint8_t* discAtOnceRawPw);
/* Closes the track or session of the last track-at-once recording by medium. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_CloseSession(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                            uint32_t* systemError, ScsiFailureInfo* failure);
/* Erases a rewritable disc: formats DVD+RW, DVD-RAM and BD-RE, blanks the
 * others with the given type (0 full, 1 minimal). */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Blank(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                     uint32_t* systemError, ScsiFailureInfo* failure,
                                                     uint32_t blankingType);
/* The volume identifier of the ISO 9660 primary volume descriptor at block
 * 16, without trailing blanks; an empty text when there is none. label
 * holds at least size characters. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ReadVolumeLabel(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                               uint32_t* systemError, ScsiFailureInfo* failure,
                                                               char* label, uint32_t size);
/* Resolves a drive name to its device: writes the node ("sr0" gives
 * "/dev/sr0"; a simulated drive folder stands for itself) into out (at
 * least 1024 characters). 0 on success, 17 when no device has the name. */
uint32_t QUILLON_CALL Quillon_GetDeviceNameFromDrive(const char* deviceName, char* out);
/* The drive names the library offers: "sr0" .. "sr19" that exist, then the
 * simulated drive folders of QUILLON_SIM_DRIVES. Writes at most maxNames
 * names of up to 1024 characters each into names[i]; returns the count. */
uint32_t QUILLON_CALL Quillon_EnumerateDrives(char (*names)[1024], uint32_t maxNames);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(QuillonTrackInformation) == 28, "track information record layout");
static_assert(sizeof(QuillonTocEntry) == 34, "table-of-contents entry layout");
static_assert(sizeof(QuillonToc) == 8923, "table-of-contents record layout");
static_assert(sizeof(QuillonDiscInformation) == 33, "disc information record layout");
static_assert(offsetof(QuillonFeatures, notBdr101a) == 4 && offsetof(QuillonFeatures, dvdRamRead) == 18 &&
                  offsetof(QuillonFeatures, dvdPlusRwPresent) == 20 && offsetof(QuillonFeatures, bdReRead) == 33 &&
                  offsetof(QuillonFeatures, hdDvdRomRead) == 37 && offsetof(QuillonFeatures, hdDvdRamWrite) == 43,
              "features record layout");
static_assert(offsetof(QuillonDiscInformation, answer12to23) == 12 && offsetof(QuillonDiscInformation, opcTables) == 32,
              "disc information record layout");
static_assert(offsetof(QuillonTocEntry, lastLba) == 10 && offsetof(QuillonTocEntry, blockSize) == 26 &&
                  offsetof(QuillonToc, trackRaw) == 3412 && offsetof(QuillonToc, raw) == 4512,
              "table-of-contents record layout");
#endif
