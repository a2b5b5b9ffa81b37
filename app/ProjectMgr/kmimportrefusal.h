// Why a file was not imported, in the kinds a user can act on; the source
// page words them, the log keeps the detail.
#pragma once

enum KMImportRefusal : int {
    KM_REFUSAL_UNKNOWN = 0,
    KM_REFUSAL_NO_PICTURE = 1,           // sound alone, no picture
    KM_REFUSAL_NO_PICTURE_OR_SOUND = 2,  // a media file with nothing to show or hear
    KM_REFUSAL_DAMAGED = 3,              // a known kind, damaged or cut short (empty included)
    KM_REFUSAL_NOT_MEDIA = 4,            // no kind of media file at all (a folder, a text)
    KM_REFUSAL_UNREADABLE = 5,           // gone, or no permission to read it
    KM_REFUSAL_KIND = 6,                 // a kind of file this program does not take
    KM_REFUSAL_PROTECTED = 7,            // copy-protected
};
