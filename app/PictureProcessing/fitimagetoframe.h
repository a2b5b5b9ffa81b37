// FitImageToFrame: fits a picture into a width x height frame, centred on
// black, and saves it.
#pragma once

#include <QString>

bool FitImageToFrame(const QString& sourcePath, const QString& targetPath, int width, int height);
