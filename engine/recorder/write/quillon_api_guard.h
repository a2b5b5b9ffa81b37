// What the writing side's C functions share: the boundary guard around a
// burner call, the writer options from the C arguments, and the check of a
// tree handle.
#pragma once

#include "common/cquillon_exception.h"
#include "common/quillon_boundary.h"
#include "drive/cquillon_cdvdburnergrabber.h"
#include "image/cquillon_filetree.h"
#include "write/quillon_writers.h"

#include <cstring>
#include <mutex>

namespace QuillonWrite {

// Runs body on a burner handle and returns an error number. The failure record is zeroed before
// the handle is checked. An unknown handle returns QUILLON_ERR_INVALID_ARGUMENT without entering
// Quillon_Guard. Otherwise body runs under the burner's lock inside Quillon_Guard, whose result is
// returned.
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

// Any nonzero C flag becomes true. The two second counts are copied as they are.
inline TrackOptions Options(uint8_t xa, uint32_t testWrite, uint8_t append, uint32_t progress, uint32_t buffer)
{
    TrackOptions o;
    o.xa = xa != 0;
    o.testWrite = testWrite != 0;
    o.append = append != 0;
    o.progressSeconds = progress;
    o.bufferSeconds = buffer;
    return o;
}

// Returns a tree handle only when it is valid and holds a built image. An unknown handle throws an
// invalid-argument error, and an unbuilt tree throws an invalid-state error.
inline CQuillon_FileTree* BuiltTree(QUILLON_HANDLE handle, const char* where)
{
    CQuillon_FileTree* tree = CQuillon_Object::FromHandle<CQuillon_FileTree>(handle);
    if (!tree)
        QUILLON_THROW(QUILLON_ERR_INVALID_ARGUMENT, 0, "Quillon:%s(): m__PVOID__Tree == NULL!!!", where);
    if (!tree->IsImageBuilt())
        QUILLON_THROW(QUILLON_ERR_INVALID_STATE, 0, "Quillon:%s(): the tree holds no image", where);
    return tree;
}

} // namespace QuillonWrite
