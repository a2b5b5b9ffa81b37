// KMCarriedPath: a name for a file that the media-selection grammar can
// carry. A legal file name may hold "?" or "://", which the media libraries
// would read as the start of a media-selection string and open another
// file; such a file is handed over through a link of a plain name in the
// program's temporary folder.
#pragma once

#include <QString>

class KMCarriedPath {
public:
    // `path` itself when the grammar carries it (or it is empty); otherwise
    // the link, made or renewed; `path` when no link can be made.
    static QString For(const QString& path);
};
