// CKMStandIn: what plays in place of a source whose file cannot be read (gone,
// or replaced by one that does not open), so the rest of its title keeps its
// times. No output takes such a title; the preview shows where it is.
#pragma once

#include <QString>

class CKMStandIn {
public:
    // A black picture marked "Unreadable" and naming `file`, written once
    // per file for the program's run.
    static QString PictureFor(const QString& file);
};
