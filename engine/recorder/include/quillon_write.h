/* Quillon, writing side: the writers of a burner object (track at once for
 * every medium; session at once and disc at once, which write CDs only),
 * closing, and erasing. Conventions as in quillon_types.h; the burner comes
 * from Quillon_CdvdBurnerGrabber_Create (quillon_drive.h), and its progress
 * callback is called on the writing thread. */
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
/* Closes the track and session that the last track-at-once run left open
 * (finalises a DVD+R); nothing after the other writers. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_CloseSession(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                            uint32_t* systemError, ScsiFailureInfo* failure);
/* Erases the medium: type 0 full, 1 minimal (BLANK); the overwritable media
 * are formatted instead. Returns when the drive is done. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_Blank(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                     uint32_t* systemError, ScsiFailureInfo* failure,
                                                     uint32_t type);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(QuillonTrack) == 287, "track record layout");
#endif
