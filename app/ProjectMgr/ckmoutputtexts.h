// CKMOutputTexts: the texts an output draws onto the disc (menu texts,
// slideshow captions, text watermarks) that hold characters no installed
// font can draw, so the program can say so before the disc is made.
#pragma once

#include <QStringList>

class CKMMenuMgr;
class CKMProjectData;

class CKMOutputTexts {
public:
    // One line per such text, each text once: "“text” (U+0378)". menuMode
    // as the engine takes it (CKMMenuMgr::OutputPages).
    static QStringList Undrawable(CKMProjectData* project, CKMMenuMgr* menus, int menuMode);
};
