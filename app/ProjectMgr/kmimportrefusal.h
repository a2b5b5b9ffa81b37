// Why a file was not imported, in the kinds a user can act on; the source
// page words them, the log keeps the detail.
#pragma once

#include "utility.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

enum KMImportRefusal : int {
    KM_REFUSAL_UNKNOWN = 0,
    KM_REFUSAL_NO_PICTURE = 1,           // sound alone, no picture
    KM_REFUSAL_NO_PICTURE_OR_SOUND = 2,  // a media file with nothing to show or hear
    KM_REFUSAL_DAMAGED = 3,              // a known kind, damaged or cut short (empty included)
    KM_REFUSAL_NOT_MEDIA = 4,            // no kind of media file at all (a folder, a text)
    KM_REFUSAL_UNREADABLE = 5,           // gone, or no permission to read it
    KM_REFUSAL_KIND = 6,                 // a kind of file this program does not take
    KM_REFUSAL_PROTECTED = 7,            // copy-protected
    KM_REFUSAL_NAME = 8,                 // its name is no UTF-8 text, so it cannot be opened by it
    KM_REFUSAL_FOLDER_NAME = 9,          // the name of a folder it is in is no UTF-8 text
};

// The words for a refusal, untranslated (the source page translates them in
// its own context, the log keeps them as they are); null for none.
inline const char* KMImportRefusalWords(int refusal)
{
    switch (refusal) {
    case KM_REFUSAL_NO_PICTURE: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "no picture found, only sound");
    case KM_REFUSAL_NO_PICTURE_OR_SOUND: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "no picture or sound found");
    case KM_REFUSAL_DAMAGED: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "damaged or cut short");
    case KM_REFUSAL_NOT_MEDIA: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "not a media file");
    case KM_REFUSAL_UNREADABLE:
        return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "unreadable: missing, or no permission to read it");
    case KM_REFUSAL_KIND: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "a kind of file this program does not take");
    case KM_REFUSAL_PROTECTED: return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "copy-protected");
    case KM_REFUSAL_NAME:
        return QT_TRANSLATE_NOOP("VKMSourcePageWidget",
                                 "its name is not valid UTF-8 text and cannot be used: rename the file");
    case KM_REFUSAL_FOLDER_NAME:
        return QT_TRANSLATE_NOOP("VKMSourcePageWidget", "the name of its folder \"%1\" is not valid UTF-8 text "
                                                        "and cannot be used: rename the folder");
    default: return nullptr;
    }
}

// The words of a refusal for the file at `path`, with the folder named where
// the words name one.
inline QString KMImportRefusalFor(const QString& words, int refusal, const QString& path)
{
    if (refusal != KM_REFUSAL_FOLDER_NAME)
        return words;
    return QString(words).arg(QFileInfo(FirstNonUtf8Part(path)).fileName());
}
