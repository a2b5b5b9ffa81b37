// KMFileStamp: a file's size and time when the project read it, so that a
// file replaced since (another of the same name) is found and read again.
#pragma once

#include <QString>

struct KMFileStamp {
    qint64 size = -1; // -1: never read
    qint64 time = 0;

    static KMFileStamp Of(const QString& path);
    // True when the file is there but no longer the one read.
    bool ChangedOn(const QString& path) const;
};
