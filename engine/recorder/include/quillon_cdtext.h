/* Quillon, CD-Text: the album's and each track's title and performer that
 * session at once (with a raw P-W first track) and disc at once with raw
 * P-W write into the lead-in. Conventions as in quillon_types.h. */
#pragma once

#include "quillon_drive.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sets entry 0 (the album) or entry n (track n, up to 99). Texts are UTF-8
 * and are stored as ISO 8859-1, at most 31 bytes each; a longer text or an
 * entry past 99 gives 2. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetCdText(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                         uint32_t* systemError, ScsiFailureInfo* failure,
                                                         uint32_t entry, const char* performer, const char* title);
/* Drops every entry. */
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ClearCdText(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                           uint32_t* systemError, ScsiFailureInfo* failure);

#ifdef __cplusplus
} /* extern "C" */
#endif
