// Deep copies of the movie and stream records an outside source hands out.
// The source owns its records and may change or free them; items keep copies
// with every text duplicated (strdup) and free them with free().
#pragma once

#include "dravik.h"

// Copies src into dst, which must hold nothing (zeroed or cleared): the
// three texts are duplicated, the words the program never reads
// (reserved52, reserved68, reserved84) are zero in the copy. Throws
// 10021007 when memory runs out; dst then holds nothing.
void KMCopyStreamInfo(KMMediaStreamInfo* dst, const KMMediaStreamInfo* src);
// Frees the three texts and zeroes the record.
void KMClearStreamInfo(KMMediaStreamInfo* info);

// Copies a whole movie: name, streams, metadata pairs, entries and text.
// Same contract as KMCopyStreamInfo.
void KMCopyMovieInfo(KMMovieInfo* dst, const KMMovieInfo* src);
// Frees everything the copy owns and zeroes the record.
void KMClearMovieInfo(KMMovieInfo* info);
