// Replacing one file by a copy of another without a window in which the
// target is gone: the copy is made under a temporary name beside the target
// and then renamed over it.
#pragma once

#include <QString>

// True when target now holds a copy of source; on failure target is unchanged.
bool KMReplaceWithCopy(const QString& source, const QString& target);
