/* Quillon, writing side: the writers of a burner object (track at once for
 * every medium; session at once and disc at once, which write CDs only).
 * Closing and erasing are in quillon_drive.h. Conventions as in
 * quillon_types.h; the burner comes from Quillon_CdvdBurnerGrabber_Create,
 * and its progress callback is called on the writing thread. */
#pragma once

#include "quillon_drive.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* One track of a session-at-once or disc-at-once list. */
typedef struct QuillonTrack {
    uint8_t audio;          /* 0 */
    uint8_t xa;             /* 1 */
    uint8_t rawPw;          /* 2 */
    uint8_t reserved3[4];   /* 3 */
    uint32_t extraPregap;   /* 7: extra pre-gap blocks */
    char path[276];         /* 11: the track's file (UTF-8) */
} QuillonTrack;

typedef struct QuillonTrackList {
    uint32_t count;
    QuillonTrack tracks[99];
} QuillonTrackList;
#pragma pack(pop)

/* Tells the burner that the disc in its drive was just blanked minimally,
 * by this or another burner object (1), or not (0). Drives refuse disc at
 * once on such a DVD-RW, so its next track is written incrementally. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetBlankedMinimally(QUILLON_HANDLE handle, char* text,
                                                                   uint32_t textSize, uint32_t* systemError,
                                                                   ScsiFailureInfo* failure, uint8_t blanked);
/* Writes a built file tree's image (an ISO 9660 or DVD-Video tree) as one
 * data track. Options: XA flag, test write, append, progress interval and
 * buffer-report interval in seconds (0 switches a report off). */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnce(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                           uint32_t* systemError, ScsiFailureInfo* failure,
                                                           QUILLON_HANDLE tree, uint8_t xa, uint32_t testWrite,
                                                           uint8_t append, uint32_t progressSeconds,
                                                           uint32_t bufferSeconds);
/* Writes a file (an image) as one data track; options as above. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(QUILLON_HANDLE handle, char* text,
                                                                   uint32_t textSize, uint32_t* systemError,
                                                                   ScsiFailureInfo* failure, const char* path,
                                                                   uint8_t xa, uint32_t testWrite, uint8_t append,
                                                                   uint32_t progressSeconds, uint32_t bufferSeconds);
/* As TrackAtOnceFromFile, from an open file (fd, read with pread from
 * byte 0; the caller keeps it) that must hold size bytes, as it did when the
 * caller checked it: a file cut short since fails the burn, naming it (name)
 * and the bytes missing, rather than being padded with zeros. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnceFromDescriptor(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure, int fd,
    uint64_t size, const char* name, uint8_t xa, uint32_t testWrite, uint8_t append, uint32_t progressSeconds,
    uint32_t bufferSeconds);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SessionAtOnce(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                             uint32_t* systemError, ScsiFailureInfo* failure,
                                                             const QuillonTrackList* tracks, uint8_t mode,
                                                             uint32_t testWrite, uint8_t nextSession,
                                                             uint32_t progressSeconds, uint32_t bufferSeconds);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure,
    const QuillonTrackList* tracks, uint8_t mode, uint32_t testWrite, uint8_t append, uint8_t cdText,
    uint32_t progressSeconds, uint32_t bufferSeconds);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                    uint8_t xa, uint32_t testWrite, uint8_t append,
                                                                    uint32_t progressSeconds,
                                                                    uint32_t bufferSeconds);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure,
    const QuillonTrackList* tracks, uint8_t mode, uint32_t testWrite, uint8_t append, uint8_t cdText,
    uint32_t progressSeconds, uint32_t bufferSeconds);
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(QUILLON_HANDLE handle, char* text,
                                                                       uint32_t textSize, uint32_t* systemError,
                                                                       ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                       uint8_t xa, uint32_t testWrite,
                                                                       uint8_t append, uint32_t progressSeconds,
                                                                       uint32_t bufferSeconds);
#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(QuillonTrack) == 287, "track record layout");
#endif
