/*
 * Reads one menu description file, for one menu kind and one aspect, into a MenuPatternInfo that
 * the 4:3 and 16:9 files share. The root element must be the one named for the kind; its BasicInfo
 * fills fields common to both aspects. The main menu then reads its optional son-video list and
 * the other menus their required Parallel part into the slot of the file's aspect, and every kind
 * ends with its Cartoon. A cartoon is two background files plus an Element holding the button,
 * back-picture, decorate-video and character lists, the added-character font and optional
 * instruction words. Each aspect slot is freed and zeroed before it is filled, so reading a file
 * again replaces that aspect instead of adding to it.
 */
#include "menu_reader.h"

#include "element_reader.h"
#include "list_reader.h"

namespace AVBased {

namespace {

// Indexed by the menu kind; a file whose root does not carry the name for its kind fails in
// RequiredChild.
const char* const kRootNames[] = {"MainMenu", "TitleMenu", "ChapterMenu", "InstMenu"};

void ReadBackFile(const TiXmlElement* element, const PatternFolders& folders, BackFileInfo* file)
{
    file->bPermission = FlagAttr(element, "bPermission");
    file->eFileMode = IntAttr(element, "eFileMode");
    file->Duration = IntAttr(element, "Duration");
    // Background files always resolve against the template's own folder; they carry no edit flags
    // that could choose another.
    ReplaceText(&file->OriginalPath, PathAttr(element, "OriginalPath", folders.current));
    ReplaceText(&file->ShotPaht, PathAttr(element, "ShotPaht", folders.current));
    ReplaceText(&file->MaskPath, PathAttr(element, "MaskPath", folders.current));
}

// The three state pictures of a button, after its other parts are read.
void MakeStatePaths(BtnBasicInfo* basic, const std::string& base)
{
    MakePathField(&basic->HltPath, base);
    MakePathField(&basic->SelPath, base);
    MakePathField(&basic->NorPath, base);
}

template <class Button>
void ReadPlainButton(const TiXmlElement* node, const PatternFolders& folders, const char* backPictFailure,
                     Button* button)
{
    ReadStep("can not read basic button property", [&] {
        ReadBtnBasicProperty(RequiredChild(node, "BtnBasicProperty"), &button->basic);
    });
    ReadStep(backPictFailure, [&] {
        ReadBackPictProperty(RequiredChild(node, "BackPictProperty"), folders, &button->backPict);
    });
    // The state pictures take the folder that the back picture's bEditSet selects, so they can
    // only be made paths once BackPictProperty has been read.
    MakeStatePaths(&button->basic, folders.EditBase(button->backPict.bEditSet));
}

void ReadButtons(const TiXmlElement* buttons, const PatternFolders& folders, ElementInfo* element)
{
    // All three button lists are required and read in this order; a list read before a later
    // failure stays attached to the element, for its owner to free.
    ReadStep("can not read chacter button", [&] {
        const TiXmlElement* list = RequiredChild(buttons, "CharacterBtn");
        ReadList<CharacterBtnList, CharacterBtnInfo>(
            list, "Node", IntAttr(list, "count"), &element->characterBtns,
            [&](const TiXmlElement* node, CharacterBtnInfo* button) {
                ReadStep("can not read basic button property", [&] {
                    ReadBtnBasicProperty(RequiredChild(node, "BtnBasicProperty"), &button->basic);
                });
                ReadStep("can not read back picture property", [&] {
                    ReadBackPictProperty(RequiredChild(node, "BackPictProperty"), folders, &button->backPict);
                });
                // Character buttons add a character property as a third required part, read before
                // the state paths are made.
                ReadStep("can not read character property", [&] {
                    ReadCharacterProperty(RequiredChild(node, "CharacterProerty"), &button->character);
                });
                MakeStatePaths(&button->basic, folders.EditBase(button->backPict.bEditSet));
            });
    });
    ReadStep("can not read switch button", [&] {
        const TiXmlElement* list = RequiredChild(buttons, "SwitchBtn");
        ReadList<SwitchBtnList, SwitchBtn>(list, "Node", IntAttr(list, "count"), &element->switchBtns,
                                           [&](const TiXmlElement* node, SwitchBtn* button) {
                                               ReadPlainButton(node, folders, "can not read back picture property",
                                                               button);
                                           });
    });
    ReadStep("can not read son video button", [&] {
        const TiXmlElement* list = RequiredChild(buttons, "SonVideoBtn");
        ReadList<SonVideoBtnList, SonVideoBtn>(list, "Node", IntAttr(list, "count"), &element->sonVideoBtns,
                                               [&](const TiXmlElement* node, SonVideoBtn* button) {
                                                   ReadPlainButton(node, folders,
                                                                   "can not read back picture prperty", button);
                                               });
    });
}

void ReadInstrucWord(const TiXmlElement* node, const PatternFolders& folders, InstrucWordInfo* word)
{
    ReadStep("can not read instrc word of backup picture", [&] {
        ReadBackPictProperty(RequiredChild(node, "BackPictProperty"), folders, &word->backPict);
    });
    ReadStep("can not read instrc word position", [&] {
        // Position is required here, unlike the optional Position of an appearance, and carries
        // the xd/yd pair besides the corner.
        const TiXmlElement* position = RequiredChild(node, "Position");
        word->x0 = IntAttr(position, "x0");
        word->y0 = IntAttr(position, "y0");
        word->xd = IntAttr(position, "xd");
        word->yd = IntAttr(position, "yd");
    });
    ReadStep("can not read instrc word info",
             [&] { ReadCharBasicInfo(RequiredChild(node, "CharBasicInfo"), &word->font); });
}

void ReadElement(const TiXmlElement* source, const PatternFolders& folders, ElementInfo* element)
{
    // Buttons, BackPicture, DecorateVideo, Character and AddCharacter must all be present, even
    // when their count is 0.
    ReadStep("can not read buttons", [&] { ReadButtons(RequiredChild(source, "Buttons"), folders, element); });
    ReadStep("can not read back picture", [&] {
        const TiXmlElement* list = RequiredChild(source, "BackPicture");
        ReadList<BackPictList, BackPictInfo>(list, "Node", IntAttr(list, "count"), &element->backPicts,
                                             [&](const TiXmlElement* node, BackPictInfo* pict) {
                                                 ReadStep("can not read back picture property", [&] {
                                                     ReadBackPictProperty(RequiredChild(node, "BackPictProperty"),
                                                                          folders, pict);
                                                 });
                                             });
    });
    ReadStep("can not read decorate video", [&] {
        const TiXmlElement* list = RequiredChild(source, "DecorateVideo");
        ReadList<DecorateVideoList, DecorateVideoInfo>(
            list, "Node", IntAttr(list, "count"), &element->decorateVideos,
            [&](const TiXmlElement* node, DecorateVideoInfo* video) {
                ReadVideoBasicProperty(RequiredChild(node, "VideoBasicProperty"), folders, video);
            });
    });
    ReadStep("can not read character", [&] {
        const TiXmlElement* list = RequiredChild(source, "Character");
        ReadList<CharacterList, CharacterInfo>(list, "Node", IntAttr(list, "count"), &element->characters,
                                               [&](const TiXmlElement* node, CharacterInfo* character) {
                                                   ReadStep("can not read character property", [&] {
                                                       ReadCharacterProperty(
                                                           RequiredChild(node, "CharacterProerty"), character);
                                                   });
                                               });
    });
    // AddCharacter is read straight into the element's font record; it is not a list.
    ReadStep("can not read add character", [&] {
        const TiXmlElement* add = RequiredChild(source, "AddCharacter");
        ReadStep("can not read character basic info",
                 [&] { ReadCharBasicInfo(RequiredChild(add, "CharBasicInfo"), &element->addCharacter); });
    });
    // InstrucWord is optional; when absent the list stays empty, because the cartoon holding this
    // element was zeroed before reading.
    if (const TiXmlElement* list = source->FirstChildElement("InstrucWord")) {
        ReadStep("can not read instruc word", [&] {
            ReadList<InstrucWordList, InstrucWordInfo>(
                list, "Node", IntAttr(list, "count"), &element->instrucWords,
                [&](const TiXmlElement* node, InstrucWordInfo* word) { ReadInstrucWord(node, folders, word); });
        });
    }
}

} // namespace

// Both background files and the Element are required; the caller frees and zeroes the cartoon
// before passing it here.
void ReadCartoon(const TiXmlElement* element, const PatternFolders& folders, CartoonInfo* cartoon)
{
    ReadStep("can not read original back file", [&] {
        ReadBackFile(RequiredChild(element, "OriginalBack"), folders, &cartoon->originalBack);
    });
    ReadStep("can not read still back file",
             [&] { ReadBackFile(RequiredChild(element, "StillBack"), folders, &cartoon->stillBack); });
    ReadStep("can not read element",
             [&] { ReadElement(RequiredChild(element, "Element"), folders, &cartoon->element); });
}

void ReadMenuFile(int kind, int aspect, const std::string& path, const PatternFolders& folders,
                  MenuPatternInfo* menu)
{
    TiXmlDocument document;
    std::string why;
    // A file that does not load throws with the loader's reason; the path is used as given, with
    // no folder added.
    if (!LoadXml(&document, path, &why))
        KALVO_THROW(KALVO_ERR_FAILED, KalvoBased::StringFormat("can not load xml:%s", why.c_str()),
                    kPatternSource);
    const TiXmlElement* root = RequiredChild(&document, kRootNames[kind]);
    // Any aspect other than kAspect16x9 fills the 4:3 slots.
    bool wide = aspect == kAspect16x9;

    ReadStep("can not read basic info", [&] {
        const TiXmlElement* basic = RequiredChild(root, "BasicInfo");
        // These parts have no aspect slot: the file read last stands.
        ReplaceText(&menu->AudioPath, PathAttr(basic, "AudioPath", folders.root));
        menu->bSonVideo = FlagAttr(basic, "bSonVideo");
        // This flag replaces the one FillPattern took from the index.
        menu->bParallel = FlagAttr(basic, "bParallel");
        ReplaceText(&menu->EffectName, TextAttr(basic, "EffectName"));
    });

    if (kind == kMainMenu) {
        // SonVideo is optional: when absent, the aspect's previous list is kept; when present, it
        // is freed first so the file's nodes replace it.
        if (const TiXmlElement* list = root->FirstChildElement("SonVideo")) {
            SonNodeList* nodes = wide ? &menu->sonVideo16x9 : &menu->sonVideo4x3;
            FreeList(nodes, FreeSonNode);
            ReadStep("can not read son video", [&] {
                ReadList<SonNodeList, SonNodeInfo>(list, "SonNode", IntAttr(list, "count"), nodes,
                                                   [&](const TiXmlElement* node, SonNodeInfo* info) {
                                                       ReadStep("can not read son node",
                                                                [&] { ReadSonNode(node, folders, info); });
                                                   });
            });
        }
    } else {
        ParallelInfo* parallel = wide ? &menu->parallel16x9 : &menu->parallel4x3;
        // The parallel slot is freed and zeroed before Parallel is looked up, so a missing
        // Parallel leaves that aspect empty rather than stale.
        FreeCartoon(&parallel->cartoon);
        *parallel = ParallelInfo{};
        ReadStep("can not read parallel", [&] {
            const TiXmlElement* source = RequiredChild(root, "Parallel");
            // Switchover is required and gives only a transparency range and a duration.
            ReadStep("can not read switch over", [&] {
                const TiXmlElement* switchover = RequiredChild(source, "Switchover");
                parallel->switchover.STransparent = IntAttr(switchover, "STransparent");
                parallel->switchover.ETransparent = IntAttr(switchover, "ETransparent");
                parallel->switchover.Duration = IntAttr(switchover, "Duration");
            });
            ReadStep("can not read cartoon",
                     [&] { ReadCartoon(RequiredChild(source, "Cartoon"), folders, &parallel->cartoon); });
        });
    }

    // Every kind ends by freeing and zeroing its aspect's cartoon and then reading the root's
    // required Cartoon, which is separate from the Parallel cartoon above.
    CartoonInfo* cartoon = wide ? &menu->cartoon16x9 : &menu->cartoon4x3;
    FreeCartoon(cartoon);
    *cartoon = CartoonInfo{};
    ReadStep("can not read cartoon", [&] { ReadCartoon(RequiredChild(root, "Cartoon"), folders, cartoon); });
}

} // namespace AVBased
