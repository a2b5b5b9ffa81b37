// The settings the menu and output managers read and write back, named after
// their keys. A stand-in view until the program's settings object is merged:
// the managers only touch these fields.
#pragma once

#include <QString>

struct KMManagerSettings {
    QString menuTempalteID;
    bool noMenu = false;
    int dvdDisplayRatio = 0;
    bool enableInstructionMenu = false;
    bool enableChapterMenu = true;
    QString outputPath;
    QString defaultOutputPath;
    int outputBitrate = 5000;
    bool outputEnableDisc = true;
    bool outputEnableISO = true;
    bool outputEnableFolder = true;
    int outputDVDStandard = 0;
    int outputChannels = 2;
    int dvdStartMenu = 0;
    int dvdPlayMode = 0;
    int dvdOptimizeMode = 0;

    void resetOutputPath() { outputPath = defaultOutputPath; }
};
