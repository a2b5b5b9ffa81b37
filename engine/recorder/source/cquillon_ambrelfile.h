// CQuillon_AmbrelFile: a source over a handle of the outside stream library
// Ambrel ("libAmbrels.so"), which is loaded while the source lives. Its
// exports, each returning 0 or a status:
//   uint32_t AmbrelRead(uintptr_t handle, void* buffer, uint32_t count);
//   uint32_t AmbrelSeekToBegin(uintptr_t handle);
//   uint32_t AmbrelGetSize(uintptr_t handle, uint64_t* size);
//   uint32_t AmbrelFree(uintptr_t handle);
#pragma once

#include "source/cquillon_file.h"

class CQuillon_AmbrelFile : public CQuillon_File {
public:
    static constexpr const char* kLibraryName = "libAmbrels.so";
    // Loads the library from another name or path (null: the standard one).
    static void SetLibraryName(const char* name);

    explicit CQuillon_AmbrelFile(uintptr_t handle);
    ~CQuillon_AmbrelFile() override;

    CQuillon_File* SeekToBeginUnsafe(uint32_t counter) override;
    // Yields `size` bytes: the stream's, then zeros (sector padding).
    void PadTo(uint64_t size);

protected:
    void RealRead(uint64_t count, void* destination) override;

private:
    void LoadAmbrelsLibrary();
    void Unload();

    using ReadFn = uint32_t (*)(uintptr_t, void*, uint32_t);
    using SeekFn = uint32_t (*)(uintptr_t);
    using SizeFn = uint32_t (*)(uintptr_t, uint64_t*);
    using FreeFn = uint32_t (*)(uintptr_t);

    uintptr_t handle_;
    uint64_t dataSize_ = 0;
    void* library_ = nullptr;
    ReadFn read_ = nullptr;
    SeekFn seek_ = nullptr;
    SizeFn size_ = nullptr;
    FreeFn free_ = nullptr;
};
