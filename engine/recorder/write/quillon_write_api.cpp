// The writing side of the C interface: each function runs its writer under
// the boundary guard and the burner's lock, so no exception crosses it.
#include "quillon_write.h"

#include "common/cquillon_exception.h"
#include "image/cquillon_filetree.h"
#include "source/cquillon_diskfile.h"
#include "source/cquillon_nembrafile.h"
#include "write/cd_tracks.h"
#include "write/cquillon_writesource.h"
#include "write/quillon_api_guard.h"
#include "write/quillon_writers.h"
#include "write/write_rules.h"

#include <memory>

using QuillonWrite::BuiltTree;
using QuillonWrite::OnBurner;
using QuillonWrite::Options;
using QuillonWrite::TrackOptions;

extern "C" {

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetBlankedMinimally(QUILLON_HANDLE handle, char* text,
                                                                   uint32_t textSize, uint32_t* systemError,
                                                                   ScsiFailureInfo* failure, uint8_t blanked)
{
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.SetBlankedMinimally(blanked != 0); });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnce(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                           uint32_t* systemError, ScsiFailureInfo* failure,
                                                           QUILLON_HANDLE tree, uint8_t xa, uint32_t testWrite,
                                                           uint8_t append, uint32_t progressSeconds,
                                                           uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        CQuillon_FileTree* t = BuiltTree(tree, "Quillon_CdvdBurnerGrabber_TrackAtOnce");
        t->SeekToBegin();
        std::unique_ptr<IQuillon_WriteSource> source = Quillon_TreeWriteSource(t);
        QuillonWrite::TrackAtOnce(b, *source, Options(xa, testWrite, append, progressSeconds, bufferSeconds));
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(QUILLON_HANDLE handle, char* text,
                                                                   uint32_t textSize, uint32_t* systemError,
                                                                   ScsiFailureInfo* failure, const char* path,
                                                                   uint8_t xa, uint32_t testWrite, uint8_t append,
                                                                   uint32_t progressSeconds, uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        if (!path || !*path)
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "\nQuillon:Quillon_CdvdBurnerGrabber_TrackAtOnceFromFile(): m__PVOID__File == NULL!!!\n");
        // An image is always a plain data source: only a CD takes audio, and
        // only from a file whose extension names an audio format.
        TrackOptions options = Options(xa, testWrite, append, progressSeconds, bufferSeconds);
        std::unique_ptr<IQuillon_WriteSource> source;
        if (QuillonWrite::IsAudioFileName(path) && QuillonWrite::IsCdFamily(b.MediumClass())) {
            source = Quillon_FileWriteSource(new CQuillon_NembraFile(path), true);
            options.kind = 2;
        } else {
            source = Quillon_FileWriteSource(new CQuillon_DiskFile(path), true);
        }
        QuillonWrite::TrackAtOnce(b, *source, options);
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_TrackAtOnceFromDescriptor(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure, int fd,
    uint64_t size, const char* name, uint8_t xa, uint32_t testWrite, uint8_t append, uint32_t progressSeconds,
    uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        if (fd < 0 || size == 0)
            QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0,
                          "Quillon_CdvdBurnerGrabber_TrackAtOnceFromDescriptor(): no file or an empty one");
        std::unique_ptr<IQuillon_WriteSource> source =
            Quillon_FileWriteSource(new CQuillon_DiskFile(fd, size, name ? name : "", size), true);
        QuillonWrite::TrackAtOnce(b, *source, Options(xa, testWrite, append, progressSeconds, bufferSeconds));
    });
}

} // extern "C"
