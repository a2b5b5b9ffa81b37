/* Quillon, the recording library: types shared by every C function of the
 * library (both the drive side and the image side).
 *
 * Conventions of the C interface:
 *  - A handle is an opaque pointer to a library object. A create function
 *    fills it, every call on the object takes it first, and it ends only
 *    through its own destroy function (Quillon_ObjectDestroy for burner and
 *    tree objects).
 *  - A function that can fail takes, right after the handle, four failure
 *    arguments: a text buffer for the message, its size in characters, a
 *    pointer that receives the system error (errno) for number 5, and a
 *    pointer to the caller's 54-byte ScsiFailureInfo (zeroed on entry,
 *    filled for number 8).
 *  - The result is an exception number: 0 for success, QUILLON_ERR_* else.
 *    Nothing is ever thrown across the interface.
 *  - A message that fills the whole text buffer is not terminated; the
 *    caller reads at most the given size. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The original calling convention was stdcall; amd64 has only one. */
#define QUILLON_CALL

typedef struct QuillonObject* QUILLON_HANDLE;

/* Exception numbers: the results of the C functions. */
enum {
    QUILLON_OK = 0,
    QUILLON_ERR_INVALID_ARGUMENT = 2,   /* also a null handle or too small a record */
    QUILLON_ERR_INVALID_STATE = 3,      /* also an image object without its tree */
    QUILLON_ERR_NO_MEMORY = 4,
    QUILLON_ERR_SYSTEM = 5,             /* system error in the status out-parameter */
    QUILLON_ERR_NOT_READY = 7,          /* drive stayed not ready or busy too long */
    QUILLON_ERR_COMMAND_FAILED = 8,     /* failure block holds CDB and sense data */
    QUILLON_ERR_NOT_CDVD_DEVICE = 9,
    QUILLON_ERR_BAD_RESPONSE = 10,      /* drive answer or medium does not fit */
    QUILLON_ERR_NO_EXCEPTION_OBJECT = 12,
    QUILLON_ERR_CANCELLED = 14,
    QUILLON_ERR_NAME_TOO_LONG = 15,
    QUILLON_ERR_BAD_TRACK = 17,
    QUILLON_ERR_FILE_TOO_LARGE = 18,    /* a DVD-Video file of 0x7FFFF800 bytes or more */
    QUILLON_ERR_AUDIO_FILE = 22         /* internal: the file-kind test recognised audio */
};

/* The 54-byte failure block handed to the caller; byte fields only, so the
 * layout is the wire layout on every platform. */
typedef struct ScsiFailureInfo {
    uint8_t filled;         /* 0: 1 when the block is filled */
    uint8_t cdbLength;      /* 1: length of the failed command descriptor block */
    uint8_t cdb[16];        /* 2: the CDB; bytes past cdbLength stay 0 */
    uint8_t senseLength;    /* 18: always 32 */
    uint8_t sense[32];      /* 19: sense data as the drive returned it */
    uint8_t reserved51;     /* 51: 0 */
    uint8_t scsiStatus;     /* 52: SCSI status byte of the command */
    uint8_t reserved53;     /* 53: 0 */
} ScsiFailureInfo;

/* Deletes a library object and clears the caller's handle; a null handle
 * (or a pointer to one) is only cleared. */
void QUILLON_CALL Quillon_ObjectDestroy(QUILLON_HANDLE* handle);

/* Library start-up, once per process (the engine's factory calls it): reads
 * the debug settings of both the library and its audio part. Later calls do
 * nothing. Returns 0. */
uint32_t QUILLON_CALL Quillon_Startup(void);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(ScsiFailureInfo) == 54, "ScsiFailureInfo is a 54-byte wire record");
#endif
