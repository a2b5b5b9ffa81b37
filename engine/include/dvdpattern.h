/* The menu-template reader's interface and the records it hands out.
 *
 * Every record, array and text handed out is owned by the reader object and
 * stays valid until the reader rescans (SetTemplateFolder with another folder)
 * or ends. Texts are NUL-terminated UTF-8 on the C heap, or null. Rectangles
 * are left, top, right, bottom. Field order and types follow the record
 * layout the desktop program reads; the byte offsets hold in a 32-bit build,
 * where they are asserted at the end of this header.
 *
 * The record part is plain C so that the layout check can compile it for a
 * 32-bit target on its own.
 */
#ifndef MASTREL_DVDPATTERN_H
#define MASTREL_DVDPATTERN_H

#include <stddef.h>
#include <stdint.h>

typedef struct PatternRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} PatternRect;

/* One entry of the template list. */
typedef struct SinglePatternID {
    char* name;
    char* guid; /* the id LoadPattern takes */
    char* thumbnail1; /* preview for 4:3 */
    char* thumbnail2; /* preview for 16:9 */
} SinglePatternID;

typedef struct PatternIDList {
    uint32_t count; /* 0: not built, or no templates */
    SinglePatternID* entries;
} PatternIDList;

typedef struct MoveInInfo {
    PatternRect start;
    PatternRect end;
    double v1;
    double v2;
    double v3;
    double v4;
    int32_t MEP1k;
    int32_t MEP2k;
    int32_t MEP3k;
    int32_t MEP4k;
    int32_t MEP1b;
    int32_t MEP2b;
    int32_t MEP3b;
    int32_t MEP4b;
} MoveInInfo;

typedef struct GraduallyShowInfo {
    PatternRect rect;
    int32_t STransparent;
    int32_t ETransparent;
    int32_t step; /* transparency change per time unit */
} GraduallyShowInfo;

typedef struct CharFontInfo {
    int32_t Size;
    char* Font;
    int32_t R;
    int32_t G;
    int32_t B;
    int32_t A;
    uint8_t Incline;
    uint8_t Bold;
    uint8_t UnderLine;
    uint8_t StrikeOut;
} CharFontInfo;

typedef struct BackPictInfo {
    char* BackPictPath;
    uint8_t bEditScal;
    uint8_t bEditMove;
    uint8_t bEditSel;
    uint8_t bEditSet;
    uint8_t bEditDel;
    int32_t eAppearance; /* 1 move in, 2 gradual show, 3 fixed position */
    int32_t InTime;
    int32_t EndTime;
    MoveInInfo moveIn;
    GraduallyShowInfo graduallyShow;
    PatternRect position;
    uint8_t bReleSubPict;
    PatternRect relSubPictRect;
    char* relSubPictMaskPath;
    char* relSubPictOverlayPath;
    uint8_t bRelativeSubVideo;
    PatternRect revolveRect;
    uint32_t reserved1;
    char* VideoFramePath;
    char* VideoMaskPath;
} BackPictInfo;

typedef struct BtnBasicInfo {
    int32_t eBtnClass;    /* e_ButtonClass, stored as written */
    int32_t eBtnFunction; /* e_ButtonFunction, stored as written */
    PatternRect rect;
    char* SelPath;
    char* HltPath;
    char* NorPath;
    uint32_t reserved1;
} BtnBasicInfo;

typedef struct CharacterInfo {
    char* Name;
    uint8_t bEditScal;
    uint8_t bEditMove;
    uint8_t bEditSel;
    uint8_t bEditSet;
    uint8_t bEditDel;
    CharFontInfo font;
    int32_t eAppearance;
    int32_t InTime;
    int32_t EndTime;
    uint32_t reserved1;
    MoveInInfo moveIn;
    GraduallyShowInfo graduallyShow;
    int32_t positionX;
    int32_t positionY;
    uint32_t reserved2[2];
    uint8_t bReleateBack;
    int32_t MRx0;
    int32_t MRy0;
    uint32_t reserved3[2];
} CharacterInfo;

