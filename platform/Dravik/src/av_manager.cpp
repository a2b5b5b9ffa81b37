/*
 * Implements the manager returned by CreateAVManager, built on the program folder. It makes
 * importers by importer name and opens sources with the importer chosen from the path. It hands
 * filter creation to the filter files and loads the engine library on the first QueryModule. Most
 * methods catch every exception with KALVO_CATCH_ALL and return null or false instead. The engine
 * library handle is opened at most once per manager under mutex_ and is closed when the manager is
 * destroyed.
 */
#include "av_manager.h"

#include "audio_filters.h"
#include "av_source.h"
#include "video_filters.h"
#include "base_exception.h"
#include "clip_source.h"
#include "kmmediaselection.h"
#include "mastrel.h"
#include "seix_file.h"

#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace Dravik {

namespace {
const char* const kSource = "Dravik\\Manager";
// Library name joined to the program folder in QueryModule.
const char* const kEngineLibrary = "libMastrel.so";
} // namespace

// Closes the engine library only if QueryModule loaded it.
CAVManager::~CAVManager()
{
    if (engine_)
        dlclose(engine_);
}

IAVSource* CAVManager::CreateImporter(const char* name)
{
    try {
        if (!name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        // The name must equal one of the three importer names exactly; the new source is returned
        // unopened.
        for (CAVSource::Kind kind : {CAVSource::kFile, CAVSource::kPicture, CAVSource::kTimeline})
            if (strcmp(name, CAVSource::ImporterName(kind)) == 0)
                return new CAVSource(kind);
        // Any other name throws, which the catch turns into a null return.
        KALVO_THROW(KALVO_ERR_FAILED, std::string("War: Unknown importer ") + name, kSource);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

// Chooses the importer from the name: seix names give a timeline, picture files (judged on the
// parsed selection's path) a picture, anything else a file.
IAVSource* CAVManager::OpenSource(const char* path)
{
    try {
        if (!path || !*path)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        CKMMediaSelection selection;
        selection.Parse(path);
        CAVSource::Kind kind = CAVSource::kFile;
        if (MediaCore::IsSeixName(path))
            kind = CAVSource::kTimeline;
        else if (MediaCore::IsPictureFile(selection.Path()))
            kind = CAVSource::kPicture;
        // Held by unique_ptr so the source is deleted when Open fails or throws; release hands
        // ownership to the caller only on success.
        std::unique_ptr<CAVSource> source(new CAVSource(kind));
        if (!source->Open(path))
            return nullptr;
        return source.release();
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IAVVideoFilter* CAVManager::CreateVideoFilter(const char* name)
{
    try {
        return NewVideoFilter(name);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

IAVAudioFilter* CAVManager::CreateAudioFilter(const char* name)
{
    // No try block is needed here, as NewAudioFilter catches its own exceptions.
    return NewAudioFilter(name);
}

// The stand-in has no settings: a named parameter is acknowledged.
bool CAVManager::SetParameter(const char* name, const char*)
{
    try {
        if (!name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        return true;
    }
    KALVO_CATCH_ALL(kSource)
    return false;
}

void* CAVManager::QueryModule(const char* name)
{
    try {
        if (!name)
            KALVO_THROW(KALVO_ERR_BAD_POINTER, "Bad pointer", kSource);
        CreateMastrelFunc create = nullptr;
        {
            // The lock covers both the load and the symbol lookup, so concurrent first calls load
            // the library once. The engine's create function runs outside the lock.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!engine_) {
                // A '/' is added between folder and library unless the folder is empty or already
                // ends in one. With an empty folder the bare name goes to dlopen, which then
                // searches the library path.
                std::string path = folder_;
                if (!path.empty() && path.back() != '/')
                    path += '/';
                path += kEngineLibrary;
                // RTLD_NOW resolves every symbol at load, so an unresolved one fails here instead
                // of at a later call. RTLD_LOCAL keeps the engine's symbols out of the global
                // namespace.
                engine_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
                // engine_ stays null on failure, so the next QueryModule tries to load again.
                if (!engine_) {
                    const char* why = dlerror();
                    KALVO_THROW(KALVO_ERR_FAILED,
                                "War: Cannot load the engine " + path + ": " + (why ? why : "unknown"), kSource);
                }
            }
            create = reinterpret_cast<CreateMastrelFunc>(dlsym(engine_, "CreateMastrel"));
        }
        if (!create)
            KALVO_THROW(KALVO_ERR_FAILED, "War: The engine library has no CreateMastrel", kSource);
        // The engine gets this manager and the module name; whatever it returns goes back
        // unchanged.
        return create(this, name);
    }
    KALVO_CATCH_ALL(kSource)
    return nullptr;
}

} // namespace Dravik

// A null folder becomes empty; the second argument is ignored.
DRAVIK_API IAVManager* CreateAVManager(const char* programFolder, int32_t)
{
    try {
        return new Dravik::CAVManager(programFolder ? programFolder : "");
    }
    KALVO_CATCH_ALL("Dravik\\Manager")
    return nullptr;
}
