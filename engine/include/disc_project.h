// The engine project: one DVD job's description, filled by the program
// through the setter tree, saved as the "ProjectConfigure" XML file and read
// back by the engine as a flat record view.
#pragma once

// The C form: the 32-bit layout check builds this without the C++ library.
#include <stdint.h>

namespace AVBased {

// ---- flat view ------------------------------------------------------------
// Plain records owned by the project object; valid until its next Load, Save
// or Release. Field order and types are fixed; counts are the model's counts
// (Save and Load refuse a count that does not fit its field).

struct DiscButton {
    uint16_t x0;
    uint16_t y0;
    uint16_t xd; // right edge + 1
    uint16_t yd; // bottom edge + 1
    uint32_t function;
    uint8_t vtsID;
    uint8_t isMenu;
    uint8_t langID;
    uint8_t pgcID;
    uint8_t chapterID;
    uint8_t reserved[3];
};

// The button a remote's arrow leads to from button `number` (1 first) of a
// menu of `count` buttons: Up and Left the one before, Down and Right the one
// after, round the ring. The menus are written with these neighbours, and the
// program's Preview moves its highlight by them, so both go alike.
inline int DiscButtonNeighbour(int number, int count, bool forward)
{
    if (count <= 0)
        return 0;
    if (forward)
        return number >= count || number < 1 ? 1 : number + 1;
    return number <= 1 || number > count ? count : number - 1;
}
static_assert(sizeof(DiscButton) == 20, "button record is 20 bytes");

struct DiscMenuPGC {
    char* cartoonSeix; // motion-video edit list; may be empty
    char* seixPath;    // menu-video edit list
    char* norPath;
    char* helPath;
    char* selPath;
    uint32_t reserved;
    double start;
    double end;
    uint8_t buttonCount;
    uint8_t reserved2[3];
    DiscButton* buttons;
};

struct DiscTitlePGC {
    char* seixPath;
    uint8_t cellCount;
    uint8_t reserved[3];
    double* cellStarts; // milliseconds
};

struct DiscTitle {
    char* menuLanguage;
    uint8_t menuPgcCount;
    uint8_t reserved[3];
    DiscMenuPGC* menuPgcs;
    uint8_t titlePgcCount;
    uint8_t reserved2[3];
    DiscTitlePGC* titlePgcs;
};

struct DiscProjectData {
    uint32_t menumode;
    uint32_t createMode;
    uint32_t navMode;
    uint32_t optimize;
    uint8_t MaxRunningTaskNUM;
    uint8_t CoreCpuCount;
    uint8_t burnSpeed;
    uint8_t reserved;
    char* outPutPath;
    char* profilePath;
    char* discLable;
    char* cdRomName;
    uint32_t FPCNavMode;
    char* vmgmLanguage;
    uint8_t vmgmMenuPgcCount;
    uint8_t reserved2[3];
    DiscMenuPGC* vmgmMenuPgcs;
    uint8_t titleCount;
    uint8_t reserved3[3];
    DiscTitle* titles;
};

#if UINTPTR_MAX == 0xffffffff
static_assert(sizeof(DiscMenuPGC) == 48, "menu program chain record is 48 bytes");
static_assert(sizeof(DiscTitlePGC) == 12, "title program chain record is 12 bytes");
static_assert(sizeof(DiscTitle) == 20, "title record is 20 bytes");
static_assert(sizeof(DiscProjectData) == 60, "project record is 60 bytes");
#endif

// ---- setters ----------------------------------------------------------------
// Every setter belongs to the project and stays valid until the root's Clear
// or the project's end. Texts are copied.

class ISetButton {
public:
    virtual void SetPosition(uint16_t x0, uint16_t y0, uint16_t xd, uint16_t yd) = 0;         // slot 0
    virtual void SetFunction(uint32_t function, uint8_t vtsID, uint8_t isMenu, uint8_t langID,
                             uint8_t pgcID, uint8_t chapterID) = 0;                             // slot 1

protected:
    ~ISetButton() = default;
};

class ISetMenuPGC {
public:
    virtual ISetButton* AddButton() = 0;                                                        // slot 0
    virtual void SetButtonGroup(const char* norPath, const char* helPath, const char* selPath,
                                double start, double end) = 0;                                  // slot 1
    virtual void SetMotionSource(const char* cartoonSeix, const char* seixPath) = 0;            // slot 2

protected:
    ~ISetMenuPGC() = default;
};

class ISetTitlePGC {
public:
    virtual void AddCellStart(double time) = 0;                                                 // slot 0
    virtual void SetSourcePath(const char* path) = 0;                                           // slot 1

protected:
    ~ISetTitlePGC() = default;
};

class ISetDiscMenu {
public:
    virtual ISetMenuPGC* AddMenuPGC() = 0;                                                      // slot 0
    virtual void SetLanguage(const char* language) = 0;                                         // slot 1

protected:
    ~ISetDiscMenu() = default;
};

class ISetDiscTitle {
public:
    virtual ISetTitlePGC* AddTitlePGC() = 0;                                                    // slot 0
    virtual ISetDiscMenu* GetTitleMenuSetter() = 0;                                             // slot 1

protected:
    ~ISetDiscTitle() = default;
};

class ISetVMGM {
public:
    virtual ISetDiscMenu* GetMenuSetter() = 0;                                                  // slot 0
    virtual void SetFirstPlayNavMode(uint32_t value) = 0;                                       // slot 1

protected:
    ~ISetVMGM() = default;
};

class ISetDiscBaseInfo {
public:
    virtual void SetBaseInfo(uint32_t menumode, uint32_t createMode, uint32_t navMode,
                             uint32_t optimize, uint8_t MaxRunningTaskNUM, uint8_t CoreCpuCount,
                             uint8_t burnSpeed, const char* outPutPath, const char* profilePath,
                             const char* discLable, const char* cdRomName) = 0;                 // slot 0

protected:
    ~ISetDiscBaseInfo() = default;
};

class ISetDiscProject {
public:
    virtual ISetDiscBaseInfo* GetBaseInfoSetter() = 0;                                          // slot 0
    virtual ISetVMGM* GetVMGMSetter() = 0;                                                      // slot 1
    virtual ISetDiscTitle* AddTitle() = 0;                                                      // slot 2
    virtual void Clear() = 0;                                                                   // slot 3

protected:
    ~ISetDiscProject() = default;
};

// ---- project ----------------------------------------------------------------

class IDiscProject {
public:
    virtual int32_t Reserved() = 0;                                                             // slot 0
    virtual bool Save(const char* path) = 0;                                                    // slot 1
    virtual bool Load(const char* path) = 0;                                                    // slot 2
    virtual void Release() = 0;                                                                 // slot 3
    virtual const DiscProjectData* GetProjectData() = 0;                                        // slot 4
    virtual ISetDiscProject* GetProjectSetter() = 0;                                            // slot 5

protected:
    ~IDiscProject() = default;
};

} // namespace AVBased
