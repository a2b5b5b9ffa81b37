/*
 * Reads the element properties shared by menu files and button libraries from TinyXML elements
 * into pattern records: back pictures, characters, decorate videos, son nodes, button basics and
 * font info. Each reader takes its edit flags before any path, because bEditSet picks through
 * PatternFolders::EditBase the folder that the element's picture paths are resolved against.
 * ReadAppearance then fills the move-in, fade or position part chosen by eAppearance, using the
 * width, height and times read from the same element. Required children are fetched with
 * RequiredChild inside ReadStep, while optional ones such as Revolve or ReleatePro are skipped
 * when absent and leave their fields as they were.
 */
#include "element_reader.h"

#include "base_exception.h"
#include "cutils.h"

#include <tinyxml.h>

#include <cstring>

namespace AVBased {

namespace {

// Points at the five bEdit fields of one record, so one reader serves back pictures, characters,
// videos and son nodes.
struct EditFlags {
    uint8_t* scal;
    uint8_t* move;
    uint8_t* sel;
    uint8_t* set;
    uint8_t* del;
};

void ReadEditFlags(const TiXmlElement* element, const EditFlags& flags)
{
    *flags.scal = FlagAttr(element, "bEditScal");
    *flags.move = FlagAttr(element, "bEditMove");
    *flags.sel = FlagAttr(element, "bEditSel");
    *flags.set = FlagAttr(element, "bEditSet");
    *flags.del = FlagAttr(element, "bEditDel");
}

void ReadMoveIn(const TiXmlElement* element, int32_t width, int32_t height, MoveInInfo* moveIn)
{
    // Start and end share the element's Width and Height; only the corners MSx0/MSy0 and MEx0/MEy0
    // differ.
    moveIn->start = MakeRect(IntAttr(element, "MSx0"), IntAttr(element, "MSy0"), width, height);
    moveIn->end = MakeRect(IntAttr(element, "MEx0"), IntAttr(element, "MEy0"), width, height);
    moveIn->v1 = RealAttr(element, "v1");
    moveIn->v2 = RealAttr(element, "v2");
    moveIn->v3 = RealAttr(element, "v3");
    moveIn->v4 = RealAttr(element, "v4");
    moveIn->MEP1k = IntAttr(element, "MEP1k");
    moveIn->MEP2k = IntAttr(element, "MEP2k");
    moveIn->MEP3k = IntAttr(element, "MEP3k");
    moveIn->MEP4k = IntAttr(element, "MEP4k");
    moveIn->MEP1b = IntAttr(element, "MEP1b");
    moveIn->MEP2b = IntAttr(element, "MEP2b");
    moveIn->MEP3b = IntAttr(element, "MEP3b");
    moveIn->MEP4b = IntAttr(element, "MEP4b");
}

void ReadGraduallyShow(const TiXmlElement* element, int32_t width, int32_t height, int32_t inTime,
                       int32_t endTime, GraduallyShowInfo* show)
{
    show->STransparent = IntAttr(element, "STransparent");
    show->ETransparent = IntAttr(element, "ETransparent");
    show->rect = MakeRect(IntAttr(element, "x0"), IntAttr(element, "y0"), width, height);
    // The difference and the span are taken in 64 bits so extreme 32-bit attributes do not
    // overflow. Example: STransparent 0, ETransparent 255, InTime 0 and EndTime 100 give change
    // 255, span 100 and step 2, the division dropping the remainder; with EndTime equal to InTime
    // the step is the whole 255.
    int64_t change = static_cast<int64_t>(show->ETransparent) - show->STransparent;
    int64_t span = static_cast<int64_t>(endTime) - inTime;
    // Both times default to 0: a fade without a span happens at once
    // instead of dividing by zero.
    int64_t step = span == 0 ? change : change / span;
    show->step = static_cast<int32_t>(step);
}

// The appearance child of an element whose eAppearance is 1, 2 or 3. A
// missing "Position" is read as one without attributes.
struct Appearance {
    // The element's eAppearance; a value other than 1, 2 or 3 reads nothing and leaves all three
    // targets as they were.
    int32_t kind;
    int32_t width;
    int32_t height;
    int32_t inTime;
    int32_t endTime;
    MoveInInfo* moveIn;
    GraduallyShowInfo* show;
    // Where a kind-3 rectangle goes; a caller whose record has no rectangle for it passes a local.
    PatternRect* position;
};

void ReadAppearance(const TiXmlElement* element, const Appearance& a)
{
    if (a.kind == 1) {
        ReadStep("can not read move in", [&] {
            ReadMoveIn(RequiredChild(element, "MoveIn"), a.width, a.height, a.moveIn);
        });
    } else if (a.kind == 2) {
        ReadStep("can not read gradully show", [&] {
            ReadGraduallyShow(RequiredChild(element, "GraduallyShow"), a.width, a.height, a.inTime,
                              a.endTime, a.show);
        });
    } else if (a.kind == 3) {
        const TiXmlElement* position = element->FirstChildElement("Position");
        int32_t x = position ? IntAttr(position, "x0") : 0;
        int32_t y = position ? IntAttr(position, "y0") : 0;
        *a.position = MakeRect(x, y, a.width, a.height);
    }
}

} // namespace

// All ten values come from attributes of this one element; no child is read.
void ReadCharBasicInfo(const TiXmlElement* element, CharFontInfo* font)
{
    font->Size = IntAttr(element, "Size");
    ReplaceText(&font->Font, TextAttr(element, "Font"));
    font->R = IntAttr(element, "R");
    font->G = IntAttr(element, "G");
    font->B = IntAttr(element, "B");
    font->A = IntAttr(element, "A");
    font->Incline = FlagAttr(element, "Incline");
    font->Bold = FlagAttr(element, "Bold");
    font->UnderLine = FlagAttr(element, "UnderLine");
    font->StrikeOut = FlagAttr(element, "StrikeOut");
}

void ReadBtnBasicProperty(const TiXmlElement* element, BtnBasicInfo* basic)
{
    basic->eBtnClass = IntAttr(element, "eBtnClass");
    basic->eBtnFunction = IntAttr(element, "eBtnFunction");
    // The button rectangle takes its corner from MVx0/MVy0, unlike the MRx0/MRy0 corner of son
    // nodes.
    basic->rect = MakeRect(IntAttr(element, "MVx0"), IntAttr(element, "MVy0"), IntAttr(element, "Width"),
                           IntAttr(element, "Height"));
    ReplaceText(&basic->SelPath, TextAttr(element, "SelPath"));
    ReplaceText(&basic->HltPath, TextAttr(element, "HltPath"));
    ReplaceText(&basic->NorPath, TextAttr(element, "NorPath"));
}

void ReadBackPictProperty(const TiXmlElement* element, const PatternFolders& folders, BackPictInfo* pict)
{
    // bEditSet must be known before EditBase picks the base folder for every path read below.
    ReadEditFlags(element, {&pict->bEditScal, &pict->bEditMove, &pict->bEditSel, &pict->bEditSet,
                            &pict->bEditDel});
    const std::string& base = folders.EditBase(pict->bEditSet);
    ReplaceText(&pict->BackPictPath, PathAttr(element, "BackPictPath", base));
    pict->eAppearance = IntAttr(element, "eAppearance");
    pict->InTime = IntAttr(element, "InTime");
    pict->EndTime = IntAttr(element, "EndTime");
    // Width and Height are read once and serve both the appearance and the Revolve rectangle.
    int32_t width = IntAttr(element, "Width");
    int32_t height = IntAttr(element, "Height");
    ReadAppearance(element, {pict->eAppearance, width, height, pict->InTime, pict->EndTime, &pict->moveIn,
                             &pict->graduallyShow, &pict->position});

    // ReleativeSubPict is required, so a back picture without it fails as a whole; its mask and
    // overlay are read only when bReleSubPict is set, and its rectangle uses the child's own Width
    // and Height.
    ReadStep("can not read relative sub picture", [&] {
        const TiXmlElement* sub = RequiredChild(element, "ReleativeSubPict");
        pict->bReleSubPict = FlagAttr(sub, "bReleSubPict");
        if (pict->bReleSubPict) {
            pict->relSubPictRect = MakeRect(IntAttr(sub, "x0"), IntAttr(sub, "y0"), IntAttr(sub, "Width"),
                                            IntAttr(sub, "Height"));
            ReplaceText(&pict->relSubPictMaskPath, PathAttr(sub, "MaskPath", base));
            ReplaceText(&pict->relSubPictOverlayPath, PathAttr(sub, "OverlayPath", base));
        }
    });

    // Revolve is optional: when absent, bRelativeSubVideo and its paths keep their prior values;
    // when present, its rectangle joins the MRx0/MRy0 corner with the picture's Width and Height.
    if (const TiXmlElement* revolve = element->FirstChildElement("Revolve")) {
        pict->bRelativeSubVideo = FlagAttr(revolve, "bRelativeSubVideo");
        if (pict->bRelativeSubVideo) {
            pict->revolveRect = MakeRect(IntAttr(revolve, "MRx0"), IntAttr(revolve, "MRy0"), width, height);
            ReplaceText(&pict->VideoFramePath, PathAttr(revolve, "VideoFramePath", base));
            ReplaceText(&pict->VideoMaskPath, PathAttr(revolve, "VideoMaskPath", base));
        }
    }
}

std::string CharacterNameText(const char* name)
{
    // A null name gives an empty text and a name not starting with '$' is returned as is, so
    // "Title" stays "Title" while "$name" gives "".
    if (!name || *name != '$')
        return name ? name : "";
    if (strcmp(name, "$time") != 0)
        return std::string();
    int year, month, day, hour, minute, second, reserved;
    // Only the date fields are used; a failing clock call throws the pending error instead of
    // formatting unset values.
    if (!GetCurrentDateTime(&year, &month, &day, &hour, &minute, &second, &reserved))
        KalvoBased::ThrowPendingError();
    return KalvoBased::StringFormat("%d/%02d/%02d", year, month, day);
}

void ReadCharacterProperty(const TiXmlElement* element, CharacterInfo* character)
{
    // The name goes through CharacterNameText, so a "$time" name is stored as the date on which
    // the file is read, not as the placeholder.
    ReplaceText(&character->Name, CopyText(CharacterNameText(element->Attribute("Name"))));
    ReadEditFlags(element, {&character->bEditScal, &character->bEditMove, &character->bEditSel,
                            &character->bEditSet, &character->bEditDel});
    int32_t width = IntAttr(element, "Width");
    int32_t height = IntAttr(element, "Height");
    // eAppearance and both times are read before ReadAppearance, which needs them.
    character->eAppearance = IntAttr(element, "eAppearance");
    character->InTime = IntAttr(element, "InTime");
    character->EndTime = IntAttr(element, "EndTime");
    ReadStep("can not read character basic info", [&] {
        ReadCharBasicInfo(RequiredChild(element, "CharBasicInfo"), &character->font);
    });
    // CharacterInfo keeps no position rectangle: a local catches the kind-3 rectangle and only its
    // left and top are stored below.
    PatternRect position{};
    ReadAppearance(element, {character->eAppearance, width, height, character->InTime, character->EndTime,
                             &character->moveIn, &character->graduallyShow, &position});
    if (character->eAppearance == 3) {
        character->positionX = position.left;
        character->positionY = position.top;
    }
    // ReleatePro is optional; MRx0 and MRy0 are read only when bReleateBack is set, so a cleared
    // flag leaves them at their previous values.
    if (const TiXmlElement* relate = element->FirstChildElement("ReleatePro")) {
        character->bReleateBack = FlagAttr(relate, "bReleateBack");
        if (character->bReleateBack) {
            character->MRx0 = IntAttr(relate, "MRx0");
            character->MRy0 = IntAttr(relate, "MRy0");
        }
    }
}

void ReadVideoBasicProperty(const TiXmlElement* element, const PatternFolders& folders,
                            DecorateVideoInfo* video)
{
    // Any nonzero Source_Type, 2 for example, is stored as 1; only 0 stays 0.
    video->Source_Type = IntAttr(element, "Source_Type") != 0 ? 1 : 0;
    ReadEditFlags(element, {&video->bEditScal, &video->bEditMove, &video->bEditSel, &video->bEditSet,
                            &video->bEditDel});
    video->Duration = IntAttr(element, "Duration");
    video->InTime = IntAttr(element, "InTime");
    video->EndTime = IntAttr(element, "EndTime");
    // As for back pictures, the three video paths use the folder chosen by the bEditSet read just
    // above.
    const std::string& base = folders.EditBase(video->bEditSet);
    ReplaceText(&video->VideoEditPath, PathAttr(element, "VideoEditPath", base));
    ReplaceText(&video->VideoFramePath, PathAttr(element, "VideoFramePath", base));
    ReplaceText(&video->VideoMaskPath, PathAttr(element, "VideoMaskPath", base));
    video->eAppearance = IntAttr(element, "eAppearance");
    int32_t width = IntAttr(element, "Width");
    int32_t height = IntAttr(element, "Height");
    ReadAppearance(element, {video->eAppearance, width, height, video->InTime, video->EndTime, &video->moveIn,
                             &video->graduallyShow, &video->position});
}

void ReadSonNode(const TiXmlElement* element, const PatternFolders& folders, SonNodeInfo* node)
{
    node->bFullScreen = FlagAttr(element, "bFullScreen");
    ReadEditFlags(element, {&node->bEditScal, &node->bEditMove, &node->bEditSel, &node->bEditSet,
                            &node->bEditDel});
    const std::string& base = folders.EditBase(node->bEditSet);
    ReplaceText(&node->MaskPath, PathAttr(element, "MaskPath", base));
    ReplaceText(&node->FramePath, PathAttr(element, "FramePath", base));
    ReplaceText(&node->PicturePath, PathAttr(element, "PicturePath", base));
    int32_t width = IntAttr(element, "Width");
    int32_t height = IntAttr(element, "Height");
    // A son node's rectangle has its corner at MRx0/MRy0 and the node's own Width and Height.
    node->rect = MakeRect(IntAttr(element, "MRx0"), IntAttr(element, "MRy0"), width, height);
    node->eAppearance = IntAttr(element, "eAppearance");
    node->InTime = IntAttr(element, "InTime");
    node->EndTime = IntAttr(element, "EndTime");
    ReadAppearance(element, {node->eAppearance, width, height, node->InTime, node->EndTime, &node->moveIn,
                             &node->graduallyShow, &node->position});
    // Revolve is optional; without it, bRelativeSubVideo and the revolve fields keep their prior
    // values.
    if (const TiXmlElement* revolve = element->FirstChildElement("Revolve")) {
        node->bRelativeSubVideo = FlagAttr(revolve, "bRelativeSubVideo");
        if (node->bRelativeSubVideo) {
            // The revolve window is the node's own rectangle and pictures.
            node->revolveRect = node->rect;
            ReplaceText(&node->VideoFramePath, PathAttr(element, "VideoFramePath", base));
            ReplaceText(&node->VideoMaskPath, PathAttr(element, "VideoMaskPath", base));
        }
    }
}

} // namespace AVBased
