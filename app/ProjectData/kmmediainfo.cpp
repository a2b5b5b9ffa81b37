/*
 * Deep-copies and frees the C-style media records. Strings are copied with strdup, arrays are
 * allocated with calloc, and everything is released with free. Each copy zeroes the destination
 * first, so a null source gives an empty record. If an allocation fails, the copy clears what it
 * built and rethrows, leaving the destination empty. Clearing frees every owned string and array
 * and then zeroes the record, so clearing twice is harmless.
 */
#include "kmmediainfo.h"

#include "base_exception.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kSource = "ProjectData\\kmmediainfo";

// A null string copies as null. Only a failed strdup throws.
char* Duplicate(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = strdup(text);
    if (!copy)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "No enough memory", kSource);
    return copy;
}

// A count of zero or less gives null without throwing. calloc zero-fills, so every pointer in a
// fresh element is null until copied, and a clear after a partial copy frees only what exists.
template <typename T>
T* AllocateArray(int32_t count)
{
    if (count <= 0)
        return nullptr;
    T* array = static_cast<T*>(calloc(static_cast<size_t>(count), sizeof(T)));
    if (!array)
        KALVO_THROW(KALVO_ERR_NO_MEMORY, "No enough memory", kSource);
    return array;
}

} // namespace

void KMCopyStreamInfo(KMMediaStreamInfo* dst, const KMMediaStreamInfo* src)
{
    // The destination's old contents are overwritten, not freed, so callers must pass a fresh or
    // cleared record.
    memset(dst, 0, sizeof *dst);
    if (!src)
        return;
    try {
        dst->codecName = Duplicate(src->codecName);
        dst->type = src->type;
        dst->streamId = src->streamId;
        dst->language = Duplicate(src->language);
        memcpy(dst->fourcc, src->fourcc, sizeof dst->fourcc);
        dst->title = Duplicate(src->title);
        dst->width = src->width;
        dst->height = src->height;
        dst->frameRateNum = src->frameRateNum;
        dst->frameRateDen = src->frameRateDen;
        dst->pixelAspect = src->pixelAspect;
        dst->bitRate = src->bitRate;
        dst->sampleRate = src->sampleRate;
        dst->channels = src->channels;
        dst->bitsPerSample = src->bitsPerSample;
        dst->reserved64 = src->reserved64;
        dst->duration = src->duration;
        dst->disposition = src->disposition;
    } catch (...) {
        KMClearStreamInfo(dst);
        throw;
    }
}

void KMClearStreamInfo(KMMediaStreamInfo* info)
{
    if (!info)
        return;
    free(info->codecName);
    free(info->language);
    free(info->title);
    memset(info, 0, sizeof *info);
    info->duration = 0.0;
}

void KMCopyMovieInfo(KMMovieInfo* dst, const KMMovieInfo* src)
{
    memset(dst, 0, sizeof *dst);
    if (!src)
        return;
    try {
        dst->name = Duplicate(src->name);
        dst->movieId = src->movieId;
        if (src->streams && src->streamCount > 0) {
            dst->streams = AllocateArray<KMMediaStreamInfo>(src->streamCount);
            // The count is set before the element copies, so a throw partway through still lets
            // KMClearMovieInfo walk every element. Untouched elements are all zero, and the
            // failing one has already cleared itself.
            dst->streamCount = src->streamCount;
            for (int32_t i = 0; i < src->streamCount; ++i)
                KMCopyStreamInfo(&dst->streams[i], &src->streams[i]);
        }
        if (src->meta && src->metaCount > 0) {
            // Holds 2 × metaCount strings, which are copied and later freed over that same doubled
            // count.
            dst->meta = AllocateArray<char*>(2 * src->metaCount);
            dst->metaCount = src->metaCount;
            for (int32_t i = 0; i < 2 * src->metaCount; ++i)
                dst->meta[i] = Duplicate(src->meta[i]);
        }
        if (src->entries && src->entryCount > 0) {
            dst->entries = AllocateArray<KMMovieEntry>(src->entryCount);
            dst->entryCount = src->entryCount;
            for (int32_t i = 0; i < src->entryCount; ++i) {
                dst->entries[i].startMs = src->entries[i].startMs;
                dst->entries[i].endMs = src->entries[i].endMs;
                dst->entries[i].title = Duplicate(src->entries[i].title);
                dst->entries[i].language = Duplicate(src->entries[i].language);
                dst->entries[i].reserved = Duplicate(src->entries[i].reserved);
            }
        }
        dst->text = Duplicate(src->text);
        dst->flags = src->flags;
        dst->value = src->value;
    } catch (...) {
        KMClearMovieInfo(dst);
        throw;
    }
}

void KMClearMovieInfo(KMMovieInfo* info)
{
    if (!info)
        return;
    free(info->name);
    // Each loop also tests the array pointer, so a count without an array frees nothing.
    for (int32_t i = 0; info->streams && i < info->streamCount; ++i)
        KMClearStreamInfo(&info->streams[i]);
    free(info->streams);
    for (int32_t i = 0; info->meta && i < 2 * info->metaCount; ++i)
        free(info->meta[i]);
    free(info->meta);
    for (int32_t i = 0; info->entries && i < info->entryCount; ++i) {
        free(info->entries[i].title);
        free(info->entries[i].language);
        free(info->entries[i].reserved);
    }
    free(info->entries);
    free(info->text);
    memset(info, 0, sizeof *info);
}