typedef struct SwitchBtn {
    BtnBasicInfo basic;
    BackPictInfo backPict;
} SwitchBtn;

typedef struct SonVideoBtn {
    BtnBasicInfo basic;
    BackPictInfo backPict;
} SonVideoBtn;

typedef struct CharacterBtnInfo {
    BtnBasicInfo basic;
    BackPictInfo backPict;
    CharacterInfo character;
} CharacterBtnInfo;

typedef struct DecorateVideoInfo {
    int32_t Source_Type; /* 0 or 1 */
    uint8_t bEditScal;
    uint8_t bEditMove;
    uint8_t bEditSel;
    uint8_t bEditSet;
    uint8_t bEditDel;
    char* VideoEditPath;
    char* VideoFramePath;
    char* VideoMaskPath;
    int32_t Duration;
    int32_t eAppearance;
    int32_t InTime;
    int32_t EndTime;
    MoveInInfo moveIn;
    GraduallyShowInfo graduallyShow;
    PatternRect position;
    uint32_t reserved1;
} DecorateVideoInfo;

/* A window of the main menu that shows a title's video. */
typedef struct SonNodeInfo {
    uint8_t bFullScreen;
    uint8_t bEditScal;
    uint8_t bEditMove;
    uint8_t bEditSel;
    uint8_t bEditSet;
    uint8_t bEditDel;
    char* MaskPath;
    char* FramePath;
    char* PicturePath;
    PatternRect rect;
    int32_t eAppearance;
    int32_t InTime;
    int32_t EndTime;
    MoveInInfo moveIn;
    GraduallyShowInfo graduallyShow;
    PatternRect position;
    uint8_t bRelativeSubVideo;
    PatternRect revolveRect;
    uint32_t reserved1;
    char* VideoFramePath;
    char* VideoMaskPath;
    uint32_t reserved2;
} SonNodeInfo;

typedef struct InstrucWordInfo {
    BackPictInfo backPict;
    int32_t x0;
    int32_t y0;
    int32_t xd;
    int32_t yd;
    CharFontInfo font;
    uint32_t reserved1;
} InstrucWordInfo;

/* Counted arrays: a count, then one heap block of that many records. */
typedef struct CharacterBtnList { int32_t count; CharacterBtnInfo* items; } CharacterBtnList;
typedef struct SwitchBtnList { int32_t count; SwitchBtn* items; } SwitchBtnList;
typedef struct SonVideoBtnList { int32_t count; SonVideoBtn* items; } SonVideoBtnList;
typedef struct BackPictList { int32_t count; BackPictInfo* items; } BackPictList;
typedef struct CharacterList { int32_t count; CharacterInfo* items; } CharacterList;
typedef struct DecorateVideoList { int32_t count; DecorateVideoInfo* items; } DecorateVideoList;
typedef struct InstrucWordList { int32_t count; InstrucWordInfo* items; } InstrucWordList;
typedef struct SonNodeList { int32_t count; SonNodeInfo* items; } SonNodeList;

typedef struct ElementInfo {
    CharacterBtnList characterBtns;
    SwitchBtnList switchBtns;
    SonVideoBtnList sonVideoBtns;
    BackPictList backPicts;
    CharacterList characters;
    DecorateVideoList decorateVideos;
    CharFontInfo addCharacter; /* font for texts the user adds */
    InstrucWordList instrucWords;
} ElementInfo;

typedef struct BackFileInfo {
    uint8_t bPermission;
    int32_t eFileMode;
    int32_t Duration;
    char* OriginalPath;
    char* MaskPath;
    char* ShotPaht;
} BackFileInfo;

/* One menu page layout. */
typedef struct CartoonInfo {
    BackFileInfo originalBack;
    BackFileInfo stillBack;
    ElementInfo element;
} CartoonInfo;

