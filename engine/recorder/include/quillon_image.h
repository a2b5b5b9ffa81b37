/* Quillon image side: the DVD-Video bridge image (UDF 1.02 + ISO 9660), the
 * file-tree reading functions, and the clock that images take their times
 * and volume identifier numbers from. Conventions: quillon_types.h. */
#pragma once

#include "quillon_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QuillonDVDVideo* QUILLON_DVDVIDEO;

/* Builds an image object over the files of a VIDEO_TS folder (the folder
 * that holds VIDEO_TS.IFO; names are matched without regard to case).
 * patch 1 rewrites the sector fields of the IFO and BUP copies. systemError
 * receives the system error of the last file taken or attempted (0 when it
 * was taken, 0xFFFFFFFF when its buffer could not be allocated). Results:
 * 0; 4 out of memory; 5 a required file missing or unreadable, or title sets
 * that cannot all be taken; 18 a file of 0x7FFFF800 bytes or more; else a
 * number of the file-source layer. */
uint32_t QUILLON_CALL Quillon_DVDVideo_Create(
    QUILLON_DVDVIDEO* image, const char* folder, uint8_t patch, char* text, uint32_t textSize,
    uint32_t* systemError, const char* label, const char* publisher, const char* application,
    int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
    int32_t millisecond);
/* Opens every title file of the image and keeps it open until Destroy: the
 * image is then read from the files as they were when taken, whatever
 * becomes of their names, and a file cut short since fails the read, naming
 * it and the bytes missing. Call it before Quillon_DVDVideo_GetTree (the
 * tree is made anew). Results: 0; 2 null handle; 5 a file that cannot be
 * opened or no longer has its size (named in text, its system error in
 * systemError). */
uint32_t QUILLON_CALL Quillon_DVDVideo_HoldFiles(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                                 uint32_t* systemError);
/* Total size of the image in bytes: 0; 2 null handle; 3 no inner tree. */
uint32_t QUILLON_CALL Quillon_DVDVideo_GetSizeInUCHARs(QUILLON_DVDVIDEO image, uint64_t* size);
/* Copies the next count bytes of the image (sequential from byte 0). */
uint32_t QUILLON_CALL Quillon_DVDVideo_Read(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                            uint32_t* systemError, uint32_t count,
                                            uint32_t unused, void* buffer);
/* The inner file tree (owned by the image; never destroy it). */
uint32_t QUILLON_CALL Quillon_DVDVideo_GetTree(QUILLON_DVDVIDEO image, QUILLON_HANDLE* tree);
/* Progress of Quillon_DVDVideo_WriteFile; a non-zero return cancels it. */
typedef uint32_t (*QuillonWriteProgress)(uint64_t done, uint64_t total, void* context);
/* Writes the whole image to fd from its current offset in one pass: the
 * volume structures from memory, the title files copied in the kernel where
 * the file systems allow (copy_file_range), else in large aligned reads and
 * writes. fd must not be opened for appending. progress (may be null) is
 * called as the bytes go out. Results: 0; 5 a read or write failed, or a
 * file ended before the size it had when it was taken (its system error in
 * systemError); 14 cancelled through progress. The reading position of
 * Quillon_DVDVideo_Read is left as it was. */
uint32_t QUILLON_CALL Quillon_DVDVideo_WriteFile(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                                 uint32_t* systemError, int fd, QuillonWriteProgress progress,
                                                 void* context);
/* Closes every file and frees the image; null does nothing. */
void QUILLON_CALL Quillon_DVDVideo_Destroy(QUILLON_DVDVIDEO image);

/* Size of a built tree's image: returns the low 32 bits and stores the high
 * 32 bits. 0 for a handle that is not a tree. */
uint32_t QUILLON_CALL Quillon_FileTree_GetSizeInUCHARs(QUILLON_HANDLE tree, uint32_t* high);
/* Reads the next count bytes of a built tree's image. */
uint32_t QUILLON_CALL Quillon_FileTree_Read(QUILLON_HANDLE tree, char* text, uint32_t textSize,
                                            uint32_t* systemError, uint32_t count, void* buffer);

/* The time an image is made at. */
typedef struct QuillonImageTime {
    int64_t epochSeconds; /* seeds the random number of the volume set identifier */
    int32_t year, month, day, hour, minute, second, millisecond; /* local time */
    int32_t gmtOffsetMinutes; /* local time minus UTC */
} QuillonImageTime;
typedef void (*QuillonImageClock)(QuillonImageTime* now, void* context);
/* Replaces the system clock for images (tests make two images of one folder
 * equal this way); null restores it. */
void Quillon_SetImageClock(QuillonImageClock clock, void* context);

#ifdef __cplusplus
} /* extern "C" */
#endif
