/*
 * Provides a source that reads several parts as one stream, the WRITE(10) helper, the lead-in
 * lookup, and the loop that writes a source through the burner's write cache. The loop rewinds the
 * source, starts the cache on it, waits until the cache is full, then takes the filled objects in
 * order. Each one is written at the running address and handed back. The cache is stopped both on
 * success and on any exception.
 */
#include "write/cd_write_loop.h"

#include "cd/quillon_cd_address.h"
#include "common/cquillon_exception.h"
#include "source/cquillon_file.h"
#include "image/cquillon_filetree.h"
#include "write/cquillon_writecache.h"
#include "write/write_reports.h"

#include <algorithm>

namespace QuillonWrite {

void CdPartsSource::Add(CQuillon_FileTree* tree)
{
    // Only the pointer is captured, so the tree must outlive the write. Its size is read now and
    // not again.
    parts_.push_back({tree->Size(), [tree](uint64_t n, void* d) { tree->Read(n, d); },
                      [tree] { tree->SeekToBegin(); }});
    size_ += tree->Size();
}

void CdPartsSource::Add(CQuillon_File* file)
{
    parts_.push_back({file->Size(), [file](uint64_t n, void* d) { file->Read(n, d); },
                      [file] { file->SeekToBeginUnsafe(0); }});
    size_ += file->Size();
}

void CdPartsSource::Read(uint64_t count, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (count) {
        // Asking for more bytes than all parts hold together throws instead of leaving the buffer
        // partly filled.
        if (current_ >= parts_.size())
            QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "CdPartsSource::Read(): %llu bytes past the end!!!",
                          static_cast<unsigned long long>(count));
        Part& p = parts_[current_];
        // A single read can span several parts. A part of size 0 reads nothing and is stepped over
        // at once, because inPart_ already equals its size.
        const uint64_t n = std::min(count, p.size - inPart_);
        if (n)
            p.read(n, out);
        out += n;
        count -= n;
        inPart_ += n;
        if (inPart_ == p.size) {
            ++current_;
            inPart_ = 0;
        }
    }
}

void CdPartsSource::Rewind()
{
    for (Part& p : parts_)
        p.rewind();
    // Every part is rewound, so a second pass starts again at the first byte of the first part.
    current_ = 0;
    inPart_ = 0;
}

void WriteCdBlocks(CQuillon_CdvdBurnerGrabber& burner, int32_t lba, uint32_t blocks, const uint8_t* data,
                   uint32_t bytes)
{
    // A negative address goes out in two's complement, so -150 becomes 0xFFFFFF6A. The block count
    // is cut to 16 bits, and the callers' runs stay far below that.
    burner.Device().Write10(static_cast<uint32_t>(lba), static_cast<uint16_t>(blocks), data, bytes);
}

int32_t LeadInStart(CQuillon_CdvdBurnerGrabber& burner, const char* prefix)
{
    QuillonDiscInformation info;
    burner.GetDiscInformation(&info);
    // answer12to23 holds answer bytes 12-23: the lead-in MSF at 17-19. A
    // used disc names none (FF:FF:FF) or is not empty.
    const uint8_t* msf = info.answer12to23 + 5;
    // Only disc status 0 with a lead-in MSF other than FF:FF:FF is accepted.
    if (info.discStatus != 0 || (msf[0] == 0xFF && msf[1] == 0xFF && msf[2] == 0xFF))
        QUILLON_THROW(QUILLON_ERR_BAD_RESPONSE, 0, "%sthe disc is not blank (disc status %d)", prefix,
                      static_cast<int>(info.discStatus));
    return Quillon_MsfToLba(msf[0], msf[1], msf[2]);
}

int32_t WriteThroughCache(CQuillon_CdvdBurnerGrabber& b, IQuillon_WriteSource& source, uint32_t blockSize,
                          uint32_t chunkBlocks, int32_t lba, const char* prefix, const TrackOptions& o,
                          CdRunProgress& progress)
{
    CQuillon_WriteCache& cache = b.WriteCache();
    source.Rewind();
    // Each cache object holds chunkBlocks whole blocks; at 2352 bytes with 26 blocks that is 61152
    // bytes.
    cache.Start(&source, blockSize, chunkBlocks * blockSize, prefix);
    try {
        WaitForFullCache(b, cache);
        WriteReports reports(o.progressSeconds, o.bufferSeconds);
        while (CQuillon_CacheObject* object = cache.Next([&] { b.Progress(25); })) {
            // An object with no blocks is handed back without a WRITE(10), and the address does
            // not move.
            if (object->blocks) {
                WriteCdBlocks(b, lba, object->blocks, object->buffer, object->bytes);
                lba += static_cast<int32_t>(object->blocks);
                progress.written += object->bytes;
            }
            cache.Return(object);
            reports.AfterWrite(b, true, &progress.total, &progress.written);
        }
        // The loop also ends when Next returns null before the source is used up; this is reported
        // as an error rather than returned as a short write.
        if (!cache.Finished())
            QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "%sthe write cache stopped before the end of the source",
                          prefix);
    } catch (...) {
        // The cache thread is stopped before the exception travels on, so it never keeps reading a
        // source the caller is about to free.
        cache.Stop();
        throw;
    }
    cache.Stop();
    return lba;
}

} // namespace QuillonWrite
