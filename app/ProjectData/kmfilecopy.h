// Replacing one file by a copy of another without a window in which the
// target is gone: the copy is made under a temporary name beside the target
// and then renamed over it.
#pragma once

#include <QString>

class QImage;

// True when target now holds a copy of source; on failure target is unchanged.
bool KMReplaceWithCopy(const QString& source, const QString& target);

// Saves a picture as PNG beside the path and renames it over the path, so a
// failed save keeps the old file.
bool KMSavePngReplacing(const QImage& image, const QString& path);
