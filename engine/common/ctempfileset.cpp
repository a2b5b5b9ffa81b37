/*
 * Keeps temporary paths mapped to their open descriptor, or INVALID_FILE_HANDLE when not open.
 * RemoveAll, also run by the destructor, closes each descriptor and deletes each path.
 */
#include "ctempfileset.h"

#include "base_exception.h"
#include "cutils.h"

using namespace KalvoBased;

namespace AVBased {

static const char* const kSource = "common\\CUtils";

CTempFileSet::~CTempFileSet()
{
    RemoveAll();
}

bool CTempFileSet::Add(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // emplace leaves an existing entry untouched, so adding a path twice keeps its open
        // descriptor.
        files_.emplace(path, INVALID_FILE_HANDLE);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

FileHandle CTempFileSet::Open(const char* path)
{
    try {
        if (!path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        auto it = files_.find(path);
        // Only paths already in the set are opened, and each is opened once; a later call returns
        // the stored descriptor.
        if (it == files_.end())
            return INVALID_FILE_HANDLE;
        if (it->second != INVALID_FILE_HANDLE)
            return it->second;
        FileHandle handle = file_open(path, FILE_MODE_CREATE);
        if (handle == INVALID_FILE_HANDLE)
            KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Open temp file=%s failed!", path), kSource);
        it->second = handle;
        return handle;
    }
    KALVO_CATCH_ALL(kSource)
    return INVALID_FILE_HANDLE;
}

std::string CTempFileSet::MakeTempFileName(const char* extension, bool open)
{
    try {
        std::string name = MakeUniqueTempName(std::string(), extension ? extension : ".log");
        FileHandle handle = INVALID_FILE_HANDLE;
        if (open) {
            handle = file_open(name.c_str(), FILE_MODE_CREATE);
            if (handle == INVALID_FILE_HANDLE)
                KALVO_THROW(KALVO_ERR_FAILED, StringFormat("War: Open temp file=%s failed!\n", name.c_str()), kSource);
        }
        // A new name is recorded even when not opened, so RemoveAll deletes whatever file is later
        // made under it.
        files_[name] = handle;
        return name;
    }
    KALVO_CATCH_ALL(kSource)
    return std::string();
}

void CTempFileSet::RemoveAll()
{
    for (auto& entry : files_) {
        if (entry.second != INVALID_FILE_HANDLE)
            file_close(entry.second);
        // RemovePath deletes folders with their contents as well as plain files.
        RemovePath(entry.first.c_str());
    }
    files_.clear();
}

} // namespace AVBased
