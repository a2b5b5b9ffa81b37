// A JPEG cut short: its compressed picture has no end, and a decoder would
// fill the missing part with grey without a word.
#pragma once

#include <QString>

bool IsCutShortJpeg(const QString& path);
