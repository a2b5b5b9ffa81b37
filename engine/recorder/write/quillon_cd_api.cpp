// The CD writers of the C interface: session at once over a track list,
// disc at once with PQ or raw P-W over a track list or a built tree, and the
// burner's CD-Text.
#include "quillon_cdtext.h"
#include "quillon_write.h"

#include "cd/cquillon_cdtext.h"
#include "write/cd_writers.h"
#include "write/quillon_api_guard.h"

using namespace QuillonWrite;

extern "C" {

// Writes a session at once from a track list. A null or empty list is refused before anything else
// is checked.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SessionAtOnce(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                             uint32_t* systemError, ScsiFailureInfo* failure,
                                                             const QuillonTrackList* tracks, uint8_t mode,
                                                             uint32_t testWrite, uint8_t nextSession,
                                                             uint32_t progressSeconds, uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        if (!tracks || tracks->count == 0)
            QUILLON_THROW(QUILLON_ERR_NO_MEMORY, 0,
                          "\nQuillon:Quillon_CdvdBurnerGrabber_SessionAtOnce(): m__PVOID__File == NULL!!!\n");
        // The DVD refusal comes before the tracks are opened, so no source is opened for a medium
        // that would be refused.
        RefuseSessionAtOnceOnDvd(b);
        CdTracks list = OpenCdTracks(tracks, "Quillon_CdvdBurnerGrabber_SessionAtOnce");
        // Any nonzero mode sets the xa option, and nextSession is passed as the append flag.
        SessionAtOnce(b, list, Options(mode, testWrite, nextSession, progressSeconds, bufferSeconds));
    });
}

// Writes disc at once with PQ subcode from a track list. Unlike the session-at-once call, this one
// does no empty-list check of its own; the list goes to OpenCdTracks as given.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure,
    const QuillonTrackList* tracks, uint8_t mode, uint32_t testWrite, uint8_t append, uint8_t cdText,
    uint32_t progressSeconds, uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        RefuseDiscAtOnceOnDvd(b, false);
        CdTracks list = OpenCdTracks(tracks, "Quillon_CdvdBurnerGrabber_DiscAtOncePQFromFile");
        // The false argument selects PQ rather than raw P-W, and CD-Text is written only when
        // cdText is nonzero.
        DiscAtOnce(b, list, false, cdText != 0, Options(mode, testWrite, append, progressSeconds, bufferSeconds));
    });
}

// Writes disc at once with PQ subcode from a built file tree, as one track.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree(QUILLON_HANDLE handle, char* text,
                                                                    uint32_t textSize, uint32_t* systemError,
                                                                    ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                    uint8_t xa, uint32_t testWrite, uint8_t append,
                                                                    uint32_t progressSeconds, uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        // The tree is checked before the medium, so a bad tree handle is reported even on a DVD.
        CQuillon_FileTree* t = BuiltTree(tree, "Quillon_CdvdBurnerGrabber_DiscAtOncePQFromTree");
        RefuseDiscAtOnceOnDvd(b, false);
        CdTracks list = OpenTreeTrack(t, xa != 0);
        // xa sets both the tree track's mode and the xa option. CD-Text is always off here.
        DiscAtOnce(b, list, false, false, Options(xa, testWrite, append, progressSeconds, bufferSeconds));
    });
}

// The same steps as the PQ file call, but with raw P-W subcode. It passes true to both the DVD
// refusal and DiscAtOnce.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile(
    QUILLON_HANDLE handle, char* text, uint32_t textSize, uint32_t* systemError, ScsiFailureInfo* failure,
    const QuillonTrackList* tracks, uint8_t mode, uint32_t testWrite, uint8_t append, uint8_t cdText,
    uint32_t progressSeconds, uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        RefuseDiscAtOnceOnDvd(b, true);
        CdTracks list = OpenCdTracks(tracks, "Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromFile");
        DiscAtOnce(b, list, true, cdText != 0, Options(mode, testWrite, append, progressSeconds, bufferSeconds));
    });
}

// Writes disc at once with raw P-W subcode from a built tree. Unlike the PQ tree call, it always
// asks for CD-Text.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree(QUILLON_HANDLE handle, char* text,
                                                                       uint32_t textSize, uint32_t* systemError,
                                                                       ScsiFailureInfo* failure, QUILLON_HANDLE tree,
                                                                       uint8_t xa, uint32_t testWrite, uint8_t append,
                                                                       uint32_t progressSeconds,
                                                                       uint32_t bufferSeconds)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        CQuillon_FileTree* t = BuiltTree(tree, "Quillon_CdvdBurnerGrabber_DiscAtOnceRawPWFromTree");
        RefuseDiscAtOnceOnDvd(b, true);
        CdTracks list = OpenTreeTrack(t, xa != 0);
        DiscAtOnce(b, list, true, true, Options(xa, testWrite, append, progressSeconds, bufferSeconds));
    });
}

// Sets one CD-Text entry on the burner. Null performer or title strings are passed as empty
// strings.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_SetCdText(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                         uint32_t* systemError, ScsiFailureInfo* failure,
                                                         uint32_t entry, const char* performer, const char* title)
{
    return OnBurner(handle, text, textSize, systemError, failure, [&](CQuillon_CdvdBurnerGrabber& b) {
        b.CdText().SetEntry(entry, performer ? performer : "", title ? title : "");
    });
}

// Clears all of the burner's CD-Text under the same guard and lock as the writers.
uint32_t QUILLON_CALL Quillon_CdvdBurnerGrabber_ClearCdText(QUILLON_HANDLE handle, char* text, uint32_t textSize,
                                                           uint32_t* systemError, ScsiFailureInfo* failure)
{
    return OnBurner(handle, text, textSize, systemError, failure,
                    [&](CQuillon_CdvdBurnerGrabber& b) { b.CdText().Clear(); });
}

} // extern "C"
