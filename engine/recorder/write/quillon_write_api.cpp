// The writing side of the C interface: each function runs its writer under
// the boundary guard and the burner's lock, so no exception crosses it.
#include "quillon_write.h"

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "image/cquillon_filetree.h"
#include "source/cquillon_diskfile.h"
#include "write/cquillon_writesource.h"
#include "write/quillon_writers.h"

#include <cstring>
#include <memory>

namespace {

using QuillonWrite::TrackOptions;

template <class Body>
uint32_t OnBurner(QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError,
                  ScsiFailureInfo* failure, Body&& body)
{
    QuillonFailureArgs args;
    args.text = text;
    args.textSize = textSize;
    args.systemError = systemError;
    args.failure = failure;
    if (failure)
        std::memset(failure, 0, sizeof(*failure));
    CQuillon_CdvdBurnerGrabber* burner = CQuillon_Object::FromHandle<CQuillon_CdvdBurnerGrabber>(handle);
    if (!burner)
        return QUILLON_ERR_INVALID_ARGUMENT;
    return Quillon_Guard(args, [&] {
        std::lock_guard<std::recursive_mutex> guard(burner->Lock());
        body(*burner);
    });
}

TrackOptions Options(uint8_t xa, uint32_t testWrite, uint8_t append, uint32_t progress, uint32_t buffer)
{
    TrackOptions o;
    o.xa = xa != 0;
    o.testWrite = testWrite != 0;
    o.append = append != 0;
    o.progressSeconds = progress;
    o.bufferSeconds = buffer;
    return o;
}

CQuillon_FileTree* BuiltTree(QUILLON_HANDLE handle, const char* where)
{
    CQuillon_FileTree* tree = CQuillon_Object::FromHandle<CQuillon_FileTree>(handle);
    if (!tree)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "Quillon:%s(): m__PVOID__Tree == NULL!!!", where);
    if (!tree->IsImageBuilt())
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "Quillon:%s(): the tree holds no image", where);
    return tree;
}

// CD-only writers: refused on DVD by the writer's own rule; the CD writers
// themselves are not part of this library yet.
[[noreturn]] void NoCdWriter(const char* where)
{
    QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "Quillon:%s(): CD writing in this mode is not available", where);
}

} // namespace

extern "C" {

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
        // An image is always a plain data source: whatever its content, it is
        // never taken for an audio file.
        std::unique_ptr<IQuillon_WriteSource> source =
            Quillon_FileWriteSource(new CQuillon_DiskFile(path), true);
        QuillonWrite::TrackAtOnce(b, *source, Options(xa, testWrite, append, progressSeconds, bufferSeconds));
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SessionAtOnce(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                             uint32_t* systemError, ScsiFailureInfo* failure,
                                                             const QuillonTrackList* tracks, uint8_t, uint32_t,
                                                             uint8_t, uint32_t, uint32_t)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        if (!tracks || tracks->count == 0)
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "\nQuillon:Quillon_CdvdBurnerGrabber_SessionAtOnce(): m__PVOID__File == NULL!!!\n");
        QuillonWrite::RefuseSessionAtOnceOnDvd(b);
        NoCdWriter("Quillon_CdvdBurnerGrabber_SessionAtOnce");
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure, const QuillonTrackList*,
                                                                    uint8_t, uint32_t, uint8_t, uint8_t, uint32_t,
                                                                    uint32_t)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        QuillonWrite::RefuseDiscAtOnceOnDvd(b, false);
        NoCdWriter("Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile");
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                    uint8_t, uint32_t, uint8_t, uint32_t, uint32_t)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        BuiltTree(tree, "Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree");
        QuillonWrite::RefuseDiscAtOnceOnDvd(b, false);
        NoCdWriter("Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree");
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(QUILLON_HANDLE handle, char* text,
                                                                       uint32_t textSize, uint32_t* systemError,
                                                                       ScsiFailureInfo* failure,
                                                                       const QuillonTrackList*, uint8_t, uint32_t,
                                                                       uint8_t, uint8_t, uint32_t, uint32_t)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        QuillonWrite::RefuseDiscAtOnceOnDvd(b, true);
        NoCdWriter("Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile");
    });
}

uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(QUILLON_HANDLE handle, char* text,
                                                                       uint32_t textSize, uint32_t* systemError,
                                                                       ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                       uint8_t, uint32_t, uint8_t, uint32_t,
                                                                       uint32_t)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        BuiltTree(tree, "Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree");
        QuillonWrite::RefuseDiscAtOnceOnDvd(b, true);
        NoCdWriter("Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree");
    });
}

} // extern "C"
