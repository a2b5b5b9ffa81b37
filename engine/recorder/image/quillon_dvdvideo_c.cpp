// The C functions of the DVD-Video image and of tree reading.
#include "quillon_image.h"

#include "common/quillon_boundary.h"
#include "image/cquillon_dvdvideo_image.h"

#include <new>

namespace {

// The handle is the object pointer itself, as Quillon_DVDVideo_Create hands it out; no check is
// made here, so each caller tests for null first.
CQuillon_DVDVideoImage* ImageOf(QUILLON_DVDVIDEO handle)
{
    return reinterpret_cast<CQuillon_DVDVideoImage*>(handle);
}

} // namespace

extern "C" {

uint32_t QUILLON_CALL Quillon_DVDVideo_Create(QUILLON_DVDVIDEO* image, const char* folder,
                                              uint8_t patch, char* text, uint32_t textSize,
                                              uint32_t* systemError, const char* label,
                                              const char* publisher, const char* application,
                                              int32_t year, int32_t month, int32_t day, int32_t hour,
                                              int32_t minute, int32_t second, int32_t millisecond)
{
    // A null out-pointer is refused before anything is allocated; *image is then cleared so the
    // caller sees null after any later failure.
    if (!image)
        return QUILLON_ERR_INVALID_ARGUMENT;
    *image = nullptr;
    // With nothrow new, a failed allocation becomes QUILLON_ERR_NO_MEMORY instead of an exception
    // crossing the C boundary.
    CQuillon_DVDVideoImage* made = new (std::nothrow) CQuillon_DVDVideoImage();
    if (!made)
        return QUILLON_ERR_NO_MEMORY;
    CQuillon_DVDVideoImage::Options options;
    // Null strings become empty ones, so Options always holds valid strings.
    options.folder = folder ? folder : "";
    // Only the value 1 turns patching on; 2 or 255 leave it off.
    options.patch = patch == 1;
    options.label = label ? label : "";
    options.publisher = publisher ? publisher : "";
    options.application = application ? application : "";
    options.year = year;
    options.month = month;
    options.day = day;
    options.hour = hour;
    options.minute = minute;
    options.second = second;
    options.millisecond = millisecond;
    uint32_t lastError = 0;
    uint32_t caughtError = 0;
    // Quillon_Guard runs Create and turns its failure into a status, with text written into the
    // caller's buffer of textSize bytes; caughtError gets the guard's system error and lastError
    // the one Create reports itself.
    const uint32_t result = Quillon_Guard({text, textSize, &caughtError, nullptr},
                                          [&] { made->Create(options, &lastError); });
    // For QUILLON_ERR_SYSTEM the caller receives the guard's code; for every other result it
    // receives Create's lastError, which is also written on success.
    if (systemError)
        *systemError = result == QUILLON_ERR_SYSTEM ? caughtError : lastError;
    // On failure the half-built image is deleted and *image stays null, so the caller has nothing
    // to destroy.
    if (result != QUILLON_OK) {
        delete made;
        return result;
    }
    *image = reinterpret_cast<QUILLON_DVDVIDEO>(made);
    return QUILLON_OK;
}

uint32_t QUILLON_CALL Quillon_DVDVideo_HoldFiles(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                                 uint32_t* systemError)
{
    if (!image)
        return QUILLON_ERR_INVALID_ARGUMENT;
    uint32_t caughtError = 0;
    // HoldFiles is guarded the same way, but systemError receives only the guard's caught code,
    // which starts at 0.
    const uint32_t result =
        Quillon_Guard({text, textSize, &caughtError, nullptr}, [&] { ImageOf(image)->HoldFiles(); });
    if (systemError)
        *systemError = caughtError;
    return result;
}

uint32_t QUILLON_CALL Quillon_DVDVideo_GetSizeInUCHARs(QUILLON_DVDVIDEO image, uint64_t* size)
{
    if (!image || !size)
        return QUILLON_ERR_INVALID_ARGUMENT;
    // A null tree is reported as QUILLON_ERR_INVALID_STATE instead of a size.
    CQuillon_FileTree* tree = ImageOf(image)->Tree();
    if (!tree)
        return QUILLON_ERR_INVALID_STATE;
    *size = tree->Size();
    return QUILLON_OK;
}

uint32_t QUILLON_CALL Quillon_DVDVideo_Read(QUILLON_DVDVIDEO image, char* text, uint32_t textSize,
                                            uint32_t* systemError, uint32_t count, uint32_t unused,
                                            void* buffer)
{
    (void)unused;
    if (!image)
        return QUILLON_ERR_INVALID_ARGUMENT;
    CQuillon_FileTree* tree = ImageOf(image)->Tree();
    if (!tree)
        return QUILLON_ERR_INVALID_STATE;
    // Unlike Create, systemError goes straight to the guard; count and buffer reach the tree
    // unchanged.
    return Quillon_Guard({text, textSize, systemError, nullptr}, [&] { tree->Read(count, buffer); });
}

uint32_t QUILLON_CALL Quillon_DVDVideo_GetTree(QUILLON_DVDVIDEO image, QUILLON_HANDLE* tree)
{
    if (!image || !tree)
        return QUILLON_ERR_INVALID_ARGUMENT;
    CQuillon_FileTree* inner = ImageOf(image)->Tree();
    if (!inner)
        return QUILLON_ERR_INVALID_STATE;
    *tree = inner->Handle();
    return QUILLON_OK;
}

void QUILLON_CALL Quillon_DVDVideo_Destroy(QUILLON_DVDVIDEO image)
{
    // Deleting a null handle does nothing, so destroying a handle that Create left null is
    // harmless.
    delete ImageOf(image);
}

uint32_t QUILLON_CALL Quillon_FileTree_GetSizeInUCHARs(QUILLON_HANDLE handle, uint32_t* high)
{
    CQuillon_FileTree* tree = CQuillon_Object::FromHandle<CQuillon_FileTree>(handle);
    // A handle that resolves to no tree yields size 0, since the return value has no room for a
    // status.
    const uint64_t size = tree ? tree->Size() : 0;
    // The 64-bit size is split: the low 32 bits are returned and the high 32 go to *high when
    // given, e.g. 0x140000000 returns 0x40000000 with *high = 1.
    if (high)
        *high = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

uint32_t QUILLON_CALL Quillon_FileTree_Read(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                            uint32_t* systemError, uint32_t count, void* buffer)
{
    CQuillon_FileTree* tree = CQuillon_Object::FromHandle<CQuillon_FileTree>(handle);
    if (!tree)
        return QUILLON_ERR_INVALID_ARGUMENT;
    // Reading waits until the tree reports its image built; the DVD-Video read path above checks
    // only that a tree exists.
    if (!tree->IsImageBuilt())
        return QUILLON_ERR_INVALID_STATE;
    return Quillon_Guard({text, textSize, systemError, nullptr}, [&] { tree->Read(count, buffer); });
}

} // extern "C"