typedef struct SwitchoverInfo {
    int32_t STransparent;
    int32_t ETransparent;
    int32_t Duration;
} SwitchoverInfo;

/* The layout of the following pages of a series. */
typedef struct ParallelInfo {
    SwitchoverInfo switchover;
    CartoonInfo cartoon;
} ParallelInfo;

typedef struct MenuPatternInfo {
    char* EffectName;
    char* AudioPath;
    uint8_t bSonVideo;
    SonNodeList sonVideo4x3;  /* main menu only */
    SonNodeList sonVideo16x9; /* main menu only */
    uint8_t bParallel;
    ParallelInfo parallel4x3; /* title, chapter and instruction menus */
    ParallelInfo parallel16x9;
    CartoonInfo cartoon4x3;
    CartoonInfo cartoon16x9;
} MenuPatternInfo;

/* One loaded template. */
typedef struct DVDPatternInfo {
    uint8_t openCartoonPermission;
    char* thumbnail1;
    char* thumbnail2;
    int32_t Color_R;
    int32_t Color_G;
    int32_t Color_B;
    int32_t Color_A;
    MenuPatternInfo mainMenu;
    MenuPatternInfo titleMenu;
    MenuPatternInfo chapterMenu;
    MenuPatternInfo instructionMenu;
} DVDPatternInfo;

/* The shared button library of "Common/Button/". */
typedef struct CommonButtonsInfo {
    CharacterBtnList characterBtns; /* always empty for the library */
    SwitchBtnList switchBtns;
    SonVideoBtnList sonVideoBtns;
} CommonButtonsInfo;

