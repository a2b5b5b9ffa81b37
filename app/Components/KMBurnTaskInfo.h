// The burn task record that the quick-burn dialog fills and the burn-finished
// and progress dialogs read, so a burn can be repeated as it was.
#pragma once

#include <QString>

#include <cstdint>

struct KMBurnTaskInfo {
    QString folderPath;  // the DVD folder; empty for an image
    QString imagePath;   // the ISO file; empty for a folder
    QString discLabel;   // empty for an image
    QString burnerPath;
    int32_t eraseMode = 0;
    int32_t recordMode = 0;
    int32_t writeSpeed = 0;
    int32_t sourceKind = 0; // 0 DVD folder, 1 ISO image
};
