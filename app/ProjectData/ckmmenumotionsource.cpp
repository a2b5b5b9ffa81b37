/*
 * Keeps the play source of a menu page's motion timeline. OpenPlaySource first drops any earlier
 * play source. It then creates the importer once, through the manager given by SetAVManager, opens
 * the file path in it and asks it for a play source. ReleasePlaySource and the destructor release
 * what is held. dirty_ is cleared only after an open succeeds and is set again on every release.
 */
#include "ckmmenumotionsource.h"

#include "base_exception.h"

namespace {
const char kSource[] = "ProjectData/ckmmenumotionsource";
}

CKMMenuMotionSource::~CKMMenuMotionSource()
{
    if (playSource_)
        playSource_->Release();
    if (importer_)
        importer_->Release();
}

void CKMMenuMotionSource::ReleasePlaySource()
{
    if (playSource_)
        playSource_->Release();
    playSource_ = nullptr;
    dirty_ = true;
}

bool CKMMenuMotionSource::OpenPlaySource()
{
    try {
        // Releasing first means a reopen never keeps two play sources, and playSource_ stays null
        // if a later step throws.
        ReleasePlaySource();
        if (!importer_) {
            if (!manager_)
                KALVO_THROW(10021003, "Bad pointer", kSource);
            importer_ = manager_->CreateImporter("SimpleEditImporter");
            if (!importer_)
                KalvoBased::ThrowPendingError();
        }
        importer_->Open(path_.toUtf8().constData());
        playSource_ = importer_->CreatePlaySource(0, 0, 0);
        if (!playSource_)
            KALVO_THROW(10021003, "Bad pointer", kSource);
        auto* property = static_cast<IAVSourceSetProperty*>(playSource_->QueryInterface("IAVSourceSetProperty"));
        if (property) {
            property->SetProperty(0, 1);
            property->SetProperty(1, 1);
        }
        dirty_ = false;
        return true;
    }
    // Any thrown error ends here as false, with dirty_ still true from the release above.
    KALVO_CATCH_ALL(kSource)
    return false;
}