#if UINTPTR_MAX == 0xffffffff
#ifdef __cplusplus
#define DVDPATTERN_CHECK(cond, what) static_assert(cond, what)
#else
#define DVDPATTERN_CHECK(cond, what) _Static_assert(cond, what)
#endif
DVDPATTERN_CHECK(sizeof(PatternIDList) == 8, "PatternIDList");
DVDPATTERN_CHECK(sizeof(SinglePatternID) == 16, "SinglePatternID");
DVDPATTERN_CHECK(sizeof(DVDPatternInfo) == 2364, "DVDPatternInfo");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, thumbnail1) == 4, "DVDPatternInfo.thumbnail1");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, Color_R) == 12, "DVDPatternInfo.Color_R");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, mainMenu) == 28, "DVDPatternInfo.mainMenu");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, titleMenu) == 612, "DVDPatternInfo.titleMenu");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, chapterMenu) == 1196, "DVDPatternInfo.chapterMenu");
DVDPATTERN_CHECK(offsetof(DVDPatternInfo, instructionMenu) == 1780, "DVDPatternInfo.instructionMenu");
DVDPATTERN_CHECK(sizeof(MenuPatternInfo) == 584, "MenuPatternInfo");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, bSonVideo) == 8, "MenuPatternInfo.bSonVideo");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, sonVideo4x3) == 12, "MenuPatternInfo.sonVideo4x3");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, sonVideo16x9) == 20, "MenuPatternInfo.sonVideo16x9");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, bParallel) == 28, "MenuPatternInfo.bParallel");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, parallel4x3) == 32, "MenuPatternInfo.parallel4x3");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, parallel16x9) == 176, "MenuPatternInfo.parallel16x9");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, cartoon4x3) == 320, "MenuPatternInfo.cartoon4x3");
DVDPATTERN_CHECK(offsetof(MenuPatternInfo, cartoon16x9) == 452, "MenuPatternInfo.cartoon16x9");
DVDPATTERN_CHECK(sizeof(ParallelInfo) == 144, "ParallelInfo");
DVDPATTERN_CHECK(sizeof(SwitchoverInfo) == 12, "SwitchoverInfo");
DVDPATTERN_CHECK(sizeof(CartoonInfo) == 132, "CartoonInfo");
DVDPATTERN_CHECK(offsetof(CartoonInfo, stillBack) == 24, "CartoonInfo.stillBack");
DVDPATTERN_CHECK(offsetof(CartoonInfo, element) == 48, "CartoonInfo.element");
DVDPATTERN_CHECK(sizeof(BackFileInfo) == 24, "BackFileInfo");
DVDPATTERN_CHECK(offsetof(BackFileInfo, OriginalPath) == 12, "BackFileInfo.OriginalPath");
DVDPATTERN_CHECK(offsetof(BackFileInfo, ShotPaht) == 20, "BackFileInfo.ShotPaht");
DVDPATTERN_CHECK(sizeof(ElementInfo) == 84, "ElementInfo");
DVDPATTERN_CHECK(offsetof(ElementInfo, addCharacter) == 48, "ElementInfo.addCharacter");
DVDPATTERN_CHECK(offsetof(ElementInfo, instrucWords) == 76, "ElementInfo.instrucWords");
DVDPATTERN_CHECK(sizeof(BtnBasicInfo) == 40, "BtnBasicInfo");
DVDPATTERN_CHECK(offsetof(BtnBasicInfo, SelPath) == 24, "BtnBasicInfo.SelPath");
DVDPATTERN_CHECK(sizeof(SwitchBtn) == 264, "SwitchBtn");
DVDPATTERN_CHECK(sizeof(SonVideoBtn) == 264, "SonVideoBtn");
DVDPATTERN_CHECK(offsetof(SonVideoBtn, backPict.relSubPictMaskPath) == 224, "SonVideoBtn picture");
DVDPATTERN_CHECK(sizeof(CharacterBtnInfo) == 480, "CharacterBtnInfo");
DVDPATTERN_CHECK(offsetof(CharacterBtnInfo, character) == 264, "CharacterBtnInfo.character");
DVDPATTERN_CHECK(sizeof(MoveInInfo) == 96, "MoveInInfo");
DVDPATTERN_CHECK(offsetof(MoveInInfo, v1) == 32, "MoveInInfo.v1");
DVDPATTERN_CHECK(offsetof(MoveInInfo, MEP1b) == 80, "MoveInInfo.MEP1b");
DVDPATTERN_CHECK(sizeof(GraduallyShowInfo) == 28, "GraduallyShowInfo");
DVDPATTERN_CHECK(sizeof(BackPictInfo) == 224, "BackPictInfo");
DVDPATTERN_CHECK(offsetof(BackPictInfo, eAppearance) == 12, "BackPictInfo.eAppearance");
DVDPATTERN_CHECK(offsetof(BackPictInfo, moveIn) == 24, "BackPictInfo.moveIn");
DVDPATTERN_CHECK(offsetof(BackPictInfo, graduallyShow) == 120, "BackPictInfo.graduallyShow");
DVDPATTERN_CHECK(offsetof(BackPictInfo, position) == 148, "BackPictInfo.position");
DVDPATTERN_CHECK(offsetof(BackPictInfo, bReleSubPict) == 164, "BackPictInfo.bReleSubPict");
DVDPATTERN_CHECK(offsetof(BackPictInfo, relSubPictRect) == 168, "BackPictInfo.relSubPictRect");
DVDPATTERN_CHECK(offsetof(BackPictInfo, relSubPictMaskPath) == 184, "BackPictInfo.relSubPictMaskPath");
DVDPATTERN_CHECK(offsetof(BackPictInfo, bRelativeSubVideo) == 192, "BackPictInfo.bRelativeSubVideo");
DVDPATTERN_CHECK(offsetof(BackPictInfo, revolveRect) == 196, "BackPictInfo.revolveRect");
DVDPATTERN_CHECK(offsetof(BackPictInfo, VideoFramePath) == 216, "BackPictInfo.VideoFramePath");
DVDPATTERN_CHECK(sizeof(CharacterInfo) == 216, "CharacterInfo");
DVDPATTERN_CHECK(offsetof(CharacterInfo, font) == 12, "CharacterInfo.font");
DVDPATTERN_CHECK(offsetof(CharacterInfo, eAppearance) == 40, "CharacterInfo.eAppearance");
DVDPATTERN_CHECK(offsetof(CharacterInfo, moveIn) == 56, "CharacterInfo.moveIn");
DVDPATTERN_CHECK(offsetof(CharacterInfo, graduallyShow) == 152, "CharacterInfo.graduallyShow");
DVDPATTERN_CHECK(offsetof(CharacterInfo, positionX) == 180, "CharacterInfo.positionX");
DVDPATTERN_CHECK(offsetof(CharacterInfo, bReleateBack) == 196, "CharacterInfo.bReleateBack");
DVDPATTERN_CHECK(offsetof(CharacterInfo, MRx0) == 200, "CharacterInfo.MRx0");
DVDPATTERN_CHECK(sizeof(CharFontInfo) == 28, "CharFontInfo");
DVDPATTERN_CHECK(offsetof(CharFontInfo, Incline) == 24, "CharFontInfo.Incline");
DVDPATTERN_CHECK(sizeof(DecorateVideoInfo) == 184, "DecorateVideoInfo");
DVDPATTERN_CHECK(offsetof(DecorateVideoInfo, VideoEditPath) == 12, "DecorateVideoInfo.VideoEditPath");
DVDPATTERN_CHECK(offsetof(DecorateVideoInfo, moveIn) == 40, "DecorateVideoInfo.moveIn");
DVDPATTERN_CHECK(offsetof(DecorateVideoInfo, graduallyShow) == 136, "DecorateVideoInfo.graduallyShow");
DVDPATTERN_CHECK(offsetof(DecorateVideoInfo, position) == 164, "DecorateVideoInfo.position");
DVDPATTERN_CHECK(sizeof(SonNodeInfo) == 224, "SonNodeInfo");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, MaskPath) == 8, "SonNodeInfo.MaskPath");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, rect) == 20, "SonNodeInfo.rect");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, moveIn) == 48, "SonNodeInfo.moveIn");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, position) == 172, "SonNodeInfo.position");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, bRelativeSubVideo) == 188, "SonNodeInfo.bRelativeSubVideo");
DVDPATTERN_CHECK(offsetof(SonNodeInfo, VideoFramePath) == 212, "SonNodeInfo.VideoFramePath");
DVDPATTERN_CHECK(sizeof(InstrucWordInfo) == 272, "InstrucWordInfo");
DVDPATTERN_CHECK(offsetof(InstrucWordInfo, font) == 240, "InstrucWordInfo.font");
DVDPATTERN_CHECK(sizeof(CommonButtonsInfo) == 24, "CommonButtonsInfo");
#undef DVDPATTERN_CHECK
#endif

#ifdef __cplusplus
namespace AVBased {

/* The menu-template reader as the program reaches it ("DiscPatternTemplate").
 * Call SetTemplateFolder first; no call throws: failures go to the calling
 * thread's pending error and give the failure value. */
class IDVDPattern {
public:
    /* The template with that guid, loaded once and then the same record; null on failure. */
    virtual DVDPatternInfo* LoadPattern(const char* id) = 0;        /* slot 0 */
    /* Scans root/<group>/<template>/Pattern.xml; false when the scan cannot start. */
    virtual uint8_t SetTemplateFolder(const char* folder) = 0;      /* slot 1 */
    /* The templates of the last scan; never null. */
    virtual PatternIDList* GetPatternList() = 0;                    /* slot 2 */
    /* The buttons of root/Common/Button/<set>/Btn.xml; null when that folder cannot be searched. */
    virtual CommonButtonsInfo* LoadCommonButtons() = 0;             /* slot 3 */

protected:
    ~IDVDPattern() = default;
};

} /* namespace AVBased */
#endif

#endif /* MASTREL_DVDPATTERN_H */
